#pragma once
// A mutex whose lock gives up after a time-out, recursive for its owner (each lock wants an unlock).
// Built on an atomic flag, with a plain mutex and a condition variable for the waits, rather than
// std::timed_mutex, whose timed wait ThreadSanitizer cannot follow with this toolchain.
//
// A free mutex is taken by one atomic exchange and released by one store: no clock is read and
// no kernel lock is touched unless a thread has to wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TimedMutex
{
public:
    // Takes the mutex when it is free or already the caller's; never waits.
    bool TryLock()
    {
        const auto self = std::this_thread::get_id();
        // Only the caller itself can have stored its own id.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_count;
            return true;
        }
        if (!TakeFree())
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_count = 1;
        return true;
    }

    bool TryLockFor(std::chrono::milliseconds timeout)
    {
        if (TryLock())
            return true;
        std::unique_lock<std::mutex> lock(m_waitMutex);
        // Announced before the flag is tried again: a release after this sees the waiter and
        // wakes it; a release before it leaves the flag free for the predicate.
        m_waiters.fetch_add(1);
        bool taken = m_free.wait_for(lock, timeout, [this] { return TakeFree(); });
        m_waiters.fetch_sub(1);
        if (!taken)
            return false;
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_count = 1;
        return true;
    }

    // False when the caller does not own the mutex.
    bool Unlock()
    {
        if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
            return false;
        if (--m_count > 0)
            return true;
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_locked.store(false);
        if (m_waiters.load() > 0) {
            // Taking the wait mutex orders this release after a waiter's test of the flag: the
            // waiter is either asleep on the condition or has not tested yet.
            {
                std::lock_guard<std::mutex> lock(m_waitMutex);
            }
            m_free.notify_one();
        }
        return true;
    }

private:
    bool TakeFree()
    {
        bool expected = false;
        return m_locked.compare_exchange_strong(expected, true);
    }

    std::atomic<bool> m_locked{false};
    std::atomic<std::thread::id> m_owner{};
    int m_count = 0; // touched only by the owner
    std::atomic<int> m_waiters{0};
    std::mutex m_waitMutex;
    std::condition_variable m_free;
};
