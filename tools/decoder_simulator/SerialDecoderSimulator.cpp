/*
 * Runs a simulated decoder behind the master end of a pseudo-terminal. A background thread reads
 * what the program writes, splits it into commands, answers them and sends status lines, while the
 * test's thread sends passings through the same descriptor. One mutex guards the received data and
 * the writes, so messages don't mix on the line. The master doesn't block, so a program that stops
 * reading can delay a sender but not hang it.
 */
#include "SerialDecoderSimulator.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace decsim {
SerialDecoderSimulator::SerialDecoderSimulator(SerialProtocol protocol, SerialOptions options)
    : m_protocol(protocol), m_options(options)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
    struct termios line
    {
    };
    ::tcgetattr(m_slave, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(m_slave, TCSANOW, &line);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The slave stays open here too, so the line never hangs up while the program reopens it.
    m_thread = std::thread([this] { Run(); });
}

SerialDecoderSimulator::~SerialDecoderSimulator()
{
    // Run sees this within one poll timeout or after the send it is busy with. The descriptors may
    // be closed only after the join, as the thread uses them until then.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_master);
    ::close(m_slave);
}

void SerialDecoderSimulator::Send(const Bytes& bytes)
{
    // Held for the whole message, so a status line or reply can't land in the middle of a passing.
    std::lock_guard<std::mutex> lock(m_lock);
    size_t done = 0;
    // When the terminal's buffer is full the write fails and is tried again a millisecond later.
    // After two seconds the rest of the message is dropped without a report.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        ssize_t written = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += static_cast<size_t>(written);
        else
            ::usleep(1000);
    }
}

Bytes SerialDecoderSimulator::EncodePassing(const ScriptedPassing& passing) const
{
    // The unit depends on the protocol: hundredths of a second for Amb20, whole seconds for the
    // others. Passing times are hundredths in both cases.
    uint32_t clock = m_options.clockAtRaceStart;
    switch (m_protocol) {
    case SerialProtocol::Amb20:
        // The decoder's clock is a time of day: it starts again at midnight.
        return EncodeAmb20Passing(passing.transponder, (clock + passing.time) % (24u * 360000u), passing.strength);
    case SerialProtocol::AmbRc:
    case SerialProtocol::Vostok:
    default:
        // A clock of 100 and a passing at 1250 give 112.5 seconds. The sum is made in floating
        // point, so a large clock doesn't overflow 32 bits.
        return EncodeAmbRcPassing(m_options.decoderId, passing.transponder, (clock * 100.0 + passing.time) / 100.0,
                                  passing.strength, passing.hits);
    }
}

// gapMs is real time between sends and has nothing to do with the lap times, so a long race can be
// played in moments. The call blocks until the last pause is over.
void SerialDecoderSimulator::PlayRace(const RaceScript& script, int gapMs)
{
    for (const ScriptedPassing& passing : script.Passings()) {
        SendPassing(passing);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
}

Bytes SerialDecoderSimulator::ReceivedBytes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

std::vector<AmbRcCommand> SerialDecoderSimulator::ReceivedCommands()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

// Looks every two milliseconds and releases the lock in between, so Run can add commands. The
// count covers everything since construction, and a timeout of zero returns false without looking.
bool SerialDecoderSimulator::WaitForCommands(size_t count, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_commands.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void SerialDecoderSimulator::Run()
{
    auto nextStatus = std::chrono::steady_clock::now();
    while (!m_stop) {
        struct pollfd poller
        {
            m_master, POLLIN, 0
        };
        // The short timeout lets the loop check the stop flag and the status time even when the
        // line is quiet.
        if (::poll(&poller, 1, 5) > 0 && (poller.revents & POLLIN)) {
            uint8_t buffer[512];
            ssize_t count = ::read(m_master, buffer, sizeof(buffer));
            if (count > 0) {
                // Gathered under the lock and sent after its release: Send takes the same mutex,
                // which can't be locked twice by one thread.
                std::vector<Bytes> replies;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_received.insert(m_received.end(), buffer, buffer + count);
                    // Kept apart from m_received because TakeAmbRcCommands removes what it has
                    // read, while m_received keeps every byte for the test.
                    m_pending.insert(m_pending.end(), buffer, buffer + count);
                    for (const AmbRcCommand& command : TakeAmbRcCommands(m_pending)) {
                        m_commands.push_back(command);
                        // The command is already recorded at this point, so tests can see commands
                        // that get no reply.
                        if (m_protocol != SerialProtocol::AmbRc || m_options.silent || command.type != '?')
                            continue;
                        int commandNumber = command.fields.size() > 2 ? static_cast<int>(command.fields[2]) : 0;
                        // With refuseCount 2, the first two commands get result 0. Later ones get
                        // their own command number back, or 1 when it is missing or zero, so that
                        // acceptance never looks like a refusal.
                        int result = m_answered++ < m_options.refuseCount ? 0 : (commandNumber ? commandNumber : 1);
                        replies.push_back(EncodeAmbRcReply(m_options.decoderId, result));
                    }
                }
                for (const Bytes& reply : replies)
                    Send(reply);
            }
        }
        if (m_protocol == SerialProtocol::Amb20 && m_options.statusIntervalMs > 0 &&
            std::chrono::steady_clock::now() >= nextStatus) {
            // Best effort: while nobody reads the line, status lines must not pile up and block.
            Bytes status = EncodeAmb20Status();
            std::lock_guard<std::mutex> lock(m_lock);
            (void)!::write(m_master, status.data(), status.size());
            // Counted from now and not from the planned time, so status lines missed during a
            // delay aren't sent in a burst.
            nextStatus = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.statusIntervalMs);
        }
    }
}
} // namespace decsim
