#include "Platform/UsbDeviceScan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string DevNameOf(const fs::path& folder)
{
    std::ifstream in(folder / "uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DEVNAME=", 0) == 0)
            return line.substr(8);
    return {};
}

// Symbolic links (driver, subsystem, port...) lead out of the device and are not followed.
std::string FindNodeBelow(const fs::path& device, const std::string& devRoot)
{
    std::error_code error;
    std::vector<fs::path> candidates;
    for (fs::recursive_directory_iterator it(device, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it.depth() > 4) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(error) && !it->is_symlink(error))
            candidates.push_back(it->path());
    }
    std::sort(candidates.begin(), candidates.end());
    for (const fs::path& folder : candidates) {
        std::string name = DevNameOf(folder);
        // bus/usb/... are the raw usbfs nodes of this device's children (a hub's ports).
        if (!name.empty() && name.find("..") == std::string::npos && name.rfind("bus/usb/", 0) != 0)
            return devRoot + "/" + name;
    }
    return {};
}
} // namespace

std::string FindUsbCharacterDevice(const UsbDeviceRoots& roots, const char* description)
{
    if (!description || !*description)
        return {};
    std::error_code error;
    fs::path listing = fs::path(roots.sysfsRoot) / "bus" / "usb" / "devices";
    std::vector<fs::path> devices;
    for (fs::directory_iterator it(listing, error), end; !error && it != end; it.increment(error))
        devices.push_back(it->path());
    std::sort(devices.begin(), devices.end());
    for (const fs::path& entry : devices) {
        std::string product = ReadFirstLine(entry / "product");
        if (product.find(description) == std::string::npos)
            continue;
        fs::path device = fs::canonical(entry, error);
        if (error)
            continue;
        std::string node = FindNodeBelow(device, roots.devRoot);
        if (!node.empty())
            return node;
    }
    return {};
}
