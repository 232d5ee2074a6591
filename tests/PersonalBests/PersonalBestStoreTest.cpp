// Adding a meeting's results, the best-result queries and the store's edits.
#include "PersonalBestTestSupport.h"

#include "Foundation/OutputDestination.h"
#include "Model/OutputServices.h"

namespace {

using PersonalBestStoreTest = PersonalBestTest;

TEST_F(PersonalBestStoreTest, AMeetingAddedAgainInAnyCaseReplacesItsResults)
{
    QualifyingMeeting(3);
    store.AddMeetingResults(GetArchive(), meeting, false);
    ASSERT_EQ(store.GetMeetingCount(), 1u);
    ASSERT_EQ(store.GetResultCount(), 3u);
    auto first = store.GetDriverBest("Driver 1", 3, "TOURING");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetLaps(), 20); // the better of its two rounds
    EXPECT_EQ(first->GetTrack(), 3);

    // Descriptions match without regard to case, so this is still the same meeting: its three
    // results are replaced, which keeps the count at 3 and not 6, and Driver 1 moves to the new 25
    // laps.
    meeting.SetDescription("CLUB DAY");
    GiveResult(meeting.GetDriver(1), meeting.GetOverallRoundNo(eQualifyingRound, 0), 25, 30000);
    store.AddMeetingResults(GetArchive(), meeting, false);
    EXPECT_EQ(store.GetMeetingCount(), 1u);
    EXPECT_EQ(store.GetResultCount(), 3u);
    EXPECT_EQ(store.GetDriverBest("Driver 1", 3, "Touring")->GetLaps(), 25);
    // A list made before the change still reads the record it was given.
    EXPECT_EQ(first->GetLaps(), 20);

    // A different description makes a second meeting, although the date has not been changed, so
    // three more results join the first three.
    meeting.SetDescription("Another Day");
    store.AddMeetingResults(GetArchive(), meeting, false);
    EXPECT_EQ(store.GetMeetingCount(), 2u);
    EXPECT_EQ(store.GetResultCount(), 6u);
    EXPECT_EQ(store.GetMeeting(2)->GetDescription(), std::string("Another Day"));
}

