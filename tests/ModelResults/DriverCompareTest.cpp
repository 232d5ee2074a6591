/*
 * Pins down how two drivers are ranked against each other and what that leaves on them. Compare
 * and CompareByTieBreak answer 1 when the driver asked is ahead, 0 when the other is and 2 when
 * they are level. The fixture clears the member archive, which lives outside the drivers, and
 * resets the tie counter, so members and marks of one test do not reach the next. Results and
 * points are put on the drivers first, then the comparison runs over a range of rounds. Several
 * tests then read back the tie marks and overall results that a comparison writes onto both
 * drivers, since later code depends on them.
 */
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "Model/Driver.h"
#include "Model/IDriverMeetingQueries.h"
#include "ModelResults/ModelResultsTestSupport.h"

namespace {

// Uses the same codes as Driver::Compare: 10 against 8 gives 1, 8 against 10 gives 0, and equal
// points give 2.
uint8_t HigherIsBetter(uint16_t a, uint16_t b)
{
    return a > b ? 1 : (a < b ? 0 : 2);
}

// Makes the race number itself the final rank, so a driver in race 0 ranks ahead of one in race 1,
// and 255 ranks behind both.
class RanksByRace : public IDriverMeetingQueries
{
public:
    uint8_t GetRaceFinalRank(uint8_t race) const override { return race; }
};

class DriverCompareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearArchive();
        Driver::ResetTieCounter();
    }
    void TearDown() override
    {
        // Tests register an object that lives on their own stack, so the pointer must be dropped
        // before the next test compares final ranks. TearDown also runs when an ASSERT has left
        // the test early.
        Driver::SetMeetingQueries(nullptr);
        ClearArchive();
    }

    // Takes laps before time, while RaceResult::Set wants time before laps. The lap list stays
    // empty, so the fastest lap is whatever the caller passes, 0 by default.
    static void SetResult(Driver& driver, uint8_t round, uint16_t laps, uint32_t time, uint32_t fastestLap = 0)
    {
        driver.GetRaceResult(round).Set(time, laps, fastestLap, {});
    }
    static void SetPoints(Driver& driver, std::initializer_list<uint16_t> points, uint8_t countRounds)
    {
        // Points are appended round by round, so without clearing a second call would extend the
        // old list and shift the rounds they belong to.
        driver.GetRoundPointsRecord().Clear();
        for (uint16_t value : points)
            driver.GetRoundPointsRecord().AddRoundPoints(value);
        // Comes after the points are in, so that the counted total covers them: 10 and 8 with two
        // counted rounds make 18.
        driver.SetCountRounds(countRounds, &HigherIsBetter);
    }
    // Both orders, so that an answer that ignores its operands cannot pass.
    static void ExpectFirstAhead(Driver& first, Driver& second, uint8_t type, uint8_t tieBreak1 = 0,
                                 uint8_t firstRound = 0, uint8_t lastRound = 0, uint8_t countRounds = 1)
    {
        // A level answer, 2, fails here as well, so the helper proves a strict order. The second
        // tie-break is passed as 0 throughout.
        EXPECT_EQ(first.Compare(&second, type, tieBreak1, 0, firstRound, lastRound, countRounds), 1)
            << "type " << int(type) << " tie-break " << int(tieBreak1);
        EXPECT_EQ(second.Compare(&first, type, tieBreak1, 0, firstRound, lastRound, countRounds), 0)
            << "type " << int(type) << " tie-break " << int(tieBreak1);
    }
};

} // namespace

