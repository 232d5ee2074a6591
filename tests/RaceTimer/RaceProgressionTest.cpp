// The meeting after a race: the next position, the save, the end-of-stage questions, the meeting
// end with its last-raced dates and personal bests, and what a failed save leaves behind.
#include "RaceDay.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Foundation/KVTException.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Timing/RaceTimer.h"
#include "support/FailingWrites.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TimedResult.h"

#include <filesystem>
#include <memory>

namespace {

// What RaceFinished raised: 0 when it returned, else the exception's code (a question kept).
struct Outcome
{
    int code = 0;
    // Set for a KVTQuestion alone; after another exception it stays null, so check the code before
    // calling Show.
    std::unique_ptr<KVTException> raised;
};

class RaceProgressionTest : public RaceDayTest
{
protected:
    // The question is caught first, since KVTQuestion is itself a KVTException and the general
    // handler would otherwise take it. The copy outlives the handler, so a test can look at the
    // meeting before it answers through Show.
    Outcome Finish()
    {
        Outcome outcome;
        try {
            meeting.RaceFinished();
        } catch (KVTQuestion& question) {
            outcome.code = question.GetTypeCode();
            outcome.raised = std::make_unique<KVTQuestion>(question);
        } catch (KVTException& other) {
            outcome.code = other.GetTypeCode();
        }
        return outcome;
    }
    // Round type, race and round, the last two counted from 0: "1/2/0" is qualifying, third race,
    // first round.
    std::string Position()
    {
        return std::to_string(meeting.GetCurrentRoundType()) + "/" + std::to_string(meeting.GetCurrentRaceNo()) + "/" +
               std::to_string(meeting.GetCurrentRound());
    }
    void CountPersonalBests()
    {
        Meeting::SetPersonalBestsHook([this] { ++personalBests; });
    }

    ManualClock clock;
    int personalBests = 0;
};

TEST_F(RaceProgressionTest, ThreeRacesOfTwoRoundsAskOnlyAtTheEndOfTheHeats)
{
    MakeMeeting(3, 2, 0, 2, 1);
    CountPersonalBests();
    // From 1/0/0, two rounds of three races make six finishes: five move on quietly, through the
    // races and then to the next round, and the sixth raises the question.
    const char* const positions[] = {"1/1/0", "1/2/0", "1/0/1", "1/1/1", "1/2/1"};
    for (const char* expected : positions) {
        meeting.SetModified(); // as stored results do
        Outcome outcome = Finish();
        EXPECT_EQ(0, outcome.code) << expected;
        EXPECT_EQ(expected, Position());
        EXPECT_FALSE(meeting.IsModified()) << "saved after the race";
    }
    Outcome last = Finish();
    ASSERT_EQ(39, last.code);
    ScriptedMessageBox boxes;
    boxes.SetNextAnswer(IDNO);
    last.raised->Show();
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("All Heats have now been run.\nDo you wish to sort the Finals?", boxes.Shown()[0].text);
    // After No the meeting is still in qualifying, at round 2, one past its rounds 0 and 1.
    EXPECT_EQ("1/0/2", Position());
    EXPECT_EQ(0, personalBests);
    EXPECT_TRUE(Status().empty());
}

TEST_F(RaceProgressionTest, TheEndOfEachStageAsksItsQuestion)
{
    struct Case
    {
        uint8_t practice, qualifying, finals;
        bool championship;
        int code;
        int personalBests;
    };
    // Code 75 is expected when qualifying follows practice, 39 when finals come next, 41 at the
    // meeting end and 40 there with a championship loaded. The first row has one loaded and still
    // expects 41, having run practice alone.
    const Case cases[] = {
        {1, 0, 0, true, 41, 0}, // practice only: over at once, the records untouched
        {1, 2, 0, false, 75, 0}, {1, 0, 2, false, 39, 0}, {0, 1, 0, false, 41, 1}, {0, 1, 0, true, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.practice) + std::to_string(c.qualifying) + std::to_string(c.finals));
        // gtest sets the fixture up once for the whole test; each row repeats it because
        // MakeMeeting adds and books the same members 1 and 2 every time.
        RaceDayTest::SetUp();
        MakeMeeting(1, 2, c.practice, c.qualifying, c.finals);
        personalBests = 0;
        CountPersonalBests();
        Meeting::SetChampionshipLoadedQuery([&c] { return c.championship; });
        EXPECT_EQ(c.code, Finish().code);
        EXPECT_EQ(c.personalBests, personalBests);
    }
}

