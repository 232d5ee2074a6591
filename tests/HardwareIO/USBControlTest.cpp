/*
 * Runs USBControl against real pseudo-terminals that a scratch folder presents as USB serial
 * devices. A test lays out device folders, links a node name to a terminal, changes the tree, and
 * then calls CheckDevice to make the port look at it. Bytes written at the terminal pass through
 * the port's receive thread to a callback, where a collector gathers them for the test to wait on.
 * The tests of refused opens put their own directory in between and drive the retries with a
 * manual clock, waiting on counters before they look at the port's state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "CapturedTrace.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/USBControl.h"
#include "Platform/UsbDeviceScan.h"
#include "support/ManualClock.h"
#include "support/PortTestSupport.h"

namespace fs = std::filesystem;

namespace {
// A fake sysfs laid out like the kernel's: real device folders under devices/, symbolic links
// to them under bus/usb/devices/, a tty class folder below the interface for the device node.
class FakeUsbTree
{
public:
    FakeUsbTree()
    {
        fs::create_directories(Sysfs() + "/bus/usb/devices");
        // Must exist even without a device: Unplug iterates over this folder, which throws if it
        // is missing.
        fs::create_directories(Dev());
        // A folder with a device node that only a followed symbolic link would reach.
        fs::create_directories(Sysfs() + "/bus/usb/drivers/usbserial/trap");
        std::ofstream(Sysfs() + "/bus/usb/drivers/usbserial/trap/uevent") << "DEVNAME=trap\n";
    }
    std::string Sysfs() const { return m_folder.Path() + "/sys"; }
    std::string Dev() const { return m_folder.Path() + "/dev"; }
    UsbDeviceRoots Roots() const { return {Sysfs(), Dev()}; }

    // Without nodeName the interface gets no tty folder. With nodeName alone, uevent names a node
    // that does not exist under Dev; with nodeTarget too, the node is a link that can be opened.
    // So 2-1 with ttyUSB0 gives 2-1/2-1:1.0/tty/ttyUSB0/uevent. Call Unplug before adding a name
    // again, since creating an existing link throws.
    void AddDevice(const std::string& name, const std::string& product, const std::string& nodeName,
                   const std::string& nodeTarget = {})
    {
        std::string device = Sysfs() + "/devices/pci0000:00/usb1/" + name;
        fs::create_directories(device);
        std::ofstream(device + "/product") << product << "\n";
        // The USB device has a DEVNAME of its own, 1-3 giving bus/usb/001/03. A scan that took
        // this one would report the wrong node.
        std::ofstream(device + "/uevent") << "DEVNAME=bus/usb/001/0" << name.back() << "\n";
        std::string interface = device + "/" + name + ":1.0";
        fs::create_directories(interface);
        fs::create_directory_symlink(Sysfs() + "/bus/usb/drivers/usbserial", interface + "/driver");
        if (!nodeName.empty()) {
            fs::create_directories(interface + "/tty/" + nodeName);
            std::ofstream(interface + "/tty/" + nodeName + "/uevent")
                << "MAJOR=188\nMINOR=0\nDEVNAME=" << nodeName << "\n";
            if (!nodeTarget.empty())
                fs::create_symlink(nodeTarget, Dev() + "/" + nodeName);
        }
        fs::create_directory_symlink(device, Sysfs() + "/bus/usb/devices/" + name);
    }
    // Deletes the bus link, then the folder it led to. remove_all does not follow the driver link,
    // so the shared usbserial folder stays for the next AddDevice. Dev is emptied completely:
    // nodes of other devices go too.
    void Unplug(const std::string& name)
    {
        fs::remove(Sysfs() + "/bus/usb/devices/" + name);
        fs::remove_all(Sysfs() + "/devices/pci0000:00/usb1/" + name);
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Dev()))
            fs::remove(entry.path(), error);
    }

private:
    ScratchFolder m_folder;
};

// A count that another thread raises and the test waits for.
class Counter
{
public:
    void Add()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
        m_changed.notify_all();
    }
    // Waits in real time for a total of at least count, and returns false on a timeout. The
    // condition is tested before sleeping, so an earlier Add is not missed. To wait for one more,
    // read Get first and ask for that plus one.
    bool WaitFor(int count, int timeoutMs = 3000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_count >= count; });
    }
    int Get()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

// The devices of a fake sysfs tree, whose opens are refused as they are to a user outside the
// node's group (root, whom permissions do not bind, cannot be refused by a real node).
class RefusingDirectory : public DeviceDirectory
{
public:
    explicit RefusingDirectory(const UsbDeviceRoots& roots) : m_tree(MakeSysfsDeviceDirectory(roots)) {}
    std::vector<DeviceEntry> Enumerate(const std::string& subsystem, const std::string& devType,
                                       const AttributePatterns& attributes) override
    {
        return m_tree->Enumerate(subsystem, devType, attributes);
    }
    std::vector<DeviceEntry> EnumerateNodesBelow(const std::string& parentSysPath) override
    {
        return m_tree->EnumerateNodesBelow(parentSysPath);
    }
    // No event source: the test has to call CheckDevice after changing the tree.
    std::unique_ptr<DeviceEventSource> Monitor() override { return nullptr; }
    // Counts before deciding, so refused and granted opens both show in attempts. A waiter woken
    // by the count knows that an open has begun, not that the port has acted on its result.
    int Open(const std::string& devNode, int* errorCode) override
    {
        attempts.Add();
        if (!refuse)
            return m_tree->Open(devNode, errorCode);
        *errorCode = EACCES;
        return -1;
    }

    std::atomic<bool> refuse{true};
    Counter attempts;

private:
    std::unique_ptr<DeviceDirectory> m_tree;
};

// Waits in real time for a change made by the port's thread that signals nothing.
template <class Predicate> bool Eventually(Predicate done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked once more, so that a change during the last sleep counts. The predicate thus runs at
    // least twice.
    return done();
}

// Joins type code and text so that one comparison covers both. The return value of Connect is
// dropped: a plain false would also give "no exception".
std::string MessageOfConnect(USBControl& usb)
{
    try {
        usb.Connect(false);
    } catch (KVTException& e) {
        return std::to_string(e.GetTypeCode()) + " " + e.GetMessage();
    }
    return "no exception";
}

constexpr const char* cNoDevice = "MonitorPort; hDevice is NULL";

// The search resumes one character after a match, so overlaps count: "aa" occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string DumpLog(USBControl& usb)
{
    // open_memstream allocates the text and fills in both variables; they can be relied on once
    // fclose has run, and the buffer must be freed here. Building the string by length keeps a
    // zero byte from cutting it short.
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    usb.DumpEventLog(file);
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}
} // namespace

// Device 1-4 is expected although its product text is longer than the description: containing it
// is enough, and the exact match in 1-5 gets no preference. The nodes have no link targets, so the
// scan does not need them to exist.
TEST(UsbDeviceScanTest, FindsTheFirstDeviceWhoseProductTextHoldsTheDescriptionInExactCase)
{
    FakeUsbTree tree;
    tree.AddDevice("1-1", "USB Optical Mouse", "hidraw0");
    tree.AddDevice("1-2", "amb decoder", "ttyUSB1");
    tree.AddDevice("1-3", "AMB Decoder", ""); // no node: cannot be read, so it does not count
    tree.AddDevice("1-4", "AMB Decoder RC Receiver", "ttyUSB0");
    tree.AddDevice("1-5", "AMB Decoder", "ttyUSB2");
    EXPECT_EQ(FindUsbCharacterDevice(tree.Roots(), "AMB Decoder"), tree.Dev() + "/ttyUSB0");
    EXPECT_EQ(FindUsbCharacterDevice(tree.Roots(), "Transponder Box"), "");
    tree.Unplug("1-4");
    EXPECT_EQ(FindUsbCharacterDevice(tree.Roots(), "AMB Decoder"), tree.Dev() + "/ttyUSB2");
}

TEST(UsbDeviceScanTest, AMissingSysfsGivesNoDevice)
{
    EXPECT_EQ(FindUsbCharacterDevice({"/nonexistent-sysfs", "/dev"}, "AMB Decoder"), "");
}

TEST(USBControlTest, WithoutADecoderConnectRaisesCode45AndWritesAreRefused)
{
    FakeUsbTree tree;
    // The link to /dev/null could be opened, so what fails here is the match of the lower-case
    // product text.
    tree.AddDevice("1-1", "amb decoder", "ttyUSB0", "/dev/null");
    USBControl usb([](const uint8_t*, int32_t) {}, tree.Roots());
    usb.Enable();
    try {
        usb.Connect(false);
        ADD_FAILURE() << "no exception";
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 45);
        EXPECT_EQ(e.GetMessage(), "Could not open the USB port.\nEnsure the correct AMB driver is installed.");
    }
    const uint8_t byte = 0x01;
    EXPECT_FALSE(usb.WriteCommData(&byte, 1));
    EXPECT_NE(DumpLog(usb).find("WriteCommData: Driver is not open"), std::string::npos);
    // A thread that was never set to read has no device to miss, however long it idles.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Occurrences(DumpLog(usb), cNoDevice), 0);
}

TEST(USBControlTest, TheFirstWriteOpensTheDecoderAndItsBytesReachTheCallback)
{
    PseudoTerminal decoder;
    FakeUsbTree tree;
    tree.AddDevice("2-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    ChunkCollector received{true};
    USBControl usb([&](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); }, tree.Roots());
    usb.Enable();
    EXPECT_FALSE(usb.IsDeviceOpen());

    const std::vector<uint8_t> command{0x01, '#', '\r', '\n'};
    // No Connect yet: the write itself finds and opens the device. Reading back the same four
    // bytes shows that the terminal settings leave the output alone, where a default terminal
    // would send \n as \r\n.
    ASSERT_TRUE(usb.WriteCommData(command.data(), static_cast<int32_t>(command.size())));
    EXPECT_TRUE(usb.IsDeviceOpen());
    EXPECT_EQ(decoder.Read(command.size(), 1000), command);

    ASSERT_TRUE(usb.Connect(false));
    // At no more than 511 bytes per callback, 2000 bytes need at least four calls, since three
    // carry 1533.
    std::vector<uint8_t> passings = PatternBytes(2000, 40);
    decoder.Write(passings);
    EXPECT_EQ(received.WaitFor(passings.size(), 3000), passings);
    for (size_t size : received.ChunkSizes())
        EXPECT_LE(size, 511u);
    EXPECT_TRUE(received.AllZeroTerminated());
    usb.Disconnect(false);
}

// Takes one port through disabled, connected, lost, found and moved to another node. The collector
// is not emptied in between, so the awaited totals add up: 4 bytes before the loss, 8 after the
// return, 9 with the last byte from the second terminal.
TEST(USBControlTest, UnpluggingAndReplugging)
{
    PseudoTerminal decoder;
    FakeUsbTree tree;
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    ChunkCollector received{true};
    USBControl usb([&](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); }, tree.Roots());

    // Not the decoder's port: device changes are not looked at.
    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    EXPECT_FALSE(usb.IsDeviceOpen());

    usb.Enable();
    ASSERT_TRUE(usb.Connect(false));
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    // The receive thread is reading the decoder before it goes.
    decoder.Write({0x01, 'a', '\r', '\n'});
    ASSERT_EQ(received.WaitFor(4, 2000).size(), 4u);

    // The pseudo-terminal itself stays open, so the loss is learnt from the missing device in the
    // tree and not from a failing read. It is reported once: the second check finds the device
    // still absent and gives eNoChange.
    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceLost);
    EXPECT_FALSE(usb.IsDeviceOpen());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    // The receive thread found the device gone under it, once: it then waits without reading.
    EXPECT_TRUE(Eventually([&] { return Occurrences(DumpLog(usb), cNoDevice) == 1; })) << DumpLog(usb);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Occurrences(DumpLog(usb), cNoDevice), 1) << DumpLog(usb);

    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceFound);
    EXPECT_TRUE(usb.IsDeviceOpen());
    // Reception resumes without a new Connect.
    decoder.Write({0x01, 'x', '\r', '\n'});
    EXPECT_EQ(received.WaitFor(8, 2000).size(), 8u);

    // Back under another node name between two checks: the old descriptor is given up.
    PseudoTerminal replugged;
    // Both changes come before the next check, so no eDeviceLost is seen in between. A test for
    // mere presence would find no difference; what has changed is the node, from ttyUSB0 to
    // ttyUSB1.
    tree.Unplug("1-1");
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB1", replugged.SlavePath());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceFound);
    replugged.Write({0x02});
    EXPECT_EQ(received.WaitFor(9, 2000).size(), 9u);
    usb.Disconnect(false);
}

TEST(USBControlTest, CloseWhileConnectedChangesNothingAndAfterDisconnectDisablesThePort)
{
    PseudoTerminal decoder;
    FakeUsbTree tree;
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    USBControl usb([](const uint8_t*, int32_t) {}, tree.Roots());
    usb.Enable();
    ASSERT_TRUE(usb.Connect(false));
    usb.Close();
    EXPECT_TRUE(usb.IsDeviceOpen());
    EXPECT_TRUE(usb.IsEnabled());

    usb.Disconnect(false);
    usb.Close();
    EXPECT_FALSE(usb.IsDeviceOpen());
    EXPECT_FALSE(usb.IsEnabled());
    // The port is disabled by now, so this change in the tree is not reported as a loss.
    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
}

TEST(USBControlTest, ADecoderRepluggedMidRaceWhoseOpenIsRefusedAtFirstIsReadAgainOncePermissionComes)
{
    ManualClock clock;
    PseudoTerminal decoder;
    FakeUsbTree tree;
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    RefusingDirectory directory(tree.Roots());
    directory.refuse = false;
    ChunkCollector received{true};
    Counter arrivals;
    CapturedTrace trace;
    // Declared last and so destroyed first: the port calls into the directory and the captured
    // collectors, which have to outlive it. The last argument is the hook that a successful retry
    // calls.
    USBControl usb([&](const uint8_t* bytes, int32_t count) { received.Add(bytes, count); }, directory,
                   [&] { arrivals.Add(); });
    usb.Enable();
    ASSERT_TRUE(usb.Connect(false));

    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceLost);
    // Back, but udev has not given the node its group yet.
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    directory.refuse = true;
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    EXPECT_TRUE(usb.IsRetryingOpen());
    EXPECT_FALSE(usb.IsDeviceOpen());
    std::string text = trace.Text();
    EXPECT_NE(text.find("Could not open " + tree.Dev() +
                        "/ttyUSB0: Permission denied (error 13); add your user "
                        "to the dialout group"),
              std::string::npos)
        << text;

    // A base for the wait, because Connect and the check above have already made attempts; one
    // clock step must add one.
    int before = directory.attempts.Get();
    clock.Advance(USBControl::cRetryStepMs);
    ASSERT_TRUE(directory.attempts.WaitFor(before + 1));
    EXPECT_FALSE(usb.IsDeviceOpen());
    directory.refuse = false;
    clock.Advance(USBControl::cRetryStepMs);
    ASSERT_TRUE(arrivals.WaitFor(1));
    EXPECT_TRUE(usb.IsDeviceOpen());
    EXPECT_FALSE(usb.IsRetryingOpen());
    // Reported once, by the hook: the next check sees no change.
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    decoder.Write({0x01, 'p', '\r', '\n'});
    EXPECT_EQ(received.WaitFor(4, 2000).size(), 4u);
    usb.Disconnect(false);
}

TEST(USBControlTest, AnOpenRefusedThroughoutIsGivenUpAfterTheBoundAndTriedAgainAtTheNextDeviceChange)
{
    ManualClock clock;
    PseudoTerminal decoder;
    FakeUsbTree tree;
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    RefusingDirectory directory(tree.Roots());
    Counter arrivals;
    USBControl usb([](const uint8_t*, int32_t) {}, directory, [&] { arrivals.Add(); });
    usb.Enable();
    // No Connect is needed: on an enabled port the check alone tries the open and starts the
    // retries.
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    ASSERT_TRUE(usb.IsRetryingOpen());
    // The check above was attempt 1 and the loop adds steps - 1. If the bound held 5 steps, four
    // advances would bring the count to 5, and the fifth would end the round without a sixth
    // attempt.
    const int steps = static_cast<int>(USBControl::cPermissionRetryMs / USBControl::cRetryStepMs);
    for (int step = 1; step < steps; ++step) {
        clock.Advance(USBControl::cRetryStepMs);
        ASSERT_TRUE(directory.attempts.WaitFor(1 + step)) << step;
    }
    clock.Advance(USBControl::cRetryStepMs);
    // Giving up raises no counter, so the state has to be polled before the attempts are compared.
    EXPECT_TRUE(Eventually([&] { return !usb.IsRetryingOpen(); }));
    EXPECT_EQ(directory.attempts.Get(), steps);
    EXPECT_FALSE(usb.IsDeviceOpen());
    EXPECT_EQ(arrivals.Get(), 0);

    // Connect says why rather than blaming the driver; the failure changes nothing.
    EXPECT_EQ(MessageOfConnect(usb), "45 Could not open the USB port.\nEnsure the correct AMB driver is installed. "
                                     "You may not open " +
                                         tree.Dev() + "/ttyUSB0: add your user to the dialout group.");
    // Had the failed Connect disabled the port, the check that follows would not look at the
    // device at all.
    EXPECT_TRUE(usb.IsEnabled());

    // The next device change starts a new round of retries.
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
    EXPECT_TRUE(usb.IsRetryingOpen());
    directory.refuse = false;
    clock.Advance(USBControl::cRetryStepMs);
    ASSERT_TRUE(arrivals.WaitFor(1));
    EXPECT_TRUE(usb.IsDeviceOpen());

    // An unplugged decoder leaves no reason behind.
    usb.Close();
    // With the device gone there is no refused node to name, so the message must fall back to its
    // general text.
    tree.Unplug("1-1");
    EXPECT_EQ(MessageOfConnect(usb), "45 Could not open the USB port.\nEnsure the correct AMB driver is installed.");
}
