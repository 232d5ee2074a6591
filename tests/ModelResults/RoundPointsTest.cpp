/*
 * Checks how round points are ordered, counted and compared. Points adds the values and then sets
 * how many rounds count and the function that says which of two values is better, with 1 for the
 * first, 0 for the second and 2 for level. The sorted order, the counted total and the comparisons
 * follow from that function.
 */
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "Model/RoundPoints.h"

namespace {

uint8_t LowerIsBetter(uint16_t a, uint16_t b)
{
    return a < b ? 1 : (a > b ? 0 : 2);
}

uint8_t HigherIsBetter(uint16_t a, uint16_t b)
{
    return a > b ? 1 : (a < b ? 0 : 2);
}

RoundPoints Points(std::initializer_list<uint16_t> values, uint8_t countRounds, ComparePointsFunction compare)
{
    RoundPoints points;
    for (uint16_t value : values)
        points.AddRoundPoints(value);
    points.SetCountRounds(countRounds, compare);
    return points;
}

} // namespace

TEST(RoundPointsTest, CountedAndTotal)
{
    RoundPoints points = Points({3, 1, 2}, 2, &LowerIsBetter);
    EXPECT_EQ(points.GetSortedPoints(), (std::vector<uint16_t>{1, 2, 3}));
    // Lower is better here, so the best two are 1 and 2; the 3 is missing from this sum but not
    // from the total.
    EXPECT_EQ(points.GetCountedTotal(), 3);
    EXPECT_EQ(points.GetTotal(), 6);
    std::vector<uint16_t> unsorted;
    points.GetUnsortedPoints(unsorted);
    EXPECT_EQ(unsorted, (std::vector<uint16_t>{3, 1, 2}));

    RoundPoints big = Points({300, 1000, 20}, 5, &HigherIsBetter);
    EXPECT_EQ(big.GetSortedPoints(), (std::vector<uint16_t>{1000, 300, 20}));
    EXPECT_EQ(big.GetCountedTotal(), 1320); // fewer rounds than counted: all count
}

TEST(RoundPointsTest, Comparisons)
{
    RoundPoints a = Points({10, 8, 6}, 2, &HigherIsBetter);
    RoundPoints b = Points({9, 9, 9}, 2, &HigherIsBetter);
    EXPECT_EQ(a.CompareCounted(b), 2); // 18 each
    EXPECT_EQ(a.CompareAtSortedPos(b, 0), 1);
    // b is ahead at the second place, 9 against 8.
    EXPECT_EQ(a.CompareAtSortedPos(b, 1), 0);
    EXPECT_EQ(a.ComparePoints(3, 4), 0);
}

TEST(RoundPointsTest, MissingFunctionOrPositionIsReportedAndLevel)
{
    ResetAssertionReportCountForTesting();
    RoundPoints unscored;
    RoundPoints other = Points({5}, 1, &HigherIsBetter);
    EXPECT_EQ(unscored.CompareCounted(other), 2);
    EXPECT_EQ(GetAssertionReportCount(), 1);
    // Position 1 is missing on both sides, so this one call adds two reports.
    EXPECT_EQ(other.CompareAtSortedPos(other, 1), 2);
    EXPECT_EQ(GetAssertionReportCount(), 3);
    unscored.AddRoundPoints(4);
    unscored.Clear();
    EXPECT_EQ(unscored.GetRoundCount(), 0u);
}
