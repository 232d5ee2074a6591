#include "HardwareIO/USBControl.h"

#include <unistd.h>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"

namespace {
constexpr uint8_t cNoUsbPort = 45;
// Bounds on the thread's waits (real time), so a shutdown request, which raises no wake signal,
// and the retry steps on the installed clock are seen.
constexpr int cIdleWaitMs = 250;
constexpr int cRetryWaitMs = 50;
// After a failed read (a vanished decoder hangs up at once, again and again) until CheckDevice
// closes the device.
constexpr int cReadErrorPauseMs = 50;
} // namespace

USBControl::USBControl(PortDataCallback callback, UsbDeviceRoots roots, ArrivalHook onLateArrival)
    : USBControl(std::move(callback), roots.IsSystem() ? nullptr : MakeSysfsDeviceDirectory(roots), nullptr,
                 std::move(onLateArrival))
{
}

USBControl::USBControl(PortDataCallback callback, DeviceDirectory& directory, ArrivalHook onLateArrival)
    : USBControl(std::move(callback), nullptr, &directory, std::move(onLateArrival))
{
}

USBControl::USBControl(PortDataCallback callback, std::unique_ptr<DeviceDirectory> owned, DeviceDirectory* directory,
                       ArrivalHook onLateArrival)
    : m_ownedDirectory(std::move(owned)), m_directory(directory          ? *directory
                                                      : m_ownedDirectory ? *m_ownedDirectory
                                                                         : GetSystemDeviceDirectory()),
      m_pMutex(NewMutex("USBControlMutex", true)), m_callback(std::move(callback)),
      m_onLateArrival(std::move(onLateArrival))
{
    m_thread = CreateNamedThread("USBControlThread", [this] { MonitorPort(); });
}

USBControl::~USBControl()
{
    m_stopThread = true;
    m_wake.Raise();
    if (m_thread)
        m_thread->Join();
    CloseCharacterDevice(m_hDevice);
    DeleteMutex(m_pMutex);
}

void USBControl::Enable()
{
    MutexLock lock(m_pMutex);
    m_enabled = true;
}

void USBControl::Close()
{
    MutexLock lock(m_pMutex);
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return;
    m_enabled = false;
    m_retrying = false;
    CloseDevice();
}

int USBControl::CheckDevice()
{
    MutexLock lock(m_pMutex);
    return m_enabled ? FindDevice() : eNoChange;
}

void USBControl::DumpEventLog(FILE* reportFile)
{
    m_eventLog.Dump(reportFile);
}

int USBControl::FindDevice()
{
    MutexLock lock(m_pMutex);
    bool wasOpen = m_hDevice >= 0;
    std::string path = FindUsbCharacterDevice(m_directory, cDecoderDescription);
    if (path.empty())
        m_openFailure.clear();
    // Linux may give a decoder that came back between two checks a new node name: the old
    // descriptor is dead then, so a different node counts as a new arrival.
    if (wasOpen && !path.empty() && path != m_devicePath) {
        CloseDevice();
        wasOpen = false;
    }
    if (!path.empty() && !wasOpen)
        return OpenDevice(path) ? eDeviceFound : eNoChange;
    if (path.empty() && wasOpen) {
        CloseDevice();
        return eDeviceLost;
    }
    return eNoChange;
}

bool USBControl::OpenDevice(const std::string& path)
{
    MutexLock lock(m_pMutex);
    int error = 0;
    int fd = m_directory.Open(path, &error);
    if (fd < 0) {
        std::string reason = GetSystemErrorText(error);
        if (!IsPermissionError(error)) {
            m_openFailure.clear();
            DebugLog("### USB. Could not open %s: %s (error %i)", path.c_str(), reason.c_str(), error);
            return false;
        }
        m_openFailure = "You may not open " + path + ": add your user to the dialout group.";
        if (!m_retrying) {
            // udev may still be giving the node its group: try again for a while before giving up.
            uint64_t now = Clock::Get().GetNowMs();
            m_retrying = true;
            m_retryEndMs = now + cPermissionRetryMs;
            m_nextRetryMs = now + cRetryStepMs;
            DebugLog("### USB. Could not open %s: %s (error %i); add your user to the dialout group. Trying again "
                     "for %u s",
                     path.c_str(), reason.c_str(), error, cPermissionRetryMs / 1000);
            m_eventLog.Add("Open refused: %s", path.c_str());
            m_wake.Raise();
        }
        return false;
    }
    if (::isatty(fd))
        MakeTerminalRaw(fd);
    m_hDevice = fd;
    m_devicePath = path;
    m_retrying = false;
    m_openFailure.clear();
    ++m_deviceGeneration;
    m_wake.Raise();
    // A decoder that came back during a race is read again without a new Connect.
    if (m_connected)
        SetReceiving(true);
    return true;
}

void USBControl::CloseDevice()
{
    MutexLock lock(m_pMutex);
    SetReceiving(false);
    CloseCharacterDevice(m_hDevice);
    m_hDevice = -1;
    m_devicePath.clear();
    ++m_deviceGeneration;
    m_wake.Raise();
}

