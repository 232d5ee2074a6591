/*
 * Checks the rules behind the settings and transponder dialogs as plain functions, without a
 * window. They cover which port survives a change of decoder, which controls a decoder enables,
 * how typed text becomes a number or flag, where a test hit lands in its grid, and how loan
 * transponders are sorted and parsed. Cars are stored from 0 and shown from 1, with 255 for no
 * car. Several cases pin what happens when a value is narrowed to eight bits.
 */
#include <gtest/gtest.h>

#include "Forms/TransponderDialogRules.h"
#include "Frames/SettingsRules.h"
#include "HardwareIO/DevicePortRegistry.h"

TEST(SettingsRules, DecoderChangeKeepsOrDropsThePort)
{
    // Types 1, 2 and 4 drop TCP-IP, type 3 switches to it from any port tried here, and type 0
    // keeps what it had. USB survives with type 2 unless wow64 is set.
    struct Case
    {
        uint8_t type, port;
        bool wow64;
        uint8_t expected;
    } cases[] = {
        {1, cPortCodeTcpIp, false, cPortCodeNone},
        {2, cPortCodeTcpIp, false, cPortCodeNone},
        {4, cPortCodeTcpIp, false, cPortCodeNone},
        {1, 3, false, 3},
        {2, cPortCodeUsb, false, cPortCodeUsb},
        {2, cPortCodeUsb, true, cPortCodeNone},
        {3, 1, false, cPortCodeTcpIp},
        {3, cPortCodeNone, false, cPortCodeTcpIp},
        {0, 7, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.port));
        EXPECT_EQ(PortAfterDecoderChange(c.type, c.port, c.wow64), c.expected);
    }
}

TEST(SettingsRules, LapCountingEnablingByDecoderAndPort)
{
    // The TCP-IP port alone does not enable the address box; without a decoder everything stays
    // off.
    LapCountingEnables none = GetLapCountingEnables(0, cPortCodeTcpIp);
    EXPECT_FALSE(none.decoderControls);
    EXPECT_FALSE(none.multipleTransponders);
    EXPECT_FALSE(none.ipAddress);
    LapCountingEnables amb20 = GetLapCountingEnables(1, 1);
    EXPECT_TRUE(amb20.decoderControls);
    EXPECT_FALSE(amb20.multipleTransponders);
    for (uint8_t type : {2, 3, 4}) {
        EXPECT_TRUE(GetLapCountingEnables(type, 1).multipleTransponders);
        EXPECT_FALSE(GetLapCountingEnables(type, 1).ipAddress);
        EXPECT_TRUE(GetLapCountingEnables(type, cPortCodeTcpIp).ipAddress);
    }
}

TEST(SettingsRules, NumberBoxesReadWholeNumbersAndTracksReadYes)
{
    EXPECT_EQ(ParseWholeNumber("300"), 300);
    // Number boxes store a byte: 300 - 256 = 44.
    EXPECT_EQ(static_cast<uint8_t>(ParseWholeNumber("300")), 44);
    EXPECT_EQ(ParseWholeNumber(""), 0);
    EXPECT_EQ(ParseWholeNumber("12a"), 0);
    // A number too large for an int gives 0, not the largest int.
    EXPECT_EQ(ParseWholeNumber("99999999999"), 0);
    EXPECT_EQ(ParseWholeNumber(" 7 "), 7);
    EXPECT_EQ(ParseWholeNumber("-3"), -3);
    EXPECT_TRUE(IsFinalsFlagText("Yes"));
    EXPECT_TRUE(IsFinalsFlagText("yes"));
    // Just two spellings count as yes; full capitals and a leading space do not.
    for (const char* text : {"YES", "y", "No", "", " Yes"})
        EXPECT_FALSE(IsFinalsFlagText(text)) << text;
    EXPECT_EQ(StaggerTextBeforeS("1.50s"), "1.50");
    EXPECT_EQ(StaggerTextBeforeS("2"), "2");
}

TEST(TransponderTestRules, RowFromTheLastDigit)
{
    // The row is the last digit less one, and digit 0 takes the tenth row: 31 gives 0, 100 gives
    // 9, and 4294967295 ends in 5 and gives 4.
    EXPECT_EQ(TestHitRow(31), 0);
    EXPECT_EQ(TestHitRow(41), 0);
    EXPECT_EQ(TestHitRow(9), 8);
    EXPECT_EQ(TestHitRow(100), 9);
    EXPECT_EQ(TestHitRow(0), 9);
    EXPECT_EQ(TestHitRow(4294967295u), 4);
}

TEST(TransponderTestRules, ColumnIsTheFirstFreeOrOwnCell)
{
    std::vector<TestColumnState> columns(1);
    EXPECT_EQ(FindTestColumn(columns, 0, 31), 0u);
    columns[0][0] = {true, 31};
    EXPECT_EQ(FindTestColumn(columns, 0, 31), 0u);
    // The only column holds another transponder in this row, so the answer is 1, one past the end:
    // the caller has to add a column before using it.
    EXPECT_EQ(FindTestColumn(columns, 0, 41), 1u);
    columns.emplace_back();
    columns[1][0] = {true, 41};
    EXPECT_EQ(FindTestColumn(columns, 0, 41), 1u);
    EXPECT_EQ(FindTestColumn(columns, 0, 51), 2u);
    // Another row is free in the first column.
    EXPECT_EQ(FindTestColumn(columns, 1, 52), 0u);
}

TEST(LoanTransponderRules, SortedByCarWithoutCarLast)
{
    // 255 is the largest byte, so loans without a car come last.
    std::vector<TrMap> sorted = SortLoansForDisplay({{5002, 255}, {5001, 2}, {5003, 0}});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].transponder, 5003u);
    EXPECT_EQ(sorted[1].transponder, 5001u);
    EXPECT_EQ(sorted[2].transponder, 5002u);
    EXPECT_EQ(LoanCarText(0), "1");
    EXPECT_EQ(LoanCarText(2), "3");
    EXPECT_EQ(LoanCarText(255), "");
}

TEST(LoanTransponderRules, RowsParseAsTheTableStoresThem)
{
    // The car is the number less one, cut to a byte: "300" gives 299 - 256 = 43, while "0" and the
    // unreadable "x" give -1, which is 255.
    struct Case
    {
        const char *transponder, *car;
        uint32_t expectedTransponder;
        uint8_t expectedCar;
    } cases[] = {
        {"5001", "3", 5001, 2}, {"5002", "", 5002, 255}, {"abc", "1", 0, 0},
        {"7", "x", 7, 255},     {"7", "0", 7, 255},      {"7", "300", 7, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transponder << "/" << c.car);
        TrMap entry = ParseLoanRow(c.transponder, c.car);
        EXPECT_EQ(entry.transponder, c.expectedTransponder);
        EXPECT_EQ(entry.carIndex, c.expectedCar);
    }
    EXPECT_EQ(ParseMappedCar(""), 255);
    EXPECT_EQ(ParseMappedCar("5"), 4);
    // Here no car is shown as "0", unlike LoanCarText, which shows an empty text.
    EXPECT_EQ(MappedCarText(255), "0");
    EXPECT_EQ(MappedCarText(4), "5");
}
