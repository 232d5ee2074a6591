/*
 * Runs a race from countdown to finish: a clock thread ticks about once a second, and each tick
 * acts on the race state by sounding signals, posting to the display and advancing the counters.
 * Ticks, operator requests and lap counter reports all change the state by giving HandleStimulus a
 * stimulus under the race lock, m_mutex. A separate m_clockLock covers the clock's run and stop
 * flags, its generation and its thread handle; it is taken inside the race lock, so code holding
 * it must not ask for the race lock. Operations that can end a race release the race lock before
 * they call RunPendingGuiWork.
 */
#include "Timing/RaceTimer.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/PerformanceInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/RaceResultPredictor.h"
#include "Model/ResultType.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"
#include "Platform/GuiRunner.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PlatformTime.h"
#include "Platform/PowerStatus.h"
#include "Platform/Text.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Timing/RaceTimerShared.h"

void TrackSideSignals::Play(uint8_t soundKind)
{
    m_audio.Play(soundKind);
}

void TrackSideSignals::PostSound(const SoundData& request)
{
    m_audio.Post(request);
}

void TrackSideSignals::PostLight(uint8_t event, int32_t value)
{
    m_lights.Post(event, value);
}

// Every pointer in the dependencies is dereferenced here and must be set; only onBattery may be
// empty, and then the platform's own battery query is used.
RaceTimer::RaceTimer(const Dependencies& dependencies)
    : m_meeting(*dependencies.meeting), m_lapCounter(*dependencies.lapCounter), m_display(*dependencies.displayManager),
      m_signals(*dependencies.raceSignals), m_predictor(*dependencies.predictor), m_settings(*dependencies.settings),
      m_onBattery(dependencies.onBattery ? dependencies.onBattery : [] { return IsRunningOnBattery(); })
{
    m_raceLength.Clear();
    std::fill(std::begin(m_startOrder), std::end(m_startOrder), cNone);
    std::fill(std::begin(m_carToGrid), std::end(m_carToGrid), cNone);
    // Done last, when the members are initialised, because the lap counter can call back from here
    // on.
    m_lapCounter.SetRaceTimer(this);
}

RaceTimer::~RaceTimer()
{
    // The clock thread uses the lap counter and this object's members, so it has to be joined
    // before the lap counter is detached and the members go.
    Shutdown();
    m_lapCounter.SetRaceTimer(nullptr);
}

RaceTimer& RaceTimer::Get()
{
    // Never destroyed: passings may still reach it while the program exits.
    static RaceTimer* const instance = [] {
        static TrackSideSignals signals(AudioOut::Get(), LightsControl::Get());
        Dependencies dependencies;
        dependencies.meeting = &GetMeeting();
        dependencies.lapCounter = &LapCounter::Get();
        dependencies.displayManager = &DisplayManager::Get();
        dependencies.raceSignals = &signals;
        dependencies.predictor = &RaceResultPredictor::Get();
        dependencies.settings = &Settings::Get();
        return new RaceTimer(dependencies);
    }();
    return *instance;
}

// ---- Clock thread ---------------------------------------------------------------------------

void RaceTimer::Start()
{
    // A second call finds the thread and does nothing. A call after Shutdown starts none either,
    // because the stop flag is still set.
    std::lock_guard<std::mutex> lock(m_clockLock);
    if (m_clockThread || m_stopThread)
        return;
    // Thread priorities need privileges on Linux; the clock runs at normal priority and keeps
    // time by correcting each sleep from the clock's zero.
    m_clockThread = CreateNamedThread("RaceTimerClockThread", [this] { ClockThreadLoop(); });
}

void RaceTimer::Shutdown()
{
    // The handle is copied under the lock but joined outside it: the loop needs m_clockLock to see
    // the stop flag, so joining with it held would deadlock. A call from the clock thread itself
    // skips the join, since a thread cannot wait for its own end.
    ThreadHandle thread;
    {
        std::lock_guard<std::mutex> lock(m_clockLock);
        m_stopThread = true;
        thread = m_clockThread;
    }
    m_runChanged.notify_all();
    ClockChanged();
    if (thread && !thread->IsCurrent())
        thread->Join();
}

