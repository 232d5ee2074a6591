#pragma once
// The meeting's 20 races: races 0 .. race count - 1 are in use, the current race (255 none) is
// locked while it runs. Only each race's class group and final rank are stored in the file;
// the meeting places its drivers into their slots again after loading.
#include "Model/RaceTableEntry.h"

#include <cstdint>
#include <functional>

class BinaryReader;
class BinaryWriter;
class Driver;
class IRaceOrganisationMeetingQueries;

class RaceTable
{
public:
    static constexpr uint8_t cMaxRaces = 20;
    static constexpr uint8_t cNone = 255;
    using ChangeCallback = RaceTableEntry::ChangeCallback;

    explicit RaceTable(IRaceOrganisationMeetingQueries* meeting = nullptr);
    // The entries notify through this table, so it stays where it was made.
    RaceTable(const RaceTable&) = delete;
    RaceTable& operator=(const RaceTable&) = delete;

    void SetChangeCallback(ChangeCallback callback) { m_callback = std::move(callback); }
    void SetMeetingQueries(IRaceOrganisationMeetingQueries* meeting);

    uint8_t GetRaceCount() const { return m_raceCount; }
    // A copy that notifies nobody; race >= 20: InvalidValueException ("race number", race).
    RaceTableEntry GetRace(uint8_t race) const;
    // Race >= 20: InvalidRaceException (20).
    RaceTableEntry& GetEntry(uint8_t race);
    const RaceTableEntry& GetEntry(uint8_t race) const;
    uint16_t GetCarAt(uint8_t race, uint8_t slot) const;

    // Stops with code 28 at the first locked race, the races before it cleared.
    void Clear();
    // The last race with a car, plus 1.
    uint8_t CountRaces() const;
    // The lowest rank 0-19 no race of the group uses; 255 when all are.
    uint8_t GetFreeFinalRank(uint8_t classGroup) const;
    void PlaceDriver(const Driver& driver);
    void AddDriver(const Driver& driver);
    // Returns the member number that was in the slot, 0 when out of range.
    uint16_t RemoveCar(uint8_t race, uint8_t slot);
    // Race j becomes old race list[j] until the first 255; values 20-254 leave race j.
    // A locked race cannot move (code 28) and nothing is changed then.
    void Reorder(const uint8_t list[cMaxRaces]);

    void SetCurrentRace(uint8_t race);
    void ClearCurrentRace();
    bool HasCurrentRace() const { return m_currentRace != cNone; }
    uint8_t GetCurrentRace() const { return m_currentRace; }

    // Block: u32 size 2 + 2 x race count (neither this prefix nor the entries' prefixes
    // counted), u16 race count, the entry blocks of the races in use.
    uint32_t GetSaveSize() const;
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    void Notify(uint8_t what) const;
    void InstallEntryCallbacks();
    static void TestRace(uint8_t race);

    uint8_t m_raceCount = 0;
    RaceTableEntry m_races[cMaxRaces];
    uint8_t m_currentRace = cNone;
    bool m_notify = false;
    ChangeCallback m_callback;
    IRaceOrganisationMeetingQueries* m_meeting = nullptr;
};
