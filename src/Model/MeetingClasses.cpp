// Classes and class groups of the meeting, each race's settings, and the titles and names of
// races, results and rules.
#include "Model/Meeting.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/LapChart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t cUnknownRoundTypeCode = 74;
constexpr uint8_t cTimesNotConfiguredCode = 38;
// The size counts the terminating null, so a label holds at most 99 characters.
constexpr size_t cRaceLabelSize = 100;

// A null buffer means the caller does not want this text, which lets the title methods be called
// for only some of their outputs. Any other buffer must hold at least Meeting::cTextSize bytes,
// because that limit is passed on whatever the real size is.
void WriteText(char* buffer, const std::string& text)
{
    if (buffer)
        SafeStringCopy(buffer, text.c_str(), Meeting::cTextSize);
}

} // namespace

// Values that are not listed, unknown ones included, count as not based on laps and time.
bool IsLapsAndTimeTieBreak(uint8_t tieBreak)
{
    switch (tieBreak) {
    case DriverTieBreak_TotalLapsAndTimeAllRounds:
    case DriverTieBreak_TotalLapsAndTimeCountingRounds:
    case DriverTieBreak_LapsAndTimeBestRound:
    case DriverTieBreak_Ftd:
    case DriverTieBreak_CountbackLapsTimes:
    case DriverTieBreak_LapsAndTimeCountingRounds:
        return true;
    default:
        return false;
    }
}

// ---- Classes and class groups ---------------------------------------------------------------

ClassRecord& Meeting::GetClass(uint8_t classIndex)
{
    // Indexes count from 0 while the numbers in messages count from 1, so index 3 is reported as
    // class 4. The same shift is used for groups, races and rounds below.
    if (classIndex >= cMaxClasses)
        throw InvalidValueException("class", classIndex + 1);
    return m_classes[classIndex];
}

const ClassRecord& Meeting::GetClass(uint8_t classIndex) const
{
    // Dropping const is harmless here because the other overload only checks the index and returns
    // a reference; this keeps the range check in one place.
    return const_cast<Meeting*>(this)->GetClass(classIndex);
}

ClassGroup& Meeting::GetClassGroup(uint8_t classGroup)
{
    if (classGroup >= cMaxClassGroups)
        throw InvalidValueException("class group", classGroup + 1);
    return m_classGroups[classGroup];
}

const ClassGroup& Meeting::GetClassGroup(uint8_t classGroup) const
{
    return const_cast<Meeting*>(this)->GetClassGroup(classGroup);
}

// Lenient lookup: an index out of range and a class that is in no group both give cNone. If
// several groups hold the class, the one with the lowest index wins.
uint8_t Meeting::FindClassGroupOfClass(uint8_t classIndex) const
{
    if (classIndex >= cMaxClasses)
        return cNone;
    for (uint8_t g = 0; g < cMaxClassGroups; ++g)
        if (m_classGroups[g].ContainsClass(classIndex))
            return g;
    return cNone;
}

// Strict form of FindClassGroupOfClass for callers that cannot go on without a group.
uint8_t Meeting::GetClassGroupOfClass(uint8_t classIndex) const
{
    if (classIndex >= cMaxClasses)
        throw InvalidValueException("class", classIndex + 1);
    uint8_t group = FindClassGroupOfClass(classIndex);
    if (group == cNone) {
        // A valid class is expected to be in some group, so this case is asserted as well as
        // thrown, while a bad index above only throws.
        KVT_ASSERT(false);
        throw InvalidValueException("class", classIndex + 1);
    }
    return group;
}

// Goes from the race to its class group in the race table, and from there to the one class whose
// times the whole group uses. A race without a group ends in a message that tells the user how to
// put it right.
uint8_t Meeting::GetRaceTimesClass(uint8_t race) const
{
    uint8_t group = m_raceTable.GetEntry(race).GetClassGroup();
    if (group == cNone)
        throw CustomException(0, FormatString("Race %i does not have a class.\n\nMove some drivers into the race.\n\n"
                                              "Or delete the race from the Reorder Races screen.",
                                              race + 1)
                                     .c_str());
    return GetClassGroup(group).GetTimesFromClass();
}

// The race table is not consulted here: the class is that of the first driver in m_drivers who has
// this heat race. A heat without drivers gives cNone.
uint8_t Meeting::GetHeatRaceClass(uint8_t race) const
{
    for (const auto& driver : m_drivers)
        if (driver->GetHeatRace() == race)
            return driver->GetClass();
    return cNone;
}

