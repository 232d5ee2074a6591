/*
 * Runs the TCP client against a real listener on loopback, covering configuration errors, data
 * exchange, both ways of losing a link, reconnecting and connect failures. The peer accepts and
 * sends on the test's thread, while the client delivers bytes and closed reports from its receive
 * thread into a collector and atomic counters. Tests follow one order: configure, connect, accept,
 * exchange, disconnect. Waits have deadlines, so a missing event shows up as a failed check and
 * not as a hang.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Foundation/KVTException.h"
#include "HardwareIO/TcpIpClient.h"
#include "Platform/TcpSocket.h"
#include "support/PortTestSupport.h"

namespace {
using Clock = std::chrono::steady_clock;

// A decoder on loopback: listens on an ephemeral port of 127.0.0.1.
class LoopbackPeer
{
public:
    // The address is zeroed, so the bind asks for port 0 and the system picks a free one;
    // getsockname then reads back which. The backlog matters only to the test that needs a full
    // queue.
    explicit LoopbackPeer(int backlog = 4)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, backlog);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackPeer()
    {
        CloseConnection();
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }
    // Polling first bounds the wait, since accept alone would block for as long as no client came.
    // The new descriptor overwrites the old one, so close an earlier connection before accepting
    // another.
    bool Accept(int timeoutMs = 2000)
    {
        struct pollfd waitFor
        {
            m_listener, POLLIN, 0
        };
        if (::poll(&waitFor, 1, timeoutMs) <= 0)
            return false;
        m_connection = ::accept(m_listener, nullptr, nullptr);
        return m_connection >= 0;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed link into an error return; otherwise SIGPIPE
        // would end the whole test program.
        ASSERT_EQ(::send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Gathers bytes until count is reached, the time is up or the stream ends, so the result can
    // be short. It can also be longer than count, because each read takes up to 1024 bytes.
    std::vector<uint8_t> Receive(size_t count, int timeoutMs)
    {
        std::vector<uint8_t> bytes;
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count && Clock::now() < end) {
            struct pollfd waitFor
            {
                m_connection, POLLIN, 0
            };
            // Short polls of 20 ms bring the loop back to its deadline check even when nothing
            // arrives.
            if (::poll(&waitFor, 1, 20) <= 0)
                continue;
            uint8_t buffer[1024];
            ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    // True when the client closed its end (end of stream seen within the time).
    bool SeesEndOfStream(int timeoutMs)
    {
        struct pollfd waitFor
        {
            m_connection, POLLIN, 0
        };
        if (::poll(&waitFor, 1, timeoutMs) <= 0)
            return false;
        uint8_t byte;
        // Only a return of 0 means an orderly close. Unread data gives 1 and a reset gives -1, and
        // both count as false.
        return ::recv(m_connection, &byte, 1, 0) == 0;
    }
    void CloseConnection()
    {
        if (m_connection >= 0)
            ::close(m_connection);
        // Clearing the descriptor lets the destructor call this again without closing a number
        // that may since have been reused.
        m_connection = -1;
    }
    void ResetConnection()
    {
        // Lingering switched on with a time of zero makes close drop the link with a reset instead
        // of the normal end of stream, so the client's read fails rather than returning 0.
        struct linger hard
        {
            1, 0
        };
        ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        CloseConnection();
    }

private:
    int m_listener = -1;
    int m_connection = -1;
    uint16_t m_port = 0;
};

// A loopback port with nothing listening on it.
uint16_t UnusedLoopbackPort()
{
    // The peer is destroyed on return, which closes its listener; a connection to that port is
    // then refused.
    LoopbackPeer peer;
    return peer.Port();
}

class TcpIpClientTest : public ::testing::Test
{
protected:
    void Configure(uint16_t port)
    {
        // The callbacks capture the fixture and run on the receive thread, so they touch only the
        // collector and the atomic counters. The owner pointer passed here must come back
        // unchanged in the closed report.
        client.Configure(
            "127.0.0.1", port, this, [this](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); },
            [this](void* owner) {
                EXPECT_EQ(owner, this);
                ++closedCalls;
            },
            [this](void*, const char*) { ++errorCalls; });
    }
    // Returns at the first report or silently at the deadline; the caller must check the count
    // itself.
    void WaitForClosedCall(int timeoutMs)
    {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (closedCalls == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Declared before the client, so they outlive its receive thread.
    ChunkCollector received;
    std::atomic<int> closedCalls{0};
    std::atomic<int> errorCalls{0};
    CTcpIpClient client;
};

// Joins type code and text, as in "26: 0 is not a valid TCP/IP Port.", so that one comparison
// covers both.
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (KVTException& e) {
        return std::to_string(e.GetTypeCode()) + ": " + e.GetMessage();
    }
    return "no exception";
}
} // namespace

TEST_F(TcpIpClientTest, ConfigurationRefusesABlankAddressAndPortZero)
{
    EXPECT_EQ(MessageOf([&] { client.Configure("", 5403, nullptr, {}, {}, {}); }),
              "26: <Blank> is not a valid IP Address.");
    EXPECT_EQ(MessageOf([&] { client.Configure(nullptr, 5403, nullptr, {}, {}, {}); }),
              "26: <Blank> is not a valid IP Address.");
    EXPECT_EQ(MessageOf([&] { client.Configure("127.0.0.1", 0, nullptr, {}, {}, {}); }),
              "26: 0 is not a valid TCP/IP Port.");
}

TEST_F(TcpIpClientTest, ExchangesBytesLosesTheServerAndReconnectsWithANewNumber)
{
    LoopbackPeer peer;
    Configure(peer.Port());
    // Connect can succeed before Accept is called, because the system completes the handshake for
    // a listening socket and queues the connection.
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(peer.Accept());
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetConnectionNumber(), 1u);

    const std::vector<uint8_t> request{0x8E, 0x02, 0x1F, 0x8F};
    ASSERT_TRUE(client.WriteCommData(request.data(), static_cast<int32_t>(request.size())));
    EXPECT_EQ(peer.Receive(request.size(), 2000), request);
    std::vector<uint8_t> records = PatternBytes(3000, 3);
    peer.Send(records);
    EXPECT_EQ(received.WaitFor(records.size(), 2000), records);
    // Chunks are limited to 512 bytes, so these 3000 bytes need at least six deliveries.
    for (size_t size : received.ChunkSizes())
        EXPECT_LE(size, 512u);

    // The decoder drops the link: reported once; the client counts as connected until Disconnect.
    // A second report could only come from this link's thread, which ends after the first; the
    // count is checked again once Disconnect has waited for that thread.
    peer.CloseConnection();
    WaitForClosedCall(2000);
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(client.IsConnected());
    client.Disconnect(false);
    EXPECT_FALSE(client.IsConnected());

    // The earlier configuration is still in force, so the client can connect again without a new
    // Configure call.
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(client.GetConnectionNumber(), 2u);
    peer.Send({0x8E, 0x8F});
    // The collector keeps the bytes of the first link, so the total expected is 3000 + 2.
    EXPECT_EQ(received.WaitFor(records.size() + 2, 2000).size(), records.size() + 2);
    client.Disconnect(false);
    EXPECT_EQ(closedCalls, 1);
    EXPECT_EQ(errorCalls, 0);
}

TEST_F(TcpIpClientTest, OwnDisconnectIsNotReportedAsTheServerClosing)
{
    LoopbackPeer peer;
    Configure(peer.Port());
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(peer.Accept());
    auto start = Clock::now();
    client.Disconnect(false);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    // Confirms from the other side that the socket was really closed, not just marked as
    // disconnected.
    EXPECT_TRUE(peer.SeesEndOfStream(1000));
    // Disconnect returned once the receive thread finished, after any report it would make.
    EXPECT_EQ(closedCalls, 0);
    EXPECT_EQ(errorCalls, 0);
}

TEST_F(TcpIpClientTest, AHardResetIsReportedAsAClosedLink)
{
    LoopbackPeer peer;
    Configure(peer.Port());
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(peer.Accept());
    peer.ResetConnection();
    WaitForClosedCall(2000);
    EXPECT_EQ(closedCalls, 1);
    client.Disconnect(false);
}

TEST_F(TcpIpClientTest, DisconnectDuringTheCallbackReturnsAndTheOldThreadLeavesTheNextLinkAlone)
{
    LoopbackPeer peer;
    std::promise<void> inCallback;
    std::promise<void> release;
    // A shared future can be copied along with the callback that captures it, which a plain future
    // does not allow.
    std::shared_future<void> released = release.get_future().share();
    // Held by the old thread's copy of the callback, so it outlives the test body if need be.
    auto leftCallback = std::make_shared<std::promise<void>>();
    std::future<void> oldThreadLeft = leftCallback->get_future();
    std::atomic<int> calls{0};
    client.Configure(
        "127.0.0.1", peer.Port(), nullptr,
        [&, released, leftCallback](const uint8_t* bytes, int32_t count) {
            received.Add(bytes, count);
            // Only the first delivery blocks. The three-second limit lets the old thread go on
            // even if the test stops early and never releases it.
            if (calls++ == 0) {
                inCallback.set_value();
                released.wait_for(std::chrono::seconds(3));
                leftCallback->set_value();
            }
        },
        [&](void*) { ++closedCalls; }, {});
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(peer.Accept());
    peer.Send({1});
    // Disconnect must come while the thread is inside the callback, so the test waits for that
    // signal first.
    ASSERT_EQ(inCallback.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);

    auto start = Clock::now();
    client.Disconnect(false);
    // The callback may hold its thread for three seconds, so returning within one shows that
    // Disconnect did not wait for it to finish.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(client.IsConnected());

    // A new link while the old thread is still inside its callback.
    LoopbackPeer secondPeer;
    client.Configure(
        "127.0.0.1", secondPeer.Port(), nullptr,
        [&](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); }, [&](void*) { ++closedCalls; }, {});
    ASSERT_TRUE(client.Connect(false));
    ASSERT_TRUE(secondPeer.Accept());
    EXPECT_EQ(client.GetConnectionNumber(), 2u);
    // The old thread is let go only once the second link is up, so anything it did to the client's
    // current link would disturb the exchange below.
    release.set_value();

    secondPeer.Send({2, 3});
    // Byte 1 was stored before the old callback blocked, so it comes first; 2 and 3 come over the
    // new link.
    EXPECT_EQ(received.WaitFor(3, 2000), (std::vector<uint8_t>{1, 2, 3}));
    // The old thread must be out of the callback before the test's locals go.
    ASSERT_EQ(oldThreadLeft.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    start = Clock::now();
    client.Disconnect(false);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    // Neither link was closed by its server, so neither thread may report it, the old one
    // included.
    EXPECT_EQ(closedCalls, 0);
}

TEST_F(TcpIpClientTest, RefusedConnectionRaisesCode61)
{
    Configure(UnusedLoopbackPort());
    auto start = Clock::now();
    EXPECT_EQ(MessageOf([&] { client.Connect(false); }), "61: TCP/IP connection attempt failed.");
    // A refusal on loopback comes back at once, so the connect timeout should play no part here.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(client.IsConnected());

    // An address that is no dotted-decimal IPv4 address fails the same way.
    client.Configure("decoder.local", 5403, nullptr, {}, {}, {});
    EXPECT_EQ(MessageOf([&] { client.Connect(false); }), "61: TCP/IP connection attempt failed.");
}

TEST_F(TcpIpClientTest, ServerThatDoesNotAnswerFailsWithinTheConnectTimeOut)
{
    // A listener that never accepts, with its queue filled: further handshakes go unanswered.
    LoopbackPeer peer(0);
    std::vector<int> fillers;
    bool queueFull = false;
    // Each filler that connects takes a place in the queue and stays open to keep it. The first
    // one to time out while waiting for its handshake shows the queue is full; a failure at
    // another step does not count.
    for (int i = 0; i < 16 && !queueFull; ++i) {
        TcpConnectResult filler = ConnectTcpSocket("127.0.0.1", peer.Port(), 200);
        if (filler.fd >= 0)
            fillers.push_back(filler.fd);
        else
            queueFull = filler.failedStep == TcpConnectStep::ConnectWait;
    }
    // Closes the fillers on every way out, including the early return made by the skip below. It
    // refers to the vector, so it must be declared after it and is destroyed first.
    struct CloseFillers
    {
        std::vector<int>& fds;
        ~CloseFillers()
        {
            for (int fd : fds)
                CloseTcpSocket(fd);
        }
    } closeFillers{fillers};
    if (!queueFull)
        GTEST_SKIP() << "this kernel answers handshakes beyond the listen queue";

    Configure(peer.Port());
    client.SetConnectTimeoutMs(300);
    auto start = Clock::now();
    EXPECT_EQ(MessageOf([&] { client.Connect(false); }), "61: TCP/IP connection attempt failed.");
    auto took = Clock::now() - start;
    // The lower bound tells a real wait of about 300 ms from an immediate refusal, which would
    // raise the same message.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}
