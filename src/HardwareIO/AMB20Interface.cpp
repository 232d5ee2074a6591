/*
 * Tells the decoder's lines apart by length, confirms the link by a status line and turns passings
 * into hit records. Connect opens the port and blocks until HandleMessage, on the receive thread,
 * sees a line of status length and sets the event. A passing goes on to HandlePassing, which cuts
 * out and checks the digit fields, and its time through ToLinkTime before the hit is reported.
 */
#include "HardwareIO/AMB20Interface.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/IOPort.h"

namespace {
constexpr uint8_t cAtSign = 0x40;
constexpr uint8_t cCr = 0x0D;
constexpr uint8_t cLf = 0x0A;

// A reading of 50 is full strength: 25 gives 50 percent, and 50 or more gives 100. The factor
// 100.1 makes up for products that float rounding leaves just below a whole percent, which the
// cast would cut to the one below.
uint8_t StrengthFromTwoDigits(int value)
{
    float scaled = static_cast<float>(value * 0.02);
    int percent = static_cast<int>(static_cast<double>(scaled) * 100.1);
    return static_cast<uint8_t>(percent < 100 ? percent : 100);
}
} // namespace

AMB20Interface::AMB20Interface(IOPort* port) : TimerInterface(port, "\x40", "\r\n", cHitLength)
{
}

bool AMB20Interface::Connect()
{
    if (!m_pPort)
        return false;
    DebugLog("&&& AMB20Interface::Connect. Connecting");
    // Only a status line that arrives after this point confirms the link; one that came in while
    // the link was closed says nothing about the decoder now.
    m_connectedEvent.Reset();
    // Opened ahead of the port, so that a passing arriving at once already finds a time base.
    m_linkTime.Open();
    try {
        m_pPort->Connect(true);
        bool signalled = m_connectedEvent.Wait(cConnectWaitMs);
        m_connected = signalled;
        DebugLog("&&& AMB20Interface::Connect. RetVal = %i. Connected = %i.", signalled ? 0 : 258, m_connected ? 1 : 0);
        if (!m_connected)
            m_pPort->Disconnect(true);
    } catch (KVTException&) {
    }
    return m_connected;
}

void AMB20Interface::Disconnect()
{
    if (m_pPort)
        m_pPort->Disconnect(true);
    m_connected = false;
}

bool AMB20Interface::HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText)
{
    if (length == cHitLength && bytes)
        return HandlePassing(bytes, length, callback, errorText);
    if (length == cStatusLength && bytes) {
        if (!m_connected) {
            DebugLog("&&& AMB20Interface::HandleMessage. Setting Connected Event");
            m_connectedEvent.Set();
        }
        return true;
    }
    SetTimerErrorText(errorText, "Invalid AMB20 message length");
    return false;
}

bool AMB20Interface::HandlePassing(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText)
{
    AssertCheck(length == cHitLength, "dataByteCnt == cHitLength", __FILE__, __LINE__, "");
    const char* text = reinterpret_cast<const char*>(bytes);
    int car, hours, minutes, seconds, hundredths, strength;
    try {
        // The digit pairs fill offsets 1 to 12, between the start byte at 0 and the line end at 13
        // and 14.
        car = ParseDigits(text + 1, 2);
        hours = ParseDigits(text + 3, 2);
        minutes = ParseDigits(text + 5, 2);
        seconds = ParseDigits(text + 7, 2);
        hundredths = ParseDigits(text + 9, 2);
        strength = ParseDigits(text + 11, 2);
    } catch (KVTException& e) {
        if (errorText)
            e.GetText(errorText);
        return false;
    }
    if (bytes[0] != cAtSign || bytes[13] != cCr || bytes[14] != cLf || car < 1 || car > 20 || minutes >= 60 ||
        seconds >= 60) {
        SetTimerErrorText(errorText, "Invalid AMB20 message data");
        return false;
    }
    HitRecord hit(cHitSourceDecoder);
    hit.transponder = car;
    hit.time = ToLinkTime(HmsToUnits(hours, minutes, seconds, hundredths, 100));
    hit.strength = StrengthFromTwoDigits(strength);
    hit.Report(callback);
    return true;
}

// A day is 8640000 hundredths. With an offset of 8630000, a passing at decoder time 100, just
// after midnight, becomes 100 - 8630000 + 8640000 = 10100. The day is added between the two
// remainders because % keeps the sign of a negative difference.
uint32_t AMB20Interface::ToLinkTime(int64_t decoderTime)
{
    std::optional<int64_t> offset = m_linkTime.GetOffset([decoderTime](uint32_t elapsed) {
        return ((decoderTime - elapsed) % cHundredthsPerDay + cHundredthsPerDay) % cHundredthsPerDay;
    });
    // Before the first link opened there is no time base to move onto.
    if (!offset)
        return static_cast<uint32_t>(decoderTime);
    return static_cast<uint32_t>(((decoderTime - *offset) % cHundredthsPerDay + cHundredthsPerDay) % cHundredthsPerDay);
}
