#include "Components/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr char cRaiseRequest[] = "raise\n";
}

SingleInstance::SingleInstance(const QString& folder) : m_folder(folder), m_lock(folder + cLockName)
{
    // The lock is held for hours: only a dead owner makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    m_server.reset();
    if (m_lock.isLocked())
        m_lock.unlock();
}

SingleInstance::Outcome SingleInstance::TryLock()
{
    if (m_lock.tryLock(0))
        return Outcome::Locked;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return Outcome::HeldByOther;
    case QLockFile::PermissionError:
        m_error = "no permission to create " + m_folder + cLockName;
        return Outcome::Failed;
    default:
        m_error = "cannot create " + m_folder + cLockName;
        return Outcome::Failed;
    }
}

qint64 SingleInstance::HolderPid() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

bool SingleInstance::ListenForOtherCopies(std::function<void()> raise)
{
    const QString path = m_folder + cSocketName;
    // Only the lock holder gets here: a socket file left by a copy that died is its own.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_error = "cannot listen on " + path + ": " + m_server->errorString();
        m_server.reset();
        return false;
    }
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, raise] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                if (socket->readAll().startsWith(cRaiseRequest) && raise)
                    raise();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::AskRunningCopyToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_folder + cSocketName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(cRaiseRequest);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}
