#pragma once
// One points table of a championship: the archive members who scored in it, each with an entry
// of round points, in the order they joined, and an index from archive number to entry. A table
// is in use while its points for the winner is not 0. Changes are reported through one
// class-wide callback (false = changed, true = stored); the championship marks itself modified.
#include "Championship/DriversPoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BinaryReader;
class BinaryWriter;
class Driver;

constexpr uint16_t cMaxChampMembers = 4096;

class ChampTable
{
public:
    using ChangeCallback = std::function<void(bool stored)>;
    // Changes the points of one driver of the list (context, driver, points for winner, points).
    using AdjustFunction = std::function<void(const Driver& driver, int16_t pointsForWinner, uint16_t& points)>;

    ChampTable();
    ChampTable(const ChampTable&) = delete;
    ChampTable& operator=(const ChampTable&) = delete;

    void Clear();
    // 0..250; above: InvalidValueException "number of points".
    void SetPointsForWinner(uint8_t points);
    uint8_t GetPointsForWinner() const { return m_pointsForWinner; }
    bool IsInUse() const { return m_pointsForWinner != 0; }
    uint8_t GetFlag() const { return m_flag; }

    // Code 23 for a number of 4096 or more, UnknownMemberException when the archive lacks the
    // member, code 48 when the member is in the table already.
    DriversPoints& AddMember(uint16_t number);
    DriversPoints& InsertMember(uint16_t number) { return AddMember(number); }
    // Adds a missing member; null only when the index is broken (an internal check).
    DriversPoints* GetOrAddDriver(uint16_t number);
    // UnknownMemberException above 4095, code 32 when not in the table.
    DriversPoints& GetDriver(uint16_t number);
    bool HasMember(uint16_t number) const;
    void SetPoints(uint16_t number, uint8_t round, uint16_t points);
    void ClearRound(uint8_t round);
    void RemoveMember(uint16_t number);
    // Code 23 when the entry's number is above 4095 or already in the table.
    void AddDriversPoints(std::unique_ptr<DriversPoints> entry);
    size_t GetDriverCount() const { return m_drivers.size(); }
    DriversPoints& GetDriverAt(size_t index) { return *m_drivers.at(index); }
    bool HasDrivers() const { return !m_drivers.empty(); }

    // Position points from the winner's down to 1 for the list in order; see the .cpp.
    void AddRoundPoints(const std::vector<Driver*>& drivers, uint8_t round, bool extraPoint, bool noPositionPoints,
                        bool onlyDriversInRace, const AdjustFunction& adjust = nullptr);
    // The standings: counted points, then the tie break; level entries share a tie mark.
    void GetSortedDrivers(std::vector<DriversPoints*>& drivers, uint8_t roundsToCount, uint8_t tieBreak);
    uint16_t GetMaxPointsPerRound(bool both, bool tqPoint, bool aFinalPoint) const;
    uint8_t GetAbility(uint16_t number, uint8_t roundsToCount, uint16_t maxPointsPerRound) const;
    // Writes each member's ability into the archive when the member belongs to the class.
    void UpdateAbilities(uint8_t roundsToCount, bool both, bool tqPoint, bool aFinalPoint, uint8_t classIndex);

    // Record: u32 4 + 104 n, flag, points for winner, u16 n, n driver records.
    uint32_t GetSavedSize() const;
    void Save(BinaryWriter& writer) const;
    // Adds to the entries already there; returns the record's count.
    uint32_t Load(BinaryReader& reader);

    static void SetChangeCallback(ChangeCallback callback);

private:
    static void Notify(bool stored);
    void ClearEntries();
    // The position of a member's entry, or cFreeIndex.
    uint16_t PositionOf(uint16_t number) const;
    void SetPosition(uint16_t number, uint16_t position);

    uint8_t m_flag = 0;
    uint8_t m_pointsForWinner = 0;
    std::vector<std::unique_ptr<DriversPoints>> m_drivers;
    // Archive number to entry position, allocated with the first entry: the championship holds
    // 120 tables and most stay empty, so an empty one costs no index memory at all.
    std::unique_ptr<uint16_t[]> m_index;
};