// Once the finals have been sorted, heat rounds take their class from the drivers' heat races;
// other rounds take it from the race table.
uint8_t Meeting::GetRaceClass(uint8_t race, uint8_t roundType) const
{
    uint8_t classIndex = IsHeatRoundAfterFinalsSort(roundType) ? GetHeatRaceClass(race) : GetRaceTimesClass(race);
    // This check lets callers index m_classes with the result directly. It also turns the missing
    // class of an empty heat into an exception.
    if (classIndex >= cMaxClasses)
        throw InvalidValueException("class", classIndex + 1);
    return classIndex;
}

uint8_t Meeting::GetRaceClassGroup(uint8_t race) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    return m_raceTable.GetEntry(race).GetClassGroup();
}

void Meeting::GetClassGroupsInRunningOrder(uint8_t order[cMaxClassGroups]) const
{
    for (uint8_t g = 0; g < cMaxClassGroups; ++g)
        order[g] = g;
    // The sort must be stable so that groups with equal running orders stay in index order. With
    // running orders 2, 1, 1 for groups 0, 1, 2 the result is 1, 2, 0.
    std::stable_sort(order, order + cMaxClassGroups, [this](uint8_t a, uint8_t b) {
        return m_classGroups[a].GetRunningOrder() < m_classGroups[b].GetRunningOrder();
    });
}

// Classes come out group by group, and within a group in the archive's class order. If group 1
// runs before group 0, group 1 holds classes 0 and 2, group 0 holds class 1, and the class order
// is 2, 0, 1, the result is 2, 0, 1. The vector is not cleared: entries already in it stay in
// front and are not added again.
void Meeting::GetClassesInRunningOrder(std::vector<uint8_t>& classes) const
{
    uint8_t groups[cMaxClassGroups];
    GetClassGroupsInRunningOrder(groups);
    std::vector<uint8_t> classOrder;
    GetArchive().GetClassOrder(classOrder);
    for (uint8_t group : groups)
        for (uint8_t c : classOrder)
            if (m_classGroups[group].ContainsClass(c) && std::find(classes.begin(), classes.end(), c) == classes.end())
                classes.push_back(c);
}

std::string Meeting::GetClassGroupName(uint8_t classGroup) const
{
    // A bad group gives a placeholder instead of an exception, so a race that has no class group
    // yet can still be labelled.
    if (classGroup >= cMaxClassGroups)
        return cUnknownName;
    const ClassGroup& group = m_classGroups[classGroup];
    // A group of a single class holds the class of its own index.
    if (group.GetClassCount() < 2)
        return GetArchive().GetClassName(classGroup);
    return group.GetText();
}

std::string Meeting::GetRaceClassName(uint8_t race, uint8_t roundType) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    // A heat after the finals sort is named after its drivers' class; any other race carries the
    // name of its class group, which may cover several classes.
    if (IsHeatRoundAfterFinalsSort(roundType))
        return GetArchive().GetClassName(GetHeatRaceClass(race));
    return GetClassGroupName(m_raceTable.GetEntry(race).GetClassGroup());
}

uint8_t Meeting::GetDriverRaceInRound(const Driver& driver, uint8_t overallRound) const
{
    // Drivers keep two race numbers. The heat race still tells where a driver ran in the heats
    // after the finals sort, when GetRace no longer answers that.
    if (IsHeatRoundAfterFinalsSort(GetRoundType(overallRound)))
        return driver.GetHeatRace();
    return driver.GetRace();
}

// ---- Races of the race table ----------------------------------------------------------------

const RaceTableEntry* Meeting::GetRace(uint8_t race) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    // The result is never null, since a bad index has already thrown, so GetCurrentRace can
    // dereference it without a test.
    return &m_raceTable.GetEntry(race);
}

RaceTableEntry& Meeting::GetRaceEntry(uint8_t race)
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    // This is the entry itself and not a copy, so changes made through it go straight into the
    // race table.
    return m_raceTable.GetEntry(race);
}

const RaceTableEntry& Meeting::GetCurrentRace() const
{
    return *GetRace(m_currentRace);
}

uint8_t Meeting::FindFinalRace(uint8_t classGroup, uint8_t finalRank) const
{
    if (classGroup >= cMaxClassGroups)
        throw InvalidValueException("class group", classGroup + 1);
    // A blank rank is refused because the search below would otherwise match the group's first
    // race that has no final rank.
    if (finalRank == cNone)
        throw InvalidValueException("final rank", "<blank>");
    for (uint8_t race = 0; race < cMaxRaces; ++race) {
        const RaceTableEntry& entry = m_raceTable.GetEntry(race);
        if (entry.GetClassGroup() == classGroup && entry.GetFinalRank() == finalRank)
            return race;
    }
    return cNone;
}

