#pragma once
// The one dispatcher of live race and practice changes. The race clock, the lap counter and the
// practice timer post requests and go on at once; the requests run one at a time, in posting
// order, on "DisplayManagerFibreThread", where each reaches the outputs registered as sinks: the
// race and practice screens, the spectator display's race and practice controllers, the heat
// board and the results broadcast. The layers above register their sinks at run time, so this
// dispatcher knows none of them.
//
// Threads: any thread posts; only the worker calls the sinks. Each sink sits in its own slot, set
// and cleared from any thread; a request holds its own reference to the sinks it calls, so a sink
// cleared while a request runs may still be called once by that request (it stays alive through
// the reference). No lock is held while a sink runs. "DisplayManagerMutex" guards only the
// worker's presence against Shutdown.
#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Fibre.h"
#include "Platform/ServiceSlot.h"

class DriverRaceData;
class HeatBoard;
class Mutex;

enum RaceDisplayState : uint8_t
{
    RaceDisplayState_Stopped = 1,
    RaceDisplayState_Countdown = 2,
    RaceDisplayState_Racing = 3,
    RaceDisplayState_Finishing = 4,
    RaceDisplayState_Count = 5
};

enum DisplayManagerRequestType : uint8_t
{
    DisplayManagerRequestType_LiveRaceSwitched = 1,
    DisplayManagerRequestType_RaceStateOrTime = 2,
    DisplayManagerRequestType_LiveResultsChanged = 3,
    DisplayManagerRequestType_RaceRefresh = 4,
    DisplayManagerRequestType_RaceFinished = 5,
    DisplayManagerRequestType_PracticeStarted = 6,
    DisplayManagerRequestType_PracticeLap = 7,
    DisplayManagerRequestType_PracticeRefresh = 8,
    DisplayManagerRequestType_PracticeCleared = 9,
    DisplayManagerRequestType_PracticeStopped = 10
};

constexpr int cStartOrderSize = 100;

// What the race's outputs need of the meeting's race, copied when the race is loaded: the
// display threads never read the meeting the GUI thread edits.
struct LiveRaceParameters
{
    uint8_t roundType = 0;
    uint8_t compareType = 0;
    uint8_t consecLaps = 0;
};

// The race screen. Its calls only post work to the GUI thread and return.
class IRaceScreenSink
{
public:
    virtual ~IRaceScreenSink() = default;
    // startOrder: for each grid position the car slot starting there, 255 none.
    virtual void LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder) = 0;
    // seconds: left in a countdown, run in a race.
    virtual void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) = 0;
    virtual void LiveResultsChanged(uint8_t carIndex, uint32_t transponder) = 0;
    virtual void RequestRefresh() = 0;
    virtual void LiveRaceFinished() = 0;
};

// The practice screen. Its calls only post work to the GUI thread and return.
class IPracticeScreenSink
{
public:
    virtual ~IPracticeScreenSink() = default;
    virtual void DriverPassed(uint32_t transponder) = 0;
    virtual void RequestRefresh() = 0;
    virtual void RequestClear() = 0;
};

// The spectator display's race controller.
class IRaceDisplaySink
{
public:
    virtual ~IRaceDisplaySink() = default;
    virtual void OpenConfiguredDisplay() = 0;
    virtual void LiveRaceSwitched(uint8_t race, const LiveRaceParameters& parameters) = 0;
    virtual void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) = 0;
    virtual void LiveResultsChanged(uint8_t carIndex, uint32_t transponder) = 0;
    virtual void Draw() = 0;
    virtual void LiveRaceFinished() = 0;
    virtual void Close() = 0;
};

// The spectator display's practice controller.
class IPracticeDisplaySink
{
public:
    virtual ~IPracticeDisplaySink() = default;
    virtual void Start() = 0;
    virtual void DriverPassed(uint32_t transponder) = 0;
    virtual void Draw() = 0;
    virtual void Clear() = 0;
    virtual void Stop() = 0;
};

// The heat board at the track; MakeHeatBoardSink wraps the real one.
class IHeatBoardSink
{
public:
    virtual ~IHeatBoardSink() = default;
    virtual void ShowRace(uint8_t race, uint8_t round) = 0;
    // -1 leaves the board's clock unchanged.
    virtual void SetClock(int32_t seconds) = 0;
    virtual void UpdateStandings() = 0;
};
std::shared_ptr<IHeatBoardSink> MakeHeatBoardSink(HeatBoard& board);

// The results broadcast. Each call returns at once.
class IRaceBroadcastSink
{
public:
    virtual ~IRaceBroadcastSink() = default;
    // round is the round within its round type.
    virtual void LiveRaceSwitched(uint8_t race, uint8_t round) = 0;
    virtual void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) = 0;
    virtual void LiveResultsChanged() = 0;
    virtual void LiveRaceFinished() = 0;
};

