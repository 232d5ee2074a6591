#include "DisplayOutput/DisplayRefresher.h"

#include "Debugging/DebugLog.h"
#include "Debugging/ThreadDatabase.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "Foundation/KVTException.h"

DisplayRefresher::DisplayRefresher(DisplayController& practice, DisplayController& race)
    : m_practice(practice), m_race(race)
{
}

DisplayRefresher::~DisplayRefresher()
{
    Stop();
}

DisplayRefresher& DisplayRefresher::Get()
{
    static DisplayRefresher refresher(PracticeDisplayController::Get(), RaceDisplayController::Get());
    return refresher;
}

void DisplayRefresher::Start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_started)
        return;
    m_started = true;
    m_thread = CreateNamedThread("DisplayRefresherThread", [this] { Run(); });
}

void DisplayRefresher::Stop()
{
    ThreadHandle thread;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = true;
        m_stop = true;
        thread = m_thread;
    }
    m_wake.NotifyAll();
    if (thread && !thread->IsCurrent())
        thread->Join();
}

bool DisplayRefresher::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_thread && !m_stop;
}

uint32_t DisplayRefresher::GetRounds()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_rounds;
}

void DisplayRefresher::RefreshOne(DisplayController& controller)
{
    try {
        controller.Refresh();
    } catch (KVTException& e) {
        DebugLog("Display refresh failed: %s", e.GetMessage().c_str());
    }
}

void DisplayRefresher::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop && !IsShutdownRequested()) {
        lock.unlock();
        RefreshOne(m_practice);
        RefreshOne(m_race);
        lock.lock();
        ++m_rounds;
        m_wake.WaitFor(lock, cRefreshIntervalMs, [this] { return m_stop; });
    }
}
