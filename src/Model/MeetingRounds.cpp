// Rounds, the meeting position, results present, the sequencers and the running race.
#include "Model/Meeting.h"

#include <functional>

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"

namespace {

// Keeps the meeting's position (round type, race, round) and answers questions about it: how
// rounds are numbered, which have results, which are complete and which race comes next. Rounds
// count from zero within their type and also have an overall number running through practice,
// qualifying and finals, which indexes the drivers' results. Sequencers decide the race order
// using ids made of class group, final rank and round, and these are turned back into race-table
// numbers here. Locking a race for running holds its times class, the race table and the archive
// until the matching unlock.
constexpr uint8_t cRaceRunningCode = 28;
constexpr uint8_t cNoQualifyingRoundsCode = 57;
constexpr uint8_t cNoFinalRoundsCode = 58;
constexpr uint8_t cNoPracticeRoundsCode = 73;
constexpr uint8_t cUnknownRoundTypeCode = 74;
constexpr uint8_t cSequencedRaceMissingCode = 77;

} // namespace

std::string GetRoundTypeName(uint8_t roundType)
{
    switch (roundType) {
    case ePracticeRound:
        return "Practice";
    case eQualifyingRound:
        return "Qualifying";
    case eFinalRound:
        return Region::GetString(eRegionFinals);
    default:
        throw KVTException(cUnknownRoundTypeCode);
    }
}

void Meeting::TestRoundType(uint8_t roundType)
{
    if (roundType != ePracticeRound && roundType != eQualifyingRound && roundType != eFinalRound)
        throw KVTException(cUnknownRoundTypeCode);
}

uint8_t Meeting::RoundTypeOrder(uint8_t roundType)
{
    // Finals are pinned to 2 so that stages can be compared by order; the other two types keep
    // their own values.
    return roundType == eFinalRound ? 2 : roundType;
}

// ---- Round numbering ------------------------------------------------------------------------

uint8_t Meeting::GetOverallRoundNo(uint8_t roundType, uint8_t round) const
{
    // With 2 practice and 3 qualifying rounds, final round 1 becomes 2 + 3 + 1 = 6. The round is
    // not checked against its count, so a position just past the end of a stage still gets a
    // number.
    switch (roundType) {
    case ePracticeRound:
        return round;
    case eQualifyingRound:
        return static_cast<uint8_t>(m_practiceRounds + round);
    case eFinalRound:
        return static_cast<uint8_t>(m_practiceRounds + m_qualifyingRounds + round);
    default:
        throw KVTException(cUnknownRoundTypeCode);
    }
}

uint8_t Meeting::GetCurrentOverallRoundNo() const
{
    return GetOverallRoundNo(m_currentRoundType, m_currentRound);
}

uint8_t Meeting::GetTotalRounds() const
{
    return static_cast<uint8_t>(m_practiceRounds + m_qualifyingRounds + m_finalRounds);
}

uint8_t Meeting::GetRoundType(uint8_t overallRound) const
{
    // The exception gets the number counted from one, as overallRound + 1, while the code counts
    // from zero.
    if (overallRound == 255 || overallRound >= GetTotalRounds())
        throw InvalidValueException("round number", overallRound + 1);
    if (overallRound < m_practiceRounds)
        return ePracticeRound;
    if (overallRound < m_practiceRounds + m_qualifyingRounds)
        return eQualifyingRound;
    return eFinalRound;
}

uint8_t Meeting::GetRoundNo(uint8_t overallRound) const
{
    // The reverse of GetOverallRoundNo: with 2 practice and 3 qualifying rounds, overall 4 is
    // qualifying round 2 and overall 6 is final round 1. GetRoundType has already rejected numbers
    // out of range.
    switch (GetRoundType(overallRound)) {
    case ePracticeRound:
        return overallRound;
    case eQualifyingRound:
        return static_cast<uint8_t>(overallRound - m_practiceRounds);
    default:
        return static_cast<uint8_t>(overallRound - m_practiceRounds - m_qualifyingRounds);
    }
}

uint8_t Meeting::GetPracticeRoundNo(uint8_t round) const
{
    if (m_practiceRounds == 0)
        throw KVTException(cNoPracticeRoundsCode);
    if (round == 255 || round >= m_practiceRounds)
        throw InvalidValueException("round number", round + 1);
    return round;
}

