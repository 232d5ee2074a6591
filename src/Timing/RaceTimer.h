#pragma once
// The race clock and race state machine: start checks, loading the meeting's current race, the
// countdown, the start signal, time-up, the finishing phase, storing the results and handing
// over to the meeting for the next race, whose countdown starts at once. Every change of state
// goes through HandleStimulus; "RaceTimerClockThread" ticks once a second while the clock runs.
//
// Threads: the screens call on the GUI thread, ticks run on "RaceTimerClockThread", passings and
// manual laps reach OnRaceLengthReached and OnAllCarsFinished on the decoder's port thread or the
// GUI thread. Each holds "RaceTimerMutex" (recursive) while it handles a stimulus; the lap
// counter's "LapCounterMutex" is only ever taken inside it. The run event, the tick count and the
// clock's zero are shared with the clock thread outside that lock (their own lock and atomics).
//
// The meeting, its drivers and results and the archive belong to the GUI thread. The steps that
// need them and fall due on another thread are handed to the GUI thread without waiting for it:
// the lap counter's set-up at 30 s of the countdown (the countdown holds at 0 until it is done),
// and the end of a race (the results stored and saved, the announced rankings, the meeting's
// race-finished step and the next race's load: the timer is in RaceEnding meanwhile, its clock
// stopped). Work handed over runs on the GUI thread with no race lock held while it reads the
// model, and takes "RaceTimerMutex" only to change the timer's state. Anything of the model the
// race threads need they copied on the GUI thread at set-up. The meeting-end work on the archive
// and the personal-best store, and the questions a tick raises, are handed to the GUI thread too
// (SetFailureShower, Meeting::SetMeetingEndRunner; InstallRaceTimerGuiHandOver), in that order,
// so the store is saved before question 40 is shown.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "Debugging/EventLog.h"
#include "Debugging/Mutex.h"
#include "Model/RaceDuration.h"
#include "Platform/Clock.h"
#include "Platform/PlatformThread.h"
#include "Timing/DriverRaceData.h"
#include "Timing/IRaceTimer.h"

class AudioOut;
class DisplayManager;
class LapCounter;
class LightsControl;
class Meeting;
class RaceResultPredictor;
class Settings;
struct SoundData;

enum RaceTimerState : uint8_t
{
    RaceTimerState_Invalid = 0,
    RaceTimerState_Initial = 1,
    RaceTimerState_Paused = 2,
    RaceTimerState_CountdownUncon = 3,
    RaceTimerState_CountdownCon = 4,
    RaceTimerState_RaceInProgress = 5,
    RaceTimerState_RaceFinishing = 6,
    // The race is over and its end is owed by the GUI thread; then the next countdown.
    RaceTimerState_RaceEnding = 7
};

enum RaceTimerStimulus : uint8_t
{
    RaceTimerStimulus_Invalid = 0,
    RaceTimerStimulus_TimerStartReq = 1,
    RaceTimerStimulus_TimerStopReq = 2,
    RaceTimerStimulus_LapCounterConf = 3,
    RaceTimerStimulus_CountdownTimeUp = 4,
    RaceTimerStimulus_RaceTimeUp = 5,
    RaceTimerStimulus_AllCarsFinished = 6,
    RaceTimerStimulus_RaceNoChanged = 7
};

struct RaceTimerStateChange
{
    uint32_t time = 0;
    uint8_t oldState = 0;
    uint8_t newState = 0;
    uint8_t stimulus = 0;
};

struct RaceTimerClockTickInfo
{
    uint32_t time = 0;
    int32_t sleep = 0;
    int32_t slowCount = 0;
};

// The start lights and spoken words of the race, as the race timer asks for them.
class IRaceSignals
{
public:
    virtual ~IRaceSignals() = default;
    virtual void Play(uint8_t soundKind) = 0;
    virtual void PostSound(const SoundData& request) = 0;
    virtual void PostLight(uint8_t event, int32_t value) = 0;
};

