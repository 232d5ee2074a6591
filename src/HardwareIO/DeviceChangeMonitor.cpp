#include "HardwareIO/DeviceChangeMonitor.h"

#include "Debugging/DebugLog.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"

namespace {
// Bound on each wait, so a shutdown request (which raises no wake signal) is seen.
constexpr int cWaitMs = 250;
// Notifications that follow within this time belong to the same plug-in or removal.
constexpr int cBurstMs = 200;

std::unique_ptr<DeviceEventSource> OpenSource(int socketForTesting)
{
    if (socketForTesting >= 0)
        return MakeDatagramEventSource(socketForTesting);
    return GetSystemDeviceDirectory().Monitor();
}
} // namespace

DeviceChangeMonitor::DeviceChangeMonitor(Handler handler, int socketForTesting)
    : DeviceChangeMonitor(std::move(handler), OpenSource(socketForTesting))
{
}

DeviceChangeMonitor::DeviceChangeMonitor(Handler handler, std::unique_ptr<DeviceEventSource> source)
    : m_handler(std::move(handler)), m_source(std::move(source))
{
    if (!m_source) {
        DebugLog("### DeviceChangeMonitor. Device notifications are not available");
        return;
    }
    m_thread = CreateNamedThread("DeviceChangeThread", [this] { Run(); });
}

DeviceChangeMonitor::~DeviceChangeMonitor()
{
    m_stop = true;
    m_wake.Raise();
    if (m_thread)
        m_thread->Join();
}

bool DeviceChangeMonitor::WaitForChange(int timeoutMs)
{
    // Real time: the kernel's poll does not follow a test's clock.
    uint64_t end = Clock::System().GetNowMs() + static_cast<uint64_t>(timeoutMs);
    while (!m_stop) {
        if (m_source->Receive() != DeviceChangeKind::None)
            return true;
        uint64_t now = Clock::System().GetNowMs();
        if (now >= end || WaitForInput(m_source->GetFd(), m_wake, static_cast<int>(end - now)) != DeviceWait::Input)
            return false;
    }
    return false;
}

void DeviceChangeMonitor::Run()
{
    while (!m_stop && !IsShutdownRequested()) {
        if (!WaitForChange(cWaitMs))
            continue;
        while (WaitForChange(cBurstMs)) {
        }
        if (m_stop || !m_handler)
            continue;
        try {
            m_handler();
        } catch (KVTException&) {
        }
    }
}
