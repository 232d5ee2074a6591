#pragma once
// Whether the computer runs on its battery, read from the kernel's power-supply folder.
#include <string>

// True only when the folder says so: a mains or USB supply that is offline and none online, or,
// with no such supply listed, a battery that is discharging. No information counts as mains.
bool IsRunningOnBattery(const std::string& powerSupplyFolder = "/sys/class/power_supply");