TEST_F(RaceProgressionTest, YesToQualifyingMovesToTheFirstQualifyingRaceWithoutResults)
{
    MakeMeeting(3, 2, 1, 3, 0);
    for (int race = 0; race < 2; ++race)
        for (int slot = 0; slot < 2; ++slot)
            GiveResult(meeting.GetDriver(static_cast<uint16_t>(Member(race, slot))),
                       meeting.GetOverallRoundNo(eQualifyingRound, 0), 10, 30000);
    // Race 2 is the last of the single practice round, so finishing it ends practice.
    meeting.SetCurrentRaceAndRoundUnchecked(2, 0);
    Outcome outcome = Finish();
    ASSERT_EQ(75, outcome.code);
    ScriptedMessageBox boxes;
    boxes.SetNextAnswer(IDYES);
    outcome.raised->Show();
    // Races 0 and 1 already hold results in qualifying round 0, so Yes goes to race 2.
    EXPECT_EQ("1/2/0", Position());
}

TEST_F(RaceProgressionTest, TheMeetingEndDatesTheMembersAndSavesThePersonalBests)
{
    clock.SetLocalNow(2024, 5, 6);
    MakeMeeting(1, 2, 0, 1, 0);
    GiveResult(meeting.GetDriver(1), meeting.GetOverallRoundNo(eQualifyingRound, 0), 10, 30000);
    GetPersonalBestManager().Clear();
    Settings::Get().SetPersonalBestFile(files.File("bests.kpb").c_str());
    InstallRaceFinishedRecordHooks();
    Meeting::SetChampionshipLoadedQuery([] { return true; });
    std::vector<std::string> order;
    // The runner is handed the meeting-end work and has to call it. Calling it inline puts the
    // dates and bests in place before Finish returns, and the single entry in order shows the
    // runner was used once.
    Meeting::SetMeetingEndRunner([&](MeetingAction work) {
        order.push_back("meeting end");
        work();
    });
    EXPECT_EQ(40, Finish().code);
    EXPECT_EQ(std::vector<std::string>{"meeting end"}, order);
    EXPECT_EQ("06/05/2024", GetArchive().GetMember(1).GetLastRaced().GetText());
    // Member 2 was given no result and is dated all the same.
    EXPECT_EQ("06/05/2024", GetArchive().GetMember(2).GetLastRaced().GetText());
    EXPECT_TRUE(std::filesystem::exists(files.File("bests.kpb")));
    EXPECT_GT(GetPersonalBestManager().GetResultCount(), 0u);
    EXPECT_TRUE(Status().empty());
    GetPersonalBestManager().Clear();
}

TEST_F(RaceProgressionTest, FailedSavesAreReportedAndTheMeetingStaysModified)
{
    MakeMeeting(1, 2, 0, 1, 0);
    GiveResult(meeting.GetDriver(1), meeting.GetOverallRoundNo(eQualifyingRound, 0), 10, 30000);
    GetPersonalBestManager().Clear();
    // A folder where the file should be: the store cannot be written, even by root.
    std::filesystem::create_directory(files.File("bests.kpb"));
    Settings::Get().SetPersonalBestFile(files.File("bests.kpb").c_str());
    InstallRaceFinishedRecordHooks();
    meeting.SetModified();
    Outcome outcome;
    {
        FailingWrites full;
        ASSERT_TRUE(full.IsActive());
        outcome = Finish();
    }
    // Neither failure replaces the end-of-meeting code: both become status texts, the meeting's
    // save first and the personal bests second.
    EXPECT_EQ(41, outcome.code);
    EXPECT_EQ(
        (std::vector<std::string>{"Couldn't save the results!", "Exception while adding or saving Personal Bests"}),
        Status());
    // A successful save clears this flag, as the first test checks after each race; here it has to
    // stay set.
    EXPECT_TRUE(meeting.IsModified());
    GetPersonalBestManager().Clear();
}

} // namespace
