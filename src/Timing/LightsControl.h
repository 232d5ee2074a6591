#pragma once
// The start lights: lamps at the track switched by the DTR and RTS lines of a serial port. Light
// events of the race timer and of the cars' live data become timed sequences of line states,
// played one after another on "LightsControlThread" so that no caller waits.
//
// Threads: opening and closing (InitFromSettings, SetType, SetPort, Shutdown) on the GUI thread;
// Post from any thread (the race timer's clock, the passing path). "LightsControlMutex" guards the
// queue and the open state; a sequence's waits and line changes run outside it. Type and port are
// atomics, so the light thread reads them without the lock. Every wait of a sequence runs on the
// installed clock (Platform/Clock.h).
//
// Every sequence but a car's finish starts by cancelling: it discards the events queued behind it.
// A sequence that is playing is never cut short, so a finish posted during a grid start's 10 s
// lights up after them.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Platform/Clock.h"
#include "Platform/PlatformThread.h"
#include "Platform/Semaphore.h"

class CommControl;
class DevicePortRegistry;
class Mutex;
class Settings;

enum LightsEvent : uint8_t
{
    LightsEvent_StartOrder = 2,
    LightsEvent_RaceWarning = 3,
    LightsEvent_Countdown = 4,
    LightsEvent_StaggeredStart = 5,
    LightsEvent_FinalStart = 6,
    LightsEvent_CarFinished = 11,
    LightsEvent_RaceOver = 14
};

struct LightsControlData
{
    uint8_t event = 0;
    int32_t value = 0;
};

class LightsControl
{
public:
    static constexpr size_t cMaxQueuedEvents = 100;
    static constexpr uint32_t cPulseMs = 600;
    static constexpr uint32_t cLongMs = 10000;

    LightsControl(CommControl& comm, DevicePortRegistry& registry, Settings& settings);
    // Ends the light thread.
    ~LightsControl();
    LightsControl(const LightsControl&) = delete;
    LightsControl& operator=(const LightsControl&) = delete;

    // The program-wide lights on the program's ports, registry and settings; built on first use.
    static LightsControl& Get();

    // Opens the lights the settings name (nothing for type 0).
    void InitFromSettings();
    // The settings screen's choices. A port clash raises ResourceClashException; a port that cannot
    // be opened raises and resets the settings to no lights.
    void SetType(uint8_t type);
    void SetPort(uint8_t code);

    // Queues an event while the lights are open; a full queue (100) drops it without a word.
    void Post(uint8_t event, int32_t value = 0);

    // Closes the lights and ends the light thread. At program end.
    void Shutdown();

    uint8_t GetType() const { return m_type; }
    uint8_t GetPortCode() const { return m_portCode; }
    // For tests: nothing queued and no sequence playing.
    bool IsIdle();

private:
    void Open(uint8_t type, uint8_t code);
    void Close();
    void StartThread();
    void StopThread();
    void LightThread();
    void PlaySequence(const LightsControlData& data);
    void Cancel();
    // False when cancelled or stopping.
    bool Wait(uint32_t milliseconds);
    void Off(uint8_t port);
    void DtrOn(uint8_t port);
    void BothOn(uint8_t port);

    CommControl& m_comm;
    DevicePortRegistry& m_registry;
    Settings& m_settings;
    std::atomic<bool> m_running{false};
    std::atomic<uint8_t> m_portCode{255};
    std::atomic<uint8_t> m_type{0};
    ThreadHandle m_thread;
    Mutex* m_pMutex;
    std::deque<LightsControlData> m_queue;
    Semaphore m_queued{cMaxQueuedEvents};
    std::atomic<bool> m_playing{false};

    // The cancel event: a pulse ends every timed wait at once.
    std::mutex m_cancelLock;
    ClockCondition m_cancel;
    uint64_t m_cancelCount = 0;
    bool m_stop = false;
};
