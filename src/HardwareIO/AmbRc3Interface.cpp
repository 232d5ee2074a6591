/*
 * Opens a link to the decoder, fixes a zero point for its clock and turns each later passing
 * record into a HitRecord timed from that point. Connect sends the get-time request and sleeps on
 * an event until HandleMessage, on the receiving thread, finds the waiting request and runs
 * OnGetTimeReply, which stores the clock base and sets the event. Passings take the other branch
 * of HandleMessage and are dropped until Connect has raised the connected flag. Both sides share
 * the flag, the base and the list of waiting requests under one mutex, which is released before
 * handlers and callbacks run.
 */
#include "HardwareIO/AmbRc3Interface.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/Mutex.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/AmbRc3Checksum.h"
#include "HardwareIO/IOPort.h"

namespace {
// Field numbers count within one message type: 3 to 5 belong to a passing, 1 to the get-time
// reply. Each must have a row in the decoder's field table with the type its getter asks for, or
// the read fails.
constexpr uint32_t cFieldTransponder = 3;
constexpr uint32_t cFieldPassingClock = 4;
constexpr uint32_t cFieldStrength = 5;
constexpr uint32_t cFieldClockNow = 1;
// Decoder clock units in one hundredth of a second.
constexpr uint64_t cClockUnitsPerHundredth = 10000;
} // namespace

// Connect calls SendRequest while it holds the lock, so the mutex must let its holder take it
// again.
CAmbRc3Interface::CAmbRc3Interface(IOPort* port)
    : TimerInterface(port, "\x8E", "\x8F", CAmbRc3Message::cMaxRecordBytes), m_pMutex(NewMutex("AmbRc3Interface", true))
{
}

CAmbRc3Interface::~CAmbRc3Interface()
{
    DeleteMutex(m_pMutex);
}

bool CAmbRc3Interface::IsConnected()
{
    MutexLock lock(m_pMutex);
    return m_connected;
}

uint64_t CAmbRc3Interface::GetClockBase()
{
    MutexLock lock(m_pMutex);
    return m_clockBase;
}

size_t CAmbRc3Interface::GetWaitingCount()
{
    MutexLock lock(m_pMutex);
    return m_waiting.size();
}

// The wait id is dropped here, so such a caller cannot withdraw its request after a successful
// write.
bool CAmbRc3Interface::SendRequest(const CAmbRc3Message& request, AmbRc3ReplyHandler handler)
{
    uint64_t waitId = 0;
    return SendRequest(request, std::move(handler), waitId);
}

bool CAmbRc3Interface::SendRequest(const CAmbRc3Message& request, AmbRc3ReplyHandler handler, uint64_t& waitId)
{
    MutexLock lock(m_pMutex);
    uint8_t bytes[CAmbRc3Message::cMaxRecordBytes];
    int32_t count = request.Encode(true, sizeof(bytes), bytes);
    waitId = 0;
    if (handler) {
        waitId = m_nextWaitId++;
        m_waiting.push_back(CAmbRc3MessageWait{request, this, std::move(handler), waitId});
    }
    // The entry is listed before the bytes go out and the lock covers both steps, so no answer can
    // be looked up before its request is waiting. A count of 0, from a record that did not fit,
    // skips the write and counts as a failure.
    bool written = count > 0 && m_pPort && m_pPort->WriteCommData(bytes, count);
    if (!written && waitId != 0)
        m_waiting.remove_if([waitId](const CAmbRc3MessageWait& wait) { return wait.id == waitId; });
    return written;
}

bool CAmbRc3Interface::Connect()
{
    MutexLock lock(m_pMutex);
    AssertCheck(!m_connected, "!m_connected", __FILE__, __LINE__, "");
    try {
        if (!m_pPort)
            return false;
        m_pPort->Connect(false);
        // An answer to an earlier, abandoned exchange must not count for this one.
        m_getTimeEvent.Reset();
        CAmbRc3Message getTime(EAmbRc3MessageType_GetTime);
        CAmbRc3MessageField clockField(cFieldClockNow);
        // The zero only gives the field a value; request form sends its number with length 0.
        clockField.SetQWord(0);
        getTime.AddField(cFieldClockNow, clockField);
        uint64_t waitId = 0;
        if (SendRequest(getTime, OnGetTimeReply, waitId)) {
            // HandleMessage needs this lock to deliver the answer, so waiting with it held would
            // always run into the timeout.
            lock.Unlock();
            bool answered = m_getTimeEvent.Wait(cGetTimeWaitMs);
            lock.Lock();
            if (answered) {
                m_connected = true;
            } else {
                // Withdrawing the entry by its id keeps a late answer from finding it, and leaves
                // other waiting requests alone.
                m_waiting.remove_if([waitId](const CAmbRc3MessageWait& wait) { return wait.id == waitId; });
                m_pPort->Disconnect(false);
            }
        } else {
            m_pPort->Disconnect(false);
        }
    } catch (KVTException&) {
    }
    return m_connected;
}

