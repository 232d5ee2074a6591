#include "Model/DriverSorter.h"

// Points: each round of the range ranked and scored by the points table, then every driver's
// points put in the order the rules count them. Kept apart from the ranking by results, which
// calls in here only for the points sorts.
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <span>

void DriverSorter::ClearPoints()
{
    for (Driver* driver : m_drivers)
        if (driver)
            driver->GetRoundPointsRecord().Clear();
}

DriverSorter DriverSorter::MakeScoringSorter(std::vector<Driver*> drivers) const
{
    DriverSorter scoring(std::move(drivers));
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
    // Each race's drivers in list order, sorted out in one pass; the filter then tests only them.
    std::vector<Driver*> inRace[Driver::cRaceCount];
    for (Driver* driver : m_drivers)
        if (driver && driver->GetRace() < Driver::cRaceCount)
            inRace[driver->GetRace()].push_back(driver);
    for (uint8_t race = 0; race < Driver::cRaceCount; ++race) {
        DriverSorter scoring = MakeScoringSorter(std::move(inRace[race]));
        scoring.ApplyFilter(DriverFilter(race, 255, 255, nullptr, nullptr));
        scoring.AssignRoundPoints(m_firstRound, m_lastRound, m_countRounds);
    }
}

void DriverSorter::AssignPointsAllDrivers()
{
    ClearPoints();
    DriverSorter scoring = MakeScoringSorter(m_drivers);
    // Only the points sort ranks on laps and time for its improved flags.
    if (m_sortType == eSortOnPoints && m_updateImproved) {
        scoring.m_improvedOut = &m_scoredImproved;
        scoring.m_improvedStage = m_stageFirstRound;
    }
    for (uint8_t tieBreak : {m_tieBreak1, m_tieBreak2})
        if (m_sortType == eSortOnPoints && (tieBreak == DriverTieBreak_TotalLapsAndTimeCountingRounds ||
                                            tieBreak == DriverTieBreak_LapsAndTimeCountingRounds))
            scoring.m_countedOut = &m_scoredCounted;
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
    // Whether the last scoring's records all took the sorted rows as they stand.
    bool scoredAllSorted = false;
    std::vector<uint8_t> changedRounds; // 1 for each carried round scored again
    // Per driver: the best key from the stage on, and whether the last round holds it.
    std::vector<uint64_t> bestKeys;
    std::vector<uint8_t> improved;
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
                              uint8_t round, const uint64_t* keys, uint16_t* points, bool useKept) const
{
    const size_t count = drivers.size();
    ScoredRounds& kept = GetScoredRounds();
    std::vector<ScoredRound>& candidates = kept.rounds[round];
    for (size_t c = 0; useKept && c < candidates.size(); ++c) {
        const ScoredRound& scored = candidates[c];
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

    if (!useKept)
        return;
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
    // Tables as far as the highest value the points table gives: a value past it is not known.
    const size_t tableSize = values.empty() ? 1 : static_cast<size_t>(values.back()) + 1;
    if (compare == &CompareMorePointsAhead) {
        std::reverse(values.begin(), values.end());
    } else if (compare != &CompareFewerPointsAhead) {
        std::stable_sort(values.begin(), values.end(),
                         [compare](uint16_t a, uint16_t b) { return compare(a, b) == cCompareFirstAhead; });
    }
    if (rows.rankOfValue.size() < tableSize)
        rows.rankOfValue.resize(tableSize);
    if (rows.known.size() < tableSize)
        rows.known.resize(tableSize, 0);
    const size_t knownSize = rows.known.size();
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
        allKnown = points[e] < knownSize && rows.known[points[e]] != 0;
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

// A scoring kept for the next one of the same drivers: the standings of one round after another
// score the same rounds again and one more. A round's points hold while none of its results
// changed (a round where one did is scored again); the figures kept per driver (points best
// first, the improved flag's best key, the counted-rounds figures) only while no driver's result
// changed since the keys were read.
struct CarriedScoring
{
    // Shared with the rounds it kept (ScoreRound), so that a standing copies no list of drivers.
    std::shared_ptr<const std::vector<Driver*>> drivers;
    QueryPointsForPosFunction query = nullptr;
    ComparePointsFunction compare = nullptr;
    uint8_t firstRound = 0;
    size_t rounds = 0;
    size_t values = 0;             // the values of room it may hold, for the bound
    uint64_t seen = 0;             // the change count before the keys were read
    std::vector<uint16_t> points;  // one row of drivers per round
    std::vector<uint16_t> sorted;  // one row of rounds per driver; empty when not known
    // Each driver's counted-rounds figures (every round counted); empty when not known.
    std::vector<DriverSorter::CountedFigure> counted;
    // Each driver's best key from round improvedStage on, and whether it is the last round's;
    // empty when not known.
    uint8_t improvedStage = 0;
    std::vector<uint64_t> bestKeys;
    std::vector<uint8_t> improved;
};

constexpr size_t cCarriedScorings = 64;
// Room kept over all carried scorings, in values of every round (about 4 bytes each): all is
// dropped when a new one would pass this.
constexpr size_t cCarriedValues = 1024 * 1024;

struct CarriedScorings
{
    std::vector<CarriedScoring> kept;
    size_t next = 0;
    size_t values = 0;

    // The scoring kept for these drivers and rules, if any; valid when no driver's result changed
    // since it was read.
    CarriedScoring* Find(const std::vector<Driver*>& drivers, uint8_t firstRound, QueryPointsForPosFunction query,
                         ComparePointsFunction compare, bool& valid)
    {
        valid = false;
        for (CarriedScoring& scoring : kept) {
            if (!scoring.drivers || scoring.drivers->size() != drivers.size() || scoring.firstRound != firstRound ||
                scoring.query != query || scoring.compare != compare || *scoring.drivers != drivers)
                continue;
            valid = std::all_of(drivers.begin(), drivers.end(), [&scoring](const Driver* driver) {
                return driver->GetLatestResultStamp() <= scoring.seen;
            });
            return &scoring;
        }
        return nullptr;
    }

    // The room for a scoring of these drivers: the one found, else a new or the oldest. Each
    // holds room for every round of the meeting.
    CarriedScoring& Place(CarriedScoring* found, size_t count)
    {
        size_t adding = count * cMaxNoOfMeetingRounds;
        size_t dropping = found ? found->values : 0;
        if (!found && kept.size() == cCarriedScorings)
            dropping = kept[next].values;
        if (values - dropping + adding > cCarriedValues) {
            kept.clear();
            next = 0;
            values = 0;
            found = nullptr;
            dropping = 0;
        }
        values = values - dropping + adding;
        CarriedScoring* placed = found;
        if (!placed && kept.size() < cCarriedScorings) {
            kept.emplace_back();
            placed = &kept.back();
        } else if (!placed) {
            placed = &kept[next];
            next = (next + 1) % cCarriedScorings;
        }
        placed->values = adding;
        return *placed;
    }
};

CarriedScorings& GetCarriedScorings()
{
    thread_local CarriedScorings carried;
    return carried;
}

// Each driver's points best first for one round more than a carried scoring: the new round's
// value goes behind the values ahead of it or level with it, as the full sort places it. Only
// for the rules' points orders, where level values are equal.
bool SortOneRoundMore(ScoringRows& rows, const std::vector<uint16_t>& carried, size_t carriedRounds,
                      ComparePointsFunction compare, size_t count, size_t rounds)
{
    uint16_t rank = 0;
    if (carried.size() != count * carriedRounds || carriedRounds + 1 != rounds || !GetPointsRank(compare, 0, rank))
        return false;
    const bool fewerAhead = compare == &CompareFewerPointsAhead;
    const uint16_t* added = rows.points.data() + carriedRounds * count;
    rows.sorted.reserve(count * cMaxNoOfMeetingRounds);
    rows.sorted.resize(count * rounds);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t* from = carried.data() + i * carriedRounds;
        const uint16_t* to = from + carriedRounds;
        uint16_t value = added[i];
        const uint16_t* at = fewerAhead ? std::upper_bound(from, to, value)
                                        : std::upper_bound(from, to, value, std::greater<uint16_t>());
        uint16_t* row = rows.sorted.data() + i * rounds;
        row = std::copy(from, at, row);
        *row++ = value;
        std::copy(at, to, row);
    }
    return true;
}

} // namespace

