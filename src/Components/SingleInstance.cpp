#include "Components/SingleInstance.h"

#include "Platform/LocalSocket.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>

namespace {
constexpr char cRaiseRequest[] = "raise\n";
constexpr int cRequestLength = sizeof cRaiseRequest - 1;
// A connection that has not said its request by then is dropped, so a peer that says nothing
// holds nothing open.
constexpr int cPeerTimeoutMs = 1000;

// One connection from another copy: read until the request is whole, wrong, ended or too late.
class RaiseRequestReader : public QObject
{
public:
    RaiseRequestReader(int fd, const std::function<void()>& raise, QObject* parent)
        : QObject(parent), m_fd(fd), m_raise(raise), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &RaiseRequestReader::Read);
        QTimer::singleShot(cPeerTimeoutMs, this, &RaiseRequestReader::Finish);
    }
    ~RaiseRequestReader() override { CloseLocalSocket(m_fd); }

private:
    void Read()
    {
        int got = 0;
        const LocalReadStatus status = ReadLocalPeer(m_fd, m_request + m_length, cRequestLength - m_length, &got);
        m_length += got;
        if (status == LocalReadStatus::Nothing)
            return;
        if (std::memcmp(m_request, cRaiseRequest, static_cast<size_t>(m_length)) != 0)
            return Finish();
        if (m_length == cRequestLength) {
            Finish();
            if (m_raise)
                m_raise();
            return;
        }
        if (status != LocalReadStatus::Data)
            Finish();
    }

    void Finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    std::function<void()> m_raise;
    QSocketNotifier m_notifier;
    char m_request[cRequestLength] = {};
    int m_length = 0;
    bool m_finished = false;
};
} // namespace

// The listening socket, watched on the GUI thread; its readers are its children.
class SingleInstanceListener : public QObject
{
public:
    SingleInstanceListener(int fd, QByteArray path, std::function<void()> raise)
        : m_fd(fd), m_path(std::move(path)), m_raise(std::move(raise)), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &SingleInstanceListener::Accept);
    }
    ~SingleInstanceListener() override
    {
        m_notifier.setEnabled(false);
        CloseLocalListener(m_fd, m_path.constData());
    }

private:
    void Accept()
    {
        for (;;) {
            int peer = -1;
            long error = 0;
            switch (AcceptLocalPeer(m_fd, &peer, &error)) {
            case LocalAcceptStatus::Peer:
                new RaiseRequestReader(peer, m_raise, this);
                break;
            case LocalAcceptStatus::OtherUser:
                break;
            case LocalAcceptStatus::None:
            case LocalAcceptStatus::Error:
                return;
            }
        }
    }

    int m_fd;
    QByteArray m_path;
    std::function<void()> m_raise;
    QSocketNotifier m_notifier;
};

SingleInstance::SingleInstance(const QString& folder) : m_folder(folder), m_lock(folder + cLockName)
{
    // The lock is held for hours: only a dead owner makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // The socket file goes while the lock still makes it ours.
    m_listener.reset();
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
    QByteArray file = QFile::encodeName(path);
    m_listener.reset();
    // Only the lock holder gets here: a socket file left by a copy that died is its own.
    const LocalListenResult listening = ListenLocalSocket(file.constData());
    if (listening.fd < 0) {
        m_error = "cannot listen on " + path + ": " + QString::fromLocal8Bit(std::strerror(int(listening.error)));
        return false;
    }
    m_listener = std::make_unique<SingleInstanceListener>(listening.fd, std::move(file), std::move(raise));
    return true;
}

bool SingleInstance::AskRunningCopyToRaise(int timeoutMs)
{
    long error = 0;
    return SendLocalRequest(QFile::encodeName(m_folder + cSocketName).constData(), cRaiseRequest, cRequestLength,
                            timeoutMs, &error);
}
