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
uint16_t HeatPointsFromOne(uint16_t position)
{
    return static_cast<uint16_t>(position + 1);
}
uint16_t HeatPointsWinnerZero(uint16_t position)
{
    return position == 0 ? 0 : static_cast<uint16_t>(position + 1);
}
uint16_t FinalPointsFromOne(uint16_t position)
{
    return static_cast<uint16_t>(position + 1);
}
uint16_t FinalPointsTenDown(uint16_t position)
{
    return position < 10 ? static_cast<uint16_t>(10 - position) : 0;
}

constexpr ComparePointsFunction LowerPointsAhead = &CompareFewerPointsAhead;
constexpr ComparePointsFunction HigherPointsAhead = &CompareMorePointsAhead;

uint8_t CompareTypeOfOverallType(uint8_t overallType)
{
    if (overallType == eSortOnFastestLap || overallType == eSortOnBestConsecLaps)
        return overallType;
    return eSortOnLapsAndTime;
}

// What a result type ranks by. Standings and the best race take the range from the type's first
// round up to the round asked for; the others that one round alone.
enum class Ranking : uint8_t
{
    eOrder,     // a plain order of the drivers, no results involved
    eRace,      // the race result of one round
    eStandings, // the standings over the range
    eBestRace,  // the best single race of the range
    eLegPoints  // the final points of one leg
};

struct ResultTypeRow
{
    uint8_t roundType; // whose rounds are ranked; cNoRoundType for the plain orders
    Ranking ranking;
    uint8_t orderSortType; // the plain orders' sort type and first tie-break
    uint8_t orderTieBreak;
    bool includeFlag; // the caller's include-without-result flag applies; others include
    bool heatRace;    // once the finals are sorted, the race asked for is the drivers' heat race
};

constexpr uint8_t cNoRoundType = 255;

// One row per result type, in the order of their values.
// clang-format off
constexpr ResultTypeRow cResultTypeRows[eResultTypeCount] = {
    // round type      ranking              order sort type  order tie-break      include heat race
    {ePracticeRound,   Ranking::eRace,      eSortNone,       DriverTieBreak_None, false,  true},  // PracticeHeat
    {eQualifyingRound, Ranking::eRace,      eSortNone,       DriverTieBreak_None, false,  true},  // QualifyingHeat
    {eFinalRound,      Ranking::eRace,      eSortNone,       DriverTieBreak_None, false,  false}, // FinalRace
    {ePracticeRound,   Ranking::eStandings, eSortNone,       DriverTieBreak_None, false,  true},  // PracticeStandings
    {ePracticeRound,   Ranking::eBestRace,  eSortNone,       DriverTieBreak_None, false,  true},  // BestPracticeRace
    {eQualifyingRound, Ranking::eStandings, eSortNone,       DriverTieBreak_None, false,  true},  // QualifyingStandings
    {eQualifyingRound, Ranking::eBestRace,  eSortNone,       DriverTieBreak_None, false,  true},  // BestQualifyingRace
    {eFinalRound,      Ranking::eStandings, eSortNone,       DriverTieBreak_None, false,  false}, // FinalStandings
    {ePracticeRound,   Ranking::eStandings, eSortNone,       DriverTieBreak_None, true,   false}, // PracticeResults
    {eQualifyingRound, Ranking::eStandings, eSortNone,       DriverTieBreak_None, true,   false}, // QualifyingResults
    {eFinalRound,      Ranking::eStandings, eSortNone,       DriverTieBreak_None, false,  false}, // FinalResults
    {eFinalRound,      Ranking::eLegPoints, eSortNone,       DriverTieBreak_None, false,  false}, // FinalLegPoints
    {cNoRoundType,     Ranking::eOrder,     eSortNone,       DriverTieBreak_None, false,  false}, // NoOrder
    {cNoRoundType,     Ranking::eOrder,     eSortOnCarNo,    DriverTieBreak_None, false,  false}, // CarSlot
    {cNoRoundType,     Ranking::eOrder,     eSortOnName,     DriverTieBreak_None, false,  false}, // Name
    {cNoRoundType,     Ranking::eOrder,     eSortOnAbility,  DriverTieBreak_None, false,  false}, // Ability
    {cNoRoundType,     Ranking::eOrder,     eSortOnClass,    DriverTieBreak_Name, false,  false}, // Class
    {cNoRoundType,     Ranking::eOrder,     eSortOnMemberNo, DriverTieBreak_None, false,  false}, // MemberNo
    {cNoRoundType,     Ranking::eOrder,     eSortRandom,     DriverTieBreak_None, false,  false}, // Random
    {cNoRoundType,     Ranking::eOrder,     eSortOnFormula,  DriverTieBreak_None, false,  false}, // Formula
};
// clang-format on

