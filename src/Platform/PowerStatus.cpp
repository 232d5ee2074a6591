/*
 * Decides between mains and battery from the small text files the kernel keeps for each power
 * supply. A supply with a readable online state outranks the batteries, whose status counts only
 * when no such supply was seen.
 */
#include "Platform/PowerStatus.h"

#include <filesystem>
#include <fstream>

namespace {
std::string ReadFirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

bool IsRunningOnBattery(const std::string& powerSupplyFolder)
{
    std::error_code error;
    bool lineSeen = false;
    bool lineOnline = false;
    bool discharging = false;
    // With the error argument, a folder that cannot be opened gives an empty loop, and the answer
    // is false.
    for (const auto& entry : std::filesystem::directory_iterator(powerSupplyFolder, error)) {
        const std::string type = ReadFirstLine(entry.path() / "type");
        if (type == "Mains" || type == "USB") {
            const std::string online = ReadFirstLine(entry.path() / "online");
            // Without a reading the supply counts as not listed, so it cannot stop the battery
            // from deciding.
            if (online.empty())
                continue;
            lineSeen = true;
            // One online supply is enough: "0" from one and "1" from another means mains.
            lineOnline = lineOnline || online != "0";
        } else if (type == "Battery") {
            discharging = discharging || ReadFirstLine(entry.path() / "status") == "Discharging";
        }
    }
    return lineSeen ? !lineOnline : discharging;
}
