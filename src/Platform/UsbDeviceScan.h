#pragma once
// A device directory read straight from a sysfs tree, without udev, so tests can lay out a fake
// tree (and a fake /dev) in a scratch folder. It hears of no devices coming and going.
#include <memory>
#include <string>

#include "Platform/DeviceDirectory.h"

struct UsbDeviceRoots
{
    std::string sysfsRoot = "/sys"; // devices are listed under <sysfsRoot>/bus/usb/devices
    std::string devRoot = "/dev";   // a node named DEVNAME=x is <devRoot>/x
    bool IsSystem() const { return sysfsRoot == "/sys" && devRoot == "/dev"; }
};

// Enumerates the "usb" subsystem only (<sysfsRoot>/bus/usb/devices); a device's type and node
// come from its "uevent" file, its subsystem from its "subsystem" link when it has one.
std::unique_ptr<DeviceDirectory> MakeSysfsDeviceDirectory(const UsbDeviceRoots& roots);

// FindUsbCharacterDevice over the tree at roots.
std::string FindUsbCharacterDevice(const UsbDeviceRoots& roots, const char* description);
