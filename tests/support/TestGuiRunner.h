#pragma once
// Stands in for the GUI thread: functions handed over are queued, and the test thread runs
// them with Pump(), so the test thread plays the GUI thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "Platform/GuiRunner.h"

class TestGuiRunner
{
public:
    TestGuiRunner()
    {
        InstallGuiRunner([this](const std::function<void()>& function) { RunAndWait(function); });
    }
    ~TestGuiRunner() { InstallGuiRunner(nullptr); }

    // Runs handed-over functions until `count` have run or the time-out passes; returns how many ran.
    int Pump(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        int ran = 0;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (ran < count) {
            if (!m_changed.wait_until(lock, deadline, [this] { return !m_pending.empty(); }))
                break;
            Item* item = m_pending.front();
            m_pending.pop_front();
            lock.unlock();
            item->function();
            lock.lock();
            item->done = true;
            m_changed.notify_all();
            ++ran;
        }
        return ran;
    }

private:
    struct Item
    {
        std::function<void()> function;
        bool done = false;
    };

    void RunAndWait(const std::function<void()>& function)
    {
        Item item{function};
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pending.push_back(&item);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return item.done; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item*> m_pending;
};
