#pragma once
// Names a race by its class group and final rank rather than by its place in the race table,
// so that a sequence stays right when the table is reordered. The round byte is the round
// within the current round type, or the leg of a final. 255 in any byte means none.
#include <cstdint>

class BinaryReader;
class BinaryWriter;

class RaceSequenceRaceId
{
public:
    static constexpr uint8_t cNone = 255;

    RaceSequenceRaceId() = default;
    RaceSequenceRaceId(uint8_t classGroup, uint8_t finalRank, uint8_t round)
        : m_classGroup(classGroup), m_finalRank(finalRank), m_round(round)
    {
    }

    void Set(uint8_t classGroup, uint8_t finalRank, uint8_t round)
    {
        m_classGroup = classGroup;
        m_finalRank = finalRank;
        m_round = round;
    }
    uint8_t GetClassGroup() const { return m_classGroup; }
    uint8_t GetFinalRank() const { return m_finalRank; }
    uint8_t GetRound() const { return m_round; }
    // The round is not looked at.
    bool IsValid() const { return m_classGroup != cNone && m_finalRank != cNone; }
    bool operator==(const RaceSequenceRaceId& other) const = default;

    // Block: u32 size 7 (counting itself), class group, final rank, round. Load reads each byte
    // only while inside the stored size, keeps the others and returns the stored size.
    static uint32_t GetSaveSize() { return 7; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    uint8_t m_classGroup = cNone;
    uint8_t m_finalRank = cNone;
    uint8_t m_round = cNone;
};