uint16_t Meeting::GetRaceTableCar(uint8_t race, uint8_t slot) const
{
    return m_raceTable.GetCarAt(race, slot);
}

int Meeting::GetCurrentRaceCarCount() const
{
    // An out-of-range current race counts as having no cars, where GetRace would throw.
    return m_currentRace < cMaxRaces ? m_raceTable.GetEntry(m_currentRace).GetCarCount() : 0;
}

int Meeting::GetRaceCarCount(uint8_t race, uint8_t roundType) const
{
    // For heats after the finals sort the cars are counted from the drivers' heat races, the same
    // source GetHeatRaceClass uses.
    if (IsHeatRoundAfterFinalsSort(roundType))
        return static_cast<int>(std::count_if(m_drivers.begin(), m_drivers.end(),
                                              [race](const auto& driver) { return driver->GetHeatRace() == race; }));
    return GetRace(race)->GetCarCount();
}

uint8_t Meeting::GetRaceFinalRank(uint8_t race) const
{
    return race < cMaxRaces ? m_raceTable.GetEntry(race).GetFinalRank() : cNone;
}

// ---- Race settings --------------------------------------------------------------------------

RaceDuration Meeting::GetRaceLength(uint8_t race, uint8_t roundType) const
{
    // The class is looked up and checked before the round type is considered, so even a practice
    // race that uses the meeting's own practice length must have a class.
    uint8_t classIndex = IsHeatRoundAfterFinalsSort(roundType) ? GetHeatRaceClass(race) : GetRaceTimesClass(race);
    if (classIndex >= cMaxClasses)
        throw InvalidValueException("class", classIndex + 1);
    const ClassRecord& record = m_classes[classIndex];
    switch (roundType) {
    case ePracticeRound:
        if (!m_practiceLengthFromClass)
            return m_practiceRaceLength;
        return record.GetHeatLength();
    case eQualifyingRound:
        return record.GetHeatLength();
    case eFinalRound:
        // Finals A, B and C have their own lengths; D and every later letter share one.
        switch (m_raceTable.GetEntry(race).GetFinalLetter()) {
        case 'A':
            return record.GetFinalALength();
        case 'B':
            return record.GetFinalBLength();
        case 'C':
            return record.GetFinalCLength();
        default:
            return record.GetOtherFinalLength();
        }
    default:
        throw KVTException(cUnknownRoundTypeCode);
    }
}

RaceDuration Meeting::GetCurrentRaceLength() const
{
    return GetRaceLength(m_currentRace, m_currentRoundType);
}

uint16_t Meeting::GetRaceGap(uint8_t race, uint8_t roundType) const
{
    // The practice setting is returned before the class lookup, so unlike in GetRaceLength a
    // practice race needs no class here.
    if (roundType == ePracticeRound && !m_practiceGapFromClass)
        return m_practiceRaceGap;
    return m_classes[GetRaceClass(race, roundType)].GetRaceGap();
}

uint32_t Meeting::GetGapBeforeRace(uint8_t race)
{
    // The inter-round gap replaces the race gap only before the first race of a round other than
    // round 0, and only if the race sequencer has round breaks. Multiplying by 60 brings it to the
    // unit of the race gap: a setting of 5 gives 300. A setting of 0 falls back to the race gap.
    if (m_interRoundGap != 0 && race == 0 && m_currentRound != 0 && GetCurrentRaceSequencer()->HasRoundBreaks())
        return m_interRoundGap * 60u;
    return GetRaceGap(race, m_currentRoundType);
}

uint32_t Meeting::GetCurrentGapBeforeRace()
{
    return GetGapBeforeRace(m_currentRace);
}

uint8_t Meeting::GetMinLap(uint8_t race, uint8_t roundType) const
{
    // There is no practice override for the minimum lap, so this needs a class in every round
    // type.
    return m_classes[GetRaceClass(race, roundType)].GetMinLap();
}

uint8_t Meeting::GetLastLap(uint8_t race, uint8_t roundType) const
{
    if (roundType == ePracticeRound && !m_practiceLastLapFromClass)
        return m_practiceLastLap;
    return m_classes[GetRaceClass(race, roundType)].GetLastLap();
}

uint8_t Meeting::GetStartType(uint8_t race, uint8_t roundType) const
{
    if (roundType == ePracticeRound && !m_practiceStartTypeFromClass)
        return m_practiceStartType;
    // Finals have a fixed start type, whatever the class says.
    if (roundType == eFinalRound)
        return 1;
    return m_classes[GetRaceClass(race, roundType)].GetStartType();
}

