#include "Model/DriverSorter.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <memory>

DriverSorter::DriverSorter(const std::vector<Driver*>& drivers) : m_drivers(drivers)
{
}

DriverSorter::DriverSorter(std::vector<Driver*>&& drivers) : m_drivers(std::move(drivers))
{
}

void DriverSorter::SetPointsMode(uint8_t mode, QueryPointsForPosFunction queryPointsForPos,
                                 ComparePointsFunction comparePoints)
{
    m_pointsMode = mode;
    m_pfQueryPointsForPos = queryPointsForPos;
    m_pfComparePoints = comparePoints;
}

void DriverSorter::ApplyFilter(const DriverFilter& filter)
{
    // Kept in place and in order: every ranking filters the whole meeting.
    size_t kept = 0;
    const size_t count = m_drivers.size();
    for (size_t i = 0; i < count; ++i) {
        Driver* driver = m_drivers[i];
        // The drivers lie apart in memory and most rankings test many and keep few.
        if (i + 16 < count)
            __builtin_prefetch(m_drivers[i + 16]);
        if (!driver)
            continue;
        // A race filter is decided on the driver alone, as the full test decides it first.
        if (filter.race != 255 && filter.race != driver->GetRace())
            continue;
        try {
            if (driver->MatchesFilter(filter))
                m_drivers[kept++] = driver;
        } catch (const KVTException&) {
            // A driver that cannot be tested (a member missing from the archive) is left out.
        }
    }
    m_drivers.resize(kept);
}

struct DriverSorter::Entry
{
    Driver* driver = nullptr;
    const RaceResult* best = nullptr;
    // The main figure as one number where it has one: lower ahead, equal level.
    uint64_t primary = 0;
    bool included = true;
    int8_t improved = -1;
    size_t index = 0; // among the drivers present
    size_t group = 0;
    // Tie-break figures; only those of the sort's tie-breaks are taken.
    BasicResult total;
    BasicResult countedSum;
    BasicResult bestRound;
    BasicResult countedBest;
    std::exception_ptr countedSumError;
    std::exception_ptr bestRoundError;
    std::exception_ptr countedBestError;
    const RaceResult* fastest = nullptr;
    std::vector<const RaceResult*> sortedResults;
    uint16_t taken = 0; // one bit per tie-break whose figures are taken
};

inline uint8_t DriverSorter::ComparePrimary(const Entry& a, const Entry& b) const
{
    if (m_primaryKeyed) {
        if (a.primary != b.primary)
            return a.primary < b.primary ? cCompareFirstAhead : cCompareSecondAhead;
        return cCompareLevel;
    }
    return ComparePrimaryByDrivers(a, b);
}

// The entries of a ranking, in room kept on the thread from one ranking to the next: a meeting's
// standings rank class after class, and fresh room for each is written cold.
struct DriverSorter::EntryRoom
{
    EntryRoom()
    {
        std::vector<std::vector<Entry>>& spare = Spare();
        if (!spare.empty()) {
            entries.swap(spare.back());
            spare.pop_back();
        }
    }
    ~EntryRoom()
    {
        entries.clear();
        // A ranking of a whole large meeting gives its room back to the heap.
        constexpr size_t cKeptEntries = 4096;
        std::vector<std::vector<Entry>>& spare = Spare();
        if (entries.capacity() <= cKeptEntries && spare.size() < 4)
            spare.push_back(std::move(entries));
    }
    EntryRoom(const EntryRoom&) = delete;
    EntryRoom& operator=(const EntryRoom&) = delete;

    static std::vector<std::vector<Entry>>& Spare()
    {
        thread_local std::vector<std::vector<Entry>> spare;
        return spare;
    }

    std::vector<Entry> entries;
};

namespace {

// A figure that fails is raised again by the comparison that needs it, as the insertion sort
// would raise it there.
BasicResult TakeCountedResult(const Driver& driver, uint8_t firstRound, uint8_t countRounds, bool sumMode,
                              std::exception_ptr& error)
{
    try {
        return driver.GetCountedRoundsResult(firstRound, countRounds, sumMode);
    } catch (const KVTException&) {
        error = std::current_exception();
        return BasicResult();
    }
}

void RaiseIf(const std::exception_ptr& error)
{
    if (error)
        std::rethrow_exception(error);
}

} // namespace

