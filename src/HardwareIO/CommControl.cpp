#include "HardwareIO/CommControl.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "Platform/SerialDevice.h"

namespace {
// Bound on each wait for input (real time), so a shutdown request, which raises no wake
// signal, is seen.
constexpr int cWaitMs = 250;
// After a failed read (a vanished USB-serial adapter hangs up at once, again and again).
constexpr int cReadErrorPauseMs = 50;
} // namespace

CommControl::CommControl(ComPortMap& portMap, ModemLines& modemLines)
    : m_portMap(portMap), m_modemLines(modemLines), m_pMutex(NewMutex("CommControlMutex", true))
{
    for (int& handle : m_handles)
        handle = -1;
    m_thread = CreateNamedThread("CommControlThread", [this] { ReadComm(); });
}

CommControl::~CommControl()
{
    m_stopThread = true;
    m_wake.Raise();
    if (m_thread)
        m_thread->Join();
    for (int& handle : m_handles) {
        CloseCharacterDevice(handle);
        handle = -1;
    }
    DeleteMutex(m_pMutex);
}

CommControl& CommControl::Get()
{
    static CommControl instance;
    return instance;
}

void CommControl::SetReceiveCallback(PortDataCallback callback)
{
    {
        MutexLock lock(m_pMutex);
        m_callback = std::move(callback);
    }
    // Once this returns, no delivery to the old callback is still running, so its owner
    // may go away.
    std::lock_guard<std::recursive_mutex> delivering(m_deliveryMutex);
}

void CommControl::Open(uint8_t port, bool outputOnly)
{
    MutexLock lock(m_pMutex);
    if (!IsValidPort(port))
        throw InvalidPortException(port);
    // Opened first, so a port that fails to open does not become the receiving port.
    OpenComPort(port);
    if (!outputOnly)
        SelectReceivingPort(port);
    ++m_openCounts[port - 1];
}

void CommControl::SelectReceivingPort(uint8_t port)
{
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return;
    if (m_thread) {
        m_receivingPort = port;
        NoteReceiveChange();
    }
}

void CommControl::NoteReceiveChange()
{
    ++m_receiveGeneration;
    m_wake.Raise();
}

void CommControl::OpenComPort(uint8_t port)
{
    if (!IsValidPort(port))
        throw InvalidPortException(port);
    int index = port - 1;
    if (m_openCounts[index] > 0)
        return;
    CloseCharacterDevice(m_handles[index]);
    m_handles[index] = -1;
    NoteReceiveChange();
    std::string path = m_portMap.GetDevicePath(port);
    int error = 0;
    int fd = OpenCharacterDevice(path.c_str(), true, &error);
    if (fd < 0) {
        bool refused = IsPermissionError(error);
        DebugLog("### OpenComPort. Could not open COM%i (%s): %s (error %i)%s", port, path.c_str(),
                 GetSystemErrorText(error).c_str(), error, refused ? "; add your user to the dialout group" : "");
        if (refused)
            throw InvalidPortException(port, "You may not open " + path + ": add your user to the dialout group.");
        throw InvalidPortException(port);
    }
    // A device that cannot carry "9600,N,8,1" is no serial port for our devices.
    if (!ConfigureSerialLine(fd, 9600, 'N', 8, 1)) {
        DebugLog("### OpenComPort. COM%i (%s) refused the line settings", port, path.c_str());
        CloseCharacterDevice(fd);
        throw InvalidPortException(port);
    }
    // Linux raises DTR and RTS on open; the lamps and the decoder expect both low until we say.
    m_modemLines.Change(fd, ModemLine::Dtr, false);
    m_modemLines.Change(fd, ModemLine::Rts, false);
    m_handles[index] = fd;
    NoteReceiveChange();
}

void CommControl::Close(uint8_t port)
{
    if (!IsValidPort(port))
        return;
    MutexLock lock(m_pMutex);
    int index = port - 1;
    if (m_openCounts[index] > 0)
        --m_openCounts[index];
    // Never below 0: an extra close must not make the next user's open count wrong.
    if (m_openCounts[index] == 0) {
        CloseCharacterDevice(m_handles[index]);
        m_handles[index] = -1;
        NoteReceiveChange();
    }
}

void CommControl::CloseDecoderPort()
{
    MutexLock lock(m_pMutex);
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return;
    m_receiving = false;
    Close(m_receivingPort);
    m_receivingPort = 0;
    NoteReceiveChange();
}

bool CommControl::IsPortPresent(uint8_t port)
{
    if (!IsValidPort(port))
        throw InvalidPortException(port);
    return IsCharacterDevicePresent(m_portMap.GetDevicePath(port).c_str());
}

bool CommControl::StartReceiving()
{
    MutexLock lock(m_pMutex);
    if (m_receivingPort != 0 && !m_receiving) {
        m_receiving = true;
        NoteReceiveChange();
    }
    return m_receivingPort != 0;
}

