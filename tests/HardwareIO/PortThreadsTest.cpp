// The receive threads of the serial and USB ports together: independent streams stay whole and
// in order, and a port closes at once whatever its thread is waiting for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "HardwareIO/CommControl.h"
#include "HardwareIO/DeviceChangeMonitor.h"
#include "HardwareIO/USBControl.h"
#include "support/PortTestSupport.h"

namespace fs = std::filesystem;

namespace {
// A sysfs tree holding one USB decoder whose node is the given pseudo-terminal.
class OneDecoderTree
{
public:
    explicit OneDecoderTree(const std::string& node)
    {
        std::string device = m_folder.Path() + "/sys/devices/usb1/1-1";
        fs::create_directories(device + "/1-1:1.0/tty/ttyUSB0");
        fs::create_directories(m_folder.Path() + "/sys/bus/usb/devices");
        fs::create_directories(m_folder.Path() + "/dev");
        std::ofstream(device + "/product") << "AMB Decoder\n";
        std::ofstream(device + "/1-1:1.0/tty/ttyUSB0/uevent") << "DEVNAME=ttyUSB0\n";
        fs::create_directory_symlink(device, m_folder.Path() + "/sys/bus/usb/devices/1-1");
        fs::create_symlink(node, m_folder.Path() + "/dev/ttyUSB0");
    }
    UsbDeviceRoots Roots() const { return {m_folder.Path() + "/sys", m_folder.Path() + "/dev"}; }

private:
    ScratchFolder m_folder;
};

// Writes the bytes in pieces of 1 to 40 bytes, back to back, as a busy decoder does.
void WriteInPieces(PseudoTerminal& device, const std::vector<uint8_t>& bytes, unsigned seed)
{
    std::mt19937 random(seed);
    for (size_t at = 0; at < bytes.size();) {
        size_t size = std::min<size_t>(bytes.size() - at, 1 + random() % 40);
        device.Write(
            std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size)));
        at += size;
    }
}
} // namespace

TEST(PortThreadsTest, SerialAndUsbStreamsArrivingTogetherStayExact)
{
    PseudoTerminal serialDecoder;
    PseudoTerminal usbDecoder;
    ComPortMap map;
    map.SetDevicePath(2, serialDecoder.SlavePath());
    RecordingModemLines lines;
    ChunkCollector serialReceived{true};
    ChunkCollector usbReceived{true};
    CommControl comm(map, lines);
    comm.SetReceiveCallback([&](const uint8_t* bytes, int32_t count) { serialReceived.Add(bytes, count); });
    OneDecoderTree tree(usbDecoder.SlavePath());
    USBControl usb([&](const uint8_t* bytes, int32_t count) { usbReceived.Add(bytes, count); }, tree.Roots());
    comm.Open(2, false);
    ASSERT_TRUE(comm.Connect(false));
    usb.Enable();
    ASSERT_TRUE(usb.Connect(false));

    std::vector<uint8_t> serialBytes = PatternBytes(20000, 3);
    std::vector<uint8_t> usbBytes = PatternBytes(20000, 5);
    std::thread serialWriter([&] { WriteInPieces(serialDecoder, serialBytes, 1); });
    std::thread usbWriter([&] { WriteInPieces(usbDecoder, usbBytes, 2); });
    // Meanwhile the ports are written to, as the controller sends its commands.
    const uint8_t command[] = {'#', '\r', '\n'};
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(comm.WriteCommData(command, 3));
        EXPECT_TRUE(usb.WriteCommData(command, 3));
    }
    serialWriter.join();
    usbWriter.join();
    EXPECT_EQ(serialReceived.WaitFor(serialBytes.size(), 5000), serialBytes);
    EXPECT_EQ(usbReceived.WaitFor(usbBytes.size(), 5000), usbBytes);
    EXPECT_TRUE(serialReceived.AllZeroTerminated());
    EXPECT_TRUE(usbReceived.AllZeroTerminated());
    EXPECT_EQ(serialDecoder.Read(150, 2000).size(), 150u);
    EXPECT_EQ(usbDecoder.Read(150, 2000).size(), 150u);
    comm.Disconnect(false);
    usb.Disconnect(false);
    comm.SetReceiveCallback(nullptr);
}

TEST(PortThreadsTest, PortsAndTheDeviceMonitorCloseWithoutWaitingOutTheirThreadsWaits)
{
    // Each thread waits up to a quarter of a second between looks at its stop flag; five closes
    // that waited that out would take over a second.
    PseudoTerminal device;
    ComPortMap map;
    map.SetDevicePath(1, device.SlavePath());
    RecordingModemLines lines;
    OneDecoderTree tree(device.SlavePath());
    struct Case
    {
        const char* name;
        std::function<void()> openAndClose;
    };
    const Case cases[] = {
        {"serial port receiving",
         [&] {
             CommControl comm(map, lines);
             comm.Open(1, false);
             comm.Connect(false);
             comm.Disconnect(false);
         }},
        {"serial port idle", [&] { CommControl comm(map, lines); }},
        {"USB port receiving",
         [&] {
             USBControl usb([](const uint8_t*, int32_t) {}, tree.Roots());
             usb.Enable();
             usb.Connect(false);
             usb.Disconnect(false);
         }},
        {"device monitor",
         [&] {
             int ends[2];
             ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
             {
                 DeviceChangeMonitor monitor([] {}, ends[1]);
             }
             ::close(ends[0]);
         }},
    };
    for (const Case& test : cases) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            test.openAndClose();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600)) << test.name;
    }
}