class DisplayManager;

class DisplayManagerRequest : public Fibre
{
public:
    explicit DisplayManagerRequest(DisplayManager& manager, uint8_t kind);

    DisplayManager& manager;
    uint8_t kind;
    // Race number (kind 1), RaceDisplayState (kind 2) or car index (kind 3).
    uint8_t firstByte = 0;
    // Round (kind 1).
    uint8_t secondByte = 0;
    // Kind 1: grid position -> car slot, 255 none.
    uint8_t startOrder[cStartOrderSize];
    // Kind 1.
    LiveRaceParameters parameters;
    // Seconds (kind 2), transponder (kinds 3 and 7).
    int32_t value = 0;
};

class DisplayManager
{
public:
    DisplayManager();
    // Shuts down first.
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    // The program-wide manager, built (and its worker started) on first use; never destroyed,
    // since posters may still post while the program exits.
    static DisplayManager& Get();

    void PostLiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder,
                              const LiveRaceParameters& parameters = {});
    void PostRaceStateOrTime(RaceDisplayState state, int32_t seconds);
    // Replaces a results change still queued (the outputs read the live standings when it runs,
    // so one draw shows every passing since), which keeps a flood of passings from filling the
    // queue; the car highlighted is the latest one's.
    void PostLiveResultsChanged(uint8_t carIndex, uint32_t transponder);
    void PostRaceRefresh();
    void PostRaceFinished();
    void PostPracticeStarted();
    void PostPracticeLap(uint32_t transponder);
    void PostPracticeRefresh();
    void PostPracticeCleared();
    void PostPracticeStopped();
    // Queues the request; ownership passes to the queue. After Shutdown it is deleted unrun.
    void Post(DisplayManagerRequest* request, FibreThread::ReplacesFunction replaces = nullptr);

    // The work of one request on the worker.
    static void Execute(Fibre* fibre);

    // Null clears a slot.
    void SetRaceScreenSink(std::shared_ptr<IRaceScreenSink> sink) { m_raceScreen.Set(std::move(sink)); }
    void SetPracticeScreenSink(std::shared_ptr<IPracticeScreenSink> sink) { m_practiceScreen.Set(std::move(sink)); }
    void SetRaceDisplaySink(std::shared_ptr<IRaceDisplaySink> sink) { m_raceDisplay.Set(std::move(sink)); }
    void SetPracticeDisplaySink(std::shared_ptr<IPracticeDisplaySink> sink) { m_practiceDisplay.Set(std::move(sink)); }
    void SetHeatBoardSink(std::shared_ptr<IHeatBoardSink> sink) { m_heatBoard.Set(std::move(sink)); }
    void SetBroadcastSink(std::shared_ptr<IRaceBroadcastSink> sink) { m_broadcast.Set(std::move(sink)); }
    // The main window's status texts, cleared when a race is switched.
    void SetClearStatusTexts(std::function<void()> clear);
    // Whether practice timing runs: the race's spectator display is left alone while it does.
    // None installed counts as not running.
    void SetPracticeRunningQuery(std::function<bool()> query);

    // Ends the worker after the request it is running; queued requests are dropped. At program end.
    void Shutdown();
    // For tests: every posted request has run.
    bool WaitUntilIdle(uint32_t timeoutMs);
    // The worker's thread id, 0 after Shutdown.
    uint32_t GetThreadId();
    // Requests waiting to run (0 after Shutdown).
    size_t GetQueueSize();

private:
    void Run(DisplayManagerRequest& request);
    std::shared_ptr<FibreThread> GetWorker();

    Mutex* m_pMutex;
    // Shared so a waiter keeps the worker alive while Shutdown takes it away.
    std::shared_ptr<FibreThread> m_pFibreThread;
    ServiceSlot<IRaceScreenSink> m_raceScreen;
    ServiceSlot<IPracticeScreenSink> m_practiceScreen;
    ServiceSlot<IRaceDisplaySink> m_raceDisplay;
    ServiceSlot<IPracticeDisplaySink> m_practiceDisplay;
    ServiceSlot<IHeatBoardSink> m_heatBoard;
    ServiceSlot<IRaceBroadcastSink> m_broadcast;
    ServiceSlot<std::function<void()>> m_clearStatusTexts;
    ServiceSlot<std::function<bool()>> m_practiceRunning;
};

// The lap counter's lap hook: request 3 with the car's index and transponder.
void OnRaceLapOccurred(const DriverRaceData& entry);
// The practice timer's hook: request 7.
void OnPracticeLapOccurred(uint32_t transponder);
