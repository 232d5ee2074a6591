/*
 * Follows each car of a race from its loop crossings to its standing. One set of race parameters,
 * installed by SetRaceParameters, is shared by all entries and has to be in place before they are
 * built, as loading the earlier result already reads the comparison rule. CrossedLoop then drives
 * a car from not started through running to finished, adding laps on the way. The laps feed a
 * figure for the standing, a comparison with the car's earlier best and a pending cue, which
 * PlayLapCue sounds and clears. Hit times and laps are in hundredths of a second, the limits in
 * whole seconds.
 */
#include "Timing/DriverRaceData.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Platform/Text.h"
#include "Timing/AudioOut.h"
#include "Timing/IRaceTimer.h"
#include "Timing/LightsControl.h"

#include <cstdio>
#include <cstring>

namespace {
// Shared by every entry of the running race; touched only under the lap counter's lock.
struct RaceParameters
{
    RaceDuration raceLength;
    // Seconds; AddLap multiplies it by 100, so 10 means that a lap under 1000 hundredths is not
    // counted.
    uint8_t minLap = 0;
    // Seconds a running car may go without a counted lap before FinishIfOverdue ends its race.
    uint8_t overdueTime = 0;
    uint8_t compareType = 0;
    uint8_t consecLaps = 0;
    uint8_t startType = eStartStaggered;
    uint8_t roundType = eQualifyingRound;
    bool loopInMidGrid = false;
    // Not owned and may be null; it has to outlive its use here, until the next SetRaceParameters
    // replaces it.
    IRaceTimer* raceTimer = nullptr;
    // Set by the first car to cross after a grid start; that crossing settles startsOnly and
    // firstLapEligible for the whole field.
    bool firstCrossing = false;
    // Set once a car already running has a lap counted; from then on a car joining a staggered
    // start is timed from zero.
    bool lapCounted = false;
    // Grid start: while true, a car's first crossing only starts it and is not offered to AddLap.
    bool startsOnly = false;
    // Whether a car's first counted lap may stand as its fastest.
    bool firstLapEligible = true;
    // Race over a number of laps: set when the first car completes them, after which each other
    // car finishes at its next counted lap.
    bool lengthReported = false;
    uint32_t version = 0;
    // While a crossing is handled: the time its log entries carry, read once for all of them.
    bool inCrossing = false;
    uint32_t crossingTime = 0;
};

RaceParameters& Race()
{
    static RaceParameters parameters;
    return parameters;
}

// Gives all log entries of one crossing the same time; outside a crossing the clock is read
// afresh.
uint32_t LogTime()
{
    const RaceParameters& race = Race();
    return race.inCrossing ? race.crossingTime : GetTraceTickMs();
}

void WriteText(char* text, size_t size, const char* value)
{
    if (text && size)
        SafeStringCopy(text, value, size);
}
} // namespace

StringEventLog<DriverRaceData::cLogSize>& DriverRaceData::GetEventLog()
{
    static StringEventLog<cLogSize> log("DriverRaceData");
    return log;
}

void DriverRaceData::DumpEventLog(FILE* report)
{
    GetEventLog().Dump(report);
}

// The order matters: Clear would wipe the three numbers if it ran later, and both loads look the
// driver up by m_memberNo. LoadEarlierResult also reads the shared comparison type and lap count,
// so those must already be the ones of this race.
DriverRaceData::DriverRaceData(int16_t memberNo, uint8_t carIndex, uint8_t gridPosition)
{
    DriverRaceData::Clear();
    m_memberNo = memberNo;
    m_carIndex = carIndex;
    m_gridPosition = gridPosition;
    LoadMemberTexts();
    LoadEarlierResult();
}

// An entry known only by its transponder: member number 0 and no car index, so GetDriverName falls
// back to the transponder number.
DriverRaceData::DriverRaceData(uint32_t transponder)
{
    DriverRaceData::Clear();
    m_transponder = transponder;
}

