/*
 * Takes the race timer through a race: countdown, start, finishing, the race's end and the next
 * countdown. HandleStimulus passes each stimulus to the handler for the current state, which loads
 * or clears the race, drives the clock, lap counter and display, and sets the new state. Loading
 * goes through LoadRace, whose table entries say which parts to load and what a failure leaves
 * behind. The end of a race is split: EndOfRace stops the counting at once, and CompleteEndOfRace
 * does the meeting's part through the queue that RunPendingGuiWork empties. The load serial tells
 * such queued work whether its race is still the loaded one.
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
#include <memory>
#include <vector>

#include "Timing/RaceTimerShared.h"

// ---- State machine --------------------------------------------------------------------------

void RaceTimer::HandleStimulus(uint8_t stimulus)
{
    const uint8_t oldState = m_state;
    // Reads m_state when it is called, not here, so the entry pairs the state before the handler
    // with the one it left.
    auto record = [&] { m_stateHistory.Add({GetTickMs(), oldState, m_state, stimulus}); };
    try {
        switch (m_state) {
        case RaceTimerState_Initial:
            OnInitial(stimulus);
            break;
        case RaceTimerState_Paused:
            OnPaused(stimulus);
            break;
        case RaceTimerState_CountdownUncon:
        case RaceTimerState_CountdownCon:
            OnCountdown(stimulus);
            break;
        case RaceTimerState_RaceInProgress:
        case RaceTimerState_RaceFinishing:
            OnRace(stimulus);
            break;
        case RaceTimerState_RaceEnding:
            OnRaceEnding(stimulus);
            break;
        default:
            AssertCheck(false, "false", __FILE__, __LINE__,
                        FormatString("Current state not valid %i", static_cast<int>(m_state)).c_str());
            break;
        }
    } catch (...) {
        // A handler that throws may already have changed the state, for example through
        // ResetToInitial, so the change is logged before the failure goes on.
        record();
        throw;
    }
    record();
}

void RaceTimer::Unhandled(uint8_t stimulus)
{
    AssertCheck(false, "false", __FILE__, __LINE__,
                FormatString("Received stimulus %i in state %i", static_cast<int>(stimulus), static_cast<int>(m_state))
                    .c_str());
}

// A start request while stopped: the race is loaded for the countdown, which waits for the lap
// counter's confirmation.
void RaceTimer::StartCountdownFrom(const RaceLoad& load)
{
    // A throw here leaves before the clock starts and before the state changes, so the timer stays
    // stopped. Both start loads include the lap counter's set-up, which is why the state goes
    // straight to CountdownCon.
    LoadRace(load);
    StartClock();
    PostSwitched();
    PostState(RaceDisplayState_Countdown, m_countdown);
    m_state = RaceTimerState_CountdownCon;
}

void RaceTimer::OnInitial(uint8_t stimulus)
{
    switch (stimulus) {
    case RaceTimerStimulus_TimerStartReq:
        StartCountdownFrom(cStartFromInitial);
        break;
    case RaceTimerStimulus_RaceNoChanged:
        // The race is loaded just long enough to be shown. It is cleared again afterwards, which
        // also unlocks it in the meeting, and the timer stays in Initial; the countdown is posted
        // before it is set to 0.
        LoadRace(cShowFromInitial);
        PostSwitched();
        PostState(RaceDisplayState_Stopped, m_countdown);
        ClearRace();
        m_countdown = 0;
        break;
    default:
        Unhandled(stimulus);
        break;
    }
}

void RaceTimer::OnPaused(uint8_t stimulus)
{
    switch (stimulus) {
    case RaceTimerStimulus_TimerStartReq:
        StartCountdownFrom(cStartFromPaused);
        break;
    case RaceTimerStimulus_RaceNoChanged:
        // The rest of the old race's countdown is dropped and the new race's gap read instead.
        // Unlike in Initial, that gap is kept after ClearRace, because a start from Paused does
        // not read it again.
        m_countdown = 0;
        LoadRace(cShowFromPaused);
        PostSwitched();
        PostState(RaceDisplayState_Stopped, m_countdown);
        ClearRace();
        break;
    default:
        Unhandled(stimulus);
        break;
    }
}

// Callers pass false when the clock has already been stopped, as it has after a race's end. The
// state is set last, and the history entry is left to the caller or to HandleStimulus.
void RaceTimer::ResetToInitial(bool stopClock)
{
    if (stopClock)
        StopClock();
    m_lapCounter.Disconnect();
    ClearRace();
    m_countdown = 0;
    PostState(RaceDisplayState_Stopped, 0);
    m_state = RaceTimerState_Initial;
}

void RaceTimer::OnCountdown(uint8_t stimulus)
{
    switch (stimulus) {
    case RaceTimerStimulus_TimerStopReq:
        // m_countdown is left as it is: stopped at 42, the display shows 42 and the next start
        // from Paused counts on from there. The race itself is cleared and loaded afresh at that
        // start.
        StopClock();
        m_lapCounter.Disconnect();
        ClearRace();
        PostState(RaceDisplayState_Stopped, m_countdown);
        m_state = RaceTimerState_Paused;
        break;
    case RaceTimerStimulus_LapCounterConf:
        // A repeated confirmation changes nothing; HandleStimulus still logs it.
        if (m_state == RaceTimerState_CountdownCon)
            return;
        // Equal serials mean the lap counter was already set up for this very load, so it is not
        // done twice. Otherwise it is set up here, and a failure resets the timer to Initial.
        if (m_setUpSerial != m_loadSerial)
            LoadRace(cConfirmLapCounter);
        PostSwitched();
        m_state = RaceTimerState_CountdownCon;
        break;
    case RaceTimerStimulus_RaceNoChanged:
        // Clearing first raises the load serial, so a set-up still under way for the old race
        // finds itself out of date. The new load sets up the lap counter itself, and the state is
        // left as it was, confirmed or not.
        ClearRace();
        m_countdown = 0;
        LoadRace(cSwitchInCountdown);
        PostSwitched();
        PostState(RaceDisplayState_Countdown, m_countdown);
        break;
    case RaceTimerStimulus_CountdownTimeUp:
        // An unconfirmed countdown must not start a race, since the lap counter may not be set up
        // for it yet.
        if (m_state != RaceTimerState_CountdownCon) {
            Unhandled(stimulus);
            return;
        }
        // A failed start ends in Paused with 10 s on the countdown, so the next start request
        // loads the race again and gives a short countdown instead of the whole gap.
        try {
            StartRace();
        } catch (KVTException&) {
            StopClock();
            m_lapCounter.Disconnect();
            ClearRace();
            m_countdown = cFailedStartCountdown;
            m_state = RaceTimerState_Paused;
            PostState(RaceDisplayState_Stopped, cFailedStartCountdown);
            throw;
        }
        PostState(RaceDisplayState_Racing, m_raceSeconds);
        m_state = RaceTimerState_RaceInProgress;
        break;
    default:
        Unhandled(stimulus);
        break;
    }
}

void RaceTimer::OnRace(uint8_t stimulus)
{
    switch (stimulus) {
    case RaceTimerStimulus_RaceTimeUp:
        if (m_state != RaceTimerState_RaceInProgress) {
            Unhandled(stimulus);
            return;
        }
        // The clock and the lap counter keep running, so cars can still complete their laps until
        // EndOfRace.
        PostState(RaceDisplayState_Finishing, m_raceSeconds);
        m_signals.Play(SoundKind_RaceTimeUp);
        m_state = RaceTimerState_RaceFinishing;
        break;
    // A stop by hand ends the race just as the last car does, from either race state, and its
    // results are stored too.
    case RaceTimerStimulus_TimerStopReq:
    case RaceTimerStimulus_AllCarsFinished:
        EndOfRace();
        break;
    default:
        Unhandled(stimulus);
        break;
    }
}

// The race's end on the thread that ended it: the clock and the lap counter stop and the
// standings are copied at once, so no crossing after the end is counted; what needs the meeting
// is the GUI thread's (CompleteEndOfRace).
void RaceTimer::EndOfRace()
{
    StopClock();
    // The race's numbers are copied because the timer's own fields are overwritten by the next
    // load, and the standings are taken before the lap counter stops.
    FinishedRace finished{m_race, m_round, m_roundType, {}};
    m_lapCounter.GetStandings(finished.standings);
    m_lapCounter.Stop();
    m_signals.PostLight(cLightEndOfRace, 0);
    // Set before the rest is run or handed over, as CompleteEndOfRace goes on to the next race
    // only if it finds this state.
    m_state = RaceTimerState_RaceEnding;
    if (!HasGuiPoster()) {
        // No GUI thread of its own (a test's timer): the rest at once, its failure to the caller.
        if (std::exception_ptr failure = CompleteEndOfRace(finished))
            std::rethrow_exception(failure);
        return;
    }
    auto shared = std::make_shared<FinishedRace>(std::move(finished));
    // The failure is shown, not thrown: a throw would leave RunPendingGuiWork's loop and hold up
    // the work queued behind this. The shared pointer keeps the standings from being copied along
    // with the function object.
    HandToGui([this, shared] {
        if (std::exception_ptr failure = CompleteEndOfRace(*shared))
            ShowFailure(failure);
    });
}

void RaceTimer::OnRaceEnding(uint8_t stimulus)
{
    switch (stimulus) {
    // The race has ended already: a stop pressed as it ended by itself, a last crossing or a
    // time-up that came with the end.
    case RaceTimerStimulus_TimerStopReq:
    case RaceTimerStimulus_AllCarsFinished:
    case RaceTimerStimulus_RaceTimeUp:
        break;
    default:
        Unhandled(stimulus);
        break;
    }
}

// GUI thread. Handed over, the model's part runs with no race lock held: a passing on the port
// thread or a tick never waits for the save or the rankings. Answers the failure to show.
std::exception_ptr RaceTimer::CompleteEndOfRace(const FinishedRace& finished)
{
    std::exception_ptr failure;
    // The order matters: StoreResults reads the meeting's current round, so it has to come before
    // RaceFinished hands over to the next race. StoreResults deals with a KVTException itself, so
    // results that can't be saved do not keep the next countdown from starting.
    try {
        StoreResults(finished);
        m_lapCounter.ReloadAfterRace();
        m_meeting.UnlockRunningRace();
        AnnounceEndOfRace(finished);
        m_display.PostRaceFinished();
        m_meeting.RaceFinished();
    } catch (KVTException&) {
        failure = std::current_exception();
    }
    {
        MutexLock lock(m_mutex);
        const uint8_t oldState = m_state;
        // The lock was not held by this work during the steps above, so the state is looked at
        // again before it is changed.
        if (m_state == RaceTimerState_RaceEnding) {
            if (failure) {
                ResetToInitial(false);
            } else {
                // This load leaves out the lap counter, so the countdown begins unconfirmed and
                // the set-up follows later. If the load fails, LoadRace has already reset the
                // timer to Initial, and just the failure is kept.
                try {
                    LoadRace(cNextAfterRace);
                    PostState(RaceDisplayState_Countdown, m_countdown);
                    StartClock();
                    m_state = RaceTimerState_CountdownUncon;
                } catch (KVTException&) {
                    failure = std::current_exception();
                }
            }
        }
        // This change does not come from a stimulus of its own, so it is logged here with the
        // Invalid stimulus.
        if (m_state != oldState)
            m_stateHistory.Add({GetTickMs(), oldState, m_state, RaceTimerStimulus_Invalid});
    }
    return failure;
}

void RaceTimer::StoreResults(const FinishedRace& finished)
{
    // The earlier setting is put back at the end, so a hook that was already off stays off.
    const bool notify = Meeting::IsSaveStateHookEnabled();
    Meeting::EnableSaveStateHook(false);
    try {
        const uint8_t overallRound = m_meeting.GetCurrentOverallRoundNo();
        for (const DriverRaceData& entry : finished.standings) {
            CDetailedResult* store = nullptr;
            // Member number 0 means no known driver: the result is then filed under the
            // transponder, the race and the round.
            if (entry.GetMemberNo() != 0)
                store = &m_meeting.GetDriver(static_cast<uint16_t>(entry.GetMemberNo())).GetRaceResult(overallRound);
            else
                store = &m_meeting.GetUnknownResult(entry.GetTransponder(), finished.race, overallRound);
            if (AssertCheck(store != nullptr, "pStore != NULL", __FILE__, __LINE__, ""))
                store->Set(entry.GetTime(), entry.GetLaps(), entry.GetFastestLap(), entry.GetLapTimes());
        }
        m_meeting.SaveAfterRace();
    } catch (KVTException& failure) {
        DebugLog("Storing the results of race %i failed: %s", static_cast<int>(finished.race),
                 failure.GetMessage().c_str());
        // The failure ends here as a log entry and a status message, so the caller goes on with
        // the rest of the race's end.
        StatusMessageHook::Post(cResultsNotSavedText);
    }
    Meeting::EnableSaveStateHook(notify);
}

void RaceTimer::HandToGui(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_guiWorkLock);
        m_guiWork.push_back(std::move(work));
    }
    // Never in place, not even on the GUI thread, where the race lock is held now: a question the
    // work asks must not keep the port thread's passings waiting. The screen's call that raised
    // it runs it once it has let go of the lock; the queued call runs whatever is still owed
    // then, and the close may run it first.
    if (!PostToGuiThread([this] { RunPendingGuiWork(); }))
        DebugLog("Race timer: the GUI thread takes no more work; it waits for the close");
}

void RaceTimer::RunPendingGuiWork()
{
    // The work reads the model: elsewhere it waits for the GUI thread's own call.
    if (!IsOnGuiThread())
        return;
    // Each piece is taken off the queue before it runs, so a nested call, say from a message box
    // the work opens, can't run it twice. The queue's lock is released first, so the work may hand
    // over more, which this loop then also runs.
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_guiWorkLock);
            if (m_guiWork.empty())
                return;
            work = std::move(m_guiWork.front());
            m_guiWork.pop_front();
        }
        work();
    }
}

void RaceTimer::UnlockRunningRace()
{
    if (IsOnGuiThread()) {
        m_meeting.UnlockRunningRace();
        return;
    }
    // Example: ClearRace raises the serial to 8 and the unlock notes 8. If a new race is loaded
    // before the GUI thread gets to it, the serial is 9 and the unlock is dropped, as it would
    // release the new race's lock.
    const uint32_t serial = m_loadSerial;
    HandToGui([this, serial] {
        MutexLock lock(m_mutex);
        if (serial == m_loadSerial)
            m_meeting.UnlockRunningRace();
    });
}

// ---- Loading and the start ------------------------------------------------------------------

bool RaceTimer::AskWarning(const char* text)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = "Warning";
    request.icon = MessageBoxIcon::Warning;
    request.buttons = MessageBoxButtons::YesNo;
    request.defaultButton = IDNO;
    // Any answer other than Yes counts as No.
    return ShowMessageBox(request) == IDYES;
}

bool RaceTimer::CheckStartIfStopped()
{
    bool initial = false;
    {
        MutexLock lock(m_mutex);
        // Without the lock the state can't be read, so the start is refused.
        if (!lock.IsLocked())
            return false;
        // In a countdown or a race there is nothing to ask, so the caller may go on.
        if (m_state != RaceTimerState_Initial && m_state != RaceTimerState_Paused)
            return true;
        initial = m_state == RaceTimerState_Initial;
    }
    return CheckCanStart(initial);
}

bool RaceTimer::CheckCanStart(bool initial)
{
    const bool atFirstRace = m_meeting.IsAtFirstRace();
    if (m_onBattery() && !AskWarning("The laptop is running on battery!\n\nStart racing anyway?"))
        return false;
    // The decoder questions matter only if some driver has a transponder to be read. Type 0 or
    // port 255 counts as no decoder, and then the question about type 1 is not asked.
    if (m_meeting.AnyDriverHasTransponder()) {
        const uint8_t type = m_settings.GetLapCounterType();
        if (type == 0 || m_settings.GetLapCounterPort() == 255) {
            if (!AskWarning("No decoder configured. Laps will not be counted!\n\nStart racing anyway?"))
                return false;
        } else if (type == 1) {
            if (!AskWarning("Decoder selected is an AMB20. This won't work with PTs!\n\nStart racing anyway?"))
                return false;
        }
    }
    // An exception from these two goes on to the caller, whereas the two checks below turn theirs
    // into a question the user can answer with Yes.
    m_meeting.CheckCurrentPosition();
    m_meeting.CheckAllRaceTimesConfigured();
    // These checks are made at the meeting's first race or when starting from Initial; resuming a
    // paused countdown at a later race skips them.
    if (atFirstRace || initial) {
        try {
            m_meeting.CheckDuplicateTransponders();
        } catch (DuplicateTrsInRaceException& duplicates) {
            if (duplicates.Show() != IDYES)
                return false;
        }
        try {
            m_meeting.ValidateRaceSequence();
        } catch (RacesNotInSequenceException& outOfSequence) {
            if (outOfSequence.Show() != IDYES)
                return false;
        }
    }
    // Whether the connection comes about is not looked at, so a start does not depend on it.
    if (m_meeting.HasMeetingCode())
        if (auto broadcast = GetRaceStartBroadcast())
            if (!broadcast->IsConnected())
                broadcast->ConnectIfPossible();
    return true;
}

void RaceTimer::LoadRace(const RaceLoad& load)
{
    // The order is fixed because the lap counter is set up from the fields LoadRaceFromMeeting
    // fills. A part left out keeps its old value: a start from Paused at 42 s skips LoadCountdown
    // and so still has 42.
    try {
        if (load.countdown)
            LoadCountdown();
        if (load.race)
            LoadRaceFromMeeting();
        if (load.lapCounter)
            SetUpLapCounter();
        if (load.connect)
            m_lapCounter.Connect();
    } catch (KVTException&) {
        switch (load.failure) {
        case RaceLoadFailure::ClearRace:
            ClearRace();
            break;
        case RaceLoadFailure::ClearRaceAndCountdown:
            ClearRace();
            m_countdown = 0;
            break;
        // The caller has already dropped the paused countdown, so there is nothing left to resume
        // and Paused would no longer fit.
        case RaceLoadFailure::BackToInitial:
            ClearRace();
            m_countdown = 0;
            m_state = RaceTimerState_Initial;
            break;
        case RaceLoadFailure::ResetToInitial:
            // Initial has no clock and no lap counter: both are stopped too.
            ResetToInitial(true);
            break;
        case RaceLoadFailure::ResetToInitialClockStopped:
            ResetToInitial(false);
            break;
        }
        // Passed on so that the calling handler stops before it starts the clock or sets its own
        // next state over the one left here.
        throw;
    }
}

void RaceTimer::LoadCountdown()
{
    m_meeting.CheckCurrentPosition();
    m_countdown = static_cast<int32_t>(m_meeting.GetCurrentGapBeforeRace());
}

void RaceTimer::LoadRaceFromMeeting()
{
    // Checked before the lock, so a race without configured times throws with the meeting's lock,
    // the serial and the loaded fields untouched.
    m_meeting.CheckCurrentRaceTimesConfigured();
    m_meeting.LockCurrentRace();
    ++m_loadSerial;
    m_raceSeconds = 0;
    m_race = m_meeting.GetCurrentRaceNo();
    m_round = m_meeting.GetCurrentRound();
    m_minLap = m_meeting.GetCurrentMinLap();
    m_lastLap = m_meeting.GetCurrentLastLap();
    m_compareType = m_meeting.GetCurrentCompareType();
    m_consecLaps = m_meeting.GetCurrentConsecLaps();
    m_roundType = m_meeting.GetCurrentRoundType();
    m_startType = m_meeting.GetCurrentStartType();
    m_carCount = static_cast<uint8_t>(m_meeting.GetCurrentRaceCarCount());
    m_raceLength = m_meeting.GetCurrentRaceLength();
    m_meeting.GetStartOrder(m_startOrder, m_carToGrid);
}

// Leaves m_countdown alone, since Paused needs it after the race is cleared; callers that want it
// gone set it to 0 themselves.
void RaceTimer::ClearRace()
{
    m_race = cNone;
    m_round = cNone;
    m_minLap = cNone;
    m_lastLap = cNone;
    m_compareType = cNone;
    m_roundType = cNone;
    m_startType = cNone;
    m_consecLaps = 0;
    m_carCount = 0;
    std::fill(std::begin(m_startOrder), std::end(m_startOrder), cNone);
    std::fill(std::begin(m_carToGrid), std::end(m_carToGrid), cNone);
    m_raceLength.Clear();
    // Must come before UnlockRunningRace, which may note the serial for later: raised afterwards,
    // it would make the queued unlock look out of date and the race would stay locked.
    ++m_loadSerial;
    UnlockRunningRace();
}

// A full copy, so SetUpLapCounterOnGui can work from it after letting go of the race lock.
RaceTimer::LapCounterSetUp RaceTimer::GetLapCounterSetUp() const
{
    LapCounterSetUp setUp{m_race,        m_round,       m_raceLength, m_minLap,    m_lastLap,
                          m_compareType, m_consecLaps, m_startType,  m_roundType, {}};
    std::copy(std::begin(m_carToGrid), std::end(m_carToGrid), setUp.carToGrid);
    return setUp;
}

void RaceTimer::SetUpLapCounterWith(const LapCounterSetUp& setUp)
{
    std::vector<Driver*> drivers;
    m_meeting.GetDriversOfRace(drivers, setUp.race);
    m_lapCounter.SetUpRace(setUp.race, setUp.round, setUp.raceLength, setUp.minLap, setUp.lastLap, setUp.compareType,
                           setUp.consecLaps, setUp.startType, setUp.roundType, setUp.carToGrid, drivers);
}

void RaceTimer::SetUpLapCounter()
{
    SetUpLapCounterWith(GetLapCounterSetUp());
    // Reached only if the set-up did not throw, so equal serials stand for a finished set-up.
    m_setUpSerial = m_loadSerial;
}

// The drivers, their archive entries and earlier results are read here with no race lock held;
// the countdown goes on meanwhile and holds at 0 until the set-up is done.
void RaceTimer::SetUpLapCounterOnGui(uint32_t loadSerial)
{
    // Must be called with the race lock held. It is asked again after every stretch without the
    // lock, because the race may have been stopped or switched meanwhile.
    auto current = [&] { return m_state == RaceTimerState_CountdownUncon && loadSerial == m_loadSerial; };
    LapCounterSetUp setUp;
    {
        MutexLock lock(m_mutex);
        if (!lock.IsLocked() || !current())
            return;
        setUp = GetLapCounterSetUp();
    }
    try {
        SetUpLapCounterWith(setUp);
    } catch (KVTException&) {
        {
            MutexLock lock(m_mutex);
            // If the race has changed since, the new one is left running; the failure is shown in
            // either case, after the lock is released.
            if (current()) {
                const uint8_t oldState = m_state;
                ResetToInitial(true);
                m_stateHistory.Add({GetTickMs(), oldState, m_state, RaceTimerStimulus_LapCounterConf});
            }
        }
        ShowFailure(std::current_exception());
        return;
    }
    MutexLock lock(m_mutex);
    // Example: the work was handed over for serial 9, then a switch cleared the race (10) and
    // loaded another (11). The set-up just done is for the wrong race and must not confirm the
    // countdown.
    if (!current())
        return;
    // Noted before the stimulus, so that OnCountdown sees equal serials and does not set up the
    // lap counter a second time under the lock.
    m_setUpSerial = loadSerial;
    HandleStimulus(RaceTimerStimulus_LapCounterConf);
}

void RaceTimer::StartRace()
{
    ++m_raceSerial;
    // The random wait makes the moment of a grid start unpredictable. The clock is restarted after
    // it, so the wait does not count as race time.
    if (m_startType == eStartGrid)
        SleepMs(cGridDelayMs + Clock::Get().NextRandom() % cGridDelayRandomMs);
    RestartClock();
    // Counting starts before the signal is given, so a car that crosses the line right at the
    // signal is not missed.
    m_lapCounter.Start([this](const DriverRaceData& entry) {
        m_display.PostLiveResultsChanged(entry.GetCarIndex(), entry.GetTransponder());
    });
    switch (m_startType) {
    case eStartGrid:
    case eStartRolling:
        m_signals.Play(SoundKind_FinalStart);
        m_signals.PostLight(cLightStart, 0);
        break;
    case eStartStaggered: {
        SoundData sound(SoundKind_StaggeredStart);
        // Copies all 100 entries whatever the number of cars, so the sound's list must be at least
        // that long; the light gets the car count instead.
        std::copy(std::begin(m_startOrder), std::end(m_startOrder), sound.list);
        m_signals.PostSound(sound);
        m_signals.PostLight(cLightStaggeredStart, m_carCount);
        break;
    }
    // The clock and the lap counter are already running, so with an unknown start type the race
    // goes on without a start signal and the mistake is reported.
    default:
        ReportFalse();
        break;
    }
}
