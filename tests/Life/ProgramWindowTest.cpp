// The display kept on through a fake desktop service, the main window's start and close, and the
// real program on a virtual display: a file named on the command line, the session's end, the
// order of the close, one copy at a time and SIGTERM. Not run under ThreadSanitizer: Qt's own
// D-Bus and process threads are not instrumented, so it reports Qt's internal locking.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Archive/Archive.h"
#include "Components/ScreenSaverInhibitor.h"
#include "Components/TerminationSignals.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Forms/MainForm.h"
#include "Forms/QtMessageBoxService.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/KVTBaseScr.h"
#include "Frames/MeetingFrame.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "Timing/PracticeTimer.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

namespace {
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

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

// ---- The main window's start and close ------------------------------------------------------

class WindowLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseDataFolderAsProgramFolder();
        RemoveSettingsFiles();
        Settings::Get().SetDefaults();
        m_reports = GetAssertionReportCount();
    }
    void TearDown() override
    {
        Destroy();
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }
    void Start(TMainDlg::Dependencies deps = {}, bool outputs = false)
    {
        deps = TestWindowDependencies(std::move(deps));
        deps.startOutputs = outputs;
        m_main = std::make_unique<TMainDlg>(deps);
        CreateApplicationDialogs(*m_main);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        Drain();
    }
    void Drain() { m_gui.Pump(100000, std::chrono::milliseconds(150)); }
    void Destroy()
    {
        if (!m_main)
            return;
        Drain();
        m_main.reset();
        GetMeeting().Reset(false);
        GetArchive().Reset(false);
    }

    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    std::unique_ptr<TMainDlg> m_main;
    int m_reports = 0;
};

TEST_F(WindowLifeTest, AnArchiveFromAWindowsMachineLoadsByItsCapitalExtension)
{
    TempFolder folder;
    const std::string path = folder.File("CLUB2.KAR");
    {
        Archive archive;
        archive.SaveToFile(path.c_str());
    }
    TMainDlg::Dependencies deps;
    deps.arguments = QStringList{"Zorvel", Q(path)};
    Start(deps);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_main->CurrentScreen(), ArchiveScr);
    EXPECT_TRUE(m_main->ScreenAction("ShowArchiveScreen")->isChecked());
    EXPECT_TRUE(GetArchive().IsLoaded());
    EXPECT_STREQ(GetArchive().GetFileName(), path.c_str());
}

TEST_F(WindowLifeTest, AFileThatCannotBeOpenedIsSaidAndTheWindowStays)
{
    TempFolder folder;
    std::ofstream(folder.File("notes.txt")) << "x";
    std::filesystem::create_directory(folder.File("folder.kmt"));
    struct Case
    {
        std::string path;
        const char* says;
    } cases[] = {
        {folder.File("missing.kmt"), "no such file"},
        {folder.File("MISSING.KCH"), "no such file"},
        {folder.File("notes.txt"), "opens meetings (.kmt, .ktp), archives (.kar) and championships (.kch)"},
        {folder.File("folder.kmt"), "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_boxes.Clear();
        TMainDlg::Dependencies deps;
        deps.arguments = QStringList{"Zorvel", Q(c.path)};
        Start(deps);
        auto shown = m_boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find(c.path), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find(c.says), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].caption, "Error");
        EXPECT_EQ(m_main->CurrentScreen(), MeetingScr);
        EXPECT_TRUE(m_main->isVisible());
        EXPECT_FALSE(GetMeeting().IsLoaded());
        Destroy();
    }
}

