// The buffered page file and the cell numbers formatted without printf.
#include "ResultsOutput/PageFile.h"
#include "Foundation/Helpers.h"
#include "Model/RaceResult.h"
#include "ResultsOutput/CSVOutput.h"
#include "ResultsOutput/CellText.h"
#include "ResultsOutput/HTMLOutput.h"
#include "ResultsOutput/WriterTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::string Printed(int hundredths)
{
    char text[64];
    FormatFixedPoint(text, hundredths, 2, 2);
    return text;
}

// Every time up to 30 minutes, then samples over the whole range, where the float step of the
// printed form rounds: both must give the same digits.
TEST(CellTextTest, HundredthsMatchThePrintedFormEverywhere)
{
    for (int value = -2000; value <= 180000; ++value)
        ASSERT_EQ(HundredthsText(value).c_str(), Printed(value)) << value;
    std::mt19937 random(17);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 200000; ++i) {
        int value = any(random);
        ASSERT_EQ(HundredthsText(value).c_str(), Printed(value)) << value;
    }
    for (int value : {INT_MIN, INT_MAX, 1677721599, 1677721650, 13107200, 13107201, -1, 0})
        EXPECT_EQ(HundredthsText(value).c_str(), Printed(value)) << value;
    EXPECT_STREQ(HundredthsText(1005, "*").c_str(), "*10.05");
}

// As the model prints results, corrected ones with their "c".
TEST(CellTextTest, ResultsAsTheModelPrintsThem)
{
    std::mt19937 random(23);
    for (int i = 0; i < 20000; ++i) {
        RaceResult result;
        auto laps = static_cast<uint16_t>(i < 200 ? i : random() % 65536);
        uint32_t time = i < 200 ? static_cast<uint32_t>(i * 997) : static_cast<uint32_t>(random());
        result.Set(time, laps, 0, {});
        result.SetModified(i % 3 == 0);
        char printed[cResultTextSize] = {};
        result.Format(printed);
        ASSERT_STREQ(ResultText(laps, time, i % 3 == 0).c_str(), printed) << laps << " " << time;
    }
}

TEST(CellTextTest, NumbersAsPrintfPrintsThem)
{
    for (long long value : {0LL, 7LL, -7LL, 65535LL, LLONG_MIN, LLONG_MAX})
        EXPECT_EQ(NumberText(value).c_str(), std::to_string(value));
    EXPECT_EQ(NumberText(ULLONG_MAX).c_str(), std::to_string(ULLONG_MAX));
    EXPECT_STREQ(NumberText(3, "=").c_str(), "=3");
    EXPECT_EQ(NumberText(12345).size(), 5u);
}

// Pieces small and larger than the buffer, in any order, arrive in order.
TEST(PageFileTest, WritesEveryPieceInOrderAndReplacesTheFileOnCommit)
{
    TempFolder folder;
    const std::string path = folder.File("page.htm");
    WriteWholeFile(path, "old");
    std::string expected;
    {
        PageFile file(path);
        ASSERT_TRUE(file.IsOpen());
        std::string large(200 * 1024, 'L');
        for (int i = 0; i < 3000; ++i) {
            std::string piece = "<td>" + std::to_string(i) + "</td>\n";
            file.Append(piece.c_str());
            file.Append('x');
            expected += piece + 'x';
            if (i % 1000 == 999) {
                file.Append(large.data(), large.size());
                expected += large;
            }
        }
        EXPECT_EQ(ReadWholeFile(path), "old");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadWholeFile(path), expected);
}