RankingCache::Settings DriverSorter::GetCacheSettings() const
{
    RankingCache::Settings s;
    s.sortType = m_sortType;
    s.tieBreak1 = m_tieBreak1;
    s.tieBreak2 = m_tieBreak2;
    s.includeDriversWithoutResults = m_includeDriversWithoutResults;
    s.noResultGetsLastPoints = m_noResultGetsLastPoints;
    s.updateImproved = m_updateImproved;
    s.firstRound = m_firstRound;
    s.lastRound = m_lastRound;
    s.stageFirstRound = m_stageFirstRound;
    s.countRounds = m_countRounds;
    s.consecLapCount = m_consecLapCnt;
    s.pointsMode = m_pointsMode;
    s.query = m_pfQueryPointsForPos;
    s.compare = m_pfComparePoints;
    return s;
}

void DriverSorter::Sort(std::vector<Driver*>& out)
{
    RankingCache::Settings settings;
    if (m_cache && out.empty())
        settings = GetCacheSettings();
    if (!m_cache || !out.empty() || !RankingCache::CanKeep(settings) ||
        std::find(m_drivers.begin(), m_drivers.end(), nullptr) != m_drivers.end()) {
        SortNow(out);
        return;
    }
    RankingCache::Probe probe;
    m_cache->Find(settings, m_drivers, probe);
    if (m_cache->Replay(settings, m_drivers, probe, out))
        return;
    SortNow(out);
    m_cache->Keep(settings, m_drivers, std::move(probe), out);
}

void DriverSorter::SortNow(std::vector<Driver*>& out)
{
    out.reserve(out.size() + m_drivers.size());
    if (m_sortType == eSortOnBestConsecLaps)
        ComputeConsecLapsTimes();
    else if (m_sortType == eSortOnAverageLaps)
        AssertCheck(false, "false", "DriverSorter", __LINE__, "");

    m_scoredImproved.clear();
    m_scoredCounted.clear();
    if (m_pointsMode == ePointsPerRace)
        AssignPointsPerRace();
    else if (m_pointsMode == ePointsAllDrivers)
        AssignPointsAllDrivers();

    if (CanRankByFigures()) {
        EntryRoom room;
        std::vector<Entry>& entries = room.entries;
        m_primaryKeyed = true;
        entries.reserve(m_drivers.size());
        size_t present = 0;
        for (const Driver* driver : m_drivers)
            present += driver != nullptr ? 1 : 0;
        bool improvedKnown = m_scoredImproved.size() == present;
        if (m_scoredCounted.size() != present)
            m_scoredCounted.clear();
        for (Driver* driver : m_drivers) {
            if (!AssertCheck(driver != nullptr, "pDriver != NULL", "DriverSorter", __LINE__, "") || !driver)
                continue;
            Entry entry;
            entry.driver = driver;
            entry.index = entries.size();
            if (improvedKnown)
                entry.improved = static_cast<int8_t>(m_scoredImproved[entries.size()]);
            if (m_sortType == eSortOnLapsAndTime || m_sortType == eSortOnFastestLap)
                entry.best = &driver->GetBestRaceResult(m_sortType, m_firstRound, m_lastRound, 0);
            entry.primary = PrimaryKey(entry);
            uint8_t round = 0;
            entry.included =
                m_includeDriversWithoutResults || driver->FindFirstRoundWithResult(m_firstRound, m_lastRound, round);
            entries.push_back(std::move(entry));
        }
        if (IsTieBreakFree(m_tieBreak1) && IsTieBreakFree(m_tieBreak2))
            RankStable(entries, out);
        else
            RankByInsertion(entries, out);
        return;
    }

    Driver::ResetTieCounter();
    for (Driver* driver : m_drivers) {
        try {
            InsertDriver(out, driver);
        } catch (const KVTException&) {
            // A driver that cannot be ranked is left out of this ranking only.
        }
    }
}