void CAmbRc3Interface::OnGetTimeReply(CAmbRc3Interface* owner, const CAmbRc3Message&, const CAmbRc3Message& reply)
{
    AssertCheck(reply.GetType() == EAmbRc3MessageType_GetTime,
                "pResponseMessage->GetType() == EAmbRc3MessageType_GetTime", __FILE__, __LINE__, "");
    uint64_t clock = 0;
    // A reply without a readable clock leaves the event unset, so Connect gives up after its full
    // wait.
    if (owner && reply.GetQWord(cFieldClockNow, clock)) {
        {
            // The base is stored before the event is set, so Connect cannot raise the connected
            // flag while the base is still the old one.
            MutexLock lock(owner->m_pMutex);
            owner->m_clockBase = clock;
        }
        owner->m_getTimeEvent.Set();
    }
}

void CAmbRc3Interface::Disconnect()
{
    MutexLock lock(m_pMutex);
    AssertCheck(m_connected, "m_connected", __FILE__, __LINE__, "");
    if (m_pPort)
        m_pPort->Disconnect(false);
    m_connected = false;
}

bool CAmbRc3Interface::HandleMessage(const uint8_t* bytes, int16_t length, const HitCallback& callback, char* errorText)
{
    MutexLock lock(m_pMutex);
    try {
        // A negative length becomes at least 32768 in the cast, which Decode refuses as too long.
        CAmbRc3Message message;
        if (!message.Decode(bytes, static_cast<uint16_t>(length), errorText))
            return false;
        if (message.GetType() == EAmbRc3MessageType_Error) {
            SetTimerErrorText(errorText, "AMBrc3 sent us an error message");
            return false;
        }
        if (message.GetType() == EAmbRc3MessageType_Passing) {
            if (!m_connected)
                return true;
            // Copied while locked, because the passing is evaluated and reported after the unlock.
            uint64_t clockBase = m_clockBase;
            lock.Unlock();
            return HandlePassing(message, clockBase, callback, errorText);
        }
        // Answers are matched by message type alone, so of several requests of one type the oldest
        // gets the first answer. A record nobody waits for is ignored and still counts as handled.
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->request.GetType() != message.GetType())
                continue;
            // The copy keeps handler and request alive after the erase, and the list is no longer
            // touched once the lock is gone.
            CAmbRc3MessageWait wait = *it;
            m_waiting.erase(it);
            if (wait.handler) {
                lock.Unlock();
                wait.handler(wait.owner, wait.request, message);
            }
            break;
        }
    } catch (KVTException& e) {
        // This also catches a KVTException thrown by a reply handler or a passing callback.
        if (errorText)
            e.GetText(errorText);
        return false;
    }
    return true;
}

bool CAmbRc3Interface::HandlePassing(const CAmbRc3Message& message, uint64_t clockBase, const HitCallback& callback,
                                     char* errorText)
{
    uint32_t transponder = 0;
    uint64_t clock = 0;
    uint16_t strength = 0;
    // A clock before the base would wrap into a time of months: no passing of this link.
    if (!message.GetDWord(cFieldTransponder, transponder) || !message.GetQWord(cFieldPassingClock, clock) ||
        !message.GetWord(cFieldStrength, strength) || clock < clockBase) {
        SetTimerErrorText(errorText, "Invalid AMBrc3 Hit Message received");
        return false;
    }
    // With a base of 5000000 and a clock of 17345678 the difference 12345678 gives 1234, that is
    // 12.34 seconds; the rest is cut off.
    uint64_t elapsedRtcTimeDecSec = (clock - clockBase) / cClockUnitsPerHundredth;
    // Cut to 32 bits such a time would come out as a plausible but wrong lap time.
    if (!AssertCheck(elapsedRtcTimeDecSec < 0xFFFFFFFF, "elapsedRtcTimeDecSec < 0xFFFFFFFF", __FILE__, __LINE__, "")) {
        SetTimerErrorText(errorText, "Invalid AMBrc3 Hit Message received");
        return false;
    }
    HitRecord hit(cHitSourceDecoder);
    hit.transponder = static_cast<int32_t>(transponder);
    hit.time = static_cast<uint32_t>(elapsedRtcTimeDecSec);
    // A strength of 120 gives 79; from 152 upwards the result is held at 100, which also keeps it
    // within the 8-bit field.
    int percent = static_cast<int>(static_cast<float>(strength) * 0.66f);
    hit.strength = static_cast<uint8_t>(percent < 100 ? percent : 100);
    hit.Report(callback);
    return true;
}