void DriverSorter::TakeScoredPoints(const std::vector<Driver*>& drivers, size_t rounds, uint8_t countRounds,
                                    bool sorted) const
{
    ScoringRows& rows = GetScoringRows();
    const size_t count = drivers.size();
    const uint16_t* points = rows.points.data();
    if (!sorted)
        sorted = SortScoredPoints(rows, count, rounds, m_pfComparePoints);
    uint16_t unsorted[cMaxNoOfMeetingRounds];
    rows.scoredAllSorted = sorted;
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
            rows.scoredAllSorted = false;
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
    if (ListsADriverTwice(drivers))
        return false;
    if (drivers.size() != m_drivers.size())
        AssertCheck(false, "pDriver != NULL", "DriverSorter", __LINE__, "");

    const size_t count = drivers.size();
    if (count == 0) {
        // Nothing to score: the figures handed on are empty.
        if (m_improvedOut)
            m_improvedOut->clear();
        if (m_countedOut)
            m_countedOut->clear();
        return true;
    }
    int last = std::min<int>(lastRound, cMaxNoOfMeetingRounds - 1);
    const size_t rounds = firstRound <= last ? static_cast<size_t>(last - firstRound + 1) : 0;
    ScoringRows& rows = GetScoringRows();
    // The points of every position, once: the points table gives the same for the same place.
    rows.table.resize(count);
    for (size_t j = 0; j < count; ++j)
        rows.table[j] = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
    // One row of points per round: those of a scoring of these drivers carried from before (its
    // rows taken over), the rest scored now from the rounds' keys. The keys are read driver by
    // driver (each driver's lie together), and with them the improved flag of the ranking to
    // follow: whether the first best round of laps and time from the stage's first round on is
    // the last round.
    CarriedScorings& carriedScorings = GetCarriedScorings();
    const uint64_t seen = RaceResult::GetChangeCount();
    bool valid = false;
    CarriedScoring* carried =
        carriedScorings.Find(drivers, firstRound, m_pfQueryPointsForPos, m_pfComparePoints, valid);
    size_t carriedRounds = carried ? carried->rounds : 0;
    if (carried && carried->points.size() != carriedRounds * count)
        carriedRounds = 0;
    const size_t reused = std::min(carriedRounds, rounds);
    if (reused > 0)
        rows.points.swap(carried->points);
    // Its rows are now here: it holds nothing until it is carried again.
    if (carried)
        carried->rounds = 0;
    // Room for every round at once: the standings of one round after another add a row each.
    if (rounds > 0)
        rows.points.reserve(count * static_cast<size_t>(cMaxNoOfMeetingRounds - firstRound));
    rows.points.resize(rounds * count);
    // The keys of the rounds scored now, one row of drivers per round; the carried rounds' rows
    // are filled only where they are scored again.
    std::vector<uint64_t>& keys = rows.keys;
    keys.resize(rounds * count);
    // A driver whose results changed since: the rounds where one of his results changed are
    // scored again. Each result's stamp tells, without keeping the keys they were scored on.
    std::vector<uint8_t>& changed = rows.changedRounds;
    changed.assign(reused, 0);
    for (size_t i = 0; i < count && !valid && reused > 0; ++i) {
        if (drivers[i]->GetLatestResultStamp() <= carried->seen)
            continue;
        for (size_t k = 0; k < reused; ++k)
            if (drivers[i]->GetRaceResult(static_cast<uint8_t>(firstRound + k)).GetChangeStamp() > carried->seen)
                changed[k] = 1;
    }
    for (size_t k = 0; k < reused; ++k) {
        if (!changed[k])
            continue;
        for (size_t i = 0; i < count; ++i)
            keys[k * count + i] = drivers[i]->GetRankKeys()[firstRound + k];
    }
    const bool improvedWanted = m_improvedOut && m_improvedStage >= firstRound && lastRound == last;
    if (improvedWanted)
        m_improvedOut->assign(count, 0);
    // The best key from the stage on is carried too when the stage is the same and lies in the
    // rounds carried: the rounds after them decide the flag.
    const bool improvedNow = improvedWanted && m_improvedStage <= last;
    const size_t stage = m_improvedStage - firstRound;
    const bool improvedCarried = improvedNow && valid && reused == carriedRounds && stage < carriedRounds &&
                                 carried->improvedStage == m_improvedStage && carried->bestKeys.size() == count &&
                                 carried->improved.size() == count;
    if (improvedCarried) {
        rows.bestKeys.swap(carried->bestKeys);
        rows.improved.swap(carried->improved);
    }
    rows.bestKeys.resize(count);
    rows.improved.resize(count);
    // The drivers lie apart in memory: each one's first new key is asked for a few drivers ahead.
    constexpr size_t cPrefetchAhead = 4;
    const auto firstFresh = static_cast<uint8_t>(std::min<size_t>(firstRound + reused, cMaxNoOfMeetingRounds - 1));
    for (size_t i = 0; i < count; ++i) {
        if (i + cPrefetchAhead < count)
            drivers[i + cPrefetchAhead]->PrefetchRankKey(firstFresh);
        const uint64_t* driverKeys = drivers[i]->GetRankKeys() + firstRound;
        for (size_t k = reused; k < rounds; ++k)
            keys[k * count + i] = driverKeys[k];
        if (improvedNow) {
            // The first best round stays: only a strictly lower key takes its place.
            size_t from = stage + 1;
            uint64_t best = driverKeys[stage];
            bool lastIsBest = stage + 1 == rounds;
            if (improvedCarried) {
                from = carriedRounds;
                best = rows.bestKeys[i];
                lastIsBest = rows.improved[i] != 0;
            }
            for (size_t k = from; k < rounds; ++k) {
                lastIsBest = driverKeys[k] < best;
                if (lastIsBest)
                    best = driverKeys[k];
            }
            rows.bestKeys[i] = best;
            rows.improved[i] = lastIsBest ? 1 : 0;
            (*m_improvedOut)[i] = rows.improved[i];
        }
    }
    // The rounds a carried scoring keeps are not kept among the scored rounds as well.
    std::shared_ptr<const std::vector<Driver*>> shared = carried ? carried->drivers : nullptr;
    for (size_t k = 0; k < rounds; ++k)
        if (k >= reused || changed[k])
            ScoreRound(drivers, shared, static_cast<uint8_t>(firstRound + k), keys.data() + k * count,
                       rows.points.data() + k * count, carried == nullptr);
    // The counted-rounds figures of the ranking to follow, where every round counts: carried
    // ones take the new rounds only.
    uint16_t anyRank = 0;
    const bool countedNow = m_countedOut && rounds > 0 && countRounds == rounds && lastRound == last &&
                            GetPointsRank(m_pfComparePoints, 0, anyRank);
    const bool countedCarried = countedNow && valid && reused == carriedRounds && carriedRounds > 0 &&
                                carried->counted.size() == count;
    if (countedNow) {
        std::vector<CountedFigure>& counted = *m_countedOut;
        if (countedCarried)
            counted.swap(carried->counted);
        counted.resize(count);
        const uint16_t* points = rows.points.data();
        for (size_t i = 0; i < count; ++i) {
            const uint64_t* driverKeys = drivers[i]->GetRankKeys() + firstRound;
            CountedFigure& figure = counted[i];
            size_t from = countedCarried ? carriedRounds : 0;
            if (!countedCarried)
                figure = CountedFigure();
            for (size_t k = from; k < rounds; ++k) {
                uint64_t key = driverKeys[k];
                uint16_t pointsRank = 0;
                GetPointsRank(m_pfComparePoints, points[k * count + i], pointsRank);
                figure.sumTime += BasicResult::TimeOfRankKey(key);
                figure.sumLaps = static_cast<uint16_t>(figure.sumLaps + BasicResult::LapsOfRankKey(key));
                // The last of the best: a later round of the same key replaces it unless behind on points.
                if (k == 0 || key < figure.bestKey || (key == figure.bestKey && pointsRank >= figure.bestPoints)) {
                    figure.bestKey = key;
                    figure.bestFastestLap = drivers[i]->GetRankFastestLaps()[firstRound + k];
                    figure.bestPoints = pointsRank;
                }
            }
        }
    }
    const bool sortedNow =
        valid && SortOneRoundMore(rows, carried->sorted, carriedRounds, m_pfComparePoints, count, rounds);
    TakeScoredPoints(drivers, rounds, countRounds, sortedNow);
    // Carried to the next scoring of these drivers (the rows change places, no copy); the sorted
    // rows only where every driver's record took them.
    if (rounds > 0) {
        CarriedScoring& next = carriedScorings.Place(carried, count);
        if (!shared)
            shared = std::make_shared<const std::vector<Driver*>>(drivers);
        next.drivers = shared;
        next.query = m_pfQueryPointsForPos;
        next.compare = m_pfComparePoints;
        next.firstRound = firstRound;
        next.points.swap(rows.points);
        next.sorted.clear();
        if (rows.scoredAllSorted && rows.sorted.size() == count * rounds)
            next.sorted.swap(rows.sorted);
        next.counted.clear();
        if (countedNow)
            next.counted = *m_countedOut;
        next.bestKeys.clear();
        next.improved.clear();
        if (improvedNow) {
            next.improvedStage = m_improvedStage;
            next.bestKeys.swap(rows.bestKeys);
            next.improved.swap(rows.improved);
        }
        next.seen = seen;
        next.rounds = rounds;
    }
    if (m_updateImproved && firstRound <= last) {
        for (Driver* driver : drivers)
            driver->UpdateImproved(m_stageFirstRound, static_cast<uint8_t>(last), eSortOnLapsAndTime, m_consecLapCnt);
    }
    return true;
}
