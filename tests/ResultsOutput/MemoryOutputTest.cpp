/*
 * Drives MemoryOutput through the order of calls a report makes: start the job, open a table,
 * write a header row and data rows, close the table, end the job. Cells of a header row come back
 * as the list's fields and cells of a data row as that row's cells, both read through GetLists.
 * The tests also pin what is refused: text, graphs and cells with no row open return false and
 * leave no trace in the lists. A helper writes the four-column table that two of the tests share.
 */
#include "ResultsOutput/MemoryOutput.h"

#include "ResultsOutput/WriterTestSupport.h"

#include <gtest/gtest.h>

namespace {

ResultOutputNote MakeNote(const char* title, const char* text)
{
    ResultOutputNote note;
    note.SetTitle(title);
    note.SetText(text);
    return note;
}

// A qualifying overall after three rounds: name, one column per round, points.
void WriteQualifyingTable(MemoryOutput& out)
{
    out.StartTable(2, "Buggy", "After Round 3");
    out.StartHeaderRow();
    // The first flag marks a header cell. The three round columns below share field number 23, so
    // only their texts tell them apart.
    out.WriteCell(3, "Name", true, false, false);
    out.WriteCell(23, "R1", true, false, false);
    out.WriteCell(23, "R2", true, false, false);
    out.WriteCell(23, "R3", true, false, false);
    out.EndHeaderRow(1);
    out.StartRow(17);
    out.WriteCell(3, "Alice", false, false, false);
    out.WriteCell(23, "10", false, false, false);
    out.WriteCell(23, "7", false, true, false); // dropped round
    out.WriteCell(23, "9", false, false, true);
    out.EndRow(0);
    out.StartRow(0);
    // Bob gets one cell under four headings: a row is not padded to the width of the header.
    out.WriteCell(3, "Bob", false, false, false);
    out.EndRow(0);
    out.EndTable();
}

TEST(MemoryOutputTest, KeepsTablesWithTheirFieldsRowsAndGreyedCells)
{
    MemoryOutput out;
    ASSERT_TRUE(out.StartJob(Headings("Meeting", "Qualifying").lines, nullptr, "", 1, 1));
    EXPECT_FALSE(out.WriteText("heading", 1, false, 0, 3, false));
    WriteQualifyingTable(out);
    // The lap-time grid after the table finds no table to join.
    out.StartLapTimesTable();
    // Repeats the index of Alice's row. The row count of two checked below proves that nothing was
    // added to the closed table.
    out.StartRow(17);
    EXPECT_FALSE(out.WriteCell(14, "30.00", false, false, false));
    out.EndRow(0);
    out.EndLapTimesTable();
    EXPECT_FALSE(out.StartGraph(1, 3, 1, 2, 2, 1, 1, "Lap", "Position"));
    ASSERT_TRUE(out.EndJob());

    ASSERT_EQ(out.GetLists().size(), 1u);
    const MemoryOutputList& list = out.GetLists().front();
    EXPECT_EQ(list.title, "Buggy");
    EXPECT_EQ(list.subTitle, "After Round 3");
    ASSERT_EQ(list.fields.size(), 4u);
    EXPECT_EQ(list.fields[0].field, 3);
    EXPECT_EQ(list.fields[0].name, "Name");
    // Field 0 is the name column, so the round number is also the index of its field.
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(list.fields[round].field, 23);
        EXPECT_EQ(list.fields[round].name, "R" + std::to_string(round));
    }
    ASSERT_EQ(list.rows.size(), 2u);
    const MemoryOutputListRow& alice = list.rows.front();
    EXPECT_EQ(alice.index, 17);
    ASSERT_EQ(alice.cells.size(), 4u);
    EXPECT_EQ(alice.cells[2].text, "7");
    EXPECT_EQ(alice.cells[2].greyed, 1);
    // Cell 3 was written with the last flag set and still has greyed 0; the middle flag alone
    // greys a cell.
    EXPECT_EQ(alice.cells[1].greyed, 0);
    EXPECT_EQ(alice.cells[3].greyed, 0);
    EXPECT_EQ(list.rows.back().index, 0);
    EXPECT_EQ(list.rows.back().cells.size(), 1u);
}

TEST(MemoryOutputTest, ASecondJobStartsWithNoTablesButKeepsTheNotes)
{
    MemoryOutput out;
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, nullptr, 0, 0));
    // The second note has an empty text and is kept all the same: two notes here and one from the
    // second job make the three counted below.
    out.WriteNotes({MakeNote("Parking", "Behind the pits"), MakeNote("Food", "")});
    WriteQualifyingTable(out);
    WriteQualifyingTable(out);
    ASSERT_TRUE(out.EndJob());
    EXPECT_EQ(out.GetLists().size(), 2u);

    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, nullptr, 0, 0));
    EXPECT_TRUE(out.GetLists().empty());
    out.WriteNotes({MakeNote("Prizes", "At 5pm")});
    ASSERT_EQ(out.GetNotes().size(), 3u);
    EXPECT_STREQ(out.GetNotes()[0].GetTitle(), "Parking");
    EXPECT_STREQ(out.GetNotes()[0].GetText(), "Behind the pits");
    EXPECT_STREQ(out.GetNotes()[2].GetTitle(), "Prizes");
}

TEST(MemoryOutputTest, CellsWithoutACurrentTableOrRowAreRefused)
{
    MemoryOutput out;
    EXPECT_FALSE(out.WriteCell(3, "x", false, false, false));
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, nullptr, 0, 0));
    EXPECT_FALSE(out.WriteCell(3, "x", true, false, false));
    out.StartRow(4); // no table: no row
    EXPECT_FALSE(out.WriteCell(3, "x", false, false, false));

    // Null titles are accepted and read back as empty strings.
    out.StartTable(0, nullptr, nullptr);
    EXPECT_FALSE(out.WriteCell(3, "before any row", false, false, false));
    out.StartHeaderRow();
    EXPECT_TRUE(out.WriteCell(3, "Name", true, false, false));
    out.EndHeaderRow(0);
    EXPECT_FALSE(out.WriteCell(3, "after the header", false, false, false));
    out.StartRow(1);
    EXPECT_TRUE(out.WriteCell(3, nullptr, false, false, false));
    out.EndRow(0);
    EXPECT_FALSE(out.WriteCell(3, "after the row", false, false, false));
    out.EndTable();
    EXPECT_FALSE(out.WriteCell(3, "after the table", false, false, false));

    // Read without EndJob: a table can be looked at while its job is still open.
    const MemoryOutputList& list = out.GetLists().front();
    EXPECT_EQ(list.title, "");
    ASSERT_EQ(list.fields.size(), 1u);
    // The refused cells added nothing, leaving one field, one row and the one cell whose null text
    // became "".
    ASSERT_EQ(list.rows.size(), 1u);
    ASSERT_EQ(list.rows.front().cells.size(), 1u);
    EXPECT_EQ(list.rows.front().cells[0].text, "");
}

} // namespace
