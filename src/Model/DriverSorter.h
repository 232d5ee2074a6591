#pragma once
// The ranking engine: optionally scores every round of a range with points by position, then
// places the drivers one by one (an insertion sort driven by Driver::Compare). Sorting writes
// into the drivers: round points, best consecutive-laps times, overall results, tie marks and
// the improved flag. The sorter does not own the drivers.
//
// Rankings on results or points work from each driver's figures taken once per sort and give
// exactly what the insertion sort gives: a stable sort where no comparison leaves anything on
// the drivers but tie marks (which are then drawn in the order the insertion sort draws them),
// and otherwise the insertion sort's own comparisons, skipping only those the main figure
// decides. Other rankings, and ranges that reach past the meeting's rounds, run the insertion
// sort itself.
//
// A points ranking over all drivers reads each round's key once: its scoring pass gives the
// ranking its improved flags as reading the results again would give them.
#include "Model/Driver.h"
#include "Model/DriverFilter.h"
#include "Model/RankingCache.h"
#include "Model/RoundPoints.h"

#include <cstdint>
#include <memory>
#include <vector>

class DriverSorter
{
public:
    enum PointsMode : uint8_t
    {
        eNoPoints = 0,
        ePointsPerRace = 1,
        ePointsAllDrivers = 2
    };

    // A driver's counted-rounds figures where every round of a range counts: the best round (by
    // key, then the later of the best points) and the sum of every round.
    struct CountedFigure
    {
        uint64_t bestKey = 0;
        uint32_t bestFastestLap = 0;
        uint32_t sumTime = 0;
        uint16_t sumLaps = 0;
        uint16_t bestPoints = 0; // the best round's points rank
    };

    explicit DriverSorter(const std::vector<Driver*>& drivers);
    explicit DriverSorter(std::vector<Driver*>&& drivers);

    void SetSortType(uint8_t sortType) { m_sortType = sortType; }
    void SetTieBreak1(uint8_t tieBreak) { m_tieBreak1 = tieBreak; }
    void SetTieBreak2(uint8_t tieBreak) { m_tieBreak2 = tieBreak; }
    void SetIncludeDriversWithoutResults(bool include) { m_includeDriversWithoutResults = include; }
    void SetNoResultGetsLastPoints(bool lastPoints) { m_noResultGetsLastPoints = lastPoints; }
    void SetFirstRound(uint8_t round) { m_firstRound = round; }
    void SetLastRound(uint8_t round) { m_lastRound = round; }
    void SetStageFirstRound(uint8_t round) { m_stageFirstRound = round; }
    void SetCountRounds(uint8_t countRounds) { m_countRounds = countRounds; }
    void SetConsecLapCount(uint8_t lapCount) { m_consecLapCnt = lapCount; }
    void SetPointsMode(uint8_t mode, QueryPointsForPosFunction queryPointsForPos, ComparePointsFunction comparePoints);

    // Keeps the drivers that are present and pass the filter; a driver whose test raises an
    // exception of the program's family is dropped.
    void ApplyFilter(const DriverFilter& filter);
    // Appends the ranked drivers to the list, which callers pass empty.
    void Sort(std::vector<Driver*>& out);
    // Rankings this sorter makes are kept in the cache and replayed from it while still valid.
    void SetCache(RankingCache* cache) { m_cache = cache; }

