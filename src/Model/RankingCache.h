#pragma once
// Rankings made before, kept with what they read, so that the same ranking asked for again
// replays its answer and what the sort left on each driver instead of sorting again. A kept
// ranking is used only while its settings, its drivers in list order, what it reads of each
// driver (race, car slot, final rank, the points order left by earlier sorts) and every result
// it can read are as they were; results are told apart by their change stamps, so a change to
// one race's results leaves the rankings of other drivers and other rounds in use.
//
// Only rankings that read nothing else are kept: rankings on results or points (never on
// names, the archive or chance), within the meeting's rounds. A ranking is kept when it is
// asked for a second time: the first look at a meeting (every standing listed once after
// opening) then pays for no copies it may never use.
#include "Model/RoundPoints.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Driver;

class RankingCache
{
public:
    // Everything a DriverSorter ranks by.
    struct Settings
    {
        uint8_t sortType = 0;
        uint8_t tieBreak1 = 0;
        uint8_t tieBreak2 = 0;
        bool includeDriversWithoutResults = true;
        bool noResultGetsLastPoints = false;
        bool updateImproved = true;
        uint8_t firstRound = 0;
        uint8_t lastRound = 0;
        uint8_t stageFirstRound = 0;
        uint8_t countRounds = 0;
        uint8_t consecLapCount = 0;
        uint8_t pointsMode = 0;
        QueryPointsForPosFunction query = nullptr;
        ComparePointsFunction compare = nullptr;

        bool operator==(const Settings&) const = default;
    };

    // What a ranking reads of one driver besides his results, taken before it sorts.
    struct DriverInputs
    {
        uint8_t race = 0;
        uint8_t carNo = 0;
        uint8_t finalRank = 0;
        ComparePointsFunction pointsOrder = nullptr;

        bool operator==(const DriverInputs&) const = default;
    };

    // One request: found before the sort, kept after it when the sort had to run.
    struct Probe
    {
        uint64_t hash = 0;
        uint64_t changeCount = 0;
        // Neither kept nor asked for before: inputs are left empty.
        bool firstAsk = false;
        std::vector<DriverInputs> inputs;
    };

    static bool CanKeep(const Settings& settings);

    // Takes the request's inputs; then Replay answers from a kept ranking when one is valid.
    void Find(const Settings& settings, const std::vector<Driver*>& drivers, Probe& probe) const;
    bool Replay(const Settings& settings, const std::vector<Driver*>& drivers, const Probe& probe,
                std::vector<Driver*>& out);
    // Keeps the ranking just made from the drivers into out.
    void Keep(const Settings& settings, const std::vector<Driver*>& drivers, Probe&& probe,
              const std::vector<Driver*>& out);
    void Clear();

    size_t GetKeptCount() const { return m_entries.size(); }
    // Rankings answered from the cache so far.
    size_t GetReplayCount() const { return m_replays; }

private:
    struct DriverState
    {
        uint32_t overallTime = 0;
        uint32_t overallFastest = 0;
        uint16_t overallLaps = 0;
        bool improved = false;
        uint32_t consecTime = 0;
    };

    struct KeptPoints
    {
        uint32_t at = 0;
        uint16_t unsorted = 0;
        uint16_t sorted = 0;
        uint16_t countedTotal = 0;
        uint16_t total = 0;
        ComparePointsFunction compare = nullptr;
    };

    struct Entry
    {
        Settings settings;
        uint64_t hash = 0;
        // The change count up to which every result the ranking reads is known unchanged.
        uint64_t seen = 0;
        std::vector<Driver*> drivers;
        std::vector<DriverInputs> inputs;
        std::vector<DriverState> states;
        // The tie marks of the range, one row per driver.
        std::vector<uint8_t> marks;
        // Each driver's points record, its lists in pointValues from pointsAt: the unsorted
        // points, then the sorted ones. Empty for a ranking without points. Where every value
        // of the ranking is below 256 (positions in a race or class), they lie in narrowValues
        // instead, at half the room.
        std::vector<KeptPoints> points;
        std::vector<uint16_t> pointValues;
        std::vector<uint8_t> narrowValues;
        std::vector<uint32_t> order;
    };

    Entry* FindEntry(const Settings& settings, const std::vector<Driver*>& drivers, uint64_t hash);
    static bool ResultsUnchanged(const Entry& entry, uint64_t changeCount);

    std::vector<Entry> m_entries;
    std::unordered_multimap<uint64_t, size_t> m_byHash;
    // The rankings asked for once and not kept, by hash.
    std::unordered_set<uint64_t> m_askedOnce;
    size_t m_keptDrivers = 0;
    size_t m_replays = 0;
};