// A file a second copy was started with: opened as the command line's, after the question a
// Load asks, never under an open dialog and never while timing holds the hardware.
TEST_F(WindowLifeTest, AFileHandedOverByASecondCopyIsOpenedAsALoadWould)
{
    TempFolder folder;
    const std::string first = folder.File("first.kar");
    const std::string second = folder.File("Second Club.KAR");
    for (const std::string& path : {first, second}) {
        Archive archive;
        archive.SaveToFile(path.c_str());
    }
    Start();
    m_main->OpenHandedOverFile(Q(first));
    EXPECT_EQ(m_main->CurrentScreen(), ArchiveScr);
    EXPECT_TRUE(m_main->ScreenAction("ShowArchiveScreen")->isChecked());
    EXPECT_STREQ(GetArchive().GetFileName(), first.c_str());
    EXPECT_TRUE(m_boxes.Shown().empty());

    // Timing holds the hardware: said, and nothing loaded.
    TimingHardwareController& hardware = TimingHardwareController::Get();
    hardware.Reserve(TimingHardwareControllerClient_Practice);
    m_main->OpenHandedOverFile(Q(second));
    hardware.Release(TimingHardwareControllerClient_Practice);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Please stop the race, countdown or practice first.");
    EXPECT_STREQ(GetArchive().GetFileName(), first.c_str());

    // A dialog is open: the file waits for it, then the changed archive is offered for saving.
    m_boxes.Clear();
    GetArchive().SetModified();
    QDialog dialog(m_main.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    m_boxes.SetNextAnswer(IDNO);
    m_main->OpenHandedOverFile(Q(second));
    QTest::qWait(600);
    EXPECT_STREQ(GetArchive().GetFileName(), first.c_str());
    EXPECT_TRUE(m_boxes.Shown().empty());
    dialog.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::string(GetArchive().GetFileName()) == second; }, 5000));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Save the current Archive?");
}

namespace {
// A box that stays open while the event loop runs, as a real one does: requests that arrive
// meanwhile are handled under it. Records every box.
class BoxOpenWhileEventsRun : public IMessageBoxService
{
public:
    explicit BoxOpenWhileEventsRun(IMessageBoxService& previous) : m_previous(&previous)
    {
        InstallMessageBoxService(this);
    }
    ~BoxOpenWhileEventsRun() override { InstallMessageBoxService(m_previous); }
    int Show(const MessageBoxRequest& request) override
    {
        shown.push_back(request);
        QTest::qWait(300);
        return request.defaultButton;
    }
    std::vector<MessageBoxRequest> shown;

private:
    IMessageBoxService* m_previous;
};
} // namespace

// Many files chosen at once in the file manager while a heat runs: one notice, not one per file,
// and a later request opens once timing is done.
TEST_F(WindowLifeTest, ManyHandedOverFilesRefusedDuringARaceShowOneNotice)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    {
        Archive archive;
        archive.SaveToFile(path.c_str());
    }
    Start();
    TimingHardwareController& hardware = TimingHardwareController::Get();
    hardware.Reserve(TimingHardwareControllerClient_Race);
    {
        BoxOpenWhileEventsRun boxes(m_boxes);
        // As the listener delivers them: each from the event loop.
        for (int i = 0; i < 100; ++i)
            QMetaObject::invokeMethod(
                m_main.get(), [this, &path] { m_main->OpenHandedOverFile(Q(path)); }, Qt::QueuedConnection);
        QTest::qWait(1000);
        hardware.Release(TimingHardwareControllerClient_Race);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Please stop the race, countdown or practice first.");
        EXPECT_FALSE(GetArchive().IsLoaded());
    }
    m_main->OpenHandedOverFile(Q(path));
    EXPECT_STREQ(GetArchive().GetFileName(), path.c_str());
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// Text typed in a box and not yet left is part of the meeting when a handed-over file replaces
// it: the save question is asked and a Yes saves what was typed. Also when the desktop has not
// yet given the window the focus (the file manager still has it), which tells the box nothing.
TEST_F(WindowLifeTest, AHandedOverFileFinishesTheEditInProgressAndAsksToSaveFirst)
{
    TempFolder folder;
    const std::string first = folder.File("first.kmt");
    const std::string second = folder.File("second.kmt");
    GetMeeting().NewMeeting(false);
    GetMeeting().SaveAs(second.c_str());
    GetMeeting().SaveAs(first.c_str());
    GetMeeting().Reset(false);
    Settings::Get().Save(); // no region question at the start
    Start();
    QWidget other;
    for (bool windowActive : {true, false}) {
        SCOPED_TRACE(windowActive ? "window active" : "another window active");
        m_boxes.Clear();
        m_main->OpenHandedOverFile(Q(first));
        ASSERT_STREQ(GetMeeting().GetFileName(), first.c_str());
        ASSERT_FALSE(GetMeeting().IsModified());
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        auto* description = MeetingScr->findChild<QLineEdit*>("DescriptionEdit");
        ASSERT_NE(description, nullptr);
        description->setFocus();
        description->selectAll();
        const char* typed = windowActive ? "club night" : "summer series";
        QTest::keyClicks(description, typed);
        if (!windowActive) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        m_boxes.SetNextAnswer(IDYES);
        m_main->OpenHandedOverFile(Q(second));
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].text, "Save the current Meeting?");
        EXPECT_STREQ(GetMeeting().GetFileName(), second.c_str());
        // What was typed went into the first file.
        m_main->OpenHandedOverFile(Q(first));
        EXPECT_STREQ(GetMeeting().GetDescription(), windowActive ? "Club Night" : "Summer Series");
        other.hide();
    }
}