bool DriverSorter::CanRankByFigures() const
{
    if (m_sortType != eSortOnLapsAndTime && m_sortType != eSortOnPoints && m_sortType != eSortOnFastestLap &&
        m_sortType != eSortOnBestConsecLaps)
        return false;
    // Past the last round the insertion sort raises part-way through a driver's steps.
    if (m_firstRound > m_lastRound || m_lastRound >= cMaxNoOfMeetingRounds)
        return false;
    ComparePointsFunction compare = nullptr;
    for (const Driver* driver : m_drivers) {
        if (!driver)
            continue;
        // The points order must be one order: each driver compares with its own function.
        if (m_sortType == eSortOnPoints) {
            ComparePointsFunction own = driver->GetRoundPointsRecord().GetCompareFunction();
            if (!own || (compare && own != compare))
                return false;
            compare = own;
        }
    }
    // A driver listed twice is reset while already placed.
    return !ListsADriverTwice(m_drivers);
}

bool DriverSorter::ListsADriverTwice(const std::vector<Driver*>& drivers)
{
    // Every ranking asks this of its list: a table of the drivers seen, kept on the thread,
    // whose slots are stamped with the check that filled them, so no check clears it.
    struct Seen
    {
        std::vector<const Driver*> drivers;
        std::vector<uint32_t> stamps;
        uint32_t stamp = 0;
    };
    thread_local Seen seen;
    size_t size = 64;
    while (size < 2 * drivers.size())
        size *= 2;
    if (seen.drivers.size() < size || ++seen.stamp == 0) {
        seen.drivers.assign(std::max(size, seen.drivers.size()), nullptr);
        seen.stamps.assign(seen.drivers.size(), 0);
        seen.stamp = 1;
    }
    const size_t mask = seen.drivers.size() - 1;
    // The hash's top bits, as many as the table's size needs.
    const int shift = 64 - std::countr_zero(seen.drivers.size());
    for (const Driver* driver : drivers) {
        if (!driver)
            continue;
        size_t slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(driver) * 0x9E3779B97F4A7C15ull) >> shift);
        for (; seen.stamps[slot] == seen.stamp; slot = (slot + 1) & mask)
            if (seen.drivers[slot] == driver)
                return true;
        seen.stamps[slot] = seen.stamp;
        seen.drivers[slot] = driver;
    }
    return false;
}

bool DriverSorter::IsTieBreakFree(uint8_t tieBreak) const
{
    size_t needed = 0;
    switch (tieBreak) {
    case DriverTieBreak_None:
    case DriverTieBreak_QualifyingPos:
        return true;
    case DriverTieBreak_BestPoints:
        needed = m_countRounds;
        break;
    case DriverTieBreak_Countback: {
        size_t span = static_cast<size_t>(m_lastRound - m_firstRound + 1);
        needed = m_countRounds < span ? span : 0;
        break;
    }
    case DriverTieBreak_SingleBestPoints:
        needed = 1;
        break;
    default:
        return false;
    }
    // Points positions compare as one order only when every driver has them all and all use
    // the same points order; otherwise a missing position reads as level.
    ComparePointsFunction compare = nullptr;
    for (const Driver* driver : m_drivers) {
        if (!driver)
            continue;
        const RoundPoints& points = driver->GetRoundPointsRecord();
        ComparePointsFunction own = points.GetCompareFunction();
        if (!own || (compare && own != compare))
            return false;
        compare = own;
        size_t size = points.GetSortedPoints().size();
        if (size < needed || size > 255)
            return false;
    }
    return true;
}

void DriverSorter::StartDriver(Driver* driver, int8_t improved)
{
    driver->ResetOverall(m_firstRound, m_lastRound);
    if (!m_updateImproved)
        return;
    if (improved >= 0) {
        driver->SetImproved(improved != 0);
        return;
    }
    uint8_t improvedType = (m_sortType == eSortOnFastestLap || m_sortType == eSortOnBestConsecLaps)
                               ? m_sortType
                               : static_cast<uint8_t>(eSortOnLapsAndTime);
    driver->UpdateImproved(m_stageFirstRound, m_lastRound, improvedType, m_consecLapCnt);
}

namespace {

// Times of 0 are none and rank last, as CompareLowerTime has them.
uint64_t TimeKey(uint32_t time)
{
    return time == 0 ? (uint64_t{1} << 32) : time;
}

} // namespace

