#pragma once
// A mutex whose lock gives up after a time-out, recursive for its owner like a Win32 mutex.
// Built on a plain mutex and a condition variable rather than std::timed_mutex, whose timed
// wait ThreadSanitizer cannot follow with this toolchain.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TimedMutex
{
public:
    bool TryLockFor(std::chrono::milliseconds timeout)
    {
        const auto self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count > 0 && m_owner == self) {
            ++m_count;
            return true;
        }
        // A free mutex is taken without reading the clock for a wait that cannot happen.
        if (m_count == 0) {
            m_owner = self;
            m_count = 1;
            return true;
        }
        ++m_waiters;
        bool freed = m_free.wait_for(lock, timeout, [this] { return m_count == 0; });
        --m_waiters;
        if (!freed)
            return false;
        m_owner = self;
        m_count = 1;
        return true;
    }

    // False when the caller does not own the mutex.
    bool Unlock()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count == 0 || m_owner != std::this_thread::get_id())
            return false;
        if (--m_count == 0) {
            m_owner = std::thread::id();
            bool waited = m_waiters > 0;
            lock.unlock();
            if (waited)
                m_free.notify_one();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::thread::id m_owner;
    int m_count = 0;
    int m_waiters = 0;
};
