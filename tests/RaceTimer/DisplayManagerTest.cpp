// The display manager's dispatch: which sinks each request reaches and in what order, failures
// of one sink, practice running, missing sinks, order across posting threads and slow sinks.
#include "Timing/DisplayManager.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Timing/DriverRaceData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Limit in milliseconds for the waits on the worker. The waits return as soon as their condition
// holds, so the full time passes only in a run that is going to fail.
constexpr uint32_t cWaitMs = 5000;

// One log of every sink call, in the order the worker made them. A call named in failOn raises.
class CallLog
{
public:
    // Records the call before comparing it with failOn, so a call that raises still shows in the
    // log. The inner block lets go of the lock before the throw.
    void Add(const std::string& call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(call);
        }
        // failOn is read outside the lock, so a test must set it before it posts the request that
        // leads here.
        if (call == failOn)
            throw KVTException(1);
    }
    // Moves the list out while the lock is held. The move leaves m_calls empty, so a second Take
    // in the same test returns just the calls made since the first.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_calls);
    }
    // Compared with the whole text of a call, arguments included: "rdisplay.state 3 10" raises at
    // second 10 and lets second 11 through.
    std::string failOn;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Taking an int makes a uint8_t print as a number and lets the state enum convert. Transponders go
// to std::to_string directly, since a uint32_t can exceed the range of int.
std::string N(int value)
{
    return std::to_string(value);
}

// Holds the log by reference, as the other sinks here do, so the log must outlive the manager's
// use of the sink.
struct RaceScreen : IRaceScreenSink
{
    explicit RaceScreen(CallLog& log) : log(log) {}
    void LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* order) override
    {
        // Logs two samples of the start order, slots 0 and 99, so the array passed in must have at
        // least 100 entries. The order posted by PostRaceRequests gives "4 255".
        log.Add("screen.switched " + N(race) + " " + N(round) + " " + N(order[0]) + " " + N(order[99]));
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        log.Add("screen.state " + N(state) + " " + N(seconds));
    }
    void LiveResultsChanged(uint8_t car, uint32_t transponder) override
    {
        log.Add("screen.results " + N(car) + " " + std::to_string(transponder));
    }
    void RequestRefresh() override { log.Add("screen.refresh"); }
    void LiveRaceFinished() override { log.Add("screen.finished"); }
    CallLog& log;
};

struct PracticeScreen : IPracticeScreenSink
{
    explicit PracticeScreen(CallLog& log) : log(log) {}
    void DriverPassed(uint32_t transponder) override { log.Add("pscreen.passed " + std::to_string(transponder)); }
    void RequestRefresh() override { log.Add("pscreen.refresh"); }
    void RequestClear() override { log.Add("pscreen.clear"); }
    CallLog& log;
};

struct RaceDisplay : IRaceDisplaySink
{
    explicit RaceDisplay(CallLog& log) : log(log) {}
    void OpenConfiguredDisplay() override { log.Add("rdisplay.open"); }
    void LiveRaceSwitched(uint8_t race, const LiveRaceParameters& parameters) override
    {
        // This sink is given the race parameters and no round. In "rdisplay.switched 7 2 3 5" the
        // first 2 is therefore the round type, although the round posted with it is also 2.
        log.Add("rdisplay.switched " + N(race) + " " + N(parameters.roundType) + " " + N(parameters.compareType) + " " +
                N(parameters.consecLaps));
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        log.Add("rdisplay.state " + N(state) + " " + N(seconds));
    }
    void LiveResultsChanged(uint8_t car, uint32_t transponder) override
    {
        log.Add("rdisplay.results " + N(car) + " " + std::to_string(transponder));
    }
    void Draw() override { log.Add("rdisplay.draw"); }
    void LiveRaceFinished() override { log.Add("rdisplay.finished"); }
    void Close() override { log.Add("rdisplay.close"); }
    CallLog& log;
};