uint64_t DriverSorter::PrimaryKey(const Entry& entry) const
{
    switch (m_sortType) {
    // The best result's figures from the driver's table: its record lies far from the table.
    case eSortOnLapsAndTime:
        return entry.driver->GetRankKeys()[entry.best - &entry.driver->GetRaceResult(0)];
    case eSortOnFastestLap:
        return TimeKey(entry.driver->GetRankFastestLaps()[entry.best - &entry.driver->GetRaceResult(0)]);
    case eSortOnPoints: {
        // Every driver of the ranking has the same points order (CanRankByFigures).
        const RoundPoints& points = entry.driver->GetRoundPointsRecord();
        uint16_t rank = 0;
        m_primaryKeyed = m_primaryKeyed && GetPointsRank(points.GetCompareFunction(), points.GetCountedTotal(), rank);
        return rank;
    }
    default:
        return TimeKey(entry.driver->GetBestConsecLapsTime());
    }
}

uint8_t DriverSorter::ComparePrimaryByDrivers(const Entry& a, const Entry& b) const
{
    switch (m_sortType) {
    case eSortOnLapsAndTime:
    case eSortOnFastestLap:
        return a.best->CompareDetailed(b.best, m_sortType, 0);
    case eSortOnPoints:
        return a.driver->GetRoundPointsRecord().CompareCounted(b.driver->GetRoundPointsRecord());
    default:
        return CompareLowerTime(a.driver->GetBestConsecLapsTime(), b.driver->GetBestConsecLapsTime());
    }
}

void DriverSorter::RankStable(std::vector<Entry>& entries, std::vector<Driver*>& out)
{
    // Every comparison here is one strict weak order without side effects, and the insertion
    // sort places a driver behind every driver it is not strictly ahead of: a stable sort.
    auto ahead = [this](const Entry* a, const Entry* b) {
        uint8_t answer = ComparePrimary(*a, *b);
        // No tie-break leaves them level.
        if (answer == cCompareLevel && m_tieBreak1 != DriverTieBreak_None)
            answer = a->driver->CompareByTieBreak(b->driver, m_tieBreak1, m_firstRound, m_lastRound, m_countRounds);
        if (answer == cCompareLevel && m_tieBreak2 != DriverTieBreak_None)
            answer = a->driver->CompareByTieBreak(b->driver, m_tieBreak2, m_firstRound, m_lastRound, m_countRounds);
        return answer == cCompareFirstAhead;
    };
    std::vector<Entry*> order;
    order.reserve(entries.size());
    for (Entry& entry : entries)
        order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), ahead);
    size_t groups = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || ahead(order[k - 1], order[k]))
            ++groups;
        order[k]->group = groups - 1;
    }

    // The marks as the insertion sort draws them: a driver level with a placed driver shares
    // its marks, and the first such pair of a group draws them (one per round, in round order)
    // when the second comes, whether or not that one is placed itself.
    Driver::ResetTieCounter();
    std::vector<Entry*> firstPlaced(groups, nullptr);
    for (Entry& entry : entries) {
        StartDriver(entry.driver, entry.improved);
        Entry* placed = firstPlaced[entry.group];
        if (placed) {
            bool unmarked = placed->driver->GetTieMark(m_firstRound) == 0;
            for (int round = m_firstRound; round <= m_lastRound; ++round) {
                auto r = static_cast<uint8_t>(round);
                uint8_t mark = unmarked ? Driver::NextTieMark() : placed->driver->GetTieMark(r);
                placed->driver->SetTieMark(r, mark);
                entry.driver->SetTieMark(r, mark);
            }
        } else if (entry.included) {
            firstPlaced[entry.group] = &entry;
        }
    }
    for (Entry* entry : order)
        if (entry->included)
            out.push_back(entry->driver);
}

bool DriverSorter::TakeCountedFromScoring(const Entry& entry, bool sumMode, BasicResult& result) const
{
    // As GetCountedRoundsResult finds them where every round of the range counts.
    if (m_scoredCounted.empty() || entry.index >= m_scoredCounted.size() || m_lastRound >= cMaxNoOfMeetingRounds ||
        m_countRounds != m_lastRound - m_firstRound + 1)
        return false;
    const CountedFigure& figure = m_scoredCounted[entry.index];
    result = BasicResult();
    if (sumMode)
        result.SetValues(figure.sumTime, figure.sumLaps, 0);
    else
        result.SetValues(BasicResult::TimeOfRankKey(figure.bestKey), BasicResult::LapsOfRankKey(figure.bestKey),
                         figure.bestFastestLap);
    return true;
}

