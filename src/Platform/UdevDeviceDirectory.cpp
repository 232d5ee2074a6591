/*
 * Lists devices and watches for their changes through libudev. A listing opens its own context,
 * narrows the scan with match rules, then turns the devices that pass a last test into sorted
 * entries. Monitoring instead hands a context and a netlink monitor to an event source, which
 * keeps both until it is destroyed. Small owner structs release the udev objects on each return
 * path of a listing. Failures show as an empty list or a null source, not as exceptions of their
 * own.
 */
#include <algorithm>
#include <libudev.h>

#include "Platform/DeviceDirectory.h"

namespace {
// udev objects are not thread-safe: every call works on a context of its own.
struct UdevRef
{
    // May be null on failure; the udev unref functions accept null, so the owners here need no
    // test.
    udev* context = udev_new();
    ~UdevRef() { udev_unref(context); }
};

struct EnumerateRef
{
    udev_enumerate* enumerate;
    // A null context leads to a null enumerate, so callers need to test only the latter.
    explicit EnumerateRef(udev* context) : enumerate(context ? udev_enumerate_new(context) : nullptr) {}
    ~EnumerateRef() { udev_enumerate_unref(enumerate); }
};

struct DeviceRef
{
    udev_device* device;
    // Takes over the caller's reference, which the destructor gives back.
    explicit DeviceRef(udev_device* found) : device(found) {}
    ~DeviceRef() { udev_device_unref(device); }
};

const char* OrEmpty(const char* text)
{
    // udev returns null for a property the device lacks, and comparing a std::string with a null
    // pointer is undefined.
    return text ? text : "";
}

DeviceEntry EntryOf(udev_device* device)
{
    return {OrEmpty(udev_device_get_syspath(device)), OrEmpty(udev_device_get_subsystem(device)),
            OrEmpty(udev_device_get_devnode(device))};
}

// The scanned devices that pass keep(), in sysfs path order.
template <class Keep> std::vector<DeviceEntry> Collect(udev* context, udev_enumerate* enumerate, Keep keep)
{
    std::vector<DeviceEntry> found;
    if (udev_enumerate_scan_devices(enumerate) < 0)
        return found;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        DeviceRef device(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        // A device unplugged since the scan can no longer be opened by its path and is left out.
        if (device.device && keep(device.device))
            found.push_back(EntryOf(device.device));
    }
    std::sort(found.begin(), found.end(),
              [](const DeviceEntry& a, const DeviceEntry& b) { return a.sysPath < b.sysPath; });
    return found;
}

// Owns both references passed to it and releases the monitor before its context.
class UdevEventSource : public DeviceEventSource
{
public:
    UdevEventSource(udev* context, udev_monitor* monitor) : m_context(context), m_monitor(monitor) {}
    ~UdevEventSource() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_context);
    }
    int GetFd() const override { return udev_monitor_get_fd(m_monitor); }
    DeviceChangeKind Receive() override
    {
        DeviceRef device(udev_monitor_receive_device(m_monitor));
        // Null when no device could be received, so a wake-up without a usable event is reported
        // as no change.
        if (!device.device)
            return DeviceChangeKind::None;
        return ClassifyDeviceChange(OrEmpty(udev_device_get_action(device.device)),
                                    OrEmpty(udev_device_get_subsystem(device.device)));
    }

private:
    udev* m_context;
    udev_monitor* m_monitor;
};

class UdevDeviceDirectory : public DeviceDirectory
{
public:
    std::vector<DeviceEntry> Enumerate(const std::string& subsystem, const std::string& devType,
                                       const AttributePatterns& attributes) override
    {
        UdevRef udev;
        // Declared after the context, so it is destroyed first.
        EnumerateRef scan(udev.context);
        if (!scan.enumerate)
            return {};
        udev_enumerate_add_match_subsystem(scan.enumerate, subsystem.c_str());
        for (const auto& [name, pattern] : attributes)
            udev_enumerate_add_match_sysattr(scan.enumerate, name.c_str(), pattern.c_str());
        return Collect(udev.context, scan.enumerate, [&](udev_device* device) {
            // An empty devType accepts all types; otherwise a device without a type compares as ""
            // and is dropped.
            return devType.empty() || devType == OrEmpty(udev_device_get_devtype(device));
        });
    }

    std::vector<DeviceEntry> EnumerateNodesBelow(const std::string& parentSysPath) override
    {
        UdevRef udev;
        EnumerateRef scan(udev.context);
        if (!scan.enumerate)
            return {};
        DeviceRef parent(udev_device_new_from_syspath(udev.context, parentSysPath.c_str()));
        if (!parent.device)
            return {};
        // The match covers the parent itself as well as everything below it, so a parent with a
        // node is listed too.
        udev_enumerate_add_match_parent(scan.enumerate, parent.device);
        return Collect(udev.context, scan.enumerate,
                       [](udev_device* device) { return udev_device_get_devnode(device) != nullptr; });
    }

    std::unique_ptr<DeviceEventSource> Monitor() override
    {
        udev* context = udev_new();
        // "udev", not "kernel": udev announces a device once its rules gave the node its group.
        udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
        bool ready = monitor != nullptr;
        // The filters are set before receiving is enabled, so that no unwanted event is queued.
        // Once a step fails, ready stays false and the later calls are skipped. The null devtype
        // matches any type.
        for (const char* subsystem : {"usb", "tty", "usbmisc"})
            ready = ready && udev_monitor_filter_add_match_subsystem_devtype(monitor, subsystem, nullptr) >= 0;
        ready = ready && udev_monitor_enable_receiving(monitor) >= 0;
        if (!ready) {
            udev_monitor_unref(monitor);
            udev_unref(context);
            return nullptr;
        }
        // From here the event source owns both objects; the failure path above releases them
        // itself.
        return std::make_unique<UdevEventSource>(context, monitor);
    }
};
} // namespace

DeviceDirectory& GetSystemDeviceDirectory()
{
    // Built on the first call, which the language makes safe across threads. It has no fields, so
    // its users share no udev object.
    static UdevDeviceDirectory directory;
    return directory;
}
