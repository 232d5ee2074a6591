#pragma once
// One copy of the program at a time per user: a lock file in the state folder, held for the
// program's life. Two copies on the same folders would truncate each other's trace, both write
// the settings at close and could both save one meeting. The copy that holds the lock listens
// on a local socket beside it, so a second copy can ask it to bring its window to the front.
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

    // While locked: `raise` runs on this thread each time another copy asks. False (with
    // `Error()`) when the socket cannot be opened; the lock still holds.
    bool ListenForOtherCopies(std::function<void()> raise);
    // From a copy that did not get the lock: asks the running one to show its window. False when
    // nobody answered within `timeoutMs`.
    bool AskRunningCopyToRaise(int timeoutMs = 1000);

private:
    QString m_folder;
    QLockFile m_lock;
    std::unique_ptr<SingleInstanceListener> m_listener;
    QString m_error;
};
