/*
 * Finds USB devices and their nodes by walking the sysfs folders and reading the small text files
 * in them. Enumerate lists devices and filters them by type and attribute patterns;
 * EnumerateNodesBelow takes a folder path, such as one Enumerate found, and searches its
 * subfolders for nodes. Both get node paths from NodeOf and sort what they found, so the order
 * does not depend on how the file system lists folders. File system errors go into error codes,
 * and an unreadable tree gives an empty or shorter list.
 */
#include "Platform/UsbDeviceScan.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A file that cannot be opened gives an empty text, the same as an empty file.
std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string UeventValue(const fs::path& folder, const std::string& key)
{
    // The key must start the line and be followed by "=": for DEVNAME, the line "DEVNAME=ttyUSB0"
    // gives "ttyUSB0". The first such line wins; a missing file or key gives an empty text.
    std::ifstream in(folder / "uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

class SysfsDeviceDirectory : public DeviceDirectory
{
public:
    explicit SysfsDeviceDirectory(UsbDeviceRoots roots) : m_roots(std::move(roots)) {}

    std::vector<DeviceEntry> Enumerate(const std::string& subsystem, const std::string& devType,
                                       const AttributePatterns& attributes) override
    {
        std::vector<DeviceEntry> found;
        if (subsystem != "usb")
            return found;
        std::error_code error;
        fs::path listing = fs::path(m_roots.sysfsRoot) / "bus" / "usb" / "devices";
        for (fs::directory_iterator it(listing, error), end; !error && it != end; it.increment(error)) {
            // The entries are links in sysfs; resolving them gives the device's real folder, below
            // which its nodes lie. The error is cleared after a failure because the loop condition
            // would otherwise end the whole listing over one device.
            fs::path device = fs::canonical(it->path(), error);
            if (error) {
                error.clear();
                continue;
            }
            // Interfaces are listed beside devices; a tree without DEVTYPE lines counts every entry.
            std::string type = UeventValue(device, "DEVTYPE");
            if (!devType.empty() && !type.empty() && type != devType)
                continue;
            // Each pattern must match, and an absent attribute fails even against "*". An empty
            // pattern list accepts the device.
            bool matches = true;
            for (const auto& [name, pattern] : attributes)
                matches = matches && fs::exists(device / name, error) &&
                          ::fnmatch(pattern.c_str(), ReadFirstLine(device / name).c_str(), 0) == 0;
            if (matches)
                found.push_back({device.string(), "usb", NodeOf(device)});
        }
        SortByPath(found);
        return found;
    }

    // Symbolic links (driver, subsystem, port...) lead out of the device and are not followed.
    std::vector<DeviceEntry> EnumerateNodesBelow(const std::string& parentSysPath) override
    {
        std::vector<DeviceEntry> found;
        std::error_code error;
        for (fs::recursive_directory_iterator it(parentSysPath, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            // Depth 0 is a direct child, so folders down to five levels below the parent are
            // examined and nothing deeper.
            if (it.depth() > 4) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_directory(error) || it->is_symlink(error))
                continue;
            std::string node = NodeOf(it->path());
            if (!node.empty())
                found.push_back({it->path().string(), SubsystemOf(it->path()), node});
        }
        SortByPath(found);
        return found;
    }

    std::unique_ptr<DeviceEventSource> Monitor() override { return nullptr; }

private:
    std::string NodeOf(const fs::path& folder) const
    {
        std::string name = UeventValue(folder, "DEVNAME");
        // A node name leads into the dev root only.
        if (name.empty() || name.find("..") != std::string::npos)
            return {};
        return m_roots.devRoot + "/" + name;
    }
    static std::string SubsystemOf(const fs::path& folder)
    {
        std::error_code error;
        // The last part of the link's target is the name: "class/tty" gives "tty".
        fs::path link = fs::read_symlink(folder / "subsystem", error);
        if (!error)
            return link.filename().string();
        // A tree without links: a node in a class folder (".../tty/ttyUSB0") names its subsystem.
        return folder.parent_path().filename().string();
    }
    static void SortByPath(std::vector<DeviceEntry>& entries)
    {
        std::sort(entries.begin(), entries.end(),
                  [](const DeviceEntry& a, const DeviceEntry& b) { return a.sysPath < b.sysPath; });
    }

    UsbDeviceRoots m_roots;
};
} // namespace

std::unique_ptr<DeviceDirectory> MakeSysfsDeviceDirectory(const UsbDeviceRoots& roots)
{
    return std::make_unique<SysfsDeviceDirectory>(roots);
}

std::string FindUsbCharacterDevice(const UsbDeviceRoots& roots, const char* description)
{
    return FindUsbCharacterDevice(*MakeSysfsDeviceDirectory(roots), description);
}
