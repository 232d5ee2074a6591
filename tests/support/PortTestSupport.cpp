/*
 * Plays the far side of a serial port for tests and records what the port under test delivers or
 * switches. Bytes written to the pseudo-terminal's master come out at the slave path and the
 * reverse, while received chunks and modem line changes gather in recorders. Each recorder guards
 * its lists with its own mutex, so a port's thread can add while the test thread waits or takes.
 */
#include "support/PortTestSupport.h"
#include "Platform/Clock.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
    // Raw mode turns off echo, line buffering and newline translation, so binary data crosses
    // unchanged. The master is non-blocking so that a full buffer brings Write to its poll instead
    // of hanging the test.
    struct termios line
    {
    };
    ::tcgetattr(m_slave, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(m_slave, TCSANOW, &line);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    ::close(m_master);
    ::close(m_slave);
}

void PseudoTerminal::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        struct pollfd waitFor
        {
            m_master, POLLOUT, 0
        };
        // The 2 second limit applies to each wait, not to the whole write; progress starts a new
        // one.
        if (::poll(&waitFor, 1, 2000) <= 0)
            throw std::runtime_error("pseudo-terminal write stalled");
    }
}

std::vector<uint8_t> PseudoTerminal::Read(size_t count, int timeoutMs)
{
    std::vector<uint8_t> bytes;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        // Recomputed on each pass, so data arriving in pieces cannot extend the deadline. Less
        // than 1 ms left rounds down to 0 and ends the read.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            break;
        struct pollfd waitFor
        {
            m_master, POLLIN, 0
        };
        if (::poll(&waitFor, 1, left) <= 0)
            continue;
        uint8_t buffer[1024];
        // Takes whatever is there, so the result can be longer than count: asked for 10 with 50
        // waiting, it may return 50. After a time-out it is shorter.
        ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void ChunkCollector::Add(const uint8_t* bytes, int32_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        m_sizes.push_back(static_cast<size_t>(count));
        // Reads one byte past the chunk, hence only when the port promised a terminator there.
        if (m_checkTerminator && bytes[count] != 0)
            m_allTerminated = false;
        m_arrived.notify_all();
    }
}

std::vector<uint8_t> ChunkCollector::WaitFor(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_bytes.size() >= count; });
    return m_bytes;
}

std::vector<size_t> ChunkCollector::ChunkSizes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sizes;
}

bool ChunkCollector::AllZeroTerminated()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_allTerminated;
}

bool RecordingModemLines::Change(int fd, ModemLine line, bool raise)
{
    char name[256] = {};
    std::string device = ::ttyname_r(fd, name, sizeof name) == 0 ? name : "?";
    const uint64_t now = Clock::Get().GetNowMs();
    std::lock_guard<std::mutex> lock(m_lock);
    // m_changes and m_times grow and are cleared together under the lock; TakeTimed pairs them by
    // index.
    m_changes.push_back({device, line, raise});
    m_times.push_back(now);
    return true;
}

std::vector<ModemLineChange> RecordingModemLines::Take()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<ModemLineChange> changes;
    changes.swap(m_changes);
    m_times.clear();
    return changes;
}

std::vector<TimedModemLineChange> RecordingModemLines::TakeTimed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<TimedModemLineChange> changes;
    for (size_t i = 0; i < m_changes.size(); ++i)
        changes.push_back({m_changes[i], m_times[i]});
    m_changes.clear();
    m_times.clear();
    return changes;
}

ScratchFolder::ScratchFolder() : m_path(TempFolder::Make("zorvel-hwio"))
{
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::vector<uint8_t> PatternBytes(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    // The i / 251 term breaks the 256-byte repeat of i * 7, so shifted blocks show up: with seed
    // 0, index 0 gives 0 but index 256 gives 1792 + 1, which is 1 as a byte.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}