// The track-side audio output and start lights.
class TrackSideSignals : public IRaceSignals
{
public:
    TrackSideSignals(AudioOut& audio, LightsControl& lights) : m_audio(audio), m_lights(lights) {}
    void Play(uint8_t soundKind) override;
    void PostSound(const SoundData& request) override;
    void PostLight(uint8_t event, int32_t value) override;

private:
    AudioOut& m_audio;
    LightsControl& m_lights;
};

class RaceTimer : public IRaceTimer
{
public:
    static constexpr uint8_t cNone = 255;
    static constexpr uint8_t cRaceInProgressCode = 7;
    static constexpr uint8_t cAssignOnlyInRaceCode = 65;
    static constexpr int cStartOrderSize = 100;
    static constexpr int32_t cMinSleepMs = 750;
    static constexpr int32_t cMaxSlowTicks = 30;
    static constexpr int32_t cFailedStartCountdown = 10;

    struct Dependencies
    {
        Meeting* meeting = nullptr;
        LapCounter* lapCounter = nullptr;
        DisplayManager* displayManager = nullptr;
        IRaceSignals* raceSignals = nullptr;
        RaceResultPredictor* predictor = nullptr;
        Settings* settings = nullptr;
        // Whether the computer runs on its battery; none: the system's power-supply folder.
        std::function<bool()> onBattery;
    };

    explicit RaceTimer(const Dependencies& dependencies);
    // Ends the clock thread (Shutdown).
    ~RaceTimer() override;
    RaceTimer(const RaceTimer&) = delete;
    RaceTimer& operator=(const RaceTimer&) = delete;

    // The program-wide race timer over the program's meeting, lap counter, display manager,
    // audio, lights and settings; built on first use, its clock started by Start.
    static RaceTimer& Get();

    // Starts "RaceTimerClockThread" once; later calls do nothing.
    void Start();
    // Ends the clock thread after its current tick. At program end.
    void Shutdown();

    // ---- The screens' operations -------------------------------------------------------------
    void RequestStart();
    // Code 7 in a race unless forced.
    void RequestStop(bool force);
    // Which race is running: changes at every start, so an answer given about one race can be
    // told from the next.
    uint32_t GetRaceSerial();
    // The forced stop of the race of that serial: nothing once that race has ended.
    void StopRace(uint32_t raceSerial);
    void StartCountdown(int32_t seconds);
    void SelectRace(uint8_t race, uint8_t round);
    void SelectRoundType(uint8_t roundType, uint8_t race, uint8_t round);
    void OnMeetingChanged();
    void AddManualLap(uint8_t carIndex);
    void AssignTransponder(uint8_t race, uint32_t transponder, int16_t memberNo, bool storeOnMember);
    bool IsRacing();

    // ---- The lap counter's side --------------------------------------------------------------
    void Lock() override;
    void Unlock() override;
    void OnRaceLengthReached() override;
    void OnAllCarsFinished() override;

    // Runs at once whatever the GUI thread still owes the timer (a race's end, a set-up), as its
    // queued call would; nothing on another thread. With no race lock held: the close runs it
    // before its questions, so a heat that has just ended is stored and saved whatever the close
    // does next.
    void RunPendingGuiWork();

    // Writes both histories into a diagnostic report; nothing for a null file.
    void DumpHistory(FILE* report);

    // How a KVTException raised by a tick is shown, after the lock is released; none installed:
    // shown in place on the clock thread.
    void SetFailureShower(std::function<void(std::exception_ptr failure)> shower);

    RaceTimerState GetState();
    int32_t GetCountdown();
    int32_t GetRaceSeconds();
    uint8_t GetRaceIndex();
    uint32_t GetRemainingSeconds();
    const Mutex& GetMutex() const { return m_mutex; }

    // One tick of the clock under the lock, as the clock thread runs it. For tests too.
    void Tick();
    // The loop's work after a tick: the history entry and the corrected sleep until the next
    // whole second from the clock's zero, at least 750 ms; more than 30 short sleeps in a row are
    // reported once. Answers the sleep in ms. For tests too.
    int32_t ComputeNextSleep();
    // Whether the clock runs (the run event is set).
    bool IsClockRunning();

