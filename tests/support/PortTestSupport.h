#pragma once
// Test peers for the ports: a pseudo-terminal standing in for a serial device, a collector for
// received chunks, a recorder for modem lines and a scratch folder.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ModemLines.h"

// A pseudo-terminal; the port under test opens SlavePath(), the test plays the device on the master.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    const std::string& SlavePath() const { return m_slavePath; }
    void Write(const std::vector<uint8_t>& bytes);
    // Reads until count bytes arrived or timeoutMs passed.
    std::vector<uint8_t> Read(size_t count, int timeoutMs);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Collects the chunks handed to a receive callback.
class ChunkCollector
{
public:
    // zeroTerminated: the port promises a zero byte behind each chunk, which is then checked.
    explicit ChunkCollector(bool zeroTerminated = false) : m_checkTerminator(zeroTerminated) {}
    void Add(const uint8_t* bytes, int32_t count);
    // Waits until at least count bytes arrived or timeoutMs passed; returns all bytes so far.
    std::vector<uint8_t> WaitFor(size_t count, int timeoutMs);
    std::vector<size_t> ChunkSizes();
    bool AllZeroTerminated();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_sizes;
    bool m_checkTerminator;
    bool m_allTerminated = true;
};

struct ModemLineChange
{
    std::string device;
    ModemLine line;
    bool raise;
    bool operator==(const ModemLineChange&) const = default;
};

// A line change and the time on the installed clock (Platform/Clock.h) when it was made.
struct TimedModemLineChange
{
    ModemLineChange change;
    uint64_t timeMs;
};

class RecordingModemLines : public ModemLines
{
public:
    bool Change(int fd, ModemLine line, bool raise) override;
    std::vector<ModemLineChange> Take();
    std::vector<TimedModemLineChange> TakeTimed();

private:
    std::mutex m_lock;
    std::vector<ModemLineChange> m_changes;
    std::vector<uint64_t> m_times;
};

// A scratch folder without the trailing '/' of TempFolder.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<uint8_t> PatternBytes(size_t count, uint8_t seed);