void USBControl::SetReceiving(bool receiving)
{
    MutexLock lock(m_pMutex);
    if (m_receiving == receiving)
        return;
    m_receiving = receiving;
    m_wake.Raise();
}

bool USBControl::StartReceiving()
{
    MutexLock lock(m_pMutex);
    if (m_hDevice < 0)
        FindDevice();
    if (m_hDevice >= 0)
        SetReceiving(true);
    return m_hDevice >= 0;
}

bool USBControl::Connect(bool /*raiseRts*/)
{
    MutexLock lock(m_pMutex);
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return false;
    m_connected = StartReceiving();
    if (m_connected)
        return true;
    if (!m_openFailure.empty())
        throw CustomException(cNoUsbPort,
                              (std::string(GetExceptionTableText(cNoUsbPort)) + " " + m_openFailure).c_str());
    throw KVTException(cNoUsbPort);
}

void USBControl::Disconnect(bool /*dropRts*/)
{
    MutexLock lock(m_pMutex);
    m_connected = false;
}

bool USBControl::WriteCommData(const uint8_t* bytes, int32_t count)
{
    bool haveBytes = AssertCheck(bytes != nullptr, "aDataByte != NULL", __FILE__, __LINE__, "");
    haveBytes = AssertCheck(count > 0, "dataByteCnt > 0", __FILE__, __LINE__, "") && haveBytes;
    if (!haveBytes)
        return false;
    MutexLock lock(m_pMutex);
    StartReceiving();
    if (m_hDevice < 0) {
        m_eventLog.Add("WriteCommData: Driver is not open");
        return false;
    }
    // A write that cannot complete is bounded like the serial port's, never waited for forever.
    if (!WriteCharacterDevice(m_hDevice, bytes, count, cWriteTimeoutMs)) {
        m_eventLog.Add("WriteCommData: WriteFile failed");
        return false;
    }
    return true;
}

bool USBControl::IsDeviceOpen()
{
    MutexLock lock(m_pMutex);
    return m_hDevice >= 0;
}

bool USBControl::IsEnabled()
{
    MutexLock lock(m_pMutex);
    return m_enabled;
}

bool USBControl::IsRetryingOpen()
{
    MutexLock lock(m_pMutex);
    return m_retrying;
}

bool USBControl::RetryOpen()
{
    MutexLock lock(m_pMutex);
    uint64_t now = Clock::Get().GetNowMs();
    if (!m_retrying || now < m_nextRetryMs)
        return false;
    if (!m_enabled || m_hDevice >= 0) {
        m_retrying = false;
        return false;
    }
    if (now >= m_retryEndMs) {
        m_retrying = false;
        DebugLog("### USB. Gave up opening the decoder after %u s; the next device change tries again",
                 cPermissionRetryMs / 1000);
        m_eventLog.Add("Open retries given up");
        return false;
    }
    m_nextRetryMs = now + cRetryStepMs;
    return FindDevice() == eDeviceFound;
}

void USBControl::MonitorPort()
{
    uint8_t buffer[cMaxReadBytes + 1];
    bool wasReading = false; // this thread last looked at an open device it was set to read
    while (!m_stopThread && !IsShutdownRequested()) {
        // Cleared before the state is read: a change made after this still ends the wait below.
        m_wake.Clear();
        int fd;
        uint64_t generation;
        bool retrying;
        {
            MutexLock lock(m_pMutex);
            fd = m_receiving ? m_hDevice : -1;
            generation = m_deviceGeneration;
            retrying = m_retrying;
            // The device went while the port stayed connected and this thread was set to read it
            // (whether it was waiting on it or between two reads): said once in the log, as the
            // decoder vanishing under the reader is worth knowing after a race.
            if (wasReading && m_hDevice < 0 && m_connected)
                m_eventLog.Add("MonitorPort; hDevice is NULL");
            wasReading = fd >= 0;
        }
        if (retrying && RetryOpen()) {
            if (m_onLateArrival) {
                try {
                    m_onLateArrival();
                } catch (KVTException&) {
                }
            }
            continue;
        }
        const DeviceWait waited = WaitForInput(fd, m_wake, retrying ? cRetryWaitMs : cIdleWaitMs);
        if (fd < 0)
            continue;
        int got = 0;
        {
            MutexLock lock(m_pMutex);
            // The descriptor may have been closed, even reused, while the thread waited on it.
            if (waited != DeviceWait::Input || generation != m_deviceGeneration || !m_receiving)
                continue;
            int error = 0;
            got = ReadCharacterDevice(fd, buffer, cMaxReadBytes, 0, &error);
        }
        if (got < 0) {
            WaitForInput(-1, m_wake, cReadErrorPauseMs);
        } else if (got > 0 && m_callback) {
            buffer[got] = 0;
            DebugLog("### USB::MonitorPort. Read '%s'", reinterpret_cast<const char*>(buffer));
            try {
                m_callback(buffer, got);
            } catch (KVTException&) {
            }
        }
    }
}
