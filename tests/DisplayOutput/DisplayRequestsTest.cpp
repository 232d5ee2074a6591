// The controllers as the display manager's sinks: practice starting closes the race page before
// the practice page is drawn, and a display that cannot be opened skips the frames while the
// screens, heat board and broadcast are all still served.
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "DisplayOutput/DisplaySinks.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayTestSupport.h"
#include "Model/DriverPracticeData.h"
#include "support/FreshMeeting.h"

#include <atomic>

namespace {
// Drives a real display manager with both page controllers and three counting sinks attached, to
// see who is served and in what order. Requests are posted and handled apart from the caller, so a
// test posts, waits for the manager to go idle and then compares counters and recorded frames. The
// race and practice controllers share one display name from Settings, which a test must set before
// posting. Shutdown comes first when tearing down, so that no request is still running while the
// rest is undone.
class CountingRaceScreen : public IRaceScreenSink
{
public:
    // Atomic because the thread that raises it need not be the one that reads it.
    std::atomic<int> calls{0};
    void LiveRaceSwitched(uint8_t, uint8_t, const uint8_t*) override { ++calls; }
    void LiveRaceStateOrTimeChanged(RaceDisplayState, int32_t) override { ++calls; }
    void LiveResultsChanged(uint8_t, uint32_t) override { ++calls; }
    void RequestRefresh() override { ++calls; }
    void LiveRaceFinished() override { ++calls; }
};

// This interface has no refresh or finish call, so those two requests leave its count alone.
class CountingHeatBoard : public IHeatBoardSink
{
public:
    std::atomic<int> calls{0};
    void ShowRace(uint8_t, uint8_t) override { ++calls; }
    void SetClock(int32_t) override { ++calls; }
    void UpdateStandings() override { ++calls; }
};

// Hears about the finish but has no refresh call.
class CountingBroadcast : public IRaceBroadcastSink
{
public:
    std::atomic<int> calls{0};
    void LiveRaceSwitched(uint8_t, uint8_t) override { ++calls; }
    void LiveRaceStateOrTimeChanged(RaceDisplayState, int32_t) override { ++calls; }
    void LiveResultsChanged() override { ++calls; }
    void LiveRaceFinished() override { ++calls; }
};

class EmptyPractice : public PracticeDisplaySource
{
public:
    // Replaces whatever the caller's table held with a single entry.
    void GetSortedTable(std::vector<DriverPracticeData>& table) override { table = {DriverPracticeData(0, 42)}; }
    uint8_t GetSortType() override { return 2; }
    uint32_t GetMinRunGap() override { return 30; }
};

class DisplayRequestsTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
        displays->Add("Track", 800, 600);
        source->cars = {MakeCar(0, 0, 101, 3, 2000)};
        manager.SetRaceScreenSink(screen);
        manager.SetHeatBoardSink(board);
        manager.SetBroadcastSink(broadcast);
        manager.SetRaceDisplaySink(MakeRaceDisplaySink(race));
        manager.SetPracticeDisplaySink(MakePracticeDisplaySink(practice));
    }
    void TearDown() override
    {
        manager.Shutdown();
        Settings::Get().SetRaceDisplayDevice("");
        // Read after the shutdown, so assertions raised by late requests are included.
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }
    void PostRace()
    {
        uint8_t startOrder[cStartOrderSize];
        std::fill(std::begin(startOrder), std::end(startOrder), 255);
        manager.PostLiveRaceSwitched(0, 0, startOrder);
        manager.PostRaceStateOrTime(RaceDisplayState_Racing, 1);
        // Index 0 and transponder 101 match the single car set up above.
        manager.PostLiveResultsChanged(0, 101);
    }

    InstalledDisplays installed;
    std::shared_ptr<RecordingDisplays> displays = installed.displays;
    // The race controller owns this object; the raw pointer stays usable as long as the controller
    // lives. It must be declared before the controller, whose initialiser takes it.
    FakeRaceSource* source = new FakeRaceSource;
    RaceDisplayController race{Settings::Get(), std::unique_ptr<RaceDisplaySource>(source)};
    PracticeDisplayController practice{Settings::Get(), std::make_unique<EmptyPractice>()};
    std::shared_ptr<CountingRaceScreen> screen = std::make_shared<CountingRaceScreen>();
    std::shared_ptr<CountingHeatBoard> board = std::make_shared<CountingHeatBoard>();
    std::shared_ptr<CountingBroadcast> broadcast = std::make_shared<CountingBroadcast>();
    // Declared last and so destroyed first, before the controllers that its sinks refer to.
    DisplayManager manager;
};

TEST_F(DisplayRequestsTest, PracticeStartingClosesTheRacePageBeforeDrawingThePracticePage)
{
    Settings::Get().SetRaceDisplayDevice("Track");
    PostRace();
    manager.PostPracticeStarted();
    // A race tick arriving after practice has started must not bring the race page back.
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 2);
    ASSERT_TRUE(manager.WaitUntilIdle(10000));

    std::vector<ShownFrame> frames = displays->Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back().Texts().front(), "Practice Results");
    // Writing i + 1 < size avoids subtracting from an unsigned size. The loop demands that the
    // practice page appears once only, as the last frame.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        EXPECT_NE(frames[i].Texts().front(), "Practice Results") << "frame " << i;
    EXPECT_FALSE(race.IsOpen());
    EXPECT_TRUE(practice.IsOpen());
}

TEST_F(DisplayRequestsTest, AMissingDisplaySkipsFramesAndServesTheOthers)
{
    // No display of this name was added, so opening it fails.
    Settings::Get().SetRaceDisplayDevice("Gone");
    PostRace();
    manager.PostRaceRefresh();
    manager.PostRaceFinished();
    ASSERT_TRUE(manager.WaitUntilIdle(10000));
    EXPECT_EQ(displays->FrameCount(), 0u);
    // Shows that the frames were skipped after real attempts to open the display, not because
    // nobody tried.
    EXPECT_GT(displays->Opens(), 0);
    // Three requests from PostRace plus the refresh and the finish make 5; the heat board gets
    // only the first three, and the broadcast those and the finish.
    EXPECT_EQ(screen->calls, 5);
    EXPECT_EQ(board->calls, 3);
    EXPECT_EQ(broadcast->calls, 4);
}
} // namespace
