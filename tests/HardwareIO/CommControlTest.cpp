/*
 * Tests serial port handling on pseudo-terminals, so no hardware is needed. The fixture maps a
 * port to one end; tests write and read at the other, while recorders keep the modem line changes
 * and the received bytes. Opens are counted per port, and one made with outputOnly false also
 * names the receiving port. Connect or a write then starts reception, which outlasts Disconnect
 * and ends with CloseDecoderPort. Failed opens must raise an exception and leave the counts as
 * they were.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CapturedTrace.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/CommControl.h"
#include "Platform/SerialDevice.h"
#include "support/PortTestSupport.h"

namespace {
// By default this port would be /dev/ttyS2, as port n maps to ttyS(n-1); the fixture points it at
// the pseudo-terminal.
constexpr uint8_t cPort = 3;

class CommControlTest : public ::testing::Test
{
protected:
    CommControlTest() : comm(portMap, lines)
    {
        // Mapped after comm was built: comm looks the path up when it opens a port, so tests can
        // still change mappings later.
        portMap.SetDevicePath(cPort, device.SlavePath());
        comm.SetReceiveCallback([this](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); });
    }

    PseudoTerminal device;
    ComPortMap portMap;
    RecordingModemLines lines;
    ChunkCollector received{true};
    // Declared last so that it is destroyed first, while the map, the lines and the collector its
    // callback writes to still exist.
    CommControl comm;
};

// While it lives, the calling thread may not open the node: its permission bits go, and root,
// whom bits do not bind, takes the filesystem identity of "nobody" on this thread only.
class RefusedNode
{
public:
    explicit RefusedNode(std::string path) : m_path(std::move(path))
    {
        struct stat info
        {
        };
        ::stat(m_path.c_str(), &info);
        // Keeps the permission bits and drops the file type, so that the destructor can hand the
        // value to chmod: 020620 becomes 0620.
        m_mode = info.st_mode & 07777;
        ::chmod(m_path.c_str(), 0);
        // This must follow the chmod, which the "nobody" identity would not be allowed to do on
        // another user's node. setfsuid returns the previous identity, kept for the destructor.
        if (::geteuid() == 0)
            m_previousFsuid = ::setfsuid(65534);
    }
    ~RefusedNode()
    {
        // The identity comes back before the mode, for the same reason: only then may the thread
        // change the node's bits again.
        if (m_previousFsuid >= 0)
            ::setfsuid(static_cast<uid_t>(m_previousFsuid));
        ::chmod(m_path.c_str(), m_mode);
    }
    // Tries a real open, because whether the refusal works depends on the user running the test.
    // Only EACCES counts, so a missing node is not taken for a refused one.
    bool Holds() const
    {
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the terminal
        // from becoming the process's controlling one.
        int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0)
            ::close(fd);
        return fd < 0 && errno == EACCES;
    }

private:
    std::string m_path;
    mode_t m_mode = 0600;
    // -1 means that the identity was not changed, so the destructor leaves it alone.
    int m_previousFsuid = -1;
};

// Turns the outcome of an open into text, so that one comparison covers both success and the exact
// message. Exceptions of other types pass through and fail the test.
std::string MessageOfOpen(CommControl& comm, uint8_t port, bool outputOnly)
{
    try {
        comm.Open(port, outputOnly);
    } catch (InvalidPortException& e) {
        return e.GetMessage();
    }
    return "no exception";
}
} // namespace

TEST(ComPortMapTest, DefaultsToTtySAndCanBeChangedPerPort)
{
    ComPortMap map;
    EXPECT_EQ(map.GetDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(map.GetDevicePath(9), "/dev/ttyS8");
    // Ports run from 1 to 9; a number outside that range has an empty path and cannot be mapped.
    EXPECT_EQ(map.GetDevicePath(0), "");
    EXPECT_EQ(map.GetDevicePath(10), "");
    EXPECT_TRUE(map.SetDevicePath(4, "/dev/ttyUSB0"));
    EXPECT_EQ(map.GetDevicePath(4), "/dev/ttyUSB0");
    EXPECT_EQ(map.GetDevicePath(5), "/dev/ttyS4");
    EXPECT_FALSE(map.SetDevicePath(10, "/dev/ttyUSB1"));
    EXPECT_FALSE(map.SetDevicePath(4, ""));
    // The refused empty path above left the mapping in place; this call is what brings back ttyS3.
    map.RestoreDefault(4);
    EXPECT_EQ(map.GetDevicePath(4), "/dev/ttyS3");
}

TEST_F(CommControlTest, BytesFromTheDeviceArriveInOrderAndCompleteInChunksOfAtMost511)
{
    comm.Open(cPort, false);
    EXPECT_EQ(comm.GetReceivingPort(), cPort);
    ASSERT_TRUE(comm.Connect(false));

    // Bursts far larger than one read, written at once.
    std::vector<uint8_t> sent = PatternBytes(5000, 11);
    device.Write(sent);
    std::vector<uint8_t> got = received.WaitFor(sent.size(), 3000);
    EXPECT_EQ(got, sent);
    // With at most 511 bytes a chunk, 5000 bytes need at least 10 chunks, since nine carry no more
    // than 4599.
    for (size_t size : received.ChunkSizes()) {
        EXPECT_GE(size, 1u);
        EXPECT_LE(size, 511u);
    }
    EXPECT_TRUE(received.AllZeroTerminated());
}

TEST_F(CommControlTest, OpeningClearsBothLinesAndTheLineOperationsDriveThem)
{
    comm.Open(cPort, true);
    const std::string& dev = device.SlavePath();
    // Take also empties the record, so the next comparison sees only the four calls made after
    // this one.
    EXPECT_EQ(lines.Take(), (std::vector<ModemLineChange>{{dev, ModemLine::Dtr, false}, {dev, ModemLine::Rts, false}}));

    EXPECT_TRUE(comm.SetDtr(cPort));
    EXPECT_TRUE(comm.SetRts(cPort));
    EXPECT_TRUE(comm.ClearRts(cPort));
    EXPECT_TRUE(comm.ClearDtr(cPort));
    EXPECT_EQ(lines.Take(), (std::vector<ModemLineChange>{{dev, ModemLine::Dtr, true},
                                                          {dev, ModemLine::Rts, true},
                                                          {dev, ModemLine::Rts, false},
                                                          {dev, ModemLine::Dtr, false}}));

    // Lines of a closed port, or of no port at all, are refused.
    EXPECT_THROW(comm.SetDtr(5), InvalidPortException);
    EXPECT_THROW(comm.ClearRts(0), InvalidPortException);
    EXPECT_THROW(comm.SetRts(10), InvalidPortException);
    comm.Close(cPort);
    EXPECT_THROW(comm.SetDtr(cPort), InvalidPortException);
}

TEST_F(CommControlTest, DecoderConnectRaisesAndDisconnectDropsRts)
{
    comm.Open(cPort, false);
    // Drops the two changes made by Open, leaving those of Connect and Disconnect to be compared.
    lines.Take();
    ASSERT_TRUE(comm.Connect(true));
    comm.Disconnect(true);
    const std::string& dev = device.SlavePath();
    EXPECT_EQ(lines.Take(), (std::vector<ModemLineChange>{{dev, ModemLine::Rts, true}, {dev, ModemLine::Rts, false}}));
    // With false, neither call may touch a modem line.
    ASSERT_TRUE(comm.Connect(false));
    comm.Disconnect(false);
    EXPECT_TRUE(lines.Take().empty());
}

TEST_F(CommControlTest, SharedPortIsOpenedOnceAndClosedWithItsLastUser)
{
    comm.Open(cPort, true); // heat board
    comm.Open(cPort, true); // start lights: the exclusive device is not opened a second time
    EXPECT_EQ(comm.GetOpenCount(cPort), 2);
    EXPECT_EQ(comm.GetReceivingPort(), 0);

    comm.Close(cPort);
    EXPECT_EQ(comm.GetOpenCount(cPort), 1);
    const std::vector<uint8_t> race{0x05};
    EXPECT_TRUE(comm.WriteCommData(race.data(), 1, cPort));
    // The byte arriving shows that the first Close lowered the count but kept the device open for
    // the other user.
    EXPECT_EQ(device.Read(1, 1000), race);

    comm.Close(cPort);
    EXPECT_EQ(comm.GetOpenCount(cPort), 0);
    EXPECT_FALSE(comm.WriteCommData(race.data(), 1, cPort));
    // The device was given up: another program could open it exclusively now.
    int fd = OpenCharacterDevice(device.SlavePath().c_str(), true, nullptr);
    EXPECT_GE(fd, 0);
    // Released before comm opens the port again below, because this exclusive hold would make that
    // open fail.
    CloseCharacterDevice(fd);

    // An extra close does not drive the count below 0, so the next user opens the device again.
    comm.Close(cPort);
    EXPECT_EQ(comm.GetOpenCount(cPort), 0);
    comm.Open(cPort, true);
    EXPECT_EQ(comm.GetOpenCount(cPort), 1);
    EXPECT_TRUE(comm.WriteCommData(race.data(), 1, cPort));
}

TEST_F(CommControlTest, PortsThatCannotBeOpenedRaiseTheSerialPortErrorAndChangeNothing)
{
    ScratchFolder folder;
    portMap.SetDevicePath(2, folder.Path() + "/no-such-device");
    EXPECT_EQ(MessageOfOpen(comm, 2, false), "Serial port 2 not found, or already in use.");
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    // The failed open asked for reception, yet it must not leave port 2 as the receiving port.
    EXPECT_EQ(comm.GetReceivingPort(), 0);

    // A regular file is no serial device.
    std::ofstream(folder.Path() + "/plain-file") << "x";
    portMap.SetDevicePath(4, folder.Path() + "/plain-file");
    EXPECT_EQ(MessageOfOpen(comm, 4, true), "Serial port 4 not found, or already in use.");

    EXPECT_EQ(MessageOfOpen(comm, 0, true), "Serial port 0 not found, or already in use.");
    EXPECT_EQ(MessageOfOpen(comm, 10, true), "Serial port 10 not found, or already in use.");
    // A number outside 1 to 9 raises here, whereas a valid port whose device is missing gives
    // false.
    EXPECT_THROW(comm.IsPortPresent(10), InvalidPortException);
    EXPECT_THROW(comm.IsPortPresent(0), InvalidPortException);

    // A device already held elsewhere is refused too.
    comm.Open(cPort, true);
    // A second map and control share no open count with comm, so the refusal has to come from the
    // device itself.
    ComPortMap otherMap;
    otherMap.SetDevicePath(7, device.SlavePath());
    RecordingModemLines otherLines;
    CommControl other(otherMap, otherLines);
    EXPECT_EQ(MessageOfOpen(other, 7, true), "Serial port 7 not found, or already in use.");
    EXPECT_EQ(other.GetOpenCount(7), 0);
}

TEST_F(CommControlTest, PresenceFollowsTheMappedDevice)
{
    ScratchFolder folder;
    EXPECT_TRUE(comm.IsPortPresent(cPort));
    portMap.SetDevicePath(1, folder.Path() + "/gone");
    EXPECT_FALSE(comm.IsPortPresent(1));
}

TEST(SerialDeviceTest, SerialCoreNodesWithoutAUartAreNotPresent)
{
    // /dev/null stands in for a /dev/ttyS node; a fake sysfs says whether a UART is behind it.
    ScratchFolder sysfs;
    // There is no type file yet, and a node without one counts as present.
    std::filesystem::create_directories(sysfs.Path() + "/class/tty/null");
    EXPECT_TRUE(IsCharacterDevicePresent("/dev/null", sysfs.Path().c_str()));
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the check reads it. The later write replaces the 0 with 4.
    std::ofstream(sysfs.Path() + "/class/tty/null/type") << "0\n";
    EXPECT_FALSE(IsCharacterDevicePresent("/dev/null", sysfs.Path().c_str()));
    std::ofstream(sysfs.Path() + "/class/tty/null/type") << "4\n";
    EXPECT_TRUE(IsCharacterDevicePresent("/dev/null", sysfs.Path().c_str()));
}

TEST_F(CommControlTest, WritingToTheReceivingPortTurnsReceptionOnBeforeConnect)
{
    comm.Open(cPort, false);
    const std::vector<uint8_t> request{'G', 'E', 'T', '\r', '\n'};
    // Without a port argument the write goes to the receiving port, and it has to start reception
    // itself as Connect is not called here.
    ASSERT_TRUE(comm.WriteCommData(request.data(), static_cast<int32_t>(request.size())));
    EXPECT_EQ(device.Read(request.size(), 1000), request);

    const std::vector<uint8_t> reply{'@', '1', '2', '\r', '\n'};
    device.Write(reply);
    EXPECT_EQ(received.WaitFor(reply.size(), 2000), reply);
}

TEST_F(CommControlTest, ReceptionOutlivesDisconnectAndStopsAtCloseDecoderPort)
{
    comm.Open(cPort, false);
    ASSERT_TRUE(comm.Connect(false));
    comm.Disconnect(false);
    EXPECT_FALSE(comm.IsConnected());

    device.Write({1, 2, 3});
    EXPECT_EQ(received.WaitFor(3, 2000).size(), 3u);

    comm.CloseDecoderPort();
    EXPECT_EQ(comm.GetReceivingPort(), 0);
    EXPECT_EQ(comm.GetOpenCount(cPort), 0);
    device.Write({4, 5, 6});
    // Asks for a fourth byte that must not come, so the wait is expected to run out. The collector
    // still holds the first three.
    EXPECT_EQ(received.WaitFor(4, 200).size(), 3u);
}

// The receive thread waits on the device; a port closed while it waits opens again at once, as a
// race's restart or a changed decoder setting does.
TEST_F(CommControlTest, APortClosedWhileItsThreadWaitsOpensAgainAtOnce)
{
    // Repeated because a thread slow to let go of the device would make only some of the
    // reopenings fail.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(MessageOfOpen(comm, cPort, false), "no exception");
        ASSERT_TRUE(comm.Connect(false));
        comm.Disconnect(false);
        comm.CloseDecoderPort();
        ASSERT_EQ(comm.GetOpenCount(cPort), 0);
    }
    EXPECT_EQ(MessageOfOpen(comm, cPort, false), "no exception");
    ASSERT_TRUE(comm.Connect(false));
    device.Write({7, 8, 9});
    EXPECT_EQ(received.WaitFor(3, 2000).size(), 3u);
    comm.Disconnect(false);
}

TEST_F(CommControlTest, ACallbackThatRaisesDoesNotStopReception)
{
    std::atomic<int> calls{0};
    std::promise<void> raised;
    comm.SetReceiveCallback([&](const uint8_t* bytes, int32_t count) {
        // Only the first call raises, since a promise can be set just once. The byte 9 is
        // therefore never collected.
        if (calls++ == 0) {
            raised.set_value();
            throw KVTException(15);
        }
        received.Add(bytes, count);
    });
    comm.Open(cPort, false);
    ASSERT_TRUE(comm.Connect(false));
    device.Write({9});
    // Waits until the first call has taken its byte. Otherwise 9, 7 and 8 could arrive as one
    // chunk and all be lost with the exception.
    raised.get_future().wait_for(std::chrono::seconds(1));
    device.Write({7, 8});
    EXPECT_EQ(received.WaitFor(2, 2000), (std::vector<uint8_t>{7, 8}));
    comm.SetReceiveCallback(nullptr); // no delivery may reach this test's locals after it
}

// Writes report an unusable port by returning false, unlike the line operations and Connect, which
// raise InvalidPortException.
TEST_F(CommControlTest, WritesToClosedOrInvalidPortsGiveFalse)
{
    const uint8_t byte = 1;
    EXPECT_FALSE(comm.WriteCommData(&byte, 1, cPort));
    EXPECT_FALSE(comm.WriteCommData(&byte, 1, 0));
    EXPECT_FALSE(comm.WriteCommData(&byte, 1, 10));
    // As the decoder's port without a receiving port.
    EXPECT_FALSE(comm.WriteCommData(&byte, 1));
    // Connect without a receiving port names port 0.
    EXPECT_THROW(comm.Connect(false), InvalidPortException);
}

TEST(CommControlLifetimeTest, DestructionStopsTheReceiveThreadPromptly)
{
    PseudoTerminal device;
    ComPortMap map;
    map.SetDevicePath(1, device.SlavePath());
    RecordingModemLines lines;
    auto start = std::chrono::steady_clock::now();
    {
        CommControl comm(map, lines);
        comm.Open(1, false);
        comm.Connect(false);
        comm.Disconnect(false);
        comm.CloseDecoderPort();
    }
    // Read after the inner block, so the time includes the destructor. A thread that had to wait
    // for device data before it noticed the stop would exceed the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(CommControlTest, APortTheUserMayNotOpenSaysWhyAndTheTraceNamesTheDevice)
{
    portMap.SetDevicePath(5, device.SlavePath());
    comm.Open(5, true); // already held: must survive the failure
    // A second device is needed because port 5 already holds the first one.
    PseudoTerminal refusedDevice;
    portMap.SetDevicePath(cPort, refusedDevice.SlavePath());
    CapturedTrace trace;
    std::string message;
    {
        RefusedNode refused(refusedDevice.SlavePath());
        // A skip returns from the test, and the destructors still restore the node and the trace
        // folder on the way out.
        if (!refused.Holds())
            GTEST_SKIP() << "this user cannot be refused a node";
        message = MessageOfOpen(comm, cPort, false);
    }
    // The node's bits and the thread's identity are back by now, as the block has ended, so the
    // open further down can succeed.
    EXPECT_EQ(message, "Serial port 3 not found, or already in use. You may not open " + refusedDevice.SlavePath() +
                           ": add your user to the dialout group.");
    EXPECT_EQ(comm.GetOpenCount(cPort), 0);
    EXPECT_EQ(comm.GetReceivingPort(), 0);
    EXPECT_EQ(comm.GetOpenCount(5), 1);
    EXPECT_TRUE(comm.SetDtr(5));

    std::string text = trace.Text();
    // The trace gives the COM name, the device path and the system's reason; 13 is EACCES on
    // Linux.
    EXPECT_NE(text.find("Could not open COM3 (" + refusedDevice.SlavePath() + "): Permission denied (error 13)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("dialout"), std::string::npos);

    // Once allowed, the same port opens and receives.
    comm.Open(cPort, false);
    ASSERT_TRUE(comm.Connect(false));
    refusedDevice.Write({1, 2});
    EXPECT_EQ(received.WaitFor(2, 2000), (std::vector<uint8_t>{1, 2}));
}
