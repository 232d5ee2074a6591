/*
 * Checks how race results rank, do arithmetic, print and survive a save and load. MakeBasic and
 * MakeDetailed build the inputs, and the tests compare the outcome with figures worked out by
 * hand. Comparisons share one code: 1 when the left side is better, 0 when the right side is, 2
 * when they are level. Times are whole hundredths of a second, and zero stands for no time. The
 * tests that expect a reported misuse read a shared assertion counter, so they reset it before the
 * calls they count.
 */
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "Model/BasicResult.h"
#include "Model/DetailedResult.h"
#include "ModelResults/ModelResultsTestSupport.h"

#include <utility>
#include <vector>

namespace {

// The three values are stored as given, so a case may hold a fastest lap without having any laps.
BasicResult MakeBasic(uint32_t time, uint16_t laps, uint32_t fastestLap)
{
    BasicResult result;
    result.SetValues(time, laps, fastestLap);
    return result;
}

// Adds the laps as counted ones and sets the total and lap count from the same list, so these
// agree. The fastest lap is not worked out from the list: it stays 0 unless the caller passes it,
// which lets a test store one that disagrees with the laps.
CDetailedResult MakeDetailed(std::initializer_list<uint32_t> counted, uint32_t fastestLap = 0)
{
    CDetailedResult result;
    uint32_t total = 0;
    for (uint32_t lap : counted) {
        result.AddLap(lap, true);
        total += lap;
    }
    result.SetValues(total, static_cast<uint16_t>(counted.size()), fastestLap);
    return result;
}

} // namespace