// Besides storing the settings, it returns the flags that crossings have set to their state before
// the first crossing. Without that, a lap race would start with lengthReported still set and each
// car would finish on its first counted lap as a running car.
void DriverRaceData::SetRaceParameters(const RaceDuration& raceLength, uint8_t minLap, uint8_t overdueTime,
                                       uint8_t compareType, uint8_t consecLaps, uint8_t startType, uint8_t roundType,
                                       bool loopInMidGrid, IRaceTimer* raceTimer)
{
    RaceParameters& race = Race();
    race.raceLength = raceLength;
    race.minLap = minLap;
    race.overdueTime = overdueTime;
    race.compareType = compareType;
    race.consecLaps = consecLaps;
    race.startType = startType;
    race.roundType = roundType;
    race.loopInMidGrid = loopInMidGrid;
    race.raceTimer = raceTimer;
    race.firstCrossing = false;
    race.lapCounted = false;
    race.startsOnly = false;
    race.firstLapEligible = true;
    race.lengthReported = false;
    // Raised on every call, even when the settings are the same, so equal versions mean that no
    // call came between, short of a wrap of the 32-bit counter.
    ++race.version;
}

uint8_t DriverRaceData::GetCompareType()
{
    return Race().compareType;
}
uint8_t DriverRaceData::GetStartType()
{
    return Race().startType;
}

uint32_t DriverRaceData::GetRaceParametersVersion()
{
    return Race().version;
}

// True for the two plain comparisons, and for the two figure comparisons only while the lap count
// lies between 1 and their limit. FigureOf returns 0 when this is false, so callers ask here
// before they compare figures.
bool DriverRaceData::IsStandingComparisonRepeatable()
{
    const RaceParameters& race = Race();
    switch (race.compareType) {
    case eSortOnLapsAndTime:
    case eSortOnFastestLap:
        return true;
    case eSortOnBestConsecLaps:
        return race.consecLaps > 0 && race.consecLaps <= cMaxNoLapsToCountForConsecLapQualifying;
    case eSortOnAverageLaps:
        return race.consecLaps > 0 && race.consecLaps <= cMaxNoLapsToAverage;
    default:
        return false;
    }
}

void DriverRaceData::Clear()
{
    CDetailedResult::Clear();
    m_state = DriverRaceState_NotStarted;
    m_pendingCue = cCueNone;
    m_improved = 0;
    m_improving = 0;
    m_memberNo = 0;
    m_gridPosition = cNone;
    m_predictedPosition = -1;
    m_earlierPosition = -1;
    m_carIndex = cNone;
    m_transponder = 0;
    m_signalStrength = 0;
    m_startTime = 0;
    m_lastHitTime = 0;
    m_memberKnown = false;
    m_archiveClass = cNone;
    m_driverName[0] = m_carMakeName[0] = m_memberTypeName[0] = 0;
    m_earlierResult.Clear();
    m_predictedResult.Clear();
    m_standingFigure = RunningLapFigure();
    m_earlierFigure = RunningLapFigure();
}

// Takes the driver's best result from the first round of the current kind up to the round before
// this one: with first 3 and current 5, rounds 3 and 4 are searched. In the first round, or when
// no round is current, the result stays empty and the position -1.
void DriverRaceData::LoadEarlierResult()
{
    m_earlierResult.Clear();
    m_earlierPosition = -1;
    try {
        const Meeting& meeting = GetMeeting();
        const Driver& driver = meeting.GetDriver(static_cast<uint16_t>(m_memberNo));
        uint8_t first = meeting.GetCurrentRoundType() == ePracticeRound ? meeting.GetFirstPracticeRoundNo()
                                                                        : meeting.GetFirstRacingRoundNo();
        uint8_t current = meeting.GetCurrentOverallRoundNo();
        if (current != 0 && first < current) {
            const RaceResult& best = driver.GetBestRaceResult(Race().compareType, first,
                                                              static_cast<uint8_t>(current - 1), Race().consecLaps);
            m_earlierResult = static_cast<const CDetailedResult&>(best);
            m_earlierPosition = driver.GetPredictorPos();
        }
    } catch (KVTException&) {
        // The result may already have been assigned when a later call throws, so both are reset
        // together rather than left half loaded.
        m_earlierResult.Clear();
        m_earlierPosition = -1;
    }
}

