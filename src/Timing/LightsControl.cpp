/*
 * Turns posted light events into timed DTR and RTS changes on a serial port. Post queues an event
 * and releases the semaphore; LightThread takes it out and hands it to PlaySequence, which paces
 * its line changes through Wait. Open and Close swap the port while the thread lives on, so a
 * playing sequence can find its port gone at the next step. Shutdown closes the port, wakes the
 * waits and joins the thread.
 */
#include "Timing/LightsControl.h"

#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "Model/Settings.h"
#include "Platform/PlatformTime.h"

#include <algorithm>

namespace {
constexpr uint32_t cIdleWaitMs = 1000;
}

LightsControl::LightsControl(CommControl& comm, DevicePortRegistry& registry, Settings& settings)
    : m_comm(comm), m_registry(registry), m_settings(settings), m_pMutex(NewMutex("LightsControlMutex", true))
{
}

LightsControl::~LightsControl()
{
    Shutdown();
    DeleteMutex(m_pMutex);
}

LightsControl& LightsControl::Get()
{
    // Never destroyed: the race timer may still post while the program exits.
    static LightsControl* const instance =
        new LightsControl(CommControl::Get(), DevicePortRegistry::Get(), Settings::Get());
    return *instance;
}

void LightsControl::InitFromSettings()
{
    if (m_settings.GetLightsType() != 0)
        Open(m_settings.GetLightsType(), m_settings.GetLightsPort());
}

// StartThread and StopThread take the same lock again underneath this one, so the mutex has to be
// re-entrant. The setting is written last: when Open raises, the new choice is not stored.
void LightsControl::SetType(uint8_t type)
{
    MutexLock lock(*m_pMutex);
    if (type != 0)
        Open(type, m_portCode);
    else
        Close();
    m_settings.SetLightsType(type);
}

void LightsControl::SetPort(uint8_t code)
{
    MutexLock lock(*m_pMutex);
    if (code == cPortCodeNone)
        Close();
    else
        Open(m_type, code);
    m_settings.SetLightsPort(code);
}

void LightsControl::Open(uint8_t type, uint8_t code)
{
    // With only one half of the choice known nothing is opened and both values are just kept: type
    // 1 set before a port is remembered, and a later SetPort opens with it.
    if (type != 0 && code != cPortCodeNone) {
        // Checked before Close, so a clash leaves the lights that are open now untouched.
        m_registry.CheckClash(eOwnerStartLights, type, code);
        // Close resets m_type and m_portCode. SetType and SetPort pass those fields by value, so
        // type and code survive it.
        Close();
        try {
            m_comm.Open(PortCodeToComPort(code), true);
        } catch (KVTException&) {
            m_settings.SetLightsPort(cPortCodeNone);
            m_settings.SetLightsType(0);
            throw;
        }
        StartThread();
        m_registry.Claim(eOwnerStartLights, type, code);
    }
    m_type = type;
    m_portCode = code;
}

void LightsControl::Close()
{
    if (uint8_t port = PortCodeToComPort(m_portCode))
        m_comm.Close(port);
    m_registry.Release(eOwnerStartLights);
    StopThread();
    m_portCode = cPortCodeNone;
    m_type = 0;
}

void LightsControl::StartThread()
{
    if (m_running)
        return;
    MutexLock lock(*m_pMutex);
    m_queue.clear();
    m_queued.Clear();
    // One light thread serves the queue for the rest of the run.
    if (!m_thread)
        m_thread = CreateNamedThread("LightsControlThread", [this] { LightThread(); });
    m_running = true;
}

// Only the queue and the flag are reset; the thread stays for the next StartThread. Permits can
// remain in m_queued without an event behind them, which LightThread tolerates.
void LightsControl::StopThread()
{
    if (!m_running)
        return;
    MutexLock lock(*m_pMutex);
    m_queue.clear();
    m_running = false;
}

void LightsControl::Shutdown()
{
    {
        MutexLock lock(*m_pMutex);
        Close();
    }
    {
        // Set under the lock Wait tests it with; otherwise the change could fall between that test
        // and the sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_cancelLock);
        m_stop = true;
    }
    m_cancel.NotifyAll();
    m_queued.Interrupt();
    // Joined without m_pMutex, because the light thread may need that lock once more before it
    // sees m_stop.
    if (m_thread)
        m_thread->Join();
    m_thread.reset();
}

