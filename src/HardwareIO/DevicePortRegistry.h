#pragma once
// Port choice codes and the program-wide record of which device holds which port.
// Codes: 0 USB decoder port, 1-4 COM1-COM4, 5 TCP-IP, 6-10 COM5-COM9, 255 none.
// Every device opens a port in the same order: CheckClash, close its old port (which releases
// its claim), open the new port, Claim. The registry is used from the GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

class CommControl;

constexpr uint8_t cPortCodeUsb = 0;
constexpr uint8_t cPortCodeTcpIp = 5;
constexpr uint8_t cPortCodeNone = 255;

enum DeviceOwner : uint8_t
{
    eOwnerTimingHardware = 0,
    eOwnerHeatBoard = 1,
    eOwnerStartLights = 2
};

// COM port number of a port choice code: 1-4 -> 1-4, 6-10 -> 5-9, anything else 0.
uint8_t PortCodeToComPort(int code);

struct PortChoice
{
    std::string text;
    uint8_t code;
};
// "COM" and the number, with " (unavailable)" when the port's device is not present; empty for a
// code without a COM port.
std::string GetComEntryText(uint8_t code, CommControl& commControl);
// The entries of a port list in offered order: "USB" and "TCP-IP" unless serialOnly, then the
// COM ports of codes 1 to 10. The settings screen fills its lists from these.
std::vector<PortChoice> GetPortChoices(bool serialOnly, CommControl& commControl);

class DevicePortRegistry
{
public:
    static constexpr int cMaxClaims = 5;
    static constexpr int cMaxSharers = 10;

    DevicePortRegistry();
    static DevicePortRegistry& Get(); // the program-wide registry

    // Raises ResourceClashException naming the holder when a claim on the code does not allow
    // the newcomer.
    void CheckClash(uint8_t owner, int32_t deviceType, int32_t portCode) const;
    void Claim(uint8_t owner, int32_t deviceType, int32_t portCode);
    void Release(uint8_t owner);
    int GetClaimCount() const { return m_claimCount; }

    static const char* GetOwnerName(uint8_t owner);

private:
    struct DeviceId
    {
        uint8_t owner;
        int32_t deviceType;
    };
    struct ClaimRecord
    {
        uint8_t owner;
        int32_t deviceType;
        int32_t portCode;
    };
    struct SharingRule
    {
        DeviceId holder;
        int sharerCount;
        DeviceId sharers[cMaxSharers];
    };
    bool Allows(const ClaimRecord& claim, uint8_t owner, int32_t deviceType) const;

    ClaimRecord m_claims[cMaxClaims] = {};
    int m_claimCount = 0;
    std::vector<SharingRule> m_rules;
};