// The state is tested once, so the crossing that starts a car is not handled again as one of a
// running car. A finished car only has its signal strength updated. An uncounted lap of a running
// car leaves as a KVTException, which the caller has to expect.
void DriverRaceData::CrossedLoop(uint32_t hitTime, uint8_t strength)
{
    struct Crossing
    {
        RaceParameters& race;
        explicit Crossing(RaceParameters& parameters) : race(parameters)
        {
            race.crossingTime = GetTraceTickMs();
            race.inCrossing = true;
        }
        // A destructor, because the exception for an uncounted lap would skip a plain reset and
        // later log entries would keep the time of this crossing.
        ~Crossing() { race.inCrossing = false; }
    } crossing(Race());
    m_signalStrength = strength;
    if (m_state == DriverRaceState_NotStarted)
        CrossedLoopAndNotYetStarted(hitTime);
    else if (m_state == DriverRaceState_Running)
        CrossedLoopAndAlreadyStarted(hitTime);
}

void DriverRaceData::CrossedLoopAndNotYetStarted(uint32_t hitTime)
{
    GetEventLog().AddNumbersAt(LogTime(), "CrossedLoopAndNotYetStarted. Car %i. Hit time %i", m_carIndex + 1,
                               static_cast<int>(hitTime));
    const RaceParameters& race = Race();
    if (race.startType == eStartGrid)
        CrossedLoopOnGridStart(hitTime);
    else
        StartCar(race.startType == eStartStaggered && race.lapCounted ? 0 : hitTime);
    // Needed although AddLap also sets it, since a crossing that only starts the car never reaches
    // AddLap; a later uncounted lap is measured from this value.
    m_lastHitTime = hitTime;
    m_pendingCue = cCueImproving;
}

void DriverRaceData::StartCar(uint32_t startTime)
{
    GetEventLog().AddNumbersAt(LogTime(), "StartCar. Car %i. Hit time %i", m_carIndex + 1, static_cast<int>(startTime));
    // A start later than the limit is not accepted as the car's own; the car is then timed from
    // zero.
    m_startTime = startTime <= cLatestOwnStart ? startTime : 0;
    m_state = DriverRaceState_Running;
}

// Cars on the grid are all timed from zero. The first car to cross shows where the loop lies: a
// time long enough for a lap puts it beyond the grid, a short one puts it behind or within the
// grid. With a minimum lap of 10 seconds, a first hit at 2500 counts as a lap and one at 300 does
// not.
void DriverRaceData::CrossedLoopOnGridStart(uint32_t hitTime)
{
    StartCar(0);
    RaceParameters& race = Race();
    if (!race.firstCrossing) {
        race.firstCrossing = true;
        if (AddLap(hitTime)) {
            // The loop lies beyond the grid: every car's first crossing is a lap from the start,
            // too short to stand as anyone's fastest.
            race.startsOnly = false;
            race.firstLapEligible = false;
            // AddLap ran while first laps were still eligible and so took this one as the fastest;
            // it is removed again here.
            m_fastestLap = 0;
            return;
        }
        // Only an early hit with the mid-grid setting on means a loop within the grid. Cars
        // standing past the loop then arrive after a real lap while those behind it arrive at
        // once, so later first crossings still go through AddLap, which tells them apart by the
        // minimum lap.
        bool behindGrid = !(hitTime <= cMidGridWindow && race.loopInMidGrid);
        race.startsOnly = behindGrid;
        race.firstLapEligible = behindGrid;
        return;
    }
    if (!race.startsOnly)
        AddLap(hitTime);
}