// A value beyond the table puts the drivers in no order.
const ResultTypeRow& GetResultTypeRow(uint8_t resultType)
{
    if (resultType >= eResultTypeCount)
        return cResultTypeRows[eResultTypeNoOrder];
    return cResultTypeRows[resultType];
}

} // namespace

// ---- Drivers of races -----------------------------------------------------------------------

void Meeting::GetDriversOfRace(std::vector<Driver*>& drivers, uint8_t race) const
{
    if (race == cNone) {
        drivers.reserve(drivers.size() + m_drivers.size());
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
    case eSortOnLapsAndTime:
        tieBreak1 = DriverTieBreak_CountbackLapsTimes;
        break;
    case eSortOnPoints:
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
    return SortCandidates(std::move(all), resultType, round, includeWithoutResult);
}

DriverSorter Meeting::SortCandidates(std::vector<Driver*> candidates, uint8_t resultType, uint8_t round,
                                     bool includeWithoutResult)
{
    DriverSorter sorter(std::move(candidates));

    const ResultTypeRow& row = GetResultTypeRow(resultType);
    if (row.ranking == Ranking::eOrder) {
        sorter.SetSortType(row.orderSortType);
        sorter.SetTieBreak1(row.orderTieBreak);
        return sorter;
    }

    uint8_t roundType = row.roundType;
    bool range = row.ranking == Ranking::eStandings || row.ranking == Ranking::eBestRace;
    if (range) {
        if (roundType == ePracticeRound && m_practiceRounds == 0)
            throw KVTException(cNoPracticeRoundsCode);
        if (roundType == eQualifyingRound && m_qualifyingRounds == 0)
            throw KVTException(cNoQualifyingRoundsCode);
        if (roundType == eFinalRound && m_finalRounds == 0)
            throw NoFinalRoundsException();
    }

    uint8_t roundCount = GetRoundCount(roundType);
    if (range && round == cNone && roundCount != 0)
        round = static_cast<uint8_t>(roundCount - 1);
    if (round == cNone || round >= roundCount)
        throw InvalidValueException("round number", round + 1);

    uint8_t first = GetOverallRoundNo(roundType, range ? 0 : round);
    uint8_t last = GetOverallRoundNo(roundType, round);
    sorter.SetFirstRound(first);
    sorter.SetLastRound(last);
    sorter.SetStageFirstRound(roundType == eFinalRound ? GetFirstRacingRoundNo() : GetOverallRoundNo(roundType, 0));

    uint8_t roundsInRange = static_cast<uint8_t>(last - first + 1);
    auto counted = [roundsInRange](uint8_t count) { return std::min(count, roundsInRange); };

    if (roundType == eFinalRound) {
        bool roar = m_rulesType == RulesType_Roar;
        bool standings = row.ranking == Ranking::eStandings;
        sorter.SetSortType(row.ranking == Ranking::eRace ? eSortOnLapsAndTime : eSortOnFinalRankThenPoints);
        sorter.SetCountRounds(standings ? counted(m_finalCountRounds) : 1);
        if (standings) {
            sorter.SetTieBreak1(GetFinalTieBreak());
            sorter.SetTieBreak2(GetFinalTieBreak2());
        }
        if (row.ranking != Ranking::eRace)
            sorter.SetPointsMode(DriverSorter::ePointsPerRace, roar ? &FinalPointsTenDown : &FinalPointsFromOne,
                                 roar ? HigherPointsAhead : LowerPointsAhead);
        return sorter;
    }

    bool practice = roundType == ePracticeRound;
    uint8_t overallType = practice ? m_practiceOverallType : m_qualifyingType;
    uint8_t countRounds = practice ? m_practiceCountRounds : m_qualifyingCountRounds;
    sorter.SetConsecLapCount(practice ? m_practiceConsecLaps : m_qualifyingConsecLaps);
    if (row.ranking == Ranking::eRace) {
        sorter.SetSortType(CompareTypeOfOverallType(overallType));
        sorter.SetCountRounds(1);
    } else if (row.ranking == Ranking::eBestRace) {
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
        if (overallType == eSortOnPoints) {
            bool winnerZero = m_rulesType == RulesType_Roar || m_rulesType == RulesType_BrcaOffRoad;
            sorter.SetPointsMode(DriverSorter::ePointsAllDrivers,
                                 winnerZero ? &HeatPointsWinnerZero : &HeatPointsFromOne, LowerPointsAhead);
        }
        if (row.includeFlag)
            sorter.SetIncludeDriversWithoutResults(includeWithoutResult);
    }
    return sorter;
}

void Meeting::GetSortedDrivers(uint8_t resultType, std::vector<Driver*>& drivers, uint8_t race, uint8_t round,
                               const Bitmap& classes, uint8_t formula, const uint8_t* memberTypes, bool exclude,
                               bool includeWithoutResult)
{
    std::vector<Driver*> all;
    // A race's ranking tests only the drivers of that race (its heat race once the finals are
    // sorted), as the filter below would find them.
    bool heatRace = m_currentRoundType == eFinalRound && GetResultTypeRow(resultType).heatRace;
    if (race < cMaxRaces)
        all = GetDriversInRace(race, heatRace);
    else
        GetDriversOfRace(all, cNone);
    GetSortedCandidates(std::move(all), resultType, drivers, race, round, classes, formula, memberTypes, exclude,
                        includeWithoutResult);
}

const std::vector<Driver*>& Meeting::GetDriversInRace(uint8_t race, bool heatRace) const
{
    // Every race's drivers in booking order, kept on the thread while no driver of any meeting
    // was made, changed race or heat race, or went (each is counted), and the meeting's list
    // is as long: the standings and results pages rank race after race, and each would
    // otherwise test every driver of the meeting.
    struct RaceLists
    {
        const Meeting* meeting = nullptr;
        uint64_t raceChanges = 0;
        size_t driverCount = 0;
        std::vector<Driver*> byRace[cMaxRaces];
        std::vector<Driver*> byHeatRace[cMaxRaces];
    };
    thread_local RaceLists lists;
    uint64_t changes = Driver::GetRaceChangeCount();
    if (lists.meeting != this || lists.raceChanges != changes || lists.driverCount != m_drivers.size()) {
        lists.meeting = this;
        lists.raceChanges = changes;
        lists.driverCount = m_drivers.size();
        for (uint8_t r = 0; r < cMaxRaces; ++r) {
            lists.byRace[r].clear();
            lists.byHeatRace[r].clear();
        }
        for (const auto& driver : m_drivers) {
            if (driver->GetRace() < cMaxRaces)
                lists.byRace[driver->GetRace()].push_back(driver.get());
            if (driver->GetHeatRace() < cMaxRaces)
                lists.byHeatRace[driver->GetHeatRace()].push_back(driver.get());
        }
    }
    return heatRace ? lists.byHeatRace[race] : lists.byRace[race];
}

void Meeting::GetSortedCandidates(std::vector<Driver*> candidates, uint8_t resultType, std::vector<Driver*>& drivers,
                                  uint8_t race, uint8_t round, const Bitmap& classes, uint8_t formula,
                                  const uint8_t* memberTypes, bool exclude, bool includeWithoutResult)
{
    DriverSorter sorter = SortCandidates(std::move(candidates), resultType, round, includeWithoutResult);
    bool inFinals = m_currentRoundType == eFinalRound;
    const ResultTypeRow& row = GetResultTypeRow(resultType);
    bool heatType = row.heatRace;
    bool finalType = row.roundType == eFinalRound;
    DriverFilter filter(inFinals && heatType ? cNone : race, inFinals && heatType ? race : cNone, formula, &classes,
                        memberTypes);
    filter.excludeExcludedFromFinals = exclude ? 1 : 0;
    if (inFinals && finalType)
        filter.excludeDriversWithoutRace = 1;
    sorter.ApplyFilter(filter);
    if (m_rankingCacheEnabled)
        sorter.SetCache(&GetRankingCache());
    sorter.Sort(drivers);
}

RankingCache& Meeting::GetRankingCache()
{
    thread_local RankingCache cache;
    return cache;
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
        GetSortedDrivers(resultType, drivers, cNone, cNone, classes, cNone, nullptr, roundType == eFinalRound, include);
    } catch (KVTException& e) {
        if (e.GetTypeCode() != cNoQualifyingRoundsCode)
            throw;
        drivers.clear();
    }
    return drivers.size();
}