    static const char* GetStateName(uint8_t state);
    static const char* GetStimulusName(uint8_t stimulus);

private:
    // Under m_mutex: from a stop, the start request; while the countdown awaits the lap counter,
    // its confirmation; otherwise nothing.
    void StartOrConfirmCountdown();
    void HandleStimulus(uint8_t stimulus);
    void OnInitial(uint8_t stimulus);
    void OnPaused(uint8_t stimulus);
    void OnCountdown(uint8_t stimulus);
    void OnRace(uint8_t stimulus);
    void OnRaceEnding(uint8_t stimulus);
    void Unhandled(uint8_t stimulus);

    // The checks and questions before a start from a stop, asked with no race lock held: a box
    // open for minutes, or the results service's connect, must not hold up a passing or a tick.
    // True when the start may go on (and when the timer is not stopped: nothing to ask).
    bool CheckStartIfStopped();
    bool CheckCanStart(bool initial);
    bool AskWarning(const char* text);
    // What a failed load of the race leaves behind.
    enum class RaceLoadFailure : uint8_t
    {
        ClearRace,             // the countdown stays
        ClearRaceAndCountdown, // as loaded from Initial
        BackToInitial,
        ResetToInitial,             // clock and lap counter stopped too
        ResetToInitialClockStopped, // the clock is already stopped
    };
    // One step of loading the meeting's current race: the parts it loads, in this order, and
    // what a failure of any of them leaves. The failure is passed on.
    struct RaceLoad
    {
        bool countdown;
        bool race;
        bool lapCounter;
        bool connect;
        RaceLoadFailure failure;
    };
    static constexpr RaceLoad cStartFromInitial{true, true, true, true, RaceLoadFailure::ClearRaceAndCountdown};
    static constexpr RaceLoad cShowFromInitial{true, true, true, false, RaceLoadFailure::ClearRaceAndCountdown};
    // The paused countdown stays: the race gap is not read again.
    static constexpr RaceLoad cStartFromPaused{false, true, true, true, RaceLoadFailure::ClearRace};
    static constexpr RaceLoad cShowFromPaused{true, true, true, false, RaceLoadFailure::BackToInitial};
    static constexpr RaceLoad cConfirmLapCounter{false, false, true, false, RaceLoadFailure::ResetToInitial};
    static constexpr RaceLoad cSwitchInCountdown{true, true, true, false, RaceLoadFailure::ResetToInitial};
    static constexpr RaceLoad cNextAfterRace{true, true, false, false, RaceLoadFailure::ResetToInitialClockStopped};
    void LoadRace(const RaceLoad& load);
    void StartCountdownFrom(const RaceLoad& load);
    void LoadCountdown();
    void LoadRaceFromMeeting();
    void ClearRace();
    void SetUpLapCounter();
    // What the lap counter is set up with, as the timer loaded it.
    struct LapCounterSetUp
    {
        uint8_t race;
        uint8_t round;
        RaceDuration raceLength;
        uint8_t minLap;
        uint8_t lastLap;
        uint8_t compareType;
        uint8_t consecLaps;
        uint8_t startType;
        uint8_t roundType;
        uint8_t carToGrid[cStartOrderSize];
    };
    LapCounterSetUp GetLapCounterSetUp() const;
    void SetUpLapCounterWith(const LapCounterSetUp& setUp);
    // The countdown's set-up of the lap counter for the load of that serial, on the GUI thread.
    void SetUpLapCounterOnGui(uint32_t loadSerial);
    // What the end of a race hands to the GUI thread: the race as it ran and its standings.
    struct FinishedRace
    {
        uint8_t race;
        uint8_t round;
        uint8_t roundType;
        std::vector<DriverRaceData> standings;
    };
    std::exception_ptr CompleteEndOfRace(const FinishedRace& finished);
    void StoreResults(const FinishedRace& finished);
    // Owes the work to the GUI thread until RunPendingGuiWork runs it: posted from another
    // thread; on the GUI thread, run by the screen's call that raised it once that call has let
    // go of the race lock.
    void HandToGui(std::function<void()> work);
    // The meeting's running race is unlocked on the GUI thread, unless a new race was loaded
    // since the unlock was asked for.
    void UnlockRunningRace();
    void StartClock();
    void RestartClock();
    void StopClock();
    void StartRace();
    void EndOfRace();
    // A failure after a race was loaded for the countdown: back to Initial.
    void ResetToInitial(bool stopClock);