bool CommControl::WriteCommData(const uint8_t* bytes, int32_t count, uint8_t port)
{
    bool haveBytes = AssertCheck(bytes != nullptr, "aDataByte != NULL", __FILE__, __LINE__, "");
    haveBytes = AssertCheck(count > 0, "dataByteCnt > 0", __FILE__, __LINE__, "") && haveBytes;
    if (!haveBytes || !IsValidPort(port))
        return false;
    MutexLock lock(m_pMutex);
    int fd = m_handles[port - 1];
    if (fd < 0)
        return false;
    if (port == m_receivingPort && !StartReceiving())
        return false;
    bool written = WriteCharacterDevice(fd, bytes, count, cWriteTimeoutMs);
    if (!written)
        DebugLog("### WriteCommData. WriteFile FAILED (COM)");
    lock.Unlock();
    DebugLog(written ? "### WriteCommData. Wrote" : "### WriteCommData. FAILED to write");
    return written;
}

bool CommControl::ChangeLine(uint8_t port, ModemLine line, bool raise)
{
    if (!IsValidPort(port))
        throw InvalidPortException(port);
    MutexLock lock(m_pMutex);
    int fd = m_handles[port - 1];
    if (fd < 0)
        throw InvalidPortException(port);
    return m_modemLines.Change(fd, line, raise);
}

bool CommControl::SetRts(uint8_t port)
{
    return ChangeLine(port, ModemLine::Rts, true);
}

bool CommControl::ClearRts(uint8_t port)
{
    return ChangeLine(port, ModemLine::Rts, false);
}

bool CommControl::SetDtr(uint8_t port)
{
    return ChangeLine(port, ModemLine::Dtr, true);
}

bool CommControl::ClearDtr(uint8_t port)
{
    return ChangeLine(port, ModemLine::Dtr, false);
}

bool CommControl::Connect(bool raiseRts)
{
    MutexLock lock(m_pMutex);
    if (!AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, ""))
        return false;
    uint8_t port = m_receivingPort;
    if (!IsValidPort(port) || m_handles[port - 1] < 0)
        throw InvalidPortException(port);
    if (raiseRts)
        m_modemLines.Change(m_handles[port - 1], ModemLine::Rts, true);
    m_connected = StartReceiving();
    if (!m_connected)
        throw InvalidPortException(port);
    return true;
}

void CommControl::Disconnect(bool dropRts)
{
    MutexLock lock(m_pMutex);
    uint8_t port = m_receivingPort;
    if (!m_connected || !IsValidPort(port) || m_handles[port - 1] < 0)
        return;
    m_connected = false;
    if (dropRts)
        m_modemLines.Change(m_handles[port - 1], ModemLine::Rts, false);
}

bool CommControl::WriteCommData(const uint8_t* bytes, int32_t count)
{
    uint8_t port;
    {
        MutexLock lock(m_pMutex);
        port = m_receivingPort;
    }
    return WriteCommData(bytes, count, port);
}

int32_t CommControl::GetOpenCount(uint8_t port)
{
    if (!IsValidPort(port))
        return 0;
    MutexLock lock(m_pMutex);
    return m_openCounts[port - 1];
}

uint8_t CommControl::GetReceivingPort()
{
    MutexLock lock(m_pMutex);
    return m_receivingPort;
}

bool CommControl::IsConnected()
{
    MutexLock lock(m_pMutex);
    return m_connected;
}

void CommControl::ReadComm()
{
    uint8_t buffer[cMaxReadBytes + 1];
    while (!m_stopThread && !IsShutdownRequested()) {
        // Cleared before the state is read: a change made after this still ends the wait below.
        m_wake.Clear();
        int fd;
        uint64_t generation;
        {
            MutexLock lock(m_pMutex);
            fd = m_receiving && IsValidPort(m_receivingPort) ? m_handles[m_receivingPort - 1] : -1;
            generation = m_receiveGeneration;
        }
        // Waits on the device itself, without the mutex: writers and line changes go on meanwhile,
        // and bytes are read the moment they arrive.
        if (WaitForInput(fd, m_wake, cWaitMs) != DeviceWait::Input)
            continue;
        // Taken before the callback is copied, so SetReceiveCallback cannot return between the
        // copy and its delivery.
        std::unique_lock<std::recursive_mutex> delivering(m_deliveryMutex);
        int got = 0;
        PortDataCallback callback;
        {
            MutexLock lock(m_pMutex);
            // The descriptor may have been closed, even reused, while the thread waited on it.
            if (generation != m_receiveGeneration)
                continue;
            int error = 0;
            got = ReadCharacterDevice(fd, buffer, cMaxReadBytes, 0, &error);
            if (got > 0)
                callback = m_callback;
        }
        if (got < 0) {
            delivering.unlock();
            WaitForInput(-1, m_wake, cReadErrorPauseMs);
            continue;
        }
        if (got > 0 && callback) {
            buffer[got] = 0;
            DebugLog("### ReadComm. Read %s", reinterpret_cast<const char*>(buffer));
            try {
                callback(buffer, got);
            } catch (KVTException&) {
            }
        }
    }
}