struct PracticeDisplay : IPracticeDisplaySink
{
    explicit PracticeDisplay(CallLog& log) : log(log) {}
    void Start() override { log.Add("pdisplay.start"); }
    void DriverPassed(uint32_t transponder) override { log.Add("pdisplay.passed " + std::to_string(transponder)); }
    void Draw() override { log.Add("pdisplay.draw"); }
    void Clear() override { log.Add("pdisplay.clear"); }
    void Stop() override { log.Add("pdisplay.stop"); }
    CallLog& log;
};

struct Board : IHeatBoardSink
{
    explicit Board(CallLog& log) : log(log) {}
    void ShowRace(uint8_t race, uint8_t round) override { log.Add("board.race " + N(race) + " " + N(round)); }
    void SetClock(int32_t seconds) override { log.Add("board.clock " + N(seconds)); }
    void UpdateStandings() override { log.Add("board.standings"); }
    CallLog& log;
};

struct Broadcast : IRaceBroadcastSink
{
    explicit Broadcast(CallLog& log) : log(log) {}
    void LiveRaceSwitched(uint8_t race, uint8_t round) override
    {
        log.Add("broadcast.switched " + N(race) + " " + N(round));
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        log.Add("broadcast.state " + N(state) + " " + N(seconds));
    }
    void LiveResultsChanged() override { log.Add("broadcast.results"); }
    void LiveRaceFinished() override { log.Add("broadcast.finished"); }
    CallLog& log;
};

class DisplayManagerTest : public ::testing::Test
{
protected:
    // The report count is shared by the whole process, so it is zeroed before the test body runs.
    void SetUp() override { ResetAssertionReportCountForTesting(); }
    // Makes an internal-check report a failure in each test of this fixture. A test that provokes
    // reports on purpose has to reset the count before it ends.
    void TearDown() override { EXPECT_EQ(0, GetAssertionReportCount()); }

    // Passing false leaves out the race display and the practice display together; the screens,
    // board, broadcast and callbacks are still set.
    void RegisterAll(bool displays = true)
    {
        manager.SetRaceScreenSink(std::make_shared<RaceScreen>(log));
        manager.SetPracticeScreenSink(std::make_shared<PracticeScreen>(log));
        if (displays) {
            manager.SetRaceDisplaySink(std::make_shared<RaceDisplay>(log));
            manager.SetPracticeDisplaySink(std::make_shared<PracticeDisplay>(log));
        }
        manager.SetHeatBoardSink(std::make_shared<Board>(log));
        manager.SetBroadcastSink(std::make_shared<Broadcast>(log));
        manager.SetClearStatusTexts([this] { log.Add("status.clear"); });
        manager.SetPracticeRunningQuery([this] { return practiceRunning.load(); });
    }

    // Waits for the worker before taking the log, otherwise the list could be cut off partway. If
    // the wait times out, the failure is recorded and whatever was logged so far is returned.
    std::vector<std::string> Drain()
    {
        EXPECT_TRUE(manager.WaitUntilIdle(cWaitMs));
        return log.Take();
    }

    void PostRaceRequests()
    {
        uint8_t order[cStartOrderSize];
        // Fills the order with 255 so that slot 99 differs from slot 0, which is set to 4 next. A
        // sink handed the wrong end of the array would show in the log.
        std::memset(order, 255, sizeof(order));
        order[0] = 4;
        LiveRaceParameters parameters;
        // Round type 2, compare type 3 and 5 consecutive laps differ from one another, so a mix-up
        // between these fields changes the logged text.
        parameters.roundType = 2;
        parameters.compareType = 3;
        parameters.consecLaps = 5;
        manager.PostLiveRaceSwitched(7, 2, order, parameters);
        manager.PostRaceStateOrTime(RaceDisplayState_Countdown, 45);
        manager.PostLiveResultsChanged(4, 123456);
        manager.PostRaceRefresh();
        manager.PostRaceFinished();
    }

    // Declared before the manager and so destroyed after it: the sinks and callbacks registered
    // with the manager refer to this log and to practiceRunning.
    CallLog log;
    // Atomic because the test's thread sets it while the query registered in RegisterAll may be
    // asked on another thread.
    std::atomic<bool> practiceRunning{false};
    DisplayManager manager;
};

