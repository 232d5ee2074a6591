#pragma once
// The three numbers that rank a car: counted laps, total time and fastest lap (hundredths).
// Every ranking of the system reduces to the comparisons here: 1 this ahead, 0 other ahead,
// 2 level; a time of 0 means none and ranks behind any non-zero time.
#include "Model/DriverCompareType.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t cResultTextSize = 80;

// 1 when a beats b (a non-zero lower time, or any non-zero time against 0), 2 when equal.
// Inline, as every ranking makes this comparison many times over.
inline uint8_t CompareLowerTime(uint32_t a, uint32_t b)
{
    if (a != 0 && (a < b || b == 0))
        return cCompareFirstAhead;
    if (a == b)
        return cCompareLevel;
    return cCompareSecondAhead;
}

class BasicResult
{
public:
    BasicResult() = default;
    BasicResult(const BasicResult&) = default;
    BasicResult& operator=(const BasicResult&) = default;
    virtual ~BasicResult() = default;

    // "%2i / %1.2f": laps, then seconds with two decimals; the buffer holds cResultTextSize.
    virtual void Format(char* text) const;
    virtual std::string ToString() const;
    virtual uint8_t Compare(const BasicResult* other, uint8_t compareType) const;
    // Each setter answers whether the value changed.
    virtual bool SetLaps(uint16_t laps);
    virtual bool SetTime(uint32_t time);
    virtual bool SetFastestLap(uint32_t fastestLap);
    // Wrap-around arithmetic, through the setters.
    virtual void AddTime(uint32_t n);
    virtual void AddLaps(uint16_t n);
    // Never below 0 laps.
    virtual void SubtractLaps(uint16_t n);

    void Clear();
    void SetValues(uint32_t time, uint16_t laps, uint32_t fastestLap);
    uint32_t GetTime() const { return m_time; }
    uint16_t GetLaps() const { return m_laps; }
    // 0 whenever there are no laps.
    uint32_t GetFastestLap() const { return m_laps == 0 ? 0 : m_fastestLap; }
    bool HasNoLaps() const { return m_laps == 0; }
    bool IsZero() const { return m_time == 0 && m_laps == 0 && m_fastestLap == 0; }
    bool HasLapsAndTime() const { return m_laps != 0 && m_time != 0; }
    // Hundredths; 0 without laps.
    float GetAverageLap() const;
    // Seconds with two decimals of the truncated average lap; "0.00" without laps or time.
    std::string GetAverageLapText() const;
    // "%2i / %i": laps, then whole seconds.
    void FormatWholeSeconds(char* text) const;
    // Laps and time summed with wrap-around; the fastest lap of a sum is 0.
    static BasicResult Add(const BasicResult& a, const BasicResult& b);
    // The result a car of that average lap would have at the end of a race of that length.
    void ProjectToRaceLength(float averageLap, uint32_t raceLength, uint32_t fastestLap);
    uint8_t CompareFastestLap(const BasicResult* other) const;
    // Laps (more first), then time (less first, none last) as one number: a lower key is ahead
    // and equal keys are level, as CompareLapsAndTime has them.
    uint64_t GetRankKey() const
    {
        uint64_t time = m_time == 0 ? (uint64_t{1} << 32) : m_time;
        return (uint64_t{0xFFFFu - m_laps} << 33) | time;
    }
    // The time and the laps a rank key was made of.
    static uint32_t TimeOfRankKey(uint64_t key)
    {
        uint64_t time = key & ((uint64_t{1} << 33) - 1);
        return time == (uint64_t{1} << 32) ? 0 : static_cast<uint32_t>(time);
    }
    static uint16_t LapsOfRankKey(uint64_t key) { return static_cast<uint16_t>(0xFFFFu - (key >> 33)); }
    uint8_t CompareLapsAndTime(const BasicResult* other) const
    {
        if (!other)
            return cCompareFirstAhead;
        if (m_laps > other->m_laps)
            return cCompareFirstAhead;
        if (m_laps < other->m_laps)
            return cCompareSecondAhead;
        return CompareLowerTime(m_time, other->m_time);
    }

protected:
    uint32_t m_time = 0;
    uint16_t m_laps = 0;
    uint32_t m_fastestLap = 0;
};