uint8_t Meeting::GetQualifyingRoundNo(uint8_t round) const
{
    if (m_qualifyingRounds == 0)
        throw KVTException(cNoQualifyingRoundsCode);
    if (round == 255 || round >= m_qualifyingRounds)
        throw InvalidValueException("round number", round + 1);
    // Unlike GetOverallRoundNo, this and its practice and final counterparts refuse a round
    // outside their own stage.
    return static_cast<uint8_t>(m_practiceRounds + round);
}

uint8_t Meeting::GetFinalRoundNo(uint8_t round) const
{
    if (m_finalRounds == 0)
        throw KVTException(cNoFinalRoundsCode);
    if (round == 255 || round >= m_finalRounds)
        throw InvalidValueException("round number", round + 1);
    return static_cast<uint8_t>(m_practiceRounds + m_qualifyingRounds + round);
}

uint8_t Meeting::GetFirstPracticeRoundNo() const
{
    return GetPracticeRoundNo(0);
}
uint8_t Meeting::GetFirstQualifyingRoundNo() const
{
    return GetQualifyingRoundNo(0);
}

uint8_t Meeting::GetLastQualifyingRoundNo() const
{
    if (m_qualifyingRounds == 0)
        throw KVTException(cNoQualifyingRoundsCode);
    return GetQualifyingRoundNo(static_cast<uint8_t>(m_qualifyingRounds - 1));
}

uint8_t Meeting::GetFirstFinalRoundNo() const
{
    return GetFinalRoundNo(0);
}

uint8_t Meeting::GetLastFinalRoundNo() const
{
    if (m_finalRounds == 0)
        throw KVTException(cNoFinalRoundsCode);
    return GetFinalRoundNo(static_cast<uint8_t>(m_finalRounds - 1));
}

uint8_t Meeting::GetFirstRacingRoundNo() const
{
    // Practice does not count as racing. With neither qualifying nor finals, the error raised is
    // the one for missing qualifying rounds.
    if (m_qualifyingRounds != 0)
        return GetFirstQualifyingRoundNo();
    if (m_finalRounds != 0)
        return GetFirstFinalRoundNo();
    throw KVTException(cNoQualifyingRoundsCode);
}

uint8_t Meeting::GetRoundCount(uint8_t roundType) const
{
    switch (roundType) {
    case ePracticeRound:
        return m_practiceRounds;
    case eQualifyingRound:
        return m_qualifyingRounds;
    case eFinalRound:
        return m_finalRounds;
    default:
        throw KVTException(cUnknownRoundTypeCode);
    }
}

uint8_t Meeting::GetCurrentRoundCount() const
{
    return GetRoundCount(m_currentRoundType);
}

uint8_t Meeting::GetConsecLaps(uint8_t roundType) const
{
    // Finals share the qualifying setting.
    return roundType == ePracticeRound ? m_practiceConsecLaps : m_qualifyingConsecLaps;
}

uint8_t Meeting::GetCurrentConsecLaps() const
{
    return GetConsecLaps(m_currentRoundType);
}

bool Meeting::IsHeatRoundAfterFinalsSort(uint8_t roundType) const
{
    return m_currentRoundType == eFinalRound && roundType != eFinalRound;
}

// ---- Race counts ----------------------------------------------------------------------------

uint8_t Meeting::CountHeatRaces() const
{
    // During the finals the race table holds the finals, so the heat count is rebuilt from the
    // heat race stored with each driver. A highest race of 4 gives 5 heats; no driver with a heat
    // race leaves -1 and gives 0.
    if (m_currentRoundType != eFinalRound)
        return GetNoOfRaces();
    int highest = -1;
    for (const auto& driver : m_drivers)
        if (driver->GetHeatRace() != Driver::cNoRace)
            highest = std::max<int>(highest, driver->GetHeatRace());
    return static_cast<uint8_t>(highest + 1);
}

uint8_t Meeting::GetFinalRaceCount() const
{
    return m_currentRoundType == eFinalRound ? GetNoOfRaces() : 0;
}

// ---- Position -------------------------------------------------------------------------------

void Meeting::SetCurrentRace(uint8_t race)
{
    if (race >= GetNoOfRaces())
        throw InvalidRaceException(GetNoOfRaces());
    // Leaving early keeps an unchanged position from marking the meeting as modified.
    if (race == m_currentRace)
        return;
    m_currentRace = race;
    SetModified();
}

void Meeting::CheckRaceAndRound(uint8_t race, uint8_t round) const
{
    if (race >= GetNoOfRaces())
        throw InvalidRaceException(GetNoOfRaces());
    if (round >= GetCurrentRoundCount())
        throw InvalidRoundException(GetCurrentRoundCount());
}

