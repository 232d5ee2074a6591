#pragma once
// Redraws the practice and race pages every 2026 ms, so long tables page through and the clock
// stays current between events. Started by the first frame drawn on a display; a later start
// does nothing. A KVTException from a refresh is traced and the next round goes on.
//
// Threads: "DisplayRefresherThread" refreshes; Start and Stop from any other thread. The wait runs
// on the installed clock.
#include "Platform/Clock.h"
#include "Platform/PlatformThread.h"

#include <cstdint>
#include <mutex>

class DisplayController;

class DisplayRefresher
{
public:
    static constexpr uint32_t cRefreshIntervalMs = 2026;

    DisplayRefresher(DisplayController& practice, DisplayController& race);
    ~DisplayRefresher();
    DisplayRefresher(const DisplayRefresher&) = delete;
    DisplayRefresher& operator=(const DisplayRefresher&) = delete;

    // Over the program-wide practice and race controllers.
    static DisplayRefresher& Get();

    void Start();
    // Ends the thread and waits for it; it is not started again.
    void Stop();
    bool IsRunning();
    // Rounds done so far.
    uint32_t GetRounds();

private:
    void Run();
    void RefreshOne(DisplayController& controller);

    DisplayController& m_practice;
    DisplayController& m_race;
    std::mutex m_lock;
    ClockCondition m_wake;
    bool m_started = false;
    bool m_stop = false;
    uint32_t m_rounds = 0;
    ThreadHandle m_thread;
};
