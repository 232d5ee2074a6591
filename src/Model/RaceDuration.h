#pragma once
// The length of a race: a time in whole seconds or a number of laps. 0 means not set in both
// kinds. Stored as four bytes without a length prefix: a 24-bit value, then the kind.
#include "Foundation/KVTException.h"

#include <cstdint>
#include <string>

class BinaryReader;
class BinaryWriter;

class RaceDuration
{
public:
    static constexpr uint32_t cMaxStoredValue = 16777215; // 24 bits
    static constexpr size_t cTextSize = 80;

    RaceDuration() = default;
    explicit RaceDuration(const char* text) { Parse(text); }

    void Clear();
    void SetSeconds(uint32_t seconds);
    void SetLaps(uint16_t laps);
    // The kind byte: 0 time race, any other value a lap race.
    uint8_t IsInLaps() const { return m_kind; }
    uint32_t GetSeconds() const { return m_value; }
    uint16_t GetLaps() const { return static_cast<uint16_t>(m_value); }
    bool IsSet() const;
    // 0 or 30..86400 seconds; 0 or 5..15000 laps.
    bool IsValid() const;
    bool operator!=(const RaceDuration& other) const;

    // Text holding l or L is a lap race of its leading number; other text is a duration
    // ("1h30m", or a plain number: below 2 hours, below 240 minutes, else seconds).
    void Parse(const char* text);
    // "%i laps", or the duration with h, m and s units ("5m30s").
    void Format(char* text) const;
    std::string ToString() const;

    static uint32_t GetSaveSize() { return 4; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    uint8_t m_kind = 0;
    uint32_t m_value = 0; // seconds, or laps in the low 16 bits
};

// Raised by owners that take a length from the user and find it outside the limits.
class InvalidRaceDurationException : public KVTException
{
public:
    explicit InvalidRaceDurationException(const RaceDuration& duration);
    void GetText(char* text) override;

private:
    std::string m_durationText;
};