void Meeting::SetCurrentRaceAndRound(uint8_t race, uint8_t round)
{
    CheckRaceAndRound(race, round);
    if (race != m_currentRace) {
        m_currentRace = race;
        SetModified();
    }
    if (round != m_currentRound) {
        m_currentRound = round;
        SetModified();
    }
}

void Meeting::SetPosition(uint8_t roundType, uint8_t race, uint8_t round)
{
    // All checks come before the first assignment, so a refused position changes nothing. An
    // unknown round type is refused too, by GetRoundCount.
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    if (round >= GetRoundCount(roundType))
        throw InvalidRoundException(GetRoundCount(roundType));
    if (race >= GetNoOfRaces())
        throw InvalidRaceException(GetNoOfRaces());
    m_currentRoundType = roundType;
    m_currentRace = race;
    m_currentRound = round;
    SetModified();
}

void Meeting::CheckCurrentPosition() const
{
    // The end-of-stage position fails here: after the last of 3 rounds the current round is 3,
    // which is not below the count.
    if (m_currentRound >= GetCurrentRoundCount())
        throw InvalidRoundException(GetCurrentRoundCount());
    if (m_currentRace >= GetNoOfRaces())
        throw InvalidRaceException(GetNoOfRaces());
}

void Meeting::SetCurrentRaceAndRoundUnchecked(uint8_t race, uint8_t round)
{
    // The race is still checked and throws before the round changes. Only the round goes
    // unchecked, because it may equal the round count once a stage has been run to its end.
    SetCurrentRace(race);
    m_currentRound = round;
    SetModified();
}

void Meeting::SetCurrentRoundType(uint8_t roundType)
{
    m_currentRoundType = roundType;
    m_currentRound = 0;
    m_currentRace = 0;
    SetModified();
}

void Meeting::SetCurrentRoundTypeOnly(uint8_t roundType)
{
    // Race and round keep their old values, so a caller changing stage has to set them as well, as
    // MoveToQualifying does.
    if (roundType == m_currentRoundType)
        return;
    m_currentRoundType = roundType;
    SetModified();
}

void Meeting::GoToFirstRace()
{
    RaceSequenceRaceId first = GetCurrentRaceSequencer()->GetFirstRace();
    // GetRaceNo throws when the table lacks the sequenced race. Resolving it before any assignment
    // leaves the old position whole, which SetFinalSequenceConfig relies on.
    uint8_t race = GetRaceNo(first);
    m_currentRace = race;
    m_currentRound = first.GetRound();
    SetModified();
}

void Meeting::FindNextRaceToRun(uint8_t roundType, uint8_t& race, uint8_t& round)
{
    uint8_t candidateRace = 0;
    // The candidate is the race after the one being looked at. It starts one past the last round,
    // so a stage whose last race has results comes back as race 0 of round GetRoundCount.
    uint8_t candidateRound = GetRoundCount(roundType);
    for (int r = static_cast<int>(GetRoundCount(roundType)) - 1; r >= 0; --r) {
        for (int n = static_cast<int>(GetNoOfRaces()) - 1; n >= 0; --n) {
            // The scan runs backwards in race-table order, so gaps before the latest race with
            // results are not offered. With 3 races and 2 rounds, results up to race 1 of round 0
            // give race 2 of round 0, and results up to race 2 give race 0 of round 1.
            if (HasRaceResults(roundType, static_cast<uint8_t>(n), static_cast<uint8_t>(r))) {
                race = candidateRace;
                round = candidateRound;
                return;
            }
            candidateRace = static_cast<uint8_t>(n);
            candidateRound = static_cast<uint8_t>(r);
        }
    }
    // Nothing in the stage has results yet, so its sequencer chooses the start, which need not be
    // race 0.
    RaceSequenceRaceId first = GetRaceSequencer(roundType)->GetFirstRace();
    race = GetRaceNo(first);
    round = first.GetRound();
}

bool Meeting::IsAtFirstRace()
{
    // Without races there is no current entry from which to build an id.
    if (GetNoOfRaces() == 0)
        return false;
    return GetCurrentRaceSequencer()->GetFirstRace() == GetCurrentRaceId();
}

uint8_t Meeting::GetMarshalRace()
{
    return GetMarshalRaceNo();
}

// ---- Results present ------------------------------------------------------------------------

bool Meeting::AnyResults(const std::vector<const RaceResult*>& results)
{
    int withLapsAndTime = 0;
    for (const RaceResult* result : results) {
        if (!result)
            continue;
        if (result->GetOriginal().GetLaps() > 0)
            return true;
        if (result->HasLapsAndTime())
            ++withLapsAndTime;
    }
    // One driver with original laps is enough, but entries that merely have laps and time count
    // only from two drivers up.
    return withLapsAndTime >= 2;
}

