#include "Model/DriverSorter.h"

// Points: each round of the range ranked and scored by the points table, then every driver's
// points put in the order the rules count them. Kept apart from the ranking by results, which
// calls in here only for the points sorts.
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>

void DriverSorter::ClearPoints()
{
    for (Driver* driver : m_drivers)
        if (driver)
            driver->GetRoundPointsRecord().Clear();
}

DriverSorter DriverSorter::MakeScoringSorter() const
{
    DriverSorter scoring(m_drivers);
    scoring.SetSortType(eSortOnLapsAndTime);
    scoring.SetTieBreak1(DriverTieBreak_None);
    scoring.SetTieBreak2(DriverTieBreak_None);
    scoring.SetIncludeDriversWithoutResults(true);
    scoring.SetPointsMode(eNoPoints, m_pfQueryPointsForPos, m_pfComparePoints);
    scoring.SetNoResultGetsLastPoints(true);
    // The ranking after the scoring sets every improved flag again unless its range reaches
    // past the meeting's rounds.
    scoring.m_updateImproved = m_lastRound >= cMaxNoOfMeetingRounds;
    return scoring;
}

void DriverSorter::AssignPointsPerRace()
{
    ClearPoints();
    for (uint8_t race = 0; race < Driver::cRaceCount; ++race) {
        DriverSorter scoring = MakeScoringSorter();
        scoring.ApplyFilter(DriverFilter(race, 255, 255, nullptr, nullptr));
        scoring.AssignRoundPoints(m_firstRound, m_lastRound, m_countRounds);
    }
}

void DriverSorter::AssignPointsAllDrivers()
{
    ClearPoints();
    DriverSorter scoring = MakeScoringSorter();
    // Only the points sort ranks on laps and time for its improved flags.
    if (m_sortType == eSortOnPoints && m_updateImproved) {
        scoring.m_improvedOut = &m_scoredImproved;
        scoring.m_improvedStage = m_stageFirstRound;
    }
    scoring.AssignRoundPoints(m_firstRound, m_lastRound, m_countRounds);
}

void DriverSorter::AssignRoundPoints(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds)
{
    bool haveQuery =
        AssertCheck(m_pfQueryPointsForPos != nullptr, "m_pfQueryPointsForPos != NULL", "DriverSorter", __LINE__, "");
    bool haveCompare =
        AssertCheck(m_pfComparePoints != nullptr, "m_pfComparePoints != NULL", "DriverSorter", __LINE__, "");
    AssertCheck(firstRound <= lastRound, "startOverallRoundNo <= stopOverallRoundNo", "DriverSorter", __LINE__, "");
    if (!haveQuery || !haveCompare)
        return;

    if (ScoreRoundsByKeys(firstRound, lastRound, countRounds))
        return;
    for (int round = firstRound; round <= lastRound; ++round) {
        auto r = static_cast<uint8_t>(round);
        m_firstRound = r;
        m_lastRound = r;
        m_countRounds = 1;
        std::vector<Driver*> ranked;
        Sort(ranked);

        uint16_t lastPoints = 0;
        uint8_t lastMark = 0;
        for (size_t j = 0; j < ranked.size(); ++j) {
            Driver* driver = ranked[j];
            if (!AssertCheck(driver != nullptr, "pDriver", "DriverSorter", __LINE__, "") || !driver)
                continue;
            uint16_t points = 0;
            try {
                const RaceResult& result = driver->GetRaceResult(r);
                if (m_noResultGetsLastPoints && result.HasNoLaps()) {
                    points = m_pfQueryPointsForPos(static_cast<uint16_t>(ranked.size() - 1));
                } else {
                    uint8_t mark = driver->GetTieMark(r);
                    if (mark == 0) {
                        points = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
                        lastPoints = points;
                        lastMark = 0;
                    } else if (mark == lastMark) {
                        points = lastPoints;
                    } else {
                        points = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
                        lastPoints = points;
                        lastMark = mark;
                    }
                }
            } catch (const KVTException&) {
                AssertCheck(false, "pResult", "DriverSorter", __LINE__, "");
            }
            driver->GetRoundPointsRecord().AddRoundPoints(points);
        }
    }
    for (Driver* driver : m_drivers)
        if (driver)
            driver->SetCountRounds(countRounds, m_pfComparePoints);
}

