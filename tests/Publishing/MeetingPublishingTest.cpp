// The meeting's publishing: what each output contains, the broadcast mirror, the automatic
// outputs, the re-broadcast after a correction and the web export.
#include "PublishingTestSupport.h"

#include "Archive/Archive.h"
#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "Platform/PrinterInfo.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Looks for part of a line, for texts whose full line the test does not spell out. An empty list
// gives false.
bool AnyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// Adds small ready-made meetings to the shared fixture: TwoHeats books the drivers, RunRace gives
// one race its results and Finals turns the two heats into finals. RunRace goes by the drivers'
// current race, so they must be booked before it is called.
class MeetingPublishingTest : public PublishingTest
{
protected:
    void TearDown() override
    {
        // These hooks are set through static and free functions, not on the fixture, so they would
        // stay set for the next test if they were not cleared here.
        Archive::SetMembersOutput(nullptr, nullptr);
        Meeting::SetRebroadcastHook(nullptr);
        SetRecordsResultsOutput(nullptr);
        SetRaceResultsPublishing(nullptr);
        PublishingTest::TearDown();
    }

    // Two heats of two drivers (classes 0 and 1, one class group each).
    void TwoHeats()
    {
        for (uint16_t m = 1; m <= 4; ++m) {
            AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
            // Member 3 gives (3 - 1) / 2 = race 1 and (3 - 1) % 2 = slot 0, so each heat has cars
            // 1 and 2.
            Book(m, static_cast<uint8_t>((m - 1) / 2), static_cast<uint8_t>((m - 1) % 2));
        }
    }

    // Three laps each, the second car a little slower: a lap chart that can be drawn.
    void RunRace(uint8_t race, uint8_t overallRound)
    {
        // Driver 1 gets 31.00 s and driver 4 gets 34.00 s for three laps, so the lower member
        // number wins its race. Drivers of the other race are left without a result.
        for (uint16_t m = 1; m <= 4; ++m)
            if (meeting.GetDriver(m).GetRace() == race)
                GiveResult(meeting.GetDriver(m), overallRound, 3, 3000 + 100 * m);
    }

    // A and B finals over races 0 and 1, finals sorted.
    void Finals(uint8_t legs)
    {
        // The drivers must be booked first, because the loop below copies each one's race and car
        // number as its heat.
        TwoHeats();
        meeting.SetQualifyingRounds(1);
        meeting.SetFinalRounds(legs);
        meeting.GetRaceEntry(0).SetFinalRank(0);
        meeting.GetRaceEntry(1).SetFinalRank(1);
        // The finals sort keeps each driver's heat race and slot.
        for (uint16_t m = 1; m <= 4; ++m) {
            Driver& driver = meeting.GetDriver(m);
            driver.SetHeatRace(driver.GetRace());
            driver.SetHeatSlot(driver.GetCarNo());
        }
        meeting.SetCurrentRoundTypeOnly(eFinalRound);
    }
};

// The first practice round has nothing to improve on, so the column is missing there. Round index
// 2 is past the two rounds set and is refused.
TEST_F(MeetingPublishingTest, ImprovementColumnFromTheSecondPracticeRound)
{
    TwoHeats();
    meeting.SetPracticeRounds(2);
    RunRace(0, 0);
    RunRace(0, 1);
    publisher.OutputPracticeHeat(memory, 0, 0, false);
    EXPECT_EQ(MemoryTables()[0][0].find("Impr"), std::string::npos);
    publisher.OutputPracticeHeat(memory, 0, 1, false);
    EXPECT_NE(MemoryTables()[0][0].find("Impr"), std::string::npos);
    EXPECT_THROW(publisher.OutputPracticeHeat(memory, 0, 2, false), InvalidValueException);
}

// Leg 1 of 0 to 2 still prints its chart. Leg 2 is the last, where the overall list takes the
// place of the chart.
TEST_F(MeetingPublishingTest, LastLegOfAThreeLegFinalPrintsOverallResultsWithoutChart)
{
    Finals(3);
    Settings::Get().SetFinalsGraphType(1);
    for (uint8_t leg = 0; leg < 3; ++leg)
        RunRace(0, meeting.GetOverallRoundNo(eFinalRound, leg));
    // Installed before the first output, so that each printed final is mirrored.
    InstallBroadcast();

    publisher.OutputFinal(printer, 0, 1, false, true);
    EXPECT_TRUE(log->Has("graph"));
    EXPECT_FALSE(AnyContains(log->Events(), "Overall Results"));

    // Cleared so that the checks below see the last leg alone; the chart of the leg before would
    // otherwise still be found.
    log->events.clear();
    publisher.OutputFinal(printer, 0, 2, false, true);
    EXPECT_FALSE(log->Has("graph"));
    EXPECT_TRUE(AnyContains(log->Events(), "table 2 Overall Results"));
    // The mirror to the broadcast: the chart kind as asked and no overall list.
    std::string lastLeg = std::to_string(meeting.GetOverallRoundNo(eFinalRound, 2));
    EXPECT_EQ(broadcast.calls.back(), "race 0/" + lastLeg + " chart=1");
}

