#pragma once
// A clock that moves only when the test moves it. Built, it installs itself as the program's
// clock; destroyed, it puts the previous one back, so it must outlive the threads that use it.
//
// Threads: the test's thread calls Advance, SetLocalNow and WaitForWaiters; threads under test
// read the clock, sleep on it and wait on ClockConditions. Advance wakes all of them.
//
// A thread that sleeps or waits sets its deadline from the time it reads when it starts, so a
// test that moves time past a wait first lets the thread reach it: WaitForWaiters. A thread woken
// by a move counts again only once it has waited anew.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "Platform/Clock.h"

class ManualClock : public Clock
{
public:
    explicit ManualClock(uint64_t startMs = 1000000) : m_now(startMs)
    {
        SetLocalNow(2024, 1, 1);
        m_previous = Clock::Install(this);
    }
    ~ManualClock() override { Clock::Install(m_previous); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves time on and wakes every thread sleeping or waiting on the clock.
    void Advance(uint32_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += milliseconds;
        m_advanced.notify_all();
        for (const Waiting* waiting : m_waiting)
            if (waiting->condition)
                waiting->condition->notify_all();
    }

    // The local date and time now; it moves on with Advance.
    void SetLocalNow(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept as UTC arithmetic: local time here has no zone and no daylight saving.
        m_localBase = timegm(&fields);
        m_localBaseMs = m_now;
    }

    void SetRandomSeed(uint32_t seed)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_random.seed(seed);
    }

    // Waits in real time until at least count threads sleep or wait on the clock since its last move.
    bool WaitForWaiters(size_t count, uint32_t realTimeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_waitersChanged.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] {
            return std::count_if(m_waiting.begin(), m_waiting.end(), [this](const Waiting* waiting) {
                       return waiting->since == m_now;
                   }) >= static_cast<std::ptrdiff_t>(count);
        });
    }
    // The same for a thread whose deadline is `milliseconds` from now: a thread told from the
    // others that wait on the clock by the length of its wait.
    bool WaitForWaiterDueIn(uint32_t milliseconds, uint32_t realTimeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_waitersChanged.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] {
            return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Waiting* waiting) {
                return waiting->since == m_now && waiting->deadline == m_now + milliseconds;
            });
        });
    }
    // Moves time on to the earliest deadline of the threads sleeping or waiting now and wakes them;
    // false, and time stays, when none waits.
    bool AdvanceToNextDeadline()
    {
        uint64_t next = UINT64_MAX;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Waiting* waiting : m_waiting)
                next = std::min(next, waiting->deadline);
            if (next == UINT64_MAX)
                return false;
            if (next < m_now)
                next = m_now;
        }
        Advance(static_cast<uint32_t>(next - GetNowMs()));
        return true;
    }
    size_t GetWaiterCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting.size();
    }

    uint64_t GetNowMs() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }

    void SleepMs(uint32_t milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t deadline = m_now + milliseconds;
        while (m_now < deadline) {
            Waiting waiting{nullptr, m_now, deadline};
            AddWaiter(waiting);
            m_advanced.wait(lock);
            RemoveWaiter(waiting);
        }
    }

    bool GetLocalNow(std::tm& local) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::time_t now = m_localBase + static_cast<std::time_t>((m_now - m_localBaseMs) / 1000);
        return gmtime_r(&now, &local) != nullptr;
    }

    uint32_t NextRandom() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<uint32_t>(m_random());
    }

    // The caller's lock and the clock's are released together inside the condition's wait, so an
    // Advance between the deadline check and the wait cannot be missed. Lock order: the caller's
    // mutex, then the clock's, then the condition's own.
    bool WaitOnce(std::condition_variable_any& condition, std::unique_lock<std::mutex>& lock,
                  uint64_t deadlineMs) override
    {
        std::unique_lock<std::mutex> own(m_mutex);
        if (m_now >= deadlineMs)
            return false;
        Waiting waiting{&condition, m_now, deadlineMs};
        AddWaiter(waiting);
        BothLocks both{lock, own};
        condition.wait(both);
        RemoveWaiter(waiting);
        return true;
    }

private:
    struct BothLocks
    {
        std::unique_lock<std::mutex>& caller;
        std::unique_lock<std::mutex>& own;
        void lock()
        {
            caller.lock();
            own.lock();
        }
        void unlock()
        {
            own.unlock();
            caller.unlock();
        }
    };

    // One thread in a sleep or a wait, from the time it started waiting.
    struct Waiting
    {
        std::condition_variable_any* condition;
        uint64_t since;
        uint64_t deadline;
    };

    void AddWaiter(const Waiting& waiting)
    {
        m_waiting.push_back(&waiting);
        m_waitersChanged.notify_all();
    }
    void RemoveWaiter(const Waiting& waiting)
    {
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &waiting));
    }

    std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::condition_variable m_waitersChanged;
    std::vector<const Waiting*> m_waiting;
    uint64_t m_now;
    std::time_t m_localBase = 0;
    uint64_t m_localBaseMs = 0;
    std::minstd_rand m_random{1};
    Clock* m_previous = nullptr;
};
