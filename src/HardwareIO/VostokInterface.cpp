/*
 * Turns the text messages of a decoder into hits timed from the opening of the link. Connect opens
 * the port and the link clock; from then until Disconnect, HandleMessage parses each message and
 * reports passings through the callback, while other valid kinds are accepted and ignored.
 * KVTExceptions become a false result, with the text in errorText if given.
 */
#include "HardwareIO/VostokInterface.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/AMBrcMessage.h"
#include "HardwareIO/IOPort.h"

namespace {
constexpr uint8_t cNotConfigured = 13;
constexpr uint8_t cInvalidAmbMessage = 35;
}

VostokInterface::VostokInterface(IOPort* port) : TimerInterface(port, "\x01", "\r\n", AMBrcMessage::cMaxLength)
{
}

bool VostokInterface::Connect()
{
    try {
        if (!m_pPort)
            throw KVTException(cNotConfigured);
        m_pPort->Connect(false);
        m_linkTime.Open();
        m_connected = true;
    } catch (KVTException&) {
    }
    return m_connected;
}

void VostokInterface::Disconnect()
{
    if (m_pPort) {
        try {
            m_pPort->Disconnect(false);
        } catch (KVTException&) {
        }
    }
    // Cleared even when the port raises, so later passings are dropped.
    m_connected = false;
}

bool VostokInterface::HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText)
{
    try {
        AMBrcMessage message;
        message.Parse(bytes, length);
        if (message.GetKind() == AMBrcMessage::eKindPassing)
            HandlePassing(message, callback);
    } catch (KVTException& e) {
        if (errorText)
            e.GetText(errorText);
        return false;
    }
    return true;
}

void VostokInterface::HandlePassing(const AMBrcMessage& message, const HitCallback& callback)
{
    // Tested before the fields are read, so a passing outside a connection counts as handled, not
    // invalid.
    if (!m_connected)
        return;
    HitRecord hit(cHitSourceDecoder);
    hit.transponder = message.GetInt(2, 9999999, 1000000);
    uint32_t decoderTime = SecondsToHundredths(message.GetReal(3, 172800.0));
    int32_t strength = message.GetInt(5, 255, 0);
    uint8_t flags = static_cast<uint8_t>(message.GetInt(6, 15, 0) & 1);
    std::optional<int64_t> linkOffset = m_linkTime.GetOffset(
        [decoderTime](uint32_t elapsed) -> int64_t { return elapsed < decoderTime ? decoderTime - elapsed : 0; });
    // Without a link offset the decoder's own time is reported. With 300 elapsed at decoder time
    // 5000, the offset is 4700 and the hit time 300.
    uint32_t offset = static_cast<uint32_t>(linkOffset.value_or(0));
    // A time before the link's opening would wrap to a huge unsigned time: not a passing of ours.
    if (decoderTime < offset)
        throw KVTException(cInvalidAmbMessage);
    hit.time = decoderTime - offset;
    float scaled = static_cast<float>(strength * 0.02);
    // The extra 0.1 keeps float rounding from truncating a percent too low: 49 gives 98.098, so
    // 98.
    int percent = static_cast<int>(static_cast<double>(scaled) * 100.1);
    // Capped before narrowing, as strength 255 gives 510, too large for a byte.
    hit.strength = static_cast<uint8_t>(percent < 100 ? percent : 100);
    hit.flags = flags;
    hit.Report(callback);
}
