/*
 * Exercises the small record types: bit masks, print field lists, the race gap text, and the font
 * and output records. The bitmap and field list tests also compare the number of assertion
 * reports, which tells input that is quietly ignored from input that is reported. The fixture
 * zeroes that counter and redirects the data folder around each test, so the expected counts do
 * not depend on which tests ran before.
 */
#include "Foundation/SmallRecords.h"
#include "Debugging/AssertCheck.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Internal checks write diagnostic reports into the user data folder: keep them out of the
// real one and count them from zero.
class SmallRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text is copied into m_old before setenv(), which may invalidate the pointer that
        // getenv() returned.
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        ::setenv("XDG_DATA_HOME", m_folder.Path().c_str(), 1);
        ResetAssertionReportCountForTesting();
    }
    void TearDown() override
    {
        // A variable that was unset is unset again, since an empty value would not be the same
        // state.
        if (m_hadOld)
            ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ResetAssertionReportCountForTesting();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
    TempFolder m_folder;
};

TEST_F(SmallRecordsTest, BitmapIgnoresBitsBeyondItsCount)
{
    Bitmap classes(32);
    // Bit 40 would fit the 64-bit mask, so the zero mask shows that the count of 32 is the limit.
    classes.Set(40);
    EXPECT_EQ(0u, classes.mask);
    EXPECT_FALSE(classes.IsSet(40));
    classes.Set(31);
    classes.Set(0);
    EXPECT_TRUE(classes.IsSet(31));
    EXPECT_TRUE(classes.IsSet(0));
    EXPECT_FALSE(classes.IsSet(-1));
    EXPECT_EQ(2, classes.GetCount());
    EXPECT_EQ(0, classes.GetFirstSet());
    classes.Clear(0);
    classes.Clear(40);
    EXPECT_EQ(31, classes.GetFirstSet());

    Bitmap full(64);
    full.Set(63);
    EXPECT_TRUE(full.IsSet(63));
    EXPECT_FALSE(full.IsSet(64));
    EXPECT_EQ(0, GetAssertionReportCount());
}

TEST_F(SmallRecordsTest, EmptyBitmapFirstBitIsReported)
{
    Bitmap classes(32);
    classes.mask = uint64_t{1} << 40; // a stray bit beyond the count, as a damaged file may hold
    // IsEmpty() and GetCount() disregard the stray bit. GetFirstSet() answers 255 when it finds
    // none, and that call accounts for the one report.
    EXPECT_TRUE(classes.IsEmpty());
    EXPECT_EQ(0, classes.GetCount());
    EXPECT_EQ(255, classes.GetFirstSet());
    EXPECT_EQ(1, GetAssertionReportCount());
}

TEST_F(SmallRecordsTest, MakePrintFieldListSkipsInvalidFields)
{
    PrintFieldList list;
    // The arguments end at -1. Fields 0 and 60 are dropped, which leaves bits 3 and 7.
    MakePrintFieldList(list, 3, 0, 60, 7, -1);
    EXPECT_EQ((uint64_t{1} << 3) | (uint64_t{1} << 7), list.mask);
    // 58 is accepted and 59 is not; 9 stands behind the terminator and is never taken.
    MakePrintFieldList(list, {58, 59, -1, 9});
    EXPECT_TRUE(list.IsSet(58));
    EXPECT_FALSE(list.IsSet(59));
    EXPECT_FALSE(list.IsSet(9));
    EXPECT_EQ(0, GetAssertionReportCount());
}

TEST_F(SmallRecordsTest, MakePrintFieldListReportsAMissingTerminator)
{
    int fields[33];
    for (int i = 0; i < 31; ++i)
        fields[i] = i + 1;
    fields[31] = -1;
    PrintFieldList accepted;
    MakePrintFieldListFromArray(accepted, fields, 32);
    EXPECT_EQ(0, GetAssertionReportCount());
    EXPECT_EQ(31, accepted.GetCount());

    // Now 32 fields come before the terminator at index 32, one more than the list accepted above.
    fields[31] = 32;
    fields[32] = -1;
    PrintFieldList reported;
    MakePrintFieldListFromArray(reported, fields, 33);
    EXPECT_EQ(1, GetAssertionReportCount());
    EXPECT_EQ(32, reported.GetCount()); // the fields taken stay set
}

TEST_F(SmallRecordsTest, AddPrintFields)
{
    PrintFieldList list;
    AddPrintField(list, 5);
    PrintFieldList other;
    AddPrintField(other, 6);
    AddPrintFields(list, other);
    EXPECT_TRUE(list.IsSet(5));
    EXPECT_TRUE(list.IsSet(6));
    EXPECT_EQ(0, GetAssertionReportCount());

    Bitmap narrow(32);
    narrow.Set(10);
    // The narrow bitmap's count of 32 differs from the list's, which costs one report.
    AddPrintFields(list, narrow);
    EXPECT_EQ(1, GetAssertionReportCount());
    EXPECT_TRUE(list.IsSet(10)); // united all the same
}

TEST_F(SmallRecordsTest, RaceGapText)
{
    // Laps above zero hide the time; otherwise 1234 prints as 12.34 and a negative time as a dash.
    // The largest time ends in .00 because the nearest single-precision value to 21474836.47 is
    // 21474836.
    const std::tuple<int16_t, int32_t, const char*> cases[] = {
        {1, 500, "+ 1 Lap"},
        {3, -1, "+ 3 Laps"},
        {0, 1234, "+ 12.34"},
        {0, 5, "+ 0.05"},
        {0, -1, " - "},
        {-1, -1, " - "},
        {0, 0, "+ 0.00"},
        {32767, 0, "+ 32767 Laps"},
        {0, 2147483647, "+ 21474836.00"},
    };
    for (const auto& [laps, time, expected] : cases) {
        char text[cRaceGapTextSize];
        RaceGap(laps, time).GetText(text);
        EXPECT_STREQ(expected, text) << laps << " " << time;
    }
    char text[cRaceGapTextSize];
    RaceGap().GetText(text);
    EXPECT_STREQ(" - ", text);
}

TEST_F(SmallRecordsTest, FontInfo)
{
    FontInfo standard;
    EXPECT_EQ(12, standard.size);
    EXPECT_STREQ("Arial", standard.faceName);
    EXPECT_EQ(0u, standard.colour);
    EXPECT_EQ(0, standard.bold);
    EXPECT_EQ(0, standard.italic);

    std::string longName(40, 'F');
    FontInfo custom(16, longName.c_str(), RGBColour(200, 0, 150), true, true);
    EXPECT_EQ(std::string(31, 'F'), custom.faceName);
    // Red is the low byte and blue the high one: 200 is 0xC8, 150 is 0x96.
    EXPECT_EQ(0x9600C8u, custom.colour);
    EXPECT_EQ(1, custom.bold);
    EXPECT_EQ(1, custom.italic);
}

TEST_F(SmallRecordsTest, OutputDestination)
{
    OutputDestination broadcast(eBroadcastOutput, nullptr, 1);
    EXPECT_EQ(5, broadcast.outputType);
    EXPECT_STREQ("", broadcast.fileName);
    EXPECT_EQ(1, broadcast.copies);

    std::string longName(1100, 'n');
    OutputDestination html(eHtmlFileOutput, longName.c_str(), 2);
    // The 1100 characters are cut to 1024.
    EXPECT_EQ(1024u, std::strlen(html.fileName));
    EXPECT_EQ(2, html.outputType);
}

} // namespace