// The lower time wins, except that zero loses to a real time: 0 against 5 gives 0, where a plain
// comparison would pick the zero. Two zeros are level.
TEST(CompareLowerTimeTest, ZeroRanksBehindAnyTime)
{
    struct Case
    {
        uint32_t a, b;
        uint8_t expected;
    };
    for (const Case& c : {Case{0, 0, 2}, Case{0, 5, 0}, Case{5, 0, 1}, Case{4, 5, 1}, Case{5, 5, 2}, Case{6, 5, 0}})
        EXPECT_EQ(CompareLowerTime(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(BasicResultTest, CompareTable)
{
    struct Case
    {
        BasicResult a, b;
        uint8_t type;
        uint8_t expected;
    };
    // Laps are weighed before time: 11 laps in 3000 beats 10 laps in 2000. The first pair comes
    // back later with the opposite outcome: on laps and time the left side wins by 3000 against
    // 3100, on fastest lap it loses by 290 against 280. Equal laps and time give 2 even though the
    // fastest laps differ.
    const Case cases[] = {
        {MakeBasic(3000, 10, 290), MakeBasic(3100, 10, 280), eSortOnLapsAndTime, 1},
        {MakeBasic(3000, 9, 290), MakeBasic(3100, 10, 280), eSortOnLapsAndTime, 0},
        {MakeBasic(3000, 11, 290), MakeBasic(2000, 10, 280), eSortOnLapsAndTime, 1},
        {MakeBasic(3000, 10, 290), MakeBasic(3000, 10, 280), eSortOnLapsAndTime, 2},
        // Equal laps: a zero time is behind a real one in both operand orders.
        {MakeBasic(0, 10, 0), MakeBasic(3000, 10, 0), eSortOnLapsAndTime, 0},
        {MakeBasic(3000, 10, 0), MakeBasic(0, 10, 0), eSortOnLapsAndTime, 1},
        {MakeBasic(3000, 10, 290), MakeBasic(3100, 10, 280), eSortOnFastestLap, 0},
        // No laps means no fastest lap, whatever is stored.
        {MakeBasic(0, 0, 250), MakeBasic(3100, 10, 280), eSortOnFastestLap, 0},
        {MakeBasic(0, 0, 0), MakeBasic(0, 0, 0), eSortOnFastestLap, 2},
        {MakeBasic(3000, 5, 0), MakeBasic(0, 0, 0), eSortOnFastestLap, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a.Compare(&cases[i].b, cases[i].type), cases[i].expected) << "case " << i;
    // A null opponent counts as beaten, so the result itself wins with 1.
    EXPECT_EQ(cases[0].a.Compare(nullptr, eSortOnLapsAndTime), 1);
}

TEST(BasicResultTest, UnsupportedCompareTypeIsReportedAndComparesByLapsAndTime)
{
    ResetAssertionReportCountForTesting();
    BasicResult a = MakeBasic(3000, 10, 0);
    BasicResult b = MakeBasic(2000, 10, 0);
    // The fallback is the laps and time order: with 10 laps each, 3000 loses to 2000. The 0 is a
    // real ranking, so the report count is what reveals the misuse.
    EXPECT_EQ(a.Compare(&b, eSortOnPoints), 0);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}

TEST(BasicResultTest, LapArithmeticWrapsAndSubtractStopsAtZero)
{
    BasicResult result = MakeBasic(100, 3, 0);
    // Taking 5 from 3 laps is held at 0, where plain 16-bit arithmetic would give 65534.
    result.SubtractLaps(5);
    EXPECT_EQ(result.GetLaps(), 0);
    // Adding has no such stop. The lap count is 16 bits wide, so 65535 + 1 becomes 0, and the
    // 32-bit time goes from 0xFFFFFFFF through 0 to 1 when 2 is added.
    result.SetLaps(65535);
    result.AddLaps(1);
    EXPECT_EQ(result.GetLaps(), 0);
    result.SetTime(0xFFFFFFFF);
    result.AddTime(2);
    EXPECT_EQ(result.GetTime(), 1u);
}

TEST(BasicResultTest, Texts)
{
    BasicResult result = MakeBasic(30012, 7, 0);
    // The lap count takes at least two places, hence the leading blank, and 30012 hundredths print
    // as 300.12 seconds.
    EXPECT_EQ(result.ToString(), " 7 / 300.12");
    char text[cResultTextSize];
    result.FormatWholeSeconds(text);
    EXPECT_STREQ(text, " 7 / 300");
    EXPECT_EQ(result.GetAverageLapText(), "42.87"); // 30012 / 7 = 4287 truncated
    EXPECT_EQ(MakeBasic(0, 7, 0).GetAverageLapText(), "0.00");
    // Long times stay in seconds: 86520 is more than the 86400 seconds of a day, yet it neither
    // wraps nor turns into hours.
    EXPECT_EQ(MakeBasic(8652000, 12, 0).ToString(), "12 / 86520.00");
    EXPECT_FLOAT_EQ(MakeBasic(3000, 4, 0).GetAverageLap(), 750.0f);
    // With no laps the average is 0, so callers need no check of their own against dividing by
    // zero.
    EXPECT_FLOAT_EQ(MakeBasic(3000, 0, 0).GetAverageLap(), 0.0f);
}

TEST(BasicResultTest, AddAndProjection)
{
    BasicResult sum = BasicResult::Add(MakeBasic(1000, 3, 200), MakeBasic(2000, 4, 150));
    EXPECT_EQ(sum.GetLaps(), 7);
    EXPECT_EQ(sum.GetTime(), 3000u);
    // The fastest lap is dropped, although both parts have one (200 and 150); laps and time are
    // plain sums.
    EXPECT_EQ(sum.GetFastestLap(), 0u);

    BasicResult projected;
    // The arguments are the average lap, the race length and the fastest lap. 30000 / 2950 is
    // 10.17, and a lap that has been started counts in full, so 11 laps are projected, taking 11 *
    // 2950 = 32450.
    projected.ProjectToRaceLength(2950.0f, 30000, 2800); // 10.17 laps -> 11
    EXPECT_EQ(projected.GetLaps(), 11);
    EXPECT_EQ(projected.GetTime(), 32450u);
    EXPECT_EQ(projected.GetFastestLap(), 2800u);
    // An average of 0 cannot be divided by; it projects no laps and no time, and the earlier
    // projection is overwritten.
    projected.ProjectToRaceLength(0.0f, 30000, 0);
    EXPECT_EQ(projected.GetLaps(), 0);
    EXPECT_EQ(projected.GetTime(), 0u);
}

TEST(DetailedResultTest, BestConsecutiveLapsLeavesOutLapsBelowTheStoredFastest)
{
    // The windows of three are 3000 + 2800 + 2900 = 8700 and 2800 + 2900 + 2700 = 8400, and the
    // lower one is returned.
    CDetailedResult result = MakeDetailed({3000, 2800, 2900, 2700}, 2700);
    EXPECT_EQ(result.GetBestConsecutiveLapsTime(3), 8400u);
    // The stored fastest lap acts as a lower limit. At 2800 the 2700 lap falls out, which leaves
    // one window of three, 8700, and too few laps for four, answered with 0. A lap equal to the
    // limit stays, so the best single lap is 2800.
    result.SetFastestLap(2800);
    EXPECT_EQ(result.GetBestConsecutiveLapsTime(3), 8700u);
    EXPECT_EQ(result.GetBestConsecutiveLapsTime(4), 0u); // only three valid laps now
    EXPECT_EQ(result.GetBestConsecutiveLapsTime(1), 2800u);
}

TEST(DetailedResultTest, AverageOfFastestLapsIsTruncated)
{
    CDetailedResult result = MakeDetailed({3100, 3001, 3002});
    // The two fastest are 3001 and 3002, whose mean 3001.5 becomes 3001. All three add up to 9103,
    // and a third of that, 3034.33, becomes 3034. Asking for more laps than there are gives 0, not
    // an average of fewer.
    EXPECT_EQ(result.GetAverageOfFastestLaps(2), 3001u);
    EXPECT_EQ(result.GetAverageOfFastestLaps(3), 3034u);
    EXPECT_EQ(result.GetAverageOfFastestLaps(4), 0u);
    CDetailedResult noLaps;
    EXPECT_EQ(noLaps.GetAverageOfFastestLaps(1), 0u);
}

TEST(DetailedResultTest, UncountedCrossingsTakeNoPartInLapFigures)
{
    CDetailedResult result;
    // The uncounted 500 stands between two counted laps without breaking the run: 3000 and 2900
    // are still consecutive and give 5900. The closing 400 is likewise passed over when the last
    // counted lap is asked for.
    result.AddLap(3000, true);
    result.AddLap(500, false);
    result.AddLap(2900, true);
    result.AddLap(400, false);
    result.SetValues(5900, 2, 2900);
    EXPECT_EQ(result.GetBestConsecutiveLapsTime(2), 5900u);
    EXPECT_EQ(result.GetAverageOfFastestLaps(2), 2950u);
    EXPECT_EQ(result.GetLastCountedLapTime(), 2900u);
    std::vector<uint32_t> counted;
    result.GetCountedLapTimes(counted);
    EXPECT_EQ(counted, (std::vector<uint32_t>{3000, 2900}));

    // The 2900 at index 2 goes, since the lower 500 and 400 are uncounted. The list is then 3000,
    // 500, 400, and the new fastest lap is looked for among the counted laps alone, which gives
    // 3000.
    ASSERT_TRUE(result.RemoveFastestLap());
    EXPECT_EQ(result.GetLapTimes().size(), 3u);
    EXPECT_EQ(result.GetLapTime(0), 3000u);
    EXPECT_EQ(result.GetLapTime(1), 500u);
    EXPECT_EQ(result.GetFastestLap(), 3000u);
    EXPECT_EQ(result.GetLaps(), 2); // docking keeps laps and time
    EXPECT_EQ(result.GetTime(), 5900u);
}

TEST(DetailedResultTest, RemoveFastestLapEdges)
{
    CDetailedResult single = MakeDetailed({3000}, 3000);
    // Removing the one lap leaves an empty list, so the fastest lap goes back to 0.
    EXPECT_TRUE(single.RemoveFastestLap());
    EXPECT_TRUE(single.GetLapTimes().empty());
    EXPECT_EQ(single.GetFastestLap(), 0u);

    // With no counted lap there is nothing to remove: the answer is false and the uncounted
    // crossing stays in the list.
    CDetailedResult none;
    none.AddLap(3000, false);
    EXPECT_FALSE(none.RemoveFastestLap());
    EXPECT_EQ(none.GetLapTimes().size(), 1u);

    // The earlier of two equal best laps goes; the other becomes the fastest.
    CDetailedResult equal = MakeDetailed({2900, 3000, 2900}, 2900);
    EXPECT_TRUE(equal.RemoveFastestLap());
    EXPECT_EQ(equal.GetLapTime(0), 3000u);
    EXPECT_EQ(equal.GetFastestLap(), 2900u);
}

TEST(DetailedResultTest, LapNumberBeyondTheListIsReportedAndHarmless)
{
    ResetAssertionReportCountForTesting();
    CDetailedResult result = MakeDetailed({3000});
    // Lap numbers start at 0, so in a list of one lap the number 1 is already out of range. The
    // three calls add one report each; the getters answer 0 and false, and the setter leaves lap 0
    // counted.
    EXPECT_EQ(result.GetLapTime(1), 0u);
    EXPECT_FALSE(result.IsLapCounted(5));
    result.SetLapCounted(1, false);
    EXPECT_EQ(GetAssertionReportCount(), 3);
    EXPECT_TRUE(result.IsLapCounted(0));
}

TEST(DetailedResultTest, CompareDetailedTable)
{
    CDetailedResult quick = MakeDetailed({2900, 2800, 2850});
    CDetailedResult slow = MakeDetailed({3000, 3100, 2700, 3200}); // more laps, slower windows
    CDetailedResult empty;
    // The best three in a row are 8550 for quick and 8800 for slow (3000 + 3100 + 2700), so the
    // extra lap of slow does not help it.
    EXPECT_EQ(quick.CompareDetailed(&slow, eSortOnBestConsecLaps, 3), 1);
    EXPECT_EQ(slow.CompareDetailed(&quick, eSortOnBestConsecLaps, 3), 0);
    EXPECT_EQ(quick.CompareDetailed(&slow, eSortOnAverageLaps, 2), 1); // 2825 against 2850
    EXPECT_EQ(slow.CompareDetailed(&quick, eSortOnAverageLaps, 2), 0);
    EXPECT_EQ(slow.CompareDetailed(&quick, eSortOnAverageLaps, 1), 1); // 2700 against 2800
    // A missing figure ranks behind any figure, both ways round.
    EXPECT_EQ(empty.CompareDetailed(&quick, eSortOnBestConsecLaps, 3), 0);
    EXPECT_EQ(quick.CompareDetailed(&empty, eSortOnAverageLaps, 3), 1);
    // quick has three laps and therefore no figure for four, which puts it behind slow.
    EXPECT_EQ(quick.CompareDetailed(&slow, eSortOnBestConsecLaps, 4), 0);
    EXPECT_EQ(empty.CompareDetailed(&empty, eSortOnAverageLaps, 3), 2);
    // The plain order looks at laps first, so quick loses here with 3 against 4.
    EXPECT_EQ(quick.CompareDetailed(&slow, eSortOnLapsAndTime, 0), 0);
}

TEST(DetailedResultTest, GapsAndTheirTexts)
{
    CDetailedResult leader = MakeDetailed({3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000});
    struct Case
    {
        uint16_t laps;
        uint32_t time;
        int16_t gapLaps;
        int32_t gapTime;
        const char* text;
    };
    // The leader passes 27000 after nine laps and 30000 after ten. A car with 9 laps at 29000 is
    // 29000 - 27000 = 2000 behind, as the leader has not yet finished a tenth lap. At 31000 the
    // leader has ten, so 9 laps is one down. With 8 laps at 29000 the leader has nine, again one
    // down. An unused field holds -1, and a car with more laps than the leader has neither gap and
    // prints a dash.
    const Case cases[] = {
        {9, 29000, -1, 2000, "+ 20.00"}, {8, 29000, 2 - 1, -1, "+ 1 Lap"}, {9, 31000, 1, -1, "+ 1 Lap"},
        {7, 31000, 3, -1, "+ 3 Laps"},   {10, 31500, -1, 1500, "+ 15.00"}, {11, 31500, -1, -1, " - "},
    };
    for (const Case& c : cases) {
        CDetailedResult car;
        // The car has totals but no lap list, so its side of the gap comes from these totals
        // alone.
        car.SetValues(c.time, c.laps, 0);
        RaceGap gap = car.GetGap(leader);
        EXPECT_EQ(gap.laps, c.gapLaps) << c.laps << " laps " << c.time;
        EXPECT_EQ(gap.time, c.gapTime) << c.laps << " laps " << c.time;
        char text[cRaceGapTextSize];
        gap.GetText(text);
        EXPECT_STREQ(text, c.text);
    }
    CDetailedResult twoDown;
    // The leader has ten laps at 30500, so 8 laps is two down and the text takes the plural form.
    twoDown.SetValues(30500, 8, 0);
    RaceGap gap = twoDown.GetGap(leader);
    char text[cRaceGapTextSize];
    gap.GetText(text);
    EXPECT_STREQ(text, "+ 2 Laps");
}

TEST(DetailedResultBlockTest, RoundTripIsByteExact)
{
    CDetailedResult result;
    result.AddLap(3000, true);
    result.AddLap(450, false);
    result.SetValues(3450, 1, 3000);
    // A size counts its own four bytes. The header is 16: size, time, fastest lap, laps (16 bits)
    // and number of lap records (16 bits). A lap record is 9: size, time and counted flag. The
    // laps field is 1 while two records follow, because the uncounted crossing is saved as well.
    std::vector<uint8_t> expected = ByteBuilder()
                                        .U32(16 + 9 * 2)
                                        .U32(3450)
                                        .U32(3000)
                                        .U16(1)
                                        .U16(2)
                                        .U32(9)
                                        .U32(3000)
                                        .U8(1)
                                        .U32(9)
                                        .U32(450)
                                        .U8(0)
                                        .bytes;
    std::vector<uint8_t> bytes = SaveToBytes(result);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(result.GetSaveSize(), 34u);

    CDetailedResult loaded;
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_EQ(loaded.Load(reader), 34u);
    EXPECT_TRUE(reader.AtEnd());
    // Saving the loaded result again compares all the saved fields at once, flags included.
    EXPECT_EQ(SaveToBytes(loaded), bytes);
}

TEST(DetailedResultBlockTest, ShorterBlockKeepsDefaultsAndLongerBlockIsSkipped)
{
    // The size of 12 ends the block after time and fastest lap. The next four bytes lie outside it
    // and must stay unread.
    std::vector<uint8_t> older = ByteBuilder().U32(12).U32(3450).U32(3000).U32(0xDEADBEEF).bytes;
    CDetailedResult result;
    // Laps are preset to show that a field the block does not hold keeps its earlier value and is
    // not set to 0.
    result.SetLaps(7);
    BinaryReader reader = ReaderOf(older);
    EXPECT_EQ(result.Load(reader), 12u);
    EXPECT_EQ(result.GetTime(), 3450u);
    EXPECT_EQ(result.GetFastestLap(), 3000u);
    EXPECT_EQ(result.GetLaps(), 7);
    EXPECT_EQ(reader.GetPosition(), 12u); // nothing skipped

    // A newer block: a lap block with an extra field, and trailing bytes after the laps.
    std::vector<uint8_t> newer = ByteBuilder()
                                     .U32(16 + 10 + 3)
                                     .U32(3000)
                                     .U32(3000)
                                     .U16(1)
                                     .U16(1)
                                     .U32(10)
                                     .U32(3000)
                                     .U8(1)
                                     .U8(9)
                                     .U8(1)
                                     .U8(2)
                                     .U8(3)
                                     .U8(0x77)
                                     .bytes;
    CDetailedResult fresh;
    BinaryReader newerReader = ReaderOf(newer);
    // The reader must stop in front of the 0x77: 16 for the header, 10 for a lap record one byte
    // longer than usual, and 3 bytes of unknown tail make 29.
    EXPECT_EQ(fresh.Load(newerReader), 29u);
    EXPECT_EQ(newerReader.GetPosition(), 29u);
    ASSERT_EQ(fresh.GetLapTimes().size(), 1u);
    EXPECT_EQ(fresh.GetLapTime(0), 3000u);
}

TEST(DetailedResultBlockTest, LapBlocksOfOtherCountsAmongUsualOnesAreEachReadByTheirOwnCount)
{
    // Usual, newer (an extra field), older (no counted flag), usual again: the laps after an
    // unusual one are read as well, each by its own count.
    std::vector<uint8_t> bytes = ByteBuilder()
                                     .U32(16 + 9 + 10 + 8 + 9)
                                     .U32(12200)
                                     .U32(2900)
                                     .U16(4)
                                     .U16(4)
                                     .U32(9)
                                     .U32(3000)
                                     .U8(0)
                                     .U32(10)
                                     .U32(2900)
                                     .U8(1)
                                     .U8(0x55)
                                     .U32(8)
                                     .U32(3100)
                                     .U32(9)
                                     .U32(3200)
                                     .U8(1)
                                     .U8(0xEE)
                                     .bytes;
    CDetailedResult result;
    BinaryReader reader = ReaderOf(bytes);
    // 16 + 9 + 10 + 8 + 9 is 52, so the next byte is the 0xEE marker. Had one record been taken at
    // the wrong length, the laps after it would be off.
    EXPECT_EQ(result.Load(reader), 52u);
    EXPECT_EQ(reader.ReadU8(), 0xEE);
    // The third record has no flag and is taken as counted; the first carries a flag of 0 and is
    // not.
    const std::vector<std::pair<uint32_t, bool>> expected = {{3000, false}, {2900, true}, {3100, true}, {3200, true}};
    ASSERT_EQ(result.GetLapTimes().size(), expected.size());
    for (uint16_t lap = 0; lap < expected.size(); ++lap) {
        EXPECT_EQ(result.GetLapTime(lap), expected[lap].first) << "lap " << lap;
        EXPECT_EQ(result.IsLapCounted(lap), expected[lap].second) << "lap " << lap;
    }
}

TEST(DetailedResultBlockTest, CutBlockRaisesMeetingFileLoadError)
{
    std::vector<uint8_t> bytes = SaveToBytes(MakeDetailed({3000, 3100}));
    // The full block has 34 bytes, so the cut falls inside the last lap record, behind a complete
    // header.
    bytes.resize(bytes.size() - 3);
    CDetailedResult result;
    BinaryReader reader = ReaderOf(bytes);
    try {
        result.Load(reader);
        FAIL() << "no exception";
    } catch (const FileLoadException& error) {
        EXPECT_EQ(error.GetFileType(), eMeetingFile);
    }
    // The load does not roll back: the total of 3000 + 3100 from the header remains, so a caller
    // that catches the error holds a partly filled result.
    EXPECT_EQ(result.GetTime(), 6100u); // fields read stay
}
