/*
 * Tests how devices share ports: a registry records which owner and type hold a port code, and a
 * check throws when the holder's rule refuses the newcomer. The remaining tests cover the mapping
 * from port codes to COM ports, the list of choices offered to the user, and the check, open,
 * claim order against a real port object. Port codes and COM port numbers are different scales,
 * and they part ways from code 5 upwards.
 */
#include <gtest/gtest.h>

#include "Foundation/KVTException.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "support/PortTestSupport.h"

namespace {
// Owner and type go together because the sharing rule can differ within one owner: timing type 1
// is expected to let a heat board in, while types 2 and 4 refuse it.
struct Device
{
    uint8_t owner;
    int32_t type;
};
const Device amb20{eOwnerTimingHardware, 1};
const Device ambRc{eOwnerTimingHardware, 2};
const Device ambRc3{eOwnerTimingHardware, 3};
const Device vostok{eOwnerTimingHardware, 4};
const Device heatBasic{eOwnerHeatBoard, 1};
const Device heatRide{eOwnerHeatBoard, 2};
const Device lights{eOwnerStartLights, 1};

// Claims the port for first, then asks for second: "" when allowed, else the exception text.
std::string SecondOnSamePort(const Device& first, const Device& second)
{
    DevicePortRegistry registry;
    // The registry is still empty, so this check must pass. It stands outside the try block, so an
    // exception here fails the test instead of being returned as the answer for the second device.
    registry.CheckClash(first.owner, first.type, 2);
    registry.Claim(first.owner, first.type, 2);
    try {
        registry.CheckClash(second.owner, second.type, 2);
    } catch (ResourceClashException& e) {
        return e.GetMessage();
    }
    return "";
}
} // namespace

TEST(DevicePortRegistryTest, SharingFollowsTheHoldersRule)
{
    const std::string byTiming = "This port is already in use by the Timing Hardware.";
    const std::string byHeatBoard = "This port is already in use by the Heat Board.";
    const std::string byLights = "This port is already in use by the Start Lights.";
    EXPECT_EQ(SecondOnSamePort(heatBasic, lights), "");
    EXPECT_EQ(SecondOnSamePort(lights, heatBasic), "");
    EXPECT_EQ(SecondOnSamePort(lights, heatRide), "");
    EXPECT_EQ(SecondOnSamePort(amb20, heatBasic), "");
    EXPECT_EQ(SecondOnSamePort(amb20, heatRide), "");
    EXPECT_EQ(SecondOnSamePort(heatBasic, amb20), "");
    EXPECT_EQ(SecondOnSamePort(heatRide, amb20), "");
    EXPECT_EQ(SecondOnSamePort(ambRc, heatBasic), byTiming);
    EXPECT_EQ(SecondOnSamePort(ambRc3, lights), byTiming);
    EXPECT_EQ(SecondOnSamePort(vostok, heatRide), byTiming);
    // The message names the holder, not the newcomer: the same pair in the opposite order, as in
    // the line above, blames the timing hardware.
    EXPECT_EQ(SecondOnSamePort(heatBasic, vostok), byHeatBoard);
    EXPECT_EQ(SecondOnSamePort(heatRide, ambRc), byHeatBoard);
    EXPECT_EQ(SecondOnSamePort(lights, amb20), byLights); // only the holder's rule counts
    EXPECT_EQ(SecondOnSamePort(amb20, lights), byTiming);
    // An owner never clashes with itself.
    EXPECT_EQ(SecondOnSamePort(ambRc, vostok), "");
}

TEST(DevicePortRegistryTest, ClaimsOnOtherPortsAndReleasedClaimsDoNotClash)
{
    DevicePortRegistry registry;
    registry.Claim(ambRc.owner, ambRc.type, 1);
    EXPECT_NO_THROW(registry.CheckClash(heatBasic.owner, heatBasic.type, 3));
    // Same device as the line before, but on the held port: the clash depends on the port code as
    // well as on the owners.
    EXPECT_THROW(registry.CheckClash(heatBasic.owner, heatBasic.type, 1), ResourceClashException);
    registry.Claim(heatBasic.owner, heatBasic.type, 3);
    // Release goes by owner and takes no port, so the claim on code 1 goes and the heat board's
    // claim on code 3 stays.
    registry.Release(eOwnerTimingHardware);
    EXPECT_EQ(registry.GetClaimCount(), 1);
    EXPECT_NO_THROW(registry.CheckClash(heatBasic.owner, heatBasic.type, 1));
    // The remaining claim moved up and still counts.
    EXPECT_THROW(registry.CheckClash(vostok.owner, vostok.type, 3), ResourceClashException);
    registry.Release(eOwnerStartLights); // no claim: nothing changes
    EXPECT_EQ(registry.GetClaimCount(), 1);
}

