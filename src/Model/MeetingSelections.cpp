// Which drivers a race, a round or a class group holds, and their ranking by a result type.
#include "Model/Meeting.h"

#include "Foundation/KVTException.h"
#include "Model/Settings.h"

#include <algorithm>

namespace {

constexpr uint8_t cNoQualifyingRoundsCode = 57;
constexpr uint8_t cNoPracticeRoundsCode = 73;
constexpr uint8_t cMaxSlots = 100;

// Points by position (p from 0) and their comparisons; one function per rules family, as the
// sorter takes plain functions.
uint16_t HeatPointsFromOne(uint16_t position) { return static_cast<uint16_t>(position + 1); }
uint16_t HeatPointsWinnerZero(uint16_t position) { return position == 0 ? 0 : static_cast<uint16_t>(position + 1); }
uint16_t FinalPointsFromOne(uint16_t position) { return static_cast<uint16_t>(position + 1); }
uint16_t FinalPointsTenDown(uint16_t position) { return position < 10 ? static_cast<uint16_t>(10 - position) : 0; }

uint8_t LowerPointsAhead(uint16_t first, uint16_t second)
{
    if (first == second)
        return cCompareLevel;
    return first < second ? cCompareFirstAhead : cCompareSecondAhead;
}

uint8_t HigherPointsAhead(uint16_t first, uint16_t second)
{
    if (first == second)
        return cCompareLevel;
    return first > second ? cCompareFirstAhead : cCompareSecondAhead;
}

uint8_t CompareTypeOfOverallType(uint8_t overallType)
{
    if (overallType == eSortOnFastestLap || overallType == eSortOnBestConsecLaps)
        return overallType;
    return eSortOnLapsAndTime;
}

} // namespace

// ---- Drivers of races -----------------------------------------------------------------------

void Meeting::GetDriversOfRace(std::vector<Driver*>& drivers, uint8_t race) const
{
    if (race == cNone) {
        for (const auto& driver : m_drivers)
            drivers.push_back(driver.get());
        return;
    }
    for (uint8_t slot = 0; slot < cMaxSlots; ++slot) {
        uint16_t memberNo = GetRaceTableCar(race, slot);
        if (memberNo != 0 && IsDriverBooked(memberNo))
            drivers.push_back(m_drivers[m_memberIndex[memberNo]].get());
    }
}

void Meeting::GetDriversOfRaceInRoundType(uint8_t roundType, uint8_t race, std::vector<Driver*>& drivers) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race", race + 1);
    bool heat = IsHeatRoundAfterFinalsSort(roundType);
    for (const auto& driver : m_drivers)
        if ((heat ? driver->GetHeatRace() : driver->GetRace()) == race)
            drivers.push_back(driver.get());
}

void Meeting::GetRaceResults(uint8_t roundType, uint8_t race, uint8_t round,
                             std::vector<const RaceResult*>& results) const
{
    std::vector<Driver*> drivers;
    GetDriversOfRaceInRoundType(roundType, race, drivers);
    uint8_t overall = GetOverallRoundNo(roundType, round);
    for (Driver* driver : drivers)
        results.push_back(&driver->GetRaceResult(overall));
}

void Meeting::GetFilteredDrivers(const DriverFilter& filter, std::vector<Driver*>& drivers) const
{
    for (const auto& driver : m_drivers) {
        try {
            if (driver->MatchesFilter(filter))
                drivers.push_back(driver.get());
        } catch (KVTException&) {
            // A driver whose member the archive no longer knows matches no filter.
        }
    }
}

// ---- Ranking --------------------------------------------------------------------------------

