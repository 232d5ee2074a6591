/*
 * Turns a race length between typed text, display text and its four stored bytes, and checks it
 * against the allowed ranges. The kind byte decides how the value is read: 0 means seconds, and
 * the checks, the text and the storage treat other kinds as laps. Parse and Load accept lengths
 * outside the limits, so an owner must ask IsValid and may then raise the exception defined at the
 * end.
 */
#include "Model/RaceDuration.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Leading blanks, an optional sign and digits, like atoi but saturating.
int ReadLeadingInteger(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        // Clamping after each digit keeps the value small enough that the next multiplication by
        // ten cannot overflow, however long the text is.
        if (value > INT_MAX)
            value = INT_MAX;
        ++text;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

void RaceDuration::Clear()
{
    m_kind = 0;
    m_value = 0;
}

void RaceDuration::SetSeconds(uint32_t seconds)
{
    m_kind = 0;
    m_value = seconds;
}

void RaceDuration::SetLaps(uint16_t laps)
{
    m_kind = 1;
    m_value = laps;
}

bool RaceDuration::IsSet() const
{
    if (m_kind == 0)
        return m_value != 0;
    if (m_kind == 1)
        return GetLaps() != 0;
    // Load takes the kind byte as it comes, so kinds above 1 can occur; they count as set whatever
    // their value.
    return true;
}

bool RaceDuration::IsValid() const
{
    if (m_kind == 0)
        return m_value == 0 || (m_value >= 30 && m_value <= 86400);
    uint16_t laps = GetLaps();
    return laps == 0 || (laps >= 5 && laps <= 15000);
}

bool RaceDuration::operator!=(const RaceDuration& other) const
{
    if (m_kind != other.m_kind)
        return true;
    if (m_kind == 0)
        return m_value != other.m_value;
    if (m_kind == 1)
        return GetLaps() != other.GetLaps();
    return false;
}

void RaceDuration::Parse(const char* text)
{
    const char* source = text ? text : "";
    // The letter alone selects laps: "50 laps" gives 50, and "laps" without a number gives 0,
    // which means not set.
    if (std::strpbrk(source, "lL")) {
        SetLaps(static_cast<uint16_t>(ReadLeadingInteger(source)));
    } else {
        int seconds = ParseDuration(source, 240, 2);
        // A negative answer from ParseDuration becomes 0, so such text leaves the length not set.
        SetSeconds(seconds < 0 ? 0 : static_cast<uint32_t>(seconds));
    }
}

void RaceDuration::Format(char* text) const
{
    if (!text)
        return;
    if (m_kind != 0) {
        std::snprintf(text, cTextSize, "%i laps", static_cast<int>(GetLaps()));
    } else {
        int seconds = m_value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(m_value);
        SecondsToText(text, seconds, 1, true);
    }
}

std::string RaceDuration::ToString() const
{
    char text[cTextSize] = {};
    Format(text);
    return text;
}

void RaceDuration::Save(BinaryWriter& writer) const
{
    // Without the cap, a time of 16777216 seconds would lose its top bit in the three bytes and be
    // stored as 0, not set.
    uint32_t value = m_kind != 0 ? GetLaps() : (m_value > cMaxStoredValue ? cMaxStoredValue : m_value);
    writer.WriteU8(static_cast<uint8_t>(value));
    writer.WriteU8(static_cast<uint8_t>(value >> 8));
    writer.WriteU8(static_cast<uint8_t>(value >> 16));
    writer.WriteU8(m_kind);
}

uint32_t RaceDuration::Load(BinaryReader& reader)
{
    uint32_t value = reader.ReadU8();
    value |= static_cast<uint32_t>(reader.ReadU8()) << 8;
    value |= static_cast<uint32_t>(reader.ReadU8()) << 16;
    m_kind = reader.ReadU8();
    // Laps use only the low 16 bits, so the third byte is dropped here and GetSeconds and GetLaps
    // agree on the value of a lap race.
    m_value = m_kind != 0 ? (value & 0xFFFF) : value;
    return 4;
}

InvalidRaceDurationException::InvalidRaceDurationException(const RaceDuration& duration)
    : KVTException(43), m_durationText(duration.ToString())
{
}

void InvalidRaceDurationException::GetText(char* text)
{
    if (!text)
        return;
    SafeStringCopy(text, (m_durationText + " is not a valid race duration.").c_str(), cExceptionTextSize);
}
