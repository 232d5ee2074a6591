// The lap counter between its threads: passings from the decoder port's receive thread, the race
// clock finishing overdue cars and reading standings under "RaceTimerMutex", and a display reading
// standings. Run under ThreadSanitizer; the race timer of the fixture checks the lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "DisplayOutput/DisplayRefresher.h"
#include "DisplayOutput/DisplayTestSupport.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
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

// The spectator display's race page over this lap counter; the meeting's next race is not asked.
class CounterRaceSource : public RaceDisplaySource
{
public:
    explicit CounterRaceSource(LapCounter& counter) : m_counter(counter) {}
    void GetStandings(std::vector<DriverRaceData>& cars) override { m_counter.GetStandings(cars); }
    void GetNextRace(uint8_t&, uint8_t&) override { throw KVTException(77); }
    uint8_t GetCurrentRoundCount() override { return 0; }
    std::string GetRaceNameString(uint8_t) override { return {}; }

private:
    LapCounter& m_counter;
};

TEST_F(LapCounterThreadsTest, MembersEditedWhileTheRefresherDrawsAndPassingsArriveLeaveTheRaceItsNames)
{
    constexpr int cCars = 4;
    constexpr int cLaps = 12;
    BookRace(cCars);
    InstalledDisplays installed;
    installed.displays->Add("Big", 1280, 1024);
    settings.SetRaceDisplayDevice("Big");
    SetUpRace(eStartRolling, Seconds(600), 1);
    std::atomic<size_t> seen{0};
    counter->Connect();
    counter->Start([&](const DriverRaceData&) { ++seen; });

    PracticeDisplayController practice(settings, nullptr);
    RaceDisplayController race(settings, std::make_unique<CounterRaceSource>(*counter));
    race.LiveRaceSwitched(0);
    DisplayRefresher refresher(practice, race);
    refresher.Start();

    for (int lap = 0; lap <= cLaps; ++lap)
        for (int car = 1; car <= cCars; ++car)
            rig.simulator->SendPassing(
                {static_cast<int32_t>(Transponder(car)), static_cast<uint32_t>(lap * 3000 + car * 10), 50, 3});
    // This thread is the GUI's: it renames members and moves the refresher on while passings count.
    const size_t expected = static_cast<size_t>((cLaps + 1) * cCars);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t edits = 0;
    while ((seen < expected || refresher.GetRounds() < 3) && std::chrono::steady_clock::now() < deadline) {
        for (uint16_t member = 1; member <= cCars; ++member) {
            ArchiveMember& edited = GetArchive().GetMember(member);
            edited.SetName(("Renamed " + std::to_string(++edits)).c_str());
            edited.SetCarMake(static_cast<uint8_t>(edits % 2));
        }
        clock.Advance(DisplayRefresher::cRefreshIntervalMs);
        std::this_thread::yield();
    }
    refresher.Stop();
    EXPECT_EQ(seen, expected);
    EXPECT_GE(refresher.GetRounds(), 3u);
    race.Draw();
    EXPECT_NE(installed.displays->LastFrame().Find("Driver 1"), nullptr);
    for (const DriverRaceData& entry : Standings()) {
        char name[32];
        entry.GetDriverName(name, sizeof(name));
        EXPECT_EQ(std::string(name), "Driver " + std::to_string(entry.GetMemberNo()));
    }
    settings.SetRaceDisplayDevice("");
}
} // namespace

namespace {
// A late entry registered on the Archive screen while a heat runs: the GUI thread (this one) adds
// members, so the archive's member list grows and moves, while every passing is predicted on the
// port's thread. The passing path reads only what its entries copied at set-up.
TEST_F(LapCounterThreadsTest, MembersAddedOnTheGuiThreadWhilePassingsFloodIn)
{
    constexpr int cCars = 4;
    constexpr int cLaps = 150;
    BookRace(cCars);
    for (int m = 1; m <= cCars; ++m)
        GiveResult(m, 10, 30000 + 100 * m);
    SetUpRace(eStartRolling, Seconds(100000), 1);
    std::atomic<size_t> seen{0};
    counter->Connect();
    counter->Start([&](const DriverRaceData&) { ++seen; });

    const size_t expected = static_cast<size_t>((cLaps + 1) * cCars);
    constexpr uint16_t cFirstLate = 1001;
    uint16_t next = cFirstLate;
    auto addLateEntry = [&next] {
        if (next == cMaxNoOfArchiveMembers) {
            // Numbers run out: the late entries go again, and the list moves once more.
            while (next > cFirstLate)
                GetArchive().DeleteMember(--next);
        }
        GetArchive().AddMember(
            ArchiveMember(next, ("Late " + std::to_string(next)).c_str(), 0, 255, 50, 255, 255, 2000000u + next, 0, 0),
            true);
        ++next;
    };
    // A member is added after each lap's passings are sent, so the list moves while the port's
    // thread is busy with them however fast or slow the machine is; then on until all are counted.
    for (int lap = 0; lap <= cLaps; ++lap) {
        for (int car = 1; car <= cCars; ++car)
            rig.simulator->SendPassing(
                {static_cast<int32_t>(Transponder(car)), static_cast<uint32_t>(lap * 3000 + car * 10), 50, 3});
        addLateEntry();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen < expected && std::chrono::steady_clock::now() < deadline)
        addLateEntry();
    EXPECT_EQ(seen, expected);
    for (const DriverRaceData& entry : Standings()) {
        EXPECT_EQ(entry.GetLaps(), cLaps) << "member " << entry.GetMemberNo();
        EXPECT_GE(entry.GetPredictedPosition(), 0) << "member " << entry.GetMemberNo();
    }
}
} // namespace
