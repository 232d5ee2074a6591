// The battery check of the start: what the kernel's power-supply folder says, and nothing said
// counting as mains.
#include "Platform/PowerStatus.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes a made-up power-supply folder for each table row and checks whether IsRunningOnBattery
// takes it for battery power. A row's supplies become one subfolder each, with a type file and one
// more file that carries the state. The rows fix the precedence: a supply that is online outweighs
// a discharging battery or an offline mains, mains offline means battery even beside a full one,
// and with no mains listed the battery's status decides.
struct Supply
{
    const char* name;
    const char* type;
    const char* file; // "online" or "status"
    const char* value;
};

TEST(PowerStatus, OnlyASupplyThatSaysSoMeansBattery)
{
    struct Case
    {
        const char* what;
        std::vector<Supply> supplies;
        bool onBattery;
    };
    const Case cases[] = {
        {"nothing listed", {}, false},
        {"mains online", {{"AC", "Mains", "online", "1"}, {"BAT0", "Battery", "status", "Discharging"}}, false},
        {"mains offline", {{"AC", "Mains", "online", "0"}, {"BAT0", "Battery", "status", "Full"}}, true},
        {"charging through USB-C", {{"AC", "Mains", "online", "0"}, {"ucsi", "USB", "online", "1"}}, false},
        {"a discharging battery alone", {{"BAT0", "Battery", "status", "Discharging"}}, true},
        {"a full battery alone", {{"BAT0", "Battery", "status", "Full"}}, false},
        {"a mains supply that does not say", {{"AC", "Mains", "type", "Mains"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const Supply& supply : c.supplies) {
            std::filesystem::create_directory(folder.File(supply.name));
            std::ofstream(folder.File(std::string(supply.name) + "/type")) << supply.type << "\n";
            // In the last row this file is "type" again, so the same word is rewritten and no
            // online file exists.
            std::ofstream(folder.File(std::string(supply.name) + "/" + supply.file)) << supply.value << "\n";
        }
        EXPECT_EQ(c.onBattery, IsRunningOnBattery(folder.Path()));
    }
    EXPECT_FALSE(IsRunningOnBattery("/nonexistent/power_supply"));
}

} // namespace
