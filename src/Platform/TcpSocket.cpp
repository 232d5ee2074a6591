/*
 * Wraps the socket calls so that a caller gets a step or status instead of having to interpret
 * errno itself. A connection starts in non-blocking mode and is waited for with poll, and the
 * descriptor then passes to the caller, who must close it. Receiving waits within a bound, while
 * sending makes one attempt without waiting. No state is kept here between calls.
 */
#include "Platform/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpConnectResult ConnectTcpSocket(const char* address, uint16_t port, uint32_t timeoutMs)
{
    TcpConnectResult result;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.failedStep = TcpConnectStep::CreateSocket;
        result.error = errno;
        return result;
    }
    // Set before connect, so that connect returns at once and the poll below bounds the wait.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        result.failedStep = TcpConnectStep::NonBlocking;
        result.error = errno;
        ::close(fd);
        return result;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    if (!address || ::inet_pton(AF_INET, address, &server.sin_addr) != 1) {
        result.failedStep = TcpConnectStep::ConnectRefused;
        // inet_pton sets no errno for malformed text, so the error is given by hand.
        result.error = EINVAL;
        ::close(fd);
        return result;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        // EINPROGRESS means the handshake is under way; a connection made at once skips the wait
        // entirely.
        if (errno != EINPROGRESS) {
            result.failedStep = TcpConnectStep::ConnectRefused;
            result.error = errno;
            ::close(fd);
            return result;
        }
        struct pollfd waitFor
        {
            fd, POLLOUT, 0
        };
        int ready;
        do
            ready = ::poll(&waitFor, 1, static_cast<int>(timeoutMs));
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            result.failedStep = TcpConnectStep::ConnectWait;
            result.error = ready;
            ::close(fd);
            return result;
        }
        int pending = 0;
        socklen_t length = sizeof pending;
        // A failed handshake also ends the wait, so only SO_ERROR tells whether the connection
        // stands.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
            result.failedStep = TcpConnectStep::ConnectRefused;
            result.error = pending ? pending : errno;
            ::close(fd);
            return result;
        }
    }
    result.fd = fd;
    return result;
}

TcpReceiveStatus ReceiveTcp(int fd, uint8_t* buffer, int size, int timeoutMs, int* count, long* error)
{
    *count = 0;
    struct pollfd waitFor
    {
        fd, POLLIN, 0
    };
    int ready = ::poll(&waitFor, 1, timeoutMs);
    // A wait interrupted by a signal counts as Nothing, possibly before timeoutMs has passed.
    if (ready < 0 && errno != EINTR) {
        *error = errno;
        return TcpReceiveStatus::Error;
    }
    if (ready <= 0)
        return TcpReceiveStatus::Nothing;
    ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (got > 0) {
        *count = static_cast<int>(got);
        return TcpReceiveStatus::Data;
    }
    // Zero means end of stream only for a positive size, as a receive of no bytes can return 0
    // too.
    if (got == 0)
        return TcpReceiveStatus::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return TcpReceiveStatus::Nothing;
    if (errno == ECONNRESET)
        return TcpReceiveStatus::Reset;
    *error = errno;
    return TcpReceiveStatus::Error;
}

int SendTcp(int fd, const uint8_t* bytes, int count)
{
    // Fewer bytes than count may be taken, and the caller must send the rest. A full send buffer
    // gives -1 as well, with errno EAGAIN.
    ssize_t sent = ::send(fd, bytes, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

void ShutdownTcpSocket(int fd)
{
    // The descriptor stays open, so its number cannot be reused while another thread still waits
    // on it; closing is a separate step.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void CloseTcpSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
