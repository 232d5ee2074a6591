/*
 * Pins the table of print fields: heading, width, alignment and colour by field number, and the
 * default order in which fields are printed. The lookups are checked directly and also through
 * MemoryOutput, which passes them on. Field 40 depends on the region in the global Settings, so
 * that test puts the region back. Numbers outside the table must raise an assertion report and
 * give empty results, which the last test confirms from both the report count and the report
 * files.
 */
#include "Foundation/PrintField.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Foundation/FontInfo.h"
#include "Model/Settings.h"
#include "ResultsOutput/MemoryOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

TEST(PrintFieldTest, TableRows)
{
    const uint32_t grey = RGBColour(212, 208, 200);
    const uint32_t pink = RGBColour(255, 145, 200);
    const uint32_t green = RGBColour(219, 249, 227);
    struct Row
    {
        uint8_t field;
        const char* name;
        uint32_t width;
        uint8_t alignment;
        uint32_t colour;
    };
    // A sample of the table, not the whole of it. Fields 23 and 24 share the heading pattern "R%i"
    // and differ in alignment, so a match on the heading alone would not tell them apart.
    const Row rows[] = {
        {0, "", 0, 1, grey},        {1, "Pos", 4, 1, grey},
        {3, "Name", 20, 0, grey},   {5, "Best Run", 11, 0, pink},
        {8, "Best", 6, 1, pink},    {9, "Last Run", 11, 0, green},
        {12, "Best", 6, 1, green},  {14, "Lap", 5, 1, grey},
        {17, "BestN", 6, 1, grey},  {23, "R%i", 2, 1, grey},
        {24, "R%i", 2, 0, grey},    {25, "B%i", 2, 1, grey},
        {32, "Class", 21, 0, grey}, {42, "Member Type No", 14, 1, grey},
        {44, "Paid?", 6, 0, grey},  {46, "", 20, 0, grey},
        {49, "Date", 10, 0, grey},  {50, "Car", 4, 1, grey},
        {51, "R1", 6, 0, grey},     {58, "R8", 6, 0, grey},
    };
    for (const Row& row : rows) {
        // The cast matters: a uint8_t would be printed as a character, not as the field number.
        SCOPED_TRACE(static_cast<int>(row.field));
        PrintFieldInfo info = GetPrintFieldInfo(row.field);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_STREQ(GetPrintFieldName(row.field), row.name);
        EXPECT_EQ(info.width, row.width);
        EXPECT_EQ(info.alignment, row.alignment);
        EXPECT_EQ(info.colour, row.colour);
    }
}

TEST(PrintFieldTest, Field40IsHeadedByTheRegionsNationalBody)
{
    const char* const expected[] = {"BRCA", "ROAR", "COMP"};
    for (int region = 0; region < 3; ++region) {
        Settings::Get().SetRegion(region);
        EXPECT_STREQ(GetPrintFieldName(40), expected[region]);
        EXPECT_STREQ(GetPrintFieldInfo(40).name, expected[region]);
        MemoryOutput out;
        EXPECT_STREQ(out.GetPrintFieldName(40), expected[region]);
    }
    // Settings is shared by the whole process, so the region goes back to 0 for whatever runs
    // next.
    Settings::Get().SetRegion(0);
    EXPECT_EQ(GetPrintFieldInfo(40).width, 10u);
}

TEST(PrintFieldTest, DefaultOrderHoldsEachOrderedFieldOnce)
{
    // Fields with no place in the default order. The loop below checks that none of them turns up
    // at positions 1 to 48.
    const std::set<int> unordered = {14, 15, 20, 27, 29, 30, 45, 46, 47, 48};
    std::set<int> seen;
    EXPECT_EQ(GetPrintFieldByOrder(0), 0);
    for (uint8_t pos = 1; pos < 49; ++pos) {
        uint8_t field = GetPrintFieldByOrder(pos);
        EXPECT_TRUE(seen.insert(field).second) << "field " << int(field) << " twice";
        EXPECT_EQ(unordered.count(field), 0u) << int(field);
    }
    for (uint8_t pos = 49; pos < ePrintFieldCount; ++pos)
        EXPECT_EQ(GetPrintFieldByOrder(pos), 0);
    EXPECT_EQ(seen.size(), 48u);
    EXPECT_EQ(GetPrintFieldByOrder(2), 43);
    EXPECT_EQ(GetPrintFieldByOrder(5), 40);
    EXPECT_EQ(GetPrintFieldByOrder(39), 49);
    EXPECT_EQ(GetPrintFieldByOrder(48), 58);
}

TEST(PrintFieldTest, SameSetPrintsInTheSameOrderWithoutField0OrUnorderedFields)
{
    PrintFieldList forward;
    PrintFieldList backward;
    const int fields[] = {0, 1, 2, 3, 14, 20, 22, 31, 40, 45, 58};
    for (int field : fields)
        forward.Set(field);
    // Adds the same fields from last to first. The size is cast to int because an unsigned index
    // could not fall below 0 and the loop would not end.
    for (int i = static_cast<int>(std::size(fields)) - 1; i >= 0; --i)
        backward.Set(fields[i]);
    // Of the eleven fields, 0, 14, 20 and 45 drop out. Field 40 stands before field 3 because the
    // order, not the field number, decides: 40 is at position 5.
    const std::vector<uint8_t> expected = {1, 2, 31, 40, 3, 22, 58};
    EXPECT_EQ(GetOrderedPrintFields(forward), expected);
    EXPECT_EQ(GetOrderedPrintFields(backward), expected);
    EXPECT_TRUE(GetOrderedPrintFields(PrintFieldList()).empty());
}

// Joins the text of the .dmp files in the program folder. A directory is read in no fixed order,
// so callers may search the result but not rely on which report comes first.
std::string ReadReports()
{
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(ApplicationInfo::Get().GetDirectory())) {
        if (entry.path().extension() != ".dmp")
            continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

TEST(PrintFieldTest, NumbersOutOfRangeFailTheCheckAndLookUpNothing)
{
    ResetAssertionReportCountForTesting();
    EXPECT_EQ(GetPrintFieldInfo(ePrintFieldCount).width, 0u);
    EXPECT_EQ(GetAssertionReportCount(), 1);
    EXPECT_STREQ(GetPrintFieldName(255), "");
    EXPECT_EQ(GetAssertionReportCount(), 2);
    EXPECT_EQ(GetPrintFieldByOrder(ePrintFieldCount), 0);
    EXPECT_EQ(GetAssertionReportCount(), 3);
    // A writer asked for a cell of such a field still writes a cell of no width.
    MemoryOutput memory;
    EXPECT_EQ(memory.GetPrintFieldInfo(200).width, 0u);
    // The last valid number adds no report: the fourth one came from the lookup of 200 just above.
    GetPrintFieldInfo(ePrintFieldCount - 1);
    EXPECT_EQ(GetAssertionReportCount(), 4);

    const std::string reports = ReadReports();
    EXPECT_NE(reports.find("Assertion: printField < ePrintFieldCount.\nFile:      PrintField.\n"), std::string::npos);
    EXPECT_NE(reports.find("Assertion: orderPos < ePrintFieldCount.\nFile:      PrintField.\n"), std::string::npos);
    // The count is global, so it is cleared for later tests.
    ResetAssertionReportCountForTesting();
}

} // namespace
