// The shared exchange records and the date conversion.
#include "ClientTestSupport.h"

TEST(SimpleArrayTest, SizesCopiesAndChecksBounds)
{
    VantorDll::SimpleArray<VantorDll::DriverRaceResult> results;
    EXPECT_EQ(results.GetSize(), 0);
    results.SetSize(2);
    results[1].LapTimes.SetSize(3);
    results[1].LapTimes[2] = 7.5;
    EXPECT_EQ(results[0].ArchiveNumber, 0);

    // The copy is deep: the inner LapTimes array is copied too, so the later write to results
    // leaves 7.5 in copy.
    VantorDll::SimpleArray<VantorDll::DriverRaceResult> copy;
    copy = results;
    results[1].LapTimes[2] = 1;
    EXPECT_EQ(copy[1].LapTimes[2], 7.5);

    EXPECT_THROW(results[2], const char*);
    EXPECT_THROW(results[-1], const char*);
    try {
        results[2];
    } catch (const char* message) {
        EXPECT_STREQ(message, "SimpleArray bounds error");
    }
    // A negative size empties the array instead of failing.
    results.SetSize(-4);
    EXPECT_EQ(results.GetSize(), 0);
}

TEST(DateStringTest, ConvertsDayMonthYearAndRefusesTheRest)
{
    // 25 December 2024 is day 20082 after 1 January 1970, and 20082 * 86400 = 1735084800, midnight
    // UTC.
    EXPECT_EQ(DllDateStringToDateTime("25/12/2024"), 1735084800);
    EXPECT_EQ(DllDateStringToDateTime("01/01/1970"), 0);
    EXPECT_EQ(DllDateStringToDateTime("02/01/1970"), 86400);
    // Refused text gives 0, the same value as 01/01/1970. The day before that, which would be
    // -86400, is refused as well.
    for (const char* text : {"", "25/12/24", "25/13/2024", "2024-12-25", "31/12/1969", "garbage"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DllDateStringToDateTime(text), 0);
    }
}