namespace {

// One round's points for a list of drivers follow from nothing but the list, each driver's key
// in that round and the points table. Standings ask for the same rounds again and again: the
// answers are kept with the keys they came from and reused only where every key still matches.
struct ScoredRound
{
    // One list for all the rounds of a scoring.
    std::shared_ptr<const std::vector<Driver*>> drivers;
    QueryPointsForPosFunction query = nullptr;
    std::vector<uint64_t> keys;
    std::vector<uint16_t> points;
};

constexpr size_t cScoredRoundsKept = 48;
// Driver places kept over all rounds (about 10 bytes each, besides each scoring's list of
// drivers): all is dropped when a new round would pass this.
constexpr size_t cScoredPlacesKept = 256 * 1024;

struct ScoredRounds
{
    std::vector<ScoredRound> rounds[cMaxNoOfMeetingRounds];
    size_t next[cMaxNoOfMeetingRounds] = {};
    size_t places = 0;

    void Keep(uint8_t round, ScoredRound scored)
    {
        std::vector<ScoredRound>& kept = rounds[round];
        size_t replaced = kept.size() < cScoredRoundsKept ? 0 : kept[next[round]].drivers->size();
        if (places - replaced + scored.drivers->size() > cScoredPlacesKept) {
            for (int r = 0; r < cMaxNoOfMeetingRounds; ++r) {
                rounds[r].clear();
                next[r] = 0;
            }
            places = 0;
            replaced = 0;
            if (scored.drivers->size() > cScoredPlacesKept)
                return;
        }
        places = places - replaced + scored.drivers->size();
        if (kept.size() < cScoredRoundsKept) {
            kept.push_back(std::move(scored));
        } else {
            kept[next[round]] = std::move(scored);
            next[round] = (next[round] + 1) % cScoredRoundsKept;
        }
    }
};

ScoredRounds& GetScoredRounds()
{
    thread_local ScoredRounds kept;
    return kept;
}

// Working rows of the scoring passes, kept per thread from one ranking to the next: the rows of
// a large field span hundreds of pages, which fresh rows would fault in again on every ranking.
struct ScoringRows
{
    std::vector<uint64_t> keys;   // one row of drivers per round
    std::vector<uint16_t> points; // likewise
    std::vector<uint16_t> table;  // the points of each position
    // One round's drivers in rank order: the key and the driver's index in the list.
    std::vector<uint64_t> rankKeys;
    std::vector<uint32_t> rankDrivers;
    std::vector<uint64_t> packed;
    std::vector<uint64_t> spare;
    std::vector<std::pair<uint64_t, uint32_t>> pairs;
    // Per driver: the group (counted from 1) of level drivers whose second driver it is; 0
    // otherwise, and for every driver between rounds.
    std::vector<uint32_t> secondOf;
    std::vector<uint8_t> groupMarks;
    // The points best first: each value's rank in the points order, every round's place in
    // that order, and each driver's values (one row of rounds per driver).
    std::vector<uint16_t> values;
    std::vector<uint16_t> rankOfValue;
    std::vector<uint8_t> known; // 1 for the values the table gives, 0 between scorings
    std::vector<uint32_t> rankStart;
    std::vector<uint32_t> byRankDriver;
    std::vector<uint16_t> byRankValue;
    std::vector<uint16_t> sorted;
    std::vector<uint32_t> filled;
};

ScoringRows& GetScoringRows()
{
    thread_local ScoringRows rows;
    return rows;
}

// A driver's index below this fits beside his key (below 2^49) in one 64-bit value.
constexpr size_t cPackedDrivers = size_t{1} << 15;
// Below this many drivers a comparison sort beats counting through every digit.
constexpr size_t cRadixDrivers = 256;

// Sorts key << 15 | index values on their keys by bytes, lowest first; a byte all values share
// moves nothing and is passed. Each pass keeps the order of equal bytes, so equal keys keep
// their order, which is that of their indexes.
void SortPackedByKey(std::vector<uint64_t>& values, std::vector<uint64_t>& spare)
{
    constexpr unsigned cFirstBit = 15;
    constexpr unsigned cDigits = 7;
    const size_t count = values.size();
    uint32_t counts[cDigits][256] = {};
    for (uint64_t value : values)
        for (unsigned d = 0; d < cDigits; ++d)
            ++counts[d][(value >> (cFirstBit + 8 * d)) & 0xFF];
    spare.resize(count);
    for (unsigned d = 0; d < cDigits; ++d) {
        const unsigned shift = cFirstBit + 8 * d;
        uint32_t* digitCounts = counts[d];
        if (digitCounts[(values[0] >> shift) & 0xFF] == count)
            continue;
        uint32_t next = 0;
        for (uint32_t& place : std::span(digitCounts, 256)) {
            uint32_t n = place;
            place = next;
            next += n;
        }
        for (uint64_t value : values)
            spare[digitCounts[(value >> shift) & 0xFF]++] = value;
        values.swap(spare);
    }
}

// The drivers of one round in the order of a stable sort on their keys.
void RankRound(const uint64_t* keys, size_t count, ScoringRows& rows)
{
    rows.rankKeys.resize(count);
    rows.rankDrivers.resize(count);
    if (count <= cPackedDrivers) {
        std::vector<uint64_t>& packed = rows.packed;
        packed.resize(count);
        for (size_t i = 0; i < count; ++i)
            packed[i] = keys[i] << 15 | i;
        // Every value is distinct: any sort gives the stable order.
        if (count < cRadixDrivers)
            std::sort(packed.begin(), packed.end());
        else
            SortPackedByKey(packed, rows.spare);
        for (size_t j = 0; j < count; ++j) {
            rows.rankKeys[j] = packed[j] >> 15;
            rows.rankDrivers[j] = static_cast<uint32_t>(packed[j] & (cPackedDrivers - 1));
        }
        return;
    }
    rows.pairs.resize(count);
    for (size_t i = 0; i < count; ++i)
        rows.pairs[i] = {keys[i], static_cast<uint32_t>(i)};
    std::sort(rows.pairs.begin(), rows.pairs.end());
    for (size_t j = 0; j < count; ++j) {
        rows.rankKeys[j] = rows.pairs[j].first;
        rows.rankDrivers[j] = rows.pairs[j].second;
    }
}

// Whether a result key is that of a result without laps: its laps part is 0xFFFF - 0.
bool KeyHasNoLaps(uint64_t key)
{
    return (key >> 33) == 0xFFFF;
}

} // namespace

