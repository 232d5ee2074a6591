/*
 * Holds the installed set of displays in one process-wide slot, created on first use, for setting
 * and fetching.
 */
#include "DisplayOutput/DisplayDevice.h"

#include "Platform/ServiceSlot.h"

namespace {
ServiceSlot<DisplayDevices>& Slot()
{
    static ServiceSlot<DisplayDevices> slot;
    return slot;
}
} // namespace

void SetDisplayDevices(std::shared_ptr<DisplayDevices> devices)
{
    Slot().Set(std::move(devices));
}

std::shared_ptr<DisplayDevices> GetDisplayDevices()
{
    return Slot().Get();
}