// With a single leg the leg's result is also the overall one, so all finals go out as one call for
// the overall results. The rfind from position 0 tests that the text starts with that word.
TEST_F(MeetingPublishingTest, SingleFinalRoundBroadcastsTheOverallResults)
{
    Finals(1);
    RunRace(0, meeting.GetOverallRoundNo(eFinalRound, 0));
    InstallBroadcast();
    ASSERT_TRUE(publisher.OutputAllFinals(OutputDestination(eBroadcastOutput, nullptr, 1), false, false));
    ASSERT_EQ(broadcast.calls.size(), 1u);
    EXPECT_EQ(broadcast.calls[0].rfind("finalsresults ", 0), 0u);
}

TEST_F(MeetingPublishingTest, IncompleteRoundIsNotPrintedButBroadcastMarked)
{
    TwoHeats();
    meeting.SetQualifyingRounds(2);
    // Takes the class out of the second group, so one standing is expected for the round and each
    // broadcast check can count a single call.
    meeting.GetClassGroup(1).RemoveClass(1);
    RunRace(0, 0);
    // The meeting stands at the second heat of round 0, which has not run: the round is
    // incomplete. Below it moves on to the first heat of round 1, which makes round 0 complete.
    meeting.SetPosition(eQualifyingRound, 1, 0);
    InstallBroadcast();
    publisher.AutoOutputRoundResults(eQualifyingRound, 0);
    EXPECT_FALSE(AnyContains(log->Events(), "job"));
    ASSERT_EQ(broadcast.calls.size(), 1u);
    EXPECT_NE(broadcast.calls[0].find(" (Incomplete)"), std::string::npos) << broadcast.calls[0];

    RunRace(1, 0);
    meeting.SetPosition(eQualifyingRound, 0, 1);
    // The earlier incomplete call must go, or it would be counted again.
    broadcast.calls.clear();
    publisher.AutoOutputRoundResults(eQualifyingRound, 0);
    EXPECT_TRUE(log->Has("heading1=Qualifying Results - Round 1"));
    ASSERT_EQ(broadcast.calls.size(), 1u);
    EXPECT_EQ(broadcast.calls[0].find("Incomplete"), std::string::npos);
}

TEST_F(MeetingPublishingTest, AutomaticOutputsSwallowErrorsSoTheRaceGoesOnAndTellAFailedPrint)
{
    TwoHeats();
    meeting.SetQualifyingRounds(2);
    RunRace(0, 0);
    RunRace(1, 0);
    meeting.SetPosition(eQualifyingRound, 0, 1);
    // There is no race 9, yet the automatic print must not let the error out.
    EXPECT_NO_THROW(publisher.AutoPrintRaceResult(eQualifyingRound, 9, 0));
    std::vector<std::string> shown;
    // The hook writes to a local list, so it has to be removed before the test ends.
    StatusMessageHook::Install([&](const std::string& text) { shown.push_back(text); });
    log->failStart = true;
    EXPECT_NO_THROW(publisher.AutoPrintRaceResult(eQualifyingRound, 0, 0));
    EXPECT_NO_THROW(publisher.AutoOutputRoundResults(eQualifyingRound, 0));
    // One message from each of the two automatic outputs.
    EXPECT_EQ(shown, (std::vector<std::string>{"Printing was unsuccessful.", "Printing was unsuccessful."}));
    // The same failure on a print asked for directly does reach the caller.
    EXPECT_THROW(publisher.OutputQualifyingHeat(printer, 0, 0, false, false), KVTException);

    // The message the Results screen's print gives when no printer is chosen.
    shown.clear();
    log->failStart = false;
    log->noPrinter = true;
    EXPECT_NO_THROW(publisher.AutoPrintRaceResult(eQualifyingRound, 0, 0));
    EXPECT_EQ(shown, std::vector<std::string>{cNoPrinterText});
    log->noPrinter = false;

    shown.clear();
    publisher.AutoPrintRaceResult(eQualifyingRound, 0, 0);
    publisher.AutoOutputRoundResults(eQualifyingRound, 0);
    EXPECT_TRUE(log->Has("end"));
    // A print that succeeds tells nothing.
    EXPECT_EQ(shown, std::vector<std::string>{});
    StatusMessageHook::Install(nullptr);
}

