/*
 * Answers a repeated ranking request from a stored snapshot and takes new snapshots after sorts
 * that had to run. Find hashes the request and reads its inputs; Replay then writes the stored
 * state back to the drivers or returns false, after which the caller sorts and hands the same
 * probe to Keep. Find has to come before the sort, which can change what it reads. The hash only
 * narrows the search, as FindEntry compares settings and drivers in full.
 */
#include "Model/RankingCache.h"

#include "Model/Driver.h"
#include "Model/DriverSorter.h"

#include <algorithm>

namespace {

// Drivers kept over all rankings (each costs some hundred bytes): all is dropped when a new
// ranking would pass this.
constexpr size_t cKeptDriversLimit = 256 * 1024;
// Rankings remembered as asked for once: all are forgotten when this many are.
constexpr size_t cAskedOnceLimit = 64 * 1024;

// Each step depends on the hash so far, so the same drivers in another order generally give
// another hash.
uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t HashOf(const RankingCache::Settings& s, const std::vector<Driver*>& drivers)
{
    uint64_t hash = drivers.size();
    // Eight one-byte settings fill the 64 bits without overlap: firstRound 2 adds 2 << 24, clear
    // of tieBreak2 below it and lastRound above.
    hash =
        Mix(hash, uint64_t{s.sortType} | uint64_t{s.tieBreak1} << 8 | uint64_t{s.tieBreak2} << 16 |
                      uint64_t{s.firstRound} << 24 | uint64_t{s.lastRound} << 32 | uint64_t{s.stageFirstRound} << 40 |
                      uint64_t{s.countRounds} << 48 | uint64_t{s.consecLapCount} << 56);
    hash = Mix(hash, uint64_t{s.pointsMode} | uint64_t{s.includeDriversWithoutResults} << 8 |
                         uint64_t{s.noResultGetsLastPoints} << 9 | uint64_t{s.updateImproved} << 10);
    hash = Mix(hash, reinterpret_cast<uintptr_t>(s.query));
    hash = Mix(hash, reinterpret_cast<uintptr_t>(s.compare));
    for (const Driver* driver : drivers)
        hash = Mix(hash, reinterpret_cast<uintptr_t>(driver));
    return hash;
}

bool ReadsPoints(uint8_t tieBreak)
{
    return tieBreak == DriverTieBreak_BestPoints || tieBreak == DriverTieBreak_Countback ||
           tieBreak == DriverTieBreak_SingleBestPoints;
}

} // namespace

bool RankingCache::CanKeep(const Settings& s)
{
    bool scored = s.pointsMode == DriverSorter::ePointsPerRace || s.pointsMode == DriverSorter::ePointsAllDrivers;
    // No points passes even with null functions; either scored mode needs both of them, and other
    // modes are refused.
    if (s.pointsMode != DriverSorter::eNoPoints && (!scored || !s.query || !s.compare))
        return false;
    switch (s.sortType) {
    case eSortOnLapsAndTime:
    case eSortOnFastestLap:
        break;
    case eSortOnBestConsecLaps:
        if (s.consecLapCount == 0 || s.consecLapCount > cMaxNoLapsToCountForConsecLapQualifying)
            return false;
        break;
    case eSortOnPoints:
    case eSortOnFinalRankThenPoints:
        // Without its own scoring a points ranking reads what earlier sorts left.
        if (!scored)
            return false;
        break;
    default:
        return false;
    }
    for (uint8_t tieBreak : {s.tieBreak1, s.tieBreak2}) {
        // Names come from the archive, which is not watched.
        if (tieBreak == DriverTieBreak_Name || (ReadsPoints(tieBreak) && !scored))
            return false;
    }
    // Ranges past the meeting's rounds raise part-way through a sort.
    return s.firstRound <= s.lastRound && s.lastRound < cMaxNoOfMeetingRounds &&
           s.stageFirstRound < cMaxNoOfMeetingRounds;
}

void RankingCache::Find(const Settings& settings, const std::vector<Driver*>& drivers, Probe& probe) const
{
    probe.hash = HashOf(settings, drivers);
    // Read before the sort, because Keep stores it as the entry's seen: a result changed after
    // this point then has a higher stamp and is noticed.
    probe.changeCount = RaceResult::GetChangeCount();
    // A ranking asked for the first time is only remembered: its inputs are never read.
    probe.inputs.clear();
    probe.firstAsk = m_byHash.count(probe.hash) == 0 && m_askedOnce.count(probe.hash) == 0;
    if (probe.firstAsk)
        return;
    probe.inputs.resize(drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i) {
        const Driver* driver = drivers[i];
        // Only the finals' ranking reads the final rank (the race table's, through the meeting).
        uint8_t finalRank = settings.sortType == eSortOnFinalRankThenPoints ? driver->GetFinalRank() : 0;
        probe.inputs[i] = DriverInputs{driver->GetRace(), driver->GetCarNo(), finalRank,
                                       driver->GetRoundPointsRecord().GetCompareFunction()};
    }
}

