// Standings over rounds, practice, championship and personal-best tables, and the web index.
#include "PublishingTestSupport.h"

#include "Championship/ChampTable.h"
#include "Championship/Championship.h"
#include "Model/DriverPracticeData.h"
#include "PersonalBests/PersonalBestRecords.h"
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>

TEST_F(PublishingTest, RoundByRoundQualifyingPrintsPointsPerRoundThenTheTotal)
{
    // The drivers get 11, 12 and 13 laps in the same time in each round, so driver 3 leads all
    // three.
    for (uint16_t m = 1; m <= 3; ++m) {
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
        Book(m, 0, static_cast<uint8_t>(m - 1));
    }
    meeting.SetQualifyingRounds(3);
    meeting.SetQualifyingType(eSortOnPoints);
    meeting.SetQualifyingCountRounds(2);
    for (uint8_t round = 0; round < 3; ++round)
        for (uint16_t m = 1; m <= 3; ++m)
            GiveResult(meeting.GetDriver(m), round, static_cast<uint16_t>(10 + m), 30000);
    std::vector<DriverList> lists;
    meeting.GetRoundStandingsLists(eQualifyingRound, 2, 0, lists);
    output.OutputQualifyingOverall(memory, MakeListPointers(lists), 2, false);
    auto tables = MemoryTables();
    ASSERT_EQ(tables.size(), 1u);
    // The default column order puts the total before the rounds.
    EXPECT_EQ(tables[0][0], "Pos|Name|Best|Points|R1|R2|R3");
    ASSERT_EQ(tables[0].size(), 4u);
    // Driver 3 won every round: the counted total, then one point per round (1 for a win).
    std::string leader = tables[0][1];
    // A prefix check, because the Best cell that follows is not under test here.
    EXPECT_EQ(leader.rfind("1|Driver 3|", 0), 0u) << leader;
    // The nested finds reach the third bar, so what is compared starts at the Points cell. The
    // total is taken from the driver, not written as a number.
    EXPECT_EQ(leader.substr(leader.find('|', leader.find('|', leader.find('|') + 1) + 1) + 1),
              std::to_string(meeting.GetDriver(3).GetCountedPoints()) + "|1|1|1");
}

// Each driver's best result is carried on from one page's rounds to the next page's: every page
// must still show the best of its own rounds, after a longer page and after a correction too.
TEST_F(PublishingTest, BestColumnIsTheBestOfEachPagesOwnRounds)
{
    AddMember(1, "Driver 1", 0);
    Book(1, 0, 0);
    meeting.SetQualifyingRounds(4);
    meeting.SetQualifyingType(eSortOnPoints);
    meeting.SetQualifyingCountRounds(2);
    Driver& driver = meeting.GetDriver(1);
    GiveResult(driver, 0, 10, 30000);
    GiveResult(driver, 1, 11, 31000);
    GiveResult(driver, 2, 9, 20000);
    GiveResult(driver, 3, 12, 40000);
    // Ranks and publishes the rounds up to lastRound afresh, then returns the Best cell. A table
    // of another shape returns a text that no expected value matches, so the check fails with a
    // readable message.
    auto best = [&](uint8_t lastRound) {
        std::vector<DriverList> lists;
        meeting.GetRoundStandingsLists(eQualifyingRound, lastRound, 0, lists);
        output.OutputQualifyingOverall(memory, MakeListPointers(lists), lastRound, false);
        auto tables = MemoryTables();
        if (tables.size() != 1 || tables[0].size() != 2 || tables[0][0].rfind("Pos|Name|Best|", 0) != 0)
            return std::string("unexpected table");
        const std::string& row = tables[0][1];
        // The cell lies between the second and third bars: "1|Driver 1|10 / 300.00|..." gives "10
        // / 300.00".
        size_t start = row.find('|', row.find('|') + 1) + 1;
        return row.substr(start, row.find('|', start) - start);
    };
    EXPECT_EQ(best(0), "10 / 300.00");
    EXPECT_EQ(best(1), "11 / 310.00");
    // Round 2 has the shortest time but only 9 laps, so the 11 laps of round 1 stay best.
    EXPECT_EQ(best(2), "11 / 310.00");
    EXPECT_EQ(best(3), "12 / 400.00");
    // Going back from four rounds to two must drop the 12 laps of round 3. The order of these
    // calls is the point of the test, as each page may build on the one before.
    EXPECT_EQ(best(1), "11 / 310.00");
    // A correction to a round the pages before already passed.
    GiveResult(driver, 0, 13, 30000);
    EXPECT_EQ(best(3), "13 / 300.00");
    // Publishing again with nothing changed must give the same cell.
    EXPECT_EQ(best(3), "13 / 300.00");
    // Lowering round 0 from 13 laps to 8 must also take the old best away: of 8, 11 and 9 laps, 11
    // is left.
    GiveResult(driver, 0, 8, 30000);
    EXPECT_EQ(best(2), "11 / 310.00");
}

TEST_F(PublishingTest, PracticeDriverLapsRunDownOnePairOfColumns)
{
    // Hits 2000 apart are laps of 20.00 seconds. The first hit only starts the clock, so 26 hits
    // make 25 laps.
    DriverPracticeData driver(0, 1234567);
    for (uint32_t hit = 0; hit <= 25; ++hit)
        driver.AddHit(10000 + hit * 2000, 100, 5, 600, 30000);
    ASSERT_EQ(driver.GetLapCount(), 25);
    // The line has room for several Lap and Time pairs, so a single pair is the layout's choice
    // and not forced by the width.
    log->fieldsPerLine = 15;
    log->linesRemaining = 500;
    ASSERT_TRUE(output.OutputPracticeDriver(printer, driver));
    auto events = log->Events();
    auto grid = std::find(events.begin(), events.end(), "laptimes");
    // Must stop the test here: the next line steps past grid, which is not allowed at the end of
    // the events.
    ASSERT_NE(grid, events.end());
    std::vector<std::string> lines(grid + 1, std::find(grid, events.end(), "endlaptimes"));
    // One header and 25 laps, so lines[n] is lap n.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "header:|Lap|Time");
    EXPECT_EQ(lines[1], "row:|1|20.00");
    EXPECT_EQ(lines[25], "row:|25|20.00");
    EXPECT_TRUE(log->Has("heading0=Practice Results"));
    EXPECT_TRUE(log->Has("heading2=Tr: 1234567"));
}