void RaceTimer::ClockChanged()
{
    {
        std::lock_guard<std::mutex> lock(m_clockLock);
        // The clock thread's own changes inside a tick are part of that tick.
        if (m_clockThread && m_clockThread->IsCurrent())
            return;
        // The new generation tells a sleeping clock thread that its sleep was worked out for an
        // older clock. Both waits are woken below, since the thread may be waiting for a start or
        // for the next tick.
        ++m_clockGeneration;
    }
    m_runChanged.notify_all();
    m_tickWake.NotifyAll();
}

bool RaceTimer::IsClockRunning()
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    return m_run;
}

void RaceTimer::ClockThreadLoop()
{
    for (;;) {
        uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> lock(m_clockLock);
            // Wakes now and then in real time, so a shutdown is seen without a start.
            while (!m_run && !m_stopThread)
                m_runChanged.wait_for(lock, std::chrono::seconds(1));
            if (m_stopThread)
                return;
            // Taken before the tick, so a start or stop from another thread during the tick is not
            // lost: if the tick began at generation 4 and a restart makes it 5, the sleep that
            // follows ends at once.
            generation = m_clockGeneration;
        }
        Tick();
        // The tick may have stopped the clock itself, and then there is no next second to sleep
        // for.
        if (!IsClockRunning())
            continue;
        int32_t sleep = ComputeNextSleep();
        // An interrupted sleep must not count as a second: StartClock and RestartClock have set
        // the tick count to 0, and adding one would put the next tick a second late.
        if (!SleepUntilNextTick(static_cast<uint32_t>(sleep), generation))
            continue; // the clock was restarted or stopped meanwhile: tick at once or wait again
        ++m_tickCount;
        PerformanceInfo::Get().Sample();
    }
}

bool RaceTimer::SleepUntilNextTick(uint32_t sleepMs, uint64_t generation)
{
    std::unique_lock<std::mutex> lock(m_clockLock);
    // The predicate is checked under m_clockLock before waiting as well, so a change made between
    // the tick and this call is seen. The result is true only when the sleep ran its full time.
    const bool changed =
        m_tickWake.WaitFor(lock, sleepMs, [&] { return m_stopThread || m_clockGeneration != generation; });
    return !changed;
}

// Aims each tick at a whole second from the clock's zero instead of sleeping a fixed 1000 ms, so
// the time spent in ticks does not add up. With 5 ticks counted and 5030 ms elapsed, the sleep is
// 5000 - 5030 + 1000 = 970 ms.
int32_t RaceTimer::ComputeNextSleep()
{
    const uint32_t now = GetTickMs();
    const uint32_t ticks = m_tickCount.load();
    // The unsigned difference stays right when the millisecond counter wraps past 32 bits;
    // comparing the two times directly would not.
    const int32_t elapsed = static_cast<int32_t>(now - m_clockZero.load());
    int32_t sleep = static_cast<int32_t>(ticks * 1000) - elapsed + 1000;
    // Records the sleep before it is raised to the minimum, and the slow count as it stood before
    // this tick, so the history shows how late the clock really was.
    m_tickHistory.Add({now, sleep, m_slowCount});
    if (sleep >= cMinSleepMs) {
        m_slowCount = 0;
    } else {
        // A late clock drops no seconds: it ticks at the minimum sleep until it has caught up.
        // Only an unbroken series of such short sleeps raises the slow count, as one normal sleep
        // sets it back to 0.
        sleep = cMinSleepMs;
        ++m_slowCount;
    }
    if (m_slowCount > cMaxSlowTicks) {
        AssertCheck(false, "false", __FILE__, __LINE__,
                    FormatString("Timer clock slow! (%li correction needed)",
                                 static_cast<long>(elapsed - static_cast<int32_t>(ticks * 1000)))
                        .c_str());
        // Starting the count afresh keeps a clock that stays slow from reporting on every tick.
        m_slowCount = 0;
    }
    return sleep;
}

void RaceTimer::StartClock()
{
    // Count and zero are set before m_run, because the clock thread may tick as soon as it sees
    // the flag and would otherwise work out its sleep from the previous run's values.
    m_tickCount = 0;
    m_clockZero = GetTickMs();
    {
        std::lock_guard<std::mutex> lock(m_clockLock);
        m_run = true;
    }
    ClockChanged();
}