void DriverSorter::ScoreRound(const std::vector<Driver*>& drivers, std::shared_ptr<const std::vector<Driver*>>& shared,
                              uint8_t round, const uint64_t* keys, uint16_t* points) const
{
    const size_t count = drivers.size();
    ScoredRounds& kept = GetScoredRounds();
    std::vector<ScoredRound>& candidates = kept.rounds[round];
    for (const ScoredRound& scored : candidates) {
        // Lists of other drivers mostly differ in their first driver: that is tested first.
        if (scored.drivers->size() != count || (count > 0 && (*scored.drivers)[0] != drivers[0]))
            continue;
        if (scored.query == m_pfQueryPointsForPos && std::equal(scored.keys.begin(), scored.keys.end(), keys) &&
            (scored.drivers == shared || *scored.drivers == drivers)) {
            std::copy(scored.points.begin(), scored.points.end(), points);
            return;
        }
    }

    ScoringRows& rows = GetScoringRows();
    RankRound(keys, count, rows);
    const uint64_t* rankKeys = rows.rankKeys.data();
    const uint32_t* rankDrivers = rows.rankDrivers.data();

    // A group of level drivers draws its mark when its second driver is placed: the marks go
    // to the groups in the list order of their second drivers.
    rows.secondOf.resize(count, 0);
    uint32_t groups = 0;
    bool anyLevel = false;
    for (size_t j = 0; j < count; ++j) {
        if (j > 0 && rankKeys[j] == rankKeys[j - 1]) {
            if (j < 2 || rankKeys[j - 2] != rankKeys[j]) {
                rows.secondOf[rankDrivers[j]] = groups;
                anyLevel = true;
            }
        } else {
            ++groups;
        }
    }
    rows.groupMarks.assign(groups, 0);
    if (anyLevel) {
        size_t drawn = 0;
        for (uint32_t& group : rows.secondOf) {
            if (group == 0)
                continue;
            rows.groupMarks[group - 1] = static_cast<uint8_t>(1 + drawn % 255);
            ++drawn;
            group = 0;
        }
    }

    const uint16_t* table = rows.table.data();
    uint16_t lastPoints = 0;
    uint8_t lastMark = 0;
    size_t group = 0;
    for (size_t j = 0; j < count; ++j) {
        if (j == 0 || rankKeys[j] != rankKeys[j - 1])
            ++group;
        uint16_t value = 0;
        if (KeyHasNoLaps(rankKeys[j])) {
            value = table[count - 1];
        } else {
            uint8_t mark = rows.groupMarks[group - 1];
            if (mark == 0) {
                value = table[j];
                lastPoints = value;
                lastMark = 0;
            } else if (mark == lastMark) {
                value = lastPoints;
            } else {
                value = table[j];
                lastPoints = value;
                lastMark = mark;
            }
        }
        points[rankDrivers[j]] = value;
    }

    if (!shared)
        shared = std::make_shared<const std::vector<Driver*>>(drivers);
    kept.Keep(round, ScoredRound{shared, m_pfQueryPointsForPos, std::vector<uint64_t>(keys, keys + count),
                                 std::vector<uint16_t>(points, points + count)});
}