// Measures the lap from the last counted crossing, not the last hit, and returns whether it
// counted. With start 200, m_time 3000 and a 10 second minimum, a hit at 3700 gives 500 and is not
// counted; the next at 6200 gives 3000, which includes the rejected part, and m_time becomes 6000.
bool DriverRaceData::AddLap(uint32_t hitTime)
{
    const RaceParameters& race = Race();
    const size_t lapsBefore = m_lapTimes.size();
    const uint32_t fastestBefore = m_fastestLap;
    // Signed 64-bit, so a hit before the last counted crossing gives a negative lap that is
    // rejected instead of wrapping to a huge one.
    int64_t lap = static_cast<int64_t>(hitTime) - m_startTime - m_time;
    bool counted = lap >= 0 && lap >= static_cast<int64_t>(race.minLap) * 100;
    if (!counted) {
        GetEventLog().AddNumbersAt(
            LogTime(),
            "AddLap - LAP NOT ADDED as less than min lap. Car %i. Hit time %i. Start Time %i. Last "
            "Counted Time %i. Last Hit Time %i",
            m_carIndex + 1, static_cast<int>(hitTime), static_cast<int>(m_startTime), static_cast<int>(m_time),
            static_cast<int>(m_lastHitTime));
        // A short first crossing from the grid is just the car rolling over the loop, so it leaves
        // no entry among the laps. Other short laps are kept as uncounted, with the time since the
        // last hit.
        bool gridFirstLap = race.startType == eStartGrid && m_laps == 0;
        if (!gridFirstLap && hitTime > m_lastHitTime)
            CDetailedResult::AddLap(hitTime - m_lastHitTime, false);
    } else {
        GetEventLog().AddNumbersAt(
            LogTime(),
            "AddLap - Lap Added. Car %i. Hit time %i. Start Time %i. Last Counted Time %i. Last Hit "
            "Time %i",
            m_carIndex + 1, static_cast<int>(hitTime), static_cast<int>(m_startTime), static_cast<int>(m_time),
            static_cast<int>(m_lastHitTime));
        uint32_t lapTime = static_cast<uint32_t>(lap);
        CDetailedResult::AddLap(lapTime, true);
        m_laps = static_cast<uint16_t>(m_laps + 1);
        m_time = hitTime - m_startTime;
        // A fastest lap of 0 means none yet. The first lap takes part only when the grid start
        // left it eligible.
        if ((m_fastestLap == 0 || lapTime < m_fastestLap) && (m_laps > 1 || race.firstLapEligible))
            m_fastestLap = lapTime;
    }
    // Set only now, because the uncounted branch and both log entries need the previous hit.
    m_lastHitTime = hitTime;
    // The kept figure has to follow the lap list entry by entry, uncounted laps included; when no
    // entry was added there is nothing to append.
    if (m_lapTimes.size() != lapsBefore &&
        (race.compareType == eSortOnBestConsecLaps || race.compareType == eSortOnAverageLaps))
        m_standingFigure.Append(m_lapTimes, fastestBefore, m_fastestLap, race.compareType, race.consecLaps);
    return counted;
}

void DriverRaceData::CrossedLoopAndAlreadyStarted(uint32_t hitTime)
{
    GetEventLog().AddNumbersAt(LogTime(), "CrossedLoopAndAlreadyStarted. Car %i. Hit time %i", m_carIndex + 1,
                               static_cast<int>(hitTime));
    // The throw skips everything below, so only a counted lap can mark an improvement or finish
    // the car. AddLap has already recorded the hit by then.
    if (!AddLap(hitTime))
        throw KVTException(cLapNotCountedCode);
    Race().lapCounted = true;
    UpdateImprovedFlag();
    if (HasCompletedRace())
        Finish(true);
}

// In a timed race m_time runs from the car's own start: for 300 seconds, a car that started at 500
// finishes with its first counted lap at 30500 or later. In a lap race the first car to reach the
// number ends it for all: when the leader completes 20, a car on 17 finishes as it completes 18.
bool DriverRaceData::HasCompletedRace()
{
    RaceParameters& race = Race();
    if (!race.raceLength.IsInLaps())
        return static_cast<uint64_t>(m_time) >= static_cast<uint64_t>(race.raceLength.GetSeconds()) * 100;
    if (race.lengthReported)
        return true;
    if (m_laps < race.raceLength.GetLaps())
        return false;
    // Set before the timer is called, and cleared only by SetRaceParameters, so the timer hears of
    // the race length once per race.
    race.lengthReported = true;
    if (race.raceTimer)
        race.raceTimer->OnRaceLengthReached();
    return true;
}

void DriverRaceData::Finish(bool withCue)
{
    m_state = DriverRaceState_Finished;
    if (withCue)
        m_pendingCue = cCueFinished;
}

// Measures the silence since the last counted lap, or since the start if there is none; uncounted
// crossings do not extend it. With a limit of 60, start 0 and m_time 12000, the car still runs at
// 180 seconds (6000) and is finished at 181 (6100). No cue is set.
void DriverRaceData::FinishIfOverdue(int32_t raceSeconds)
{
    if (m_state != DriverRaceState_Running)
        return;
    int64_t silent = static_cast<int64_t>(raceSeconds) * 100 - m_startTime - m_time;
    if (silent > static_cast<int64_t>(Race().overdueTime) * 100)
        Finish(false);
}