TEST_F(DisplayManagerTest, EveryRequestReachesItsSinksInOrder)
{
    RegisterAll();
    PostRaceRequests();
    manager.PostPracticeStarted();
    manager.PostPracticeLap(99);
    manager.PostPracticeRefresh();
    manager.PostPracticeCleared();
    manager.PostPracticeStopped();
    // A race switch clears the status texts first, and the race display is opened before it is
    // told of the race. A state change goes to screen, display, board and broadcast in that order.
    // The race display closes after the broadcast has heard of the finish and before the practice
    // display starts.
    const std::vector<std::string> expected = {"status.clear",
                                               "screen.switched 7 2 4 255",
                                               "rdisplay.open",
                                               "rdisplay.switched 7 2 3 5",
                                               "board.race 7 2",
                                               "broadcast.switched 7 2",
                                               "screen.state 2 45",
                                               "rdisplay.state 2 45",
                                               "board.clock 45",
                                               "broadcast.state 2 45",
                                               "screen.results 4 123456",
                                               "rdisplay.results 4 123456",
                                               "board.standings",
                                               "broadcast.results",
                                               "screen.refresh",
                                               "rdisplay.draw",
                                               "screen.finished",
                                               "rdisplay.finished",
                                               "broadcast.finished",
                                               "rdisplay.close",
                                               "pdisplay.start",
                                               "pscreen.passed 99",
                                               "pdisplay.passed 99",
                                               "pscreen.refresh",
                                               "pdisplay.draw",
                                               "pscreen.clear",
                                               "pdisplay.clear",
                                               "pdisplay.stop"};
    EXPECT_EQ(expected, Drain());
}

TEST_F(DisplayManagerTest, RaceSwitchWhilePracticeRunsLeavesTheDisplayAlone)
{
    RegisterAll();
    // Set before posting, because the worker may take up the request as soon as it is queued.
    practiceRunning = true;
    manager.PostLiveRaceSwitched(3, 0, nullptr);
    // No "rdisplay.open" and no "rdisplay.switched" appear, while the status texts, screen, board
    // and broadcast are served as usual. The null start order reaches the screen as 255 in both
    // sampled slots.
    const std::vector<std::string> expected = {"status.clear", "screen.switched 3 0 255 255", "board.race 3 0",
                                               "broadcast.switched 3 0"};
    EXPECT_EQ(expected, Drain());
}

TEST_F(DisplayManagerTest, WithoutDisplaySinksTheRestAreServed)
{
    RegisterAll(false);
    PostRaceRequests();
    manager.PostPracticeLap(5);
    // These are the calls of the full run with the display entries gone and the rest in unchanged
    // order. The practice lap reaches the practice screen alone.
    const std::vector<std::string> expected = {"status.clear",         "screen.switched 7 2 4 255",
                                               "board.race 7 2",       "broadcast.switched 7 2",
                                               "screen.state 2 45",    "board.clock 45",
                                               "broadcast.state 2 45", "screen.results 4 123456",
                                               "board.standings",      "broadcast.results",
                                               "screen.refresh",       "screen.finished",
                                               "broadcast.finished",   "pscreen.passed 5"};
    EXPECT_EQ(expected, Drain());

    // A sink unregistered is no longer called.
    manager.SetRaceScreenSink(nullptr);
    manager.PostRaceFinished();
    // The Drain above emptied the log, so this list holds the last request alone. The board is
    // still registered but has no call for a finished race, which leaves the broadcast.
    EXPECT_EQ(std::vector<std::string>{"broadcast.finished"}, Drain());
}

TEST_F(DisplayManagerTest, AFailingSinkSkipsOnlyTheLaterSinksOfItsRequest)
{
    RegisterAll();
    log.failOn = "rdisplay.state 3 10";
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 10);
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 11);
    // The failing call is in the list because it is logged before it raises. "board.clock 10" and
    // "broadcast.state 3 10" are missing, being later sinks of the same request, and the request
    // for second 11 reaches all four sinks.
    const std::vector<std::string> expected = {"screen.state 3 10",   "rdisplay.state 3 10", "screen.state 3 11",
                                               "rdisplay.state 3 11", "board.clock 11",      "broadcast.state 3 11"};
    EXPECT_EQ(expected, Drain());
}

