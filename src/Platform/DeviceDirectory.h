#pragma once
// The system's device directory: finding devices by subsystem and attributes, and hearing of
// devices that come and go. The program uses udev, whose notifications come once its rules have
// run, so the node's group, permissions and /dev/serial/by-id names are in place when we hear
// of it. Tests put a fake behind the same interface (a sysfs tree, datagrams on a socket).
//
// Threads: GetSystemDeviceDirectory may be used from any thread (each call has its own udev
// context); one event source is read by one thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct DeviceEntry
{
    std::string sysPath;
    std::string subsystem;
    std::string devNode; // empty when the device has no node
};

enum class DeviceChangeKind
{
    None,    // nothing waiting, or a notification of no interest
    Arrived, // a USB, tty or usbmisc device was added
    Removed  // such a device was removed
};

// Arrived or Removed for an "add" or "remove" of a USB, tty or usbmisc device; None otherwise.
DeviceChangeKind ClassifyDeviceChange(const std::string& action, const std::string& subsystem);

// Notifications of devices arriving and going.
class DeviceEventSource
{
public:
    virtual ~DeviceEventSource() = default;
    // Readable while a notification waits.
    virtual int GetFd() const = 0;
    // Takes one waiting notification without blocking; None when none waits or it is of no interest.
    virtual DeviceChangeKind Receive() = 0;
};

class DeviceDirectory
{
public:
    using AttributePatterns = std::vector<std::pair<std::string, std::string>>;

    virtual ~DeviceDirectory() = default;
    // The devices of a subsystem (and device type, when not empty) whose attributes match every
    // pattern (shell wildcards, exact case), in sysfs path order.
    virtual std::vector<DeviceEntry> Enumerate(const std::string& subsystem, const std::string& devType,
                                               const AttributePatterns& attributes) = 0;
    // The devices below parentSysPath that have a node, in sysfs path order.
    virtual std::vector<DeviceEntry> EnumerateNodesBelow(const std::string& parentSysPath) = 0;
    // Notifications of USB, tty and usbmisc devices; nullptr when they cannot be had.
    virtual std::unique_ptr<DeviceEventSource> Monitor() = 0;
    // Opens a node found here for reading and writing (not exclusive); -1 and errorCode on failure.
    virtual int Open(const std::string& devNode, int* errorCode);
};

// udev.
DeviceDirectory& GetSystemDeviceDirectory();

// Kernel-style notifications ("action@path" then zero-separated "KEY=value" texts, one datagram
// each) read from a socket that the source then owns; how tests play the kernel.
std::unique_ptr<DeviceEventSource> MakeDatagramEventSource(int socketFd);

// The node through which the first USB device (in sysfs path order) whose "product" text holds
// description (exact case) is read and written: a tty of a USB-serial bridge, a usbmisc node...
// never the device's own usbfs node. Empty when there is none.
std::string FindUsbCharacterDevice(DeviceDirectory& directory, const char* description);
