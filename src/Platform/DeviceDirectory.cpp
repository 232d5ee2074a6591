/*
 * Classifies device notifications read from a socket and finds the node of a USB device by its
 * product text. MakeDatagramEventSource wraps a descriptor in a source whose Receive splits one
 * datagram into texts and passes action and subsystem to ClassifyDeviceChange.
 * FindUsbCharacterDevice reaches devices only through the DeviceDirectory it is given, and its
 * result suits Open.
 */
#include "Platform/DeviceDirectory.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/SerialDevice.h"

int DeviceDirectory::Open(const std::string& devNode, int* errorCode)
{
    return OpenCharacterDevice(devNode.c_str(), false, errorCode);
}

DeviceChangeKind ClassifyDeviceChange(const std::string& action, const std::string& subsystem)
{
    if (subsystem != "usb" && subsystem != "tty" && subsystem != "usbmisc")
        return DeviceChangeKind::None;
    if (action == "add")
        return DeviceChangeKind::Arrived;
    if (action == "remove")
        return DeviceChangeKind::Removed;
    return DeviceChangeKind::None;
}

namespace {
class DatagramEventSource : public DeviceEventSource
{
public:
    explicit DatagramEventSource(int fd) : m_fd(fd) {}
    ~DatagramEventSource() override { ::close(m_fd); }
    int GetFd() const override { return m_fd; }

    // None can also mean that a datagram was taken and found of no interest, so it does not show
    // that the queue is empty.
    DeviceChangeKind Receive() override
    {
        char message[8192];
        ssize_t got = ::recv(m_fd, message, sizeof message - 1, MSG_DONTWAIT);
        if (got <= 0)
            return DeviceChangeKind::None;
        // Ends the last text even when the datagram has no closing zero or was cut at 8191 bytes.
        message[got] = 0;
        std::string action;
        std::string subsystem;
        for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(message + at)) + 1) {
            const char* field = message + at;
            if (std::strncmp(field, "ACTION=", 7) == 0)
                action = field + 7;
            else if (std::strncmp(field, "SUBSYSTEM=", 10) == 0)
                subsystem = field + 10;
        }
        return ClassifyDeviceChange(action, subsystem);
    }

private:
    int m_fd;
};

// fnmatch's special characters stand for themselves.
std::string QuoteForPattern(const char* text)
{
    std::string quoted;
    for (; *text; ++text) {
        // "A*B" becomes "A\*B", which matches a real star only.
        if (std::strchr("*?[]\\", *text))
            quoted += '\\';
        quoted += *text;
    }
    return quoted;
}
} // namespace

std::unique_ptr<DeviceEventSource> MakeDatagramEventSource(int socketFd)
{
    if (socketFd < 0)
        return nullptr;
    return std::make_unique<DatagramEventSource>(socketFd);
}

std::string FindUsbCharacterDevice(DeviceDirectory& directory, const char* description)
{
    // An empty text would give the pattern "**", which fits every product.
    if (!description || !*description)
        return {};
    std::string pattern = "*" + QuoteForPattern(description) + "*";
    // A matching device with no fitting node below it is passed over and the next one tried.
    for (const DeviceEntry& device : directory.Enumerate("usb", "usb_device", {{"product", pattern}}))
        for (const DeviceEntry& below : directory.EnumerateNodesBelow(device.sysPath))
            // A hub's ports are USB devices too, with usbfs nodes of their own.
            if (below.subsystem != "usb" && below.devNode.find("/bus/usb/") == std::string::npos)
                return below.devNode;
    return {};
}
