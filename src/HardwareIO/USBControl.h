#pragma once
// The IOPort of a decoder plugged in by USB. The decoder is the first USB device whose product
// text contains "AMB Decoder" (exact case); it is read and written through the character device
// it exposes. The thread "USBControlThread" reads it and hands each chunk (1 to 511 bytes, a
// zero byte behind it) to the receive callback. CheckDevice, called when devices come and go,
// reopens a decoder that came back and closes one that vanished.
//
// Threads: the timing-hardware controller enables, closes, connects and checks the device (GUI
// and race-timer threads); "USBControlThread" reads it. "USBControlMutex" guards the device
// handle, its path and the flags; the thread holds it for one bounded read only and runs the
// callback (fixed at construction) after releasing it. The event log has its own lock.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Debugging/EventLog.h"
#include "HardwareIO/IOPort.h"
#include "HardwareIO/PortEvent.h"
#include "Platform/PlatformThread.h"
#include "Platform/UsbDeviceScan.h"

class Mutex;

class USBControl : public IOPort
{
public:
    static constexpr const char* cDecoderDescription = "AMB Decoder";
    static constexpr int cMaxReadBytes = 511;
    static constexpr int cWriteTimeoutMs = 2000;
    enum DeviceChange
    {
        eNoChange = 0,
        eDeviceFound = 1,
        eDeviceLost = 2
    };

    // The roots are only changed by tests, which point them at a fake sysfs tree.
    explicit USBControl(PortDataCallback callback, UsbDeviceRoots roots = {});
    // Closes the device and stops the receive thread, which must not outlive the object.
    ~USBControl();
    USBControl(const USBControl&) = delete;
    USBControl& operator=(const USBControl&) = delete;

    void Enable();
    void Close();
    // eDeviceFound, eDeviceLost or eNoChange; always eNoChange while the port is not enabled.
    int CheckDevice();
    void DumpEventLog(FILE* reportFile);

    // Raises KVTException code 45 when no decoder is present.
    bool Connect(bool raiseRts) override;
    void Disconnect(bool dropRts) override;
    bool WriteCommData(const uint8_t* bytes, int32_t count) override;

    bool IsDeviceOpen();
    bool IsEnabled();

private:
    int FindDevice();
    void CloseDevice();
    bool StartReceiving();
    void MonitorPort();

    int m_hDevice = -1;
    std::string m_devicePath;
    Mutex* m_pMutex;
    PortDataCallback m_callback;
    ThreadHandle m_thread;
    PortEvent m_receiveEnabled{true};
    bool m_connected = false;
    bool m_receiving = false;
    bool m_enabled = false;
    StringEventLog<50> m_eventLog{"Usb"};
    UsbDeviceRoots m_roots;
    std::atomic<bool> m_stopThread{false};
};
