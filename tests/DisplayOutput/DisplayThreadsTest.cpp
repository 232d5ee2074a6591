// The refresher and the requests draw the same pages from two threads: the refresher runs every
// 2026 ms on the clock, survives a failing refresh, and every frame is drawn holding the
// controller's mutex before the output's.
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "DisplayOutput/DisplayRefresher.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayTestSupport.h"
#include "Platform/PlatformTime.h"
#include "support/FreshMeeting.h"
#include "support/ManualClock.h"
#include "support/TestVisualThread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {
class ThrowingRaceSource : public FakeRaceSource
{
public:
    std::atomic<bool> fail{false};
    void GetStandings(std::vector<DriverRaceData>& out) override
    {
        if (fail)
            throw KVTException(77);
        FakeRaceSource::GetStandings(out);
    }
};

class DisplayThreadsTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
        displays->Add("Big", 1280, 1024);
        Settings::Get().SetRaceDisplayDevice("Big");
        for (int i = 0; i < 20; ++i)
            source->cars.push_back(MakeCar(0, static_cast<uint8_t>(i), 100 + i, 8, 2000 + i));
    }
    void TearDown() override
    {
        refresher.Stop();
        Settings::Get().SetRaceDisplayDevice("");
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }
    // Lets the refresher reach its wait, then moves the clock on to its next round.
    void NextRound()
    {
        ASSERT_TRUE(clock.WaitForWaiters(1));
        clock.Advance(DisplayRefresher::cRefreshIntervalMs);
    }

    ManualClock clock;
    InstalledDisplays installed;
    std::shared_ptr<RecordingDisplays> displays = installed.displays;
    ThrowingRaceSource* source = new ThrowingRaceSource;
    RaceDisplayController race{Settings::Get(), std::unique_ptr<RaceDisplaySource>(source),
                               [this] { refresher.Start(); }};
    PracticeDisplayController practice{Settings::Get(), nullptr, [this] { refresher.Start(); }};
    DisplayRefresher refresher{practice, race};
};

TEST_F(DisplayThreadsTest, TheFirstFrameStartsTheRefresherWhichRedrawsEvery2026Ms)
{
    EXPECT_FALSE(refresher.IsRunning());
    race.LiveRaceSwitched(0);
    EXPECT_TRUE(refresher.IsRunning());
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(refresher.GetRounds(), 1u);
    size_t frames = displays->FrameCount();
    EXPECT_EQ(frames, 2u); // the switch's and the refresher's first

    clock.Advance(DisplayRefresher::cRefreshIntervalMs - 1);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(displays->FrameCount(), frames);
    clock.Advance(1);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(displays->FrameCount(), frames + 1);

    // A failing refresh is traced and the next round comes all the same.
    source->fail = true;
    clock.Advance(DisplayRefresher::cRefreshIntervalMs);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    source->fail = false;
    NextRound();
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(refresher.GetRounds(), 4u);
    // The failed frame was ended (and shown as far as it got); the next is whole.
    EXPECT_EQ(displays->FrameCount(), frames + 3);
    EXPECT_NE(displays->LastFrame().Find("Transponder 119"), nullptr);
    EXPECT_EQ(displays->LivePages(), 0);
}

TEST_F(DisplayThreadsTest, RequestsAndRefresherTakeTurnsControllerMutexFirst)
{
    std::atomic<int> outOfOrder{0};
    displays->onPresent = [&] {
        // On the drawing thread, inside the frame: the output's mutex is held, so must the controller's be.
        Mutex& controller = race.GetMutex();
        Mutex& output = race.GetOutput()->GetMutex();
        if (controller.GetOwner() != GetCurrentThreadId() || output.GetOwner() != GetCurrentThreadId() ||
            controller.GetLockCount() < 1)
            ++outOfOrder;
    };
    race.LiveRaceSwitched(0);
    constexpr int cRequests = 60;
    std::thread requests([&] {
        for (int i = 0; i < cRequests; ++i) {
            race.LiveResultsChanged(static_cast<uint8_t>(i % 20), 100 + i % 20);
            race.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, i + 1);
        }
    });
    for (int round = 0; round < 10; ++round)
        NextRound();
    requests.join();
    ASSERT_TRUE(clock.WaitForWaiters(1));

    EXPECT_EQ(outOfOrder, 0);
    // The switch, two per request pair (results and clock; the first racing tick draws twice) and
    // one per refresher round.
    EXPECT_EQ(displays->FrameCount(), 1u + 2 * cRequests + 1 + refresher.GetRounds());
    EXPECT_EQ(race.GetMutex().GetLockCount(), 0);
}
using DisplayOwnerTest = FreshMeetingTest;

TEST_F(DisplayOwnerTest, TheProgramsRacePageReadsTheNextRaceOnTheGuiThreadThatRenamesAndBooks)
{
    Settings::Get().SetRaceDisplayDevice("");
    meeting.SetQualifyingRounds(2);
    AddMember(7, "Ann", 0);
    Book(7, 0, 0);
    TestVisualThread gui;
    RaceDisplayController& controller = RaceDisplayController::Get();

    // The display manager's side: second 30 of a race asks for the next race, again and again.
    std::atomic<bool> displayDone{false};
    std::thread display([&] {
        for (int i = 0; i < 50; ++i) {
            controller.LiveRaceSwitched(0);
            controller.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        displayDone = true;
    });
    // The GUI thread's side: the race's class is renamed and late entries join the race.
    for (uint16_t number = 20; number < 30; ++number) {
        GetArchive().GetClass(0).SetName(("Buggy " + std::to_string(number)).c_str());
        AddMember(number, ("Late " + std::to_string(number)).c_str(), 0);
        Book(number, 0, static_cast<uint8_t>(number - 19));
        gui.Pump();
    }
    while (!displayDone)
        gui.Pump();
    display.join();
    ASSERT_TRUE(gui.Drain());

    controller.LiveRaceSwitched(0);
    controller.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    EXPECT_EQ(controller.GetNextUpText(), "") << "worked out on the GUI thread, not the caller's";
    ASSERT_TRUE(gui.Drain());
    EXPECT_EQ(controller.GetNextUpText(), "Next Up:  Race 1 - Buggy 29");
    controller.LiveRaceSwitched(RaceDisplayController::cNoRace);
}
} // namespace
