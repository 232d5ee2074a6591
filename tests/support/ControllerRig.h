/*
 * Wires a controller to objects the rig owns, so a test can drive it and read back its log. Port 1
 * leads to the simulator's slave path, while Deliver hands bytes straight to the controller
 * without passing through a port. The controller gets raw pointers to the rig's members, which
 * therefore have to outlive it.
 */
#pragma once
// A timing-hardware controller on its own serial ports, port registry and settings, with COM1
// pointing at a simulated decoder's pseudo-terminal.
#include <memory>
#include <string>
#include <vector>

#include "Debugging/DebugLog.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Settings.h"
#include "SerialDecoderSimulator.h"

class ControllerRig
{
public:
    explicit ControllerRig(decsim::SerialProtocol protocol, decsim::SerialOptions options = {})
        : simulator(std::make_unique<decsim::SerialDecoderSimulator>(protocol, options))
    {
        portMap.SetDevicePath(1, simulator->SlavePath());
        settings.SetLapCounterIpAddress("127.0.0.1");
        comm = std::make_unique<CommControl>(portMap);
        TimingHardwareController::Dependencies dependencies;
        dependencies.commControl = comm.get();
        dependencies.registry = &registry;
        dependencies.settings = &settings;
        // Neither root exists, so a search beneath them finds no devices of the host machine.
        dependencies.usbRoots = {"/nonexistent/sys", "/nonexistent/dev"};
        controller = std::make_unique<TimingHardwareController>(dependencies);
    }
    ~ControllerRig()
    {
        // The controller goes first because it was given a raw pointer to comm, which in turn was
        // built on portMap.
        controller.reset();
        comm.reset();
    }

    void Deliver(const std::vector<uint8_t>& bytes)
    {
        controller->OnDataReceived(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    // The texts of the controller's event log, oldest first.
    std::vector<std::string> LogTexts()
    {
        std::vector<StringEventLogEntry> entries(100);
        std::vector<std::string> texts;
        // Empty slots among the 100 are skipped, and a failed copy yields an empty list.
        if (controller->GetEventLog().GetLog().CopyOut(entries.data(), 100))
            for (const StringEventLogEntry& entry : entries)
                if (entry.text[0])
                    texts.push_back(entry.text);
        return texts;
    }
    // Counts entries, not occurrences: a text holding part twice adds one.
    int CountLog(const std::string& part)
    {
        int count = 0;
        for (const std::string& text : LogTexts())
            count += text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // Declared first, so it exists before the constructor body asks for its path and is destroyed
    // last.
    std::unique_ptr<decsim::SerialDecoderSimulator> simulator;
    ComPortMap portMap;
    std::unique_ptr<CommControl> comm;
    DevicePortRegistry registry;
    Settings settings;
    std::unique_ptr<TimingHardwareController> controller;
};