TEST_F(MeetingPublishingTest, SeamsPrintArchiveMembersAndRebroadcastACorrection)
{
    TwoHeats();
    meeting.SetQualifyingRounds(1);
    // Connects the archive's printing and the re-broadcast to the results output. The archive
    // prints through this link, without being given an output here.
    InstallResultsPublishing();
    ASSERT_TRUE(GetArchive().PrintByNumber(memory));
    const auto& lists = GetProgramResultsOutput().GetMemoryOutput().GetLists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.front().rows.size(), 4u);
    EXPECT_EQ(lists.front().rows.front().cells[1].text, "Driver 1");

    InstallBroadcast();
    // The result is stored under a transponder number first. Assigning it to member 1 then changes
    // a race that is already over, which is the correction that triggers the re-broadcast: the
    // race, then the standing.
    UnknownResult& unknown = meeting.GetUnknownResult(1234567, 0, 0);
    unknown.Set(3000, 3, 1000, {{1000, 1}, {1000, 1}, {1000, 1}});
    meeting.AssignUnknownResults(1, 1234567);
    ASSERT_GE(broadcast.calls.size(), 2u);
    EXPECT_EQ(broadcast.calls[0], "race 0/0 chart=0");
    EXPECT_EQ(broadcast.calls[1].rfind("qualifying ", 0), 0u);
}

// Sections are checked by their files, and the index by the order of its links.
TEST_F(MeetingPublishingTest, WebExportWritesEachSectionThenTheIndex)
{
    Finals(1);
    RunRace(0, 0);
    RunRace(1, 0);
    RunRace(0, meeting.GetOverallRoundNo(eFinalRound, 0));
    TempFolder folder;
    try {
        ASSERT_TRUE(publisher.SaveWebResults(folder.File("res.htm").c_str(), false, false));
    } catch (KVTException& e) {
        FAIL() << e.GetMessage() << " " << int(e.GetTypeCode());
    }
    for (const char* name : {"res_Heats.htm", "res_QualifyingOverall.htm", "res_Finals.htm", "res.htm"})
        EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
    // A final of one leg has no separate overall standing, so that page is not written.
    EXPECT_FALSE(std::filesystem::exists(folder.File("res_FinalsOverall.htm")));
    std::string index = ReadFile(folder.File("res.htm"));
    size_t heats = index.find("<a href=\"res_Heats.htm\">Heats</a>");
    size_t qualifying = index.find("<a href=\"res_QualifyingOverall.htm\">Qualifying</a>");
    size_t finals = index.find("<a href=\"res_Finals.htm\">Finals</a>");
    EXPECT_NE(heats, std::string::npos);
    EXPECT_LT(heats, qualifying);
    EXPECT_LT(qualifying, finals);
    // A link that is not found has the largest position and would pass the order check above, so
    // the last one needs its own check.
    EXPECT_NE(finals, std::string::npos);
}

// A page of two races of which only the first has run: the first stays a result (with its lap
// times), the second, its last table, lists its drivers by car number, not as a result in which
// every driver is level.
namespace {
void ExpectResultThenRaceList(const std::string& page, const char* firstDriver, const char* secondDriver)
{
    // The last table on the page belongs to the race not yet run. Cutting there lets the same
    // words be required before it and forbidden after it.
    size_t last = page.rfind("<table");
    ASSERT_NE(last, std::string::npos) << page;
    std::string run = page.substr(0, last);
    std::string notRun = page.substr(last);
    EXPECT_NE(run.find(">Result<"), std::string::npos);
    // Driver 1's three laps in 31.00 s, as RunRace gives them.
    EXPECT_NE(run.find("> 3 / 31.00<"), std::string::npos);
    EXPECT_EQ(notRun.find(">Result<"), std::string::npos);
    EXPECT_EQ(notRun.find("0 / 0.00"), std::string::npos);
    // Drivers without a result would all be level and share first place, which would show as "=1".
    EXPECT_EQ(notRun.find("=1"), std::string::npos);
    size_t car = notRun.find(">Car<");
    size_t name = notRun.find(">Name<");
    size_t first = notRun.find(firstDriver);
    size_t then = notRun.find(secondDriver);
    ASSERT_NE(car, std::string::npos);
    EXPECT_LT(car, name);
    EXPECT_LT(name, first);
    EXPECT_LT(first, then) << notRun;
}
} // namespace

