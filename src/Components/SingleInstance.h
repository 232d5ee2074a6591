#pragma once
// One copy of the program at a time per user: a lock file in the state folder, held for the
// program's life. Two copies on the same folders would truncate each other's trace, both write
// the settings at close and could both save one meeting. The copy that holds the lock listens
// on a local socket beside it, so a second copy can ask it to bring its window to the front or
// to open the file the second copy was started with. Only this user's copies are heard; a
// request that is garbage, too long or not said within a second is dropped.
// The socket is a small one of our own (Platform/LocalSocket): Qt's local sockets would load Qt
// Network and the libraries behind it at every start.
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class SingleInstanceListener;

class SingleInstance
{
public:
    static constexpr const char* cLockName = "Zorvel.lock";
    static constexpr const char* cSocketName = "Zorvel.socket";
    static constexpr const char* cAlreadyRunning =
        "Zorvel is already running. Only one copy can run at a time: use the window that is open.";
    static constexpr const char* cFileHandedOver = "Zorvel is already running: the file opens in its window.";

    // `folder` ends with '/'.
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();

    enum class Outcome
    {
        Locked,      // this copy is the one
        HeldByOther, // another running copy holds the lock
        Failed       // the lock file cannot be made; `Error()` says why
    };
    Outcome TryLock();
    QString Error() const { return m_error; }
    // The process holding the lock, 0 when unknown.
    qint64 HolderPid() const;

    // What another copy may ask; each runs on this thread, the file's name given absolute.
    struct Requests
    {
        std::function<void()> raise;
        std::function<void(const QString& file)> open;
    };
    // While locked: listens for other copies' requests. False (with `Error()`) when the socket
    // cannot be opened; the lock still holds.
    bool ListenForOtherCopies(Requests requests);
    bool ListenForOtherCopies(std::function<void()> raise);
    // From a copy that did not get the lock: asks the running one to show its window. False when
    // nobody answered within `timeoutMs`.
    bool AskRunningCopyToRaise(int timeoutMs = 1000);
    // Likewise, to open `absoluteFile`. False also for a name that is not absolute or too long.
    bool AskRunningCopyToOpen(const QString& absoluteFile, int timeoutMs = 1000);

private:
    // The lock file's owner cannot be read, even after a moment, and nobody answers on the socket.
    bool LockIsAbandoned() const;

    QString m_folder;
    QLockFile m_lock;
    std::unique_ptr<SingleInstanceListener> m_listener;
    QString m_error;
};
