#pragma once
// The byte port beneath every decoder protocol: the serial ports, the TCP/IP client and the USB
// decoder port. Received chunks go to one PortDataCallback, called from the port's own receive
// thread in the order received; a chunk is valid only during the call.
#include <cstdint>
#include <functional>

using PortDataCallback = std::function<void(const uint8_t* bytes, int32_t count)>;

class IOPort
{
public:
    // True when the port is ready.
    virtual bool Connect(bool raiseRts) = 0;
    virtual void Disconnect(bool dropRts) = 0;
    // True when all bytes were written.
    virtual bool WriteCommData(const uint8_t* bytes, int32_t count) = 0;

protected:
    // Ports are owned and deleted through their own types, never through IOPort.
    ~IOPort() = default;
};
