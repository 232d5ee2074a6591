/*
 * Checks the replaceable clock by running real threads against time that a test moves by hand, and
 * then against system time. Constructing a ManualClock makes it the one that Clock::Get and the
 * free tick and sleep functions use, and its destructor puts the previous one back, so scope
 * decides which clock is in force. The threaded tests share a handshake: wait until the expected
 * number of threads is waiting, advance, and repeat. Advancing without that wait would let a late
 * thread compute its deadline from time already moved.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/PlatformTime.h"
#include "support/ManualClock.h"

namespace {
constexpr uint32_t cFiveMinutesMs = 5 * 60 * 1000;

// A worker that waits on its own mutex and condition, as a race timer waits out a race.
struct Waiter
{
    std::mutex mutex;
    ClockCondition condition;
    bool stop = false;
    bool finished = false;
    bool timedOut = false;

    void WaitOut(uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // WaitFor returns the value of the predicate at the end, so false means the deadline
        // passed with stop still unset.
        timedOut = !condition.WaitFor(lock, timeoutMs, [this] { return stop; });
        finished = true;
    }
    bool IsFinished()
    {
        // Takes the lock because the worker may still be running; after a join the fields can be
        // read directly.
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
};
} // namespace

TEST(ManualClock, WorkerWaitsOutFiveMinutesInMillisecondsOfRealTime)
{
    auto realStart = std::chrono::steady_clock::now();
    ManualClock clock;
    Waiter waiter;
    std::thread worker([&] { waiter.WaitOut(cFiveMinutesMs); });
    // If the clock moved first, the worker would count its 300000 ms from 299999, and the last
    // step of 1 ms would leave it waiting.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(cFiveMinutesMs - 1);
    // Woken by the move, the worker finds its deadline a millisecond away and waits again.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_FALSE(waiter.IsFinished());
    clock.Advance(1);
    worker.join();
    EXPECT_TRUE(waiter.finished);
    EXPECT_TRUE(waiter.timedOut);
    EXPECT_EQ(0u, clock.GetWaiterCount());
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST(ManualClock, NotifyEndsAWaitBeforeItsDeadlineWithoutMovingTime)
{
    ManualClock clock;
    uint64_t start = clock.GetNowMs();
    Waiter waiter;
    std::thread worker([&] { waiter.WaitOut(cFiveMinutesMs); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    {
        // Setting stop under the waiter's mutex keeps the change from falling between its check of
        // the predicate and its wait, where the notification would be lost.
        std::lock_guard<std::mutex> lock(waiter.mutex);
        waiter.stop = true;
    }
    waiter.condition.NotifyAll();
    worker.join();
    EXPECT_FALSE(waiter.timedOut);
    EXPECT_EQ(start, clock.GetNowMs());
}

TEST(ManualClock, SleepEndsWhenTimeReachesIt)
{
    ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        SleepMs(cFiveMinutesMs);
        woke = true;
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Two steps of 150000 ms add up to the 300000 ms slept, so the first must leave the thread
    // asleep.
    clock.Advance(cFiveMinutesMs / 2);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_FALSE(woke);
    clock.Advance(cFiveMinutesMs / 2);
    sleeper.join();
    EXPECT_TRUE(woke);
    SleepMs(0); // nothing to wait for
}

// A clock thread ticking once a second on fixed deadlines, with other threads waiting on their
// own conditions at the same time: every move wakes each of them, none misses one.
TEST(ManualClock, SecondTicksKeepStepWithTheTestsMoves)
{
    ManualClock clock;
    constexpr int cSeconds = 10;
    std::mutex mutex;
    ClockCondition condition;
    std::vector<uint32_t> ticks;
    std::thread ticker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // Read before the first wait is registered, and the main thread advances only after that,
        // so this equals start below.
        uint64_t next = Clock::Get().GetNowMs();
        for (int second = 0; second < cSeconds; ++second) {
            // Each deadline builds on the last one and not on the current time, so a late wake-up
            // cannot add drift.
            next += 1000;
            condition.WaitUntil(lock, next, [] { return false; });
            ticks.push_back(GetTickMs());
        }
    });
    // A Waiter holds a mutex and cannot be moved, so the vector gets its full size at once and the
    // threads can keep references into it.
    std::vector<Waiter> waiters(3);
    std::vector<std::thread> others;
    for (Waiter& waiter : waiters)
        others.emplace_back([&] { waiter.WaitOut(cSeconds * 1000); });
    uint32_t start = clock.GetTickMs();
    for (int second = 0; second < cSeconds; ++second) {
        // One ticker and three waiters make four; all must be waiting again before the next second
        // passes, or a tick would be recorded late.
        ASSERT_TRUE(clock.WaitForWaiters(1 + waiters.size()));
        clock.Advance(1000);
    }
    ticker.join();
    for (std::thread& other : others)
        other.join();
    ASSERT_EQ(static_cast<size_t>(cSeconds), ticks.size());
    for (int second = 0; second < cSeconds; ++second)
        EXPECT_EQ(start + 1000u * (second + 1), ticks[second]);
    for (Waiter& waiter : waiters)
        EXPECT_TRUE(waiter.timedOut);
}

TEST(ManualClock, LocalTimeIsPinnedAndMovesWithTheClock)
{
    ManualClock clock;
    clock.SetLocalNow(2025, 12, 31, 23, 59, 30);
    std::tm local{};
    ASSERT_TRUE(Clock::Get().GetLocalNow(local));
    // The tm fields count years from 1900 and months from 0, so 2025 is 125 and December is 11.
    EXPECT_EQ(125, local.tm_year);
    EXPECT_EQ(11, local.tm_mon);
    EXPECT_EQ(31, local.tm_mday);
    EXPECT_EQ(23, local.tm_hour);
    EXPECT_EQ(59, local.tm_min);
    EXPECT_EQ(30, local.tm_sec);
    // 45 seconds after 23:59:30 is 00:00:15 the next day, which carries through day, month and
    // year.
    clock.Advance(45000);
    ASSERT_TRUE(Clock::Get().GetLocalNow(local));
    EXPECT_EQ(126, local.tm_year);
    EXPECT_EQ(0, local.tm_mon);
    EXPECT_EQ(1, local.tm_mday);
    EXPECT_EQ(0, local.tm_hour);
    EXPECT_EQ(0, local.tm_min);
    EXPECT_EQ(15, local.tm_sec);
}

TEST(ManualClock, SeededRandomRepeatsAndTicksWrapLikeTheWindowsTick)
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    {
        ManualClock clock;
        clock.SetRandomSeed(42);
        for (int n = 0; n < 5; ++n)
            first.push_back(Clock::Get().NextRandom());
        clock.SetRandomSeed(42);
        for (int n = 0; n < 5; ++n)
            second.push_back(Clock::Get().NextRandom());
    }
    EXPECT_EQ(first, second);
    // Rules out a generator that repeats one constant, which would pass the comparison above.
    EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 1u);

    // Starts 500 ms before the 32-bit tick wraps. After 1000 ms the tick reads 500 while the
    // 64-bit time is 2^32 + 500, and unsigned subtraction of the two ticks still gives 1000.
    ManualClock clock(0xFFFFFFFFull - 499);
    uint32_t before = GetTickMs();
    clock.Advance(1000);
    EXPECT_EQ(1000u, GetTickMs() - before);
    EXPECT_EQ(0x100000000ull + 500, clock.GetNowMs());
}

TEST(Clock, InstallingAndRemovingAClockSwitchesEveryReader)
{
    Clock& system = Clock::System();
    EXPECT_EQ(&system, &Clock::Get());
    {
        ManualClock clock(123456);
        EXPECT_EQ(&clock, &Clock::Get());
        EXPECT_EQ(123456u, GetTickMs());
        EXPECT_EQ(123456u, GetTraceTickMs());
        {
            ManualClock inner(5);
            EXPECT_EQ(5u, GetTickMs());
        }
        EXPECT_EQ(&clock, &Clock::Get());
        // A pause for pacing runs in real time even with time stopped.
        PauseMs(1);
    }
    EXPECT_EQ(&system, &Clock::Get());
    uint32_t before = GetTickMs();
    PauseMs(20);
    EXPECT_GE(GetTickMs() - before, 20u);
    // The trace tick runs on the same timeline, never ahead and at most a scheduler tick behind.
    const uint32_t fine = GetTickMs();
    const uint32_t trace = GetTraceTickMs();
    const uint32_t fineAfter = GetTickMs();
    EXPECT_LE(trace, fineAfter);
    // The trace is read after fine and may be larger; as a signed value, 1001 - 1003 is -2 and
    // passes, where unsigned it would be huge.
    EXPECT_LE(static_cast<int32_t>(fine - trace), 20);
}

TEST(Clock, SystemWaitTimesOutInRealTimeAndWakesOnNotify)
{
    std::mutex mutex;
    ClockCondition condition;
    bool ready = false;
    uint32_t start = GetTickMs();
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_FALSE(condition.WaitFor(lock, 30, [&] { return ready; }));
    }
    EXPECT_GE(GetTickMs() - start, 30u);

    std::thread notifier([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        condition.NotifyOne();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Works whichever thread gets the mutex first: if the notifier did, ready is already true
        // and the wait returns without needing the notification.
        EXPECT_TRUE(condition.WaitFor(lock, 10000, [&] { return ready; }));
    }
    notifier.join();
    std::tm local{};
    EXPECT_TRUE(Clock::Get().GetLocalNow(local));
}
