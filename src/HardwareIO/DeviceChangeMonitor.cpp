#include "HardwareIO/DeviceChangeMonitor.h"

#include "Debugging/DebugLog.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "Platform/DeviceChangeSocket.h"

namespace {
constexpr int cWaitMs = 100;
// Notifications that follow within this time belong to the same plug-in or removal.
constexpr int cBurstMs = 200;
} // namespace

DeviceChangeMonitor::DeviceChangeMonitor(Handler handler, int socketForTesting)
    : m_handler(std::move(handler)), m_socket(socketForTesting >= 0 ? socketForTesting : OpenDeviceChangeSocket())
{
    if (m_socket < 0) {
        DebugLog("### DeviceChangeMonitor. Device notifications are not available");
        return;
    }
    m_thread = CreateNamedThread("DeviceChangeThread", [this] { Run(); });
}

DeviceChangeMonitor::~DeviceChangeMonitor()
{
    m_stop = true;
    if (m_thread)
        m_thread->Join();
    CloseDeviceChangeSocket(m_socket);
}

void DeviceChangeMonitor::Run()
{
    while (!m_stop && !IsShutdownRequested()) {
        if (ReadDeviceChange(m_socket, cWaitMs) == DeviceChangeKind::None)
            continue;
        while (!m_stop && ReadDeviceChange(m_socket, cBurstMs) != DeviceChangeKind::None) {
        }
        if (m_stop || !m_handler)
            continue;
        try {
            m_handler();
        } catch (KVTException&) {
        }
    }
}
