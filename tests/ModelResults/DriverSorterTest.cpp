/*
 * Drives DriverSorter over small made-up fields of drivers and checks the order, tie marks and
 * points that come out. A typical test builds its drivers, writes race results into them, hands
 * pointers to a sorter, sets the sort type, rounds and points mode, and only then sorts. Sorting
 * also writes back to the drivers, so many checks read tie marks, points or lap sums from them and
 * not just the output list. The archive is shared state outside the fixture, which is why it is
 * emptied around each fixture test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Model/DriverSorter.h"
#include "ModelResults/ModelResultsTestSupport.h"

namespace {

// Three-way answer in the form the sorter takes: 1 when a ranks ahead, 0 when b does, 2 when they
// are level. 5 against 3 gives 1, 3 against 5 gives 0, and 4 against 4 gives 2.
uint8_t HigherIsBetter(uint16_t a, uint16_t b)
{
    return a > b ? 1 : (a < b ? 0 : 2);
}

uint16_t PointsForPos(uint16_t position)
{
    // Positions count from zero, so the winner gets 1000 and the next driver 999. From position
    // 1000 on the result is held at 0, because a negative difference would wrap to a large value
    // in uint16_t.
    return static_cast<uint16_t>(position < 1000 ? 1000 - position : 0);
}

class DriverSorterTest : public ::testing::Test
{
protected:
    // Tests reuse the member numbers from 1 upwards, so members left by another test would mix
    // with this one's.
    void SetUp() override { ClearArchive(); }
    void TearDown() override { ClearArchive(); }

    // Drivers 1..count with archive members, all in race 0 unless moved.
    void MakeDrivers(size_t count)
    {
        m_drivers.clear();
        for (size_t i = 0; i < count; ++i) {
            // Member numbers start at 1 while the vector index starts at 0: m_drivers[2] is the
            // driver the expected lists call 3.
            auto number = static_cast<uint16_t>(i + 1);
            AddArchiveMember(number, ("Driver " + std::to_string(number)).c_str());
            // The remainder keeps the value within uint8_t even for the 600 drivers of the largest
            // test.
            m_drivers.emplace_back(static_cast<int16_t>(number), false, 0, static_cast<uint8_t>(i % 100), 0);
        }
    }
    // The pointers lead into the storage of m_drivers, so take them after the last driver is
    // added; growing the vector can move the drivers and leave earlier pointers dangling. They
    // follow vector order, which is the order tied drivers are expected to keep.
    std::vector<Driver*> Pointers()
    {
        std::vector<Driver*> pointers;
        for (auto& driver : m_drivers)
            pointers.push_back(&driver);
        return pointers;
    }
    static std::vector<int16_t> Numbers(const std::vector<Driver*>& drivers)
    {
        std::vector<int16_t> numbers;
        for (const Driver* driver : drivers)
            numbers.push_back(driver->GetMemberNo());
        return numbers;
    }

    std::vector<Driver> m_drivers;
};

} // namespace

TEST_F(DriverSorterTest, ByLapsAndTimeKeepsLevelDriversInListOrder)
{
    MakeDrivers(4);
    m_drivers[0].GetRaceResult(0).Set(30000, 19, 0, {});
    m_drivers[1].GetRaceResult(0).Set(30000, 20, 0, {});
    m_drivers[2].GetRaceResult(0).Set(30000, 19, 0, {});
    // Driver 2 leads with 20 laps, drivers 1 and 3 are level on 19, and driver 4 has no result and
    // comes last.
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnLapsAndTime);
    std::vector<Driver*> out;
    sorter.Sort(out);
    EXPECT_EQ(Numbers(out), (std::vector<int16_t>{2, 1, 3, 4}));
    // Level drivers carry the same non-zero mark for the round, while zero means the driver tied
    // with nobody.
    EXPECT_NE(m_drivers[0].GetTieMark(0), 0);
    EXPECT_EQ(m_drivers[0].GetTieMark(0), m_drivers[2].GetTieMark(0));
    EXPECT_EQ(m_drivers[1].GetTieMark(0), 0);

    DriverSorter withoutEmpty(Pointers());
    withoutEmpty.SetSortType(eSortOnLapsAndTime);
    withoutEmpty.SetIncludeDriversWithoutResults(false);
    out.clear();
    withoutEmpty.Sort(out);
    EXPECT_EQ(Numbers(out), (std::vector<int16_t>{2, 1, 3}));
}

TEST_F(DriverSorterTest, NoneKeepsInputOrderAndTiesEveryone)
{
    MakeDrivers(5);
    // No sort type is set here, so this covers the sorter's default. Both ends of the round range
    // are inclusive, hence marks in rounds 1 and 2.
    DriverSorter sorter(Pointers());
    sorter.SetFirstRound(1);
    sorter.SetLastRound(2);
    std::vector<Driver*> out;
    sorter.Sort(out);
    EXPECT_EQ(Numbers(out), (std::vector<int16_t>{1, 2, 3, 4, 5}));
    for (uint8_t round : {1, 2}) {
        EXPECT_NE(m_drivers[0].GetTieMark(round), 0);
        for (const Driver& driver : m_drivers)
            EXPECT_EQ(driver.GetTieMark(round), m_drivers[0].GetTieMark(round));
    }
}

TEST_F(DriverSorterTest, RandomGivesAPermutation)
{
    MakeDrivers(5);
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortRandom);
    std::vector<Driver*> out;
    sorter.Sort(out);
    std::vector<int16_t> numbers = Numbers(out);
    // The drawn order can't be predicted, so the numbers are sorted first; the check then proves
    // only that nobody was lost or repeated.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int16_t>{1, 2, 3, 4, 5}));
}

TEST_F(DriverSorterTest, PointsPerRaceScoreEachRaceAmongItself)
{
    MakeDrivers(5);
    m_drivers[2].SetRace(1);
    m_drivers[3].SetRace(1);
    // Driver 5 has the most laps, 14, yet must get no points at all with race 255.
    m_drivers[4].SetRace(255);
    for (uint8_t round = 0; round < 2; ++round)
        for (size_t i = 0; i < m_drivers.size(); ++i)
            m_drivers[i].GetRaceResult(round).Set(30000, static_cast<uint16_t>(10 + i), 0, {});
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnPoints);
    sorter.SetFirstRound(0);
    sorter.SetLastRound(1);
    // One round counts out of two scored, which makes counted and total points differ: driver 4
    // wins race 1 twice, for 1000 counted and 2000 in total.
    sorter.SetCountRounds(1);
    sorter.SetPointsMode(DriverSorter::ePointsPerRace, &PointsForPos, &HigherIsBetter);
    std::vector<Driver*> out;
    sorter.Sort(out);
    std::vector<uint16_t> points;
    m_drivers[0].GetRoundPoints(points);
    EXPECT_EQ(points, (std::vector<uint16_t>{999, 999}));
    points.clear();
    m_drivers[1].GetRoundPoints(points);
    EXPECT_EQ(points, (std::vector<uint16_t>{1000, 1000}));
    points.clear();
    m_drivers[3].GetRoundPoints(points);
    EXPECT_EQ(points, (std::vector<uint16_t>{1000, 1000}));
    points.clear();
    m_drivers[4].GetRoundPoints(points);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(m_drivers[3].GetCountedPoints(), 1000);
    EXPECT_EQ(m_drivers[3].GetTotalPoints(), 2000);
    // Ranked by counted points; the unscored driver (no compare function yet) sorts level.
    EXPECT_EQ(out.size(), 5u);
}

TEST_F(DriverSorterTest, TiedDriversShareTheBestPositionsPoints)
{
    MakeDrivers(4);
    m_drivers[0].GetRaceResult(3).Set(30000, 20, 0, {});
    m_drivers[1].GetRaceResult(3).Set(30000, 21, 0, {});
    m_drivers[2].GetRaceResult(3).Set(30000, 20, 0, {});
    m_drivers[3].GetRaceResult(3).Set(30000, 19, 0, {});
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnPoints);
    sorter.SetFirstRound(3);
    sorter.SetLastRound(3);
    sorter.SetCountRounds(1);
    sorter.SetPointsMode(DriverSorter::ePointsAllDrivers, &PointsForPos, &HigherIsBetter);
    std::vector<Driver*> out;
    sorter.Sort(out);
    // Driver 2 takes position 0. Drivers 1 and 3 share position 1 and both get 999; position 2 is
    // used up by the tie, so driver 4 stands at position 3 with 997.
    EXPECT_EQ(m_drivers[1].GetCountedPoints(), 1000);
    EXPECT_EQ(m_drivers[0].GetCountedPoints(), 999);
    EXPECT_EQ(m_drivers[2].GetCountedPoints(), 999);
    EXPECT_EQ(m_drivers[3].GetCountedPoints(), 997);
    EXPECT_EQ(Numbers(out), (std::vector<int16_t>{2, 1, 3, 4}));
}

TEST_F(DriverSorterTest, NoResultGetsLastPoints)
{
    MakeDrivers(8);
    for (size_t i = 0; i < 7; ++i)
        m_drivers[i].GetRaceResult(0).Set(30000, static_cast<uint16_t>(10 + i), 0, {});
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnPoints);
    sorter.SetCountRounds(1);
    sorter.SetPointsMode(DriverSorter::ePointsAllDrivers, &PointsForPos, &HigherIsBetter);
    std::vector<Driver*> out;
    sorter.Sort(out);
    // Seven drivers have results and fill positions 0 to 6, so the one without gets position 7,
    // worth 993. Driver 7 has the most laps, 16, and wins.
    EXPECT_EQ(m_drivers[7].GetCountedPoints(), PointsForPos(7));
    EXPECT_EQ(m_drivers[6].GetCountedPoints(), PointsForPos(0));
}

// Hundreds of separate ties in one round: marks must stay non-zero so that every tied pair
// still shares its points after the counter has passed 255.
TEST_F(DriverSorterTest, ManyTiesInOneRoundKeepSharingPoints)
{
    const size_t pairs = 300;
    MakeDrivers(pairs * 2);
    // Halving the index puts neighbours on equal laps: drivers 0 and 1 by index have 1000, the
    // last two 701. Pair p therefore shares position 2p, and the last pair gets 1000 - 598 = 402,
    // still clear of the floor at 0, so no two pairs have equal points.
    for (size_t i = 0; i < m_drivers.size(); ++i)
        m_drivers[i].GetRaceResult(0).Set(30000, static_cast<uint16_t>(1000 - i / 2), 0, {});
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnPoints);
    sorter.SetCountRounds(1);
    sorter.SetPointsMode(DriverSorter::ePointsAllDrivers, &PointsForPos, &HigherIsBetter);
    std::vector<Driver*> out;
    sorter.Sort(out);
    for (size_t pair = 0; pair < pairs; ++pair) {
        ASSERT_EQ(m_drivers[2 * pair].GetCountedPoints(), PointsForPos(static_cast<uint16_t>(2 * pair)))
            << "pair " << pair;
        ASSERT_EQ(m_drivers[2 * pair + 1].GetCountedPoints(), PointsForPos(static_cast<uint16_t>(2 * pair)))
            << "pair " << pair;
    }
}

TEST_F(DriverSorterTest, ConsecutiveLapsAndImprovedFlag)
{
    MakeDrivers(2);
    LapTimeList slow{{3000, 1}, {3000, 1}, {3000, 1}};
    LapTimeList quick{{2900, 1}, {2800, 1}, {3100, 1}};
    m_drivers[0].GetRaceResult(0).Set(9000, 3, 3000, slow);
    m_drivers[1].GetRaceResult(0).Set(8800, 3, 2800, quick);
    m_drivers[1].GetRaceResult(1).Set(9000, 3, 3000, slow);
    DriverSorter sorter(Pointers());
    sorter.SetSortType(eSortOnBestConsecLaps);
    // With windows of two laps the quick list gives 2900 + 2800 = 5700 and 2800 + 3100 = 5900, so
    // 5700 is best; the slow list gives 6000 throughout.
    sorter.SetConsecLapCount(2);
    sorter.SetFirstRound(0);
    sorter.SetLastRound(1);
    std::vector<Driver*> out;
    sorter.Sort(out);
    EXPECT_EQ(Numbers(out), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(m_drivers[1].GetBestConsecLapsTime(), 5700u);
    EXPECT_EQ(m_drivers[0].GetBestConsecLapsTime(), 6000u);
    EXPECT_FALSE(m_drivers[1].HasImproved()); // its best came in round 0
}

TEST_F(DriverSorterTest, FilterDropsDriversThatCannotBeTested)
{
    MakeDrivers(3);
    m_drivers[1].SetRace(4);
    // This driver matches race 4 like driver 2, so only the absent archive member can exclude it.
    // It is added before the pointers are taken, since the vector may reallocate.
    m_drivers.emplace_back(static_cast<int16_t>(99), false, 4, 0, 0); // not in the archive
    DriverSorter sorter(Pointers());
    sorter.ApplyFilter(DriverFilter(4, 255, 255, nullptr, nullptr));
    EXPECT_EQ(Numbers(sorter.GetDrivers()), (std::vector<int16_t>{2}));
}

TEST(PrintFieldForSortTypeTest, Table)
{
    struct Case
    {
        uint8_t type;
        uint8_t practice, racing;
    };
    for (const Case& c :
         {Case{0, 5, 13}, Case{1, 22, 22}, Case{2, 8, 16}, Case{3, 17, 17}, Case{4, 7, 18}, Case{7, 36, 36},
          Case{8, 3, 3}, Case{9, 2, 2}, Case{10, 32, 32}, Case{11, 31, 31}, Case{5, 0, 0}, Case{12, 0, 0}}) {
        // The flag picks the practice column when true and the racing one when false. The type is
        // cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(GetPrintFieldForSortType(c.type, true), c.practice) << int(c.type);
        EXPECT_EQ(GetPrintFieldForSortType(c.type, false), c.racing) << int(c.type);
    }
}

namespace {

// A points table whose answers change between rankings, as a fixed one's never do: the second
// gives fewer values than the first.
uint16_t g_pointsShift = 0;
// With shift 0 each position has its own value, 5000, 4999 and so on. With shift 1 the division
// pairs them up: positions 0 and 1 give 5000, 2 and 3 give 4999.
uint16_t ShiftingPoints(uint16_t position)
{
    return static_cast<uint16_t>(5000 - position / (1 + g_pointsShift));
}

} // namespace

TEST_F(DriverSorterTest, PointsFromAnEarlierTableStayEachDriversOwnSortedPoints)
{
    // Rounds scored before are taken again with the points they gave, which this table no
    // longer gives: every driver's points must still come out sorted as his own sort has them.
    MakeDrivers(300);
    // Laps are equal, so time alone ranks the drivers. The remainder allows just 97 different
    // times for 300 drivers, which forces ties in each round, and the round term shifts who is
    // fast from one round to the next.
    for (size_t i = 0; i < m_drivers.size(); ++i)
        for (uint8_t round = 0; round < 3; ++round)
            m_drivers[i].GetRaceResult(round).Set(static_cast<uint32_t>(30000 + (i * 7 + round * 13) % 97), 20, 0, {});
    // The global itself is the loop counter and is left at 2 afterwards, so other users of
    // ShiftingPoints must set it first. The drivers are made outside the loop and carry their
    // state into the second pass, while the sorter is new each time.
    for (g_pointsShift = 0; g_pointsShift < 2; ++g_pointsShift) {
        DriverSorter sorter(Pointers());
        sorter.SetSortType(eSortOnPoints);
        sorter.SetLastRound(2);
        sorter.SetCountRounds(2);
        sorter.SetPointsMode(DriverSorter::ePointsAllDrivers, &ShiftingPoints, &HigherIsBetter);
        std::vector<Driver*> ranked;
        sorter.Sort(ranked);
        ASSERT_EQ(ranked.size(), m_drivers.size());
        for (const Driver& driver : m_drivers) {
            // Rebuilds the record from the driver's unsorted points, adding them before the count
            // and comparison are set, as a reference for the sorted list and the counted total the
            // sorter left behind.
            RoundPoints own;
            for (uint16_t value : driver.GetRoundPointsRecord().GetUnsortedPointsList())
                own.AddRoundPoints(value);
            own.SetCountRounds(2, &HigherIsBetter);
            ASSERT_EQ(own.GetSortedPoints(), driver.GetRoundPointsRecord().GetSortedPoints());
            ASSERT_EQ(own.GetCountedTotal(), driver.GetRoundPointsRecord().GetCountedTotal());
        }
    }
}
