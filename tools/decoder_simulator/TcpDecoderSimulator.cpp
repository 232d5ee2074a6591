/*
 * Plays the decoder's end of a TCP link, serving one client at a time. The constructor opens the
 * listener and starts a thread in Run, which accepts, reads requests, answers get-time and closes
 * the socket when the link ends, while callers push passings through Send from their own threads.
 * m_lock guards m_client and m_pending between them; the counters and flags are atomic. Run alone
 * assigns m_client after construction, so DropClient and the client waits poll for its change.
 */
#include "TcpDecoderSimulator.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace decsim {
TcpDecoderSimulator::TcpDecoderSimulator(const std::string& address, uint16_t port, uint64_t clock) : m_clock(clock)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Lets bind succeed while connections of an earlier run on this port still linger in
        // TIME_WAIT.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 && ::listen(fd, 4) == 0) {
            m_listener = fd;
            break;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Started last because Run reads m_listener without the lock. If the port stayed taken,
    // m_listener is still -1 and Run returns at once.
    m_thread = std::thread([this] { Run(); });
}

TcpDecoderSimulator::~TcpDecoderSimulator()
{
    // The flag must be set before the join. Run sees it after its current pass, whose polls last
    // at most 5 ms each.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_client >= 0) // the serving thread is gone: nobody else touches the socket now
        ::close(m_client);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool TcpDecoderSimulator::HasClient()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_client >= 0;
}

bool TcpDecoderSimulator::WaitForClient(int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HasClient())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Checks before looking at the deadline, so a timeout of 0 still returns true when no client is
// connected; WaitForClient returns false for 0 without checking.
bool TcpDecoderSimulator::WaitForNoClient(int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (HasClient()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The count runs over the simulator's whole life and is not reset by a new connection.
bool TcpDecoderSimulator::WaitForGetTimeAnswered(int count, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_getTimeAnswers >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Holds m_lock for the whole transfer, so messages from Run and from callers cannot interleave.
// The socket is non-blocking: a full send buffer gives EAGAIN and a 1 ms pause, for up to 2
// seconds in all.
bool TcpDecoderSimulator::Send(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_client < 0)
        return false;
    size_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        // May take just part of the bytes, hence the offset. MSG_NOSIGNAL turns a write to a
        // closed link into an error instead of a SIGPIPE that would end the process.
        ssize_t sent = ::send(m_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent > 0)
            done += static_cast<size_t>(sent);
        else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        else
            ::usleep(1000);
    }
    return done == bytes.size();
}

// Adds the passing's time in hundredths to the clock: with clock 0, time 150 is stamped 1500000.
Bytes TcpDecoderSimulator::EncodePassing(const ScriptedPassing& passing) const
{
    return EncodeAmbRc3Passing(static_cast<uint32_t>(passing.transponder),
                               m_clock + static_cast<uint64_t>(passing.time) * cClockUnitsPerHundredth,
                               static_cast<uint16_t>(passing.strength));
}

void TcpDecoderSimulator::PlayRace(const RaceScript& script, int gapMs)
{
    for (const ScriptedPassing& passing : script.Passings()) {
        SendPassing(passing);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
}

void TcpDecoderSimulator::DropClient()
{
    // Only shut the link down: the serving thread may be reading the socket right now, so it
    // closes it itself when the read ends, and we wait for that.
    {
        // Shutting down under the lock keeps Run from closing the descriptor in between. The lock
        // is then released, since Run needs it to reset m_client.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_client < 0)
            return;
        ::shutdown(m_client, SHUT_RDWR);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_client < 0)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void TcpDecoderSimulator::Run()
{
    while (!m_stop && m_listener >= 0) {
        int client;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            client = m_client;
        }
        if (client < 0) {
            struct pollfd poller
            {
                m_listener, POLLIN, 0
            };
            // The listener is polled only while no client is held, so a second connection waits in
            // the backlog until the first one ends.
            if (::poll(&poller, 1, 5) > 0) {
                int accepted = ::accept(m_listener, nullptr, nullptr);
                if (accepted >= 0) {
                    ::fcntl(accepted, F_SETFL, ::fcntl(accepted, F_GETFL) | O_NONBLOCK);
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_client = accepted;
                }
            }
            continue;
        }
        struct pollfd poller
        {
            client, POLLIN, 0
        };
        if (::poll(&poller, 1, 5) <= 0)
            continue;
        uint8_t buffer[512];
        ssize_t count = ::recv(client, buffer, sizeof(buffer), 0);
        // A shutdown by DropClient also ends up here, as a read of 0 bytes.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The program closed the link.
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_client == client) {
                ::close(m_client);
                m_client = -1;
                // Leftover bytes of a half-received request must not be joined to the next
                // connection's data.
                m_pending.clear();
            }
            continue;
        }
        if (count < 0)
            continue;
        std::vector<uint16_t> types;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_pending.insert(m_pending.end(), buffer, buffer + count);
            types = TakeAmbRc3RequestTypes(m_pending);
        }
        // Runs without m_lock, because Send takes it and std::mutex is not recursive.
        for (uint16_t type : types) {
            if (type != 36)
                continue;
            // Counted even when answering is switched off; the answer counter moves only after
            // Send has succeeded.
            ++m_getTimeRequests;
            if (m_answerGetTime && Send(EncodeAmbRc3GetTimeReply(m_clock)))
                ++m_getTimeAnswers;
        }
    }
}
} // namespace decsim
