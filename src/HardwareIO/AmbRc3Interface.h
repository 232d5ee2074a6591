#pragma once
// Decoder type 3, "AMBrc3 & rc4": a decoder on TCP/IP (port 5403) speaking CAmbRc3Message
// records. Opening the link asks the decoder for its clock (the get-time exchange, answered
// within 3000 ms); from then on each passing is reported with its time in hundredths counted
// from that clock reading.
//
// Threads: Connect (which waits for the get-time answer with the lock released), Disconnect and
// SendRequest run on the controller's caller's thread; HandleMessage on the TCP receive thread.
// "AmbRc3Interface" guards the connected flag, the clock base and the waiting requests; a
// request is written to the port under it, and no reply handler or passing callback runs under it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>

#include "HardwareIO/AmbRc3Message.h"
#include "HardwareIO/PortEvent.h"
#include "HardwareIO/TimerInterface.h"

class Mutex;
class CAmbRc3Interface;

using AmbRc3ReplyHandler =
    std::function<void(CAmbRc3Interface* owner, const CAmbRc3Message& request, const CAmbRc3Message& reply)>;

// A request waiting for its answer.
struct CAmbRc3MessageWait
{
    CAmbRc3Message request;
    CAmbRc3Interface* owner;
    AmbRc3ReplyHandler handler;
    uint64_t id;
};

class CAmbRc3Interface : public TimerInterface
{
public:
    static constexpr uint32_t cGetTimeWaitMs = 3000;
    static constexpr uint16_t cDecoderTcpPort = 5403;

    explicit CAmbRc3Interface(IOPort* port);
    ~CAmbRc3Interface();
    CAmbRc3Interface(const CAmbRc3Interface&) = delete;
    CAmbRc3Interface& operator=(const CAmbRc3Interface&) = delete;

    bool Connect() override;
    void Disconnect() override;
    bool HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText) override;

    // Encodes the request in request form and writes it; with a handler the request waits for
    // its answer (and stops waiting when the write fails). Returns the write result.
    bool SendRequest(const CAmbRc3Message& request, AmbRc3ReplyHandler handler);

    bool IsConnected();
    uint64_t GetClockBase();
    size_t GetWaitingCount();

private:
    bool SendRequest(const CAmbRc3Message& request, AmbRc3ReplyHandler handler, uint64_t& waitId);
    bool HandlePassing(const CAmbRc3Message& message, uint64_t clockBase, const HitCallback& callback, char* errorText);
    static void OnGetTimeReply(CAmbRc3Interface* owner, const CAmbRc3Message& request, const CAmbRc3Message& reply);

    Mutex* m_pMutex;
    bool m_connected = false;
    uint64_t m_clockBase = 0;
    PortEvent m_getTimeEvent{false};
    std::list<CAmbRc3MessageWait> m_waiting;
    uint64_t m_nextWaitId = 1;
};
