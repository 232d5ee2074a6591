/*
 * Runs one receive thread per TCP connection and hands what arrives to callbacks copied at connect
 * time. Configure must come before Connect, and Disconnect before either is called again.
 * Disconnect shuts the socket down, waits for the receive loop to signal that it has left the
 * socket, and only then closes it. The loop signals when it ends and also before each data
 * callback, so a callback may itself disconnect. The connection number tells a thread returning
 * from a callback whether its link still exists.
 */
#include "HardwareIO/TcpIpClient.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Platform/TcpSocket.h"

namespace {
// Each wait for input is bounded; the thread ends through the end of stream after shutdown.
constexpr int cReceiveWaitMs = 50;
} // namespace

CTcpIpClient::CTcpIpClient() : m_pMutex(NewMutex("TcpIpClientMutex", true))
{
    AssertCheck(m_pMutex != nullptr, "m_pMutex != NULL", __FILE__, __LINE__, "");
}

CTcpIpClient::~CTcpIpClient()
{
    // Still connected is a caller's fault; close anyway, so the thread does not outlive us.
    if (!AssertCheck(m_curConnectedEpoch == 0, "m_curConnectedEpoch == 0", __FILE__, __LINE__, ""))
        Disconnect(false);
    JoinEndedThreads(true);
    DeleteMutex(m_pMutex);
}

// The checks precede the first assignment, so a rejected address or port leaves the earlier
// configuration untouched.
void CTcpIpClient::Configure(const char* ipAddress, uint16_t tcpPort, void* owner, PortDataCallback dataCallback,
                             TcpClosedCallback closedCallback, TcpErrorCallback errorCallback)
{
    AssertCheck(m_curConnectedEpoch == 0, "m_curConnectedEpoch == 0", __FILE__, __LINE__, "");
    if (!ipAddress || !*ipAddress)
        throw InvalidValueException("IP Address", "<Blank>");
    if (tcpPort == 0)
        throw InvalidValueException("TCP/IP Port", 0);
    MutexLock lock(m_pMutex);
    SafeStringCopy(m_ipAddress, ipAddress, sizeof m_ipAddress);
    m_tcpPort = tcpPort;
    m_owner = owner;
    m_dataCallback = std::move(dataCallback);
    m_closedCallback = std::move(closedCallback);
    m_errorCallback = std::move(errorCallback);
}

bool CTcpIpClient::Connect(bool /*raiseRts*/)
{
    // A second connect without Disconnect would orphan the first link and its thread.
    if (!AssertCheck(m_curConnectedEpoch == 0, "m_curConnectedEpoch == 0", __FILE__, __LINE__, ""))
        Disconnect(false);
    // Joins only threads that have already ended; one still inside a callback could block this
    // connect for as long as it runs.
    JoinEndedThreads(false);
    char address[cAddressSize];
    uint16_t port;
    {
        MutexLock lock(m_pMutex);
        SafeStringCopy(address, m_ipAddress, sizeof address);
        port = m_tcpPort;
    }
    TcpConnectResult result = ConnectTcpSocket(address, port, m_connectTimeoutMs);
    if (result.fd < 0) {
        std::string reason;
        switch (result.failedStep) {
        case TcpConnectStep::CreateSocket:
            reason = FormatString("Could not create socket. Error %ld", result.error);
            break;
        case TcpConnectStep::NonBlocking:
            reason = FormatString("Could not set non-blocking mode. Error %ld", result.error);
            break;
        case TcpConnectStep::ConnectWait:
            reason = FormatString("Could not connect to server. Return value %ld", result.error);
            break;
        default:
            reason = FormatString("Could not connect to server. Error %ld", result.error);
            break;
        }
        DebugLog("%s", reason.c_str());
        throw KVTException(61);
    }
    MutexLock lock(m_pMutex);
    m_socket = result.fd;
    // Both resets must precede the thread start: a leftover flag would make a server close look
    // like our own, and a leftover signal would let Disconnect close the socket too early.
    m_shuttingDown = false;
    m_hReceiveThreadFinishedEvent.Reset();
    m_curConnectedEpoch = m_nextEpoch++;
    uint32_t epoch = m_curConnectedEpoch;
    int socket = m_socket;
    Callbacks callbacks{m_owner, m_dataCallback, m_closedCallback, m_errorCallback};
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Deliberately not a registered named thread: one is started per connection.
    m_hReceiveThread = StartPlatformThread("TcpIpClientRecv", [this, epoch, socket, ended, callbacks] {
        ReceiveLoop(epoch, socket, callbacks);
        *ended = true;
    });
    AssertCheck(m_hReceiveThread != nullptr, "m_hReceiveThread != NULL", __FILE__, __LINE__, "");
    if (m_hReceiveThread)
        m_receiveThreads.push_back({m_hReceiveThread, ended});
    return true;
}