TEST(DevicePortRegistryTest, ASixthClaimIsNotRecorded)
{
    DevicePortRegistry registry;
    // Repeated claims by one owner on different ports each take a place, so these five fill the
    // registry.
    for (int code = 1; code <= 5; ++code)
        registry.Claim(lights.owner, lights.type, code);
    registry.Claim(ambRc.owner, ambRc.type, 6);
    EXPECT_EQ(registry.GetClaimCount(), 5);
    // The extra claim is dropped without an exception, so code 6 still looks free even to a device
    // that ambRc would refuse.
    EXPECT_NO_THROW(registry.CheckClash(heatBasic.owner, heatBasic.type, 6));
}

TEST(DevicePortRegistryTest, PortCodesMapToComPorts)
{
    // Codes 1 to 4 are the COM port itself. Code 5 is TCP-IP, so later codes are one higher than
    // their port: 6 gives COM5 and 10 gives COM9. USB, TCP-IP and codes out of range all give 0,
    // meaning no COM port.
    const std::pair<int, uint8_t> cases[] = {{0, 0},  {1, 1},  {4, 4},   {5, 0}, {6, 5},
                                             {10, 9}, {11, 0}, {255, 0}, {-1, 0}};
    for (const auto& [code, port] : cases)
        EXPECT_EQ(PortCodeToComPort(code), port) << "code " << code;
}

TEST(DevicePortRegistryTest, PortChoicesOfferUsbTcpIpAndTheComPortsWithTheirState)
{
    PseudoTerminal device;
    ScratchFolder folder;
    ComPortMap map;
    for (uint8_t port = 1; port <= cMaxComPort; ++port)
        map.SetDevicePath(port, folder.Path() + "/missing");
    // Only COM5 gets a device that exists, so it alone should be listed without the unavailable
    // mark.
    map.SetDevicePath(5, device.SlavePath());
    RecordingModemLines lines;
    CommControl comm(map, lines);

    std::vector<PortChoice> all = GetPortChoices(false, comm);
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0].text, "USB");
    EXPECT_EQ(all[0].code, 0);
    EXPECT_EQ(all[1].text, "TCP-IP");
    EXPECT_EQ(all[1].code, 5);
    EXPECT_EQ(all[2].text, "COM1 (unavailable)");
    EXPECT_EQ(all[2].code, 1);
    // With two entries ahead of the COM ports, COM n sits at index n + 1, so COM5 is entry 6.
    EXPECT_EQ(all[6].text, "COM5");
    EXPECT_EQ(all[6].code, 6);
    EXPECT_EQ(all[10].text, "COM9 (unavailable)");
    EXPECT_EQ(all[10].code, 10);

    std::vector<PortChoice> serial = GetPortChoices(true, comm);
    ASSERT_EQ(serial.size(), 9u);
    EXPECT_EQ(serial[0].text, "COM1 (unavailable)");
    // Although COM5 is present, 5 gives an empty text: read as a port code it is TCP-IP, which has
    // no COM entry.
    EXPECT_EQ(GetComEntryText(5, comm), "");
}

TEST(DevicePortRegistryTest, TwoDevicesClaimingOneComPort)
{
    // The order every device follows: check, open, claim.
    PseudoTerminal device;
    ComPortMap map;
    map.SetDevicePath(2, device.SlavePath());
    RecordingModemLines lines;
    CommControl comm(map, lines);
    DevicePortRegistry registry;

    registry.CheckClash(ambRc.owner, ambRc.type, 2);
    comm.Open(PortCodeToComPort(2), false);
    registry.Claim(ambRc.owner, ambRc.type, 2);

    try {
        // The clash is raised at the check, before the second device gets as far as opening the
        // port, so the open count below stays at 1.
        registry.CheckClash(heatBasic.owner, heatBasic.type, 2);
        ADD_FAILURE() << "no clash";
    } catch (ResourceClashException& e) {
        EXPECT_EQ(e.GetMessage(), "This port is already in use by the Timing Hardware.");
    }
    EXPECT_EQ(comm.GetOpenCount(2), 1);
}
