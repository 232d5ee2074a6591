// The udev directory against this machine's own devices: the pseudo-terminal multiplexer
// (/dev/ptmx, device number 5:2) is on every Linux system with sysfs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/DeviceDirectory.h"

namespace {
// Looks for the attribute the tests read rather than for /sys alone, so a container with only part
// of sysfs skips the test instead of failing it.
bool HaveSysfs()
{
    return std::filesystem::exists("/sys/class/tty/ptmx/dev");
}
} // namespace

TEST(DeviceDirectoryTest, UdevFindsDevicesBySubsystemAndAttributePatterns)
{
    if (!HaveSysfs())
        GTEST_SKIP() << "no sysfs";
    DeviceDirectory& directory = GetSystemDeviceDirectory();
    // An empty second argument sets no further limit here; the device number alone narrows the
    // ttys to one.
    std::vector<DeviceEntry> exact = directory.Enumerate("tty", "", {{"dev", "5:2"}});
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].devNode, "/dev/ptmx");
    EXPECT_EQ(exact[0].subsystem, "tty");

    // The wildcard also takes in neighbours such as /dev/tty (5:0), so there is more than one
    // entry and the order check below has something to compare.
    std::vector<DeviceEntry> wild = directory.Enumerate("tty", "", {{"dev", "5:*"}});
    EXPECT_GT(wild.size(), 1u);
    EXPECT_TRUE(std::is_sorted(wild.begin(), wild.end(),
                               [](const DeviceEntry& a, const DeviceEntry& b) { return a.sysPath < b.sysPath; }));
    // Patterns must all match: "5:2" alone found ptmx above, so the empty result comes from the
    // second pair. Even "*" does not match an attribute the device lacks.
    EXPECT_TRUE(directory.Enumerate("tty", "", {{"dev", "5:2"}, {"no_such_attribute", "*"}}).empty());
    EXPECT_TRUE(directory.Enumerate("no_such_subsystem", "", {}).empty());

    // A device counts as below itself; one without a node is left out.
    std::vector<DeviceEntry> below = directory.EnumerateNodesBelow(exact[0].sysPath);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].devNode, "/dev/ptmx");
    EXPECT_TRUE(directory.EnumerateNodesBelow("/sys/no/such/device").empty());
}

TEST(DeviceDirectoryTest, TheUdevMonitorIsPollableAndQuietWithoutEvents)
{
    std::unique_ptr<DeviceEventSource> monitor = GetSystemDeviceDirectory().Monitor();
    if (!monitor)
        GTEST_SKIP() << "no netlink here";
    EXPECT_GE(monitor->GetFd(), 0);
    // Nothing is waiting, so Receive has to return at once instead of blocking for an event.
    EXPECT_EQ(monitor->Receive(), DeviceChangeKind::None);
}

TEST(DeviceDirectoryTest, DatagramNotificationsAreClassifiedBySubsystemAndAction)
{
    int ends[2];
    // Datagram sockets keep message boundaries, so one send is answered by one Receive. The test
    // writes to ends[0] and hands ends[1] to the source.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
    std::unique_ptr<DeviceEventSource> source = MakeDatagramEventSource(ends[1]);
    struct Case
    {
        const char* action;
        const char* subsystem;
        DeviceChangeKind kind;
    };
    const Case cases[] = {
        {"add", "usb", DeviceChangeKind::Arrived},     {"add", "tty", DeviceChangeKind::Arrived},
        {"add", "usbmisc", DeviceChangeKind::Arrived}, {"remove", "tty", DeviceChangeKind::Removed},
        {"change", "usb", DeviceChangeKind::None},     {"add", "block", DeviceChangeKind::None},
        {"bind", "usb", DeviceChangeKind::None},
    };
    for (const Case& test : cases) {
        // Builds the kernel's layout, a header and then NUL-ended pairs: "add@/devices/usb1/1-1",
        // "ACTION=add", "SUBSYSTEM=usb". The NULs are added as characters and sent by size(),
        // since a C string would end at the first.
        std::string message = std::string(test.action) + "@/devices/usb1/1-1" + '\0' + "ACTION=" + test.action + '\0' +
                              "SUBSYSTEM=" + test.subsystem + '\0';
        ASSERT_GT(::send(ends[0], message.data(), message.size(), 0), 0);
        EXPECT_EQ(source->Receive(), test.kind) << test.action << " " << test.subsystem;
    }
    // A datagram cut short or of garbage is of no interest; nothing waiting gives None at once.
    const char garbage[] = "\xff\xfe=ACTION";
    // Only the bytes FF, FE and '=' go out, with no NUL and no key.
    ASSERT_GT(::send(ends[0], garbage, 3, 0), 0);
    // The first call consumes the garbage; the second finds the socket empty.
    EXPECT_EQ(source->Receive(), DeviceChangeKind::None);
    EXPECT_EQ(source->Receive(), DeviceChangeKind::None);
    ::close(ends[0]);
}