uint8_t Meeting::GetCurrentMinLap() const
{
    return GetMinLap(m_currentRace, m_currentRoundType);
}
uint8_t Meeting::GetCurrentLastLap() const
{
    return GetLastLap(m_currentRace, m_currentRoundType);
}
uint8_t Meeting::GetCurrentStartType() const
{
    return GetStartType(m_currentRace, m_currentRoundType);
}

// Length, gap, minimum lap and last lap must all be set; a single zero is enough to throw. The
// getters can throw earlier themselves, for example when the race has no class.
void Meeting::CheckRaceTimesConfigured(uint8_t race)
{
    RaceDuration length = GetRaceLength(race, m_currentRoundType);
    uint32_t gap = GetGapBeforeRace(race);
    uint8_t minLap = GetMinLap(race, m_currentRoundType);
    uint8_t lastLap = GetLastLap(race, m_currentRoundType);
    if (length.IsSet() && gap != 0 && minLap != 0 && lastLap != 0)
        return;
    std::string text = FormatString(
        "Times for race %i (%s) have not been configured.\n\nCheck the Class Details in the Meeting screen.", race + 1,
        GetArchive().GetClassName(GetRaceTimesClass(race)));
    // The text is cut to cTextSize - 1 characters, which leaves room for the terminating null.
    throw CustomException(cTimesNotConfiguredCode, text.substr(0, cTextSize - 1).c_str());
}

void Meeting::CheckCurrentRaceTimesConfigured()
{
    CheckRaceTimesConfigured(m_currentRace);
}

void Meeting::CheckAllRaceTimesConfigured()
{
    // The first race that is not configured ends the loop with its exception, so one call reports
    // one race.
    for (uint8_t race = 0; race < GetNoOfRaces(); ++race)
        CheckRaceTimesConfigured(race);
}

// ---- Titles and texts -----------------------------------------------------------------------

void Meeting::GetTitle(char* text) const
{
    std::string title = m_description;
    // The separator is added only between two texts that are both present; a description or date
    // on its own stands without it.
    if (m_description[0] != '\0' && m_date[0] != '\0')
        title += ":  ";
    title += m_date;
    WriteText(text, title);
}

std::string Meeting::GetRaceLabel(uint8_t race, uint8_t roundType) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    const RaceTableEntry& entry = m_raceTable.GetEntry(race);
    uint8_t group = entry.GetClassGroup();
    if (roundType != eFinalRound)
        return FormatString("Race %i - %s", race + 1, GetClassGroupName(group).c_str());
    std::string label = FormatString("Race %i - %s %c %s", race + 1, GetClassGroupName(group).c_str(),
                                     entry.GetFinalLetter(), Region::GetString(eRegionFinal));
    // The length is added only if the class has its own final lengths. The group is tested first
    // because GetRaceLength throws for a race without one, and the label should still be produced
    // then.
    if (group < cMaxClassGroups) {
        uint8_t timesClass = m_classGroups[group].GetTimesFromClass();
        if (timesClass < cMaxClasses && m_classes[timesClass].HasOwnFinalLengths())
            label += FormatString(" (%s)", GetRaceLength(race, roundType).ToString().c_str());
    }
    return label;
}

std::string Meeting::GetFinalRaceLabel(uint8_t race, uint8_t leg, bool addLeg) const
{
    std::string label = GetRaceLabel(race, eFinalRound);
    // Legs count from 0, so leg 1 is shown as "Leg 2".
    if (addLeg)
        label += FormatString(" - Leg %d", leg + 1);
    // The cut comes after the leg has been added, so with a very long class name the leg is what
    // gets lost first.
    if (label.size() > cRaceLabelSize - 1)
        label.resize(cRaceLabelSize - 1);
    return label;
}

void Meeting::GetRaceTitles(uint8_t race, uint8_t overallRound, char* title, char* className) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    if (overallRound >= GetTotalRounds())
        throw InvalidValueException("round", overallRound + 1);
    // Both texts are emptied first because a final fills only the title, which already contains
    // the class name; className then stays empty and keeps no old text.
    WriteText(title, "");
    WriteText(className, "");
    uint8_t roundType = GetRoundType(overallRound);
    uint8_t round = GetRoundNo(overallRound);
    std::string classText = GetRaceClassName(race, roundType);
    switch (roundType) {
    case ePracticeRound:
        WriteText(title, FormatString("Heat %i - Practice Round %i", race + 1, round + 1));
        WriteText(className, classText);
        break;
    case eQualifyingRound:
        WriteText(title, FormatString("Heat %i - Round %i", race + 1, round + 1));
        WriteText(className, classText);
        break;
    default: {
        std::string text = FormatString("%s - %c %s", classText.c_str(), m_raceTable.GetEntry(race).GetFinalLetter(),
                                        Region::GetString(eRegionFinal));
        // The leg is named only if the finals have more than one round.
        if (m_finalRounds > 1)
            text += FormatString(" Leg %i", round + 1);
        WriteText(title, text);
        break;
    }
    }
}