// Applies to every state, so a car that never started is also marked finished.
void DriverRaceData::FinishAtStop()
{
    m_state = DriverRaceState_Finished;
}

// Once set, the flag stays for the race, even if a later average is worse. The figure of the
// earlier result is rebuilt only when its lap count, fastest lap or the rule no longer matches,
// which saves working through those laps on each crossing.
void DriverRaceData::UpdateImprovedFlag()
{
    if (m_improved)
        return;
    const RaceParameters& race = Race();
    if ((race.compareType == eSortOnBestConsecLaps || race.compareType == eSortOnAverageLaps) &&
        IsStandingComparisonRepeatable()) {
        const uint32_t earlierFastest = m_earlierResult.GetFastestLap();
        if (!m_earlierFigure.Matches(m_earlierResult.GetLapTimes().size(), earlierFastest, race.compareType,
                                     race.consecLaps))
            m_earlierFigure.Rebuild(m_earlierResult.GetLapTimes(), earlierFastest, race.compareType, race.consecLaps);
        if (CompareLowerTime(GetStandingFigure(), FigureOf(m_earlierResult, m_earlierFigure, earlierFastest)) ==
            cCompareFirstAhead)
            m_improved = 1;
        return;
    }
    try {
        if (CompareDetailed(&m_earlierResult, race.compareType, race.consecLaps) == cCompareFirstAhead)
            m_improved = 1;
    } catch (KVTException&) {
    }
}

// Unlike m_improved, this is judged anew each time. For fastest lap and consecutive laps, the last
// counted lap must be the car's fastest and beat the earlier one: against 2150, a new best of 2140
// improves and 2150 does not; an earlier 0 is beaten by any. The other types compare the predicted
// result, so PredictResult has to run first.
void DriverRaceData::UpdateImprovement()
{
    uint8_t compareType = Race().compareType;
    if (compareType == eSortOnFastestLap || compareType == eSortOnBestConsecLaps) {
        uint32_t fastest = GetFastestLap();
        uint32_t earlierFastest = m_earlierResult.GetFastestLap();
        m_improving =
            fastest != 0 && fastest == GetLastCountedLapTime() && (fastest < earlierFastest || earlierFastest == 0);
    } else {
        m_improving = m_predictedResult.Compare(&m_earlierResult, eSortOnLapsAndTime) == cCompareFirstAhead;
    }
    // A cue already waiting, such as that of a start or a finish, is not overwritten by the lap
    // cue.
    if (m_pendingCue == cCueNone)
        SetLapCue();
}

void DriverRaceData::SetLapCue()
{
    // In a final each lap gets the improving cue, whatever the comparison says.
    if (m_improving || Race().roundType == eFinalRound)
        m_pendingCue = cCueImproving;
    else
        m_pendingCue = cCueNotImproving;
}

void DriverRaceData::PlayLapCue(AudioOut& audio, LightsControl& lights)
{
    if (m_pendingCue == cCueImproving || m_pendingCue == cCueNotImproving) {
        audio.Play(m_pendingCue);
    } else if (m_pendingCue == cCueFinished) {
        SoundData finished(SoundKind_CarFinished);
        finished.byte = m_carIndex;
        audio.Post(finished);
        lights.Post(LightsEvent_CarFinished, 0);
    }
    // Cleared so that a cue sounds once, and so that UpdateImprovement can set the next one.
    m_pendingCue = cCueNone;
}

void DriverRaceData::PredictResult(uint32_t target)
{
    m_predictedResult.ProjectToRaceLength(GetAverageLap(), target, GetFastestLap());
}

// The prediction is made from an average and a fastest lap, not from single laps, so the
// consecutive and average types are compared on laps and time instead.
uint8_t DriverRaceData::ComparePredictedResult(const BasicResult& other) const
{
    return m_predictedResult.Compare(&other,
                                     Race().compareType == eSortOnFastestLap ? eSortOnFastestLap : eSortOnLapsAndTime);
}