void Meeting::GetRoundTieBreaks(uint8_t overallType, uint8_t& tieBreak1, uint8_t& tieBreak2) const
{
    tieBreak1 = DriverTieBreak_None;
    tieBreak2 = DriverTieBreak_None;
    switch (overallType) {
    case 0:
        tieBreak1 = DriverTieBreak_CountbackLapsTimes;
        break;
    case 1:
        switch (m_rulesType) {
        case RulesType_BrcaOnRoad:
            tieBreak1 = DriverTieBreak_BestPoints;
            tieBreak2 = DriverTieBreak_LapsAndTimeCountingRounds;
            break;
        case RulesType_Roar:
            tieBreak1 = DriverTieBreak_Countback;
            tieBreak2 = DriverTieBreak_TotalLapsAndTimeCountingRounds;
            break;
        case RulesType_BrcaOffRoad:
            tieBreak1 = DriverTieBreak_SingleBestPoints;
            tieBreak2 = DriverTieBreak_LapsAndTimeBestRound;
            break;
        case RulesType_BrcaRallyX:
            tieBreak1 = DriverTieBreak_Countback;
            tieBreak2 = DriverTieBreak_Ftd;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

DriverSorter Meeting::SortDrivers(uint8_t resultType, uint8_t round, bool includeWithoutResult)
{
    std::vector<Driver*> all;
    GetDriversOfRace(all, cNone);
    DriverSorter sorter(all);

    uint8_t roundType = ePracticeRound;
    bool standings = false;   // a range from the type's first round up to the round
    bool singleBest = false;  // the best single race over that range
    switch (resultType) {
    case 0:
    case 3:
    case 4:
    case 8:
        roundType = ePracticeRound;
        break;
    case 1:
    case 5:
    case 6:
    case 9:
        roundType = eQualifyingRound;
        break;
    case 2:
    case 7:
    case 10:
    case 11:
        roundType = eFinalRound;
        break;
    case 13:
        sorter.SetSortType(eSortOnCarNo);
        return sorter;
    case 14:
        sorter.SetSortType(eSortOnName);
        return sorter;
    case 15:
        sorter.SetSortType(eSortOnAbility);
        return sorter;
    case 16:
        sorter.SetSortType(eSortOnClass);
        sorter.SetTieBreak1(DriverTieBreak_Name);
        return sorter;
    case 17:
        sorter.SetSortType(eSortOnMemberNo);
        return sorter;
    case 18:
        sorter.SetSortType(eSortRandom);
        return sorter;
    case 19:
        sorter.SetSortType(eSortOnFormula);
        return sorter;
    default:
        sorter.SetSortType(eSortNone);
        return sorter;
    }

    standings = resultType >= 3 && resultType != 11;
    singleBest = resultType == 4 || resultType == 6;
    if (resultType == 3 || resultType == 4 || resultType == 8) {
        if (m_practiceRounds == 0)
            throw KVTException(cNoPracticeRoundsCode);
    } else if (resultType == 5 || resultType == 6 || resultType == 9) {
        if (m_qualifyingRounds == 0)
            throw KVTException(cNoQualifyingRoundsCode);
    } else if (resultType == 7 || resultType == 10) {
        if (m_finalRounds == 0)
            throw NoFinalRoundsException();
    }

    uint8_t roundCount = GetRoundCount(roundType);
    if (standings && round == cNone && roundCount != 0)
        round = static_cast<uint8_t>(roundCount - 1);
    if (round == cNone || round >= roundCount)
        throw InvalidValueException("round number", round + 1);

    uint8_t first = GetOverallRoundNo(roundType, standings ? 0 : round);
    uint8_t last = GetOverallRoundNo(roundType, round);
    sorter.SetFirstRound(first);
    sorter.SetLastRound(last);
    sorter.SetStageFirstRound(roundType == eFinalRound ? GetFirstRacingRoundNo() : GetOverallRoundNo(roundType, 0));

    uint8_t roundsInRange = static_cast<uint8_t>(last - first + 1);
    auto counted = [roundsInRange](uint8_t count) { return std::min(count, roundsInRange); };

    if (roundType == eFinalRound) {
        bool roar = m_rulesType == RulesType_Roar;
        sorter.SetSortType(resultType == 2 ? eSortOnLapsAndTime : eSortOnFinalRankThenPoints);
        sorter.SetCountRounds(resultType == 7 || resultType == 10 ? counted(m_finalCountRounds) : 1);
        if (resultType == 7 || resultType == 10) {
            sorter.SetTieBreak1(GetFinalTieBreak());
            sorter.SetTieBreak2(GetFinalTieBreak2());
        }
        if (resultType != 2)
            sorter.SetPointsMode(DriverSorter::ePointsPerRace, roar ? &FinalPointsTenDown : &FinalPointsFromOne,
                                 roar ? &HigherPointsAhead : &LowerPointsAhead);
        return sorter;
    }

    bool practice = roundType == ePracticeRound;
    uint8_t overallType = practice ? m_practiceOverallType : m_qualifyingType;
    uint8_t countRounds = practice ? m_practiceCountRounds : m_qualifyingCountRounds;
    sorter.SetConsecLapCount(practice ? m_practiceConsecLaps : m_qualifyingConsecLaps);
    if (!standings) {
        sorter.SetSortType(CompareTypeOfOverallType(overallType));
        sorter.SetCountRounds(1);
    } else if (singleBest) {
        sorter.SetSortType(eSortOnLapsAndTime);
        sorter.SetTieBreak1(DriverTieBreak_CountbackLapsTimes);
        sorter.SetCountRounds(1);
    } else {
        uint8_t tieBreak1 = 0;
        uint8_t tieBreak2 = 0;
        GetRoundTieBreaks(overallType, tieBreak1, tieBreak2);
        sorter.SetSortType(overallType);
        sorter.SetTieBreak1(tieBreak1);
        sorter.SetTieBreak2(tieBreak2);
        sorter.SetCountRounds(counted(countRounds));
        if (overallType == 1) {
            bool winnerZero = m_rulesType == RulesType_Roar || m_rulesType == RulesType_BrcaOffRoad;
            sorter.SetPointsMode(DriverSorter::ePointsAllDrivers, winnerZero ? &HeatPointsWinnerZero : &HeatPointsFromOne,
                                 &LowerPointsAhead);
        }
        if (resultType == 8 || resultType == 9)
            sorter.SetIncludeDriversWithoutResults(includeWithoutResult);
    }
    return sorter;
}

void Meeting::GetSortedDrivers(uint8_t resultType, std::vector<Driver*>& drivers, uint8_t race, uint8_t round,
                               const Bitmap& classes, uint8_t formula, const uint8_t* memberTypes, bool exclude,
                               bool includeWithoutResult)
{
    DriverSorter sorter = SortDrivers(resultType, round, includeWithoutResult);
    bool inFinals = m_currentRoundType == eFinalRound;
    bool heatType = resultType == 0 || resultType == 1 || (resultType >= 3 && resultType <= 6);
    bool finalType = resultType == 2 || resultType == 7 || resultType == 10 || resultType == 11;
    DriverFilter filter(inFinals && heatType ? cNone : race, inFinals && heatType ? race : cNone, formula, &classes,
                        memberTypes);
    filter.excludeExcludedFromFinals = exclude ? 1 : 0;
    if (inFinals && finalType)
        filter.excludeDriversWithoutRace = 1;
    sorter.ApplyFilter(filter);
    sorter.Sort(drivers);
}

void Meeting::GetSortedDrivers(uint8_t resultType, std::vector<Driver*>& drivers, uint8_t race, uint8_t round,
                               uint8_t classIndex, uint8_t formula, const uint8_t* memberTypes, bool exclude,
                               bool includeWithoutResult)
{
    Bitmap classes(64);
    if (classIndex != cNone)
        classes.Set(classIndex);
    GetSortedDrivers(resultType, drivers, race, round, classes, formula, memberTypes, exclude, includeWithoutResult);
}

void Meeting::GetSortedClassGroupDrivers(uint8_t classGroup, bool include, uint8_t resultType,
                                         std::vector<Driver*>& drivers)
{
    const Bitmap& classes = GetClassGroup(classGroup).GetClasses();
    // An empty class set would select every driver: a group without classes has no drivers.
    if (classes.IsEmpty())
        return;
    GetSortedDrivers(resultType, drivers, cNone, cNone, classes, cNone, nullptr, false, include);
}

size_t Meeting::GetClassGroupRanking(uint8_t classGroup, bool include, uint8_t resultType, uint8_t roundType,
                                     std::vector<Driver*>& drivers)
{
    const Bitmap& classes = GetClassGroup(classGroup).GetClasses();
    if (classes.IsEmpty())
        return 0;
    try {
        GetSortedDrivers(resultType, drivers, cNone, cNone, classes, cNone, nullptr, roundType == eFinalRound,
                         include);
    } catch (KVTException& e) {
        if (e.GetTypeCode() != cNoQualifyingRoundsCode)
            throw;
        drivers.clear();
    }
    return drivers.size();
}