// Returns the entry whose settings and driver list, order included, are equal, or null. The
// pointer leads into m_entries, so it holds only until that vector grows or is cleared.
RankingCache::Entry* RankingCache::FindEntry(const Settings& settings, const std::vector<Driver*>& drivers,
                                             uint64_t hash)
{
    auto [from, to] = m_byHash.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        Entry& entry = m_entries[it->second];
        if (entry.settings == settings && entry.drivers == drivers)
            return &entry;
    }
    return nullptr;
}

bool RankingCache::ResultsUnchanged(const Entry& entry, uint64_t changeCount)
{
    if (entry.seen == changeCount)
        return true;
    // The improved flag reads from the stage's first round on.
    const Settings& s = entry.settings;
    // With stageFirstRound 1, firstRound 3 and lastRound 4, rounds 1 to 4 are checked although the
    // range ranked is 3 to 4.
    uint8_t first = std::min(s.firstRound, s.stageFirstRound);
    for (const Driver* driver : entry.drivers) {
        // With seen 40, a driver whose latest stamp is 38 needs no look at his rounds. One at 43
        // is checked round by round, and if that change lies after lastRound the ranking still
        // holds.
        if (driver->GetLatestResultStamp() <= entry.seen)
            continue;
        for (int round = first; round <= s.lastRound; ++round)
            if (driver->GetRaceResult(static_cast<uint8_t>(round)).GetChangeStamp() > entry.seen)
                return false;
    }
    return true;
}

bool RankingCache::Replay(const Settings& settings, const std::vector<Driver*>& drivers, const Probe& probe,
                          std::vector<Driver*>& out)
{
    if (probe.firstAsk)
        return false;
    Entry* entry = FindEntry(settings, drivers, probe.hash);
    if (!entry || entry->inputs != probe.inputs || !ResultsUnchanged(*entry, probe.changeCount))
        return false;
    // Every result in range was just found unchanged, so seen may move forward; the next request
    // at this count then skips the driver loop.
    entry->seen = probe.changeCount;
    ++m_replays;

    // Rounds 2 to 4 give a span of 3, so the marks of driver 1 lie at 3, 4 and 5.
    const size_t span = static_cast<size_t>(settings.lastRound - settings.firstRound + 1);
    for (size_t i = 0; i < drivers.size(); ++i) {
        Driver* driver = drivers[i];
        const DriverState& state = entry->states[i];
        driver->SetOverallResult(state.overallTime, state.overallLaps, state.overallFastest);
        for (size_t k = 0; k < span; ++k)
            driver->SetTieMark(static_cast<uint8_t>(settings.firstRound + k), entry->marks[i * span + k]);
        // Written back only under the setting that asks for it; otherwise the driver's current
        // flag stays.
        if (settings.updateImproved)
            driver->SetImproved(state.improved);
        if (settings.sortType == eSortOnBestConsecLaps)
            driver->SetBestConsecLapsTime(state.consecTime);
        if (!entry->points.empty()) {
            // A driver no race scored keeps the points order earlier sorts left him.
            RoundPoints& record = driver->GetRoundPointsRecord();
            const KeptPoints& kept = entry->points[i];
            if (kept.unsorted > 0) {
                // Generic because the values lie in 8-bit or 16-bit storage; the sorted list
                // starts right behind the unsorted one.
                auto assign = [&](const auto* values) {
                    record.Assign(values, kept.unsorted, values + kept.unsorted, kept.sorted, kept.countedTotal,
                                  kept.total, kept.compare);
                };
                if (entry->narrowValues.empty())
                    assign(entry->pointValues.data() + kept.at);
                else
                    assign(entry->narrowValues.data() + kept.at);
            } else {
                record.Clear();
            }
        }
    }
    // Appends to out without emptying it. The indexes fit the caller's list because FindEntry
    // found it equal to the stored one.
    for (uint32_t index : entry->order)
        out.push_back(drivers[index]);
    return true;
}

