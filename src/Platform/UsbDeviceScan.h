#pragma once
// Finds a USB device by the product text it reports, through sysfs, and the character device
// through which it is read and written. Both roots can be redirected so tests use a fake tree.
#include <string>

struct UsbDeviceRoots
{
    std::string sysfsRoot = "/sys"; // devices are listed under <sysfsRoot>/bus/usb/devices
    std::string devRoot = "/dev";   // a node named DEVNAME=x is <devRoot>/x
};

// Looks at the USB devices in name order and takes the first whose "product" text contains
// description (exact case) and that exposes a character device below it (a tty of a
// USB-serial bridge, a usbmisc node...); the device's own usbfs node does not count.
// Returns the node's path, or an empty text when there is none.
std::string FindUsbCharacterDevice(const UsbDeviceRoots& roots, const char* description);