    void CountdownTick();
    void RaceTick();
    void FinishingTick();
    void AnnounceRaceWarning();
    void AnnounceStartOrder();
    void AnnounceRunningOrder();
    void AnnounceEndOfRace(const FinishedRace& finished);
    void AnnounceDrivers(uint8_t soundKind, uint8_t resultType, uint8_t race, uint8_t round, bool improvedOnly);

    void PostSwitched();
    void PostState(uint8_t displayState, int32_t seconds);
    void ShowFailure(std::exception_ptr failure);
    void ClockThreadLoop();
    // Sleeps on the installed clock until the next tick is due; false when woken early by a
    // change of the clock from another thread or by Shutdown.
    bool SleepUntilNextTick(uint32_t sleepMs, uint64_t generation);
    void ClockChanged();

    Meeting& m_meeting;
    LapCounter& m_lapCounter;
    DisplayManager& m_display;
    IRaceSignals& m_signals;
    RaceResultPredictor& m_predictor;
    Settings& m_settings;
    std::function<bool()> m_onBattery;

    Mutex m_mutex{"RaceTimerMutex", true};
    uint8_t m_state = RaceTimerState_Initial;
    uint32_t m_raceSerial = 0;

    // The run event and the clock thread's wake-ups: "m_clockLock" is a plain lock held only
    // to read or change these, never while anything else is locked inside it.
    std::mutex m_clockLock;
    std::condition_variable m_runChanged; // real time: waiting for a start is not timekeeping
    ClockCondition m_tickWake;            // the installed clock: the sleep between ticks
    bool m_run = false;
    bool m_stopThread = false;
    uint64_t m_clockGeneration = 0;
    ThreadHandle m_clockThread;
    std::mutex m_showerLock;
    std::function<void(std::exception_ptr)> m_failureShower;
    // Work owed by the GUI thread, oldest first; "m_guiWorkLock" is held only to add or take.
    std::mutex m_guiWorkLock;
    std::deque<std::function<void()>> m_guiWork;
    // Changes at every load or clear of the race: work handed over for one load is not done for
    // another. m_setUpSerial: the load whose race the lap counter was set up with on the GUI.
    uint32_t m_loadSerial = 0;
    uint32_t m_setUpSerial = 0;

    std::atomic<uint32_t> m_tickCount{0};
    std::atomic<uint32_t> m_clockZero{0};
    int32_t m_slowCount = 0; // the clock thread's own
    int32_t m_countdown = 0;
    int32_t m_raceSeconds = 0;
    uint8_t m_race = cNone;
    uint8_t m_round = cNone;
    RaceDuration m_raceLength;
    uint8_t m_minLap = cNone;
    uint8_t m_lastLap = cNone;
    uint8_t m_compareType = cNone;
    uint8_t m_consecLaps = 0;
    uint8_t m_roundType = cNone;
    uint8_t m_startType = cNone;
    uint8_t m_startOrder[cStartOrderSize];
    uint8_t m_carToGrid[cStartOrderSize];
    uint8_t m_carCount = 0;

    EventLog<RaceTimerStateChange, 20> m_stateHistory;
    EventLog<RaceTimerClockTickInfo, 100> m_tickHistory;
};

// Hands the race timer's failures and the meeting-end work to the GUI thread's work queue
// without waiting (in place when already on the GUI thread or when there is no queue), and gives
// the meeting its personal-best and championship hooks. The main window calls it at start-up.
void InstallRaceTimerGuiHandOver(RaceTimer& raceTimer);
void InstallRaceFinishedRecordHooks();