// Both drivers lead on some types and trail on others, so a type that falls through to the wrong
// figure gives the wrong winner in at least one line.
TEST_F(DriverCompareTest, PrimaryCompareTypes)
{
    // First names and surnames sort opposite ways here: Amy comes before Zed, but Adams before
    // Brown. The last three values are class, formula and ability.
    AddArchiveMember(1, "Zed Adams", 4, 2, 40);
    AddArchiveMember(2, "Amy Brown", 3, 3, 70);
    Driver a(1, false, 0, 5, 0);
    Driver b(2, false, 1, 2, 0);
    SetResult(a, 0, 20, 30000, 1400);
    SetResult(b, 0, 20, 30500, 1300);
    // In round 1 driver a has the shorter time but 19 laps against 21. Laps weigh before time, so
    // b wins that round.
    SetResult(a, 1, 19, 29000, 1500);
    SetResult(b, 1, 21, 31000, 1450);
    SetPoints(a, {10, 8}, 2);
    SetPoints(b, {9, 8}, 2);
    RanksByRace meeting;
    Driver::SetMeetingQueries(&meeting);

    // Round 0 alone: both have 20 laps, and 30000 beats 30500.
    ExpectFirstAhead(a, b, eSortOnLapsAndTime, 0, 0, 0);
    ExpectFirstAhead(b, a, eSortOnLapsAndTime, 0, 0, 1); // best of rounds 0-1
    // The best lap over rounds 0 and 1 counts: 1300 for b against 1400 for a.
    ExpectFirstAhead(b, a, eSortOnFastestLap, 0, 0, 1);
    // Both rounds count, so a has 10 + 8 = 18 points against 9 + 8 = 17.
    ExpectFirstAhead(a, b, eSortOnPoints);
    a.SetBestConsecLapsTime(0);
    b.SetBestConsecLapsTime(9000);
    ExpectFirstAhead(b, a, eSortOnBestConsecLaps); // no figure ranks behind any figure
    ExpectFirstAhead(a, b, eSortOnFinalRankThenPoints);
    ExpectFirstAhead(b, a, eSortOnAbility);
    ExpectFirstAhead(a, b, eSortOnName); // Adams before Brown
    // The car number is the fourth constructor argument here, and the lower one leads: 2 before 5.
    ExpectFirstAhead(b, a, eSortOnCarNo);
    ExpectFirstAhead(b, a, eSortOnClass);
    ExpectFirstAhead(a, b, eSortOnMemberNo);
    ExpectFirstAhead(a, b, eSortOnFormula);
    // Types that carry no order, and a number that is no known type, answer level instead of
    // failing, so that tie-breaks can still decide.
    for (uint8_t levelType : {uint8_t(eSortNone), uint8_t(eSortRandom), uint8_t(77)})
        EXPECT_EQ(a.Compare(&b, levelType, 0, 0, 0, 0, 1), 2) << int(levelType);
    EXPECT_EQ(a.Compare(nullptr, eSortOnLapsAndTime, 0, 0, 0, 0, 1), 1);
}

// Average laps are compared by DriverPracticeData instead. Asking a Driver for them answers level
// and raises one assertion report. The report count outlives a test, so it is reset first.
TEST_F(DriverCompareTest, AverageLapsIsNotADriverCompareType)
{
    ResetAssertionReportCountForTesting();
    Driver a(1, false, 0, 0, 0);
    Driver b(2, false, 0, 1, 0);
    EXPECT_EQ(a.Compare(&b, eSortOnAverageLaps, 0, 0, 0, 0, 1), 2);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}

TEST_F(DriverCompareTest, FinalRankThenPoints)
{
    RanksByRace meeting;
    Driver::SetMeetingQueries(&meeting);
    Driver a(1, false, 1, 0, 0);
    Driver b(2, false, 1, 1, 0);
    // Race 255 stands for no race. With 9 points he has more than the other two and must still end
    // behind them.
    Driver none(3, false, 255, 1, 0);
    SetPoints(a, {5}, 1);
    SetPoints(b, {7}, 1);
    SetPoints(none, {9}, 1);
    // Both are in race 1 and share its rank, so points decide: 7 beats 5.
    ExpectFirstAhead(b, a, eSortOnFinalRankThenPoints);
    ExpectFirstAhead(a, none, eSortOnFinalRankThenPoints); // no race ranks last
}

// Formula 2 comes before 3, although its driver has the lower ability, 10 against 90. The value
// 255 comes last, and between two drivers with 255 the higher ability leads, 99 before 50.
TEST_F(DriverCompareTest, FormulaOrder)
{
    AddArchiveMember(1, "A One", 0, 2, 10);
    AddArchiveMember(2, "B Two", 0, 3, 90);
    AddArchiveMember(3, "C Three", 0, 255, 99);
    AddArchiveMember(4, "D Four", 0, 255, 50);
    Driver f2(1), f3(2), none99(3), none50(4);
    ExpectFirstAhead(f2, f3, eSortOnFormula);
    ExpectFirstAhead(f3, none99, eSortOnFormula);
    ExpectFirstAhead(none99, none50, eSortOnFormula);
}

