/*
 * Changes, prints and compares the laps, time and fastest lap of a car. Adding goes through the
 * virtual setters, so a derived class that overrides them sees those changes, while Clear,
 * ProjectToRaceLength and a subtraction down to 0 write the fields directly. Times are held in
 * whole hundredths and printed by integer division. The comparisons end in the inline functions of
 * the header.
 */
#include "Model/BasicResult.h"

#include "Debugging/AssertCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void BasicResult::Format(char* text) const
{
    if (!text)
        return;
    // Whole and hundredths printed separately keep the text exact for any time.
    std::snprintf(text, cResultTextSize, "%2i / %u.%02u", static_cast<int>(m_laps), m_time / 100, m_time % 100);
}

std::string BasicResult::ToString() const
{
    char text[cResultTextSize] = {};
    Format(text);
    return text;
}

uint8_t BasicResult::Compare(const BasicResult* other, uint8_t compareType) const
{
    if (!other)
        return cCompareFirstAhead;
    if (compareType == eSortOnFastestLap)
        return CompareFastestLap(other);
    // Every ranking passes through here: the check is only called when it fails.
    if (compareType != eSortOnLapsAndTime)
        AssertCheck(false, "compare == eSortOnLapsAndTime", "BasicResult", __LINE__, "");
    return CompareLapsAndTime(other);
}

bool BasicResult::SetLaps(uint16_t laps)
{
    if (laps == m_laps)
        return false;
    m_laps = laps;
    return true;
}

bool BasicResult::SetTime(uint32_t time)
{
    if (time == m_time)
        return false;
    m_time = time;
    return true;
}

bool BasicResult::SetFastestLap(uint32_t fastestLap)
{
    if (fastestLap == m_fastestLap)
        return false;
    m_fastestLap = fastestLap;
    return true;
}

void BasicResult::AddTime(uint32_t n)
{
    SetTime(m_time + n);
}

void BasicResult::AddLaps(uint16_t n)
{
    SetLaps(static_cast<uint16_t>(m_laps + n));
}

void BasicResult::SubtractLaps(uint16_t n)
{
    // Compared before subtracting because the result would wrap below 0: 3 laps minus 5 would
    // become 65534.
    if (n >= m_laps)
        m_laps = 0;
    else
        SetLaps(static_cast<uint16_t>(m_laps - n));
}

void BasicResult::Clear()
{
    m_time = 0;
    m_laps = 0;
    m_fastestLap = 0;
}

void BasicResult::SetValues(uint32_t time, uint16_t laps, uint32_t fastestLap)
{
    SetTime(time);
    SetLaps(laps);
    SetFastestLap(fastestLap);
}

float BasicResult::GetAverageLap() const
{
    if (m_laps == 0)
        return 0.0f;
    return static_cast<float>(m_time) / static_cast<float>(m_laps);
}

std::string BasicResult::GetAverageLapText() const
{
    // 30705 over 12 laps is 2558.75, cut to 2558 and printed as "25.58".
    uint32_t average = (m_time != 0 && m_laps != 0) ? m_time / m_laps : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%02u", average / 100, average % 100);
    return text;
}

void BasicResult::FormatWholeSeconds(char* text) const
{
    if (!text)
        return;
    std::snprintf(text, cResultTextSize, "%2i / %u", static_cast<int>(m_laps), m_time / 100);
}

BasicResult BasicResult::Add(const BasicResult& a, const BasicResult& b)
{
    BasicResult sum;
    sum.m_laps = static_cast<uint16_t>(a.m_laps + b.m_laps);
    sum.m_time = a.m_time + b.m_time;
    return sum;
}

void BasicResult::ProjectToRaceLength(float averageLap, uint32_t raceLength, uint32_t fastestLap)
{
    uint16_t laps = 0;
    if (averageLap > 0.0f) {
        // Rounded up because the lap in which the time runs out still counts: a length of 30000 at
        // an average of 2558.75 is 11.72 laps, so 12 laps and a time of 30705.
        double quotient = std::ceil(static_cast<double>(raceLength) / static_cast<double>(averageLap));
        laps = static_cast<uint16_t>(static_cast<uint64_t>(quotient > 4.0e18 ? 4.0e18 : quotient));
    }
    double time = std::trunc(static_cast<double>(laps) * static_cast<double>(averageLap));
    m_laps = laps;
    // The cap comes before the cast, as converting a double beyond the range of uint32_t is
    // undefined.
    m_time = time >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(time);
    m_fastestLap = fastestLap;
}

uint8_t BasicResult::CompareFastestLap(const BasicResult* other) const
{
    if (!other)
        return cCompareFirstAhead;
    // Read through the getters, so a result without laps counts as having no fastest lap even if
    // one is stored.
    return CompareLowerTime(GetFastestLap(), other->GetFastestLap());
}
