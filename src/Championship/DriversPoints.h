#pragma once
// One archive member's entry in a championship table: the points of each of the 50
// championship rounds, those rounds ordered best to worst (the counted rounds are the first k
// of that order), and the tie mark that the standings give entries left level. Changes are
// reported through one class-wide callback (false = changed, true = stored).
#include <cstdint>
#include <functional>
#include <vector>

class BinaryReader;
class BinaryWriter;

constexpr uint8_t cMaxChampRounds = 50;

class DriversPoints
{
public:
    struct BwPointsEntry
    {
        uint8_t round;
        uint16_t points;
    };
    using ChangeCallback = std::function<void(bool stored)>;

    DriversPoints() = default;
    // A member's new entry: 50 rounds at 0 points, already ordered; nothing is notified.
    explicit DriversPoints(int16_t number);

    void SetMemberNumber(int16_t number);
    int16_t GetMemberNumber() const { return m_number; }
    // round < 50; an unchanged value is ignored.
    void SetPoints(uint8_t round, uint16_t points);
    void AddPoints(uint8_t round, uint16_t points);
    // With the flag: the points of the n-th best round; without: of round n (0 above 49).
    uint16_t GetPoints(uint8_t n, bool bestToWorst) const;
    bool IsRoundCounted(uint8_t n, uint8_t roundsToCount, bool bestToWorst) const;
    uint8_t GetRoundsScored() const;
    uint16_t GetCountedPoints(uint8_t roundsToCount) const;
    // Whole percent of the most that the scored rounds (at most k) could have given.
    uint8_t GetAbility(uint8_t roundsToCount, uint16_t maxPointsPerRound) const;

    // Standings: more counted points first, then the tie break (1 Countback, 2 Best Points).
    bool IsAheadOf(DriversPoints& other, uint8_t roundsToCount, uint8_t tieBreak);
    bool WinsTieBreak(DriversPoints& other, uint8_t roundsToCount, uint8_t tieBreak);
    void MarkTie(DriversPoints& other);
    uint8_t GetTieMark() const { return m_tieMark; }
    void SetTieMark(uint8_t mark) { m_tieMark = mark; }
    // The tie-mark counter shared by every entry; each standings computation starts it at 0.
    static void ResetTieCounter();

    // Record: u32 104, i16 number, u16 50, u16 points[50].
    static uint32_t GetSavedSize() { return 104; }
    void Save(BinaryWriter& writer) const;
    // Returns the record's count.
    uint32_t Load(BinaryReader& reader);

    static void SetChangeCallback(ChangeCallback callback);

private:
    void RebuildBestToWorst();
    static void Notify(bool stored);

    int16_t m_number = 0;
    uint16_t m_points[cMaxChampRounds] = {};
    std::vector<BwPointsEntry> m_bestToWorst;
    uint8_t m_tieMark = 0;
};
