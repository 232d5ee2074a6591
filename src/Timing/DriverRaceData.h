#pragma once
// The live state of one car in the running race: its running result (time since its own start,
// counted laps, fastest lap, the lap list with uncounted crossings), its start, its state, the
// result it is trying to beat and its predicted end-of-race result. Here live the rules that turn
// loop crossings into counted laps: staggered, grid and rolling starts, the minimum lap, first
// crossings on a grid start, finishing and overdue cars.
//
// The race-wide parameters are held once for every entry of the running race (SetRaceParameters).
// Threads: entries and parameters are touched only under "LapCounterMutex", itself taken after
// "RaceTimerMutex"; copies handed out of the lap counter belong to their reader.
#include "Archive/ArchiveMember.h"
#include "Archive/CarMake.h"
#include "Archive/MemberType.h"
#include "Debugging/EventLog.h"
#include "Model/DetailedResult.h"
#include "Model/RaceDuration.h"
#include "Model/RaceResultPredictor.h"
#include "Timing/RunningLapFigure.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class AudioOut;
class IRaceTimer;
class LightsControl;

enum DriverRaceState : uint8_t
{
    DriverRaceState_NotStarted = 0,
    DriverRaceState_Running = 1,
    DriverRaceState_Finished = 2
};

enum StartType : uint8_t
{
    eStartStaggered = 0,
    eStartGrid = 1,
    eStartRolling = 2
};

class DriverRaceData : public CDetailedResult, public IPredictorCar
{
public:
    static constexpr uint8_t cNone = 255;
    static constexpr int cLogSize = 100;
    static constexpr uint32_t cLatestOwnStart = 6000; // a first crossing later than 60 s starts at 0
    static constexpr uint32_t cMidGridWindow = 275;   // 2.75 s
    static constexpr uint8_t cCueNone = 0;
    static constexpr uint8_t cCueImproving = 8;
    static constexpr uint8_t cCueNotImproving = 9;
    static constexpr uint8_t cCueFinished = 11;
    static constexpr uint8_t cLapNotCountedCode = 4;

    DriverRaceData() { DriverRaceData::Clear(); }
    // A booked driver; loads the result the driver is trying to beat.
    DriverRaceData(int16_t memberNo, uint8_t carIndex, uint8_t gridPosition);
    // An unknown transponder: member 0, no car and no grid position.
    explicit DriverRaceData(uint32_t transponder);

    // The parameters of the running race, shared by every entry. The start type, round type and
    // loop-in-mid-grid flag are those of the race as it was set up; raceTimer hears of the lap
    // count being reached (may be null).
    static void SetRaceParameters(const RaceDuration& raceLength, uint8_t minLap, uint8_t overdueTime,
                                  uint8_t compareType, uint8_t consecLaps, uint8_t startType, uint8_t roundType,
                                  bool loopInMidGrid, IRaceTimer* raceTimer);
    static uint8_t GetCompareType();
    static uint8_t GetStartType();
    // Moves on whenever the race parameters are set: standings comparisons made before may no
    // longer hold.
    static uint32_t GetRaceParametersVersion();
    // Whether CompareRaceStanding answers alike for two unchanged entries, reporting nothing: not so
    // for a compare type or lap count that it reports as broken on every call.
    static bool IsStandingComparisonRepeatable();

    void Clear() override;
    void LoadEarlierResult();

    // Crossings. A refused lap of a started car raises KVTException code 4.
    void CrossedLoop(uint32_t hitTime, uint8_t strength);
    void CrossedLoopAndNotYetStarted(uint32_t hitTime);
    void CrossedLoopAndAlreadyStarted(uint32_t hitTime);
    void StartCar(uint32_t startTime);
    void CrossedLoopOnGridStart(uint32_t hitTime);
    bool AddLap(uint32_t hitTime);

    bool HasCompletedRace();
    void Finish(bool withCue);
    void FinishIfOverdue(int32_t raceSeconds);
    void FinishAtStop();

    void UpdateImprovedFlag();
    void UpdateImprovement() override;
    void SetLapCue();
    void PlayLapCue(AudioOut& audio, LightsControl& lights);

