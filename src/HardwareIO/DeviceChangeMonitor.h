#pragma once
// Tells the program when a USB or serial device arrives or goes, so that the USB decoder port
// can look again (USBControl::CheckDevice through the timing-hardware controller). The handler
// runs on the thread "DeviceChangeThread", once per burst of notifications (one plug-in brings
// several); the main window passes it on to the GUI thread. The notifications are udev's, sent
// once udev has given the node its group and permissions.
//
// Threads: built and destroyed by the main window; "DeviceChangeThread" alone reads the source
// and runs the handler, holding no lock. The destructor wakes the thread, so it ends at once.
#include <atomic>
#include <functional>
#include <memory>

#include "Platform/DeviceDirectory.h"
#include "Platform/PlatformThread.h"
#include "Platform/SerialDevice.h"

class DeviceChangeMonitor
{
public:
    using Handler = std::function<void()>;

    // Listens to udev; tests pass a socket of their own (kernel-style datagrams, which the
    // monitor then owns) instead.
    explicit DeviceChangeMonitor(Handler handler, int socketForTesting = -1);
    // Listens to the given source (nullptr: to nothing).
    DeviceChangeMonitor(Handler handler, std::unique_ptr<DeviceEventSource> source);
    // Stops the thread and closes the source.
    ~DeviceChangeMonitor();
    DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
    DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;

    // False when the notifications cannot be had; device changes then go unnoticed until the
    // decoder is used again.
    bool IsListening() const { return m_source != nullptr; }

private:
    void Run();
    // Waits up to timeoutMs for a notification of interest.
    bool WaitForChange(int timeoutMs);

    Handler m_handler;
    std::unique_ptr<DeviceEventSource> m_source;
    WakeSignal m_wake;
    std::atomic<bool> m_stop{false};
    ThreadHandle m_thread;
};
