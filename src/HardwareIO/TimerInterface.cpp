/*
 * Finds message markers in raw received bytes and formats parse errors into the caller's buffer.
 * The constructor stores both markers, and the two search methods run the same bounded search with
 * them, so a marker cut off at the end of the data is not matched.
 */
#include "HardwareIO/TimerInterface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"

namespace {
// A match must fit whole: with 5 bytes and a 2-byte marker, last is offset 3, so the final byte is
// never tried as a start. An empty marker or too few bytes gives null.
const uint8_t* FindMarker(const uint8_t* bytes, int32_t count, const char* marker)
{
    size_t markerLength = std::strlen(marker);
    if (markerLength == 0 || count <= 0 || markerLength > static_cast<size_t>(count))
        return nullptr;
    // The first place the marker's first byte stands, then the rest of it there.
    const uint8_t* last = bytes + (static_cast<size_t>(count) - markerLength);
    const uint8_t* at = bytes;
    while (at <= last) {
        at = static_cast<const uint8_t*>(std::memchr(at, static_cast<uint8_t>(marker[0]), last - at + 1));
        if (!at)
            return nullptr;
        if (std::memcmp(at + 1, marker + 1, markerLength - 1) == 0)
            return at;
        // Step on by one only, since a match may begin inside the failed one: AAB in AAAB is found
        // at offset 1.
        ++at;
    }
    return nullptr;
}
} // namespace

TimerInterface::TimerInterface(IOPort* port, const char* startMarker, const char* endMarker, int16_t maxMessageLength)
    : m_maxMessageLength(maxMessageLength), m_pPort(port)
{
    SafeStringCopy(startString, startMarker, sizeof(startString));
    SafeStringCopy(endString, endMarker, sizeof(endString));
}

const uint8_t* TimerInterface::FindMessageStart(const uint8_t* bytes, int32_t count) const
{
    // Runs for every delivery: the checks are only called when they fail.
    bool ok = true;
    if (bytes == nullptr)
        ok = AssertCheck(false, "aDataByte != NULL", __FILE__, __LINE__, "");
    if (startString[0] == '\0')
        ok = AssertCheck(false, "startString != NULL", __FILE__, __LINE__, "");
    return ok ? FindMarker(bytes, count, startString) : nullptr;
}

const uint8_t* TimerInterface::FindMessageEnd(const uint8_t* bytes, int32_t count) const
{
    bool ok = true;
    if (bytes == nullptr)
        ok = AssertCheck(false, "aDataByte != NULL", __FILE__, __LINE__, "");
    if (endString[0] == '\0')
        ok = AssertCheck(false, "endString != NULL", __FILE__, __LINE__, "");
    return ok ? FindMarker(bytes, count, endString) : nullptr;
}

// Longer text is cut to fit, terminator included; a null buffer is ignored.
void SetTimerErrorText(char* errorText, const char* format, ...)
{
    if (!errorText)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorText, cTimerErrorTextSize, format, args);
    va_end(args);
}