bool Meeting::HasRaceResults(uint8_t roundType, uint8_t race, uint8_t round) const
{
    std::vector<const RaceResult*> results;
    GetRaceResults(roundType, race, round, results);
    return AnyResults(results);
}

bool Meeting::HasRoundResults(uint8_t roundType, uint8_t round) const
{
    uint8_t overall = GetOverallRoundNo(roundType, round);
    // Drivers' results are indexed by overall round, so a number past the limit is answered before
    // any driver is asked.
    if (overall >= cMaxNoOfMeetingRounds)
        return false;
    std::vector<const RaceResult*> results;
    for (const auto& driver : m_drivers)
        results.push_back(&driver->GetRaceResult(overall));
    return AnyResults(results);
}

bool Meeting::HasQualifyingStarted() const
{
    for (uint8_t r = 0; r < m_qualifyingRounds; ++r)
        if (HasRoundResults(eQualifyingRound, r))
            return true;
    return false;
}

bool Meeting::HaveFinalsStarted() const
{
    for (uint8_t r = 0; r < m_finalRounds; ++r)
        if (HasRoundResults(eFinalRound, r))
            return true;
    return false;
}

bool Meeting::IsRoundComplete(uint8_t roundType, uint8_t round)
{
    // Stages before the current one count as complete and later ones as not, whatever results they
    // hold; only the current stage needs its sequencer.
    if (RoundTypeOrder(roundType) < RoundTypeOrder(m_currentRoundType))
        return true;
    if (RoundTypeOrder(roundType) > RoundTypeOrder(m_currentRoundType))
        return false;
    return GetCurrentRaceSequencer()->IsRoundComplete(round, GetCurrentRaceId());
}

bool Meeting::IsClassRoundComplete(uint8_t classIndex, uint8_t roundType, uint8_t round)
{
    return IsRoundCompleteFor(roundType, round,
                              [classIndex](Meeting&, const Driver& driver) { return driver.GetClass() == classIndex; });
}

bool Meeting::IsClassGroupRoundComplete(uint8_t classGroup, uint8_t roundType, uint8_t round)
{
    return IsRoundCompleteFor(roundType, round, [classGroup](Meeting& meeting, const Driver& driver) {
        return meeting.FindClassGroupOfClass(driver.GetClass()) == classGroup;
    });
}

// Whether every race of the round that holds a driver of interest has been run.
bool Meeting::IsRoundCompleteFor(uint8_t roundType, uint8_t round,
                                 const std::function<bool(Meeting&, const Driver&)>& concerns)
{
    // Race numbers are compared directly below, which fits the heats because they use the basic
    // sequencer; finals may follow another order.
    KVT_ASSERT(roundType != eFinalRound);
    uint8_t overallRoundNo = GetOverallRoundNo(roundType, round);
    uint8_t currentOverallRoundNo = GetCurrentOverallRoundNo();
    if (overallRoundNo < currentOverallRoundNo)
        return true;
    if (overallRoundNo > currentOverallRoundNo)
        return false;
    // At race 0 nothing of this round has been run, so the answer is no even if no driver of
    // interest takes part.
    if (m_currentRace == 0)
        return false;
    // The current race is still to be run, so it is included. At race 2 of 5, races 2, 3 and 4 are
    // searched; if none holds a driver of interest, the round is finished for them.
    for (uint8_t race = m_currentRace; race < GetNoOfRaces(); ++race) {
        std::vector<Driver*> drivers;
        GetDriversOfRace(drivers, race);
        for (Driver* driver : drivers)
            if (concerns(*this, *driver))
                return false;
    }
    return true;
}

// ---- Sequencers -----------------------------------------------------------------------------

IRaceSequencer* Meeting::GetRaceSequencer(uint8_t roundType)
{
    if (roundType == eFinalRound) {
        KVT_ASSERT(m_pFinalSequencer != 0);
        // The pointer refers to a member of this meeting, so callers must neither delete it nor
        // keep it longer than the meeting.
        return m_pFinalSequencer ? m_pFinalSequencer : &m_basicSequencer;
    }
    return &m_basicSequencer;
}

void Meeting::SetFinalSequencerType(uint8_t type)
{
    if (type == m_finalSequencerType)
        return;
    // The type and the pointer change together and must stay in step. Going back to basic leaves
    // the detailed sequence stored, and a type other than 1 ends up as basic.
    if (type == 1) {
        m_finalSequencerType = 1;
        m_pFinalSequencer = &m_detailedSequencer;
    } else {
        KVT_ASSERT(type == 0);
        m_finalSequencerType = 0;
        m_pFinalSequencer = &m_basicSequencer;
    }
    SetModified();
}