    void PredictResult(uint32_t target) override;
    uint8_t ComparePredictedResult(const BasicResult& other) const override;
    void SetPredictedPosition(int16_t position) override { m_predictedPosition = position; }
    void CopyRaceState(DriverRaceData& target) const;
    // Every field, with room for the laps to come so the next copy of this entry need not allocate.
    void CopyAll(const DriverRaceData& other);

    // Copies the member's name, car make, member type and class from the archive; done when the
    // entry is made, so the passing and display threads read copies and never the archive the GUI
    // thread edits.
    void LoadMemberTexts();
    // Texts into a buffer of size characters; a null buffer gets nothing.
    void GetDriverName(char* text, size_t size) const;
    void GetCarMakeName(char* text, size_t size) const;
    void GetMemberTypeName(char* text, size_t size) const;
    void GetCarText(char* text, size_t size) const;
    void GetEarlierPositionText(char* text, size_t size) const;
    void GetPredictedPositionText(char* text, size_t size) const;

    static void DumpEventLog(FILE* report);
    static StringEventLog<cLogSize>& GetEventLog();

    int16_t GetMemberNo() const override { return m_memberNo; }
    uint8_t GetArchiveClass() const override { return m_archiveClass; }
    uint8_t GetCarIndex() const { return m_carIndex; }
    uint32_t GetTransponder() const { return m_transponder; }
    void SetTransponder(uint32_t transponder) { m_transponder = transponder; }
    uint8_t GetState() const { return m_state; }
    uint8_t GetGridPosition() const { return m_gridPosition; }
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetLastHitTime() const { return m_lastHitTime; }
    uint8_t GetPendingCue() const { return m_pendingCue; }
    uint8_t GetSignalStrength() const { return m_signalStrength; }
    bool HasImproved() const { return m_improved != 0; }
    bool IsImproving() const { return m_improving != 0; }
    int16_t GetEarlierPosition() const { return m_earlierPosition; }
    int16_t GetPredictedPosition() const { return m_predictedPosition; }
    const BasicResult& GetPredictedResult() const { return m_predictedResult; }
    const CDetailedResult& GetEarlierResult() const { return m_earlierResult; }
    // The best-n-consecutive or average-of-n-fastest figure the race ranks on (0 for other
    // rankings): what GetBestConsecutiveLapsTime or GetAverageOfFastestLaps answer, read from the
    // figure kept lap by lap while it matches the laps.
    uint32_t GetStandingFigure() const;

private:
    // A field added here is copied by CopyScalars too.
    void CopyScalars(const DriverRaceData& other);
    static uint32_t FigureOf(const CDetailedResult& result, const RunningLapFigure& kept, uint32_t fastestLap);

    int16_t m_memberNo = 0;
    uint8_t m_gridPosition = cNone;
    uint8_t m_carIndex = cNone;
    uint32_t m_transponder = 0;
    uint8_t m_state = DriverRaceState_NotStarted;
    uint8_t m_pendingCue = cCueNone;
    CDetailedResult m_earlierResult;
    int16_t m_earlierPosition = -1;
    BasicResult m_predictedResult;
    int16_t m_predictedPosition = -1;
    uint8_t m_improved = 0;
    uint8_t m_improving = 0;
    uint8_t m_signalStrength = 0;
    uint32_t m_startTime = 0;
    uint32_t m_lastHitTime = 0;
    bool m_memberKnown = false;
    uint8_t m_archiveClass = cNone;
    char m_driverName[ArchiveMember::cNameSize] = {};
    char m_carMakeName[CarMake::cNameSize] = {};
    char m_memberTypeName[MemberType::cNameSize] = {};
    // The ranking figures of the laps and of the earlier result: a passing compares these rather
    // than going over every lap held.
    RunningLapFigure m_standingFigure;
    RunningLapFigure m_earlierFigure;
};

// The standings order: 1 a ahead, 0 b ahead, 2 level; a missing b is behind.
uint8_t CompareRaceStanding(const DriverRaceData& a, const DriverRaceData* b);
