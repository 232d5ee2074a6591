#pragma once
// Decoder type 2, "AMBrc & IRace": a decoder on a serial port or USB speaking AMBrcMessage.
// Commands (initialise, open the link, set the clock) go through a queue served by the thread
// "AMBrcMessageSendThread", one at a time, each waiting up to 1500 ms for the decoder's reply;
// a refused command is sent once more ahead of everything else. Passings are reported while the
// link is open, with the decoder's own clock (which the open-link command starts).
//
// Threads: Initialise, Connect, Disconnect and SetClock are the controller's (its caller's
// thread; Initialise and Connect wait there for the handshake); "AMBrcMessageSendThread" writes
// the commands and waits for the replies; HandleMessage runs on the port's receive thread and
// completes the pending command. "AMBrcInterfaceQueueMutex" guards m_queue; m_pendingLock guards
// m_pending and is never held while a completion runs (it may open the port); m_idle locks only
// its own count. No two of them are held together. The flags are atomics.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <semaphore>

#include "Foundation/IdleTracker.h"
#include "HardwareIO/AMBrcMessage.h"
#include "HardwareIO/PortEvent.h"
#include "HardwareIO/TimerInterface.h"
#include "Platform/PlatformThread.h"

class Mutex;

class AMBrcInterface : public TimerInterface
{
public:
    static constexpr int cMaxQueuedMessages = 100;
    static constexpr uint32_t cReplyWaitMs = 1500;
    static constexpr uint32_t cHandshakeWaitMs = 3000;

    explicit AMBrcInterface(IOPort* port);
    // Stops the send thread, which must not outlive the object.
    ~AMBrcInterface();
    AMBrcInterface(const AMBrcInterface&) = delete;
    AMBrcInterface& operator=(const AMBrcInterface&) = delete;

    bool Initialise() override;
    bool Connect() override;
    void Disconnect() override;
    bool HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText) override;

    // Queues the set-the-clock command (seconds since the race's timing started).
    void SetClock(int32_t seconds);

    bool IsConnected() const { return m_connected; }
    bool IsInitialised() const { return m_initialised; }
    int32_t GetDecoderId() const { return m_decoderId; }
    int GetQueuedCount();
    // For tests: true once no command is queued and none awaits its reply, false when that
    // has not happened within the time-out.
    bool WaitUntilIdle(uint32_t timeoutMs);

private:
    bool IsIdle();
    void QueueMessage(const AMBrcMessage& message, bool atFront);
    void SendMessages();
    void SendMessage(const AMBrcMessage& message);
    void CompletePending(bool ok);
    void HandleResponse(const AMBrcMessage& reply);
    void HandlePassing(const AMBrcMessage& message, const HitCallback& callback);
    void InitialisedCB(bool ok);
    void ConnectedCB(bool ok);

    std::atomic<int32_t> m_decoderId{1};
    int32_t m_secondValue = 0;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_initialised{false};
    Mutex* m_pQueueMutex;
    std::deque<AMBrcMessage> m_queue;
    // One more than the queue holds: the stop releases it once too.
    std::counting_semaphore<cMaxQueuedMessages + 1> m_queued{0};
    PortEvent m_replyEvent{false};
    PortEvent m_handshakeEvent{false};
    // The message last sent, shared by the send thread and the receive thread.
    std::mutex m_pendingLock;
    AMBrcMessage m_pending;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_stopThread{false};
    // Set under the queue lock as a command is taken, cleared once its exchange is over.
    std::atomic<bool> m_sending{false};
    IdleTracker m_idle;
    ThreadHandle m_thread;
};