// Hands over only what the crossings produced; the target keeps its own member, car, grid
// position, earlier result and improvement flags. The standing figure must travel with the laps,
// as its match test is given the lap count and fastest lap but not the other lap times.
void DriverRaceData::CopyRaceState(DriverRaceData& target) const
{
    target.m_transponder = m_transponder;
    target.m_state = m_state;
    target.m_pendingCue = m_pendingCue;
    target.m_signalStrength = m_signalStrength;
    target.m_startTime = m_startTime;
    target.m_lastHitTime = m_lastHitTime;
    target.m_time = m_time;
    target.m_laps = m_laps;
    target.m_fastestLap = m_fastestLap;
    target.m_lapTimes = m_lapTimes;
    target.m_standingFigure = m_standingFigure;
}

void DriverRaceData::CopyAll(const DriverRaceData& other)
{
    m_earlierResult = other.m_earlierResult;
    // Room for the laps to come too: an exact copy would allocate anew on every lap.
    if (m_lapTimes.capacity() < other.m_lapTimes.size())
        m_lapTimes.reserve(other.m_lapTimes.capacity());
    static_cast<CDetailedResult&>(*this) = other;
    CopyScalars(other);
}

// Copies what CopyAll does not take through the two results. A field added to the class needs a
// line here, or a copied entry keeps its old value.
void DriverRaceData::CopyScalars(const DriverRaceData& other)
{
    m_memberNo = other.m_memberNo;
    m_gridPosition = other.m_gridPosition;
    m_carIndex = other.m_carIndex;
    m_transponder = other.m_transponder;
    m_state = other.m_state;
    m_pendingCue = other.m_pendingCue;
    m_earlierPosition = other.m_earlierPosition;
    m_predictedResult = other.m_predictedResult;
    m_predictedPosition = other.m_predictedPosition;
    m_improved = other.m_improved;
    m_improving = other.m_improving;
    m_signalStrength = other.m_signalStrength;
    m_startTime = other.m_startTime;
    m_lastHitTime = other.m_lastHitTime;
    m_memberKnown = other.m_memberKnown;
    m_archiveClass = other.m_archiveClass;
    std::memcpy(m_driverName, other.m_driverName, sizeof(m_driverName));
    std::memcpy(m_carMakeName, other.m_carMakeName, sizeof(m_carMakeName));
    std::memcpy(m_memberTypeName, other.m_memberTypeName, sizeof(m_memberTypeName));
    m_standingFigure = other.m_standingFigure;
    m_earlierFigure = other.m_earlierFigure;
}

// Uses the kept figure if it belongs to exactly this lap count, fastest lap and rule, and
// otherwise works it out from the laps without storing it. Returns 0 when there are no laps or the
// rule has no valid figure.
uint32_t DriverRaceData::FigureOf(const CDetailedResult& result, const RunningLapFigure& kept, uint32_t fastestLap)
{
    const RaceParameters& race = Race();
    if (result.HasNoLaps() || !IsStandingComparisonRepeatable())
        return 0;
    if (kept.Matches(result.GetLapTimes().size(), fastestLap, race.compareType, race.consecLaps))
        return kept.Get();
    if (race.compareType == eSortOnBestConsecLaps)
        return result.GetBestConsecutiveLapsTime(race.consecLaps);
    if (race.compareType == eSortOnAverageLaps)
        return result.GetAverageOfFastestLaps(race.consecLaps);
    return 0;
}

uint32_t DriverRaceData::GetStandingFigure() const
{
    return FigureOf(*this, m_standingFigure, m_fastestLap);
}

// Copies the texts into the entry, so the text getters need no archive. Everything is emptied
// first, so member number 0 or a missing member leaves the entry unknown, and a member without a
// make or type gets an empty text for it.
void DriverRaceData::LoadMemberTexts()
{
    m_memberKnown = false;
    m_archiveClass = cNone;
    m_driverName[0] = m_carMakeName[0] = m_memberTypeName[0] = 0;
    Archive& archive = GetArchive();
    if (m_memberNo == 0 || !archive.MemberExists(static_cast<uint16_t>(m_memberNo)))
        return;
    const ArchiveMember& member = archive.GetMember(static_cast<uint16_t>(m_memberNo));
    m_memberKnown = true;
    m_archiveClass = member.GetClass();
    SafeStringCopy(m_driverName, member.GetName(), sizeof(m_driverName));
    if (member.GetCarMake() != cNone)
        SafeStringCopy(m_carMakeName, archive.GetCarMake(member.GetCarMake()).GetName(), sizeof(m_carMakeName));
    if (member.GetMemberType() != cNone)
        SafeStringCopy(m_memberTypeName, archive.GetMemberType(member.GetMemberType()).GetName(),
                       sizeof(m_memberTypeName));
}

