#pragma once
// Whether the computer runs on its battery, read from the kernel's power-supply folder.
#include <string>

// True only when the folder says so: no mains or USB supply online, and one offline or a battery
// discharging. No information counts as mains.
bool IsRunningOnBattery(const std::string& powerSupplyFolder = "/sys/class/power_supply");
