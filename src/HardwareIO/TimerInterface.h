#pragma once
// The abstract decoder protocol: how a message of the decoder begins and ends, how long it may
// be, how to parse it, and how to open and close the timing link. The timing-hardware controller
// frames the received bytes with the markers and hands each message to HandleMessage.
//
// Threads: HandleMessage runs on the port's receive thread and reports passings there; Initialise,
// Connect and Disconnect run on the controller's caller's thread, with the controller's lock
// released while Initialise and Connect wait for the decoder (its replies arrive through
// HandleMessage). The port is set by the controller under its lock while no link is open.
#include <cstdint>
#include <functional>

class IOPort;

// One passing: (source, transponder, time in hundredths, flags * 256 + strength in percent).
using HitCallback = std::function<void(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags)>;

constexpr uint8_t cHitSourceDecoder = 2;
constexpr uint8_t cHitNoFlags = 255;
// Size of the error-text buffer that HandleMessage fills on a bad message.
constexpr size_t cTimerErrorTextSize = 1000;

struct HitRecord
{
    explicit HitRecord(uint8_t hitSource) : source(hitSource) {}
    uint8_t source;
    int32_t transponder = 0;
    uint32_t time = 0;
    uint8_t strength = 0;
    uint8_t flags = cHitNoFlags;

    uint16_t StrengthAndFlags() const { return static_cast<uint16_t>(flags * 256 + strength); }
    // Nothing for an empty callback.
    void Report(const HitCallback& callback) const
    {
        if (callback)
            callback(source, transponder, time, StrengthAndFlags());
    }
};

class TimerInterface
{
public:
    static constexpr size_t cMarkerSize = 16;

    TimerInterface(IOPort* port, const char* startMarker, const char* endMarker, int16_t maxMessageLength);

    // Opens the timing link; from then on the decoder's passings are reported.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // Prepares the decoder before the link is opened.
    virtual bool Initialise() { return true; }
    // Parses one framed message (start marker to end marker inclusive) and reports its passings.
    // On a bad message writes the reason into errorText (cTimerErrorTextSize characters) and
    // returns false; never raises.
    virtual bool HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText) = 0;

    // The first position from which the whole marker matches, or null.
    const uint8_t* FindMessageStart(const uint8_t* bytes, int32_t count) const;
    const uint8_t* FindMessageEnd(const uint8_t* bytes, int32_t count) const;

    uint16_t GetMaxMessageLength() const { return static_cast<uint16_t>(m_maxMessageLength); }
    const char* GetStartString() const { return startString; }
    const char* GetEndString() const { return endString; }
    IOPort* GetPort() const { return m_pPort; }
    void SetPort(IOPort* port) { m_pPort = port; }

protected:
    // Interfaces are owned and deleted through their own types.
    ~TimerInterface() = default;

    int16_t m_maxMessageLength;
    char startString[cMarkerSize] = {};
    char endString[cMarkerSize] = {};
    IOPort* m_pPort;
};

// Writes a printf-style reason into an error-text buffer of cTimerErrorTextSize characters.
void SetTimerErrorText(char* errorText, const char* format, ...) __attribute__((format(printf, 2, 3)));