void Meeting::GetFinalSequenceConfig(RaceSequenceConfig& config) const
{
    config.SetSequencerType(m_finalSequencerType);
    // For the basic type the config's own sequence is left as it was.
    if (m_finalSequencerType == 1)
        config.GetSequence() = m_detailedSequencer.GetSequence();
}

void Meeting::SetFinalSequenceConfig(const RaceSequenceConfig& config)
{
    TestNotRacingIn(eFinalRound);
    // The type is set first because it decides whether the config's sequence is copied.
    SetFinalSequencerType(config.GetSequencerType());
    if (m_finalSequencerType == 1)
        m_detailedSequencer.GetSequence() = config.GetSequence();
    // Once a final has results the position stays, so a new sequence does not send the meeting
    // back to the start.
    if (m_currentRoundType == eFinalRound && !HaveFinalsStarted()) {
        try {
            GoToFirstRace();
        } catch (KVTException&) {
            // An empty or unmatched sequence leaves the position where it was.
        }
    }
    // Needed even when the type is unchanged, since SetFinalSequencerType then returns without
    // marking the new sequence as a modification.
    SetModified();
}

void Meeting::ValidateRaceSequence()
{
    GetCurrentRaceSequencer()->Validate();
}

// ---- Race numbers and race ids --------------------------------------------------------------

RaceSequenceRaceId Meeting::GetRaceId(uint8_t race, uint8_t round) const
{
    const RaceTableEntry* entry = GetRace(race);
    if (!KVT_ASSERT(entry != 0))
        return RaceSequenceRaceId();
    // An id names a race by class group and final rank rather than by table row; GetRaceNo
    // searches the table to get back to the row.
    return RaceSequenceRaceId(entry->GetClassGroup(), entry->GetFinalRank(), round);
}

RaceSequenceRaceId Meeting::GetCurrentRaceId() const
{
    const RaceTableEntry& entry = GetCurrentRace();
    return RaceSequenceRaceId(entry.GetClassGroup(), entry.GetFinalRank(), m_currentRound);
}

void Meeting::GetNextRace(uint8_t& race, uint8_t& round)
{
    RaceSequenceRaceId next = GetCurrentRaceSequencer()->GetNextRace(GetCurrentRaceId());
    // If the next race is not in the table this throws before either output is written.
    race = GetRaceNo(next);
    round = next.GetRound();
}

uint8_t Meeting::GetRaceNo(const RaceSequenceRaceId& id) const
{
    uint8_t race = FindFinalRace(id.GetClassGroup(), id.GetFinalRank());
    if (race == cNone)
        throw KVTException(cSequencedRaceMissingCode);
    return race;
}

uint8_t Meeting::FindRaceNo(const RaceSequenceRaceId& id) const
{
    try {
        return GetRaceNo(id);
    } catch (KVTException&) {
        // For callers that treat an unmatched id as an ordinary answer: cNone replaces the
        // exception.
        return cNone;
    }
}

uint8_t Meeting::GetMarshalRaceNo()
{
    return GetRaceNo(GetCurrentRaceSequencer()->GetMarshalRace(GetCurrentRaceId()));
}

// ---- Running race ---------------------------------------------------------------------------

void Meeting::LockCurrentRace()
{
    // The times class is found first, so a race without a class leaves nothing half locked.
    uint8_t timesClass = GetRaceTimesClass(m_currentRace);
    // Releases what the earlier race held before m_runningRace is overwritten, as the unlock finds
    // its class through that field.
    if (IsRaceRunning())
        UnlockRunningRace();
    m_runningRace = m_currentRace;
    if (timesClass < cMaxClasses)
        m_classes[timesClass].Lock();
    m_raceTable.SetCurrentRace(m_currentRace);
    GetArchive().Lock();
}

void Meeting::UnlockRunningRace()
{
    if (!IsRaceRunning())
        return;
    // Uses the running race, not the current one, because the position can move in between. The
    // race must still give the same times class as when it was locked, or the class locks do not
    // pair up.
    uint8_t timesClass = GetRaceTimesClass(m_runningRace);
    if (timesClass < cMaxClasses)
        m_classes[timesClass].Unlock();
    m_raceTable.ClearCurrentRace();
    GetArchive().Unlock();
    // Cleared last, since the class lookup above still needs it.
    m_runningRace = cNone;
}
