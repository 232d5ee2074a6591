#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Foundation/KVTException.h"
#include "HardwareIO/USBControl.h"
#include "Platform/UsbDeviceScan.h"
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
        fs::create_directories(Dev());
        // A folder with a device node that only a followed symbolic link would reach.
        fs::create_directories(Sysfs() + "/bus/usb/drivers/usbserial/trap");
        std::ofstream(Sysfs() + "/bus/usb/drivers/usbserial/trap/uevent") << "DEVNAME=trap\n";
    }
    std::string Sysfs() const { return m_folder.Path() + "/sys"; }
    std::string Dev() const { return m_folder.Path() + "/dev"; }
    UsbDeviceRoots Roots() const { return {Sysfs(), Dev()}; }

    void AddDevice(const std::string& name, const std::string& product, const std::string& nodeName,
                   const std::string& nodeTarget = {})
    {
        std::string device = Sysfs() + "/devices/pci0000:00/usb1/" + name;
        fs::create_directories(device);
        std::ofstream(device + "/product") << product << "\n";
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

std::string DumpLog(USBControl& usb)
{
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
    ASSERT_TRUE(usb.WriteCommData(command.data(), static_cast<int32_t>(command.size())));
    EXPECT_TRUE(usb.IsDeviceOpen());
    EXPECT_EQ(decoder.Read(command.size(), 1000), command);

    ASSERT_TRUE(usb.Connect(false));
    std::vector<uint8_t> passings = PatternBytes(2000, 40);
    decoder.Write(passings);
    EXPECT_EQ(received.WaitFor(passings.size(), 3000), passings);
    for (size_t size : received.ChunkSizes())
        EXPECT_LE(size, 511u);
    EXPECT_TRUE(received.AllZeroTerminated());
    usb.Disconnect(false);
}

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

    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceLost);
    EXPECT_FALSE(usb.IsDeviceOpen());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);

    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB0", decoder.SlavePath());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceFound);
    EXPECT_TRUE(usb.IsDeviceOpen());
    // Reception resumes without a new Connect.
    decoder.Write({0x01, 'x', '\r', '\n'});
    EXPECT_EQ(received.WaitFor(4, 2000).size(), 4u);

    // Back under another node name between two checks: the old descriptor is given up.
    PseudoTerminal replugged;
    tree.Unplug("1-1");
    tree.AddDevice("1-1", "AMB Decoder", "ttyUSB1", replugged.SlavePath());
    EXPECT_EQ(usb.CheckDevice(), USBControl::eDeviceFound);
    replugged.Write({0x02});
    EXPECT_EQ(received.WaitFor(5, 2000).size(), 5u);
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
    tree.Unplug("1-1");
    EXPECT_EQ(usb.CheckDevice(), USBControl::eNoChange);
}
