// The results output's frame (selection, positions and ties, columns, missing members) and the
// race listings and race results.
#include "PublishingTestSupport.h"

#include "Foundation/KVTException.h"

namespace {
// Walks the header cell by cell and compares whole cells, so a name that is only part of a longer
// title does not match. In "Car|Name" the name "Name" gives 1; a name that is not there gives -1,
// which the tests use to show that a column is absent.
int Column(const std::string& header, const std::string& name)
{
    int index = 0;
    size_t start = 0;
    while (true) {
        size_t end = header.find('|', start);
        // The last cell has no bar after it, so its end is npos and the rest of the text is taken.
        if (header.substr(start, end == std::string::npos ? std::string::npos : end - start) == name)
            return index;
        if (end == std::string::npos)
            return -1;
        start = end + 1;
        ++index;
    }
}

// Skips one bar for each column before the wanted one. The column must exist in the line: past the
// last bar find gives npos, and adding 1 wraps the start round to 0.
std::string CellAt(const std::string& line, int column)
{
    size_t start = 0;
    for (int i = 0; i < column; ++i)
        start = line.find('|', start) + 1;
    return line.substr(start, line.find('|', start) - start);
}
} // namespace

// The list order gives the places and the tie marks join them. Three drivers share place 2, so the
// next one is fifth, not third.
TEST_F(PublishingTest, TiedDriversShareTheFirstPlaceOfTheirGroup)
{
    for (uint16_t m = 1; m <= 5; ++m) {
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
        Book(m, 0, static_cast<uint8_t>(m - 1));
    }
    meeting.SetQualifyingRounds(1);
    meeting.SetQualifyingType(eSortOnFastestLap);
    DriverList list;
    for (uint16_t m = 1; m <= 5; ++m) {
        Driver& driver = meeting.GetDriver(m);
        // Drivers 2 to 4 carry mark 1 for round 0. Drivers 1 and 5 carry 0 and are expected with
        // plain places.
        driver.SetTieMark(0, m >= 2 && m <= 4 ? 1 : 0);
        list.GetDrivers().push_back(&driver);
    }
    output.OutputQualifyingOverall(memory, {&list}, 0, false);
    auto tables = MemoryTables();
    ASSERT_EQ(tables.size(), 1u);
    int pos = Column(tables[0][0], "Pos");
    ASSERT_GE(pos, 0);
    std::vector<std::string> positions;
    // Row 0 is the header, so the places start at row 1.
    for (size_t r = 1; r < tables[0].size(); ++r)
        positions.push_back(CellAt(tables[0][r], pos));
    EXPECT_EQ(positions, (std::vector<std::string>{"1", "=2", "=2", "=2", "5"}));
}

// Member 77 is put in the list but not in the archive, so there is no name to print for that
// driver.
TEST_F(PublishingTest, MemberMissingFromTheArchiveIsLeftOutAndSettingsOffGiveCarAndName)
{
    AddMember(1, "Present", 0);
    Book(1, 0, 0);
    Driver stranger(77, false, 0, 1);
    DriverList list;
    list.GetDrivers() = {&meeting.GetDriver(1), &stranger};
    output.OutputRaceListing(memory, {&list}, {}, eQualifyingRound);
    auto tables = MemoryTables();
    ASSERT_EQ(tables.size(), 1u);
    // Header, then the present driver only: the stranger's car number is past the gap.
    EXPECT_EQ(tables[0], (std::vector<std::string>{"Car|Name", "1|Present"}));
}

// A race listing refuses the broadcast with its own message, while an output type that has no
// output behind it ends in code 47.
TEST_F(PublishingTest, SelectionRefusesBroadcastAndUnknownTypes)
{
    DriverList list;
    try {
        output.OutputRaceListing(OutputDestination(eBroadcastOutput, nullptr, 1), {&list}, {}, 1);
        FAIL();
    } catch (VantorException& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot broadcast this type of result");
    }
    try {
        output.OutputRaceListing(OutputDestination(static_cast<OutputType>(1), nullptr, 1), {&list}, {}, 1);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 47);
    }
    EXPECT_THROW(GetResultsOutput(1), KVTException);
    // CSV is served by the program's own results output, so the very same object must come back.
    EXPECT_EQ(GetResultsOutput(eCsvFileOutput).get(), &GetProgramResultsOutput());
    // Nothing installed for the broadcast: code 47; installed: that one.
    EXPECT_THROW(GetResultsOutput(eBroadcastOutput), KVTException);
    InstallBroadcast();
    EXPECT_EQ(GetResultsOutput(eBroadcastOutput).get(), static_cast<IResultsOutput*>(&broadcast));
}

