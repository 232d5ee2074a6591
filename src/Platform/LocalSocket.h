#pragma once
// AF_UNIX stream sockets through which a second copy of the program reaches the running one.
// Descriptors are plain ints (-1 = none); nothing here waits longer than it is told, and a
// listener never blocks. Sends never raise SIGPIPE.

struct LocalListenResult
{
    int fd = -1;
    long error = 0; // errno of the step that failed
};

// Listens on `path`, non-blocking, with a socket file only this user can connect to (its mode is
// set before the file exists, whatever the umask). A file already at `path` is replaced: the
// caller holds the lock that makes the name its own, so a socket left by a copy that died never
// stops a start. A path too long for a socket address fails with ENAMETOOLONG.
LocalListenResult ListenLocalSocket(const char* path);

enum class LocalAcceptStatus
{
    Peer,      // *peerFd is a non-blocking connection from this user
    None,      // no connection waiting
    OtherUser, // a connection from another user (or one whose user is unknown), already closed
    Error      // accept failed; *error holds errno
};

// Takes one waiting connection.
LocalAcceptStatus AcceptLocalPeer(int listenFd, int* peerFd, long* error);

enum class LocalReadStatus
{
    Data,
    Nothing, // no bytes yet
    Closed,  // the peer ended its side
    Error
};

// One non-blocking read of at most `size` bytes.
LocalReadStatus ReadLocalPeer(int fd, char* buffer, int size, int* count);

// Connects to `path` and sends `count` bytes. The connection and the send each wait at most
// `timeoutMs` (a listener whose queue is full, a full buffer). False with errno in *error when
// nobody listens or not all bytes went.
bool SendLocalRequest(const char* path, const char* bytes, int count, int timeoutMs, long* error);

// Closes the listening socket and removes its file.
void CloseLocalListener(int fd, const char* path);
void CloseLocalSocket(int fd);