// A logout or shutdown does not wait for a click on a box that only tells something.
TEST_F(WindowLifeTest, ASignalClosesAStartUpMessageBoxAndThenTheWindow)
{
    TempFolder folder;
    const std::string missing = folder.File("nosuch.kmt");
    TerminationSignals terminationSignals([](int) {
        if (TMainDlg* main = MainDlg.load())
            main->CloseForSignal();
    });
    ASSERT_TRUE(terminationSignals.IsInstalled());
    QtMessageBoxService realBoxes;
    // Once the box for the missing file is up, the signal comes; a box still up 5 s later is a
    // failure, closed here so the test ends.
    QString seen;
    bool stillOpen = false;
    QElapsedTimer sinceSignal;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            if (!sinceSignal.isValid()) {
                seen = box->text();
                sinceSignal.start();
                ::raise(SIGTERM);
            } else if (sinceSignal.elapsed() > 5000) {
                stillOpen = true;
                box->done(QMessageBox::Ok);
            }
        }
    });
    watch.start(50);
    TMainDlg::Dependencies deps = TestWindowDependencies();
    deps.arguments = QStringList{"Zorvel", Q(missing)};
    m_main = std::make_unique<TMainDlg>(deps);
    bool closeRan = false;
    m_main->AddCloseQueryHook([&] {
        closeRan = true;
        return true;
    });
    m_main->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sinceSignal.isValid() && !m_main->isVisible(); }, 20000));
    watch.stop();
    EXPECT_TRUE(seen.contains("no such file")) << seen.toStdString();
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(closeRan);
}

TEST_F(WindowLifeTest, SessionEndAsksTheCloseQuestionsAndMayCancelTheLogout)
{
    Start();
    bool allow = false;
    int asked = 0;
    m_main->AddCloseQueryHook([&] {
        ++asked;
        return allow;
    });
    // Refused: the logout is cancelled and the window stays.
    EXPECT_FALSE(m_main->SessionEndQuery(true));
    EXPECT_EQ(asked, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_FALSE(std::filesystem::exists(Settings::GetFileName()));

    // Agreed: the window closes the normal way, without asking again, and the settings are written.
    allow = true;
    EXPECT_TRUE(m_main->SessionEndQuery(true));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_main->isVisible(); }, 5000));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(std::filesystem::exists(Settings::GetFileName()));
}