TEST_F(MeetingPublishingTest, WebExportListsARaceNotYetRunAsItsRaceList)
{
    // Mid-meeting: the second heat of each practice and qualifying round has not run.
    TwoHeats();
    meeting.SetPracticeRounds(1);
    meeting.SetQualifyingRounds(1);
    // With one practice round, overall round 0 is practice and overall round 1 is the qualifying
    // round.
    RunRace(0, 0);
    RunRace(0, 1);
    TempFolder folder;
    ASSERT_TRUE(publisher.SaveWebResults(folder.File("res.htm").c_str(), false, false));
    ExpectResultThenRaceList(ReadFile(folder.File("res_PracticeHeats.htm")), ">Driver 3<", ">Driver 4<");
    ExpectResultThenRaceList(ReadFile(folder.File("res_Heats.htm")), ">Driver 3<", ">Driver 4<");

    // Printing all heats still prints each as a result.
    std::string printed = folder.File("all.htm");
    ASSERT_TRUE(
        publisher.OutputAllQualifyingHeats(OutputDestination(eHtmlFileOutput, printed.c_str(), 1), false, false));
    EXPECT_NE(ReadFile(printed).find("0 / 0.00"), std::string::npos);
}

TEST_F(MeetingPublishingTest, WebExportAfterTheFinalsSortListsRacesNotYetRunAsTheirRaceLists)
{
    Finals(1);
    // Heat 2 ran its cars the other way round from the B final, and never ran at all.
    meeting.GetDriver(3).SetHeatSlot(1);
    // Driver 4 gets slot 0, so car 1, and driver 3 gets slot 1, so car 2, while their numbers in
    // the final stay 1 for driver 3 and 2 for driver 4. The two lists must therefore come out in
    // opposite orders.
    meeting.GetDriver(4).SetHeatSlot(0);
    RunRace(0, 0);
    RunRace(0, meeting.GetOverallRoundNo(eFinalRound, 0));
    TempFolder folder;
    ASSERT_TRUE(publisher.SaveWebResults(folder.File("res.htm").c_str(), false, false));
    ExpectResultThenRaceList(ReadFile(folder.File("res_Finals.htm")), ">Driver 3<", ">Driver 4<");
    // The heat is listed by its own car numbers, not by those of the finals.
    std::string heats = ReadFile(folder.File("res_Heats.htm"));
    ExpectResultThenRaceList(heats, ">Driver 4<", ">Driver 3<");
    std::string notRun = heats.substr(heats.rfind("<table"));
    // The names alone would not show which numbers were printed, so each number must stand just
    // before its own driver: 1, Driver 4, 2, Driver 3.
    size_t car1 = notRun.find(">1</font>");
    size_t car2 = notRun.find(">2</font>");
    EXPECT_LT(car1, notRun.find(">Driver 4<"));
    EXPECT_LT(notRun.find(">Driver 4<"), car2);
    EXPECT_LT(car2, notRun.find(">Driver 3<"));

    // Printing all finals still prints each as a result.
    std::string printed = folder.File("all.htm");
    ASSERT_TRUE(publisher.OutputAllFinals(OutputDestination(eHtmlFileOutput, printed.c_str(), 1), false, false));
    EXPECT_NE(ReadFile(printed).find("0 / 0.00"), std::string::npos);
}

TEST_F(MeetingPublishingTest, FinalsOverallLeavesOutAFinalNotYetRun)
{
    // Two legs: the A final has run its first leg, the B final nothing yet.
    Finals(2);
    // Both heats run, so the B drivers have qualifying results. It is only their final that keeps
    // them off the overall page.
    RunRace(0, 0);
    RunRace(1, 0);
    RunRace(0, meeting.GetOverallRoundNo(eFinalRound, 0));
    TempFolder folder;
    ASSERT_TRUE(publisher.SaveWebResults(folder.File("res.htm").c_str(), false, false));
    std::string overall = ReadFile(folder.File("res_FinalsOverall.htm"));
    EXPECT_NE(overall.find(">Driver 1<"), std::string::npos);
    EXPECT_EQ(overall.find(">Driver 3<"), std::string::npos);
    EXPECT_EQ(overall.find(">Driver 4<"), std::string::npos);

    // The printed standings share it; once the B final has run a leg it is listed.
    publisher.OutputFinalLegResults(memory, 1);
    // The standings are asked for after the second leg, but only the A final has a result, so one
    // table comes out.
    EXPECT_EQ(MemoryTables().size(), 1u);
    RunRace(1, meeting.GetOverallRoundNo(eFinalRound, 0));
    publisher.OutputFinalLegResults(memory, 1);
    EXPECT_EQ(MemoryTables().size(), 2u);
}

