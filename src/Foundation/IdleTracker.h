#pragma once
// Lets other threads wait, without polling, until a worker has nothing queued and nothing running:
// the worker counts each item it finishes, and a waiter looks again each time the count moves.
// Threads: the worker calls ItemFinished; any other thread waits. The tracker's lock guards only
// the count and is never held while isIdle runs, so isIdle may take the worker's own locks.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class IdleTracker
{
public:
    // Called by the worker after each item, once the item no longer counts as running.
    void ItemFinished();
    // True once isIdle answers true, false when it has not within the time-out. An item can
    // only leave the worker busy-to-idle as it finishes, so isIdle is asked again only then.
    bool WaitUntilIdle(uint32_t timeoutMs, const std::function<bool()>& isIdle);

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    uint64_t m_finishedCount = 0;
};
