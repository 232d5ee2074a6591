#pragma once
// The one owner of the decoder interfaces (one per decoder type) and of the USB and TCP/IP
// ports; the serial ports belong to CommControl. It opens the decoder type and port chosen in
// the settings, lends the hardware to one client at a time (1 transponder test, 3 practice,
// 4 race), cuts the received bytes into messages with the current decoder's markers, hands
// each to the decoder's parser and passes the passings on to the client while it has started.
// Broken data never raises: each bad message is logged in the event log and skipped.
//
// Threads: the GUI thread selects the hardware and checks the USB device; the race and practice
// timers and the transponder test reserve, connect, start, stop and disconnect; the current
// port's receive thread ("CommControlThread", "USBControlThread" or the TCP link's) calls
// OnDataReceived, OnTcpClosed and OnTcpError, and through the parser OnHit, which runs the
// client's callback on that receive thread. "TimingHardwareControllerMutex" guards the state,
// the client, the decoder and port choice and the hooks; it is released while a decoder
// initialises or opens its link (both wait for replies that the receive thread delivers) and
// while the client's callback runs. Under it the controller takes the port locks and, choosing
// the hardware, "SettingsMutex"; never the other way round. Connect reads the settings from a
// snapshot taken before the controller's lock. m_leftoverMutex guards the framing leftover and
// is taken by nothing else; the event log has its own lock.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "Debugging/EventLog.h"
#include "HardwareIO/TimerInterface.h"
#include "Platform/UsbDeviceScan.h"

class AMB20Interface;
class AMBrcInterface;
class CAmbRc3Interface;
class VostokInterface;
class CommControl;
class CTcpIpClient;
class DevicePortRegistry;
class IOPort;
class Mutex;
class Settings;
class USBControl;

enum TimingHardwareControllerState : uint8_t
{
    TimingHardwareControllerState_None = 0,
    TimingHardwareControllerState_Reserved = 1,
    TimingHardwareControllerState_Connecting = 2,
    TimingHardwareControllerState_Connected = 3,
    TimingHardwareControllerState_Starting = 4,
    TimingHardwareControllerState_Started = 5
};

enum TimingHardwareControllerClient : uint8_t
{
    TimingHardwareControllerClient_None = 0,
    TimingHardwareControllerClient_TestDialog = 1,
    TimingHardwareControllerClient_Practice = 3,
    TimingHardwareControllerClient_Race = 4
};

enum DecoderType : uint8_t
{
    eDecoderNone = 0,
    eDecoderAmb20 = 1,
    eDecoderAmbRc = 2,
    eDecoderAmbRc3 = 3,
    eDecoderVostok = 4
};

class TimingHardwareController
{
public:
    static constexpr int cLeftoverSize = 512;
    static constexpr int cWorkBufferSize = 1024;
    static constexpr uint8_t cAlarmSound = 17;

    // What the controller works with; the program uses the program-wide objects.
    struct Dependencies
    {
        CommControl* commControl = nullptr;
        DevicePortRegistry* registry = nullptr;
        Settings* settings = nullptr;
        UsbDeviceRoots usbRoots;
    };
    using SoundHook = std::function<void(uint8_t kind)>;

    TimingHardwareController();
    explicit TimingHardwareController(const Dependencies& dependencies);
    ~TimingHardwareController();
    TimingHardwareController(const TimingHardwareController&) = delete;
    TimingHardwareController& operator=(const TimingHardwareController&) = delete;

    // The program-wide controller; its event log goes into diagnostic reports.
    static TimingHardwareController& Get();

    // The settings screen's choice; raises code 14 while a client holds the hardware.
    void SelectHardware(uint8_t decoderType, uint8_t portCode);
    // For counting by hand: holds the controller without a decoder.
    void Reserve(uint8_t client);
    void Release(uint8_t client);
    // Initialises the decoder and lends the hardware to the client; codes 13, 14, 15.
    void Connect(uint8_t client, HitCallback callback);
    // Opens the timing link; from now on passings reach the client. Code 15 on failure.
    void Start(uint8_t client);
    void Stop(uint8_t client);
    void Disconnect(uint8_t client);
    bool IsFree();
    // At close: a client still holding the hardware is let go and the decoder's link and port
    // are closed, so no port thread delivers passings while the program ends.
    void Shutdown();
    // On device-change notifications, on the GUI thread.
    void CheckUsbDevice();
    void DumpEventLog(FILE* reportFile);

    // The port callbacks.
    void OnDataReceived(const uint8_t* bytes, int32_t count);
    void OnTcpClosed();
    void OnTcpError(const char* text);

    // Plays the alarm when the decoder link drops during a race (the audio output installs it).
    void SetSoundHook(SoundHook hook);

    uint8_t GetState();
    uint8_t GetClient();
    uint8_t GetDecoderType();
    uint8_t GetPortCode();
    TimerInterface* GetCurrentHardware();
    IOPort* GetCurrentPort();
    AMBrcInterface& GetAmbRcInterface() { return *m_pAmbRc; }
    CTcpIpClient& GetTcpIpClient() { return *m_pTcpIp; }
    StringEventLog<100>& GetEventLog() { return m_eventLog; }

private:
    void ApplySettings(const Settings& settings);
    void CheckConfigured();
    // A decoder found or lost during a race: the status line, the alarm, the decoder's clock.
    void ReportUsbChange(int change);
    void OpenHardware(uint8_t decoderType, uint8_t portCode);
    void OpenPort(uint8_t portCode);
    void CloseHardware();
    void MarkClosed();
    // The unconsumed rest of the buffer (position and count).
    void ExtractMessages(const uint8_t* data, int32_t dataByteCnt, const uint8_t** pRemainingData,
                         int32_t& rRemainingDataByteCnt);
    void LogInvalidMessage(const uint8_t* bytes, int32_t count, const char* reason);
    void OnHit(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags);
    void PlaySound(uint8_t kind);

    StringEventLog<100> m_eventLog{"TimingHardwareController"};
    Mutex* m_pMutex;
    CommControl& m_commControl;
    DevicePortRegistry& m_registry;
    Settings& m_settings;
    std::unique_ptr<USBControl> m_pUsb;
    std::unique_ptr<CTcpIpClient> m_pTcpIp;
    IOPort* m_pCurrentPort = nullptr;
    std::unique_ptr<AMB20Interface> m_pAmb20;
    std::unique_ptr<AMBrcInterface> m_pAmbRc;
    std::unique_ptr<CAmbRc3Interface> m_pAmbRc3;
    std::unique_ptr<VostokInterface> m_pVostok;
    TimerInterface* m_pCurrentHardware = nullptr;
    bool m_settingsApplied = false;
    uint8_t m_decoderType = eDecoderNone;
    uint8_t m_portCode = 255;
    uint8_t m_currentState = TimingHardwareControllerState_None;
    uint8_t m_currentClient = TimingHardwareControllerClient_None;
    uint32_t m_startTick = 0;
    HitCallback m_pfHitOccurred;
    HitCallback m_onHit;
    SoundHook m_soundHook;
    // Only the current port's receive thread frames bytes; this plain lock keeps the leftover
    // buffer whole should a port change ever overlap two deliveries. Never taken by anything
    // the clients call, so it adds no lock order.
    std::mutex m_leftoverMutex;
    uint8_t m_oldData[cLeftoverSize] = {};
    int32_t m_oldDataByteCnt = 0;
};