TEST_F(DisplayManagerTest, RequestsFromThreeThreadsRunInPostingOrder)
{
    // With the board as the one sink, a state request leaves exactly one log line, so the log can
    // be compared number by number.
    manager.SetHeatBoardSink(std::make_shared<Board>(log));
    constexpr int cPerThread = 150; // the whole run fits the queue's limit of 512
    std::mutex postingOrder;
    int next = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; t++)
        posters.emplace_back([&] {
            for (int i = 0; i < cPerThread; i++) {
                // The test's lock fixes one posting order across the threads to compare with.
                std::lock_guard<std::mutex> lock(postingOrder);
                // Taking the number and posting it happen under one lock. Otherwise a thread could
                // take 5, be overtaken by the thread posting 6, and the expected order would be
                // wrong.
                manager.PostRaceStateOrTime(RaceDisplayState_Racing, next++);
            }
        });
    // The threads must be joined before Drain, since the queue can be idle for a moment while a
    // thread still has requests to post.
    for (auto& poster : posters)
        poster.join();
    std::vector<std::string> expected;
    // Three threads with 150 requests each give the clocks 0 to 449.
    for (int i = 0; i < 3 * cPerThread; i++)
        expected.push_back("board.clock " + N(i));
    EXPECT_EQ(expected, Drain());
}

// Holds the worker in its first call until released.
struct GatedBoard : Board
{
    using Board::Board;
    // Waiting on the condition releases the mutex, so the test can still call WaitEntered and
    // Open. The call is logged after the gate opens, which keeps the log empty of it until then.
    // The flag stays set, so later calls pass straight through.
    void SetClock(int32_t seconds) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Kept as a flag so that WaitEntered succeeds even if the worker arrived before the test
        // began to wait.
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        Board::SetClock(seconds);
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Returns false if the worker has not reached SetClock within the limit. Tests assert on it
    // before they rely on the worker being held.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(cWaitMs), [this] { return entered; });
    }
    // Guards both flags. One condition variable serves both directions, so the waits use
    // predicates and the wake-ups go to all waiters.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

TEST_F(DisplayManagerTest, ASlowSinkNeverHoldsUpThePoster)
{
    // The test keeps its own pointer to the board so it can open the gate after handing the sink
    // to the manager.
    auto board = std::make_shared<GatedBoard>(log);
    manager.SetHeatBoardSink(board);
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 0);
    ASSERT_TRUE(board->WaitEntered());
    // The worker is stuck in the board; posting still returns at once.
    for (int i = 1; i <= 100; i++)
        manager.PostRaceStateOrTime(RaceDisplayState_Racing, i);
    // Not even request 0 is logged yet, because the held call writes its line after the gate
    // opens.
    EXPECT_TRUE(log.Take().empty());
    board->Open();
    // Request 0, held in the board, plus the 100 posted meanwhile.
    EXPECT_EQ(101u, Drain().size());
}

