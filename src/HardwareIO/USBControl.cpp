#include "HardwareIO/USBControl.h"

#include <unistd.h>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "Platform/PlatformTime.h"
#include "Platform/SerialDevice.h"

namespace {
constexpr int cReadWaitMs = 10;
constexpr uint32_t cEnableWaitMs = 50;
} // namespace

USBControl::USBControl(PortDataCallback callback, UsbDeviceRoots roots)
    : m_pMutex(NewMutex("USBControlMutex", true)), m_callback(std::move(callback)), m_roots(std::move(roots))
{
    m_thread = CreateNamedThread("USBControlThread", [this] { MonitorPort(); });
}

USBControl::~USBControl()
{
    m_stopThread = true;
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
    std::string path = FindUsbCharacterDevice(m_roots, cDecoderDescription);
    // Linux may give a decoder that came back between two checks a new node name: the old
    // descriptor is dead then, so a different node counts as a new arrival.
    if (wasOpen && !path.empty() && path != m_devicePath) {
        CloseDevice();
        wasOpen = false;
    }
    if (!path.empty() && !wasOpen) {
        int fd = OpenCharacterDevice(path.c_str(), false, nullptr);
        if (fd < 0)
            return eNoChange;
        if (::isatty(fd))
            MakeTerminalRaw(fd);
        m_hDevice = fd;
        m_devicePath = path;
        // A decoder that came back during a race is read again without a new Connect.
        if (m_connected && !m_receiving) {
            m_receiving = true;
            m_receiveEnabled.Set();
        }
        return eDeviceFound;
    }
    if (path.empty() && wasOpen) {
        CloseDevice();
        return eDeviceLost;
    }
    return eNoChange;
}

void USBControl::CloseDevice()
{
    MutexLock lock(m_pMutex);
    if (m_receiving) {
        m_receiving = false;
        m_receiveEnabled.Reset();
    }
    CloseCharacterDevice(m_hDevice);
    m_hDevice = -1;
    m_devicePath.clear();
}

bool USBControl::StartReceiving()
{
    MutexLock lock(m_pMutex);
    if (m_hDevice < 0)
        FindDevice();
    if (m_hDevice >= 0 && !m_receiving) {
        m_receiving = true;
        m_receiveEnabled.Set();
    }
    return m_hDevice >= 0;
}

bool USBControl::Connect(bool /*raiseRts*/)
{
    MutexLock lock(m_pMutex);
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return false;
    m_connected = StartReceiving();
    if (!m_connected)
        throw KVTException(45);
    return true;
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

void USBControl::MonitorPort()
{
    uint8_t buffer[cMaxReadBytes + 1];
    while (!m_stopThread && !IsShutdownRequested()) {
        if (!m_receiveEnabled.Wait(cEnableWaitMs))
            continue;
        int got = 0;
        {
            MutexLock lock(m_pMutex);
            if (m_hDevice < 0) {
                m_eventLog.Add("MonitorPort; hDevice is NULL");
            } else {
                int error = 0;
                got = ReadCharacterDevice(m_hDevice, buffer, cMaxReadBytes, cReadWaitMs, &error);
            }
        }
        if (got > 0 && m_callback) {
            buffer[got] = 0;
            DebugLog("### USB::MonitorPort. Read '%s'", reinterpret_cast<const char*>(buffer));
            try {
                m_callback(buffer, got);
            } catch (KVTException&) {
            }
        }
        PauseMs(1);
    }
}
