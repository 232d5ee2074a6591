// The program's life on the desktop: the command line, one copy at a time, the termination
// signals and the display kept on.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <mutex>
#include <sys/time.h>
#include <utime.h>

#include "Components/CommandLine.h"
#include "Components/ScreenSaverInhibitor.h"
#include "Components/SingleInstance.h"
#include "Components/TerminationSignals.h"
#include "Debugging/DiagnosticInfo.h"
#include "support/TempFolder.h"

namespace {
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

// ---- Command line ---------------------------------------------------------------------------

TEST(CommandLineTest, OptionsFilesAndMistakes)
{
    using Action = CommandLineRequest::Action;
    struct Case
    {
        QStringList arguments;
        Action action;
        QString file;
        QString textHas;
    } cases[] = {
        {{"Zorvel"}, Action::Run, "", ""},
        {{"Zorvel", "CLUB2.KAR"}, Action::Run, "CLUB2.KAR", ""},
        {{"Zorvel", "--", "-odd.kmt"}, Action::Run, "-odd.kmt", ""},
        {{"Zorvel", "--help"}, Action::Help, "", "--version"},
        {{"Zorvel", "-h"}, Action::Help, "", "[file]"},
        {{"Zorvel", "--version"}, Action::Version, "", "Zorvel "},
        {{"Zorvel", "-v", "x.kmt"}, Action::Version, "", "Zorvel "},
        {{"Zorvel", "--nonsense"}, Action::Error, "", "nonsense"},
        {{"Zorvel", "a.kmt", "b.kar"}, Action::Error, "", "one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CommandLineRequest request = ParseCommandLine(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.file, c.file);
        EXPECT_TRUE(request.text.contains(c.textHas)) << request.text.toStdString();
    }
    EXPECT_TRUE(
        ParseCommandLine({"Zorvel", "--version"}).text.contains(Q(ApplicationInfo::Get().GetVersionString(false))));
}

TEST(CommandLineTest, TheExtensionChoosesTheKindWithoutRegardToCase)
{
    struct Case
    {
        const char* path;
        CommandLineFileKind kind;
    } cases[] = {
        {"club.kmt", CommandLineFileKind::Meeting},     {"/x/CLUB.KTP", CommandLineFileKind::Meeting},
        {"CLUB2.KAR", CommandLineFileKind::Archive},    {"a.b/Champ.Kch", CommandLineFileKind::Championship},
        {"club.kar.bak", CommandLineFileKind::Unknown}, {"kar", CommandLineFileKind::Unknown},
        {"notes.txt", CommandLineFileKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineFileKindOf(c.path), c.kind) << c.path;
}

// ---- One copy at a time ---------------------------------------------------------------------

TEST(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds)
{
    TempFolder folder;
    auto first = std::make_unique<SingleInstance>(Q(folder.Path()));
    ASSERT_EQ(first->TryLock(), SingleInstance::Outcome::Locked);
    {
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    // A lock held for hours is not taken for stale by its age.
    const std::string lock = folder.File(SingleInstance::cLockName);
    struct timeval old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimes(lock.c_str(), old), 0);
    {
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    first.reset();
    SingleInstance third(Q(folder.Path()));
    EXPECT_EQ(third.TryLock(), SingleInstance::Outcome::Locked);
}

TEST(SingleInstanceTest, TheRunningCopyIsAskedToComeToTheFront)
{
    TempFolder folder;
    SingleInstance first(Q(folder.Path()));
    ASSERT_EQ(first.TryLock(), SingleInstance::Outcome::Locked);
    int raised = 0;
    ASSERT_TRUE(first.ListenForOtherCopies([&] { ++raised; })) << first.Error().toStdString();

    // The asking copy blocks while it writes, so it runs on a thread of its own.
    SingleInstance second(Q(folder.Path()));
    EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    bool asked = false;
    std::unique_ptr<QThread> asker(QThread::create([&] { asked = second.AskRunningCopyToRaise(5000); }));
    asker->start();
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 5000);
    ASSERT_TRUE(asker->wait(5000));
    EXPECT_TRUE(asked);
}

TEST(SingleInstanceTest, AFolderThatCannotHoldTheLockIsSaid)
{
    SingleInstance instance("/nonexistent/zorvel/");
    EXPECT_EQ(instance.TryLock(), SingleInstance::Outcome::Failed);
    EXPECT_TRUE(instance.Error().contains("Zorvel.lock"));
}

// ---- Termination signals --------------------------------------------------------------------

TEST(TerminationSignalsTest, EachSignalReachesTheGuiThreadAndTheOldHandlerReturns)
{
    std::vector<int> received;
    {
        TerminationSignals terminationSignals([&](int number) { received.push_back(number); });
        ASSERT_TRUE(terminationSignals.IsInstalled());
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            size_t before = received.size();
            ASSERT_EQ(::raise(number), 0);
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), before + 1, 5000);
            EXPECT_EQ(received.back(), number);
        }
    }
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// ---- The display kept on --------------------------------------------------------------------

namespace {
// The desktop's screen-saver service on a private session bus: records the calls and answers
// Inhibit with a cookie.
class FakeScreenSaver : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.ScreenSaver")
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        QString call = message.member();
        for (const QVariant& argument : message.arguments())
            call += " " + argument.toString();
        m_calls.push_back(call);
        if (message.member() == "Inhibit")
            connection.send(message.createReply(QVariant::fromValue(uint(42))));
        else
            connection.send(message.createReply());
        return true;
    }
    QStringList Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    QStringList m_calls;
};

class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
} // namespace

TEST(ScreenSaverInhibitorTest, InhibitsAndReleasesWithTheServicesCookie)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    // The service answers on a thread of its own: the inhibitor's calls block this one.
    QThread serviceThread;
    serviceThread.start();
    FakeScreenSaver service;
    service.moveToThread(&serviceThread);
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.Address(), "screensaver-service");
    ASSERT_TRUE(serviceBus.registerVirtualObject(ScreenSaverInhibitor::cPath, &service));
    ASSERT_TRUE(serviceBus.registerService(ScreenSaverInhibitor::cService));

    {
        ScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(bus.Address(), "program"));
        QString error;
        ASSERT_TRUE(inhibitor.Inhibit("Running a race meeting", error)) << error.toStdString();
        EXPECT_TRUE(inhibitor.IsInhibiting());
        EXPECT_EQ(service.Calls(), QStringList{"Inhibit Zorvel Running a race meeting"});
        inhibitor.Release();
        EXPECT_EQ(service.Calls(), (QStringList{"Inhibit Zorvel Running a race meeting", "UnInhibit 42"}));
        // Released once only, also when the inhibitor goes.
    }
    EXPECT_EQ(service.Calls().size(), 2);

    serviceBus.unregisterObject(ScreenSaverInhibitor::cPath);
    QDBusConnection::disconnectFromBus("screensaver-service");
    QDBusConnection::disconnectFromBus("program");
    serviceThread.quit();
    serviceThread.wait();
}

TEST(ScreenSaverInhibitorTest, WithoutTheServiceTheReasonIsGiven)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    {
        ScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(bus.Address(), "lonely"));
        QString error;
        EXPECT_FALSE(inhibitor.Inhibit("Running a race meeting", error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(inhibitor.IsInhibiting());
    }
    QDBusConnection::disconnectFromBus("lonely");
    ScreenSaverInhibitor noBus(QDBusConnection("not connected"));
    QString error;
    EXPECT_FALSE(noBus.Inhibit("x", error));
    EXPECT_EQ(error, "no session bus");
}