void LightsControl::Post(uint8_t event, int32_t value)
{
    if (m_type == 0 || m_portCode == cPortCodeNone)
        return;
    MutexLock lock(*m_pMutex);
    if (!lock.IsLocked() || m_queue.size() >= cMaxQueuedEvents)
        return;
    m_queue.push_back({event, value});
    m_queued.Release();
}

bool LightsControl::IsIdle()
{
    MutexLock lock(*m_pMutex);
    return m_queue.empty() && !m_playing;
}

void LightsControl::LightThread()
{
    // Thread priorities need privileges on Linux; the thread runs at normal priority.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_cancelLock);
            if (m_stop)
                return;
        }
        if (IsShutdownRequested())
            return;
        // The timeout bounds how long an idle thread goes without looking at IsShutdownRequested.
        if (!m_queued.Acquire(cIdleWaitMs))
            continue;
        LightsControlData data;
        {
            MutexLock lock(*m_pMutex);
            if (!lock.IsLocked() || m_queue.empty())
                continue;
            data = m_queue.front();
            m_queue.pop_front();
            // Set under the lock that covers the pop, so IsIdle cannot see an event that is
            // neither queued nor playing.
            m_playing = true;
        }
        try {
            PlaySequence(data);
        } catch (KVTException&) {
            // The port was closed meanwhile: this sequence ends, the next event plays.
        }
        m_playing = false;
        PauseMs(1);
    }
}

void LightsControl::Cancel()
{
    MutexLock lock(*m_pMutex);
    m_queued.Clear();
    m_queue.clear();
    {
        std::lock_guard<std::mutex> cancelLock(m_cancelLock);
        ++m_cancelCount;
    }
    m_cancel.NotifyAll();
}

bool LightsControl::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_cancelLock);
    // Counts from the moment the wait begins: the Cancel a sequence issues for itself just before
    // does not end its own wait.
    const uint64_t cancels = m_cancelCount;
    return !m_cancel.WaitFor(lock, milliseconds, [&] { return m_stop || m_cancelCount != cancels; });
}

void LightsControl::Off(uint8_t port)
{
    if (!port)
        return;
    m_comm.ClearDtr(port);
    m_comm.ClearRts(port);
}

// Off comes first so that RTS left on by BothOn does not stay lit beside DTR.
void LightsControl::DtrOn(uint8_t port)
{
    if (!port)
        return;
    Off(port);
    m_comm.ClearRts(port);
    m_comm.SetDtr(port);
}

void LightsControl::BothOn(uint8_t port)
{
    if (!port)
        return;
    Off(port);
    m_comm.SetRts(port);
    m_comm.SetDtr(port);
}

void LightsControl::PlaySequence(const LightsControlData& data)
{
    // The port is read once a step: a port closed meanwhile makes the line calls raise.
    auto port = [this] { return PortCodeToComPort(m_portCode); };
    switch (data.event) {
    case LightsEvent_StartOrder:
    case LightsEvent_RaceWarning:
        Cancel();
        DtrOn(port());
        break;
    case LightsEvent_Countdown:
        Cancel();
        DtrOn(port());
        if (Wait(cPulseMs))
            Off(port());
        break;
    // One flash per car, data.value in all. Each car takes exactly the stagger time: 1000 ms gives
    // 600 on and 400 off, while 400 ms gives 400 on and no dark time.
    case LightsEvent_StaggeredStart: {
        Cancel();
        const uint32_t stagger = m_settings.Snapshot()->GetStaggerTimeMs();
        const uint32_t on = std::min(cPulseMs, stagger);
        for (int32_t car = 0; car < data.value; ++car) {
            BothOn(port());
            if (!Wait(on))
                return;
            Off(port());
            if (!Wait(stagger - on))
                return;
        }
        break;
    }
    case LightsEvent_FinalStart:
        Cancel();
        BothOn(port());
        if (Wait(cLongMs))
            Off(port());
        break;
    // No Cancel here, so finishes posted close together each get their own pulse.
    case LightsEvent_CarFinished:
        DtrOn(port());
        if (Wait(cPulseMs))
            Off(port());
        break;
    case LightsEvent_RaceOver:
        Cancel();
        DtrOn(port());
        if (Wait(cLongMs))
            Off(port());
        break;
    default:
        break;
    }
}
