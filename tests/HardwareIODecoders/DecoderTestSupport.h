#pragma once
// Test peers for the decoder interfaces: a port that records what is written and can answer it
// at once, a collector for hits, and byte helpers.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "HardwareIO/IOPort.h"

class TimerInterface;

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
std::string ToHex(const Bytes& bytes);

class FakePort : public IOPort
{
public:
    bool Connect(bool raiseRts) override;
    void Disconnect(bool dropRts) override;
    bool WriteCommData(const uint8_t* bytes, int32_t count) override;

    std::vector<Bytes> Writes();
    // Runs inside WriteCommData / Connect, on the writer's thread: a decoder answering at once.
    std::function<void(const Bytes&)> onWrite;
    std::function<void()> onConnect;
    bool failWrites = false;
    int connectCount = 0;
    int disconnectCount = 0;
    bool lastRaiseRts = false;
    bool lastDropRts = false;

private:
    std::mutex m_lock;
    std::vector<Bytes> m_writes;
};

struct Hit
{
    uint8_t source;
    int32_t transponder;
    uint32_t time;
    uint16_t strengthAndFlags;
    bool operator==(const Hit&) const = default;
};

class HitLog
{
public:
    void Add(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags);
    // A callback that adds to this log.
    std::function<void(uint8_t, int32_t, uint32_t, uint16_t)> Callback();
    std::vector<Hit> Hits();
    size_t Count();
    bool WaitFor(size_t count, int timeoutMs);

private:
    std::mutex m_lock;
    std::condition_variable m_added;
    std::vector<Hit> m_hits;
};

// Closes and opens the decoder's link at least 100 times (more, for up to 20 s, until 100
// passings are in) while another thread keeps handing it the passing.
struct RestartRun
{
    int converted = 0;      // passings reported
    int wrong = 0;          // of them, reported with a time other than 0
    int failedRestart = -1; // the restart whose Connect failed, -1 when none did
};
RestartRun RestartWhilePassingsArrive(TimerInterface& decoder, const Bytes& passing);