TEST_F(WindowLifeTest, SessionEndWithoutQuestionsStillWritesTheSettings)
{
    Start();
    int asked = 0;
    m_main->AddCloseQueryHook([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(m_main->SessionEndQuery(false));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(std::filesystem::exists(Settings::GetFileName()));
}

TEST_F(WindowLifeTest, ASignalDuringTheCloseQuestionsDoesNotCloseTwice)
{
    Start();
    int asked = 0;
    m_main->AddCloseQueryHook([&] {
        ++asked;
        // A second close and a session end arrive while the first one's question is open.
        m_main->close();
        EXPECT_TRUE(m_main->SessionEndQuery(true));
        return true;
    });
    EXPECT_TRUE(m_main->close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(m_main->isVisible());
}

TEST_F(WindowLifeTest, TheCloseStopsTheBackgroundWorkInOrder)
{
    std::vector<std::string> steps;
    TMainDlg::Dependencies deps;
    deps.closeStepObserver = [&](const char* step) { steps.push_back(step); };
    Start(deps, true);
    EXPECT_TRUE(m_main->close());
    // Passings stop first, then what they feed, the results-service queue once nothing adds to
    // it, and the timing hardware's link last.
    EXPECT_EQ(steps, (std::vector<std::string>{"practice timer", "race clock", "display manager", "track-side outputs",
                                               "results-service queue", "timing hardware"}));
    EXPECT_FALSE(PracticeTimer::Get().IsRunning());
    EXPECT_TRUE(TimingHardwareController::Get().IsFree());
    EXPECT_EQ(TimingHardwareController::Get().GetCurrentPort(), nullptr);
    // Destroying the window does not stop anything a second time.
    Destroy();
    EXPECT_EQ(steps.size(), 6u);
}

// ---- The real program on a virtual display --------------------------------------------------

namespace {
class RealProgram
{
public:
    explicit RealProgram(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(ZORVEL_PROGRAM, arguments);
    }
    ~RealProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& Process() { return m_process; }
    // Waits for the standard error to hold `text`.
    bool WaitForError(const QString& text, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_error.contains(text) && timer.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(100);
            m_error += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return m_error.contains(text);
    }

private:
    QProcess m_process;
    QString m_error;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (ReadFile(path).find(text) != std::string::npos)
            return true;
        QThread::msleep(50);
    }
    return false;
}
} // namespace

TEST(RealProgramTest, WithoutADisplayOnlyTheCommandLineIsAnswered)
{
    TempFolder root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("HOME", Q(root.Path()));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* error;
    } cases[] = {
        {{"--help"}, 0, "--version", ""},
        {{"--version"}, 0, "Zorvel 2", ""},
        {{"x.kmt"}, 1, "", "needs a graphical desktop"},
        {{"--bad"}, 1, "", "bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ZORVEL_PROGRAM, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        // An end user is not sent to a developer's platform switch.
        EXPECT_FALSE(error.contains("offscreen")) << error.toStdString();
    }
}

// A program folder that another user may write into, or that another user owns, stops the start
// before any file there is opened: a link planted under the trace's name writes nothing.
TEST(RealProgramTest, AFolderAnotherUserMayWriteIntoStopsTheStart)
{
    struct Case
    {
        const char* folder; // "config" or "state"
        uid_t owner;
        mode_t mode;
        std::string expected;
    } cases[] = {
        {"state", ::geteuid(), 0777, "chmod 700 "},
        {"config", 4242, 0700, "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempFolder root;
        const std::string victim = root.Path() + "victim.txt";
        std::ofstream(victim) << "keep me";
        const std::string folder = root.Path() + c.folder + "/Zorvel";
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(victim, folder + "/Zorvel_debug.txt");
        std::filesystem::create_symlink(victim, folder + "/Zorvel.ini");
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0) << "the tests run as root";

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", Q(root.Path() + "home"));
        environment.insert("XDG_CONFIG_HOME", Q(root.Path() + "config"));
        environment.insert("XDG_STATE_HOME", Q(root.Path() + "state"));
        environment.insert("XDG_DATA_HOME", Q(root.Path() + "data"));
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        // The message box waits for an answer; the standard error says it too.
        RealProgram program(environment);
        EXPECT_TRUE(program.WaitForError(Q(c.expected), 60000));
        EXPECT_TRUE(program.WaitForError(Q(folder), 1000));
        EXPECT_EQ(ReadFile(victim), "keep me");
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "state/Zorvel/Zorvel.lock"));
    }
}

