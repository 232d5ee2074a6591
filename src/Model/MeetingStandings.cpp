// The lists behind each results output, the start order of the current race and the stage the
// race sort has reached.
#include "Model/Meeting.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"

#include <array>

namespace {
constexpr uint8_t cRaceRunningCode = 28;
constexpr int cClassPrintField = 32;
constexpr uint8_t cSlotCount = 100;

// Overall types that rank on one lap figure: the fastest lap or the best consecutive laps.
bool IsLapCompareType(uint8_t overallType)
{
    return overallType == eSortOnFastestLap || overallType == eSortOnBestConsecLaps;
}

// An unknown round type trips the assertion; where execution carries on after it, the type is
// treated as qualifying results.
uint8_t GetStandingsType(uint8_t roundType)
{
    switch (roundType) {
    case ePracticeRound:
        return eResultTypePracticeResults;
    case eQualifyingRound:
        return eResultTypeQualifyingResults;
    case eFinalRound:
        return eResultTypeFinalResults;
    default:
        KVT_ASSERT_MSG(false, "Unknown round type for round standings");
        return eResultTypeQualifyingResults;
    }
}
} // namespace

// This and the three getters below take their answer from GetRoundTieBreaks, the same source
// SortCandidates uses for practice and qualifying standings, so a shown tie-break matches the one
// applied. Ranking on laps and time, for example, gives the laps-and-times countback first and no
// second tie-break; only ranking on points also depends on the rules type.
uint8_t Meeting::GetPracticeTieBreak() const
{
    uint8_t first = 0, second = 0;
    GetRoundTieBreaks(m_practiceOverallType, first, second);
    return first;
}

uint8_t Meeting::GetPracticeTieBreak2() const
{
    uint8_t first = 0, second = 0;
    GetRoundTieBreaks(m_practiceOverallType, first, second);
    return second;
}

uint8_t Meeting::GetQualifyingTieBreak() const
{
    uint8_t first = 0, second = 0;
    GetRoundTieBreaks(m_qualifyingType, first, second);
    return first;
}

uint8_t Meeting::GetQualifyingTieBreak2() const
{
    uint8_t first = 0, second = 0;
    GetRoundTieBreaks(m_qualifyingType, first, second);
    return second;
}

// Follows the folding SortCandidates applies to a single heat: fastest lap and best consecutive
// laps stay as they are, while a stage ranked on points compares its cars by laps and time.
uint8_t Meeting::GetCurrentCompareType() const
{
    uint8_t overallType = 0;
    if (m_currentRoundType == ePracticeRound)
        overallType = m_practiceOverallType;
    else if (m_currentRoundType == eQualifyingRound)
        overallType = m_qualifyingType;
    if (!IsLapCompareType(overallType))
        return eSortOnLapsAndTime;
    return overallType;
}