void DriverSorter::TakeFigure(Entry& entry, uint8_t tieBreak) const
{
    const Driver& driver = *entry.driver;
    uint16_t bit = static_cast<uint16_t>(1u << tieBreak);
    if (entry.taken & bit)
        return;
    entry.taken = static_cast<uint16_t>(entry.taken | bit);
    switch (tieBreak) {
    case DriverTieBreak_TotalLapsAndTimeAllRounds:
        entry.total = driver.GetTotalResult(m_firstRound, m_lastRound);
        break;
    case DriverTieBreak_TotalLapsAndTimeCountingRounds:
        if (TakeCountedFromScoring(entry, true, entry.countedSum))
            break;
        entry.countedSum = TakeCountedResult(driver, m_firstRound, m_countRounds, true, entry.countedSumError);
        break;
    case DriverTieBreak_LapsAndTimeBestRound:
        entry.bestRound = TakeCountedResult(driver, m_firstRound, 1, false, entry.bestRoundError);
        break;
    case DriverTieBreak_LapsAndTimeCountingRounds:
        if (TakeCountedFromScoring(entry, false, entry.countedBest))
            break;
        entry.countedBest = TakeCountedResult(driver, m_firstRound, m_countRounds, false, entry.countedBestError);
        break;
    case DriverTieBreak_Ftd:
        entry.fastest = &driver.GetBestRaceResult(eSortOnLapsAndTime, m_firstRound, m_lastRound, 0);
        break;
    case DriverTieBreak_CountbackLapsTimes:
        driver.GetSortedRaceResults(eSortOnLapsAndTime, m_firstRound, m_lastRound, 0, entry.sortedResults);
        break;
    default:
        break;
    }
}

uint8_t DriverSorter::CompareTieBreak(Entry& a, Entry& b, uint8_t tieBreak)
{
    auto setOverall = [](Entry& entry, const BasicResult& result) {
        entry.driver->SetOverallResult(result.GetTime(), result.GetLaps(), result.GetFastestLap());
    };
    auto compareResults = [&](const BasicResult& mine, const BasicResult& theirs) {
        setOverall(a, mine);
        setOverall(b, theirs);
        return mine.CompareLapsAndTime(&theirs);
    };
    if (tieBreak < DriverTieBreak_Count) {
        TakeFigure(a, tieBreak);
        TakeFigure(b, tieBreak);
    }
    switch (tieBreak) {
    case DriverTieBreak_TotalLapsAndTimeAllRounds:
        return compareResults(a.total, b.total);
    case DriverTieBreak_TotalLapsAndTimeCountingRounds:
        RaiseIf(a.countedSumError);
        RaiseIf(b.countedSumError);
        return compareResults(a.countedSum, b.countedSum);
    case DriverTieBreak_LapsAndTimeBestRound:
        RaiseIf(a.bestRoundError);
        RaiseIf(b.bestRoundError);
        return compareResults(a.bestRound, b.bestRound);
    case DriverTieBreak_LapsAndTimeCountingRounds:
        RaiseIf(a.countedBestError);
        RaiseIf(b.countedBestError);
        return compareResults(a.countedBest, b.countedBest);
    case DriverTieBreak_Ftd:
        setOverall(a, *a.fastest);
        setOverall(b, *b.fastest);
        return a.fastest->CompareDetailed(b.fastest, eSortOnLapsAndTime, 0);
    case DriverTieBreak_CountbackLapsTimes:
        for (size_t i = 0; i < a.sortedResults.size() && i < b.sortedResults.size(); ++i) {
            uint8_t answer = a.sortedResults[i]->CompareDetailed(b.sortedResults[i], eSortOnLapsAndTime, 0);
            if (answer != cCompareLevel) {
                setOverall(a, *a.sortedResults[i]);
                setOverall(b, *b.sortedResults[i]);
                return answer;
            }
        }
        return cCompareLevel;
    default:
        return a.driver->CompareByTieBreak(b.driver, tieBreak, m_firstRound, m_lastRound, m_countRounds);
    }
}

