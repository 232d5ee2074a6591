#pragma once
// The program's one source of time and chance: the millisecond tick, sleeps and waits with a
// time-out, the local date and time, and random numbers. The system clock serves the program;
// a test installs a manual clock and moves time itself, so a 5-minute wait passes in
// milliseconds and a dated text carries a date the test chose.
//
// Threads: any thread may read the clock, sleep on it or wait on a ClockCondition. Install runs
// only while no other thread uses the clock (a test installs before it starts the threads under
// test and removes its clock after they stopped); the installed clock must outlive every use.
// A manual clock's Advance runs on the test's thread and wakes every thread sleeping on the
// clock or waiting on a ClockCondition, whichever mutex that thread waits under.
//
// Real-time bounds stay on the system clock: a lock's time-out, a device's poll, the pacing pause
// of a receive loop (PauseMs); a thread must not freeze there when a test stops time.
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>

class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic milliseconds, never wrapping; GetTickMs is its low 32 bits.
    virtual uint64_t GetNowMs() = 0;
    uint32_t GetTickMs() { return static_cast<uint32_t>(GetNowMs()); }
    // The same time for trace records, which are written on every lock and passing: it may lag
    // GetNowMs by one scheduler tick (a few milliseconds) where that makes it much cheaper.
    virtual uint64_t GetTraceNowMs() { return GetNowMs(); }
    virtual void SleepMs(uint32_t milliseconds) = 0;
    // The local date and time; false when it cannot be had.
    virtual bool GetLocalNow(std::tm& local) = 0;
    // A random number, not for security; thread-safe.
    virtual uint32_t NextRandom() = 0;

    // For ClockCondition: blocks the caller, which holds lock, until condition is notified or the
    // clock reaches deadlineMs (may wake early); false, without blocking, once the deadline passed.
    virtual bool WaitOnce(std::condition_variable_any& condition, std::unique_lock<std::mutex>& lock,
                          uint64_t deadlineMs) = 0;

    // The installed clock, the system clock when none is.
    static Clock& Get();
    // Get().GetTraceNowMs(), without a call through the system clock when none is installed.
    static uint64_t GetTraceNowMsOfInstalled();
    // The real clock, whatever is installed.
    static Clock& System();
    // Installs a clock (nullptr: the system clock again) and returns the one it replaces.
    static Clock* Install(Clock* clock);
};

// A condition variable whose waits with a time-out run on the installed clock: a wait ends when
// notified with its condition met, or when that clock reaches the deadline.
class ClockCondition
{
public:
    void NotifyOne() { m_condition.notify_one(); }
    void NotifyAll() { m_condition.notify_all(); }

    // Returns done(): false means the deadline (on Clock::GetNowMs) came first.
    template <class Predicate> bool WaitUntil(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, Predicate done)
    {
        Clock& clock = Clock::Get();
        while (!done())
            if (!clock.WaitOnce(m_condition, lock, deadlineMs))
                return done();
        return true;
    }
    template <class Predicate> bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Predicate done)
    {
        return WaitUntil(lock, Clock::Get().GetNowMs() + timeoutMs, done);
    }

private:
    std::condition_variable_any m_condition;
};
