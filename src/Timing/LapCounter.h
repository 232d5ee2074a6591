#pragma once
// The lap counter of the running race. The race timer sets it up from the meeting's current race,
// connects it to the timing hardware as the race client (4), starts and stops it. It keeps one
// live entry per booked car and one per unknown transponder, maps transponders to cars, turns each
// decoder passing and manual lap into a counted or refused crossing, keeps the standings, feeds
// the race result predictor, plays the lap cues and calls the lap hook that drives the live
// outputs. Settings are read from a snapshot taken when the race is set up.
//
// Threads: passings arrive on the decoder port's receive thread through LapCounterHitCallback;
// manual laps and transponder assignment come from the GUI thread through the race timer; start,
// stop, overdue finishing and announcement standings run on the race timer's clock thread while
// it holds "RaceTimerMutex"; the display outputs read standings on their own worker. Set-up and
// ReloadAfterRace read the meeting and the archive, so they run on the GUI thread only; every
// other operation works from the copies the entries took then.
// "LapCounterMutex" guards everything here and is held for the whole of every operation. Every path
// that needs both locks takes "RaceTimerMutex" first and releases it last. The lap hook runs with
// both held and must only post work to other threads. A failure that must be shown is shown after
// both locks are released.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Debugging/Mutex.h"
#include "HardwareIO/TimerInterface.h"
#include "Model/RaceDuration.h"
#include "Model/Settings.h"
#include "Timing/DriverRaceData.h"
#include "Timing/RaceStandingsSource.h"

class AudioOut;
class Driver;
class IRaceTimer;
class KVTException;
class LightsControl;
class RaceResultPredictor;
class TimingHardwareController;

class LapCounter : public RaceStandingsSource
{
public:
    static constexpr uint8_t cClient = 4;
    static constexpr uint8_t cMaxCars = 100;
    static constexpr uint8_t cNoCar = 255;
    static constexpr uint8_t cUnknownTransponderCode = 2;
    static constexpr uint8_t cInvalidAmbMessageCode = 35;
    static constexpr uint8_t cCannotAssignCode = 66;
    static constexpr uint8_t cLapInvalidSound = 12;

    using LapHook = std::function<void(const DriverRaceData& entry)>;

    // What the lap counter works with; the program uses the program-wide objects. The race timer
    // may be installed later (SetRaceTimer).
    struct Dependencies
    {
        TimingHardwareController* controller = nullptr;
        AudioOut* audio = nullptr;
        LightsControl* lights = nullptr;
        RaceResultPredictor* predictor = nullptr;
        Settings* settings = nullptr;
        IRaceTimer* raceTimer = nullptr;
    };

    explicit LapCounter(const Dependencies& dependencies);
    ~LapCounter() override;
    LapCounter(const LapCounter&) = delete;
    LapCounter& operator=(const LapCounter&) = delete;

    // The program-wide lap counter, built on first use.
    static LapCounter& Get();
    // The race timer installs itself when it is built.
    void SetRaceTimer(IRaceTimer* raceTimer);

    // race and round are not used. startType and roundType are the race's, as the race timer
    // loaded them; carToGrid maps a car slot to its grid position (255 none).
    void SetUpRace(uint8_t race, uint8_t round, const RaceDuration& raceLength, uint8_t minLap, uint8_t overdueTime,
                   uint8_t compareType, uint8_t consecLaps, uint8_t startType, uint8_t roundType,
                   const uint8_t carToGrid[cMaxCars], const std::vector<Driver*>& drivers);
    // Controller exceptions reach the caller and change nothing; a broken order of calls writes an
    // assertion report and goes on.
    void Connect();
    void Disconnect();
    void Start(LapHook lapOccurred);
    // Ends the counting: the entries are finished as they stand. Reads nothing of the meeting, so
    // the thread that ends the race may call it.
    void Stop();
    // After a race's results are stored: the predictor's lists and each entry's earlier result
    // read again from the meeting. GUI thread.
    void ReloadAfterRace();