// The file name has no extension, so the section names end in a bare dot while the index keeps the
// plain name "res".
TEST_F(MeetingPublishingTest, WebExportWithoutQualifyingOrExtensionAndBeforeTheFinalsSort)
{
    TwoHeats();
    meeting.SetQualifyingRounds(0);
    meeting.SetPracticeRounds(1);
    meeting.SetFinalRounds(3);
    // The meeting is still in practice, although three final rounds are planned.
    meeting.SetCurrentRoundTypeOnly(ePracticeRound);
    RunRace(0, 0);
    TempFolder folder;
    // Before the finals sort the race table holds heats: the final sections wait.
    ASSERT_TRUE(publisher.SaveWebResults(folder.File("res").c_str(), false, false));
    EXPECT_TRUE(std::filesystem::exists(folder.File("res_PracticeHeats.")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("res_PracticeOverall.")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("res_Finals.")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("res_FinalsOverall.")));
    EXPECT_EQ(ReadFile(folder.File("res")).find("Finals"), std::string::npos);
}

TEST_F(MeetingPublishingTest, FailingAllRacesSectionStopsTheExportWithoutIndex)
{
    TwoHeats();
    meeting.SetQualifyingRounds(1);
    RunRace(0, 0);
    TempFolder folder;
    // A folder in the page's place: the page cannot be completed.
    std::filesystem::create_directory(folder.File("res_Heats.htm"));
    // The export may report the failure by returning false or by throwing, and both end as false
    // here.
    bool saved = true;
    try {
        saved = publisher.SaveWebResults(folder.File("res.htm").c_str(), false, false);
    } catch (KVTException&) {
        saved = false;
    }
    EXPECT_FALSE(saved);
    // The index is written last, so a failed section leaves none that links to missing pages.
    EXPECT_FALSE(std::filesystem::exists(folder.File("res.htm")));
    // The standing comes after the heats, so its page was not started.
    EXPECT_FALSE(std::filesystem::exists(folder.File("res_QualifyingOverall.htm")));
}

TEST_F(MeetingPublishingTest, FinalStandingsNameTheFinalOnlyInTheHeading)
{
    Finals(1);
    RunRace(0, meeting.GetOverallRoundNo(eFinalRound, 0));
    ASSERT_TRUE(publisher.OutputFinalRaceOverall(printer, 0, 0));
    // One character more than the longest name, for the closing zero.
    char name[Meeting::cTextSize + 1] = {};
    meeting.GetRaceName(name, 0, eFinalRound);
    EXPECT_TRUE(log->Has(std::string("heading1=") + name));
    // The table's own title is empty, as the name already stands in the heading.
    EXPECT_TRUE(log->Has("table 2 "));
    // With the meeting back in qualifying the race table holds heats again, so a final's standing
    // is refused with code 30.
    meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
    try {
        publisher.OutputFinalRaceOverall(printer, 0, 0);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 30);
    }
}

TEST_F(MeetingPublishingTest, PrintedHeatIsFollowedByItsUnregisteredTransponders)
{
    TwoHeats();
    meeting.SetQualifyingRounds(1);
    RunRace(0, 0);
    // The archive now knows this transponder as member 2's, so the list can name the driver
    // although the result was stored as unknown.
    GetArchive().GetMember(2).SetTransponder1(7654321);
    meeting.GetUnknownResult(7654321, 0, 0).Set(3000, 3, 1000, {{1000, 1}, {1000, 1}, {1000, 1}});
    publisher.OutputQualifyingHeat(printer, 0, 0, false, false);
    // Two jobs end: the heat itself, then the list of transponders.
    EXPECT_EQ(log->Count("end"), 2u);
    EXPECT_TRUE(log->Has("table 1 Unregistered Transponders:"));
    EXPECT_TRUE(log->Has("header:|Tr No|Name|Result|Ave|Best"));
    // Three laps of 10.00 s give 30.00 in all, with average and best both 10.00.
    EXPECT_TRUE(log->Has("row:|7654321|Driver 2| 3 / 30.00|10.00|10.00"));
    // Only the printer gets them.
    log->events.clear();
    publisher.OutputQualifyingHeat(memory, 0, 0, false, false);
    EXPECT_FALSE(log->Has("table 1 Unregistered Transponders:"));
}