TEST(RealProgramTest, OneCopyAtATimeAndSigtermClosesWithTheSettingsWritten)
{
    TempFolder root;
    // A virtual X server that picks a free display and says which.
    QProcess xserver;
    xserver.start("sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp"});
    ASSERT_TRUE(xserver.waitForStarted(5000)) << "Xvfb did not start";
    QString display;
    while (!display.endsWith('\n') && xserver.waitForReadyRead(10000))
        display += QString::fromLatin1(xserver.readAllStandardOutput());
    ASSERT_FALSE(display.trimmed().isEmpty()) << "Xvfb gave no display";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", ":" + display.trimmed());
    environment.insert("HOME", Q(root.Path() + "home"));
    environment.insert("XDG_CONFIG_HOME", Q(root.Path() + "config"));
    environment.insert("XDG_STATE_HOME", Q(root.Path() + "state"));
    environment.insert("XDG_DATA_HOME", Q(root.Path() + "data"));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    const std::string config = root.Path() + "config/Zorvel/";
    const std::string state = root.Path() + "state/Zorvel/";
    const std::string trace = state + "Zorvel_debug.txt";

    // Settings in place (no region question) and an archive from a Windows machine to open.
    std::filesystem::create_directories(config);
    const std::string previous = ApplicationInfo::Get().GetConfigDirectory();
    ApplicationInfo::Get().SetDirectories(config.c_str(), ApplicationInfo::Get().GetDirectory());
    Settings::Get().SetDefaults();
    Settings::Get().Save();
    ApplicationInfo::Get().SetDirectories(previous.c_str(), ApplicationInfo::Get().GetDirectory());
    const auto written = std::filesystem::last_write_time(config + "Zorvel.ini");
    const std::string archive = root.Path() + "CLUB2.KAR";
    {
        Archive club;
        club.SaveToFile(archive.c_str());
    }

    RealProgram first(environment, {Q(archive)});
    ASSERT_TRUE(first.Process().waitForStarted(10000));
    ASSERT_TRUE(WaitForFileText(trace, "Arg 1 is " + archive, 60000)) << ReadFile(trace);
    QThread::msleep(500);

    {
        RealProgram second(environment);
        EXPECT_TRUE(second.WaitForError("Zorvel is already running", 60000));
        // The first copy's trace was not started anew by the second.
        EXPECT_NE(ReadFile(trace).find("Arg 1 is " + archive), std::string::npos);
    }
    EXPECT_EQ(first.Process().state(), QProcess::Running);

    // A copy started with a file (a double-click in the file manager) hands it to the first and
    // ends without a window; the first opens it. Named relative to the second copy's folder.
    const std::string other = root.Path() + "Other Club.kar";
    {
        Archive club;
        club.SaveToFile(other.c_str());
    }
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(Q(root.Path()));
        second.start(ZORVEL_PROGRAM, {"Other Club.kar"});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains("the file opens in its window"));
        // The request was taken: a file manager or xdg-open hears success, not a failed start.
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(WaitForFileText(trace, "Opening " + other + " for another copy", 30000)) << ReadFile(trace);
    }
    EXPECT_EQ(first.Process().state(), QProcess::Running);

    QElapsedTimer closing;
    closing.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(first.Process().processId()), SIGTERM), 0);
    ASSERT_TRUE(first.Process().waitForFinished(20000));
    std::printf("The program ended %lld ms after SIGTERM\n", static_cast<long long>(closing.elapsed()));
    EXPECT_EQ(first.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.Process().exitCode(), 0);

    const std::string text = ReadFile(trace);
    EXPECT_NE(text.find("Signal 15: closing the window"), std::string::npos) << text;
    EXPECT_NE(text.find("TMainDlg::FormClose - Complete"), std::string::npos) << text;
    // The archive opened without an error (a first start's missing files are traced before).
    EXPECT_EQ(text.find("EXCEPTION", text.find("Arg 1 is " + archive)), std::string::npos) << text;
    EXPECT_GT(std::filesystem::last_write_time(config + "Zorvel.ini"), written);
    EXPECT_TRUE(std::filesystem::exists(config + "Platform.ini"));
    for (const auto& entry : std::filesystem::directory_iterator(state))
        EXPECT_NE(entry.path().extension(), ".dmp") << "a diagnostic report was written: " << entry.path();

    xserver.terminate();
    xserver.waitForFinished(5000);
}
