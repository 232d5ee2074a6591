/*
 * Runs the command exchange with the decoder and reports its passings. QueueMessage stores a
 * command and releases the semaphore; the send thread takes it, keeps a copy in m_pending, writes
 * it and waits on m_replyEvent. HandleMessage, on the receive thread, matches a reply to that
 * copy, completes it or queues it again, and only then sets the event. Initialise and Connect sit
 * on top of this and block on m_handshakeEvent until their command's completion sets it.
 * Initialise and Connect must therefore not be called from either of those two threads, which run
 * the completions.
 */
#include "HardwareIO/AMBrcInterface.h"

#include <chrono>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/IOPort.h"
#include "Platform/PlatformTime.h"

namespace {
// The send thread's stop is signalled; this bound only lets it see the program-wide shutdown.
constexpr uint32_t cShutdownCheckMs = 1000;

int WaitResult(bool signalled)
{
    return signalled ? 0 : cWaitTimeout;
}
} // namespace

AMBrcInterface::AMBrcInterface(IOPort* port)
    : TimerInterface(port, "\x01", "\r\n", AMBrcMessage::cMaxLength),
      m_pQueueMutex(NewMutex("AMBrcInterfaceQueueMutex", true))
{
    // Started last, once the mutex, semaphore and events that the thread uses exist.
    m_thread = CreateNamedThread("AMBrcMessageSendThread", [this] { SendMessages(); });
}

AMBrcInterface::~AMBrcInterface()
{
    // Wakes the thread whether it waits for a command or for a reply.
    m_stopThread = true;
    m_queued.release();
    m_replyEvent.Set();
    if (m_thread)
        m_thread->Join();
    // Must follow the join, because the send thread locks this mutex.
    DeleteMutex(m_pQueueMutex);
}

int AMBrcInterface::GetQueuedCount()
{
    MutexLock lock(m_pQueueMutex);
    return static_cast<int>(m_queue.size());
}

// Looks at the queue and m_sending under one lock. The send thread pops a command and sets
// m_sending under the same lock, so there is no moment at which a command in hand counts as
// neither queued nor being sent.
bool AMBrcInterface::IsIdle()
{
    MutexLock lock(m_pQueueMutex);
    return lock.IsLocked() && m_queue.empty() && !m_sending;
}

bool AMBrcInterface::WaitUntilIdle(uint32_t timeoutMs)
{
    // The send thread would be waiting for its own work to end, so it is refused at once.
    if (m_thread && m_thread->IsCurrent())
        return false;
    return m_idle.WaitUntilIdle(timeoutMs, [this] { return IsIdle(); });
}

void AMBrcInterface::QueueMessage(const AMBrcMessage& message, bool atFront)
{
    MutexLock lock(m_pQueueMutex);
    // A full queue drops the message without calling its handler. Returning before the release
    // keeps the semaphore at one permit for each stored message, within its maximum of 101.
    if (static_cast<int>(m_queue.size()) >= cMaxQueuedMessages)
        return;
    if (atFront)
        m_queue.push_front(message);
    else
        m_queue.push_back(message);
    m_queued.release();
}

void AMBrcInterface::SendMessages()
{
    while (!m_stopThread && !IsShutdownRequested()) {
        // A time-out just goes round the loop, so that the shutdown request is looked at about
        // once a second while no command comes.
        if (!m_queued.try_acquire_for(std::chrono::milliseconds(cShutdownCheckMs)) || m_stopThread)
            continue;
        AMBrcMessage message;
        {
            MutexLock lock(m_pQueueMutex);
            if (m_queue.empty())
                continue;
            message = m_queue.front();
            m_queue.pop_front();
            m_sending = true;
        }
        DebugLog("&&& AMBrcInterface::SendMessages. Sending Message");
        // Set before the bytes go out, since the reply can arrive before SendMessage returns and
        // HandleMessage ignores replies while this is false.
        m_waiting = true;
        SendMessage(message);
        DebugLog("&&& AMBrcInterface::SendMessages. Waiting for response");
        // A stop ends the wait at once; the command then fails unless its reply came first.
        const bool replied = m_replyEvent.Wait(cReplyWaitMs) && !m_stopThread;
        m_waiting = false;
        DebugLog("&&& AMBrcInterface::SendMessages. Event return code was %i", WaitResult(replied));
        if (!replied) {
            DebugLog("&&& AMBrcInterface::SendMessages. Forcing failed callback");
            // Runs the handler on this thread, unlike a reply, which runs it on the receive
            // thread. If the receive thread has already completed the command, there is no handler
            // left to take and nothing is called twice.
            CompletePending(false);
        }
        // Cleared before ItemFinished, so that a waiter woken by it finds IsIdle true when the
        // queue is empty.
        m_sending = false;
        m_idle.ItemFinished();
        PauseMs(1);
    }
}