TEST_F(PersonalBestStoreTest, OnlyCountedRoundTypesAndDriversWithLapsAdd)
{
    struct Case
    {
        const char* name;
        uint8_t practice, qualifying, finals;
        bool includeFinals;
        // A meeting that yields no result is not filed either, which is why the two expected
        // counts go to 0 together.
        size_t meetings, results;
    };
    // Member 2 has laps only in the finals.
    const Case cases[] = {
        {"practice only", 2, 0, 0, true, 0, 0},
        {"finals not counted", 0, 0, 1, false, 0, 0},
        {"finals counted", 0, 0, 1, true, 1, 2},
        {"qualifying", 1, 1, 1, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the meeting and the archive, so both are emptied first, and a new store
        // takes the results.
        meeting.NewMeeting(false);
        GetArchive().New();
        CPersonalBestManager fresh;
        meeting.SetPracticeRounds(c.practice);
        meeting.SetQualifyingRounds(c.qualifying);
        meeting.SetFinalRounds(c.finals);
        for (uint16_t m = 1; m <= 2; ++m) {
            GetArchive().AddMember(ArchiveMember(m, "Racer", 1, 255, 50, 255, 255, 0, 0, 0), true);
            meeting.AddDriver(Driver(static_cast<int16_t>(m), false, 0, static_cast<uint8_t>(m), 0));
        }
        // Laps in every round for member 1; member 2 only in the finals.
        uint8_t rounds = static_cast<uint8_t>(c.practice + c.qualifying + c.finals);
        // Overall round numbers run from 0 through all three types, so this loop reaches practice
        // and finals too. In the last case member 1 has laps in three rounds but gains one result,
        // and member 2, with laps in the uncounted final, gains none.
        for (uint8_t round = 0; round < rounds; ++round)
            GiveResult(meeting.GetDriver(1), round, 10, 30000);
        if (c.finals)
            GiveResult(meeting.GetDriver(2), meeting.GetOverallRoundNo(eFinalRound, 0), 12, 30000);
        fresh.AddMeetingResults(GetArchive(), meeting, c.includeFinals);
        EXPECT_EQ(fresh.GetResultCount(), c.results);
        EXPECT_EQ(fresh.GetMeetingCount(), c.meetings);
    }
}

TEST_F(PersonalBestStoreTest, EveryBookedDriversClassIsFiledEvenWithoutLaps)
{
    meeting.SetQualifyingRounds(1);
    // Booking order: member 2 (class 3, no laps) before member 1 (class 0, laps).
    for (uint16_t m : {2, 1}) {
        GetArchive().AddMember(ArchiveMember(m, "Racer", m == 2 ? 3 : 0, 255, 50, 255, 255, 0, 0, 0), true);
        meeting.AddDriver(Driver(static_cast<int16_t>(m), false, 0, 0, 0));
    }
    GiveResult(meeting.GetDriver(1), meeting.GetOverallRoundNo(eQualifyingRound, 0), 10, 30000);
    store.AddMeetingResults(GetArchive(), meeting, false);
    EXPECT_EQ(store.GetResultCount(), 1u);
    ASSERT_EQ(store.GetClassCount(), 2u);
    // Classes are filed in booking order, not by archive number, so class 3 comes before class 0.
    // Member 2 adds a class although the single result belongs to member 1.
    EXPECT_EQ(std::string(store.GetClassAt(0)->GetName()), std::string(GetArchive().GetClassName(3)));
    EXPECT_EQ(std::string(store.GetClassAt(1)->GetName()), std::string(GetArchive().GetClassName(0)));
}

TEST_F(PersonalBestStoreTest, RefusalsAndAnUnknownMemberChangeNothing)
{
    QualifyingMeeting(2);
    store.AddMeetingResults(GetArchive(), meeting, false);
    // The meeting still books member 2, who is now unknown. Adding this meeting again would
    // replace its two results, so the count of 2 afterwards shows that the error comes before the
    // old ones are lost.
    GetArchive().DeleteMember(2);
    EXPECT_THROW(store.AddMeetingResults(GetArchive(), meeting, false), UnknownMemberException);
    EXPECT_EQ(store.GetResultCount(), 2u);

    auto expectCode = [&](uint8_t code) {
        try {
            store.AddMeetingResults(GetArchive(), meeting, false);
            ADD_FAILURE();
        } catch (KVTException& e) {
            EXPECT_EQ(e.GetTypeCode(), code);
        }
    };
    // A reset meeting is refused with 31. Clearing the archive as well changes the code to 17, so
    // the archive is checked before the meeting. Both refusals leave the two results alone.
    meeting.Reset(false);
    expectCode(31);
    GetArchive().Clear(false);
    expectCode(17);
    EXPECT_EQ(store.GetResultCount(), 2u);
}

TEST_F(PersonalBestStoreTest, BestResultsPerDriverBestFirstAndTheLaterOfEqualResults)
{
    uint16_t touring = store.GetOrAddClass("Touring");
    uint16_t buggy = store.GetOrAddClass("Buggy");
    EXPECT_EQ(store.GetOrAddClass("touring"), touring);
    uint16_t day1 = store.GetOrAddMeeting("01/01/2026", "Day 1");
    uint16_t day2 = store.GetOrAddMeeting("02/01/2026", "Day 2");
    // Ids follow the order of adding, so Bob's two level results are numbers 1 and 3.
    store.AddResult(0, day1, touring, "Bob", Result(20, 30000));
    store.AddResult(0, day1, touring, "Ann", Result(21, 30500));
    store.AddResult(0, day2, touring, "Bob", Result(20, 30000)); // level: this later one wins
    store.AddResult(0, day2, touring, "Cid", Result(19, 29000));
    store.AddResult(1, day2, touring, "Dan", Result(30, 30000));
    store.AddResult(0, day2, buggy, "Eve", Result(15, 30000));

    std::vector<PersonalBestResultRef> best;
    store.GetBestResults(0, touring, best);
    // Ann leads with 21 laps, then Bob with 20 and Cid with 19. Dan is missing because that result
    // is on track 1, and Eve because it is in Buggy.
    EXPECT_EQ(Names(best), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(best[1]->GetMeetingId(), day2);
    EXPECT_EQ(best[1]->GetId(), 3u);

    std::vector<CPersonalBestResultList> lists;
    // One list comes out for each track and class pair that has results: track 0 Touring, track 0
    // Buggy, track 1 Touring. The track goes first, and within track 0 the classes come in the
    // order in which they were added, not by alphabet.
    store.GetAllBestResults(lists);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].GetTrack(), 0);
    EXPECT_STREQ(lists[0].GetClassName(), "Touring");
    EXPECT_STREQ(lists[1].GetClassName(), "Buggy");
    EXPECT_EQ(lists[2].GetTrack(), 1);

    std::vector<std::string> names;
    store.GetDriverNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid", "Dan", "Eve"}));
    // An unknown class gives an empty reference, not an error.
    EXPECT_FALSE(store.GetDriverBest("Bob", 0, "Karts"));
    EXPECT_FALSE(store.GetDriverBest("bob", 0, "Touring")); // driver names match exactly
}