// Joins what it can and keeps the rest listed. A thread never joins itself, which matters when
// Connect is called from a data callback; its entry stays for a later call.
void CTcpIpClient::JoinEndedThreads(bool all)
{
    std::vector<ReceiveThread> running;
    for (ReceiveThread& thread : m_receiveThreads) {
        if ((all || *thread.ended) && !thread.handle->IsCurrent())
            thread.handle->Join();
        else
            running.push_back(thread);
    }
    m_receiveThreads.swap(running);
}

// The lock is held during the wait. That works because the loop signals before it asks for this
// lock after a data callback, and Finish does not take it.
void CTcpIpClient::Disconnect(bool /*dropRts*/)
{
    MutexLock lock(m_pMutex);
    AssertCheck(m_curConnectedEpoch != 0, "m_curConnectedEpoch != 0", __FILE__, __LINE__, "");
    if (m_curConnectedEpoch == 0)
        return;
    // The flag goes first: the shutdown can wake the receive thread at once, and the thread reads
    // the flag to decide whether to report a close.
    m_shuttingDown = true;
    ShutdownTcpSocket(m_socket);
    bool finished = m_hReceiveThreadFinishedEvent.Wait(cDisconnectWaitMs);
    AssertCheck(finished, "retVal == WAIT_OBJECT_0", __FILE__, __LINE__, "");
    CloseTcpSocket(m_socket);
    m_socket = -1;
    m_curConnectedEpoch = 0;
}

bool CTcpIpClient::WriteCommData(const uint8_t* bytes, int32_t count)
{
    MutexLock lock(m_pMutex);
    AssertCheck(m_curConnectedEpoch != 0, "m_curConnectedEpoch != 0", __FILE__, __LINE__, "");
    if (!bytes || count <= 0 || m_socket < 0)
        return false;
    // A partial send counts as a failure although some bytes went out: 6 of 10 gives false.
    return SendTcp(m_socket, bytes, count) == count;
}

bool CTcpIpClient::IsConnected()
{
    MutexLock lock(m_pMutex);
    return m_curConnectedEpoch != 0;
}

uint32_t CTcpIpClient::GetConnectionNumber()
{
    MutexLock lock(m_pMutex);
    return m_curConnectedEpoch;
}

// Our own shutdown and receive errors pass a null text, so neither is reported as a close. The
// event comes last, because Disconnect may close the socket once it is set.
void CTcpIpClient::Finish(const Callbacks& callbacks, const char* traceText)
{
    if (traceText)
        DebugLog("%s", traceText);
    if (traceText && callbacks.closed)
        callbacks.closed(callbacks.owner);
    m_hReceiveThreadFinishedEvent.Set();
}

void CTcpIpClient::ReceiveLoop(uint32_t threadEpoch, int socket, const Callbacks& callbacks)
{
    AssertCheck(threadEpoch != 0, "threadEpoch != 0", __FILE__, __LINE__, "");
    uint8_t buffer[cMaxReceiveBytes];
    for (;;) {
        int count = 0;
        long error = 0;
        TcpReceiveStatus status = ReceiveTcp(socket, buffer, cMaxReceiveBytes, cReceiveWaitMs, &count, &error);
        if (status == TcpReceiveStatus::Nothing)
            continue;
        // Data that arrives during a shutdown is still delivered; another result then ends the
        // thread quietly.
        if (status != TcpReceiveStatus::Data && m_shuttingDown) {
            Finish(callbacks, nullptr);
            return;
        }
        switch (status) {
        case TcpReceiveStatus::Closed:
            Finish(callbacks, "Connection was closed by the server while waiting for data");
            return;
        case TcpReceiveStatus::Reset:
            Finish(callbacks, "Connection was hard-closed by the server while waiting for data");
            return;
        case TcpReceiveStatus::Error: {
            std::string text = FormatString("Could not receive data from server. Error %ld", error);
            DebugLog("%s", text.c_str());
            if (callbacks.error)
                callbacks.error(callbacks.owner, text.c_str());
            Finish(callbacks, nullptr);
            return;
        }
        default:
            break;
        }
        if (!callbacks.data)
            continue;
        // Not inside a receive any more: Disconnect may close the socket during the callback.
        m_hReceiveThreadFinishedEvent.Set();
        try {
            callbacks.data(buffer, count);
        } catch (KVTException&) {
        }
        MutexLock lock(m_pMutex);
        // After a disconnect during the callback the number is 0, or a new one such as 2 against
        // this thread's 1. The thread must then leave the event alone, since it may belong to the
        // next link. On the same link the signal is withdrawn before receiving again.
        if (m_curConnectedEpoch != threadEpoch)
            return;
        m_hReceiveThreadFinishedEvent.Reset();
    }
}