// A write that fails while the page is gathered (here: over the file size limit) makes the
// commit fail and keeps the previous page, however many writes came after it.
TEST(PageFileTest, FailedWriteFailsTheCommitAndKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder.File("page.csv");
    WriteWholeFile(path, "old page");
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool committed = true;
    {
        PageFile file(path);
        if (file.IsOpen()) {
            std::string row(1000, 'r');
            for (int i = 0; i < 300; ++i)
                file.Append(row.data(), row.size());
            committed = file.Commit();
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(committed);
    EXPECT_EQ(ReadWholeFile(path), "old page");
}

} // namespace

namespace {
// Cells longer than the buffer, quoted or escaped a piece at a time, come out whole.
TEST(PageFileTest, CellsLongerThanTheBufferAreQuotedAndEscapedWhole)
{
    TempFolder folder;
    std::string text;
    std::string quoted;
    std::string escaped;
    while (text.size() < 3 * PageFile::cBufferSize) {
        text += "a\"<&>";
        quoted += "a\"\"<&>";
        escaped += "a\"&lt;&amp;&gt;";
    }
    CSVOutput csv;
    ASSERT_TRUE(csv.StartJob(Headings().lines, nullptr, folder.File("long.csv").c_str(), 1, 0));
    EXPECT_TRUE(csv.WriteCell(3, text.c_str(), false, false, false));
    csv.EndRow(0);
    ASSERT_TRUE(csv.EndJob());
    EXPECT_EQ(ReadWholeFile(folder.File("long.csv")), "\"" + quoted + "\",\n");

    HTMLOutput html;
    ASSERT_TRUE(html.StartJob(Headings().lines, nullptr, folder.File("long.htm").c_str(), 1, 0));
    EXPECT_TRUE(html.WriteCell(3, text.c_str(), false, false, false));
    ASSERT_TRUE(html.EndJob());
    EXPECT_NE(ReadWholeFile(folder.File("long.htm")).find(">" + escaped + "</font></td>\n"), std::string::npos);
}
} // namespace

namespace {
// Figures and numbers copied into the page in one piece, and runs of numbers, give the bytes of
// the same texts written as ordinary cells, for every field, across many buffer boundaries.
TEST(PageFileTest, FigureAndNumberCellsGiveTheBytesOfOrdinaryCells)
{
    TempFolder folder;
    std::mt19937 random(31);
    auto writeBoth = [&](BasicOutput& fast, BasicOutput& plain, const std::string& fastName,
                         const std::string& plainName) {
        ASSERT_TRUE(fast.StartJob(Headings("Title").lines, nullptr, folder.File(fastName).c_str(), 1, 1));
        ASSERT_TRUE(plain.StartJob(Headings("Title").lines, nullptr, folder.File(plainName).c_str(), 1, 1));
        for (int row = 0; row < 500; ++row) {
            fast.StartRow(1);
            plain.StartRow(1);
            for (uint8_t field = 0; field < ePrintFieldCount; ++field) {
                const auto value = static_cast<unsigned>(row % 7 == 0 ? random() : random() % 1000);
                ASSERT_TRUE(fast.WriteNumberCell(field, value));
                ASSERT_TRUE(plain.WriteCell(field, std::to_string(value).c_str(), false, false, false));
                const auto hundredths = static_cast<int>(random());
                ASSERT_TRUE(fast.WriteFigureCell(field, HundredthsText(hundredths, row % 2 ? "=" : "")));
                ASSERT_TRUE(plain.WriteCell(field, HundredthsText(hundredths, row % 2 ? "=" : "").c_str(), false, false,
                                            false));
                const ResultText result(static_cast<uint16_t>(random()), static_cast<uint32_t>(random()), row % 3 == 0);
                ASSERT_TRUE(fast.WriteFigureCell(field, result));
                ASSERT_TRUE(plain.WriteCell(field, result.c_str(), false, false, false));
                // The openings kept for the other kinds of cell stay apart from the plain one.
                ASSERT_TRUE(fast.WriteCell(field, "", row % 2 == 0, row % 2 == 1, false));
                ASSERT_TRUE(plain.WriteCell(field, "", row % 2 == 0, row % 2 == 1, false));
            }
            // A run of number cells, from none to more than a piece of one reservation, the last
            // row's longer than the buffer.
            std::vector<uint16_t> run(row == 499 ? 3 * PageFile::cBufferSize / 8 : random() % 300);
            for (uint16_t& value : run)
                value = static_cast<uint16_t>(row % 5 == 0 ? random() : random() % 100);
            fast.WriteNumberCells(static_cast<uint8_t>(row % ePrintFieldCount), run.data(), run.size());
            for (uint16_t value : run)
                ASSERT_TRUE(plain.WriteCell(static_cast<uint8_t>(row % ePrintFieldCount),
                                            std::to_string(value).c_str(), false, false, false));
            fast.EndRow(0);
            plain.EndRow(0);
        }
        ASSERT_TRUE(fast.EndJob());
        ASSERT_TRUE(plain.EndJob());
        const std::string written = ReadWholeFile(folder.File(fastName));
        EXPECT_GT(written.size(), 10 * PageFile::cBufferSize);
        EXPECT_TRUE(written == ReadWholeFile(folder.File(plainName))) << fastName;
    };
    CSVOutput fastCsv;
    CSVOutput plainCsv;
    writeBoth(fastCsv, plainCsv, "fast.csv", "plain.csv");
    HTMLOutput fastHtml;
    HTMLOutput plainHtml;
    writeBoth(fastHtml, plainHtml, "fast.htm", "plain.htm");
}
} // namespace