// Moves the zero without touching m_run. From another thread it cuts the sleep short and the clock
// ticks at once; from within a tick the generation stays the same and the next tick comes about a
// second after the new zero. Manual laps are timed from this zero too.
void RaceTimer::RestartClock()
{
    m_tickCount = 0;
    m_clockZero = GetTickMs();
    ClockChanged();
}

void RaceTimer::StopClock()
{
    {
        std::lock_guard<std::mutex> lock(m_clockLock);
        m_run = false;
    }
    // Wakes the clock thread out of its sleep, so it goes back to waiting for a start.
    ClockChanged();
}

void RaceTimer::SetFailureShower(std::function<void(std::exception_ptr failure)> shower)
{
    std::lock_guard<std::mutex> lock(m_showerLock);
    m_failureShower = std::move(shower);
}

// The shower is copied under its lock and called without it, so a slow one holds nobody up and may
// itself call SetFailureShower. With none installed, the failure is shown on the calling thread.
void RaceTimer::ShowFailure(std::exception_ptr failure)
{
    std::function<void(std::exception_ptr)> shower;
    {
        std::lock_guard<std::mutex> lock(m_showerLock);
        shower = m_failureShower;
    }
    if (shower) {
        shower(failure);
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (KVTException& shown) {
        shown.Show();
    }
}

void RaceTimer::Tick()
{
    try {
        MutexLock lock(m_mutex);
        // The clock is checked again under the race lock, since a stop may have come in while this
        // thread was waiting for it.
        if (!lock.IsLocked() || !IsClockRunning())
            return;
        switch (m_state) {
        case RaceTimerState_CountdownUncon:
        case RaceTimerState_CountdownCon:
            CountdownTick();
            break;
        case RaceTimerState_RaceInProgress:
            RaceTick();
            break;
        case RaceTimerState_RaceFinishing:
            FinishingTick();
            break;
        default:
            ReportFalse();
            break;
        }
    } catch (KVTException&) {
        // The lock is released by now.
        ShowFailure(std::current_exception());
    }
}

// Each tick shows the current second and then takes one off, so a countdown of 3 shows 3, 2 and 1,
// and the fourth tick, at 0, starts the race if the lap counter is confirmed.
void RaceTimer::CountdownTick()
{
    if (m_countdown >= 1 && m_countdown <= 10) {
        m_signals.Play(SoundKind_CountdownBeep);
        m_signals.PostLight(cLightCountdownBeep, 0);
    }
    if (m_countdown == 30) {
        // Setting up the lap counter is GUI-thread work. The load serial goes with it, so that the
        // work can be matched to the race load it was meant for. When the set-up is already done,
        // or this is the GUI thread, the confirmation is given directly.
        if (m_state == RaceTimerState_CountdownUncon && m_setUpSerial != m_loadSerial && !IsOnGuiThread()) {
            const uint32_t serial = m_loadSerial;
            HandToGui([this, serial] { SetUpLapCounterOnGui(serial); });
        } else {
            HandleStimulus(RaceTimerStimulus_LapCounterConf);
        }
        AnnounceStartOrder();
    }
    if (IsWarningSecond(m_countdown))
        AnnounceRaceWarning();
    if (m_countdown != 0) {
        PostState(RaceDisplayState_Countdown, m_countdown);
        --m_countdown;
    } else if (m_state == RaceTimerState_CountdownUncon) {
        // The lap counter is not set up yet (the GUI thread has not got to it): no start without it.
        PostState(RaceDisplayState_Countdown, 0);
    } else {
        HandleStimulus(RaceTimerStimulus_CountdownTimeUp);
    }
}

void RaceTimer::RaceTick()
{
    // No running order is announced in the last 30 seconds. GetRemainingSeconds takes the race
    // lock again while the tick holds it, so that lock has to be re-entrant.
    if (IsRunningOrderSecond(m_raceSeconds) && GetRemainingSeconds() >= 30)
        AnnounceRunningOrder();
    // The test for equality is enough because each tick adds exactly one second. Races measured in
    // laps never pass here; OnRaceLengthReached gives the same stimulus for them.
    if (!m_raceLength.IsInLaps() && m_raceSeconds == static_cast<int32_t>(m_raceLength.GetSeconds()))
        HandleStimulus(RaceTimerStimulus_RaceTimeUp);
    // Time-up has just posted the finishing state: a racing state after it would show the race
    // running again for a second.
    if (m_state == RaceTimerState_RaceInProgress)
        PostState(RaceDisplayState_Racing, m_raceSeconds);
    // Counts on in the tick that brings time-up as well, so the finishing ticks continue from the
    // next second without a gap.
    ++m_raceSeconds;
}

void RaceTimer::FinishingTick()
{
    // A result of 0 means no car is left to wait for. The return then matters: the stimulus has
    // moved the state on, and a finishing state posted after it would be out of date.
    if (m_lapCounter.FinishOverdueCars(m_raceSeconds) == 0) {
        HandleStimulus(RaceTimerStimulus_AllCarsFinished);
        return;
    }
    PostState(RaceDisplayState_Finishing, m_raceSeconds);
    m_display.PostRaceRefresh();
    ++m_raceSeconds;
}

uint32_t RaceTimer::GetRemainingSeconds()
{
    MutexLock lock(m_mutex);
    // The predicted time is in hundredths, the configured length in seconds. A prediction of 30550
    // gives 305, so 15 are left at second 290. Signed 64-bit arithmetic lets an overrun go
    // negative and be returned as 0 instead of wrapping to a huge number.
    int64_t total = m_raceLength.IsInLaps() ? m_predictor.GetPredictedRaceTime() / 100 : m_raceLength.GetSeconds();
    int64_t left = total - m_raceSeconds;
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// ---- Announcements --------------------------------------------------------------------------

void RaceTimer::AnnounceRaceWarning()
{
    SoundData sound(SoundKind_RaceWarning);
    // Whole minutes: a countdown of 120 gives 2, and one below 60 gives 0.
    sound.value = static_cast<int16_t>(m_countdown / 60);
    sound.byte = m_race;
    m_signals.PostSound(sound);
}

void RaceTimer::AnnounceStartOrder()
{
    // A start order is announced only for practice and qualifying rounds without a rolling start.
    // All others get the plain warning, with its minutes value left unset.
    if ((m_roundType != ePracticeRound && m_roundType != eQualifyingRound) || m_startType == eStartRolling) {
        SoundData sound(SoundKind_RaceWarning);
        sound.byte = m_race;
        m_signals.PostSound(sound);
        m_signals.PostLight(cLightThirtySeconds, 0);
        return;
    }
    SoundData sound(SoundKind_StartOrder);
    sound.byte = m_race;
    std::copy(std::begin(m_startOrder), std::end(m_startOrder), sound.list);
    m_signals.PostSound(sound);
    m_signals.PostLight(cLightStartOrder, 0);
}

void RaceTimer::AnnounceRunningOrder()
{
    SoundData sound(SoundKind_RunningOrder);
    sound.value = static_cast<int16_t>(m_raceSeconds / 60);
    std::vector<DriverRaceData> standings;
    m_lapCounter.GetStandings(standings);
    size_t out = 0;
    // Entries without a car index are left out and the rest close up, so the list has no gaps:
    // cars 4, none, 7 become 4, 7. Cars beyond the list's size are dropped from the end.
    for (const DriverRaceData& entry : standings)
        if (entry.GetCarIndex() != DriverRaceData::cNone && out < cSoundListSize)
            sound.list[out++] = entry.GetCarIndex();
    m_signals.PostSound(sound);
}

// GUI thread: the rankings are the meeting's.
void RaceTimer::AnnounceDrivers(uint8_t soundKind, uint8_t resultType, uint8_t race, uint8_t round, bool improvedOnly)
{
    // Reads the meeting's ranking and keeps its order. With improvedOnly set, drivers who have not
    // improved are left out; the sound is posted even if that leaves nobody.
    std::vector<Driver*> drivers;
    m_meeting.GetSortedDrivers(resultType, drivers, race, round, Meeting::cNone, Meeting::cNone);
    SoundData sound(soundKind);
    size_t out = 0;
    for (const Driver* driver : drivers)
        if ((!improvedOnly || driver->HasImproved()) && out < cSoundListSize)
            sound.list[out++] = driver->GetCarNo();
    m_signals.PostSound(sound);
}

void RaceTimer::AnnounceEndOfRace(const FinishedRace& finished)
{
    const uint8_t race = finished.race;
    const uint8_t round = finished.round;
    switch (finished.roundType) {
    case ePracticeRound:
    case eQualifyingRound: {
        uint8_t resultType = finished.roundType == ePracticeRound ? eResultTypePracticeHeat : eResultTypeQualifyingHeat;
        AnnounceDrivers(SoundKind_FinishOrder, resultType, race, round, false);
        // Rounds count from 0, and in the first there is no earlier round to improve on.
        if (round != 0)
            AnnounceDrivers(SoundKind_Improvements, resultType, race, round, true);
        break;
    }
    case eFinalRound:
        AnnounceDrivers(SoundKind_FinishOrder, eResultTypeFinalRace, race, round, false);
        // The overall positions follow the last of several finals: with 3 rounds that is round 2,
        // as 2 + 1 == 3. A single final gets its finishing order alone.
        if (m_meeting.GetFinalRounds() > 1 && round + 1 == m_meeting.GetFinalRounds())
            AnnounceDrivers(SoundKind_OverallFinalPositions, eResultTypeFinalStandings, race, round, false);
        break;
    default:
        break;
    }
}

// ---- Posts ----------------------------------------------------------------------------------

void RaceTimer::PostSwitched()
{
    LiveRaceParameters parameters;
    parameters.roundType = m_roundType;
    parameters.compareType = m_compareType;
    parameters.consecLaps = m_consecLaps;
    m_display.PostLiveRaceSwitched(m_race, m_round, m_startOrder, parameters);
}

void RaceTimer::PostState(uint8_t displayState, int32_t seconds)
{
    m_display.PostRaceStateOrTime(static_cast<RaceDisplayState>(displayState), seconds);
}

// ---- Operations -----------------------------------------------------------------------------

void RaceTimer::RequestStart()
{
    // Runs before the race lock is taken, so ticks are not held up while it decides. The state may
    // change meanwhile, which is why StartOrConfirmCountdown looks at it afresh under the lock.
    if (!CheckStartIfStopped())
        return;
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    StartOrConfirmCountdown();
}

void RaceTimer::StartOrConfirmCountdown()
{
    // The same request serves twice: it starts a countdown from rest and, given again, confirms an
    // unconfirmed one. In the other states it does nothing.
    if (m_state == RaceTimerState_Initial || m_state == RaceTimerState_Paused)
        HandleStimulus(RaceTimerStimulus_TimerStartReq);
    else if (m_state == RaceTimerState_CountdownUncon)
        HandleStimulus(RaceTimerStimulus_LapCounterConf);
}

void RaceTimer::RequestStop(bool force)
{
    {
        MutexLock lock(m_mutex);
        if (!lock.IsLocked())
            return;
        // A countdown stops without force. A race needs force, or the exception leaves with the
        // race still running; at rest there is nothing to stop.
        switch (m_state) {
        case RaceTimerState_CountdownUncon:
        case RaceTimerState_CountdownCon:
            HandleStimulus(RaceTimerStimulus_TimerStopReq);
            break;
        case RaceTimerState_RaceInProgress:
        case RaceTimerState_RaceFinishing:
            if (!force)
                throw KVTException(cRaceInProgressCode);
            HandleStimulus(RaceTimerStimulus_TimerStopReq);
            break;
        default:
            break;
        }
    }
    // A race it ended is finished here, with the race lock let go.
    RunPendingGuiWork();
}

uint32_t RaceTimer::GetRaceSerial()
{
    MutexLock lock(m_mutex);
    return m_raceSerial;
}

void RaceTimer::StopRace(uint32_t raceSerial)
{
    {
        MutexLock lock(m_mutex);
        // The caller passes the serial it read from GetRaceSerial earlier. If another race has
        // taken over since, the serials differ and that race is left running.
        if (!lock.IsLocked() || raceSerial != m_raceSerial)
            return;
        if (m_state == RaceTimerState_RaceInProgress || m_state == RaceTimerState_RaceFinishing)
            HandleStimulus(RaceTimerStimulus_TimerStopReq);
    }
    RunPendingGuiWork();
}

void RaceTimer::StartCountdown(int32_t seconds)
{
    if (!CheckStartIfStopped())
        return;
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    // Read before the request, which may change the state. A countdown already confirmed ignores
    // the request itself but still takes the new number of seconds.
    const bool counting = m_state == RaceTimerState_CountdownUncon || m_state == RaceTimerState_CountdownCon;
    StartOrConfirmCountdown();
    // A refused start changes nothing.
    if (counting || m_state == RaceTimerState_CountdownCon)
        m_countdown = seconds;
}

void RaceTimer::SelectRace(uint8_t race, uint8_t round)
{
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    switch (m_state) {
    case RaceTimerState_Initial:
    case RaceTimerState_Paused:
    case RaceTimerState_CountdownUncon:
    case RaceTimerState_CountdownCon:
        // Both checks come before the position is changed, so an exception from either leaves the
        // meeting on its present race. Unlike SelectRoundType, this is allowed during a countdown.
        m_meeting.CheckRaceAndRound(race, round);
        m_meeting.CheckRaceTimesConfigured(race);
        m_meeting.SetCurrentRaceAndRound(race, round);
        HandleStimulus(RaceTimerStimulus_RaceNoChanged);
        break;
    case RaceTimerState_RaceInProgress:
    case RaceTimerState_RaceFinishing:
    case RaceTimerState_RaceEnding:
        throw KVTException(cRaceInProgressCode);
    default:
        ReportFalse();
        break;
    }
}

void RaceTimer::SelectRoundType(uint8_t roundType, uint8_t race, uint8_t round)
{
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    switch (m_state) {
    case RaceTimerState_Initial:
    case RaceTimerState_Paused:
        m_meeting.SetPosition(roundType, race, round);
        HandleStimulus(RaceTimerStimulus_RaceNoChanged);
        break;
    case RaceTimerState_CountdownUncon:
    case RaceTimerState_CountdownCon:
    case RaceTimerState_RaceInProgress:
    case RaceTimerState_RaceFinishing:
    case RaceTimerState_RaceEnding:
        throw KVTException(cRaceInProgressCode);
    default:
        ReportFalse();
        break;
    }
}

void RaceTimer::OnMeetingChanged()
{
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    if (m_state == RaceTimerState_Initial || m_state == RaceTimerState_Paused)
        HandleStimulus(RaceTimerStimulus_RaceNoChanged);
    else
        ReportFalse();
}

void RaceTimer::AddManualLap(uint8_t carIndex)
{
    {
        MutexLock lock(m_mutex);
        if (!lock.IsLocked())
            return;
        // Milliseconds since the clock's zero become hundredths: 12340 ms is 1234. Outside a
        // running or finishing race the lap is ignored.
        if (m_state == RaceTimerState_RaceInProgress || m_state == RaceTimerState_RaceFinishing)
            m_lapCounter.AddManualLap(carIndex, (GetTickMs() - m_clockZero.load()) / 10);
    }
    // The last car's manual lap may have ended the race.
    RunPendingGuiWork();
}

void RaceTimer::AssignTransponder(uint8_t race, uint32_t transponder, int16_t memberNo, bool storeOnMember)
{
    MutexLock lock(m_mutex);
    if (!lock.IsLocked())
        return;
    // The race is compared as well as the state, so a request made for one race cannot change the
    // next.
    if ((m_state != RaceTimerState_RaceInProgress && m_state != RaceTimerState_RaceFinishing) || race != m_race)
        throw KVTException(cAssignOnlyInRaceCode);
    // The lap counter goes first: if it throws, nothing is stored on the member.
    m_lapCounter.AssignTransponder(transponder, memberNo);
    if (storeOnMember)
        GetArchive().GetMember(static_cast<uint16_t>(memberNo)).AddTransponder(transponder);
}

bool RaceTimer::IsRacing()
{
    MutexLock lock(m_mutex);
    // Relies on the order of the states: both countdowns, the race, its finishing and its ending
    // lie in one unbroken range. A state added between them would count as racing.
    return m_state >= RaceTimerState_CountdownUncon && m_state <= RaceTimerState_RaceEnding;
}

RaceTimerState RaceTimer::GetState()
{
    MutexLock lock(m_mutex);
    return static_cast<RaceTimerState>(m_state);
}

int32_t RaceTimer::GetCountdown()
{
    MutexLock lock(m_mutex);
    return m_countdown;
}

int32_t RaceTimer::GetRaceSeconds()
{
    MutexLock lock(m_mutex);
    return m_raceSeconds;
}

uint8_t RaceTimer::GetRaceIndex()
{
    MutexLock lock(m_mutex);
    return m_race;
}

void RaceTimer::Lock()
{
    // The documented order: never after the lap counter's own lock.
    AssertCheck(m_lapCounter.GetMutex().GetOwner() != GetCurrentThreadId(), "LapCounterMutex not held", __FILE__,
                __LINE__, "RaceTimerMutex taken while LapCounterMutex is held");
    m_mutex.Lock();
}

void RaceTimer::Unlock()
{
    m_mutex.Unlock();
}

void RaceTimer::OnRaceLengthReached()
{
    MutexLock lock(m_mutex);
    // The lock makes the stimulus wait for a tick in progress on another thread, so the two cannot
    // change the state at once.
    HandleStimulus(RaceTimerStimulus_RaceTimeUp);
}

void RaceTimer::OnAllCarsFinished()
{
    MutexLock lock(m_mutex);
    HandleStimulus(RaceTimerStimulus_AllCarsFinished);
}

// ---- History --------------------------------------------------------------------------------

const char* RaceTimer::GetStateName(uint8_t state)
{
    // Indexed by the state's number, so the order has to follow the enumeration; a number past the
    // end gives "Unknown".
    static const char* const names[] = {"Invalid",        "Initial",        "Paused",        "CountdownUncon",
                                        "CountdownCon",   "RaceInProgress", "RaceFinishing", "RaceEnding"};
    return state < std::size(names) ? names[state] : "Unknown";
}

const char* RaceTimer::GetStimulusName(uint8_t stimulus)
{
    static const char* const names[] = {"Invalid",         "TimerStartReq", "TimerStopReq",    "LapCounterConf",
                                        "CountdownTimeUp", "RaceTimeUp",    "AllCarsFinished", "RaceNoChanged"};
    return stimulus < std::size(names) ? names[stimulus] : "Unknown";
}

void RaceTimer::DumpHistory(FILE* report)
{
    if (!report)
        return;
    std::fprintf(report, "\n---- Timer State History ----\n\n");
    std::fprintf(report, "   Time        Old_State            New_State            Stimulus\n");
    // Works on local copies, so the histories are not read while the report is being written. If
    // CopyOut fails, the table keeps its heading but has no rows, and entries with time 0 are
    // skipped as unused.
    RaceTimerStateChange changes[20];
    if (m_stateHistory.CopyOut(changes, 20))
        for (const RaceTimerStateChange& change : changes)
            if (change.time != 0)
                std::fprintf(report, "   %8i    %-17s    %-17s    %-17s\n", static_cast<int>(change.time),
                             GetStateName(change.oldState), GetStateName(change.newState),
                             GetStimulusName(change.stimulus));
    std::fprintf(report, "\n");
    std::fprintf(report, "\n---- Timer Tick History ----\n\n");
    std::fprintf(report, "   Time        Sleep_Time  Slow_Tick_Count\n");
    RaceTimerClockTickInfo ticks[100];
    if (m_tickHistory.CopyOut(ticks, 100))
        for (const RaceTimerClockTickInfo& tick : ticks)
            if (tick.time != 0)
                std::fprintf(report, "   %8i    %4ims      %2i\n", static_cast<int>(tick.time),
                             static_cast<int>(tick.sleep), static_cast<int>(tick.slowCount));
    std::fprintf(report, "\n");
}

// ---- Program wiring -------------------------------------------------------------------------

namespace {
// The GUI thread's queue runs work in posting order, so meeting-end work posted before a
// question is done before the question is shown.
void HandToGui(std::function<void()> work)
{
    // Posted work runs after this returns, so it must own what it uses and not refer to the
    // caller's locals.
    if (pVisualThread == nullptr || pVisualThread->AmOnVisualThread())
        work();
    else
        pVisualThread->Post(std::move(work));
}
} // namespace

void InstallRaceTimerGuiHandOver(RaceTimer& raceTimer)
{
    // The exception pointer is captured by value, which keeps the exception alive after the tick's
    // catch block has ended, until the GUI thread shows it. The clock thread does not wait for
    // that.
    raceTimer.SetFailureShower([](std::exception_ptr failure) {
        HandToGui([failure] {
            try {
                std::rethrow_exception(failure);
            } catch (KVTException& shown) {
                shown.Show();
            }
        });
    });
    Meeting::SetMeetingEndRunner([](MeetingAction work) { HandToGui(std::move(work)); });
}
