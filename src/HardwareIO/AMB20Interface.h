#pragma once
// Decoder type 1, "AMB System 20": a 20-car decoder on a serial port. It sends fixed-length
// ASCII lines (15-byte passings, 11-byte status lines) and is never sent anything; the link is
// controlled through the port's RTS line only.
//
// The decoder stamps passings with its time of day. The race logic counts from the opening of
// the timing link, like every other decoder: the first passing after Connect fixes an offset
// (its decoder time less the time since Connect), and later times are counted modulo one day,
// so a race running over the decoder's midnight keeps counting up.
//
// Threads: Connect and Disconnect run on the controller's caller's thread, HandleMessage on the
// serial receive thread; the flags shared between them are atomics and the link-time offset
// belongs to the receive thread once the link is open. No lock.
#include <atomic>
#include <cstdint>

#include "HardwareIO/LinkTimeBase.h"
#include "HardwareIO/PortEvent.h"
#include "HardwareIO/TimerInterface.h"

class AMB20Interface : public TimerInterface
{
public:
    static constexpr int16_t cHitLength = 15;
    static constexpr int16_t cStatusLength = 11;
    static constexpr uint32_t cConnectWaitMs = 2000;
    static constexpr int64_t cHundredthsPerDay = 24LL * 360000;

    explicit AMB20Interface(IOPort* port);
    ~AMB20Interface() = default;

    bool Connect() override;
    void Disconnect() override;
    bool HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText) override;

    bool IsConnected() const { return m_connected; }

private:
    bool HandlePassing(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText);
    uint32_t ToLinkTime(int64_t decoderTime);

    std::atomic<bool> m_connected{false};
    PortEvent m_connectedEvent{false};
    LinkTimeBase m_linkTime{"AMB20InterfaceLinkMutex"};
};
