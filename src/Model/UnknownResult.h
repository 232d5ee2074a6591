#pragma once
// The result of a transponder that crossed the line in a race but is booked to no driver of
// it; the meeting keeps it until the transponder is assigned to a driver.
#include "Model/RaceResult.h"

#include <cstdint>

class UnknownResult : public RaceResult
{
public:
    UnknownResult(uint32_t transponder, uint8_t race, uint8_t round);

    uint32_t GetTransponder() const { return m_transponder; }
    uint8_t GetRace() const { return m_race; }
    uint8_t GetRound() const { return m_round; }

    // The own fields only: the race-result block that follows is counted by itself.
    static uint32_t GetSaveSize() { return 6; }
    // Block: u32 count 6 (its own four bytes not included), u32 transponder, u8 race, u8 round,
    // then a race-result block.
    void Save(BinaryWriter& writer) const override;
    // Returns the own count.
    uint32_t Load(BinaryReader& reader) override;

private:
    uint32_t m_transponder = 0;
    uint8_t m_race = 0;
    uint8_t m_round = 0;
};
