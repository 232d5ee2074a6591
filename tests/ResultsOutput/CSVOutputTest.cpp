/*
 * Runs the CSV writer against real files in a temporary folder and compares the result byte for
 * byte. A job is opened on a path, tables are fed in cell by cell, and the job's end puts the file
 * in place; the fixture holds the writer and the path that the tests share. Output with no place
 * in a table, such as notes, free text and graphs, must leave nothing in the file. The other tests
 * call the writer without a job, with paths that cannot be opened, and with a new job begun before
 * the last one has ended.
 */
#include "ResultsOutput/CSVOutput.h"

#include "Foundation/KVTException.h"
#include "ResultsOutput/WriterTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using Row = std::vector<const char*>;

class CSVOutputTest : public ::testing::Test
{
protected:
    // Drives a whole table in the order the writer expects. Header and body cells carry different
    // style flags, and none of them may show in the file.
    void WriteTable(const Row& header, const std::vector<Row>& rows)
    {
        out.StartTable(static_cast<int>(rows.size()), "Title", "Sub");
        out.StartHeaderRow();
        for (const char* cell : header)
            EXPECT_TRUE(out.WriteCell(3, cell, true, false, false));
        out.EndHeaderRow(1);
        for (const Row& row : rows) {
            out.StartRow(5);
            for (const char* cell : row)
                EXPECT_TRUE(out.WriteCell(3, cell, false, true, true));
            out.EndRow(0);
        }
        out.EndTable();
    }

    // Must stay above path, whose initialiser calls it: members are initialised in the order of
    // their declaration.
    TempFolder temp;
    std::string path = temp.File("results.csv");
    CSVOutput out;
};

TEST_F(CSVOutputTest, TablesBecomeQuotedLinesEachFollowedByAnEmptyLine)
{
    ASSERT_TRUE(out.StartJob(Headings("Meeting", "Heat Listing").lines, nullptr, path.c_str(), 1, 1));
    out.WriteNotes({ResultOutputNote()});
    // Free text is accepted with true although nothing is written, whereas the graph further down
    // is refused with false.
    EXPECT_TRUE(out.WriteText("not exported", 1, false, 0, 3, false));
    WriteTable({"Car", "Name"}, {{"1", ""}, {"2", "Alice Smith"}});
    WriteTable({"Pos"}, {}); // no rows: header line and empty line
    out.StartLapTimesTable();
    out.StartRow(0);
    out.WriteCell(14, "30.00", false, false, false);
    out.EndRow(0);
    out.EndLapTimesTable();
    EXPECT_FALSE(out.StartGraph(1, 2, 1, 2, 1, 1, 1, "Lap", "Position"));
    ASSERT_TRUE(out.EndJob());
    EXPECT_EQ(ReadWholeFile(path), "\"Car\",\"Name\",\n\"1\",\"\",\n\"2\",\"Alice Smith\",\n\n"
                                   "\"Pos\",\n\n"
                                   "\"30.00\",\n\n");
}

TEST_F(CSVOutputTest, QuotesAreDoubledSoCsvReadersSeeTheSameCells)
{
    if (std::system("python3 -c pass > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, path.c_str(), 1, 0));
    // The second row is the hard case: a cell that is a single quote becomes four, two around it
    // and two for itself. The byte E9 goes through unchanged, which is why the reader below opens
    // the file as cp1252.
    WriteTable({"Car", "Name"}, {{"7", "Bob \"The Rocket\" Jones, Jr"}, {"\"", "\xE9"}});
    ASSERT_TRUE(out.EndJob());
    EXPECT_EQ(ReadWholeFile(path), "\"Car\",\"Name\",\n\"7\",\"Bob \"\"The Rocket\"\" Jones, Jr\",\n"
                                   "\"\"\"\",\"\xE9\",\n\n");

    const std::string command =
        "python3 -c \"import csv, json, sys; "
        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252')))))\" '" +
        path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string parsed;
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        parsed += buffer.data();
    // A status of 0 shows that python parsed the file without an error, so the text compared next
    // is its full answer.
    ASSERT_EQ(::pclose(pipe), 0);
    // Every line ends with a comma, hence the empty last cell.
    EXPECT_EQ(parsed, "[[\"Car\", \"Name\", \"\"], [\"7\", \"Bob \\\"The Rocket\\\" Jones, Jr\", \"\"], "
                      "[\"\\\"\", \"\\u00e9\", \"\"], []]\n");
}

TEST_F(CSVOutputTest, WithoutAnOpenFileNothingIsWritten)
{
    EXPECT_FALSE(out.EndJob());
    EXPECT_FALSE(out.WriteCell(3, "x", false, false, false));
    out.EndRow(0); // no file: nothing to do, nothing breaks
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, path.c_str(), 1, 0));
    // A null cell is refused even with a file open and writes neither quotes nor a comma; the file
    // is still empty at the end.
    EXPECT_FALSE(out.WriteCell(3, nullptr, false, false, false));
    EXPECT_TRUE(out.EndJob());
    // The first EndJob closed the job, so a second one fails just as it did before any start.
    EXPECT_FALSE(out.EndJob());
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(CSVOutputTest, FileThatCannotBeOpenedRaisesAndUnfinishedJobsKeepTheOldFile)
{
    const std::string missing = temp.File("no-such-folder/x.csv");
    try {
        out.StartJob(Headings().lines, nullptr, missing.c_str(), 1, 0);
        FAIL() << "no exception";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eResultsTextFile);
        EXPECT_NE(e.GetMessage().find("'" + missing + "'"), std::string::npos) << e.GetMessage();
    }
    // The failed start must not create the missing folder on the way.
    EXPECT_FALSE(std::filesystem::exists(temp.File("no-such-folder")));
    EXPECT_THROW(out.StartJob(Headings().lines, nullptr, "", 1, 0), FileSaveException);
    EXPECT_THROW(out.StartJob(Headings().lines, nullptr, nullptr, 1, 0), FileSaveException);
    EXPECT_FALSE(out.EndJob());

    WriteWholeFile(path, "old");
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, path.c_str(), 1, 0));
    WriteTable({"Car"}, {{"1"}});
    // Starting a second job abandons the first before its end. The old text is still there
    // afterwards, so rows reach the target only through EndJob.
    ASSERT_TRUE(out.StartJob(Headings().lines, nullptr, temp.File("second.csv").c_str(), 1, 0));
    EXPECT_EQ(ReadWholeFile(path), "old");
    ASSERT_TRUE(out.EndJob());
    // Just results.csv and second.csv remain: the abandoned job has left no working file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator()),
              2);
}

} // namespace