// Names are compared without regard to case, and equal names answer 0 from both sides. The answer
// therefore does not turn round with the operands. A sort that inserts a driver where he is ahead
// leaves such drivers in list order.
TEST_F(DriverCompareTest, SameNameIsNeverLevel)
{
    AddArchiveMember(1, "Sam Smith");
    AddArchiveMember(2, "sam SMITH");
    Driver a(1), b(2);
    EXPECT_EQ(a.Compare(&b, eSortOnName, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(b.Compare(&a, eSortOnName, 0, 0, 0, 0, 1), 0);
    // A mark of 0 means not tied. Equal names did not count as level, so no mark was drawn.
    EXPECT_EQ(a.GetTieMark(0), 0);
    // Number 9 has no member in the archive, so there is no name to compare and the comparison
    // throws.
    Driver missing(9);
    EXPECT_THROW(a.Compare(&missing, eSortOnName, 0, 0, 0, 0, 1), UnknownMemberException);
}

TEST_F(DriverCompareTest, LevelDriversShareATieMarkInEveryRound)
{
    Driver a(1), b(2), c(3);
    // Gives all three the same results, 20/30000 and 19/30000, so their best over rounds 1 and 2
    // is equal.
    for (Driver* driver : {&a, &b, &c}) {
        SetResult(*driver, 1, 20, 30000);
        SetResult(*driver, 2, 19, 30000);
    }
    EXPECT_EQ(a.Compare(&b, eSortOnLapsAndTime, 0, 0, 1, 2, 1), 2);
    EXPECT_NE(a.GetTieMark(1), 0);
    EXPECT_EQ(a.GetTieMark(1), b.GetTieMark(1));
    EXPECT_EQ(a.GetTieMark(2), b.GetTieMark(2));
    // Marks are set inside the compared range, rounds 1 to 2, and the rounds on either side stay
    // untouched.
    EXPECT_EQ(a.GetTieMark(0), 0);
    EXPECT_EQ(a.GetTieMark(3), 0);
    // Driver c joins a tie that already has a mark and must end with the same one as b, since
    // sharing points relies on equal marks within a group.
    EXPECT_EQ(c.Compare(&b, eSortOnLapsAndTime, 0, 0, 1, 2, 1), 2);
    EXPECT_EQ(c.GetTieMark(1), b.GetTieMark(1));
}

// 600 drivers make 300 pairs, more than the 255 non-zero values an 8-bit mark can hold. The
// counter must therefore come round, and has to skip 0, which would read as not tied.
TEST_F(DriverCompareTest, TieMarksNeverWrapToNotTied)
{
    std::vector<Driver> drivers(600);
    for (size_t i = 0; i + 1 < drivers.size(); i += 2) {
        drivers[i].MarkTied(&drivers[i + 1], 0, 1);
        for (uint8_t round : {0, 1}) {
            ASSERT_NE(drivers[i].GetTieMark(round), 0) << "pair " << i / 2;
            ASSERT_EQ(drivers[i].GetTieMark(round), drivers[i + 1].GetTieMark(round));
        }
    }
}

// One prepared tie per kind: both drivers level on the primary type (none), the kind decides.
TEST_F(DriverCompareTest, EachTieBreakDecidesItsPreparedTie)
{
    AddArchiveMember(1, "Ann Able");
    AddArchiveMember(2, "Ben Baker");
    Driver a(1, false, 0, 1, 0);
    Driver b(2, false, 0, 2, 0);
    // Rounds 0-2; a: points 10, 6, 6 (counted 2: 16); b: points 8, 8, 5 (counted 2: 16).
    SetResult(a, 0, 20, 30000);
    SetResult(a, 1, 18, 30000);
    SetResult(a, 2, 18, 30500);
    SetResult(b, 0, 19, 30000);
    SetResult(b, 1, 20, 30100);
    SetResult(b, 2, 17, 30000);
    // Of a's two 6-point rounds, round 1 counts, because 18/30000 is better than 18/30500. Round 2
    // is the one dropped.
    SetPoints(a, {10, 6, 6}, 2);
    SetPoints(b, {8, 8, 5}, 2);

    struct Case
    {
        uint8_t kind;
        // Tells which driver must lead. A level outcome is not foreseen for any kind in the table.
        bool aAhead;
    };
    const Case cases[] = {
        {DriverTieBreak_QualifyingPos, true},                   // slot 1 before slot 2
        {DriverTieBreak_BestPoints, true},                      // 10 beats 8
        {DriverTieBreak_Countback, true},                       // dropped 6 beats 5
        {DriverTieBreak_TotalLapsAndTimeAllRounds, false},      // 56 laps against 56: 90500 behind 90100
        {DriverTieBreak_TotalLapsAndTimeCountingRounds, false}, // a: 20+18 laps; b: 20+19 laps
        {DriverTieBreak_LapsAndTimeBestRound, true}, // a's 10-point round 20 laps, b's 8-point rounds best 20/30100
        {DriverTieBreak_SingleBestPoints, true},     // 10 beats 8
        {DriverTieBreak_Name, true},                 // Able before Baker
        {DriverTieBreak_Ftd, true},                  // 20/30000 beats 20/30100
        {DriverTieBreak_CountbackLapsTimes, true},   // decided at the first position
        {DriverTieBreak_LapsAndTimeCountingRounds, true}, // best counted: 20/30000 against 20/30100
    };
    for (const Case& c : cases) {
        if (c.aAhead)
            ExpectFirstAhead(a, b, eSortNone, c.kind, 0, 2, 2);
        else
            ExpectFirstAhead(b, a, eSortNone, c.kind, 0, 2, 2);
    }
    EXPECT_EQ(a.Compare(&b, eSortNone, DriverTieBreak_None, DriverTieBreak_None, 0, 2, 2), 2);
    // An unknown kind leaves the drivers level instead of picking a winner.
    EXPECT_EQ(a.CompareByTieBreak(&b, 99, 0, 2, 2), 2);
    // The second tie-break is asked only when the first leaves the drivers level.
    EXPECT_EQ(a.Compare(&b, eSortNone, DriverTieBreak_None, DriverTieBreak_Ftd, 0, 2, 2), 1);
    // FTD settles it from b's side: 20/30100 is behind 20/30000.
    EXPECT_EQ(b.Compare(&a, eSortNone, DriverTieBreak_Ftd, DriverTieBreak_QualifyingPos, 0, 2, 2), 0);
}

// A tie-break leaves the figures it decided on as the overall result of both drivers, and the next
// one overwrites them.
TEST_F(DriverCompareTest, TieBreakOverallResults)
{
    Driver a(1), b(2);
    SetResult(a, 0, 20, 30000);
    SetResult(a, 1, 20, 31000);
    SetResult(a, 2, 18, 30000);
    SetResult(b, 0, 20, 30000);
    SetResult(b, 1, 19, 30500);
    SetResult(b, 2, 19, 30200);
    // Results are compared best first. Both begin with 20/30000, so the second position decides:
    // 20/31000 for a against 19/30200 for b.
    EXPECT_EQ(a.CompareByTieBreak(&b, DriverTieBreak_CountbackLapsTimes, 0, 2, 1), 1);
    EXPECT_EQ(a.GetOverallResult().GetLaps(), 20);
    EXPECT_EQ(a.GetOverallResult().GetTime(), 31000u);
    EXPECT_EQ(b.GetOverallResult().GetLaps(), 19);
    EXPECT_EQ(b.GetOverallResult().GetTime(), 30200u);

    // Both total 58 laps, so time decides: 91000 for a against 90700 for b.
    EXPECT_EQ(a.CompareByTieBreak(&b, DriverTieBreak_TotalLapsAndTimeAllRounds, 0, 2, 1), 0);
    EXPECT_EQ(a.GetOverallResult().GetLaps(), 58);
    EXPECT_EQ(b.GetOverallResult().GetTime(), 90700u);
}

// Points are stored by position from the first round asked for, so with first round 3 they belong
// to rounds 3, 4 and 5. The two 10-point rounds count, and round 5 does not, despite its 21 laps.
// The flag chooses between their best result and their sum, 20 + 20 laps and 30000 + 29000.
TEST_F(DriverCompareTest, CountedRoundsResultOrdersEqualPointsByRaceResult)
{
    Driver driver(1);
    SetResult(driver, 3, 20, 30000);
    SetResult(driver, 4, 20, 29000);
    SetResult(driver, 5, 21, 30000);
    SetPoints(driver, {10, 10, 8}, 2);
    BasicResult best = driver.GetCountedRoundsResult(3, 2, false);
    EXPECT_EQ(best.GetLaps(), 20);
    EXPECT_EQ(best.GetTime(), 29000u);
    BasicResult sum = driver.GetCountedRoundsResult(3, 2, true);
    EXPECT_EQ(sum.GetLaps(), 40);
    EXPECT_EQ(sum.GetTime(), 59000u);
    EXPECT_EQ(driver.GetBestRoundResult(3).GetTime(), 29000u);
}

TEST_F(DriverCompareTest, RoundRangeResults)
{
    Driver driver(1);
    SetResult(driver, 2, 20, 30000, 1450);
    SetResult(driver, 3, 20, 30000, 1400);
    SetResult(driver, 4, 19, 29000, 1500);
    EXPECT_EQ(driver.GetBestRoundNo(eSortOnLapsAndTime, 2, 4, 0), 2); // ties keep the earlier round
    EXPECT_EQ(driver.GetBestRoundNo(eSortOnFastestLap, 2, 4, 0), 3);
    // Rounds 0 and 1 have no fastest lap, and their 0 must not pass for the quickest.
    EXPECT_EQ(driver.GetBestFastestLap(0, 4), 1400u);
    uint8_t round = 0;
    EXPECT_TRUE(driver.FindFirstRoundWithResult(0, 4, round));
    EXPECT_EQ(round, 2);
    EXPECT_FALSE(driver.FindFirstRoundWithResult(5, 9, round));
    // When nothing is found, the round is left one past the end of the range, here 9 + 1.
    EXPECT_EQ(round, 10);
    std::vector<const RaceResult*> sorted;
    // The list holds pointers to the driver's own results, not copies, so the addresses can be
    // compared. Level results come later round first, the opposite of GetBestRoundNo.
    driver.GetSortedRaceResults(eSortOnLapsAndTime, 2, 4, 0, sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], &driver.GetRaceResult(3)); // level results: later round first
    EXPECT_EQ(sorted[1], &driver.GetRaceResult(2));
    EXPECT_EQ(sorted[2], &driver.GetRaceResult(4));
    // Improved means that the last round of the range is the best in it. Round 4 with 1500 is not,
    // while round 3 with 1400 beats the 1450 of round 2.
    driver.UpdateImproved(2, 4, eSortOnFastestLap, 0);
    EXPECT_FALSE(driver.HasImproved());
    driver.UpdateImproved(2, 3, eSortOnFastestLap, 0);
    EXPECT_TRUE(driver.HasImproved());
    EXPECT_EQ(driver.GetTotalResult(0, 60).GetLaps(), 59); // rounds past the meeting's last add nothing
}

// The count value is no tie-break: it yields an empty text, not a null pointer, and one assertion
// report.
TEST(DriverTieBreakTest, Names)
{
    EXPECT_STREQ(GetTieBreakName(DriverTieBreak_None), "None");
    EXPECT_STREQ(GetTieBreakName(DriverTieBreak_TotalLapsAndTimeCountingRounds),
                 "Total Laps and Time (Counting Rounds)");
    EXPECT_STREQ(GetTieBreakName(DriverTieBreak_Ftd), "FTD");
    EXPECT_STREQ(GetTieBreakName(DriverTieBreak_LapsAndTimeCountingRounds), "Laps and Time (Counting Rounds)");
    ResetAssertionReportCountForTesting();
    EXPECT_STREQ(GetTieBreakName(DriverTieBreak_Count), "");
    EXPECT_EQ(GetAssertionReportCount(), 1);
}
