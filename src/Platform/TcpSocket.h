#pragma once
// Non-blocking IPv4 TCP client sockets for the network decoder link. Descriptors are plain
// ints (-1 = none). Sends never raise SIGPIPE: a peer that went away gives an error instead.
#include <cstdint>

enum class TcpConnectStep
{
    Done,
    CreateSocket,   // error: errno of socket()
    NonBlocking,    // error: errno of fcntl()
    ConnectRefused, // error: errno of connect() or the socket's pending error
    ConnectWait     // error: result of the wait (0 = timed out, -1 = the wait failed)
};

struct TcpConnectResult
{
    int fd = -1;
    TcpConnectStep failedStep = TcpConnectStep::Done;
    long error = 0;
};

// Connects to a dotted-decimal IPv4 address, waiting at most timeoutMs for the handshake.
// An address that is not dotted-decimal fails at ConnectRefused with EINVAL.
TcpConnectResult ConnectTcpSocket(const char* address, uint16_t port, uint32_t timeoutMs);

enum class TcpReceiveStatus
{
    Data,
    Nothing, // no bytes within the wait
    Closed,  // orderly end of stream (the peer closed, or we shut the socket down)
    Reset,   // the peer reset the connection
    Error    // any other failure; error holds errno
};

// Waits up to timeoutMs for input and receives at most size bytes into buffer.
TcpReceiveStatus ReceiveTcp(int fd, uint8_t* buffer, int size, int timeoutMs, int* count, long* error);
// One send call; returns the number of bytes taken, -1 on error.
int SendTcp(int fd, const uint8_t* bytes, int count);
// Ends both directions; a receiver waiting on the socket sees the end of the stream at once.
void ShutdownTcpSocket(int fd);
void CloseTcpSocket(int fd);