    void OnPassing(const HitRecord& passing);
    void AddManualLap(uint8_t carIndex, uint32_t raceTime);
    // Code 66 when the transponder was not seen or is a booked driver's, the driver is not in the
    // race or has crossed already. Takes only the lap counter's lock: the race timer holds its own.
    void AssignTransponder(uint32_t transponder, int16_t memberNo);
    // Answers the number of cars still running.
    uint8_t FinishOverdueCars(int32_t raceSeconds);

    // Copies, so readers keep them as long as they like.
    void GetStandings(std::vector<DriverRaceData>& out);
    void GetUnknownTransponders(std::vector<DriverRaceData>& out);
    void GetNotStartedEntries(std::vector<DriverRaceData>& out, bool includeUnknown);
    uint8_t GetRunningCount();
    uint8_t GetCarForTransponder(uint32_t transponder);

    // The heat board's running order.
    void ReadStandings(const std::function<bool(const RaceStanding&)>& add) override;

    bool IsConnected();
    // For tests of the lock order.
    const Mutex& GetMutex() const { return m_mutex; }
    bool IsStarted();

    // The receiver of LapCounterHitCallback: the lap counter connected last.
    static LapCounter* GetConnected();

private:
    class RaceLocks;

    void CountPassing(DriverRaceData* entry, const HitRecord& passing);
    void HandleFailure(KVTException& failure);
    void SortStandings(std::vector<DriverRaceData>& out);
    // The first entry of the standings order, none when there are no entries. Costs what the
    // order costs, nothing per lap held.
    const BasicResult* Leader();
    // The entry's place in the standings may differ: comparisons with it are asked again.
    void StandingChanged(const DriverRaceData* entry);
    void ChangedAll();
    // Brings m_order, the entries' indices in standings order, up to date.
    void OrderEntries();
    // Asks a kept answer again; a different one means the order must be built again.
    void Recheck(uint8_t& answer, size_t inserted, size_t placed);
    // The find operations and these two run under the lock their caller holds.
    uint8_t CountRunning() const;
    uint8_t CarForTransponder(uint32_t transponder) const;
    DriverRaceData* FindRaceData(uint32_t transponder, bool create);
    DriverRaceData* FindByMemberNo(int16_t memberNo);
    DriverRaceData* FindByCarIndex(uint8_t carIndex);

    TimingHardwareController& m_controller;
    AudioOut& m_audio;
    LightsControl& m_lights;
    RaceResultPredictor& m_predictor;
    Settings& m_settings;
    std::atomic<IRaceTimer*> m_raceTimer;

    Mutex m_mutex{"LapCounterMutex", true};
    bool m_connected = false;
    bool m_started = false;
    bool m_usesDecoder = false;
    LapHook m_lapOccurred;
    std::unique_ptr<const Settings> m_snapshot;
    uint8_t m_carTable[cMaxCars] = {};
    bool m_allowMultipleTransponders = false;
    std::vector<DriverRaceData> m_entries;
    std::vector<TrMap2> m_transponderMap;
    std::vector<uint16_t> m_order;
    // Answers of CompareRaceStanding(inserted, placed) at [inserted * m_comparedCount + placed],
    // cNotCompared where not asked; laid out for m_comparedCount entries and the race parameters
    // of m_comparedVersion. m_rechecks lists the entries changed since (m_recheck flags them),
    // whose answers may be out of date; m_orderCurrent: m_order is the insertion of the answers.
    static constexpr uint8_t cNotCompared = 255;
    static constexpr size_t cMaxComparedEntries = 1024;
    std::vector<uint8_t> m_comparisons;
    std::vector<uint8_t> m_recheck;
    std::vector<uint16_t> m_rechecks;
    size_t m_comparedCount = 0;
    uint32_t m_comparedVersion = 0;
    bool m_orderCurrent = false;
};

// A passing from the timing hardware: (source, transponder, time, flags * 256 + strength).
void LapCounterHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags);
