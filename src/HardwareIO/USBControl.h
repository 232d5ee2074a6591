#pragma once
// The IOPort of a decoder plugged in by USB. The decoder is the first USB device whose product
// text contains "AMB Decoder" (exact case), found through the device directory (udev); it is
// read and written through the character device it exposes. The thread "USBControlThread" waits
// on that device and hands each chunk (1 to 511 bytes, a zero byte behind it) to the receive
// callback as soon as it arrives. CheckDevice, called when devices come and go, reopens a
// decoder that came back and closes one that vanished.
//
// An open refused for permission (a node whose group or rights udev has not settled yet, or a
// user outside the "dialout" group) is tried again by the thread every cRetryStepMs for
// cPermissionRetryMs on the installed clock; an open that then succeeds is reported through the
// arrival hook, as a device change would be. The first refusal writes one trace line naming the
// node, the system's error text and the group.
//
// Threads: the timing-hardware controller enables, closes, connects and checks the device (GUI
// and race-timer threads); "USBControlThread" reads it and retries refused opens.
// "USBControlMutex" guards the device handle, its path, the retry and the flags; the thread
// waits for input without it, holds it for one read that does not block, and runs the callback
// and the hook (both fixed at construction) after releasing it. The event log has its own lock.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Debugging/EventLog.h"
#include "HardwareIO/IOPort.h"
#include "Platform/PlatformThread.h"
#include "Platform/SerialDevice.h"
#include "Platform/UsbDeviceScan.h"

class Mutex;

class USBControl : public IOPort
{
public:
    static constexpr const char* cDecoderDescription = "AMB Decoder";
    static constexpr int cMaxReadBytes = 511;
    static constexpr int cWriteTimeoutMs = 2000;
    static constexpr uint32_t cPermissionRetryMs = 5000;
    static constexpr uint32_t cRetryStepMs = 250;
    enum DeviceChange
    {
        eNoChange = 0,
        eDeviceFound = 1,
        eDeviceLost = 2
    };
    using ArrivalHook = std::function<void()>;

    // The system's devices (udev), or a sysfs tree at roots that tests lay out.
    explicit USBControl(PortDataCallback callback, UsbDeviceRoots roots = {}, ArrivalHook onLateArrival = nullptr);
    // A directory of the caller's, which must outlive the port.
    USBControl(PortDataCallback callback, DeviceDirectory& directory, ArrivalHook onLateArrival = nullptr);
    // Closes the device and stops the receive thread, which must not outlive the object.
    ~USBControl();
    USBControl(const USBControl&) = delete;
    USBControl& operator=(const USBControl&) = delete;

    void Enable();
    void Close();
    // eDeviceFound, eDeviceLost or eNoChange; always eNoChange while the port is not enabled.
    int CheckDevice();
    void DumpEventLog(FILE* reportFile);

    // Raises KVTException code 45 when no decoder is present (its text then says why when the
    // decoder is there but may not be opened).
    bool Connect(bool raiseRts) override;
    void Disconnect(bool dropRts) override;
    bool WriteCommData(const uint8_t* bytes, int32_t count) override;

    bool IsDeviceOpen();
    bool IsEnabled();
    bool IsRetryingOpen();

private:
    USBControl(PortDataCallback callback, std::unique_ptr<DeviceDirectory> owned, DeviceDirectory* directory,
               ArrivalHook onLateArrival);
    int FindDevice();
    // Opens path and makes it the device; false (and a retry started on permission) on failure.
    bool OpenDevice(const std::string& path);
    void CloseDevice();
    bool StartReceiving();
    void SetReceiving(bool receiving);
    // The thread's retry of a refused open; true when it found the decoder.
    bool RetryOpen();
    void MonitorPort();

    std::unique_ptr<DeviceDirectory> m_ownedDirectory;
    DeviceDirectory& m_directory;
    int m_hDevice = -1;
    std::string m_devicePath;
    Mutex* m_pMutex;
    PortDataCallback m_callback;
    ArrivalHook m_onLateArrival;
    ThreadHandle m_thread;
    // Raised whenever the device or the receiving flag changes, and to stop.
    WakeSignal m_wake;
    uint64_t m_deviceGeneration = 0;
    bool m_connected = false;
    bool m_receiving = false;
    bool m_enabled = false;
    // A refused open being tried again: until when, and when next (installed clock).
    bool m_retrying = false;
    uint64_t m_retryEndMs = 0;
    uint64_t m_nextRetryMs = 0;
    std::string m_openFailure; // why the last open of the decoder failed, for code 45
    StringEventLog<50> m_eventLog{"Usb"};
    std::atomic<bool> m_stopThread{false};
};