namespace {

// Each driver's points of a scoring best first, one row of rounds per driver in rows.sorted,
// from the rows of points (one row of drivers per round). Each value the points table gives has
// its rank in the points order (lower ranks ahead, equal ranks level): the rules' orders rank by
// the value itself, any other order by sorting the values with it, which for an order is what
// each driver's own sort finds. False, with nothing sorted, for a value the table does not give.
bool SortScoredPoints(ScoringRows& rows, size_t count, size_t rounds, ComparePointsFunction compare)
{
    std::vector<uint16_t>& values = rows.values;
    values.assign(rows.table.begin(), rows.table.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (compare == &CompareMorePointsAhead) {
        std::reverse(values.begin(), values.end());
    } else if (compare != &CompareFewerPointsAhead) {
        std::stable_sort(values.begin(), values.end(),
                         [compare](uint16_t a, uint16_t b) { return compare(a, b) == cCompareFirstAhead; });
    }
    rows.rankOfValue.resize(size_t{1} << 16);
    rows.known.resize(size_t{1} << 16, 0);
    uint16_t rank = 0;
    for (size_t v = 0; v < values.size(); ++v) {
        if (v > 0 && compare(values[v - 1], values[v]) == cCompareFirstAhead)
            ++rank;
        rows.rankOfValue[values[v]] = rank;
        rows.known[values[v]] = 1;
    }
    const uint16_t* rankOfValue = rows.rankOfValue.data();
    const uint16_t* points = rows.points.data();
    const size_t total = rounds * count;

    // Every round's points in rank order, round by round within a rank: each driver's values
    // then come best first, equal ones in round order, as his own sort has them.
    rows.rankStart.assign(static_cast<size_t>(rank) + 2, 0);
    bool allKnown = true;
    for (size_t e = 0; e < total && allKnown; ++e) {
        allKnown = rows.known[points[e]] != 0;
        if (allKnown)
            ++rows.rankStart[static_cast<size_t>(rankOfValue[points[e]]) + 1];
    }
    for (uint16_t value : values)
        rows.known[value] = 0;
    if (!allKnown)
        return false;
    for (size_t r = 1; r < rows.rankStart.size(); ++r)
        rows.rankStart[r] += rows.rankStart[r - 1];
    rows.byRankDriver.resize(total);
    rows.byRankValue.resize(total);
    for (size_t k = 0; k < rounds; ++k) {
        for (size_t i = 0; i < count; ++i) {
            uint16_t value = points[k * count + i];
            uint32_t place = rows.rankStart[rankOfValue[value]]++;
            rows.byRankDriver[place] = static_cast<uint32_t>(i);
            rows.byRankValue[place] = value;
        }
    }
    rows.sorted.resize(total);
    rows.filled.assign(count, 0);
    for (size_t e = 0; e < total; ++e) {
        uint32_t i = rows.byRankDriver[e];
        rows.sorted[i * rounds + rows.filled[i]++] = rows.byRankValue[e];
    }
    return true;
}

} // namespace

void DriverSorter::TakeScoredPoints(const std::vector<Driver*>& drivers, size_t rounds, uint8_t countRounds) const
{
    ScoringRows& rows = GetScoringRows();
    const size_t count = drivers.size();
    const uint16_t* points = rows.points.data();
    bool sorted = SortScoredPoints(rows, count, rounds, m_pfComparePoints);
    uint16_t unsorted[cMaxNoOfMeetingRounds];
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < rounds; ++k)
            unsorted[k] = points[k * count + i];
        RoundPoints& record = drivers[i]->GetRoundPointsRecord();
        if (sorted && record.GetRoundCount() == 0) {
            record.TakeScored(unsorted, rows.sorted.data() + i * rounds, rounds, countRounds, m_pfComparePoints);
        } else {
            for (size_t k = 0; k < rounds; ++k)
                record.AddRoundPoints(unsorted[k]);
            record.SetCountRounds(countRounds, m_pfComparePoints);
        }
    }
}

