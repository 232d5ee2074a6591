/*
 * Feeds a LapCounter with scripted loop crossings and manual laps and checks standings, sounds,
 * hook calls and race timer notifications. Most tests book a race, set it up, connect and start
 * the counter, then pass transponders with times in hundredths of a second. After a rolling start
 * the first crossing only starts a car's time and later ones close laps. Two long tests compare
 * the counter with an independent model, the others with results worked out by hand. A counter
 * that is used for several races in one test is stopped and disconnected before the next set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Foundation/KVTException.h"
#include "LapCounterTestSupport.h"
#include "PlainLapFigure.h"
#include "support/Raised.h"
#include "support/ScriptedMessageBox.h"

namespace {

using Names = std::vector<std::string>;

// One standings row: "car laps gap predicted", car as the car text, gap to the car in front.
std::string Row(const DriverRaceData& entry, const DriverRaceData* ahead)
{
    char car[10];
    entry.GetCarText(car, sizeof(car));
    // The leader has no car in front and keeps the dash. GetText is given no length, so the buffer
    // must have this size.
    char gap[cRaceGapTextSize] = "-";
    if (ahead)
        entry.GetGap(*ahead).GetText(gap);
    char predicted[10];
    entry.GetPredictedPositionText(predicted, sizeof(predicted));
    // A car without a prediction gives an empty last part, so its row ends in a space, and the
    // expected tables carry that space too.
    return std::string(car) + " " + std::to_string(entry.GetLaps()) + " " + gap + " " + predicted;
}

class LapCounterPassingTest : public LapCounterTest
{
protected:
    std::vector<std::string> Table()
    {
        std::vector<std::string> rows;
        std::vector<DriverRaceData> standings = Standings();
        // The gap is taken to the row directly above, not to the leader.
        for (size_t i = 0; i < standings.size(); ++i)
            rows.push_back(Row(standings[i], i ? &standings[i - 1] : nullptr));
        return rows;
    }
};

// The standings the lap counter keeps up to date are always what a fresh insertion of its entries
// (booked cars in booking order, then unknown transponders as first seen) gives: random races of
// every compare and start type with unknown cars, refused and manual laps, overdue cars and stops.
TEST_F(LapCounterPassingTest, StandingsAlwaysEqualAFreshInsertionOfTheEntries)
{
    constexpr int cCars = 8;
    BookRace(cCars);
    std::vector<Driver*> drivers;
    meeting.GetDriversOfRace(drivers, 0);
    uint8_t carToGrid[LapCounter::cMaxCars];
    // 5 and 8 share no factor, so cars 0 to 7 get the places 0, 5, 2, 7, 4, 1, 6, 3: each place
    // once, and not in booking order.
    for (uint8_t i = 0; i < LapCounter::cMaxCars; ++i)
        carToGrid[i] = static_cast<uint8_t>((i * 5) % cCars);
    // A fixed seed, so a failing race and step come back on the next run.
    std::mt19937 random(7);
    const uint8_t compareTypes[] = {eSortOnLapsAndTime, eSortOnFastestLap, eSortOnBestConsecLaps, eSortOnAverageLaps};
    for (int race = 0; race < 24; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        // The compare type changes with each race and the start type after every four, so 24 races
        // run each of the 12 pairs twice.
        const uint8_t compareType = compareTypes[race % 4];
        const auto startType = static_cast<uint8_t>(race / 4 % 3);
        raceTimer.Lock();
        // Races 0, 5, 10, 15 and 20 run over six laps, the others over 300 s.
        counter->SetUpRace(0, 0, race % 5 == 0 ? Laps(6) : Seconds(300), 3, 30, compareType, 2, startType,
                           eQualifyingRound, carToGrid, drivers);
        raceTimer.Unlock();
        counter->Connect();
        counter->Start([](const DriverRaceData&) {});

        std::vector<uint32_t> unknown; // in the order first seen
        // Rebuilds the order from scratch. Standings come back already sorted, so the entries are
        // first put back into insertion order: booked drivers by member number, then unknown
        // transponders, which have member number 0.
        auto check = [&](int step) {
            std::vector<DriverRaceData> standings = Standings();
            std::vector<const DriverRaceData*> entries;
            for (const Driver* driver : drivers)
                for (const DriverRaceData& entry : standings)
                    if (entry.GetMemberNo() == driver->GetMemberNo())
                        entries.push_back(&entry);
            for (uint32_t transponder : unknown)
                for (const DriverRaceData& entry : standings)
                    if (entry.GetMemberNo() == 0 && entry.GetTransponder() == transponder)
                        entries.push_back(&entry);
            // Catches an entry that was lost or found twice. A failure here leaves only the
            // lambda; the race itself runs on.
            ASSERT_EQ(entries.size(), standings.size()) << "step " << step;
            std::vector<const DriverRaceData*> expected;
            for (const DriverRaceData* entry : entries) {
                // Walks from the front past each entry the comparison puts ahead and stops at the
                // first one it does not. A library sort would not do, since the insertion order is
                // part of what is being checked.
                size_t position = 0;
                while (position < expected.size() &&
                       CompareRaceStanding(*entry, expected[position]) == cCompareSecondAhead)
                    ++position;
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(position), entry);
            }
            for (size_t i = 0; i < standings.size(); ++i)
                ASSERT_EQ(&standings[i], expected[i]) << "step " << step << ", place " << i;
        };

        uint32_t now = 0;
        for (int step = 0; step < 70; ++step) {
            // Steps stay below 1.20 s in every third race and below 7 s in the others, so some
            // races are crowded with crossings close together.
            now += random() % (race % 3 == 0 ? 120 : 700);
            // Of 20 equally likely values, 15 are a booked car's passing, 2 an unknown
            // transponder, 2 a manual lap and 1 a check for overdue cars.
            const unsigned what = random() % 20;
            if (what < 15) {
                Pass(Transponder(1 + static_cast<int>(random() % cCars)), now);
            } else if (what < 17) {
                const uint32_t transponder = 5000 + random() % 3;
                // Only the first sighting is noted, because that alone fixes the entry's place in
                // the insertion order.
                if (std::find(unknown.begin(), unknown.end(), transponder) == unknown.end())
                    unknown.push_back(transponder);
                Pass(transponder, now);
            } else if (what < 19) {
                counter->AddManualLap(static_cast<uint8_t>(random() % cCars), now);
            } else {
                raceTimer.Lock();
                // Crossing times are in hundredths, this clock is in whole seconds. The call is
                // made with the race timer's lock held.
                counter->FinishOverdueCars(static_cast<int32_t>(now / 100));
                raceTimer.Unlock();
            }
            check(step);
        }
        counter->Stop();
        // Stopping must not disturb the order either; -1 marks this check in a failure message.
        check(-1);
        counter->Disconnect();
    }
}

// The laps, times, fastest laps and lap lists counted over a long race equal those of a plain
// count of the same crossings (a rolling start: each car's time runs from its first crossing,
// a crossing sooner than the minimum lap after the last counted one stays in the list uncounted),
// and the lap hook heard every crossing, with few laps held and with many.
TEST_F(LapCounterPassingTest, LapsCountedOverALongRaceEqualAPlainCount)
{
    constexpr int cCars = 4;
    constexpr uint32_t cMinLap = 5;
    BookRace(cCars);
    struct Ranking
    {
        uint8_t compareType;
        uint8_t laps;
    };
    for (const Ranking ranking :
         {Ranking{eSortOnLapsAndTime, 3}, Ranking{eSortOnBestConsecLaps, 3}, Ranking{eSortOnAverageLaps, 5}})
        for (const int held : {10, 10000}) {
            SCOPED_TRACE(std::to_string(held) + " laps a car, ranked by type " + std::to_string(ranking.compareType));
            // The hook's record outlives a single run, and the count at the end is about this run
            // alone.
            laps.clear();
            // The race length is out of reach: the longest run has 11,005 crossings after the
            // first, at most 45 s apart, which makes about 495,000 s.
            StartRace(eStartRolling, Seconds(1000000), cMinLap, ranking.compareType, ranking.laps);
            // The model of one car. start and lastHit are clock times, while time runs from start
            // to the last counted lap.
            struct Plain
            {
                uint32_t start = 0, time = 0, lastHit = 0, fastest = 0;
                uint16_t laps = 0;
                LapTimeList list;
            } plain[cCars];
            std::mt19937 random(static_cast<uint32_t>(held + ranking.compareType));
            uint32_t hit[cCars] = {};
            size_t crossings = 0;
            // Round 0 starts the cars. The extra tenth and the 5 on top make up for refused
            // crossings: for 10 laps, 16 crossings follow the first.
            for (int round = 0; round <= held + held / 10 + 5; ++round)
                for (int car = 0; car < cCars; ++car) {
                    // About one crossing in twenty comes sooner than the minimum lap.
                    hit[car] += 1 + static_cast<uint32_t>(random() % 20 == 0 ? random() % 450 : 500 + random() % 4000);
                    if (round == 0)
                        hit[car] = 100 + static_cast<uint32_t>(car) * 37;
                    // Only each car's own times rise. Between cars they may run backwards, so the
                    // counter must not depend on one common order.
                    Pass(Transponder(car + 1), hit[car]);
                    ++crossings;
                    Plain& p = plain[car];
                    // Laps are measured from the last counted one. With a start at 100 and a lap
                    // at 2100, a crossing at 2400 is 300 long and refused; one at 2700 is then 600
                    // long and counts.
                    if (round == 0) {
                        p.start = hit[car];
                    } else if (const uint32_t lap = hit[car] - p.start - p.time; lap >= cMinLap * 100) {
                        p.list.emplace_back(lap, 1);
                        ++p.laps;
                        p.time = hit[car] - p.start;
                        if (p.fastest == 0 || lap < p.fastest)
                            p.fastest = lap;
                    } else if (hit[car] > p.lastHit) {
                        // A refused entry holds the time since the previous crossing of whatever
                        // kind, while a counted one holds the time since the last counted lap. The
                        // entries of a list can therefore overlap.
                        p.list.emplace_back(hit[car] - p.lastHit, 0);
                    }
                    p.lastHit = hit[car];
                }
            std::vector<DriverRaceData> standings = Standings();
            ASSERT_EQ(standings.size(), static_cast<size_t>(cCars));
            for (const DriverRaceData& entry : standings) {
                // Matched by car index, as the standings are in race order and the model is in car
                // order.
                const Plain& p = plain[entry.GetCarIndex()];
                SCOPED_TRACE("car " + std::to_string(entry.GetCarIndex() + 1));
                // Makes sure the run was as long as intended, so that the case with many laps
                // really holds that many.
                EXPECT_GE(p.laps, held);
                EXPECT_EQ(entry.GetLaps(), p.laps);
                EXPECT_EQ(entry.GetTime(), p.time);
                EXPECT_EQ(entry.GetFastestLap(), p.fastest);
                EXPECT_EQ(entry.GetStartTime(), p.start);
                EXPECT_TRUE(entry.GetLapTimes() == p.list);
                // Ranked by laps and time there is no separate figure to compare; that order is
                // checked below from laps and time themselves.
                if (ranking.compareType != eSortOnLapsAndTime) {
                    EXPECT_EQ(entry.GetStandingFigure(),
                              PlainLapFigure(p.list, p.fastest, p.laps, ranking.compareType, ranking.laps));
                }
            }
            for (size_t i = 1; i < standings.size(); ++i) {
                const DriverRaceData& ahead = standings[i - 1];
                const DriverRaceData& behind = standings[i];
                if (ranking.compareType == eSortOnLapsAndTime) {
                    EXPECT_TRUE(ahead.GetLaps() > behind.GetLaps() ||
                                (ahead.GetLaps() == behind.GetLaps() && ahead.GetTime() <= behind.GetTime()));
                    continue;
                }
                // Worked out from the model rather than read from the entry, so a wrong figure in
                // the counter cannot justify its own order.
                auto figure = [&](const DriverRaceData& entry) {
                    const Plain& p = plain[entry.GetCarIndex()];
                    return PlainLapFigure(p.list, p.fastest, p.laps, ranking.compareType, ranking.laps);
                };
                // Two equal figures may stand either way round; only a better figure behind a
                // worse one fails.
                EXPECT_NE(CompareLowerTime(figure(ahead), figure(behind)), cCompareSecondAhead) << "place " << i;
            }
            size_t refused = 0;
            // Each refused crossing left one uncounted entry, so list length minus laps gives
            // their number. The crossings that start the cars do reach the hook.
            for (const Plain& p : plain)
                refused += p.list.size() - p.laps;
            std::lock_guard<std::mutex> lock(lapsLock);
            EXPECT_EQ(laps.size(), crossings - refused) << "the hook hears every crossing but the refused ones";
            counter->Stop();
            counter->Disconnect();
        }
}

TEST_F(LapCounterPassingTest, AnUnmappedTransponderMakesAnUnknownEntryThatCountsLaps)
{
    BookRace(2);
    StartRace();
    Pass(4242, 100);
    Pass(4242, 2100);
    std::vector<DriverRaceData> unknown;
    // The first crossing starts the entry at 100 and the second closes a lap of 2000. No car
    // belongs to it, so the hook sees 255 as its car index.
    counter->GetUnknownTransponders(unknown);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].GetTransponder(), 4242u);
    EXPECT_EQ(unknown[0].GetLaps(), 1);
    EXPECT_EQ(unknown[0].GetTime(), 2000u);
    EXPECT_EQ(laps, (std::vector<LapSeen>{{255, 4242, 0}, {255, 4242, 1}}));
    std::vector<DriverRaceData> notStarted;
    // The unknown entry must not take the place of a booked one: both drivers are still waiting.
    counter->GetNotStartedEntries(notStarted, false);
    EXPECT_EQ(notStarted.size(), 2u);
}

TEST_F(LapCounterPassingTest, TheFirstTransponderOfACarSeenIsItsOwnUnlessSeveralAreAllowed)
{
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        // Both rounds of the loop use member 1, so meeting and archive begin empty each time.
        meeting.NewMeeting(false);
        GetArchive().New();
        settings.SetAllowMultipleTranspondersPerCar(allowed ? 1 : 0);
        BookRace(1);
        GetArchive().GetMember(1).SetTransponder2(2000001);
        StartRace();
        // This crossing settles which transponder is the car's own. With several not allowed, the
        // second becomes an unknown entry, although the lookup still maps it to car 0.
        Pass(Transponder(1), 100);
        Pass(2000001, 200);
        std::vector<DriverRaceData> unknown;
        counter->GetUnknownTransponders(unknown);
        EXPECT_EQ(unknown.size(), allowed ? 0u : 1u);
        EXPECT_EQ(counter->GetCarForTransponder(2000001), 0);
        counter->Stop();
        counter->Disconnect();
    }
}

TEST_F(LapCounterPassingTest, TheTwentyCarDecoderCountsNumberSevenForTablePositionSix)
{
    BookRace(8, false);
    settings.SetLapCounterType(eDecoderAmb20);
    StartRace();
    Pass(7, 100);
    Pass(7, 1100);
    // Entries are asked for by number from 1, car indices count from 0: number 7 is index 6.
    EXPECT_EQ(Entry(7)->GetLaps(), 1);
    EXPECT_EQ(Entry(7)->GetCarIndex(), 6);
    counter->Stop();
    counter->Disconnect();

    uint8_t table[100];
    settings.GetCarNumberTable(table);
    table[6] = 2; // position 6 now stands for car 3
    settings.SetCarNumberTable(table);
    // Set up again before the lookup, so that the changed table is taken into account.
    SetUpRace();
    EXPECT_EQ(counter->GetCarForTransponder(7), 2);
}

TEST_F(LapCounterPassingTest, ALoanTransponderHeldByADriverOfTheRaceIsNotMappedToTheLoanCar)
{
    BookRace(3);
    // Each pair is a transponder and a car index. The first pair claims driver 2's own transponder
    // for car 0, and the driver's car at index 1 wins.
    settings.SetLoanTransponders({{Transponder(2), 0}, {3000000, 1}, {3000001, 255}});
    SetUpRace();
    EXPECT_EQ(counter->GetCarForTransponder(Transponder(2)), 1) << "the driver's own car, not the loan table's";
    EXPECT_EQ(counter->GetCarForTransponder(3000000), 1);
    EXPECT_EQ(counter->GetCarForTransponder(3000001), 255);
}

TEST_F(LapCounterPassingTest, PassingsBeforeTheStartAreDroppedWithoutASound)
{
    BookRace(2);
    SetUpRace();
    counter->Connect();
    // Connected but not started: the passing arrives and is dropped.
    Pass(Transponder(1), 100);
    audio->Start();
    EXPECT_EQ(Played(), Names{});
    EXPECT_EQ(Entry(1)->GetState(), DriverRaceState_NotStarted);
    EXPECT_EQ(raceTimer.locks, 2) << "set-up, then the dropped passing";
}

TEST_F(LapCounterPassingTest, LapsPlayTheirCueAndAFinishedCarItsFinish)
{
    BookRace(1);
    StartRace(eStartRolling, Laps(2));
    audio->Start();
    // The crossing that starts the car already plays a lap cue. The third completes the second of
    // two laps, and the finish sound replaces the lap cue instead of following it.
    Pass(Transponder(1), 100);
    Pass(Transponder(1), 1100);
    Pass(Transponder(1), 2100);
    EXPECT_EQ(Played(), (Names{"BeepLapImprove.wav", "BeepLapImprove.wav", "BeepCarFinished.wav"}));
    // The only car reaches the race length and is also the last one running, so both notices come
    // from the same crossing.
    EXPECT_EQ(raceTimer.lengthReached, 1);
    EXPECT_EQ(raceTimer.allFinished, 1);
}

// A failure of a passing: the invalid-lap sound for codes 2, 4 and 35, a box for any other.
class LapCounterFailureTest : public LapCounterPassingTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(LapCounterFailureTest, InvalidLapsBeepAndOtherFailuresAreShownOnceWithNoLockHeld)
{
    BookRace(1);
    SetUpRace();
    counter->Connect();
    const int code = GetParam();
    // The hook is the one place where a test can make a passing fail with a code of its choice.
    counter->Start([code](const DriverRaceData&) { throw KVTException(static_cast<uint8_t>(code)); });
    audio->Start();

    struct LockCheckingBox : ScriptedMessageBox
    {
        // Looks at both mutexes from the thread that opens the box. A box may stay open as long as
        // the user likes, and a lock held meanwhile would stop other threads that need it. The
        // flag keeps its value once set.
        int Show(const MessageBoxRequest& request) override
        {
            const uint32_t self = GetCurrentThreadId();
            heldWhileOpen = heldWhileOpen || lapCounter->GetOwner() == self || raceTimer->GetOwner() == self;
            return ScriptedMessageBox::Show(request);
        }
        const Mutex* lapCounter = nullptr;
        const Mutex* raceTimer = nullptr;
        bool heldWhileOpen = false;
    } box;
    box.lapCounter = &counter->GetMutex();
    box.raceTimer = &raceTimer.GetMutex();

    Pass(Transponder(1), 100);
    bool beeps = code == 2 || code == 4 || code == 35;
    // The crossing's own cue comes before the failure.
    EXPECT_EQ(Played(), beeps ? (Names{"BeepLapImprove.wav", "BeepLapInvalid.wav"}) : Names{"BeepLapImprove.wav"});
    ASSERT_EQ(box.Shown().size(), beeps ? 0u : 1u);
    if (!beeps) {
        // The box must show the text the exception class itself gives for the code.
        EXPECT_EQ(box.Shown()[0].text, KVTException(static_cast<uint8_t>(code)).GetMessage());
    }
    EXPECT_FALSE(box.heldWhileOpen);
    EXPECT_EQ(Entry(1)->GetState(), DriverRaceState_Running) << "the crossing itself stands";
}

INSTANTIATE_TEST_SUITE_P(Codes, LapCounterFailureTest, ::testing::Values(2, 4, 35, 7, 66));

TEST_F(LapCounterPassingTest, ACrossingBelowTheMinimumLapBeepsAndKeepsItsUncountedLap)
{
    BookRace(1);
    StartRace();
    Pass(Transponder(1), 100);
    Pass(Transponder(1), 2100);
    audio->Start();
    // Plays out the cues of the first two crossings; the device is then cleared, so only the third
    // crossing's sound is left to compare.
    Played();
    device.Clear();
    // Only 0.50 s after the last counted lap.
    Pass(Transponder(1), 2150);
    EXPECT_EQ(Played(), Names{"BeepLapInvalid.wav"});
    EXPECT_EQ(Entry(1)->GetLaps(), 1);
    // One counted lap of 2000 and one uncounted entry of 50.
    EXPECT_EQ(Entry(1)->GetLapTimes().size(), 2u);
    EXPECT_EQ(laps.size(), 2u) << "a refused lap reaches no hook";
}

TEST_F(LapCounterPassingTest, ManualLapsCountLikePassingsAndAnEmptyCarBeeps)
{
    BookRace(2);
    StartRace();
    // Manual laps name the car by index, so 1 is member 2. The first call starts the car at 100
    // and the second closes a lap of 1500.
    counter->AddManualLap(1, 100);
    counter->AddManualLap(1, 1600);
    EXPECT_EQ(Entry(2)->GetLaps(), 1);
    EXPECT_EQ(Entry(2)->GetTime(), 1500u);
    EXPECT_EQ(Entry(2)->GetTransponder(), 0u) << "a manual lap maps no transponder to the car";
    EXPECT_EQ(laps, (std::vector<LapSeen>{{1, 0, 0}, {1, 0, 1}}));
    audio->Start();
    Played();
    device.Clear();
    // Index 5 has no driver in a race of two.
    counter->AddManualLap(5, 2000);
    EXPECT_EQ(Played(), Names{"BeepLapInvalid.wav"});
}

TEST_F(LapCounterPassingTest, ManualLapsOfAManualRaceUseTheCarNumberAsTransponder)
{
    BookRace(2, false);
    settings.SetLapCounterType(eDecoderNone);
    StartRace();
    // The race has no decoder, and still the first call starts the car and the second counts a
    // lap, as with passings.
    counter->AddManualLap(0, 300);
    counter->AddManualLap(0, 1300);
    EXPECT_EQ(Entry(1)->GetLaps(), 1);
    EXPECT_EQ(rig.controller->GetClient(), TimingHardwareControllerClient_Race) << "reserved, not connected";
    EXPECT_EQ(rig.controller->GetState(), TimingHardwareControllerState_Reserved);
}

TEST_F(LapCounterPassingTest, TheLastRunningCarFinishingEndsTheRaceThoughOthersNeverCrossed)
{
    BookRace(3);
    StartRace(eStartRolling, Seconds(60));
    Pass(Transponder(1), 100);
    Pass(Transponder(2), 200);
    // 61 s after its own start the car is past the 60 s length and finishes. Car 2 still runs, so
    // the race goes on.
    Pass(Transponder(1), 6200);
    EXPECT_EQ(raceTimer.allFinished, 0);
    Pass(Transponder(2), 6300);
    // Car 3 never started and therefore does not count as running.
    EXPECT_EQ(raceTimer.allFinished, 1);
    EXPECT_EQ(counter->GetRunningCount(), 0);
}

TEST_F(LapCounterPassingTest, OverdueCarsFinishOnTheClock)
{
    BookRace(2);
    StartRace(eStartRolling, Seconds(60));
    Pass(Transponder(1), 0);
    Pass(Transponder(2), 0);
    Pass(Transponder(1), 5000);
    raceTimer.Lock();
    // The result is the number of cars finished by this call alone. At 81 s car 1 is at 31 s
    // without a lap and still not overdue, and car 2 is not counted again.
    EXPECT_EQ(counter->FinishOverdueCars(70), 1); // car 2: 70 s without a lap, car 1 only 20 s
    EXPECT_EQ(counter->FinishOverdueCars(81), 0);
    raceTimer.Unlock();
}

TEST_F(LapCounterPassingTest, AssignTransponderRefusesEveryCaseWithCode66AndChangesNothing)
{
    BookRace(3);
    StartRace();
    Pass(4242, 100);
    Pass(Transponder(2), 150);
    struct Case
    {
        uint32_t transponder;
        int16_t member;
    };
    // As the race timer calls it: under its own lock.
    auto assign = [this](uint32_t transponder, int16_t member) {
        raceTimer.Lock();
        // The exception is caught inside, so the unlock below is reached in the refused cases too.
        Raised raised = RaisedBy([&] { counter->AssignTransponder(transponder, member); });
        raceTimer.Unlock();
        return raised;
    };
    // not seen; a booked driver's; driver not in the race; driver already crossed the loop
    for (Case c : {Case{5555, 1}, Case{Transponder(2), 1}, Case{4242, 9}, Case{4242, 2}}) {
        SCOPED_TRACE(std::to_string(c.transponder) + " to " + std::to_string(c.member));
        // The whole table is compared as text, so a change to laps, order, gaps or predictions of
        // a car would show.
        std::vector<std::string> before = Table();
        EXPECT_EQ(assign(c.transponder, c.member), (Raised{66, "Cannot assign the transponder to the driver."}));
        EXPECT_EQ(Table(), before);
    }
    // Gives the unknown entry a lap before it is assigned. The lap moves to driver 3 with the
    // transponder, and later passings carry on from it.
    Pass(4242, 2100);
    EXPECT_EQ(assign(4242, 3), Raised{});
    std::vector<DriverRaceData> unknown;
    counter->GetUnknownTransponders(unknown);
    EXPECT_TRUE(unknown.empty());
    EXPECT_EQ(Entry(3)->GetLaps(), 1);
    EXPECT_EQ(Entry(3)->GetTransponder(), 4242u);
    Pass(4242, 4100);
    EXPECT_EQ(Entry(3)->GetLaps(), 2);
    // The hook now reports the driver's car index 2 in place of 255.
    EXPECT_EQ(laps.back(), (LapSeen{2, 4242, 2}));
}

TEST_F(LapCounterPassingTest, SixCarStandingsAfterEachPassing)
{
    BookRace(6);
    for (int m = 1; m <= 6; ++m) // earlier results: member m ran 10 laps in 300 s + m
        GiveResult(m, 10, 30000 + 100 * m);
    StartRace(eStartGrid, Seconds(300), 5);
    struct Step
    {
        int member;
        // Times need not rise from step to step. Car 2's 30.30 s arrives after car 1's 31.00 s and
        // still goes in front of it, which shrinks car 1's gap from 1.00 to 0.70.
        uint32_t time;
        std::vector<std::string> table;
    };
    // Grid start with the loop behind the grid: every first crossing is a lap from the signal and
    // no first lap is anyone's fastest. Earlier results: 10 laps in 301.00 s to 306.00 s. A car behind
    // every earlier result is predicted last of the six, never a seventh place.
    const std::vector<Step> steps = {
        {3, 3000, {"3 1 - P1", "1 0 + 0.00 ", "2 0 + 0.00 ", "4 0 + 0.00 ", "5 0 + 0.00 ", "6 0 + 0.00 "}},
        {1, 3100, {"3 1 - P1", "1 1 + 1.00 P6", "2 0 + 0.00 ", "4 0 + 0.00 ", "5 0 + 0.00 ", "6 0 + 0.00 "}},
        {2, 3030, {"3 1 - P1", "2 1 + 0.30 P4", "1 1 + 0.70 P6", "4 0 + 0.00 ", "5 0 + 0.00 ", "6 0 + 0.00 "}},
        {3, 6000, {"3 2 - P1", "2 1 + 0.30 P4", "1 1 + 0.70 P6", "4 0 + 0.00 ", "5 0 + 0.00 ", "6 0 + 0.00 "}},
        {2, 6020, {"3 2 - P1", "2 2 + 0.20 P2", "1 1 + 0.70 P6", "4 0 + 0.00 ", "5 0 + 0.00 ", "6 0 + 0.00 "}},
        {5, 6500, {"3 2 - P1", "2 2 + 0.20 P2", "1 1 + 0.70 P6", "5 1 + 34.00 P6", "4 0 + 0.00 ", "6 0 + 0.00 "}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.member) + "@" + std::to_string(step.time));
        Pass(Transponder(step.member), step.time);
        // Gaps compare two cars at the last lap both have done: when car 3 starts its third lap,
        // car 2 keeps its 0.30 from lap one. On predictions, 30.00 s a lap makes 300.00 s for ten
        // laps, ahead of the best earlier 301.00 s, and gives P1; car 2's average of 30.10 s makes
        // exactly 301.00 s and gives P2.
        EXPECT_EQ(Table(), step.table);
    }
    std::vector<DriverRaceData> standings = Standings();
    EXPECT_EQ(standings[0].GetFastestLap(), 3000u);
    // Car 2's second lap, 6020 - 3030. Car 1 has only its first lap and so no fastest lap yet.
    EXPECT_EQ(standings[1].GetFastestLap(), 2990u);
    EXPECT_EQ(standings[2].GetFastestLap(), 0u);
    // Manual laps count like passings of source 2.
    counter->AddManualLap(5, 6600);
    EXPECT_EQ(Table(), (std::vector<std::string>{"3 2 - P1", "2 2 + 0.20 P2", "1 1 + 0.70 P6", "5 1 + 34.00 P6",
                                                 "6 1 + 1.00 P6", "4 0 + 0.00 "}));
}

TEST_F(LapCounterPassingTest, ALapRacesPredictedTimeFollowsTheLeaderAsTheLeadChanges)
{
    BookRace(3);
    StartRace(eStartRolling, Laps(20), 1);
    // Car 1 leads with 30 s laps, then car 2 passes it with 20 s laps, then car 3 with laps that
    // slow down, so the leader's average changes while it stays in front.
    const std::vector<std::pair<int, uint32_t>> passings = {{1, 0},    {2, 0},    {3, 0},    {1, 3000}, {2, 2000},
                                                            {2, 4000}, {1, 6000}, {3, 1000}, {3, 2200}, {3, 3500},
                                                            {2, 6000}, {3, 4900}, {1, 9000}, {3, 6400}};
    for (const auto& [member, time] : passings) {
        Pass(Transponder(member), time);
        std::vector<DriverRaceData> standings = Standings();
        SCOPED_TRACE(std::to_string(member) + "@" + std::to_string(time));
        // The prediction is the leader's average lap times the 20 laps. When car 3 takes the lead
        // with two laps in 22.00 s, the average is 1100 and the prediction 22000, and it must be
        // right after each passing, not just at the end.
        EXPECT_EQ(predictor.GetPredictedRaceTime(), static_cast<uint32_t>(standings[0].GetAverageLap() * 20));
    }
    EXPECT_EQ(Standings()[0].GetCarIndex(), 2);
    EXPECT_EQ(predictor.GetPredictedRaceTime(), 25600u); // 5 laps in 64 s
}

TEST_F(LapCounterPassingTest, TheHeatBoardReadsTheRunningOrder)
{
    BookRace(3);
    StartRace();
    Pass(Transponder(2), 100);
    Pass(Transponder(2), 2100);
    Pass(Transponder(3), 200);
    std::vector<std::string> read;
    counter->ReadStandings([&](const RaceStanding& standing) {
        read.push_back(std::to_string(standing.carSlot) + "/" + std::to_string(standing.laps) + "/" +
                       std::to_string(standing.improved));
        // Answering false after the second car ends the reading, so car 1, which has not started,
        // is not handed over.
        return read.size() < 2;
    });
    EXPECT_EQ(read, (std::vector<std::string>{"1/1/1", "2/0/0"})) << "no earlier result: any lap improves";
}

// The lap cue: improving, not improving, and always the improving beep in a final.
struct CueCase
{
    uint8_t roundType;
    uint32_t lapTime;
    const char* sound;
};

// Named in the test list as text, not as the struct's raw bytes.
void PrintTo(const CueCase& cue, std::ostream* out)
{
    *out << "round type " << int(cue.roundType) << ", lap " << cue.lapTime << " -> " << cue.sound;
}

class LapCounterCueTest : public LapCounterPassingTest, public ::testing::WithParamInterface<CueCase>
{
};

TEST_P(LapCounterCueTest, TheLapBeepSaysWhetherTheCarIsOnCourseToImprove)
{
    BookRace(1);
    GiveResult(1, 10, 30000); // 30 s laps earlier
    std::vector<Driver*> drivers;
    meeting.GetDriversOfRace(drivers, 0);
    uint8_t carToGrid[LapCounter::cMaxCars] = {};
    // Set up directly, because the round type is what changes from case to case.
    counter->SetUpRace(0, 0, Seconds(300), 5, 30, 0, 3, eStartRolling, GetParam().roundType, carToGrid, drivers);
    counter->Connect();
    counter->Start([](const DriverRaceData&) {});
    Pass(Transponder(1), 100);
    audio->Start();
    Played();
    device.Clear();
    // Counted from the first crossing at 100, so the lap is exactly as long as the case says.
    Pass(Transponder(1), 100 + GetParam().lapTime);
    EXPECT_EQ(Played(), Names{GetParam().sound});
}

// The earlier result averages 30 s a lap: 29 s is on course to beat it and 31 s is not. The third
// case repeats the 31 s in a final, where the cue is the improving one all the same.
INSTANTIATE_TEST_SUITE_P(Cases, LapCounterCueTest,
                         ::testing::Values(CueCase{eQualifyingRound, 2900, "BeepLapImprove.wav"},
                                           CueCase{eQualifyingRound, 3100, "BeepLapNotImprove.wav"},
                                           CueCase{eFinalRound, 3100, "BeepLapImprove.wav"}));
} // namespace