void AMBrcInterface::SendMessage(const AMBrcMessage& message)
{
    if (!AssertCheck(m_pPort != nullptr, "pThis->m_pPort != NULL", __FILE__, __LINE__, ""))
        return;
    {
        // Stored before writing, because the receive thread may need the copy as soon as the
        // decoder has the command.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending = message;
    }
    uint8_t bytes[AMBrcMessage::cMaxLength * 4];
    int count = message.Format(bytes, sizeof(bytes));
    // A message that cannot be formatted writes nothing. If it expects a reply, the wait then
    // times out and the command is completed as failed.
    if (count > 0)
        m_pPort->WriteCommData(bytes, count);
    if (!message.ExpectsReply() && m_waiting) {
        DebugLog("&&& AMBrcInterface::SendMessage. Faking a response");
        m_replyEvent.Set();
    }
}

void AMBrcInterface::CompletePending(bool ok)
{
    // The handler runs outside the lock: it may open the port, which takes the port's own locks.
    AMBrcMessage::ReplyHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        handler = m_pending.TakeCompletion();
    }
    if (handler)
        handler(ok);
}

bool AMBrcInterface::HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText)
{
    try {
        AMBrcMessage message;
        message.Parse(bytes, length);
        // Taken from each message that parses, passings included, so later commands carry the id
        // the decoder last gave.
        m_decoderId = message.GetInt(0, 254, 0);
        if (message.GetKind() == AMBrcMessage::eKindPassing)
            HandlePassing(message, callback);
        else if (message.GetKind() == AMBrcMessage::eKindReply && m_waiting)
            HandleResponse(message);
    } catch (KVTException& e) {
        if (errorText)
            e.GetText(errorText);
        return false;
    }
    return true;
}

void AMBrcInterface::HandlePassing(const AMBrcMessage& message, const HitCallback& callback)
{
    if (!m_connected)
        return;
    HitRecord hit(cHitSourceDecoder);
    // A field outside its range throws here and HandleMessage returns false, so no partly filled
    // hit is reported. A time of 12.34 seconds becomes 1234.
    hit.transponder = message.GetInt(2, 9999999, 1000000);
    hit.time = SecondsToHundredths(message.GetReal(3, 172800.0));
    int32_t strength = message.GetInt(5, 255, 0);
    // Strength 75 gives 0.5 and so 50 percent; 150 and above give 100.
    float fraction = static_cast<float>(strength) / 150.0f;
    int percent = static_cast<int>(static_cast<double>(fraction) * 100.1);
    hit.strength = static_cast<uint8_t>(percent < 100 ? percent : 100);
    hit.flags = static_cast<uint8_t>(message.GetInt(6, 15, 0) & 1);
    hit.Report(callback);
}

void AMBrcInterface::HandleResponse(const AMBrcMessage& reply)
{
    DebugLog("&&& AMBrcInterface::HandleResponse.");
    try {
        // Zero is a refusal, any other accepted result a success. The first refusal queues the
        // command again and leaves its handler pending; a second one, seen by the resent mark,
        // completes it as failed.
        int32_t result = reply.GetInt(2, 37, 0);
        if (result != 0) {
            DebugLog("&&& AMBrcInterface::HandleResponse. Success callback");
            CompletePending(true);
        } else {
            bool resent;
            {
                std::lock_guard<std::mutex> lock(m_pendingLock);
                resent = m_pending.IsResent();
            }
            if (resent) {
                DebugLog("&&& AMBrcInterface::HandleResponse. Failed callback");
                CompletePending(false);
            } else {
                DebugLog("&&& AMBrcInterface::HandleResponse. Resending message");
                AMBrcMessage again;
                {
                    std::lock_guard<std::mutex> lock(m_pendingLock);
                    // The refusing reply has just updated m_decoderId, so the second try goes out
                    // with the id the decoder itself reported.
                    m_pending.SetInt(0, m_decoderId);
                    m_pending.SetResent();
                    again = m_pending;
                }
                QueueMessage(again, true);
            }
        }
    } catch (KVTException&) {
        DebugLog("&&& AMBrcInterface::HandleResponse. Exception thrown");
        CompletePending(false);
    }
    DebugLog("&&& AMBrcInterface::HandleResponse. Setting received event");
    // Set last: it frees the send thread to take the next command and overwrite m_pending, and by
    // now a resend already stands at the front of the queue.
    m_replyEvent.Set();
}

