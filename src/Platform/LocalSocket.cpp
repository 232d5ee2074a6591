/*
 * Carries bytes one way between two processes of the same user over a Unix stream socket. The
 * listening side binds, accepts and reads without blocking, so its caller comes back later on None
 * or Nothing. SendLocalRequest is the other side: it connects with a time-out, writes its bytes
 * and closes, which the reader sees as Closed after the last byte.
 */
#include "Platform/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool MakeAddress(const char* path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    // The terminating zero must fit as well, hence >=: with the 108 bytes Linux has here, the
    // longest path is 107 characters. A null path gets the same error.
    if (!path || std::strlen(path) >= sizeof address->sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(address->sun_path, path);
    return true;
}
} // namespace

LocalListenResult ListenLocalSocket(const char* path)
{
    LocalListenResult result;
    sockaddr_un address;
    if (!MakeAddress(path, &address)) {
        result.error = errno;
        return result;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // Linux gives the socket file the socket's own mode at bind, so there is no moment in which
    // another user could connect.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || (::unlink(path) != 0 && errno != ENOENT) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        // Saved before close(), which may overwrite errno.
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    return result;
}

LocalAcceptStatus AcceptLocalPeer(int listenFd, int* peerFd, long* error)
{
    *peerFd = -1;
    int fd;
    // A signal can interrupt the call without anything being wrong with the listener, so it is
    // simply repeated.
    do
        fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ECONNABORTED means a peer gave up before it was accepted; the listener still works, so
        // this counts as no connection.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
            return LocalAcceptStatus::None;
        *error = errno;
        return LocalAcceptStatus::Error;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel recorded these credentials when the peer connected; they are not something the
    // peer sends. A failed query is treated like a foreign user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return LocalAcceptStatus::OtherUser;
    }
    *peerFd = fd;
    return LocalAcceptStatus::Peer;
}

LocalReadStatus ReadLocalPeer(int fd, char* buffer, int size, int* count)
{
    *count = 0;
    ssize_t got;
    do
        got = ::recv(fd, buffer, static_cast<size_t>(size), 0);
    while (got < 0 && errno == EINTR);
    if (got > 0) {
        *count = static_cast<int>(got);
        return LocalReadStatus::Data;
    }
    // recv() also returns 0 for a size of 0, so only a non-zero size proves that the peer ended
    // its side.
    if (got == 0)
        return size > 0 ? LocalReadStatus::Closed : LocalReadStatus::Nothing;
    return errno == EAGAIN || errno == EWOULDBLOCK ? LocalReadStatus::Nothing : LocalReadStatus::Error;
}

bool SendLocalRequest(const char* path, const char* bytes, int count, int timeoutMs, long* error)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address)) {
        *error = errno;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // A blocking connect to a full queue and a blocking send both give up after the send
    // time-out. Zero would mean no limit.
    const int limitMs = timeoutMs > 0 ? timeoutMs : 1;
    // Split because the microseconds must stay below a million: 2500 ms becomes 2 s and 500000 µs.
    timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    bool sent = ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    int done = 0;
    // A stream may take only part of the bytes: with count 10 and a first step of 4, the next send
    // starts at bytes + 4 with 6 left.
    while (sent && done < count) {
        ssize_t step = ::send(fd, bytes + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
        if (step > 0)
            done += static_cast<int>(step);
        else if (step < 0 && errno == EINTR)
            continue;
        else
            sent = false;
    }
    if (!sent)
        *error = errno;
    ::close(fd);
    return sent;
}

void CloseLocalListener(int fd, const char* path)
{
    // Without a listener of its own the caller must not remove the file, which could belong to
    // another one.
    if (fd < 0)
        return;
    ::close(fd);
    if (path)
        ::unlink(path);
}

void CloseLocalSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
