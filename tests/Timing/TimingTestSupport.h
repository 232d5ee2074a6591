#pragma once
// Helpers of the track-side output tests: a sound device that records what would be played and
// when, and a driver that moves a manual clock from deadline to deadline until a worker is idle.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/SoundDevice.h"
#include "support/ManualClock.h"

struct PlayedSound
{
    std::string name;
    uint64_t timeMs;
};

class RecordingSoundDevice : public SoundDevice
{
public:
    // With keepAliveDevice false there is no device to keep awake (the keep-alive thread ends).
    explicit RecordingSoundDevice(bool keepAliveDevice = false) : m_keepAliveDevice(keepAliveDevice) {}

    // How long a sound takes to play, on the installed clock; 0 unless set.
    void SetDuration(const std::string& name, uint32_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_durations[name] = milliseconds;
    }

    bool Play(const char* name, const WaveSound&) override
    {
        uint32_t duration = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_played.push_back({name, Clock::Get().GetNowMs()});
            duration = m_durations[name];
        }
        if (duration)
            Clock::Get().SleepMs(duration);
        return true;
    }
    bool OpenKeepAlive() override { return m_keepAliveDevice; }
    bool KeepAlive() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_keepAlives;
        return true;
    }

    std::vector<PlayedSound> Played()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_played;
    }
    // The names played, times left out.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const PlayedSound& played : Played())
            names.push_back(played.name);
        return names;
    }
    // "name@t" with t in milliseconds since origin.
    std::vector<std::string> Timeline(uint64_t origin)
    {
        std::vector<std::string> lines;
        for (const PlayedSound& played : Played())
            lines.push_back(played.name + "@" + std::to_string(played.timeMs - origin));
        return lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_played.clear();
    }
    int KeepAlives()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_keepAlives;
    }

private:
    std::mutex m_lock;
    bool m_keepAliveDevice;
    std::map<std::string, uint32_t> m_durations;
    std::vector<PlayedSound> m_played;
    int m_keepAlives = 0;
};

// Moves the clock on from one sleeper's deadline to the next until idle() holds; false when it
// still does not after maxSteps moves. Only the worker under test may wait on the clock.
inline bool RunClockUntilIdle(ManualClock& clock, const std::function<bool()>& idle, int maxSteps = 1000)
{
    for (int step = 0; step < maxSteps;) {
        if (idle())
            return true;
        if (clock.WaitForWaiters(1, 20)) {
            // Idle may have come between the two looks; a worker that waits is not idle.
            clock.AdvanceToNextDeadline();
            ++step;
        }
    }
    return idle();
}