TEST_F(PersonalBestStoreTest, MergesAndDeletesKeepIdsContinuingFromTheLastRecord)
{
    std::vector<uint16_t> classes;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
        classes.push_back(store.GetOrAddClass(name));
    uint16_t day = store.GetOrAddMeeting("01/01/2026", "Day");
    store.AddResult(0, day, classes[1], "Ann", Result(10, 30000));
    store.AddResult(0, day, classes[1], "Bob", Result(11, 30000));
    store.AddResult(0, day, classes[4], "Bob", Result(12, 30000));

    // The first class is emptied into the second and then removed: Ann's 10 and Bob's 11 laps move
    // to Five. Bob now has 11 and 12 there, of which the 12 is listed, ahead of Ann's 10.
    store.MergeClasses(classes[1], classes[4]);
    EXPECT_EQ(store.GetClassCount(), 4u);
    std::vector<PersonalBestResultRef> results;
    store.GetBestResults(0, classes[4], results);
    EXPECT_EQ(Names(results), (std::vector<std::string>{"Bob", "Ann"}));

    // Ann's result goes over to Bob and none is lost, although all three share one track, class
    // and meeting: 10, 11 and 12 laps stand side by side.
    store.MergeDrivers("Ann", "Bob");
    results.clear();
    store.GetDriverResults("Bob", 0, classes[4], results);
    EXPECT_EQ(results.size(), 3u);

    // Deleting a class takes its results with it, here all three. One, Three and Four remain, the
    // last with id 4, so Six gets 5; the gap the merge left at 2 is not filled.
    store.DeleteClass(classes[4]);
    EXPECT_EQ(store.GetResultCount(), 0u);
    EXPECT_EQ(store.GetOrAddClass("Six"), 5); // the deleted last class's id again
    store.AddResult(0, day, 5, "Ann", Result(10, 30000));
    // The result list was empty before this one was added, so its ids begin again at 1.
    EXPECT_EQ(store.GetDriverBest("Ann", 0, "six")->GetId(), 1u);
    // Deleting the meeting removes Ann's result too, and with no meeting left the next one gets id
    // 1.
    store.DeleteMeeting(day);
    EXPECT_EQ(store.GetResultCount(), 0u);
    EXPECT_EQ(store.GetMeetingCount(), 0u);
    EXPECT_EQ(store.GetOrAddMeeting("01/01/2026", "Day"), 1);
}

// Serves as both the print output and the broadcast, and writes down their personal-best calls as
// short texts with the number of lists. Both write to one vector, so it also shows the order of
// use. Championship calls leave no trace.
class RecordingPersonalBests : public IRecordsResultsOutput, public IRecordsBroadcast
{
public:
    bool OutputChampionship(const OutputDestination&, const std::vector<PrintableChampTable>&, uint8_t, uint8_t, bool,
                            uint8_t) override
    {
        return false;
    }
    bool OutputPersonalBests(const OutputDestination& destination,
                             const std::vector<CPersonalBestResultList>& lists) override
    {
        // The output type goes in as its number, so the "print 2 1" expected below means type 2
        // with one list.
        calls.push_back("print " + std::to_string(destination.outputType) + " " + std::to_string(lists.size()));
        return true;
    }
    bool IsConnected() override { return true; }
    void SendChampionship(const std::vector<PrintableChampTable>&, bool) override {}
    void SendPersonalBests(const std::vector<CPersonalBestResultList>& lists) override
    {
        calls.push_back("send " + std::to_string(lists.size()));
    }
    std::vector<std::string> calls;
};

TEST_F(PersonalBestStoreTest, OutputPrintsOrBroadcastsTheBestResults)
{
    // The language does not fix which of the two GetOrAdd calls runs first; it does not matter,
    // since one fills the meetings and the other the classes.
    store.AddResult(2, store.GetOrAddMeeting("d", "m"), store.GetOrAddClass("Touring"), "Ann", Result(10, 30000));
    EXPECT_FALSE(store.Output(OutputDestination(ePrinterOutput, nullptr, 1))); // nothing installed
    // The test keeps its own shared pointer, so the recorded calls can still be read after both
    // outputs have been taken out.
    auto recorder = std::make_shared<RecordingPersonalBests>();
    SetRecordsResultsOutput(recorder);
    SetRecordsBroadcast(recorder);
    EXPECT_TRUE(store.Output(OutputDestination(eBroadcastOutput, nullptr, 1)));
    EXPECT_TRUE(store.Output(OutputDestination(eHtmlFileOutput, "pb.html", 1)));
    // Both slots are emptied before the test ends, so that a later test finds nothing installed,
    // as the first check in this one needs.
    SetRecordsResultsOutput(nullptr);
    SetRecordsBroadcast(nullptr);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"send 1", "print 2 1"}));
}

} // namespace
