/*
 * Checks the broadcast manager while several threads use it at once. An event posted to the
 * display manager is delivered by its worker through the broadcast sink, may wait there for the
 * GUI thread, and then becomes requests in the manager's queue, whose own worker calls the fake
 * library. Where a test waits for several of these stages it does so in that order, because an
 * earlier stage can still add work to a later one. The results are read from the manager's live
 * state and from the requests the fake recorded.
 */
#include "ManagerFixture.h"
#include "Platform/PlatformTime.h"
#include "ResultsOutput/VantorResultsOutput.h"
#include "Timing/DisplayManager.h"
#include "support/TestVisualThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <string>
#include <thread>

using namespace VantorDll;

namespace {
class BroadcastThreadsTest : public ManagerFixture
{
protected:
    // Members 7 and 8 are booked in cars 1 and 2.
    void SetCars(const std::vector<int16_t>& members)
    {
        // Member 7 gives 0 and member 8 gives 1 for both values, wherever they stand in the list.
        // The order of the list is the standing, and the tests look for it in the requests.
        std::vector<DriverRaceData> cars;
        for (int16_t member : members)
            cars.emplace_back(member, static_cast<uint8_t>(member - 7), static_cast<uint8_t>(member - 7));
        SetStandings(std::move(cars));
    }
    static std::vector<int32_t> ArchiveNumbers(const SetLiveRaceResultsRequest& request)
    {
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < request.DriverRaceResults.GetSize(); ++i)
            numbers.push_back(request.DriverRaceResults[i].ArchiveNumber);
        return numbers;
    }
};

// Plays the GUI thread's queue: what the sink hands over waits until the test runs it.
class GuiQueue
{
public:
    // The returned function keeps a pointer to this queue, so the queue must outlive the sink that
    // holds the function.
    BroadcastPoster Poster()
    {
        return [this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_work.push_back(std::move(work));
        };
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_work.size();
    }
    void RunOne()
    {
        // The entry is taken out under the lock but run after its release, so the work itself or
        // another thread can post meanwhile without blocking on m_lock.
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ASSERT_FALSE(m_work.empty());
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_work;
};

std::vector<uint8_t> NoStartOrder()
{
    return std::vector<uint8_t>(cStartOrderSize, 255);
}

TEST_F(BroadcastThreadsTest, ALiveEventRunsWhileTheServiceIsCreatingTheMeeting)
{
    // Logged in, but the meeting cannot be created yet.
    meeting.SetDescription("");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Meeting needs a description");
    meeting.SetDescription("Club Meeting");

    // Closed only after the first attempt has logged in, so the second one goes on to
    // CreateMeeting and is held there until Open.
    fake.Close();
    std::thread gui([&] { EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), ""); });
    ASSERT_TRUE(fake.WaitUntilHeld());
    ASSERT_EQ(fake.Operations().back(), "CreateMeeting");

    // The dispatcher's thread: its event must not wait for the meeting to be created.
    auto live = std::async(std::launch::async, [&] { manager->LiveRaceSwitched(0, 0); });
    // If the event is blocked, the failure is recorded and the test goes on, because Open must
    // release the threads before they can be joined.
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
    // The library table holds plain function pointers, so the wrapper cannot capture anything and
    // reaches the test's data through statics. These outlive the test and are therefore set again
    // on every run.
    static std::atomic<const Mutex*> s_mutex;
    static std::atomic<int>* s_held;
    static void (*s_send)(const SetLiveRaceResultsRequest*, Response*);
    s_mutex = nullptr;
    s_held = &heldBySender;
    // Saved before the entry is overwritten; read afterwards, it would make the wrapper call
    // itself.
    s_send = table.SetLiveRaceResults;
    table.SetLiveRaceResults = [](const SetLiveRaceResultsRequest* request, Response* response) {
        const Mutex* mutex = s_mutex.load();
        // Counts only a mutex held by the sending thread itself; a producer may well hold it at
        // the same moment.
        if (mutex && mutex->GetOwner() == GetCurrentThreadId())
            ++*s_held;
        s_send(request, response);
    };
    manager.reset();
    auto deps = Dependencies();
    deps.library = table;
    manager = std::make_unique<VantorManager>(deps);
    // Until this line the wrapper sees null and only forwards, since the mutex belongs to the
    // manager that has just been built.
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
    // Called after both producers are joined, so its live results are the last to be queued.
    manager->LiveRaceFinished();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(heldBySender.load(), 0);
    // Published results are not merged as waiting live results are: 20 calls give 20 requests.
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
    // The second argument is a round index: the manager reports it as 1, while the request carries
    // the one-based round number 2.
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

