// The lap counter between its threads: passings from the decoder port's receive thread, the race
// clock finishing overdue cars and reading standings under "RaceTimerMutex", and a display reading
// standings. Run under ThreadSanitizer; the race timer of the fixture checks the lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "LapCounterTestSupport.h"
#include "RaceScript.h"

namespace {

class LapCounterThreadsTest : public LapCounterTest
{
};

TEST_F(LapCounterThreadsTest, EveryPathTakesRaceTimerMutexBeforeLapCounterMutexAndReleasesBoth)
{
    BookRace(2);
    SetUpRace();
    counter->Connect();
    const Mutex& lapCounterMutex = counter->GetMutex();
    auto released = [&] { return lapCounterMutex.GetOwner() == 0 && raceTimer.GetMutex().GetOwner() == 0; };

    Pass(Transponder(1), 100); // dropped: not started
    EXPECT_TRUE(released());
    counter->Start([this](const DriverRaceData&) { raceTimer.CheckBothHeld("the lap hook"); });
    Pass(Transponder(1), 100);  // first crossing
    Pass(Transponder(1), 2100); // a lap
    Pass(Transponder(1), 2150); // refused: code 4
    Pass(777, 2200);            // an unknown transponder
    counter->AddManualLap(1, 3000);
    counter->AddManualLap(9, 3000); // no such car: code 2
    EXPECT_TRUE(released());
    EXPECT_EQ(raceTimer.locks, 8) << "set-up and seven passings and manual laps, each through the race timer";
    EXPECT_EQ(raceTimer.Faults(), std::vector<std::string>{});
}

TEST_F(LapCounterThreadsTest, PassingsFromThePortClockAndDisplayThreadsTogether)
{
    constexpr int cCars = 6;
    constexpr int cLaps = 15;
    BookRace(cCars);
    SetUpRace(eStartRolling, Seconds(600), 1);
    audio->Start();
    std::mutex seenLock;
    std::condition_variable seenChanged;
    size_t seen = 0;
    counter->Connect();
    counter->Start([&](const DriverRaceData&) {
        raceTimer.CheckBothHeld("the lap hook");
        std::lock_guard<std::mutex> lock(seenLock);
        ++seen;
        seenChanged.notify_all();
    });

    std::atomic<bool> stop{false};
    std::atomic<int> clockRounds{0};
    std::atomic<int> displayRounds{0};
    std::thread clockThread([&] {
        std::vector<DriverRaceData> standings;
        while (!stop) {
            raceTimer.Lock();
            counter->FinishOverdueCars(1);
            standings.clear();
            counter->GetStandings(standings);
            raceTimer.Unlock();
            ++clockRounds;
        }
    });
    std::thread displayThread([&] {
        while (!stop) {
            std::vector<DriverRaceData> standings;
            counter->GetStandings(standings);
            char text[100];
            for (const DriverRaceData& entry : standings) {
                entry.GetCarText(text, sizeof(text));
                entry.GetDriverName(text, sizeof(text));
                entry.GetPredictedPositionText(text, sizeof(text));
            }
            int shown = 0;
            counter->ReadStandings([&](const RaceStanding&) { return ++shown < 10; });
            ++displayRounds;
        }
    });

    for (int lap = 0; lap <= cLaps; ++lap)
        for (int car = 1; car <= cCars; ++car)
            rig.simulator->SendPassing(
                {static_cast<int32_t>(Transponder(car)), static_cast<uint32_t>(lap * 3000 + car * 10), 50, 3});
    {
        std::unique_lock<std::mutex> lock(seenLock);
        EXPECT_TRUE(seenChanged.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return seen == static_cast<size_t>((cLaps + 1) * cCars); }))
            << seen << " passings counted";
    }
    stop = true;
    clockThread.join();
    displayThread.join();

    std::vector<DriverRaceData> standings = Standings();
    ASSERT_EQ(standings.size(), static_cast<size_t>(cCars));
    for (const DriverRaceData& entry : standings)
        EXPECT_EQ(entry.GetLaps(), cLaps) << "car " << int(entry.GetCarIndex());
    EXPECT_EQ(standings[0].GetCarIndex(), 0);
    EXPECT_GT(clockRounds, 0);
    EXPECT_GT(displayRounds, 0);
}
} // namespace