// A flood of passings while the worker is busy: the results changes waiting in the queue are drawn
// once, with the latest car, in the place of the first; the queue never passes its size (which
// would write an internal-check report) and the other requests keep their order.
TEST_F(DisplayManagerTest, ResultsChangesWaitingInTheQueueAreDrawnOnce)
{
    auto board = std::make_shared<GatedBoard>(log);
    manager.SetHeatBoardSink(board);
    manager.SetRaceScreenSink(std::make_shared<RaceScreen>(log));
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 0);
    ASSERT_TRUE(board->WaitEntered());
    manager.PostRaceStateOrTime(RaceDisplayState_Racing, 1);
    // With a queue size of 512 this posts passings 1 to 2560, five times what the queue could hold
    // if each took its own place.
    for (uint32_t passing = 1; passing <= 5 * cMaxQueueSize; ++passing) {
        manager.PostLiveResultsChanged(static_cast<uint8_t>(passing % 20), passing);
        // Puts another request behind the waiting results change after passing 512. The later
        // passings must still merge into the entry ahead of it.
        if (passing == cMaxQueueSize)
            manager.PostRaceStateOrTime(RaceDisplayState_Racing, 2);
    }
    manager.PostRaceFinished();
    // Waiting are the state for second 1, the one merged results change, the state for second 2
    // and the finish. The state for second 0 is already with the worker and is not counted.
    EXPECT_EQ(manager.GetQueueSize(), 4u);
    board->Open();
    // Passing 2560 is the last and its car is 2560 % 20 = 0, hence "screen.results 0 2560". It
    // stands before second 2, the place of the first passing, although most passings were posted
    // after that.
    const std::vector<std::string> expected = {"screen.state 3 0", "board.clock 0",         "screen.state 3 1",
                                               "board.clock 1",    "screen.results 0 2560", "board.standings",
                                               "screen.state 3 2", "board.clock 2",         "screen.finished"};
    EXPECT_EQ(Drain(), expected);
    EXPECT_EQ(GetAssertionReportCount(), 0);

    // Once drawn, a later change is queued and drawn again.
    manager.PostLiveResultsChanged(3, 77);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"screen.results 3 77", "board.standings"}));
}

TEST_F(DisplayManagerTest, UnknownWorkIsReportedAndAfterShutdownNothingRuns)
{
    RegisterAll();
    // Work number 11 belongs to no request the manager knows, so it reaches no sink and adds one
    // report. The request is handed over to Post; the test does not delete it.
    manager.Post(new DisplayManagerRequest(manager, 11));
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(1, GetAssertionReportCount());
    Fibre other(&DisplayManager::Execute);
    // Runs the worker's entry directly on the test's thread with a fibre that is not the
    // manager's. It returns after adding the second report.
    DisplayManager::Execute(&other);
    EXPECT_EQ(2, GetAssertionReportCount());
    // The two reports were expected. Clearing them lets TearDown pass and still catches a report
    // made by the shutdown or the late post below.
    ResetAssertionReportCountForTesting();

    manager.Shutdown();
    EXPECT_EQ(0u, manager.GetThreadId());
    manager.PostRaceFinished();
    // With the worker ended, the post is dropped without a report and the wait for idle still
    // succeeds.
    EXPECT_TRUE(Drain().empty());
}

// The program-wide manager is never destroyed; its worker is ended before the process tears down
// the statics it uses.
class ProgramWideManagerEnd : public ::testing::Environment
{
public:
    void TearDown() override { DisplayManager::Get().Shutdown(); }
};
// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the object and calls its TearDown after the last test.
const auto* const g_programWideManagerEnd = ::testing::AddGlobalTestEnvironment(new ProgramWideManagerEnd);

// Uses no fixture, so the log is local while the manager lives on after the test.
TEST(DisplayManagerHooks, LapHooksPostToTheProgramWideManager)
{
    CallLog log;
    DisplayManager& manager = DisplayManager::Get();
    manager.SetRaceScreenSink(std::make_shared<RaceScreen>(log));
    manager.SetPracticeScreenSink(std::make_shared<PracticeScreen>(log));
    DriverRaceData unknown(777u);
    OnRaceLapOccurred(unknown);
    OnPracticeLapOccurred(888);
    // The worker must be done before the log is read and before the sinks are taken away.
    EXPECT_TRUE(manager.WaitUntilIdle(cWaitMs));
    // The program-wide manager would otherwise keep sinks that refer to the local log after it is
    // gone.
    manager.SetRaceScreenSink(nullptr);
    manager.SetPracticeScreenSink(nullptr);
    // The transponder 777 has no car in this test, and the screen is given 255 as its car number.
    const std::vector<std::string> expected = {"screen.results 255 777", "pscreen.passed 888"};
    EXPECT_EQ(expected, log.Take());
}

} // namespace
