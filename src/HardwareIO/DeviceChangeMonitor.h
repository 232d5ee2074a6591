#pragma once
// Tells the program when a USB or serial device arrives or goes, so that the USB decoder port
// can look again (USBControl::CheckDevice through the timing-hardware controller). The handler
// runs on the thread "DeviceChangeThread", once per burst of notifications (one plug-in brings
// several); the main window passes it on to the GUI thread.
//
// Threads: built and destroyed by the main window; "DeviceChangeThread" alone reads the socket
// and runs the handler, holding no lock. The stop flag is atomic.
#include <atomic>
#include <functional>

#include "Platform/PlatformThread.h"

class DeviceChangeMonitor
{
public:
    using Handler = std::function<void()>;

    // Listens to the kernel's notifications; tests pass a socket of their own instead.
    explicit DeviceChangeMonitor(Handler handler, int socketForTesting = -1);
    // Stops the thread and closes the socket.
    ~DeviceChangeMonitor();
    DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
    DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;

    // False when the notifications cannot be had; device changes then go unnoticed until the
    // decoder is used again.
    bool IsListening() const { return m_socket >= 0; }

private:
    void Run();

    Handler m_handler;
    int m_socket;
    std::atomic<bool> m_stop{false};
    ThreadHandle m_thread;
};