void DriverRaceData::GetDriverName(char* text, size_t size) const
{
    if (!text || !size)
        return;
    if (m_memberKnown)
        WriteText(text, size, m_driverName);
    else if (m_transponder != 0)
        std::snprintf(text, size, "Transponder %i", static_cast<int>(m_transponder));
    else
        WriteText(text, size, "Unknown Transponder");
}

void DriverRaceData::GetCarMakeName(char* text, size_t size) const
{
    WriteText(text, size, m_memberKnown ? m_carMakeName : "");
}

void DriverRaceData::GetMemberTypeName(char* text, size_t size) const
{
    WriteText(text, size, m_memberKnown ? m_memberTypeName : "");
}

// The car index counts from zero: index 4 reads "5" while the car is in the race and "5F" once it
// has finished.
void DriverRaceData::GetCarText(char* text, size_t size) const
{
    if (!text || !size)
        return;
    if (m_carIndex == cNone)
        WriteText(text, size, "??");
    else if (m_state == DriverRaceState_Finished)
        std::snprintf(text, size, "%iF", m_carIndex + 1);
    else
        std::snprintf(text, size, "%i", m_carIndex + 1);
}

namespace {
// Positions count from zero, so 0 reads "P1"; -1 means none and gives an empty text.
void PositionText(int16_t position, char* text, size_t size)
{
    if (!text || !size)
        return;
    if (position == -1)
        WriteText(text, size, "");
    else
        std::snprintf(text, size, "P%i", position + 1);
}
} // namespace

void DriverRaceData::GetEarlierPositionText(char* text, size_t size) const
{
    PositionText(m_earlierPosition, text, size);
}

void DriverRaceData::GetPredictedPositionText(char* text, size_t size) const
{
    PositionText(m_predictedPosition, text, size);
}

// Ranks by the race's rule first, then breaks ties by start time and grid position, so two cars
// are never reported level. A null b puts a ahead.
uint8_t CompareRaceStanding(const DriverRaceData& a, const DriverRaceData* b)
{
    if (!b)
        return cCompareFirstAhead;
    const RaceParameters& race = Race();
    // Called for every pair of cars on every passing: the result types are known, so no virtual
    // dispatch. Types other than 3 and 4 are the plain comparison.
    uint8_t result;
    switch (race.compareType) {
    case eSortOnBestConsecLaps:
    case eSortOnAverageLaps:
        // The figures as kept lap by lap; a lap count out of range is left to CompareDetailed to report.
        result = DriverRaceData::IsStandingComparisonRepeatable()
                     ? CompareLowerTime(a.GetStandingFigure(), b->GetStandingFigure())
                     : a.CDetailedResult::CompareDetailed(b, race.compareType, race.consecLaps);
        break;
    case eSortOnLapsAndTime:
        // The usual race: what BasicResult::Compare does for it, without the call.
        result = a.CompareLapsAndTime(b);
        break;
    default:
        result = a.BasicResult::Compare(b, race.compareType);
        break;
    }
    // Cars level on their best consecutive laps are separated by their fastest lap before the
    // start decides.
    if (result == cCompareLevel && race.compareType == eSortOnBestConsecLaps)
        result = a.BasicResult::Compare(b, eSortOnFastestLap);
    if (result != cCompareLevel)
        return result;
    bool aStarted = a.GetState() != DriverRaceState_NotStarted;
    bool bStarted = b->GetState() != DriverRaceState_NotStarted;
    if (aStarted && a.GetStartTime() != 0) {
        // Of two cars level on the track, the one that started first is ahead.
        if (!bStarted || b->GetStartTime() > a.GetStartTime())
            return cCompareFirstAhead;
    }
    if (a.GetState() != b->GetState() || a.GetStartTime() != b->GetStartTime())
        return cCompareSecondAhead;
    // Reached with the same state and start time, as for cars from a grid, which all start at 0;
    // the lower grid position is ahead, and equal positions favour the second car.
    return a.GetGridPosition() < b->GetGridPosition() ? cCompareFirstAhead : cCompareSecondAhead;
}
