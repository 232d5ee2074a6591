#pragma once
// Decoder type 4, "Vostok": a serial decoder that sends AMBrc passing records and is never sent
// anything. The first passing after the link opens fixes a clock offset that makes the
// decoder's times count from the moment the link opened.
//
// Threads: Connect and Disconnect run on the controller's caller's thread, HandleMessage on the
// serial receive thread. No lock: Connect sets the link's tick and offset before the atomic
// connected flag, and the receive thread touches them only after it saw the flag set.
#include <atomic>
#include <cstdint>
#include <functional>

#include "HardwareIO/TimerInterface.h"

class AMBrcMessage;

class VostokInterface : public TimerInterface
{
public:
    explicit VostokInterface(IOPort* port);
    ~VostokInterface() = default;

    bool Connect() override;
    void Disconnect() override;
    bool HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText) override;

    bool IsConnected() const { return m_connected; }
    // Only for tests: the millisecond tick that dates the opening of the link.
    void SetTickSourceForTesting(std::function<uint32_t()> tickSource) { m_tickSource = std::move(tickSource); }

private:
    void HandlePassing(const AMBrcMessage& message, const HitCallback& callback);

    std::atomic<bool> m_connected{false};
    uint32_t m_linkTick = 0;
    bool m_offsetKnown = false;
    uint32_t m_clockOffset = 0;
    std::function<uint32_t()> m_tickSource;
};