TEST_F(BroadcastThreadsTest, LiveEventsWaitForTheGuiThreadInOrderAndResultsInARowGoOutOnceWithTheLatestCars)
{
    Connect();
    GuiQueue gui;
    DisplayManager display;
    display.SetBroadcastSink(MakeVantorBroadcastSink(*manager, gui.Poster()));
    const size_t sentBefore = fake.Operations().size();

    SetCars({7});
    display.PostLiveRaceSwitched(0, 1, NoStartOrder().data());
    display.PostRaceStateOrTime(RaceDisplayState_Racing, 12);
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    // Three changes in a row leave one entry waiting. It reads the standings when it runs, not
    // when it was posted, so the cars sent are the latest, {8, 7}, and not {7}.
    for (const std::vector<int16_t>& cars : std::vector<std::vector<int16_t>>{{7}, {7, 8}, {8, 7}}) {
        SetCars(cars);
        display.PostLiveResultsChanged(0, 0);
        ASSERT_TRUE(display.WaitUntilIdle(10000));
    }
    SetCars({8, 7});
    display.PostRaceFinished();
    ASSERT_TRUE(display.WaitUntilIdle(10000));

    // The worker made no request: everything that reads the meeting waits for the GUI thread.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fake.Operations().size(), sentBefore);
    EXPECT_EQ(manager->GetLiveRound(), 0);
    ASSERT_EQ(gui.Size(), 4u) << "switched, state, one results change, finished";

    // Leaves the finished event waiting, so the running race's results can be checked before any
    // with lap times go out.
    for (int i = 0; i < 3; ++i)
        gui.RunOne();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(manager->GetLiveRound(), 1);
    EXPECT_EQ(manager->GetLiveClockTime(), 12u);
    auto results = fake.Requests<SetLiveRaceResultsRequest>("SetLiveRaceResults");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(ArchiveNumbers(*results.back()), (std::vector<int32_t>{8, 7}));
    EXPECT_FALSE(results.back()->LapTimesAreProvided);

    gui.RunOne();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(manager->GetLiveRaceState(), eVantorFinished);
    EXPECT_TRUE(fake.Requests<SetLiveRaceResultsRequest>("SetLiveRaceResults").back()->LapTimesAreProvided);

    // A results change after another event is a new hand-over, not folded into an earlier one.
    display.PostRaceStateOrTime(RaceDisplayState_Finishing, 20);
    display.PostLiveResultsChanged(0, 0);
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    EXPECT_EQ(gui.Size(), 2u);
    gui.RunOne();
    gui.RunOne();
    display.Shutdown();
}

TEST_F(BroadcastThreadsTest, TheGuiThreadBooksAndRenamesWhileTheWorkerReportsTheRace)
{
    Connect();
    // The test's own thread plays the GUI thread here: it books and renames between calls to Pump,
    // so those changes do not overlap with the hand-overs that Pump runs.
    TestVisualThread gui;
    DisplayManager display;
    display.SetBroadcastSink(MakeVantorBroadcastSink(*manager));
    SetCars({7, 8});

    // The race clock's side: events at the track's pace, none of them waiting for the GUI.
    std::atomic<bool> clockDone{false};
    std::thread clock([&] {
        for (int32_t second = 0; second < 60; ++second) {
            if (second % 20 == 0)
                display.PostLiveRaceSwitched(0, 0, NoStartOrder().data());
            display.PostRaceStateOrTime(RaceDisplayState_Racing, second);
            display.PostLiveResultsChanged(0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clockDone = true;
    });
    // The GUI thread's side: the driver list grows and a member is renamed between hand-overs.
    for (uint16_t number = 20; number < 30; ++number) {
        AddMember(number, ("Late " + std::to_string(number)).c_str(), 2);
        // Only member 20 is booked into the race, beside 7 and 8, which gives the 3 race slots
        // expected at the end. The others get 255 and appear in the driver list alone.
        Book(number, number == 20 ? 0 : 255, number == 20 ? 2 : 255);
        GetArchive().GetMember(7).SetName(("Ann " + std::to_string(number)).c_str());
        gui.Pump();
    }
    while (!clockDone)
        gui.Pump();
    clock.join();
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    // One more switch after the last booking and rename, so the requests checked below are built
    // from the final data.
    display.PostLiveRaceSwitched(0, 0, NoStartOrder().data());
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    ASSERT_TRUE(gui.Drain());
    ASSERT_TRUE(Idle());
    display.Shutdown();

    auto configuration = fake.Requests<ConfigureMeetingRequest>("ConfigureMeeting").back();
    // Members 7 and 8 from the fixture plus the ten numbered 20 to 29.
    ASSERT_EQ(configuration->Drivers.GetSize(), 12);
    std::vector<std::string> names;
    for (int32_t i = 0; i < configuration->Drivers.GetSize(); ++i)
        names.push_back(configuration->Drivers[i].Name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Ann 29"), names.end());
    auto live = fake.Requests<ConfigureLiveRaceRequest>("ConfigureLiveRace").back();
    EXPECT_EQ(live->RaceConfig.RaceSlots.GetSize(), 3) << "the late entry booked into the race is sent";
}
} // namespace
