#include "Components/SingleInstance.h"

#include "Platform/LocalSocket.h"
#include "Platform/PlatformTime.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {
// A request is "raise\n", or "open " with a file's absolute name and a zero byte: a file name
// holds any byte but that one.
constexpr char cRaiseRequest[] = "raise\n";
constexpr int cRaiseLength = sizeof cRaiseRequest - 1;
constexpr char cOpenPrefix[] = "open ";
constexpr int cOpenPrefixLength = sizeof cOpenPrefix - 1;
// A longer request is no file name this system can open, and is dropped unread.
constexpr int cMaxRequestLength = cOpenPrefixLength + PATH_MAX;
// A connection that has not said its request by then is dropped, so a peer that says nothing
// holds nothing open.
constexpr int cPeerTimeoutMs = 1000;
// A starting copy writes its process number right after it makes the lock file: an owner still
// unread after this long was killed in between.
constexpr uint32_t cOwnerWriteMs = 200;
// The running copy answers on its socket at once; this is only the probe's bound.
constexpr int cProbeTimeoutMs = 500;

bool StartsWith(const std::string& text, const char* start, int startLength)
{
    const size_t compared = std::min(text.size(), static_cast<size_t>(startLength));
    return text.compare(0, compared, start, compared) == 0;
}

// One connection from another copy: read until the request is whole, wrong, ended or too late.
class RequestReader : public QObject
{
public:
    RequestReader(int fd, const SingleInstance::Requests& requests, QObject* parent)
        : QObject(parent), m_fd(fd), m_requests(requests), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &RequestReader::Read);
        QTimer::singleShot(cPeerTimeoutMs, this, &RequestReader::Finish);
    }
    ~RequestReader() override { CloseLocalSocket(m_fd); }

private:
    void Read()
    {
        // A raise request is read to its end and no further; a file name up to its zero byte.
        const int length = static_cast<int>(m_request.size());
        const bool raising = length < cRaiseLength && StartsWith(m_request, cRaiseRequest, cRaiseLength);
        const int room = (raising ? cRaiseLength : cMaxRequestLength) - length;
        char bytes[512];
        int got = 0;
        const LocalReadStatus status = ReadLocalPeer(m_fd, bytes, std::min(room, int(sizeof bytes)), &got);
        m_request.append(bytes, static_cast<size_t>(got));
        if (status == LocalReadStatus::Nothing)
            return;
        if (m_request == cRaiseRequest)
            return Deliver(m_requests.raise);
        const bool opening = StartsWith(m_request, cOpenPrefix, cOpenPrefixLength);
        const size_t end = opening ? m_request.find('\0', cOpenPrefixLength) : std::string::npos;
        if (end != std::string::npos) {
            const std::string name = m_request.substr(cOpenPrefixLength, end - cOpenPrefixLength);
            if (name.size() < 2 || name[0] != '/' || !m_requests.open)
                return Finish();
            const QString file = QFile::decodeName(QByteArray::fromStdString(name));
            return Deliver([open = m_requests.open, file] { open(file); });
        }
        const bool mayGoOn = opening || StartsWith(m_request, cRaiseRequest, cRaiseLength);
        if (!mayGoOn || status != LocalReadStatus::Data || static_cast<int>(m_request.size()) >= cMaxRequestLength)
            Finish();
    }

    // The request runs from the event loop after this reader has gone, as it may open boxes.
    void Deliver(std::function<void()> request)
    {
        Finish();
        if (request)
            QMetaObject::invokeMethod(parent(), std::move(request), Qt::QueuedConnection);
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
    SingleInstance::Requests m_requests;
    QSocketNotifier m_notifier;
    std::string m_request;
    bool m_finished = false;
};
} // namespace

// The listening socket, watched on the GUI thread; its readers are its children.
class SingleInstanceListener : public QObject
{
public:
    SingleInstanceListener(int fd, QByteArray path, SingleInstance::Requests requests)
        : m_fd(fd), m_path(std::move(path)), m_requests(std::move(requests)),
          m_notifier(fd, QSocketNotifier::Read, this)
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
                new RequestReader(peer, m_requests, this);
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
    SingleInstance::Requests m_requests;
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

bool SingleInstance::LockIsAbandoned() const
{
    // A readable owner is judged by the lock itself: its process is gone or is another program.
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock.getLockInfo(&pid, &host, &application))
        return false;
    long error = 0;
    if (SendLocalRequest(QFile::encodeName(m_folder + cSocketName).constData(), nullptr, 0, cProbeTimeoutMs, &error))
        return false;
    // Another process's write takes real time, whatever clock a test has installed.
    PauseMs(cOwnerWriteMs);
    return QFile::exists(m_folder + cLockName) && !m_lock.getLockInfo(&pid, &host, &application);
}

SingleInstance::Outcome SingleInstance::TryLock()
{
    if (m_lock.tryLock(0))
        return Outcome::Locked;
    // A copy killed between making the lock file and writing its owner leaves an empty file that
    // no age makes stale. Removing it takes the file's own lock first, so a live owner keeps it.
    if (m_lock.error() == QLockFile::LockFailedError && LockIsAbandoned() && m_lock.removeStaleLockFile() &&
        m_lock.tryLock(0))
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
    return ListenForOtherCopies(Requests{std::move(raise), nullptr});
}

bool SingleInstance::ListenForOtherCopies(Requests requests)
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
    m_listener = std::make_unique<SingleInstanceListener>(listening.fd, std::move(file), std::move(requests));
    return true;
}

bool SingleInstance::AskRunningCopyToRaise(int timeoutMs)
{
    long error = 0;
    return SendLocalRequest(QFile::encodeName(m_folder + cSocketName).constData(), cRaiseRequest, cRaiseLength,
                            timeoutMs, &error);
}

bool SingleInstance::AskRunningCopyToOpen(const QString& absoluteFile, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(absoluteFile);
    if (!absoluteFile.startsWith('/') || name.contains('\0') || cOpenPrefixLength + name.size() + 1 > cMaxRequestLength)
        return false;
    const QByteArray request = QByteArray(cOpenPrefix) + name + '\0';
    long error = 0;
    return SendLocalRequest(QFile::encodeName(m_folder + cSocketName).constData(), request.constData(),
                            static_cast<int>(request.size()), timeoutMs, &error);
}
