/*
 * Turns the kernel's uevent broadcasts into arrived, removed or none. The descriptor from
 * OpenDeviceChangeSocket goes to ReadDeviceChange once for each notification and at the end to
 * CloseDeviceChangeSocket. Nothing else is kept between calls.
 */
#include "Platform/DeviceChangeSocket.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int OpenDeviceChangeSocket()
{
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own broadcasts
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseDeviceChangeSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

DeviceChangeKind ReadDeviceChange(int fd, int timeoutMs)
{
    struct pollfd waitFor
    {
        fd, POLLIN, 0
    };
    // A negative timeoutMs makes poll wait without limit. A timeout and a failed or interrupted
    // poll both give None.
    if (fd < 0 || ::poll(&waitFor, 1, timeoutMs) <= 0)
        return DeviceChangeKind::None;
    char message[8192];
    // One byte stays free for the closing zero, so strlen below stops inside the buffer.
    ssize_t got = ::recv(fd, message, sizeof message - 1, MSG_DONTWAIT);
    if (got <= 0)
        return DeviceChangeKind::None;
    message[got] = 0;
    std::string action;
    std::string subsystem;
    // After a head "add@/x", 6 characters and a zero, at goes from 0 to 7, where the next text
    // begins.
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(message + at)) + 1) {
        const char* field = message + at;
        if (std::strncmp(field, "ACTION=", 7) == 0)
            action = field + 7;
        else if (std::strncmp(field, "SUBSYSTEM=", 10) == 0)
            subsystem = field + 10;
    }
    if (subsystem != "usb" && subsystem != "tty" && subsystem != "usbmisc")
        return DeviceChangeKind::None;
    if (action == "add")
        return DeviceChangeKind::Arrived;
    if (action == "remove")
        return DeviceChangeKind::Removed;
    return DeviceChangeKind::None;
}
