/*
 * Checks how one car's race state follows from its loop crossings: when a crossing starts the car,
 * counts as a lap, is refused or finishes it, and how two cars are then ranked. Race parameters
 * are set once for all cars, so each test calls Race before it feeds crossings to its cars.
 * Crossing times are in hundredths of a second from the race start, while race lengths and the
 * minimum lap are in seconds. A counting timer stands in for the real one and shows when the race
 * length is reported. The figure used for ranking is also compared with a plain recount over
 * random races.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Archive/ArchiveMember.h"
#include "Debugging/AssertCheck.h"
#include "Model/Settings.h"
#include "PlainLapFigure.h"
#include "Timing/DriverRaceData.h"
#include "Timing/IRaceTimer.h"
#include "support/FreshMeeting.h"
#include "support/RaceLengths.h"
#include "support/Raised.h"

namespace {

// Only counts the calls. The locks can be empty because the tests feed all crossings from a single
// thread.
class CountingRaceTimer : public IRaceTimer
{
public:
    void Lock() override {}
    void Unlock() override {}
    void OnRaceLengthReached() override { ++lengthReached; }
    void OnAllCarsFinished() override { ++allFinished; }
    int lengthReached = 0;
    int allFinished = 0;
};

// A lap reduced to what the tests compare, with a defaulted comparison so that whole lists can be
// checked at once.
struct Lap
{
    uint32_t time;
    bool counted;
    bool operator==(const Lap&) const = default;
};

std::vector<Lap> LapsOf(const DriverRaceData& car)
{
    std::vector<Lap> laps;
    for (const CDetailedResultLaptime& lap : car.GetLapTimes())
        laps.push_back({lap.GetTime(), lap.IsCounted()});
    return laps;
}

std::string CarText(const DriverRaceData& car)
{
    // Starts as "x", so a call that wrote nothing would not pass for an empty text.
    char text[20] = "x";
    car.GetCarText(text, sizeof(text));
    return text;
}

class DriverRaceDataTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        // Reset after the base set-up, so that only assertions raised from here on count against
        // the test.
        ResetAssertionReportCountForTesting();
    }
    void TearDown() override
    {
        // Checked before the base class clears up, so its own clean-up is not part of the count.
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }

    // The parameters are static and hold for all cars until the next call. By default laps under 5
    // s are refused, so 450 is too quick and 800 counts. The fixed 30 is the number of seconds a
    // car may be overdue.
    void Race(uint8_t startType, RaceDuration length = Seconds(300), bool midGrid = false, uint8_t minLap = 5,
              uint8_t compareType = 0, uint8_t consecLaps = 3)
    {
        DriverRaceData::SetRaceParameters(length, minLap, 30, compareType, consecLaps, startType, eQualifyingRound,
                                          midGrid, &timer);
    }
    // Booked cars 0..n-1 in grid order; no earlier results (nobody is booked in the meeting).
    std::vector<DriverRaceData> Cars(int count)
    {
        // Car i gets member number i + 1, car index i and grid place i, so the later cars stand
        // further back.
        std::vector<DriverRaceData> cars;
        for (int i = 0; i < count; ++i)
            cars.emplace_back(static_cast<int16_t>(i + 1), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
        return cars;
    }

    CountingRaceTimer timer;
};

TEST_F(DriverRaceDataTest, StaggeredFirstCrossingsStartTheCarsOwnTimeUntilALapIsCountedOrAfterAMinute)
{
    Race(eStartStaggered);
    auto cars = Cars(4);
    // 35 s into the race and before any counted lap, so the car's own time starts at this
    // crossing.
    cars[0].CrossedLoop(3500, 80);
    EXPECT_EQ(cars[0].GetState(), DriverRaceState_Running);
    EXPECT_EQ(cars[0].GetStartTime(), 3500u);
    EXPECT_EQ(cars[0].GetSignalStrength(), 80);
    EXPECT_EQ(cars[0].GetLaps(), 0);

    cars[2].CrossedLoop(6100, 0);
    EXPECT_EQ(cars[2].GetStartTime(), 0u) << "a first crossing after 60 s runs from the race start";

    cars[0].CrossedLoop(5500, 0);
    EXPECT_EQ(cars[0].GetLaps(), 1);
    // 5500 - 3500: the time runs from the car's own start.
    EXPECT_EQ(cars[0].GetTime(), 2000u);
    EXPECT_EQ(cars[0].GetFastestLap(), 2000u);

    // Still inside the first minute, so it is the other car's lap at 5500 and not the time that
    // makes this car run from 0. Cars therefore affect each other, and the order of these calls
    // matters.
    cars[1].CrossedLoop(5600, 0);
    EXPECT_EQ(cars[1].GetStartTime(), 0u) << "after another car's counted lap a car starts with the race";
    EXPECT_EQ(cars[1].GetState(), DriverRaceState_Running);
}

TEST_F(DriverRaceDataTest, RollingStartFirstCrossingStartsTheCarAtItsHit)
{
    Race(eStartRolling);
    auto cars = Cars(2);
    cars[0].CrossedLoop(900, 0);
    cars[0].CrossedLoop(2900, 0);
    // Given after the first car's counted lap on purpose: in a staggered start that would set this
    // car's start to 0.
    cars[1].CrossedLoop(1200, 0);
    EXPECT_EQ(cars[1].GetStartTime(), 1200u) << "only a staggered start starts later cars at 0";
    EXPECT_EQ(cars[0].GetTime(), 2000u);
}

TEST_F(DriverRaceDataTest, GridStartLoopBehindTheGridCountsFirstCrossingsAsLapsNeverAsFastest)
{
    Race(eStartGrid);
    auto cars = Cars(3);
    cars[0].CrossedLoop(800, 0);
    // The first crossing is already a lap, measured from the start signal at 0. It is shortened by
    // the grid position, so it must not become the fastest lap, where 0 stands for none yet.
    EXPECT_EQ(cars[0].GetLaps(), 1);
    EXPECT_EQ(cars[0].GetTime(), 800u);
    EXPECT_EQ(cars[0].GetStartTime(), 0u);
    EXPECT_EQ(cars[0].GetFastestLap(), 0u);

    cars[1].CrossedLoop(900, 0);
    EXPECT_EQ(cars[1].GetLaps(), 1);
    EXPECT_EQ(cars[1].GetFastestLap(), 0u);
    cars[2].CrossedLoop(450, 0); // below the minimum lap: refused quietly, no uncounted lap
    EXPECT_EQ(cars[2].GetLaps(), 0);
    EXPECT_EQ(cars[2].GetState(), DriverRaceState_Running);
    EXPECT_TRUE(cars[2].GetLapTimes().empty());

    cars[1].CrossedLoop(2900, 0);
    // 2900 - 900: the first lap between two crossings, and so the first that may be the fastest.
    EXPECT_EQ(cars[1].GetFastestLap(), 2000u);
    EXPECT_EQ(LapsOf(cars[1]), (std::vector<Lap>{{900, true}, {2000, true}}));
}

// The loop just after the grid: first crossings only start the cars.
struct StartsOnlyCase
{
    bool midGrid;
    uint32_t firstHit;
};

// Gives readable values in test output in place of a byte dump.
void PrintTo(const StartsOnlyCase& c, std::ostream* out)
{
    *out << (c.midGrid ? "mid-grid" : "front of grid") << ", first crossing at " << c.firstHit;
}

class GridStartsOnlyTest : public DriverRaceDataTest, public ::testing::WithParamInterface<StartsOnlyCase>
{
};

TEST_P(GridStartsOnlyTest, FirstLapRunsFromTheSignalToTheSecondCrossingAndMayBeFastest)
{
    Race(eStartGrid, Seconds(300), GetParam().midGrid);
    auto cars = Cars(2);
    cars[0].CrossedLoop(GetParam().firstHit, 0);
    // 4 s is under the minimum lap, yet nothing is refused, because this crossing only starts the
    // car.
    cars[1].CrossedLoop(400, 0);
    for (const DriverRaceData& car : cars) {
        EXPECT_EQ(car.GetState(), DriverRaceState_Running);
        EXPECT_EQ(car.GetLaps(), 0);
        EXPECT_EQ(car.GetStartTime(), 0u);
    }
    cars[0].CrossedLoop(2000, 0);
    EXPECT_EQ(cars[0].GetLaps(), 1);
    // Counted from the signal at 0, not from the first crossing, even though that crossing started
    // the car.
    EXPECT_EQ(cars[0].GetTime(), 2000u);
    EXPECT_EQ(cars[0].GetFastestLap(), 2000u);
}

// The values lie on both sides of 2.75 s. Without a mid-grid loop a first crossing at up to 275
// only starts the cars. With one, 276 or 400 does so too, while 275 there leads to the rules of
// the next test.
INSTANTIATE_TEST_SUITE_P(Cases, GridStartsOnlyTest,
                         ::testing::Values(StartsOnlyCase{false, 150}, StartsOnlyCase{false, 275},
                                           StartsOnlyCase{true, 276}, StartsOnlyCase{true, 400}));

TEST_F(DriverRaceDataTest, GridStartLoopInMidGridCountsCarsAheadOfItAndNeverTheFirstLapAsFastest)
{
    Race(eStartGrid, Seconds(300), true);
    auto cars = Cars(3);
    // This first crossing of the race, at the 275 limit, settles how the cars after it are
    // treated.
    cars[0].CrossedLoop(275, 0);
    EXPECT_EQ(cars[0].GetLaps(), 0);
    cars[1].CrossedLoop(300, 0); // behind the loop: crosses it straight after the start
    EXPECT_EQ(cars[1].GetLaps(), 0);
    EXPECT_EQ(cars[1].GetState(), DriverRaceState_Running);
    cars[2].CrossedLoop(1500, 0); // ahead of the loop: a lap
    EXPECT_EQ(cars[2].GetLaps(), 1);
    EXPECT_EQ(cars[2].GetFastestLap(), 0u);
    // The car was behind the loop and has now done a full round, but its first lap still does not
    // count as fastest.
    cars[0].CrossedLoop(1400, 0);
    EXPECT_EQ(cars[0].GetLaps(), 1);
    EXPECT_EQ(cars[0].GetFastestLap(), 0u);
    cars[0].CrossedLoop(2600, 0);
    // 2600 - 1400 = 1200, the first lap timed between two counted crossings.
    EXPECT_EQ(cars[0].GetFastestLap(), 1200u);
}

TEST_F(DriverRaceDataTest, ACrossingBelowTheMinimumLapRaisesCode4AndKeepsAnUncountedLap)
{
    Race(eStartRolling);
    auto cars = Cars(1);
    cars[0].CrossedLoop(1000, 0);
    cars[0].CrossedLoop(3000, 0);
    // The exception comes after the state has changed: the crossing is kept as an uncounted lap
    // and as the last hit. Each of the two calls therefore leaves one behind.
    EXPECT_EQ(CodeOf([&] { cars[0].CrossedLoop(3050, 0); }), 4);
    EXPECT_EQ(TextOf([&] { cars[0].CrossedLoop(3100, 0); }),
              "Lap was not counted because it was quicker than the minimum lap.");
    EXPECT_EQ(cars[0].GetLaps(), 1);
    EXPECT_EQ(cars[0].GetTime(), 2000u);
    EXPECT_EQ(cars[0].GetLastHitTime(), 3100u);
    // Uncounted laps run from the previous crossing of any kind: 3050 - 3000 and 3100 - 3050, both
    // 50.
    EXPECT_EQ(LapsOf(cars[0]), (std::vector<Lap>{{2000, true}, {50, false}, {50, false}}));
    cars[0].CrossedLoop(5500, 0);
    // 5500 - 1000 is the whole time. The lap itself is 5500 - 3000 = 2500, so the fastest stays at
    // 2000.
    EXPECT_EQ(cars[0].GetTime(), 4500u) << "the next lap runs from the last counted crossing";
    EXPECT_EQ(cars[0].GetFastestLap(), 2000u);
}

TEST_F(DriverRaceDataTest, LapRaceRaisesTimeUpOnceAndFinishesEveryRunningCarAtItsNextCountedCrossing)
{
    Race(eStartRolling, Laps(10));
    auto cars = Cars(3);
    for (DriverRaceData& car : cars)
        car.CrossedLoop(100, 0);
    // Nine laps each for two cars, one short of the length; the third car only starts and stays on
    // 0 laps.
    for (int lap = 1; lap <= 9; ++lap) {
        cars[0].CrossedLoop(100 + lap * 1000, 0);
        cars[1].CrossedLoop(150 + lap * 1000, 0);
    }
    EXPECT_EQ(timer.lengthReached, 0);
    // The tenth lap of the leader ends the race and reports the length; the second car's tenth lap
    // below must not report it again.
    cars[0].CrossedLoop(10100, 0);
    EXPECT_EQ(timer.lengthReached, 1);
    EXPECT_EQ(cars[0].GetState(), DriverRaceState_Finished);
    EXPECT_EQ(cars[0].GetPendingCue(), DriverRaceData::cCueFinished);
    // The car number is followed by an F once the car has finished.
    EXPECT_EQ(CarText(cars[0]), "1F");

    cars[2].CrossedLoop(10120, 0); // one lap only, but the race is over
    EXPECT_EQ(cars[2].GetState(), DriverRaceState_Finished);
    cars[1].CrossedLoop(10150, 0);
    EXPECT_EQ(cars[1].GetState(), DriverRaceState_Finished);
    EXPECT_EQ(cars[1].GetLaps(), 10);
    cars[1].CrossedLoop(11150, 0);
    EXPECT_EQ(cars[1].GetLaps(), 10) << "a finished car counts nothing more";
    EXPECT_EQ(timer.lengthReached, 1);
}

TEST_F(DriverRaceDataTest, TimeRaceFinishesAtTheFirstCountedCrossingAfterTimeUpAndOverdueCarsQuietly)
{
    Race(eStartRolling, Seconds(60));
    auto cars = Cars(3);
    for (DriverRaceData& car : cars)
        car.CrossedLoop(0, 0);
    // 59 s is still within the 60 s race, so the lap counts and the car goes on; the one at 65 s
    // is the last.
    cars[0].CrossedLoop(5900, 0);
    EXPECT_EQ(cars[0].GetState(), DriverRaceState_Running);
    cars[0].CrossedLoop(6500, 0);
    EXPECT_EQ(cars[0].GetState(), DriverRaceState_Finished);
    EXPECT_EQ(cars[0].GetPendingCue(), DriverRaceData::cCueFinished);

    // Last seen at 50 s. FinishIfOverdue takes whole seconds: 80 leaves exactly 30, which is
    // allowed, and 81 leaves 31.
    cars[1].CrossedLoop(5000, 0);
    cars[1].FinishIfOverdue(80); // 30 s since its last crossing: not over the 30 s allowance
    EXPECT_EQ(cars[1].GetState(), DriverRaceState_Running);
    cars[1].FinishIfOverdue(81);
    EXPECT_EQ(cars[1].GetState(), DriverRaceState_Finished);
    EXPECT_NE(cars[1].GetPendingCue(), DriverRaceData::cCueFinished);

    // The unsigned literal picks the constructor that takes a transponder, so this entry belongs
    // to no booked car.
    DriverRaceData idle(7u);
    idle.FinishIfOverdue(1000);
    EXPECT_EQ(idle.GetState(), DriverRaceState_NotStarted) << "a car that never started is not overdue";
}

TEST_F(DriverRaceDataTest, Texts)
{
    Race(eStartRolling, Laps(1));
    // The text shows the car index plus one, here 3 + 1 = 4.
    DriverRaceData car(4, 3, 0);
    EXPECT_EQ(CarText(car), "4");
    car.CrossedLoop(100, 0);
    // One counted lap is the whole race here, so the text gains its F.
    car.CrossedLoop(1100, 0);
    EXPECT_EQ(CarText(car), "4F");
    DriverRaceData unknown(1234567u);
    EXPECT_EQ(CarText(unknown), "??");

    char text[40] = "x";
    unknown.GetDriverName(text, sizeof(text));
    EXPECT_STREQ(text, "Transponder 1234567");
    DriverRaceData().GetDriverName(text, sizeof(text));
    EXPECT_STREQ(text, "Unknown Transponder");
    unknown.GetPredictedPositionText(text, sizeof(text));
    EXPECT_STREQ(text, "");
    // Positions are kept from 0 and shown from 1.
    unknown.SetPredictedPosition(2);
    unknown.GetPredictedPositionText(text, sizeof(text));
    EXPECT_STREQ(text, "P3");
    unknown.GetCarMakeName(text, sizeof(text));
    EXPECT_STREQ(text, "");
    // A null buffer must be put up with; there is nothing to check but that the call returns.
    unknown.GetDriverName(nullptr, 10);
}

TEST_F(DriverRaceDataTest, StandingsOrderLapsThenTimeThenStartThenGrid)
{
    Race(eStartStaggered);
    auto cars = Cars(4);
    cars[0].CrossedLoop(1000, 0);
    cars[1].CrossedLoop(1200, 0);
    // 1 means that the first car is ahead, 0 that it is not. Both cars have 0 laps, so the earlier
    // start at 1000 decides.
    EXPECT_EQ(CompareRaceStanding(cars[0], &cars[1]), 1) << "level on the track, the earlier start is ahead";
    EXPECT_EQ(CompareRaceStanding(cars[1], &cars[0]), 0);
    EXPECT_EQ(CompareRaceStanding(cars[1], &cars[2]), 1) << "a started car is ahead of one not started";
    EXPECT_EQ(CompareRaceStanding(cars[2], &cars[3]), 1) << "then the grid";
    EXPECT_EQ(CompareRaceStanding(cars[3], &cars[2]), 0);
    // Any car is ahead of none at all.
    EXPECT_EQ(CompareRaceStanding(cars[3], nullptr), 1);
    // One lap outweighs the later start, which had put this car behind a moment ago.
    cars[1].CrossedLoop(3000, 0);
    EXPECT_EQ(CompareRaceStanding(cars[1], &cars[0]), 1) << "a lap more is ahead";
}

TEST_F(DriverRaceDataTest, LevelConsecutiveLapsFallBackToTheFastestLap)
{
    Race(eStartRolling, Seconds(300), false, 1, eSortOnBestConsecLaps);
    auto cars = Cars(2);
    cars[0].CrossedLoop(0, 0);
    cars[1].CrossedLoop(0, 0);
    cars[0].CrossedLoop(1000, 0);
    cars[1].CrossedLoop(1100, 0);
    // With one lap each there is no figure for three laps, so 1000 against 1100 decides and the
    // first car leads.
    EXPECT_EQ(CompareRaceStanding(cars[1], &cars[0]), 0) << "no three laps yet: level, the faster lap leads";
}

// Recounts the figure from the full lap list, as a check on the one the car keeps up to date
// itself.
uint32_t PlainFigure(const DriverRaceData& car, uint8_t compareType, size_t n)
{
    return PlainLapFigure(car.GetLapTimes(), car.GetFastestLap(), car.GetLaps(), compareType, n);
}

// One kind of race to check; laps is the n of the figure, and name becomes part of the test's
// name.
struct FigureCase
{
    const char* name;
    uint8_t compareType;
    uint8_t laps;
    uint8_t startType;
    uint8_t minLap;
    friend void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }
};

class StandingFigureTest : public DriverRaceDataTest, public ::testing::WithParamInterface<FigureCase>
{
};

// The figure kept lap by lap equals a recount after every crossing: through refused and uncounted
// crossings, a first lap below the fastest lap (a grid start beyond the loop) that a faster lap
// brings back, laps of 0 (no minimum lap) and the fastest lap rising after them, and fewer laps
// than n. Copies and the standings order use it alike.
TEST_P(StandingFigureTest, KeptLapByLapEqualsARecount)
{
    const FigureCase& c = GetParam();
    // The race is long enough never to end: 400 crossings at under 15 s each stay below 6000 s.
    Race(c.startType, Seconds(100000), false, c.minLap, c.compareType, c.laps);
    auto cars = Cars(3);
    // A fixed seed for each case, so a failure comes back with the same laps.
    std::mt19937 random(c.laps * 7u + c.startType);
    uint32_t hit[3] = {};
    for (int crossing = 0; crossing < 400; ++crossing)
        for (size_t car = 0; car < cars.size(); ++car) {
            // Mostly laps of 5 to 15 s; a few quick crossings, now and then one at the same time.
            const uint32_t pick = random() % 20;
            // One crossing in 20 repeats the last time and one comes within 6 s; the others are
            // 500 to 1499 hundredths apart.
            hit[car] += pick == 0 ? 0 : pick == 1 ? random() % 600 : 500 + random() % 1000;
            // The first crossings are fixed at 600, 750 and 900: late enough for a grid start to
            // count them as laps, and above the 5 s minimum.
            if (crossing == 0)
                hit[car] = 600 + static_cast<uint32_t>(car) * 150;
            // Crossings under the minimum lap raise code 4. That is caught here, because the state
            // they leave is part of what is compared.
            RaisedBy([&] { cars[car].CrossedLoop(hit[car], 0); });
            const DriverRaceData& entry = cars[car];
            const uint32_t plain = PlainFigure(entry, c.compareType, c.laps);
            // Stops at the first mismatch, which names the crossing that broke the kept figure.
            ASSERT_EQ(entry.GetStandingFigure(), plain) << "car " << car << ", crossing " << crossing;
            ASSERT_EQ(plain, c.compareType == eSortOnBestConsecLaps ? entry.GetBestConsecutiveLapsTime(c.laps)
                                                                    : entry.GetAverageOfFastestLaps(c.laps));
        }
    // Makes sure the race got beyond n laps, also for n = 100, so that old laps did drop out of
    // the figure.
    EXPECT_GT(cars[0].GetLaps(), c.laps);
    std::vector<DriverRaceData> copies(cars.size());
    for (size_t car = 0; car < cars.size(); ++car) {
        // The copy must bring the kept figure along as well as the laps, because the standings
        // below are read from the copies.
        copies[car].CopyAll(cars[car]);
        EXPECT_EQ(copies[car].GetStandingFigure(), PlainFigure(cars[car], c.compareType, c.laps));
    }
    for (size_t a = 0; a < cars.size(); ++a)
        for (size_t b = 0; b < cars.size(); ++b) {
            // Cars with equal figures are left out, as other rules then decide between them.
            if (a != b && cars[a].GetStandingFigure() != cars[b].GetStandingFigure()) {
                EXPECT_EQ(CompareRaceStanding(copies[a], &copies[b]),
                          CompareLowerTime(PlainFigure(cars[a], c.compareType, c.laps),
                                           PlainFigure(cars[b], c.compareType, c.laps)));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Races, StandingFigureTest,
    ::testing::Values(FigureCase{"Consecutive3Rolling", eSortOnBestConsecLaps, 3, eStartRolling, 5},
                      FigureCase{"Consecutive1GridNoMinimum", eSortOnBestConsecLaps, 1, eStartGrid, 0},
                      FigureCase{"Consecutive100Grid", eSortOnBestConsecLaps, 100, eStartGrid, 5},
                      FigureCase{"Consecutive5StaggeredNoMinimum", eSortOnBestConsecLaps, 5, eStartStaggered, 0},
                      FigureCase{"Average3Rolling", eSortOnAverageLaps, 3, eStartRolling, 5},
                      FigureCase{"Average1GridNoMinimum", eSortOnAverageLaps, 1, eStartGrid, 0},
                      FigureCase{"Average100Grid", eSortOnAverageLaps, 100, eStartGrid, 5},
                      FigureCase{"Average10StaggeredNoMinimum", eSortOnAverageLaps, 10, eStartStaggered, 0}),
    [](const ::testing::TestParamInfo<FigureCase>& info) { return std::string(info.param.name); });

// Earlier best in round 0: laps 10, 10, 10, 9 s (best 3 consecutive 29 s, average of the 3 fastest
// 9.66 s). A level figure is no improvement; the first better one is.
TEST_F(DriverRaceDataTest, ACarHasImprovedOnceItsFigureBeatsItsEarlierBest)
{
    for (const uint8_t compareType : {eSortOnBestConsecLaps, eSortOnAverageLaps}) {
        SCOPED_TRACE("ranked by type " + std::to_string(compareType));
        Meeting& meeting = GetMeeting();
        meeting.NewMeeting(false);
        // The member is put in the archive before the driver with the same number is booked, and
        // the earlier result is set before the car is made.
        GetArchive().New();
        GetArchive().AddMember(ArchiveMember(1, "Driver 1", 0, 255, 50, 255, 255, 2000001, 0, 0), true);
        Driver& driver = meeting.AddDriver(Driver(1, true, 0, 0, 0));
        // Total, laps and fastest lap match the list: 3 * 1000 + 900 = 3900 in 4 laps, fastest
        // 900.
        driver.GetRaceResult(0).Set(3900, 4, 900, LapTimeList{{1000, 1}, {1000, 1}, {1000, 1}, {900, 1}});
        meeting.SetQualifyingRounds(2);
        meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
        // The car now races in round 1, which makes the result in round 0 an earlier one.
        meeting.SetCurrentRaceAndRoundUnchecked(0, 1);
        Race(eStartRolling, Seconds(300), false, 5, compareType, 3);
        DriverRaceData car(1, 0, 0);
        uint32_t hit = 100;
        car.CrossedLoop(hit, 0);
        // After the fifth lap the best three are 1000 + 950 + 950 = 2900, level with the earlier
        // best for both figures. The sixth makes it 950 + 950 + 940 = 2840, which is better.
        for (const auto& [lap, improved] : std::vector<std::pair<uint32_t, bool>>{
                 {1000, false}, {1000, false}, {1000, false}, {950, false}, {950, false}, {940, true}}) {
            // The lap is added to the running hit time first, since CrossedLoop takes times and
            // not lap lengths.
            car.CrossedLoop(hit += lap, 0);
            EXPECT_EQ(car.HasImproved(), improved) << "after a lap of " << lap;
        }
    }
}

TEST_F(DriverRaceDataTest, CopyRaceStateHandsAnUnknownTranspondersLapsToADriver)
{
    Race(eStartRolling);
    DriverRaceData unknown(555u);
    unknown.CrossedLoop(200, 40);
    unknown.CrossedLoop(2200, 41);
    DriverRaceData driver(7, 2, 1);
    // Copies from the object it is called on into its argument. The race state and the transponder
    // are handed over, while the driver's member number and car index stay.
    unknown.CopyRaceState(driver);
    EXPECT_EQ(driver.GetTransponder(), 555u);
    EXPECT_EQ(driver.GetState(), DriverRaceState_Running);
    EXPECT_EQ(driver.GetStartTime(), 200u);
    EXPECT_EQ(driver.GetLaps(), 1);
    EXPECT_EQ(driver.GetTime(), 2000u);
    // The strength of the latest crossing, not of the first.
    EXPECT_EQ(driver.GetSignalStrength(), 41);
    EXPECT_EQ(LapsOf(driver), LapsOf(unknown));
    EXPECT_EQ(driver.GetMemberNo(), 7);
    EXPECT_EQ(driver.GetCarIndex(), 2);
}

TEST_F(DriverRaceDataTest, EveryCrossingDecisionIsLogged)
{
    Race(eStartRolling);
    DriverRaceData car(1, 8, 0);
    car.CrossedLoop(100, 0);
    (void)CodeOf([&] { car.CrossedLoop(150, 0); });
    std::vector<StringEventLogEntry> entries(DriverRaceData::cLogSize);
    ASSERT_TRUE(DriverRaceData::GetEventLog().GetLog().CopyOut(entries.data(), DriverRaceData::cLogSize));
    std::vector<std::string> last;
    // The log is shared by all cars and keeps entries of earlier tests, so only the newest four,
    // at the end, are compared.
    for (int i = DriverRaceData::cLogSize - 4; i < DriverRaceData::cLogSize; ++i)
        last.push_back(entries[i].text);
    // Each crossing leaves two entries, first the branch taken and then its outcome. Car index 8
    // is logged as car 9, and the last counted time is 0 because no lap has counted yet.
    EXPECT_EQ(last, (std::vector<std::string>{
                        "CrossedLoopAndNotYetStarted. Car 9. Hit time 100", "StartCar. Car 9. Hit time 100",
                        "CrossedLoopAndAlreadyStarted. Car 9. Hit time 150",
                        "AddLap - LAP NOT ADDED as less than min lap. Car 9. Hit time 150. Start Time 100. Last "
                        "Counted Time 0. Last Hit Time 100"}));
}

TEST_F(DriverRaceDataTest, TheCrossingLogGoesIntoDiagnosticReports)
{
    Race(eStartRolling);
    DriverRaceData car(1, 41, 0);
    car.CrossedLoop(123, 0);
    // A temporary file that disappears when it is closed, so no clean-up is needed even for its
    // name.
    FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    DriverRaceData::DumpEventLog(report);
    // A null file must be put up with too, without harm to the report already written.
    DriverRaceData::DumpEventLog(nullptr);
    // The position is at the end after writing, so it has to go back before the text can be read.
    std::rewind(report);
    std::string text;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), report)) > 0)
        text.append(buffer, read);
    std::fclose(report);
    EXPECT_NE(text.find("---- DriverRaceData Event Log ----"), std::string::npos);
    // Car index 41 appears as car 42, which shows that the entry comes from this test's crossing.
    EXPECT_NE(text.find("StartCar. Car 42. Hit time 123"), std::string::npos);
}
} // namespace
