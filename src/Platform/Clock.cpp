/*
 * Reads time from the kernel's monotonic clocks and lets another clock take the place of the
 * system one through a single atomic pointer. Get follows that pointer and falls back to the
 * system clock when it is null, while System ignores it. The trace time takes a shorter path,
 * calling the coarse reading directly when nothing is installed.
 */
#include "Platform/Clock.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <time.h>

namespace {

// The coarse clock runs on the same timeline as steady_clock (CLOCK_MONOTONIC) and is read without
// touching the time-stamp counter.
uint64_t CoarseNowMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    // 12 s and 345678901 ns give 12000 + 345 = 12345 ms.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

class SystemClock : public Clock
{
public:
    uint64_t GetNowMs() override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    uint64_t GetTraceNowMs() override { return CoarseNowMs(); }

    void SleepMs(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    bool GetLocalNow(std::tm& local) override
    {
        std::time_t now = std::time(nullptr);
        return localtime_r(&now, &local) != nullptr;
    }

    uint32_t NextRandom() override
    {
        // Each draw changes the engine's state, so concurrent callers must take turns. The engine
        // yields 1 to 2147483646, so the top bit is never set.
        std::lock_guard<std::mutex> lock(m_randomLock);
        return static_cast<uint32_t>(m_random());
    }

    bool WaitOnce(std::condition_variable_any& condition, std::unique_lock<std::mutex>& lock,
                  uint64_t deadlineMs) override
    {
        // Valid because GetNowMs counts from the same steady_clock epoch.
        std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The outcome is ignored: true only means that it waited, and ClockCondition tests its
        // predicate again.
        condition.wait_until(lock, deadline);
        return true;
    }

private:
    std::mutex m_randomLock;
    std::minstd_rand m_random{std::random_device{}()};
};

std::atomic<Clock*> g_installed{nullptr};

} // namespace

Clock& Clock::System()
{
    static SystemClock clock;
    return clock;
}

Clock& Clock::Get()
{
    // Acquire pairs with the exchange in Install, so a clock's construction is visible before its
    // use.
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : System();
}

uint64_t Clock::GetTraceNowMsOfInstalled()
{
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? installed->GetTraceNowMs() : CoarseNowMs();
}

Clock* Clock::Install(Clock* clock)
{
    return g_installed.exchange(clock, std::memory_order_acq_rel);
}