// Slots count from 0 and car numbers from 1: slots 1 and 4 print as cars 2 and 5. The free numbers
// 1, 3 and 4 get a row without a name, and the listing ends at the highest car booked.
TEST_F(PublishingTest, ListingPrintsEmptyRowsForFreeCarNumbers)
{
    AddMember(1, "Two", 0);
    AddMember(2, "Five", 0);
    Book(1, 0, 1);
    Book(2, 0, 4);
    DriverList list;
    list.GetDrivers() = {&meeting.GetDriver(1), &meeting.GetDriver(2)};
    output.OutputRaceListing(memory, {&list}, {}, eQualifyingRound);
    EXPECT_EQ(MemoryTables()[0], (std::vector<std::string>{"Car|Name", "1|", "2|Two", "3|", "4|", "5|Five"}));
}

// Ten rounds are asked for, but the sheet stops at R8. The car number is repeated after the name,
// before the write-in cells.
TEST_F(PublishingTest, ScrutineeringSheetHasAtMostEightWriteInColumns)
{
    AddMember(1, "Entrant", 0);
    Book(1, 0, 0);
    DriverList list;
    list.GetDrivers() = {&meeting.GetDriver(1)};
    ASSERT_TRUE(output.OutputScrutineeringList(memory, {&list}, eQualifyingRound, 10));
    auto tables = MemoryTables();
    EXPECT_EQ(tables[0][0], "Car|Name|Car|R1|R2|R3|R4|R5|R6|R7|R8");
    EXPECT_EQ(tables[0][1], "1|Entrant|1|______|______|______|______|______|______|______|______");
}

TEST_F(PublishingTest, RaceResultHasTheClassColumnOnlyForTwoClasses)
{
    AddMember(1, "A", 0);
    AddMember(2, "B", 0);
    AddMember(3, "C", 1);
    meeting.SetQualifyingRounds(1);
    for (uint16_t m = 1; m <= 3; ++m)
        Book(m, 0, static_cast<uint8_t>(m - 1));
    DriverList oneClass;
    oneClass.GetDrivers() = {&meeting.GetDriver(1), &meeting.GetDriver(2)};
    output.OutputRaceResult(memory, oneClass, 0, 0, cNoLapChart, false, false, nullptr);
    EXPECT_EQ(Column(MemoryTables()[0][0], "Class"), -1);
    // The list is copied before the third driver joins, so the two results differ only by the
    // driver of class 1.
    DriverList twoClasses = oneClass;
    twoClasses.GetDrivers().push_back(&meeting.GetDriver(3));
    output.OutputRaceResult(memory, twoClasses, 0, 0, cNoLapChart, false, false, nullptr);
    EXPECT_GE(Column(MemoryTables()[0][0], "Class"), 0);
}

// Car 1 has laps of 15.00, an uncounted 9.00 and 16.00; car 2 has two laps of 15.00. Row 3 is
// still printed for car 1 alone, and row 4, where neither car has a lap, closes the grid.
TEST_F(PublishingTest, LapGridMarksUncountedLapsAndEndsAfterTheFirstEmptyRow)
{
    AddMember(1, "Runner", 0);
    AddMember(2, "Other", 0);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    Book(2, 0, 1);
    LapTimeList laps = {{1500, 1}, {900, 0}, {1600, 1}};
    meeting.GetDriver(1).GetRaceResult(0).Set(4000, 3, 1500, laps);
    GiveResult(meeting.GetDriver(2), 0, 2, 3000);
    DriverList list;
    list.GetDrivers() = {&meeting.GetDriver(1), &meeting.GetDriver(2)};
    output.OutputRaceResult(printer, list, 0, 0, cNoLapChart, true, false, nullptr);
    auto events = log->Events();
    auto grid = std::find(events.begin(), events.end(), "laptimes");
    ASSERT_NE(grid, events.end());
    // Only the events between the two grid markers are compared, so the result table printed
    // before them does not matter.
    std::vector<std::string> lines(grid + 1, std::find(grid, events.end(), "endlaptimes"));
    EXPECT_EQ(lines, (std::vector<std::string>{"header:|Lap|Car 1|Car 2", "row:|1|15.00|15.00", "row:|2|*9.00|15.00",
                                               "row:|3|16.00|", "row:|4||"}));
}

TEST_F(PublishingTest, RaceResultsWithLapTimesStartEachRaceOnANewPage)
{
    AddMember(1, "Runner", 0);
    meeting.SetQualifyingRounds(2);
    Book(1, 0, 0);
    GiveResult(meeting.GetDriver(1), 0, 2, 3000);
    GiveResult(meeting.GetDriver(1), 1, 2, 3000);
    DriverListForRace first(0, 0);
    DriverListForRace second(0, 1);
    first.GetDrivers() = second.GetDrivers() = {&meeting.GetDriver(1)};
    ASSERT_TRUE(output.OutputRaceResults(printer, {&first, &second}, true, cNoLapChart));
    // Two races need a single break, the one between them.
    EXPECT_EQ(log->Count("page"), 1u);
    EXPECT_TRUE(log->Has("heading1=Race Results"));
    ASSERT_TRUE(output.OutputFinalsResults(printer, {&first, &second}));
    // The log is not cleared in between, so a count that is still 1 shows that the finals results
    // added no page break.
    EXPECT_EQ(log->Count("page"), 1u);
}