    const std::vector<Driver*>& GetDrivers() const { return m_drivers; }

private:
    struct Entry;
    struct EntryRoom;
    void SortNow(std::vector<Driver*>& out);
    RankingCache::Settings GetCacheSettings() const;
    void InsertDriver(std::vector<Driver*>& out, Driver* driver);
    bool CanRankByFigures() const;
    // Whether a driver is listed twice among the drivers present (null entries skipped).
    static bool ListsADriverTwice(const std::vector<Driver*>& drivers);
    bool IsTieBreakFree(uint8_t tieBreak) const;
    void RankStable(std::vector<Entry>& entries, std::vector<Driver*>& out);
    void RankByInsertion(std::vector<Entry>& entries, std::vector<Driver*>& out);
    // improved: the driver's improved flag when already known (0 or 1), otherwise -1.
    void StartDriver(Driver* driver, int8_t improved = -1);
    // Inline where the main figures are numbers; otherwise asks the drivers.
    uint8_t ComparePrimary(const Entry& a, const Entry& b) const;
    uint8_t ComparePrimaryByDrivers(const Entry& a, const Entry& b) const;
    // The entry's main figure as one number; clears m_primaryKeyed where it has none.
    uint64_t PrimaryKey(const Entry& entry) const;
    void TakeFigure(Entry& entry, uint8_t tieBreak) const;
    uint8_t CompareTieBreak(Entry& a, Entry& b, uint8_t tieBreak);
    void ComputeConsecLapsTimes();
    void ClearPoints();
    void AssignPointsPerRace();
    void AssignPointsAllDrivers();
    DriverSorter MakeScoringSorter(std::vector<Driver*> drivers) const;
    void AssignRoundPoints(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds);
    // Scores every round on its result keys and gives each driver his points, as the
    // insertion sort's scoring does; false, with nothing done, where that sort must run.
    bool ScoreRoundsByKeys(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds);
    // keys and points hold one value per driver; shared is the drivers' list as kept with the
    // scoring's rounds, made by the first round kept. Without kept, the round is neither looked
    // up among the rounds kept nor kept (a carried scoring keeps it).
    void ScoreRound(const std::vector<Driver*>& drivers, std::shared_ptr<const std::vector<Driver*>>& shared,
                    uint8_t round, const uint64_t* keys, uint16_t* points, bool kept) const;
    // Gives each driver his points from the scoring's rows (one row of drivers per round).
    // sorted: the rows of points best first are made already.
    void TakeScoredPoints(const std::vector<Driver*>& drivers, size_t rounds, uint8_t countRounds,
                          bool sorted) const;

    std::vector<Driver*> m_drivers;
    uint8_t m_sortType = eSortNone;
    uint8_t m_tieBreak1 = DriverTieBreak_None;
    uint8_t m_tieBreak2 = DriverTieBreak_None;
    bool m_includeDriversWithoutResults = true;
    bool m_noResultGetsLastPoints = false;
    uint8_t m_firstRound = 0;
    uint8_t m_lastRound = 0;
    uint8_t m_stageFirstRound = 0;
    uint8_t m_countRounds = 0;
    uint8_t m_consecLapCnt = 0;
    uint8_t m_pointsMode = eNoPoints;
    // False in the scoring sorts whose improved flags the ranking after them sets again.
    bool m_updateImproved = true;
    // A scoring sort for all drivers works out the ranking's improved flags from its round keys
    // when its range holds the ranking's stage: one per driver present, in list order (0 or 1).
    std::vector<uint8_t>* m_improvedOut = nullptr;
    uint8_t m_improvedStage = 0;
    std::vector<uint8_t> m_scoredImproved;
    // Likewise the counted-rounds figures where every round of the range counts and the points
    // order is one of the rules', one per driver present, in list order.
    std::vector<CountedFigure>* m_countedOut = nullptr;
    std::vector<CountedFigure> m_scoredCounted;
    bool TakeCountedFromScoring(const Entry& entry, bool sumMode, BasicResult& result) const;
    QueryPointsForPosFunction m_pfQueryPointsForPos = nullptr;
    ComparePointsFunction m_pfComparePoints = nullptr;
    RankingCache* m_cache = nullptr;
    // While a ranking by figures runs: every entry's main figure is its primary number.
    mutable bool m_primaryKeyed = false;
};

// The printable field that shows the value a sort type orders by; 0 for none.
uint8_t GetPrintFieldForSortType(uint8_t sortType, bool practice);