// Appends to lists without clearing it. Mode 0 lists everything and skips the completeness checks,
// mode 1 marks incomplete lists in their title, and mode 2 leaves them out. If the round type has
// no rounds, the first list to be sorted throws.
void Meeting::GetRoundStandingsLists(uint8_t roundType, uint8_t round, uint8_t mode, std::vector<DriverList>& lists)
{
    if (mode > 2) {
        KVT_ASSERT_MSG(false, "Unknown round standings mode");
        mode = 0;
    }
    uint8_t resultType = GetStandingsType(roundType);
    uint8_t groups[cMaxClassGroups];
    GetClassGroupsInRunningOrder(groups);
    std::vector<uint8_t> classes;
    GetClassesInRunningOrder(classes);
    // Every class's drivers in booking order, in one pass: the lists below change results, never
    // who is in a class. A class's list then sorts only those of its drivers its filter passes.
    // Kept on the thread for their room: every standing fills them again.
    thread_local std::array<std::vector<Driver*>, 256> driversInClass;
    // The lists outlive the call, so they must be emptied before use: they still hold driver
    // pointers from the previous call on this thread, which may have been for another meeting.
    for (std::vector<Driver*>& drivers : driversInClass)
        drivers.clear();
    const Archive& archive = GetArchive();
    for (const auto& driver : m_drivers) {
        uint16_t member = static_cast<uint16_t>(driver->GetMemberNo());
        // The class is read from the archive's member, so a driver whose member is gone belongs to
        // no class list. The test has to come before GetMember.
        if (archive.MemberExists(member))
            driversInClass[archive.GetMember(member).GetClass()].push_back(driver.get());
    }

    // Null candidates mean that all the meeting's drivers are tested against the class set, as
    // combined groups need. Otherwise the given list is copied into the sort, so the kept class
    // lists stay unchanged.
    auto addList = [&](const Bitmap& classSet, const std::string& name, bool incomplete, bool groupList,
                       const std::vector<Driver*>* candidates) {
        if (incomplete && mode == 2)
            return;
        DriverList list;
        if (candidates)
            GetSortedCandidates(*candidates, resultType, list.GetDrivers(), cNone, round, classSet, cNone, nullptr,
                                false, false);
        else
            GetSortedDrivers(resultType, list.GetDrivers(), cNone, round, classSet, cNone);
        // Tested after sorting, because a class with drivers can still end up with none that pass
        // the filter and the sorter.
        if (list.GetDrivers().empty())
            return;
        std::string title = name;
        if (incomplete && mode == 1)
            title += " (Incomplete)";
        list.SetTitle(title.c_str());
        if (groupList)
            AddPrintField(list.GetPrintFields(), cClassPrintField);
        lists.push_back(std::move(list));
    };

    lists.reserve(lists.size() + classes.size() + cMaxClassGroups);
    for (uint8_t g : groups) {
        const ClassGroup& group = m_classGroups[g];
        // A combined group gives one list, any other group one list per class. With a combined
        // group of classes 1 and 2 followed by a separate group of classes 3 and 4, up to three
        // lists come out: the group, class 3 and class 4.
        if (group.GetCombineOnOverallLists()) {
            if (CountDriversInClassGroup(g) == 0)
                continue;
            bool incomplete = mode != 0 && !IsClassGroupRoundComplete(g, roundType, round);
            addList(group.GetClasses(), GetClassGroupName(g), incomplete, true, nullptr);
            continue;
        }
        for (uint8_t c : classes) {
            if (!group.ContainsClass(c) || driversInClass[c].empty())
                continue;
            bool incomplete = mode != 0 && !IsClassRoundComplete(c, roundType, round);
            Bitmap one(64);
            one.Set(c);
            addList(one, GetArchive().GetClassName(c), incomplete, false, &driversInClass[c]);
        }
    }
}

// A list of one class still needs the column when its race belongs to a group of several classes:
// a race with only class 3 drivers, in a group of classes 3 and 4, shows it. Without a valid race
// only the list itself decides.
bool Meeting::NeedsClassColumn(const DriverList& list, uint8_t race) const
{
    if (!list.IsSingleClassList())
        return true;
    if (race == cNone || race >= cMaxRaces)
        return false;
    uint8_t group = GetRaceClassGroup(race);
    return group < cMaxClassGroups && m_classGroups[group].GetClassCount() > 1;
}

void Meeting::GetRaceListingLists(std::vector<DriverListForRace>& lists)
{
    RaceSequenceListing listing;
    GetCurrentRaceSequencer()->GetListing(listing);
    for (const RaceSequenceListingRace& line : listing) {
        uint8_t race = GetRaceNo(line.race);
        DriverListForRace list(race, GetOverallRoundNo(m_currentRoundType, line.race.GetRound()));
        // Car slot is a plain order, so SortCandidates returns before its round check and cNone is
        // accepted as the round. A class of cNone leaves the class set empty, which selects every
        // class.
        GetSortedDrivers(eResultTypeCarSlot, list.GetDrivers(), race, cNone, cNone, cNone);
        if (NeedsClassColumn(list, race))
            AddPrintField(list.GetPrintFields(), cClassPrintField);
        list.SetTitle(line.raceText);
        list.SetSecondText(line.marshalText);
        lists.push_back(std::move(list));
    }
}

