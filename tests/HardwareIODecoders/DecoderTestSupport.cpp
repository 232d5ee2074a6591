/*
 * These helpers stand in for the surroundings of a decoder under test. The fake port records what
 * is written and can answer through hooks that run inside the calling function, while the hit log
 * collects passings under a lock and lets a test wait for them. The restart helper puts a decoder
 * under load from two threads at once, one feeding passings and one reopening the link.
 */
#include "DecoderTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "Debugging/DiagnosticInfo.h"
#include "HardwareIO/TimerInterface.h"

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string ToHex(const Bytes& bytes)
{
    std::string text;
    // Two digits, a space and the terminating zero.
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof(digits), "%02X ", b);
        text += digits;
    }
    // Removes the last separator; the check is needed because an empty string has nothing to pop.
    if (!text.empty())
        text.pop_back();
    return text;
}

bool FakePort::Connect(bool raiseRts)
{
    ++connectCount;
    lastRaiseRts = raiseRts;
    if (onConnect)
        onConnect();
    return true;
}

void FakePort::Disconnect(bool dropRts)
{
    ++disconnectCount;
    lastDropRts = dropRts;
}

bool FakePort::WriteCommData(const uint8_t* bytes, int32_t count)
{
    Bytes written(bytes, bytes + count);
    {
        // The lock covers only the recording. It is released before the hook runs, so a hook may
        // call Writes() without blocking on the same mutex.
        std::lock_guard<std::mutex> lock(m_lock);
        m_writes.push_back(written);
    }
    // The bytes are recorded even when the write is made to fail, but no hook answers them.
    if (failWrites)
        return false;
    if (onWrite)
        onWrite(written);
    return true;
}

std::vector<Bytes> FakePort::Writes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writes;
}

void HitLog::Add(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags)
{
    // Notified under the lock: a test may destroy the log as soon as it wakes.
    std::lock_guard<std::mutex> lock(m_lock);
    m_hits.push_back({source, transponder, time, strengthAndFlags});
    m_added.notify_all();
}

std::function<void(uint8_t, int32_t, uint32_t, uint16_t)> HitLog::Callback()
{
    // The returned function points at this log, so the log must outlive whoever holds it.
    return [this](uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags) {
        Add(source, transponder, time, strengthAndFlags);
    };
}

std::vector<Hit> HitLog::Hits()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hits;
}

size_t HitLog::Count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hits.size();
}

bool HitLog::WaitFor(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is checked before waiting, so hits that have already arrived return at once.
    // The result is false if the count is still short at the timeout.
    return m_added.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_hits.size() >= count; });
}

// Expects a passing whose correct time is 0 after each connect. Any other time counts as wrong,
// which is how a conversion with a mixed-up time base shows.
RestartRun RestartWhilePassingsArrive(TimerInterface& decoder, const Bytes& passing)
{
    std::atomic<bool> stop{false};
    std::atomic<int> converted{0};
    std::atomic<int> wrong{0};
    std::thread receiver([&] {
        auto callback = [&](uint8_t, int32_t, uint32_t time, uint16_t) {
            ++converted;
            wrong += time != 0 ? 1 : 0;
        };
        char error[cTimerErrorTextSize];
        while (!stop)
            decoder.HandleMessage(passing.data(), static_cast<int16_t>(passing.size()), callback, error);
    });
    RestartRun run;
    // Bounded by time, not by a count of restarts: on a loaded machine the receiver may get little
    // of the processor while the restarts run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Does at least 100 restarts, then goes on until 100 passings were converted or the deadline
    // has passed.
    for (int n = 0; n < 100 || (converted < 100 && std::chrono::steady_clock::now() < deadline); ++n) {
        decoder.Disconnect();
        if (!decoder.Connect()) {
            // Keeps the zero-based number of the restart that failed; the receiver is still
            // stopped and joined below.
            run.failedRestart = n;
            break;
        }
    }
    stop = true;
    // The receiver uses this function's local variables, so it must have ended before the totals
    // are read and the function returns.
    receiver.join();
    run.converted = converted.load();
    run.wrong = wrong.load();
    return run;
}