void RankingCache::Keep(const Settings& settings, const std::vector<Driver*>& drivers, Probe&& probe,
                        const std::vector<Driver*>& out)
{
    // A first ask carries no inputs to compare later, so only its hash is noted. Emptying a full
    // set merely delays keeping the rankings it forgets.
    if (probe.firstAsk) {
        if (m_askedOnce.size() >= cAskedOnceLimit)
            m_askedOnce.clear();
        m_askedOnce.insert(probe.hash);
        return;
    }
    const bool scored = settings.pointsMode != DriverSorter::eNoPoints;
    // Measured before any entry is touched, so a return from here leaves the cache as it was. A
    // single value of 256 puts the whole ranking into 16-bit storage.
    size_t pointValues = 0;
    bool narrow = true;
    auto wide = [](RoundPointsEntry value) { return value > UINT8_MAX; };
    for (size_t i = 0; scored && i < drivers.size(); ++i) {
        const RoundPoints& record = drivers[i]->GetRoundPointsRecord();
        const std::vector<RoundPointsEntry>& unsorted = record.GetUnsortedPointsList();
        const std::vector<RoundPointsEntry>& sorted = record.GetSortedPoints();
        // Lists longer than a kept count can say are ranked again when asked for.
        if (unsorted.size() > UINT16_MAX || sorted.size() > UINT16_MAX)
            return;
        pointValues += unsorted.size() + sorted.size();
        narrow = narrow && std::none_of(unsorted.begin(), unsorted.end(), wide) &&
                 std::none_of(sorted.begin(), sorted.end(), wide);
    }
    // Pairs sorted by address let each ranked driver be found by halving. Drivers C, A, B ranked
    // as A, B, C give the order 1, 2, 0. A driver listed twice resolves to his first index.
    std::vector<std::pair<const Driver*, uint32_t>> positions;
    positions.reserve(drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i)
        positions.emplace_back(drivers[i], static_cast<uint32_t>(i));
    std::sort(positions.begin(), positions.end());
    std::vector<uint32_t> order;
    order.reserve(out.size());
    for (const Driver* driver : out) {
        auto at = std::lower_bound(positions.begin(), positions.end(), std::make_pair(driver, uint32_t{0}));
        if (at == positions.end() || at->first != driver)
            return;
        order.push_back(at->second);
    }

    // An entry found here is refilled in place; its driver list is the same, so m_keptDrivers
    // needs no change.
    Entry* entry = FindEntry(settings, drivers, probe.hash);
    if (!entry) {
        // Asked for once: only remembered, not kept. A hash shared with another ranking keeps
        // this one a request early, no more.
        if (m_askedOnce.erase(probe.hash) == 0) {
            if (m_askedOnce.size() >= cAskedOnceLimit)
                m_askedOnce.clear();
            m_askedOnce.insert(probe.hash);
            return;
        }
        // The second test bounds rankings with few or no drivers, which hardly move the driver
        // count: 262144 / 16 allows 16384 entries.
        if (m_keptDrivers + drivers.size() > cKeptDriversLimit || m_entries.size() >= cKeptDriversLimit / 16)
            Clear();
        if (drivers.size() > cKeptDriversLimit)
            return;
        // The size before the new entry is added is its index, so this line must stay ahead of
        // emplace_back. An index also survives the vector's growth, which a pointer would not.
        m_byHash.emplace(probe.hash, m_entries.size());
        m_entries.emplace_back();
        entry = &m_entries.back();
        entry->settings = settings;
        entry->hash = probe.hash;
        entry->drivers = drivers;
        m_keptDrivers += drivers.size();
    }
    entry->seen = probe.changeCount;
    entry->inputs = std::move(probe.inputs);
    entry->order = std::move(order);

    const size_t span = static_cast<size_t>(settings.lastRound - settings.firstRound + 1);
    entry->states.resize(drivers.size());
    entry->marks.resize(drivers.size() * span);
    // States and marks are overwritten by index, but these three are filled by appending, so a
    // reused entry must drop its old values first.
    entry->points.clear();
    entry->pointValues.clear();
    entry->narrowValues.clear();
    if (scored) {
        entry->points.reserve(drivers.size());
        if (narrow)
            entry->narrowValues.reserve(pointValues);
        else
            entry->pointValues.reserve(pointValues);
    }
    // Offset into whichever value array is in use. If driver 0 has 3 unsorted and 3 sorted values,
    // they take places 0 to 5 and driver 1 starts at 6.
    size_t at = 0;
    for (size_t i = 0; i < drivers.size(); ++i) {
        const Driver* driver = drivers[i];
        BasicResult overall = driver->GetOverallResult();
        entry->states[i] = DriverState{overall.GetTime(), overall.GetFastestLap(), overall.GetLaps(),
                                       driver->HasImproved(), driver->GetBestConsecLapsTime()};
        for (size_t k = 0; k < span; ++k)
            entry->marks[i * span + k] = driver->GetTieMark(static_cast<uint8_t>(settings.firstRound + k));
        if (scored) {
            const RoundPoints& record = driver->GetRoundPointsRecord();
            const std::vector<RoundPointsEntry>& unsorted = record.GetUnsortedPointsList();
            const std::vector<RoundPointsEntry>& sorted = record.GetSortedPoints();
            entry->points.push_back(KeptPoints{static_cast<uint32_t>(at), static_cast<uint16_t>(unsorted.size()),
                                               static_cast<uint16_t>(sorted.size()), record.GetCountedTotal(),
                                               record.GetTotal(), record.GetCompareFunction()});
            at += unsorted.size() + sorted.size();
            if (narrow) {
                // Unsorted before sorted, as Replay reads them; the cast loses nothing because
                // narrow means no value exceeds 255.
                for (const std::vector<RoundPointsEntry>* list : {&unsorted, &sorted})
                    for (RoundPointsEntry value : *list)
                        entry->narrowValues.push_back(static_cast<uint8_t>(value));
            } else {
                entry->pointValues.insert(entry->pointValues.end(), unsorted.begin(), unsorted.end());
                entry->pointValues.insert(entry->pointValues.end(), sorted.begin(), sorted.end());
            }
        }
    }
}

// The index table goes with the entries it points into. The asked-once hashes go too, so a ranking
// must be requested twice again; the replay count stays.
void RankingCache::Clear()
{
    m_entries.clear();
    m_byHash.clear();
    m_askedOnce.clear();
    m_keptDrivers = 0;
}
