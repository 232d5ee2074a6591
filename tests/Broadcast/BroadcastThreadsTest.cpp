#include "ManagerFixture.h"
#include "Platform/PlatformTime.h"
#include "ResultsOutput/VantorResultsOutput.h"
#include "Timing/DisplayManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace VantorDll;

namespace {
class BroadcastThreadsTest : public ManagerFixture
{
};

TEST_F(BroadcastThreadsTest, ALiveEventRunsWhileTheServiceIsCreatingTheMeeting)
{
    // Logged in, but the meeting cannot be created yet.
    meeting.SetDescription("");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Meeting needs a description");
    meeting.SetDescription("Club Meeting");

    fake.Close();
    std::thread gui([&] { EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), ""); });
    ASSERT_TRUE(fake.WaitUntilHeld());
    ASSERT_EQ(fake.Operations().back(), "CreateMeeting");

    // The dispatcher's thread: its event must not wait for the meeting to be created.
    auto live = std::async(std::launch::async, [&] { manager->LiveRaceSwitched(0, 0); });
    EXPECT_EQ(live.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(manager->GetLiveRace(), 0);

    fake.Open();
    gui.join();
    live.get();
    EXPECT_TRUE(manager->IsConnected());
}

TEST_F(BroadcastThreadsTest, ProducersOnThreeThreadsAndTheWorkerKeepTheLockOrder)
{
    standings.emplace_back(7, 0, 0);
    Connect();
    manager->LiveRaceSwitched(0, 0);

    // The worker never holds the manager's mutex while it sends.
    std::atomic<int> heldBySender{0};
    VantorLibrary table = fake.Table();
    static std::atomic<const Mutex*> s_mutex;
    static std::atomic<int>* s_held;
    static void (*s_send)(const SetLiveRaceResultsRequest*, Response*);
    s_mutex = nullptr;
    s_held = &heldBySender;
    s_send = table.SetLiveRaceResults;
    table.SetLiveRaceResults = [](const SetLiveRaceResultsRequest* request, Response* response) {
        const Mutex* mutex = s_mutex.load();
        if (mutex && mutex->GetOwner() == GetCurrentThreadId())
            ++*s_held;
        s_send(request, response);
    };
    manager.reset();
    auto deps = Dependencies();
    deps.library = table;
    manager = std::make_unique<VantorManager>(deps);
    s_mutex = &manager->GetMutex();
    Connect();
    manager->LiveRaceSwitched(0, 0);

    std::thread display([&] {
        for (uint32_t second = 0; second < 100; ++second) {
            manager->LiveRaceStateOrTimeChanged(3, second);
            manager->LiveResultsChanged();
        }
    });
    std::thread timer([&] {
        std::vector<::Driver*> drivers;
        meeting.GetDriversOfRace(drivers, 0);
        DriverList list;
        list.GetDrivers() = drivers;
        for (int i = 0; i < 20; ++i)
            manager->SendRaceResult(list, 0, 0);
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(manager->IsConnected());
    display.join();
    timer.join();
    manager->LiveRaceFinished();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(heldBySender.load(), 0);
    EXPECT_EQ(fake.Requests<SetRaceResultsRequest>("SetRaceResults").size(), 20u);
    // The last live results are the finished race's, with lap times.
    EXPECT_TRUE(fake.Requests<SetLiveRaceResultsRequest>("SetLiveRaceResults").back()->LapTimesAreProvided);
}

TEST_F(BroadcastThreadsTest, TheDisplayManagersLiveRaceReachesTheServiceAndARefusalGoesNoFurther)
{
    standings.emplace_back(7, 0, 0);
    Connect();
    DisplayManager display;
    display.SetBroadcastSink(MakeVantorBroadcastSink(*manager));
    uint8_t startOrder[cStartOrderSize];
    std::fill(std::begin(startOrder), std::end(startOrder), 255);
    display.PostLiveRaceSwitched(255, 0, startOrder); // refused: no live race
    display.PostLiveRaceSwitched(0, 1, startOrder);
    display.PostRaceStateOrTime(RaceDisplayState_Racing, 42);
    display.PostLiveResultsChanged(0, 0);
    display.PostRaceFinished();
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    display.Shutdown();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(trace.Count("VantorManager::LiveRaceSwitched - Current live race not set"), 1u);
    EXPECT_EQ(manager->GetLiveRound(), 1);
    EXPECT_EQ(manager->GetLiveRaceState(), eVantorFinished);
    EXPECT_EQ(manager->GetLiveClockTime(), 42u);
    auto live = fake.Requests<ConfigureLiveRaceRequest>("ConfigureLiveRace");
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back()->RaceConfig.RoundNumber, 2);
    EXPECT_TRUE(fake.Requests<SetLiveRaceResultsRequest>("SetLiveRaceResults").back()->LapTimesAreProvided);
}
} // namespace
