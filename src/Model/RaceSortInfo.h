#pragma once
// How the official last chose to sort drivers into races: cars per race for each class group,
// what is sorted on, which round type, and two options. Only the race sizes are stored.
#include "Model/ResultType.h"

#include <cstdint>
#include <functional>

class BinaryReader;
class BinaryWriter;

class RaceSortInfo
{
public:
    static constexpr int cClassGroupCount = 20;
    static constexpr uint8_t cDefaultRaceSize = 10;
    static constexpr uint8_t cDefaultSortType = eResultTypeAbility;
    // 0 = changed by an edit, 1 = written to or read from a file.
    using ChangeCallback = std::function<void(uint8_t what)>;

    RaceSortInfo();

    void SetChangeCallback(ChangeCallback callback) { m_callback = std::move(callback); }
    void SetDefaults();

    // 0 for a group above 19.
    uint8_t GetRaceSize(uint8_t classGroup) const;
    // Size 1..100 ("race size"), then group 0..19 ("class group", group + 1).
    void SetRaceSize(uint8_t classGroup, uint8_t size);

    // Plain stores: no range test, no notification.
    uint8_t GetSortType() const { return m_sortType; }
    void SetSortType(uint8_t sortType) { m_sortType = sortType; }
    uint8_t GetRoundType() const { return m_roundType; }
    void SetRoundType(uint8_t roundType) { m_roundType = roundType; }
    uint8_t GetConsistentRaceSizes() const { return m_consistentRaceSizes; }
    void SetConsistentRaceSizes(uint8_t flag) { m_consistentRaceSizes = flag; }
    uint8_t GetIncludeDriversWithNoResults() const { return m_includeDriversWithNoResults; }
    void SetIncludeDriversWithNoResults(uint8_t flag) { m_includeDriversWithNoResults = flag; }

    // Block: u32 size 22 (not counting itself), u16 count 20, one size byte per class group.
    static uint32_t GetSaveSize() { return 22; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    void StoreDefaults();
    void Notify(uint8_t what) const;

    uint8_t m_raceSizes[cClassGroupCount] = {};
    uint8_t m_sortType = cDefaultSortType;
    uint8_t m_roundType = 0;
    uint8_t m_consistentRaceSizes = 1;
    uint8_t m_includeDriversWithNoResults = 0;
    ChangeCallback m_callback;
};
