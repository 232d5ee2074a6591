#include "HardwareIO/TimerInterface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"

namespace {
const uint8_t* FindMarker(const uint8_t* bytes, int32_t count, const char* marker)
{
    size_t markerLength = std::strlen(marker);
    if (markerLength == 0 || count <= 0 || markerLength > static_cast<size_t>(count))
        return nullptr;
    size_t lastStart = static_cast<size_t>(count) - markerLength;
    for (size_t i = 0; i <= lastStart; ++i)
        if (std::memcmp(bytes + i, marker, markerLength) == 0)
            return bytes + i;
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
    bool ok = AssertCheck(bytes != nullptr, "aDataByte != NULL", __FILE__, __LINE__, "");
    ok = AssertCheck(startString[0] != '\0', "startString != NULL", __FILE__, __LINE__, "") && ok;
    return ok ? FindMarker(bytes, count, startString) : nullptr;
}

const uint8_t* TimerInterface::FindMessageEnd(const uint8_t* bytes, int32_t count) const
{
    bool ok = AssertCheck(bytes != nullptr, "aDataByte != NULL", __FILE__, __LINE__, "");
    ok = AssertCheck(endString[0] != '\0', "endString != NULL", __FILE__, __LINE__, "") && ok;
    return ok ? FindMarker(bytes, count, endString) : nullptr;
}

void SetTimerErrorText(char* errorText, const char* format, ...)
{
    if (!errorText)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorText, cTimerErrorTextSize, format, args);
    va_end(args);
}
