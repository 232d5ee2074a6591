#pragma once
// A serial decoder on a pseudo-terminal: the program opens SlavePath() as its COM port. The
// simulator answers AMBrc commands with replies, sends AMB System 20 status lines, and sends
// passings as the chosen decoder would.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DecoderProtocols.h"
#include "RaceScript.h"

namespace decsim {
enum class SerialProtocol
{
    Amb20,
    AmbRc,
    Vostok
};

struct SerialOptions
{
    int decoderId = 1;
    // AMB System 20: a status line this often (0: never).
    int statusIntervalMs = 100;
    // AMBrc: the first refuseCount commands are answered with result 0; silent answers nothing.
    int refuseCount = 0;
    bool silent = false;
    // The decoder clock at the race's first moment: time of day for AMB System 20, seconds
    // since the link opened for AMBrc, the decoder's own seconds for Vostok.
    uint32_t clockAtRaceStart = 0;
};

class SerialDecoderSimulator
{
public:
    SerialDecoderSimulator(SerialProtocol protocol, SerialOptions options = {});
    ~SerialDecoderSimulator();
    SerialDecoderSimulator(const SerialDecoderSimulator&) = delete;
    SerialDecoderSimulator& operator=(const SerialDecoderSimulator&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    void Send(const Bytes& bytes);
    // The passing as this decoder sends it, with the decoder clock at clockAtRaceStart + time.
    Bytes EncodePassing(const ScriptedPassing& passing) const;
    void SendPassing(const ScriptedPassing& passing) { Send(EncodePassing(passing)); }
    // Sends every passing, gapMs apart.
    void PlayRace(const RaceScript& script, int gapMs);
    void SetClockAtRaceStart(uint32_t clock) { m_options.clockAtRaceStart = clock; }

    // Every byte the program wrote, and the AMBrc commands among them.
    Bytes ReceivedBytes();
    std::vector<AmbRcCommand> ReceivedCommands();
    // Waits until at least count commands arrived.
    bool WaitForCommands(size_t count, int timeoutMs);

private:
    void Run();

    SerialProtocol m_protocol;
    SerialOptions m_options;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::mutex m_lock;
    Bytes m_received;
    Bytes m_pending;
    std::vector<AmbRcCommand> m_commands;
    int m_answered = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
} // namespace decsim
