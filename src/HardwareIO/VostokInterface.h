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

#include "HardwareIO/LinkTimeBase.h"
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

private:
    void HandlePassing(const AMBrcMessage& message, const HitCallback& callback);

    std::atomic<bool> m_connected{false};
    LinkTimeBase m_linkTime{"VostokInterfaceLinkMutex"};
};