// Fills two opposite maps, grid place to car slot and car slot to grid place, with cNone wherever
// there is no entry. Both arrays must have room for 100 entries.
void Meeting::GetStartOrder(uint8_t gridToCar[cSlotCount], uint8_t carToGrid[cSlotCount])
{
    std::fill(gridToCar, gridToCar + cSlotCount, cNone);
    std::fill(carToGrid, carToGrid + cSlotCount, cNone);
    bool firstRound = m_currentRound == 0 && m_currentRoundType != eFinalRound;
    if (firstRound || m_currentRoundType == eFinalRound) {
        uint8_t grid = 0;
        for (uint8_t slot = 0; slot < cSlotCount; slot++) {
            // Empty slots take no grid place. With cars in slots 0, 2 and 5, gridToCar starts 0,
            // 2, 5 and carToGrid[5] is 2.
            if (GetRaceTableCar(m_currentRace, slot) == 0)
                continue;
            gridToCar[grid] = slot;
            carToGrid[slot] = grid;
            grid++;
        }
        return;
    }
    // Lap-based types grid on the standings so far; the others, points included, grid on each
    // driver's best single race.
    uint8_t resultType;
    if (m_currentRoundType == ePracticeRound)
        resultType =
            IsLapCompareType(m_practiceOverallType) ? eResultTypePracticeStandings : eResultTypeBestPracticeRace;
    else if (m_currentRoundType == eQualifyingRound)
        resultType =
            IsLapCompareType(m_qualifyingType) ? eResultTypeQualifyingStandings : eResultTypeBestQualifyingRace;
    else
        throw CustomException(0, "Cannot get start order for current round type");
    std::vector<Driver*> ranked;
    // Round 0 has returned above, so the subtraction cannot wrap. In round index 3 the ranking
    // covers rounds 0 to 2, for the drivers of the current race only.
    GetSortedDrivers(resultType, ranked, m_currentRace, static_cast<uint8_t>(m_currentRound - 1), cNone, cNone);
    for (size_t k = 0; k < ranked.size() && k < cSlotCount; k++) {
        uint8_t slot = ranked[k]->GetCarNo();
        gridToCar[k] = slot;
        if (slot < cSlotCount)
            carToGrid[slot] = static_cast<uint8_t>(k);
    }
}

// Tells three positions apart: at the first race of a stage, which can still be sorted; part way
// through, which is under way; and past the last round, where the next stage with rounds is due.
uint8_t Meeting::GetStageSummary()
{
    if (!IsLoaded())
        throw NoMeetingException();
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    uint8_t practice = m_practiceRounds, qualifying = m_qualifyingRounds, finals = m_finalRounds;
    // With no qualifying rounds but some finals, practice leads straight to the finals, which is
    // reported as a stage of its own.
    auto afterPractice = [&]() -> uint8_t {
        if (qualifying > 0)
            return eSortStageQualifyingHeats;
        return finals > 0 ? eSortStageStraightToFinals : eSortStageNothingToSort;
    };
    auto toFinals = [&]() -> uint8_t { return finals > 0 ? eSortStageFinals : eSortStageNothingToSort; };
    // A meeting without races counts as being at the start, and its sequencer is not asked for a
    // first race.
    bool atFirst = GetNoOfRaces() == 0;
    if (!atFirst)
        atFirst = GetCurrentRaceSequencer()->GetFirstRace() == GetCurrentRaceId();
    if (atFirst) {
        switch (m_currentRoundType) {
        case ePracticeRound:
            if (practice > 0)
                return eSortStagePracticeHeats;
            return afterPractice();
        case eQualifyingRound:
            return afterPractice();
        case eFinalRound:
            return toFinals();
        default:
            return eSortStageNothingToSort;
        }
    }
    // A finished stage stands at race 0 with the round equal to the round count. With 4 rounds,
    // round index 3 is still under way at any race, while round 4 at race 0 is over.
    if (m_currentRace != 0 || m_currentRound < GetCurrentRoundCount()) {
        switch (m_currentRoundType) {
        case ePracticeRound:
            return eSortStagePracticeUnderWay;
        case eQualifyingRound:
            return eSortStageQualifyingUnderWay;
        case eFinalRound:
            return eSortStageFinalsUnderWay;
        default:
            return eSortStageNothingToSort;
        }
    }
    switch (m_currentRoundType) {
    case ePracticeRound:
        return afterPractice();
    case eQualifyingRound:
        return toFinals();
    case eFinalRound:
        // No stage follows the finals, so they stay under way even after their last round.
        return eSortStageFinalsUnderWay;
    default:
        return eSortStageNothingToSort;
    }
}
