#pragma once
// Stands in for the GUI thread's event loop: work posted from other threads waits in a queue
// until the test's thread, which plays the GUI thread, runs it with Pump(). Built on the thread
// that plays the GUI thread. What is still queued when it is destroyed is dropped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "Platform/GuiRunner.h"
#include "Platform/PlatformTime.h"

class TestGuiPoster
{
public:
    TestGuiPoster()
    {
        InstallGuiPoster(
            [this](std::function<void()> work) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue.push_back(std::move(work));
                ++m_posted;
                m_changed.notify_all();
                return true;
            },
            GetCurrentThreadId());
    }
    ~TestGuiPoster() { InstallGuiPoster(nullptr, 0); }
    TestGuiPoster(const TestGuiPoster&) = delete;
    TestGuiPoster& operator=(const TestGuiPoster&) = delete;

    // Runs what is queued, and what that posts, until the queue is empty; answers how many ran.
    int Pump()
    {
        int ran = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty())
                    return ran;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
            ++ran;
        }
    }
    // Waits in real time until at least `count` posts have come since the poster was built.
    bool WaitForPosts(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_posted >= count; });
    }
    int Posted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted;
    }
    size_t Queued()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    int m_posted = 0;
};
