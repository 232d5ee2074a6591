#pragma once
// The IOPort of a decoder on the network: a non-blocking TCP client with one receive thread per
// connection. Every connection gets a new number (1, 2, 3 ...), so a receive thread that
// outlives its connection notices and ends without touching the next one. After the server
// closed the link the client still counts as connected until Disconnect.
//
// Threads: the timing-hardware controller and the AMBrc3 decoder configure, connect, write and
// disconnect; each connection's receive thread ("TcpIpClientRecv") delivers data, the close and
// errors through the callbacks copied when it started. "TcpIpClientMutex" guards the address,
// port, callbacks, socket, connection numbers and the list of receive threads; no callback runs
// under it, and a connection attempt waits for the server outside it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "HardwareIO/IOPort.h"
#include "HardwareIO/PortEvent.h"
#include "Platform/PlatformThread.h"

class Mutex;

using TcpClosedCallback = std::function<void(void* owner)>;
using TcpErrorCallback = std::function<void(void* owner, const char* text)>;

class CTcpIpClient : public IOPort
{
public:
    static constexpr uint32_t cConnectTimeoutMs = 4000;
    static constexpr uint32_t cDisconnectWaitMs = 10000;
    static constexpr int cMaxReceiveBytes = 512;
    static constexpr size_t cAddressSize = 80;

    CTcpIpClient();
    virtual ~CTcpIpClient();
    CTcpIpClient(const CTcpIpClient&) = delete;
    CTcpIpClient& operator=(const CTcpIpClient&) = delete;

    // Raises InvalidValueException for an empty address or port 0.
    void Configure(const char* ipAddress, uint16_t tcpPort, void* owner, PortDataCallback dataCallback,
                   TcpClosedCallback closedCallback, TcpErrorCallback errorCallback);

    // Returns true, or raises KVTException code 61 after writing the reason to the debug trace.
    bool Connect(bool raiseRts) override;
    void Disconnect(bool dropRts) override;
    bool WriteCommData(const uint8_t* bytes, int32_t count) override;
    virtual bool IsConnected();

    uint32_t GetConnectionNumber();
    // Only for tests: the wait for the server's answer to a connection attempt.
    void SetConnectTimeoutMs(uint32_t timeoutMs) { m_connectTimeoutMs = timeoutMs; }

private:
    // Each connection's thread keeps its own copy: Configure may run while an earlier thread is
    // still inside a callback.
    struct Callbacks
    {
        void* owner;
        PortDataCallback data;
        TcpClosedCallback closed;
        TcpErrorCallback error;
    };
    void ReceiveLoop(uint32_t threadEpoch, int socket, const Callbacks& callbacks);
    void Finish(const Callbacks& callbacks, const char* traceText);

    uint32_t m_curConnectedEpoch = 0;
    uint32_t m_nextEpoch = 1;
    char m_ipAddress[cAddressSize] = {};
    uint16_t m_tcpPort = 0;
    void* m_owner = nullptr;
    PortDataCallback m_dataCallback;
    TcpClosedCallback m_closedCallback;
    TcpErrorCallback m_errorCallback;
    struct ReceiveThread
    {
        ThreadHandle handle;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void JoinEndedThreads(bool all);

    ThreadHandle m_hReceiveThread;
    // Threads of earlier connections may still be inside a callback; each is joined once it
    // ended, and all of them before the object goes.
    std::vector<ReceiveThread> m_receiveThreads;
    PortEvent m_hReceiveThreadFinishedEvent{false};
    Mutex* m_pMutex;
    int m_socket = -1;
    // Set before our own shutdown: Linux reports that, like the server closing, as 0 bytes.
    std::atomic<bool> m_shuttingDown{false};
    uint32_t m_connectTimeoutMs = cConnectTimeoutMs;
};
