#pragma once
// A counting semaphore with a ceiling: a release beyond it is refused. Waits run in real time
// and are bounded, so a worker waiting for its next item still sees a stop request.
//
// Threads: any thread releases, clears or interrupts; any thread acquires. One plain lock guards
// the count; nothing is called under it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class Semaphore
{
public:
    explicit Semaphore(uint32_t maximum) : m_maximum(maximum) {}

    // Adds one to the count; false, and nothing changes, at the ceiling.
    bool Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_count >= m_maximum)
            return false;
        ++m_count;
        m_changed.notify_one();
        return true;
    }
    // Takes one from the count; false when none came within timeoutMs or Interrupt was called.
    bool Acquire(uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const uint64_t interrupts = m_interrupts;
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_count > 0 || m_interrupts != interrupts; }))
            return false;
        if (m_count == 0)
            return false;
        --m_count;
        return true;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_count = 0;
    }
    // Wakes every waiter without a count (a stop request).
    void Interrupt()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_interrupts;
        m_changed.notify_all();
    }
    uint32_t GetCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_count = 0;
    uint32_t m_maximum;
    uint64_t m_interrupts = 0;
};
