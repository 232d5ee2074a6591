#pragma once
// The operating-system events that the ports wait on, as condition variables. Every wait has a
// bound, so a thread that waits on an event also looks at its stop request regularly.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class PortEvent
{
public:
    explicit PortEvent(bool manualReset) : m_manualReset(manualReset) {}

    // Notified under the lock: the event's owner may be destroyed as soon as a waiter wakes.
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_set = true;
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_set = false;
    }
    // True when the event was (or became) set within timeoutMs; an automatic-reset event is
    // cleared by the wait that sees it.
    bool Wait(uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; }))
            return false;
        if (!m_manualReset)
            m_set = false;
        return true;
    }

private:
    bool m_manualReset;
    bool m_set = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
};