TEST_F(PublishingTest, ChampionshipGreysTheDroppedRounds)
{
    AddMember(1, "Champion", 0);
    AddMember(2, "Runner Up", 0);
    ChampTable table;
    table.SetPointsForWinner(20);
    table.AddMember(1);
    table.AddMember(2);
    // Over all three rounds Champion leads by 45 to 43. With the best two counted, Runner Up wins
    // by 19 + 19 = 38 to 20 + 15 = 35, so the order shows that dropped rounds are left out of the
    // total.
    table.SetPoints(1, 0, 20);
    table.SetPoints(1, 1, 10);
    table.SetPoints(1, 2, 15);
    table.SetPoints(2, 0, 19);
    table.SetPoints(2, 1, 19);
    table.SetPoints(2, 2, 5);
    PrintableChampTable printable;
    std::snprintf(printable.title, sizeof printable.title, "%s", "Class0");
    // Only the address is kept, so the table must outlive the printable.
    printable.table = &table;
    printable.formula = 1;
    ASSERT_TRUE(output.OutputChampionship(memory, {printable}, 2, 3, false, 0));
    auto tables = MemoryTables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0][0], "Pos|Name|Points|R1|R2|R3");
    // The tilde comes from MemoryTables and marks the greyed cell, here the dropped 5.
    EXPECT_EQ(tables[0][1], "1|Runner Up|38|19|19|~5");
    EXPECT_EQ(tables[0][2], "2|Champion|35|20|~10|15");
}

TEST_F(PublishingTest, PersonalBestOfAForgottenMeetingHasAnEmptyDate)
{
    CPersonalBestResultList list;
    list.SetTrack(0);
    list.SetClassName("Buggy");
    auto result = std::make_shared<CPersonalBestResult>();
    result->SetDriverName("Quick");
    result->SetLaps(12);
    result->SetTime(30123);
    result->SetFastestLap(2345);
    // An id that no meeting of this test has, so there is no date to show.
    result->SetMeetingId(999);
    list.GetResults().push_back(result);
    ASSERT_TRUE(output.OutputPersonalBests(memory, {list}));
    auto tables = MemoryTables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0][0], "Pos|Name|Best|Best|Date");
    // Times are in hundredths: 30123 shows as 301.23 and 2345 as 23.45. The bar at the end is
    // followed by the empty date cell.
    EXPECT_EQ(tables[0][1], "1|Quick|12 / 301.23|23.45|");
}

TEST_F(PublishingTest, WebIndexLinksEachEntryBetweenTitleAndFooter)
{
    TempFolder folder;
    std::vector<CWebResultIndexFileEntry> entries = {
        {"Heats", "res_Heats.htm"}, {"Qualifying", "res_QualifyingOverall.htm"}, {"Finals", "res_Finals.htm"}};
    ASSERT_TRUE(output.OutputWebIndex(folder.File("res.htm").c_str(), entries));
    std::ifstream file(folder.File("res.htm"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    // The description and date set by the fixture, with two spaces between them.
    size_t title = page.find("Club Meeting:  01/02/2026");
    size_t first = page.find("<a href=\"res_Heats.htm\">Heats</a>");
    size_t second = page.find("<a href=\"res_QualifyingOverall.htm\">Qualifying</a>");
    size_t third = page.find("<a href=\"res_Finals.htm\">Finals</a>");
    size_t footer = page.find("Produced by Zorvel 2025.");
    // The links need no such check: a missing one is npos, the largest value, and fails the
    // comparison where it stands on the left. A missing footer would pass as the right-hand side,
    // so it is tested by itself.
    ASSERT_NE(title, std::string::npos);
    ASSERT_NE(footer, std::string::npos);
    EXPECT_LT(title, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, footer);
    // The index goes through the HTML writer whatever was selected before.
    EXPECT_EQ(output.GetCurrentOutput(), nullptr);
}

TEST_F(PublishingTest, TieBreakColumnHoldsTheOverallResult)
{
    AddMember(1, "Leader", 0);
    AddMember(2, "Second", 0);
    Book(1, 0, 0);
    Book(2, 0, 1);
    meeting.SetQualifyingRounds(1);
    meeting.SetQualifyingType(eSortOnFastestLap);
    // Only the first driver gets an overall result; the second shows what the column holds without
    // one.
    meeting.GetDriver(1).SetOverallResult(30050, 12, 2000);
    DriverList list;
    // The list is filled by hand, so the positions follow this order and no ranking takes part.
    list.GetDrivers() = {&meeting.GetDriver(1), &meeting.GetDriver(2)};
    output.OutputQualifyingOverall(memory, {&list}, 0, true);
    auto tables = MemoryTables();
    EXPECT_EQ(tables[0][0], "Pos|Name|Tie Break|Best");
    // 12 laps in 30050 hundredths read "12 / 300.50". Best is 0.00 for both, as no round result
    // was given.
    EXPECT_EQ(tables[0][1], "1|Leader|12 / 300.50|0.00");
    EXPECT_EQ(tables[0][2], "2|Second||0.00");
}