bool AMBrcInterface::Initialise()
{
    // A handshake left over from an earlier, timed-out exchange must not answer this one.
    m_handshakeEvent.Reset();
    AMBrcMessage message;
    message.Init(AMBrcMessage::eKindInitialise, m_decoderId, m_secondValue, [this](bool ok) { InitialisedCB(ok); });
    message.AddInt(0);
    QueueMessage(message, false);
    DebugLog("&&& AMBrcInterface::Initialise. Initialising");
    // The limit of 3000 ms equals two reply waits of 1500 ms, but commands queued earlier use up
    // part of it. After a time-out the flag is returned as it stands.
    bool signalled = m_handshakeEvent.Wait(cHandshakeWaitMs);
    AssertCheck(signalled, "retVal == WAIT_OBJECT_0", __FILE__, __LINE__, "");
    DebugLog("&&& AMBrcInterface::Initialise. RetVal = %i. Initialised = %i", WaitResult(signalled),
             m_initialised ? 1 : 0);
    return m_initialised;
}

void AMBrcInterface::InitialisedCB(bool ok)
{
    DebugLog("&&& AMBrcInterface::InitialisedCB");
    m_initialised = ok;
    DebugLog("&&& AMBrcInterface::InitialisedCB. Setting initialised event");
    m_handshakeEvent.Set();
}

bool AMBrcInterface::Connect()
{
    m_handshakeEvent.Reset();
    AMBrcMessage message;
    message.Init(AMBrcMessage::eKindOpenLink, m_decoderId, m_secondValue, [this](bool ok) { ConnectedCB(ok); });
    QueueMessage(message, false);
    DebugLog("&&& AMBrcInterface::Connect. Connecting");
    bool signalled = m_handshakeEvent.Wait(cHandshakeWaitMs);
    AssertCheck(signalled, "retVal == WAIT_OBJECT_0", __FILE__, __LINE__, "");
    DebugLog("&&& AMBrcInterface::Connect. RetVal = %i. Connected = %i", WaitResult(signalled), m_connected ? 1 : 0);
    return m_connected;
}

void AMBrcInterface::ConnectedCB(bool ok)
{
    DebugLog("&&& AMBrcInterface::ConnectedCB");
    // The port's own Connect is called only once the decoder has accepted the open-link command.
    if (AssertCheck(m_pPort != nullptr, "pThis->m_pPort != NULL", __FILE__, __LINE__, "") && ok) {
        try {
            m_pPort->Connect(false);
        } catch (KVTException&) {
        }
    }
    // Written before the event is set, so that Connect reads the new value when it wakes.
    m_connected = ok;
    DebugLog("&&& AMBrcInterface::ConnectedCB. Setting connected event");
    m_handshakeEvent.Set();
}

void AMBrcInterface::Disconnect()
{
    if (AssertCheck(m_pPort != nullptr, "pThis->m_pPort != NULL", __FILE__, __LINE__, ""))
        m_pPort->Disconnect(false);
    m_connected = false;
    m_initialised = false;
}

// Does not wait, and has no handler to tell the caller of a refusal or a time-out.
void AMBrcInterface::SetClock(int32_t seconds)
{
    AMBrcMessage message;
    message.Init(AMBrcMessage::eKindSetClock, m_decoderId, m_secondValue, nullptr);
    message.AddInt(seconds);
    QueueMessage(message, false);
}