bool DriverSorter::ScoreRoundsByKeys(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds)
{
    // Of a scoring sort only the points (and, for a range past the meeting's rounds, the improved
    // flag) outlive the ranking that follows it: that ranking resets every mark and overall
    // result of the range. So each round is ranked on one key, and the marks the insertion sort
    // would draw are only worked out to share points as it shares them.
    if (m_sortType != eSortOnLapsAndTime || m_tieBreak1 != DriverTieBreak_None || m_tieBreak2 != DriverTieBreak_None ||
        !m_includeDriversWithoutResults || !m_noResultGetsLastPoints)
        return false;
    std::vector<Driver*> drivers;
    drivers.reserve(m_drivers.size());
    for (Driver* driver : m_drivers)
        if (driver)
            drivers.push_back(driver);
    std::vector<Driver*> unique(drivers);
    std::sort(unique.begin(), unique.end());
    if (std::adjacent_find(unique.begin(), unique.end()) != unique.end())
        return false;
    if (drivers.size() != m_drivers.size())
        AssertCheck(false, "pDriver != NULL", "DriverSorter", __LINE__, "");

    const size_t count = drivers.size();
    int last = std::min<int>(lastRound, cMaxNoOfMeetingRounds - 1);
    const size_t rounds = firstRound <= last ? static_cast<size_t>(last - firstRound + 1) : 0;
    ScoringRows& rows = GetScoringRows();
    // The points of every position, once: the points table gives the same for the same place.
    rows.table.resize(count);
    for (size_t j = 0; j < count; ++j)
        rows.table[j] = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
    // One row of keys and points per round. The keys are read driver by driver (each driver's
    // lie together), and with them the improved flag of the ranking to follow: whether the first
    // best round of laps and time from the stage's first round on is the last round.
    const bool improvedWanted = m_improvedOut && m_improvedStage >= firstRound && lastRound == last;
    if (improvedWanted)
        m_improvedOut->assign(count, 0);
    std::vector<uint64_t>& keys = rows.keys;
    keys.resize(rounds * count);
    rows.points.resize(rounds * count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t* driverKeys = drivers[i]->GetRankKeys() + firstRound;
        for (size_t k = 0; k < rounds; ++k)
            keys[k * count + i] = driverKeys[k];
        if (improvedWanted && m_improvedStage <= last) {
            size_t best = m_improvedStage - firstRound;
            for (size_t k = best + 1; k < rounds; ++k)
                if (driverKeys[k] < driverKeys[best])
                    best = k;
            (*m_improvedOut)[i] = best + 1 == rounds ? 1 : 0;
        }
    }
    std::shared_ptr<const std::vector<Driver*>> shared;
    for (size_t k = 0; k < rounds; ++k)
        ScoreRound(drivers, shared, static_cast<uint8_t>(firstRound + k), keys.data() + k * count,
                   rows.points.data() + k * count);
    TakeScoredPoints(drivers, rounds, countRounds);
    if (m_updateImproved && firstRound <= last) {
        for (Driver* driver : drivers)
            driver->UpdateImproved(m_stageFirstRound, static_cast<uint8_t>(last), eSortOnLapsAndTime, m_consecLapCnt);
    }
    return true;
}