void Meeting::GetRaceName(char* text, uint8_t race, uint8_t roundType) const
{
    WriteText(text, GetRaceNameString(race, roundType));
}

std::string Meeting::GetRaceNameString(uint8_t race, uint8_t roundType) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    switch (roundType) {
    case ePracticeRound:
    case eQualifyingRound:
        return GetRaceClassName(race, roundType);
    case eFinalRound:
        return FormatString("%s - %c %s", GetRaceClassName(race, roundType).c_str(),
                            m_raceTable.GetEntry(race).GetFinalLetter(), Region::GetString(eRegionFinal));
    default:
        // An unknown round type gives an empty name here, while GetRaceLength throws for it.
        return "";
    }
}

std::string Meeting::GetRaceNameString(uint8_t race) const
{
    return GetRaceNameString(race, m_currentRoundType);
}

void Meeting::GetPracticeResultsTitle(char* text, uint8_t overallRound) const
{
    // GetRoundNo turns the overall round into a number that counts from 0, hence the added 1.
    WriteText(text, FormatString("Practice Results - Round %i", GetRoundNo(overallRound) + 1));
}

void Meeting::GetQualifyingResultsTitle(char* text, uint8_t overallRound) const
{
    WriteText(text, FormatString("Qualifying Results - Round %i", GetRoundNo(overallRound) + 1));
}

void Meeting::GetOverallFinalResultsTitle(char* text) const
{
    WriteText(text, FormatString("Overall %s Results", Region::GetString(eRegionFinal)));
}

void Meeting::GetPracticeRulesText(char* text) const
{
    switch (m_practiceOverallType) {
    case 0:
        WriteText(text, "Best Result");
        break;
    case 1:
        WriteText(text, FormatString("%s. Best %i Rounds to Count", Region::GetString(eRegionRoundByRound),
                                     m_practiceCountRounds));
        break;
    case 2:
        WriteText(text, "Fastest Lap");
        break;
    case 3:
        WriteText(text, FormatString("Best %i Consecutive Laps", m_practiceConsecLaps));
        break;
    default:
        // The buffer is cleared for an unknown type so that the caller does not show text from an
        // earlier call.
        WriteText(text, "");
        break;
    }
}

void Meeting::GetQualifyingRulesText(char* text) const
{
    // Types 1 to 3 read the same as the practice types, but with the qualifying counts; type 0
    // differs and takes its wording from the region.
    switch (m_qualifyingType) {
    case 0:
        WriteText(text, FormatString("%s Qualifying", Region::GetString(eRegionFtq)));
        break;
    case 1:
        WriteText(text, FormatString("%s. Best %i Rounds to Count", Region::GetString(eRegionRoundByRound),
                                     m_qualifyingCountRounds));
        break;
    case 2:
        WriteText(text, "Fastest Lap");
        break;
    case 3:
        WriteText(text, FormatString("Best %i Consecutive Laps", m_qualifyingConsecLaps));
        break;
    default:
        WriteText(text, "");
        break;
    }
}

void Meeting::GetFinalRulesText(char* rules, char* tieBreak, bool withLabel) const
{
    // Counting as many rounds as are run means that none is dropped, which gets its own wording.
    if (m_finalCountRounds == m_finalRounds)
        WriteText(rules, "All Rounds to Count");
    else
        WriteText(rules, FormatString("Best %i Rounds to Count", m_finalCountRounds));
    std::string text = GetTieBreakName(GetFinalTieBreak());
    // The label goes on before the second tie break is added, so it appears once for both, as in
    // "Tie Break: X, then Y".
    if (withLabel)
        text = "Tie Break: " + text;
    if (GetFinalTieBreak2() != DriverTieBreak_None)
        text += FormatString(", then %s", GetTieBreakName(GetFinalTieBreak2()));
    WriteText(tieBreak, text);
}

void Meeting::GetRaceLapChart(Graph& graph, uint8_t race, uint8_t round)
{
    // For a race past the last one the graph is left exactly as the caller passed it.
    if (race < GetNoOfRaces())
        BuildLapChart(*this, *GetRace(race), graph, round);
}
