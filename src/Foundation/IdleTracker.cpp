/*
 * Counts finished work items and wakes the waiters, which sample the count before asking isIdle,
 * so that an item finishing between the two still ends their wait.
 */
#include "Foundation/IdleTracker.h"

#include <chrono>

void IdleTracker::ItemFinished()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finishedCount;
    }
    m_finished.notify_all();
}

bool IdleTracker::WaitUntilIdle(uint32_t timeoutMs, const std::function<bool()>& isIdle)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t finished;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            finished = m_finishedCount;
        }
        if (isIdle())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_finished.wait_until(lock, deadline, [&] { return m_finishedCount != finished; })) {
            // Timed out: isIdle gets one last say, with the lock released first.
            lock.unlock();
            return isIdle();
        }
    }
}
