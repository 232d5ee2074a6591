/*
 * Translates port choice codes into COM ports and decides which devices may hold the same port
 * together. Each claim records an owner, its device type and a port code. CheckClash tests a
 * newcomer against the claims on its code, using the sharing rule of each holder. It records
 * nothing, and Claim does not test, so the check has to come first.
 */
#include "HardwareIO/DevicePortRegistry.h"

#include "Foundation/KVTException.h"
#include "HardwareIO/CommControl.h"

namespace {
// Device types of each owner.
constexpr int32_t cAmbSystem20 = 1;
constexpr int32_t cAmbRc = 2;
constexpr int32_t cAmbRc3 = 3;
constexpr int32_t cVostok = 4;
// The numbers start again at 1 for each owner, so a device type identifies a device only together
// with its owner.
constexpr int32_t cHeatBoardBasic = 1;
constexpr int32_t cHeatBoardRide = 2;
constexpr int32_t cLightsStandard = 1;
} // namespace

uint8_t PortCodeToComPort(int code)
{
    if (code >= 1 && code <= 4)
        return static_cast<uint8_t>(code);
    // TCP-IP takes code 5, so the codes after it run one ahead of the COM number: 6 gives COM5.
    if (code >= 6 && code <= 10)
        return static_cast<uint8_t>(code - 1);
    return 0;
}

std::string GetComEntryText(uint8_t code, CommControl& commControl)
{
    uint8_t port = PortCodeToComPort(code);
    if (port == 0)
        return {};
    std::string text = "COM" + std::to_string(port);
    if (!commControl.IsPortPresent(port))
        text += " (unavailable)";
    return text;
}

std::vector<PortChoice> GetPortChoices(bool serialOnly, CommControl& commControl)
{
    std::vector<PortChoice> choices;
    if (!serialOnly) {
        // Always offered: the USB decoder is read through an ordinary device node on every architecture.
        choices.push_back({"USB", cPortCodeUsb});
        choices.push_back({"TCP-IP", cPortCodeTcpIp});
    }
    // Code 5 maps to 0 and is skipped, so ten codes give nine entries.
    for (uint8_t code = 1; code <= 10; ++code)
        if (PortCodeToComPort(code) != 0)
            choices.push_back({GetComEntryText(code, commControl), code});
    return choices;
}

DevicePortRegistry::DevicePortRegistry()
{
    const DeviceId heatBasic{eOwnerHeatBoard, cHeatBoardBasic};
    const DeviceId heatRide{eOwnerHeatBoard, cHeatBoardRide};
    const DeviceId amb20{eOwnerTimingHardware, cAmbSystem20};
    const DeviceId lights{eOwnerStartLights, cLightsStandard};
    // Each rule is looked up by the holder alone, so a pair that may share is entered from both
    // sides; otherwise the order of opening would decide. The count must match the list, because
    // Allows reads that many sharers.
    m_rules = {
        {amb20, 2, {heatBasic, heatRide}},        {{eOwnerTimingHardware, cAmbRc}, 0, {}},
        {heatBasic, 2, {amb20, lights}},          {heatRide, 2, {amb20, lights}},
        {lights, 2, {heatBasic, heatRide}},       {{eOwnerTimingHardware, cAmbRc3}, 0, {}},
        {{eOwnerTimingHardware, cVostok}, 0, {}},
    };
}

DevicePortRegistry& DevicePortRegistry::Get()
{
    static DevicePortRegistry registry;
    return registry;
}

const char* DevicePortRegistry::GetOwnerName(uint8_t owner)
{
    switch (owner) {
    case eOwnerTimingHardware:
        return "Timing Hardware";
    case eOwnerHeatBoard:
        return "Heat Board";
    case eOwnerStartLights:
        return "Start Lights";
    default:
        return "another device";
    }
}

bool DevicePortRegistry::Allows(const ClaimRecord& claim, uint8_t owner, int32_t deviceType) const
{
    // An owner does not clash with its own claim, even under another device type.
    if (claim.owner == owner)
        return true;
    for (const SharingRule& rule : m_rules) {
        if (rule.holder.owner != claim.owner || rule.holder.deviceType != claim.deviceType)
            continue;
        for (int i = 0; i < rule.sharerCount; ++i)
            if (rule.sharers[i].owner == owner && rule.sharers[i].deviceType == deviceType)
                return true;
        return false;
    }
    // A holder without a rule shares with no other owner.
    return false;
}

void DevicePortRegistry::CheckClash(uint8_t owner, int32_t deviceType, int32_t portCode) const
{
    // Every claim on the code must agree. If amb20 and heatBasic share a port, lights are refused:
    // heatBasic allows them but amb20 does not.
    for (int i = 0; i < m_claimCount; ++i)
        if (m_claims[i].portCode == portCode && !Allows(m_claims[i], owner, deviceType))
            throw ResourceClashException(GetOwnerName(m_claims[i].owner));
}

void DevicePortRegistry::Claim(uint8_t owner, int32_t deviceType, int32_t portCode)
{
    if (m_claimCount >= cMaxClaims)
        return;
    m_claims[m_claimCount++] = {owner, deviceType, portCode};
}

void DevicePortRegistry::Release(uint8_t owner)
{
    for (int i = 0; i < m_claimCount; ++i) {
        if (m_claims[i].owner != owner)
            continue;
        // Closes the gap so the claims stay contiguous from index 0, as the loops up to
        // m_claimCount require.
        for (int j = i + 1; j < m_claimCount; ++j)
            m_claims[j - 1] = m_claims[j];
        --m_claimCount;
        // One call removes one claim, the owner's earliest; an owner without a claim changes
        // nothing.
        return;
    }
}
