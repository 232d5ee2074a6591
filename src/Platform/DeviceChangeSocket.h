#pragma once
// Kernel device notifications (uevents), in place of the window messages that announce devices
// arriving and going. Descriptors are plain ints (-1 = none).

enum class DeviceChangeKind
{
    None,    // nothing within the wait, or a notification of no interest
    Arrived, // a USB or tty device was added
    Removed  // a USB or tty device was removed
};

// Listens to the kernel's uevent broadcasts; -1 when that is not possible.
int OpenDeviceChangeSocket();
void CloseDeviceChangeSocket(int fd);
// Waits up to timeoutMs for one notification and classifies it. A notification is one datagram
// of zero-separated "KEY=value" texts (ACTION, SUBSYSTEM...) after an "action@path" head.
DeviceChangeKind ReadDeviceChange(int fd, int timeoutMs);