void DriverSorter::RankByInsertion(std::vector<Entry>& entries, std::vector<Driver*>& out)
{
    // These tie-breaks leave overall results that depend on which pairs are compared, and in
    // which order: the insertion sort's own comparisons are made, on figures taken once (when
    // first needed).
    Driver::ResetTieCounter();
    std::vector<Entry*> placed;
    placed.reserve(entries.size());
    for (Entry& entry : entries) {
        StartDriver(entry.driver, entry.improved);
        try {
            // The placed drivers stay in order of the main figure: those it decides against
            // this driver are passed, or stop the scan, without any mark or overall result.
            auto first = std::partition_point(placed.begin(), placed.end(), [&](const Entry* other) {
                return ComparePrimary(entry, *other) == cCompareSecondAhead;
            });
            auto last = std::partition_point(first, placed.end(), [&](const Entry* other) {
                return ComparePrimary(entry, *other) == cCompareLevel;
            });
            auto position = last;
            for (auto it = first; it != last; ++it) {
                Entry& other = **it;
                uint8_t answer = CompareTieBreak(entry, other, m_tieBreak1);
                if (answer == cCompareLevel)
                    answer = CompareTieBreak(entry, other, m_tieBreak2);
                if (answer == cCompareLevel)
                    entry.driver->MarkTied(other.driver, m_firstRound, m_lastRound);
                if (answer == cCompareFirstAhead) {
                    position = it;
                    break;
                }
            }
            if (entry.included)
                placed.insert(position, &entry);
        } catch (const KVTException&) {
            // A driver that cannot be ranked is left out of this ranking only.
        }
    }
    for (Entry* entry : placed)
        out.push_back(entry->driver);
}

void DriverSorter::InsertDriver(std::vector<Driver*>& out, Driver* driver)
{
    if (!AssertCheck(driver != nullptr, "pDriver != NULL", "DriverSorter", __LINE__, "") || !driver)
        return;
    StartDriver(driver);

    size_t position = out.size();
    if (m_sortType == eSortRandom) {
        position = Clock::Get().NextRandom() % (out.size() + 1);
    } else {
        for (size_t i = 0; i < out.size(); ++i) {
            if (driver->Compare(out[i], m_sortType, m_tieBreak1, m_tieBreak2, m_firstRound, m_lastRound,
                                m_countRounds) == cCompareFirstAhead) {
                position = i;
                break;
            }
        }
    }

    uint8_t round = 0;
    if (m_includeDriversWithoutResults || driver->FindFirstRoundWithResult(m_firstRound, m_lastRound, round))
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(position), driver);
}

void DriverSorter::ComputeConsecLapsTimes()
{
    AssertCheck(m_consecLapCnt > 0, "m_consecLapCnt > 0", "DriverSorter", __LINE__, "");
    AssertCheck(m_consecLapCnt <= cMaxNoLapsToCountForConsecLapQualifying,
                "m_consecLapCnt <= cMaxNoLapsToCountForConsecLapQualifying", "DriverSorter", __LINE__, "");
    for (Driver* driver : m_drivers) {
        if (!driver)
            continue;
        try {
            driver->SetBestConsecLapsTime(
                driver->GetBestConsecutiveLapsTime(m_firstRound, m_lastRound, m_consecLapCnt));
        } catch (const KVTException&) {
            // The ranking drops this driver when it meets the same fault.
        }
    }
}

uint8_t GetPrintFieldForSortType(uint8_t sortType, bool practice)
{
    switch (sortType) {
    case eSortOnLapsAndTime:
        return practice ? 5 : 13;
    case eSortOnPoints:
        return 22;
    case eSortOnFastestLap:
        return practice ? 8 : 16;
    case eSortOnBestConsecLaps:
        return 17;
    case eSortOnAverageLaps:
        return practice ? 7 : 18;
    case eSortOnAbility:
        return 36;
    case eSortOnName:
        return 3;
    case eSortOnCarNo:
        return 2;
    case eSortOnClass:
        return 32;
    case eSortOnMemberNo:
        return 31;
    default:
        return 0;
    }
}
