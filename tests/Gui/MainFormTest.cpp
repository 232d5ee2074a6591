/*
 * Runs the main window with scripted message boxes and dialogs and checks its start, screen
 * switching, status texts, device events, closing and keys. The fixture resets the settings, a
 * test creates and usually shows the window, and work posted to the GUI thread is drained before
 * its effect is checked. Saving the settings before creating the window gives a normal start;
 * leaving them unsaved brings up the region question. The settings, meeting, championship and
 * archive are shared by the whole program, so a test has to put back what the fixture does not
 * reset.
 */
#include "Championship/Championship.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/MainForm.h"
#include "Forms/RegionChangeForm.h"
#include "Foundation/Fibre.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/KVTBaseScr.h"
#include "Frames/MeetingFrame.h"
#include "Gui/GuiTestSupport.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "HardwareIO/USBControl.h"
#include "Model/Meeting.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "Model/ShortDateFormat.h"
#include "Platform/DataFolder.h"
#include "Platform/PlatformThread.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

namespace {
// The expected version text is read from the program itself, so the tests need no change when the
// version does.
std::string ShortVersion()
{
    char text[64] = {};
    ProgramVersion::Get().GetShortText(true, text, sizeof(text));
    return text;
}

// Meant to run as a dialog script, while the dialog is open. An index of -1 clears the combo box,
// which is how a test offers a region that does not exist.
void ChooseRegion(QDialog& dialog, int region, const char* button)
{
    dialog.findChild<QComboBox*>("RegionCombo")->setCurrentIndex(region);
    dialog.findChild<QPushButton*>(button)->click();
}
} // namespace

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window takes the data folder as its program folder; the test's files go there too.
        UseDataFolderAsProgramFolder();
        // With the files gone, a test decides by calling Save whether the window finds settings at
        // its start.
        RemoveSettingsFiles();
        Settings::Get().SetDefaults();
        // The count runs on through the whole test program, so what matters is how far it rises
        // during one test.
        m_reports = GetAssertionReportCount();
    }

    void TearDown() override
    {
        // The window goes before the count is compared, so reports raised during its destruction
        // are included.
        Destroy();
        EXPECT_EQ(GetAssertionReportCount(), m_reports + m_expectedReports);
    }

    // Creates the window without showing it, so a test can set scripts or switch screens before
    // the steps that follow the first drawing.
    void Create(TMainDlg::Dependencies deps = {}) { m_main = MakeTestMainWindow(std::move(deps)); }

    // Call it after Create. The ASSERT leaves this helper only, not the test that called it.
    void Show()
    {
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        // The region question and the command-line file follow the first drawing.
        QCoreApplication::processEvents();
        // A second round delivers events that were posted while the first one ran.
        QCoreApplication::processEvents();
        Drain();
    }

    // Runs what was posted to the GUI thread until nothing more comes.
    void Drain() { m_gui.Pump(100000, std::chrono::milliseconds(150)); }

    // Harmless without a window, so a test may call it itself and TearDown can call it again.
    void Destroy()
    {
        if (!m_main)
            return;
        // Posted work may still refer to the window, so it runs while the window exists.
        Drain();
        m_main.reset();
        // The meeting outlives the window; without this the next window would start with it
        // loaded.
        GetMeeting().Reset(false);
    }

    QAction* Action(const char* name) { return m_main->ScreenAction(name); }
    QString Panel(int panel) { return m_main->StatusPanelText(panel); }

    // These three are declared before the window, so they are destroyed after it and can still
    // serve it while it goes.
    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    std::unique_ptr<TMainDlg> m_main;
    int m_reports = 0;
    // Raised by a test that causes reports on purpose, so that TearDown accepts exactly that many.
    int m_expectedReports = 0;
};

TEST(MainWindowStart, OwnSizeWhereItFitsElseTheAvailableArea)
{
    // Left, top, right and bottom: with its frame a window of 956 by 608 needs 960 by 634. On 1280
    // by 1024 that leaves 320 and 390 spare; half of each plus the frame gives x = 160 + 2 = 162
    // and y = 195 + 24 = 219. On the second screen y is 40 + 183 + 24 = 247.
    const QMargins frame(2, 24, 2, 2);
    struct Case
    {
        QRect available;
        QRect expected;
    } cases[] = {
        // Fits: its own size, centred.
        {QRect(0, 0, 1280, 1024), QRect(162, 219, 956, 608)},
        // Exactly fits with its frame.
        {QRect(0, 0, 960, 634), QRect(2, 24, 956, 608)},
        // Too narrow and too low: the area inside the frame.
        {QRect(0, 0, 800, 600), QRect(2, 24, 796, 574)},
        // A panel at the top-left of a second screen moves the area; only the width is bounded.
        {QRect(1920, 40, 900, 1000), QRect(1922, 247, 896, 608)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartWindowGeometry(QSize(956, 608), c.available, frame), c.expected) << c.available.width();
}

TEST_F(MainFormTest, CaptionButtonsAndStatusPanels)
{
    // The file saved here keeps the region question and the default-settings message out of this
    // start.
    Settings::Get().Save();
    Create();
    Show();
    EXPECT_EQ(m_main->windowTitle(), "Zorvel");
    // The offscreen platform's screen is narrower than the window's own width but high enough
    // for its height: the width is bounded by the available area, the height is its own.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // These two conditions make the size checks below meaningful: on a wider screen the width
    // would not be bounded at all.
    ASSERT_LT(available.width(), ScaleX(956));
    ASSERT_GT(available.height(), ScaleY(608) + 40);
    EXPECT_TRUE(available.contains(m_main->geometry()));
    EXPECT_GE(m_main->width(), available.width() - 40);
    EXPECT_EQ(m_main->height(), ScaleY(608));
    // Listed in toolbar order. The letter after the ampersand is the one in the Alt shortcut, and
    // captions without an ampersand have no shortcut. The three disabled screens need a loaded
    // meeting.
    struct Button
    {
        const char* action;
        const char* button;
        const char* caption;
        const char* shortcut;
        bool enabled;
        const char* hint;
    } expected[] = {
        {"ShowMeetingScreen", "MeetingScreenBtn", "&Meeting", "Alt+M", true, "Create, load and save Meetings"},
        {"ShowDriversScreen", "DriversScreenBtn", "&Drivers", "Alt+D", false,
         "Book drivers in, sort races, correct results"},
        {"ShowRaceScreen", "RaceScreenBtn", "&Race", "Alt+R", false, "Run races"},
        {"ShowResultsScreen", "ResultsScreenBtn", "R&esults", "Alt+E", false, "Print results, save results as HTML"},
        {"ShowArchiveScreen", "ArchiveScreenBtn", "Arc&hive", "Alt+H", true, "Create and modify Archive members"},
        {"ShowChampScreen", "ChampScreenBtn", "&Champ", "Alt+C", true,
         "Create, load and save Championhsips. View, print and edit championship points"},
        {"ShowPbScreen", "PbScreenBtn", "PBs", "", true, "Personal Best Times"},
        {"ShowPracticeScreen", "PracticeScreenBtn", "Practice", "", true, "Time free practice"},
        {"ShowSettingsScreen", "SettingsScreenBtn", "Sett&ings", "Alt+I", true, "Modify Zorvel settings"},
    };
    auto* toolBar = m_main->findChild<QToolBar*>("ToolBar");
    ASSERT_NE(toolBar, nullptr);
    QList<QAction*> actions = toolBar->actions();
    // Must hold before the loop, which indexes nine actions.
    ASSERT_EQ(actions.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(expected[i].action);
        EXPECT_EQ(actions[i]->objectName(), expected[i].action);
        // The toolbar makes these buttons for its actions; other tests find them by these names to
        // click them.
        EXPECT_EQ(toolBar->widgetForAction(actions[i])->objectName(), expected[i].button);
        EXPECT_EQ(actions[i]->text(), expected[i].caption);
        EXPECT_EQ(actions[i]->shortcut().toString(), expected[i].shortcut);
        EXPECT_EQ(actions[i]->isEnabled(), expected[i].enabled);
        EXPECT_EQ(actions[i]->toolTip(), expected[i].hint);
    }
    EXPECT_TRUE(Action("ShowMeetingScreen")->isChecked());
    EXPECT_EQ(m_main->CurrentScreen(), MeetingScr);

    const int widths[] = {52, 200, 280, 90};
    for (int panel = 0; panel < 4; ++panel)
        EXPECT_EQ(m_main->findChild<QLabel*>(QString("StatusPanel%1").arg(panel))->width(), widths[panel]);
    EXPECT_EQ(Panel(0).toStdString(), ShortVersion());
    EXPECT_EQ(Panel(0).left(1), "v");
    EXPECT_FALSE(m_main->SettingsFailed());
    EXPECT_TRUE(m_dialogs.Shown().empty());
    EXPECT_EQ(Panel(1), "");
}

TEST_F(MainFormTest, WithoutASettingsFileTheDefaultsStandAndTheRegionIsAsked)
{
    QStringList listed;
    // Set before the window is shown, because the question comes up during Show.
    m_dialogs.SetScript("RegionChangeDlg", [&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("RegionCombo");
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        EXPECT_EQ(dialog.windowTitle(), "Select Region");
        EXPECT_EQ(combo->currentIndex(), 0);
        // Another region is picked before cancelling, so a choice taken over in spite of Cancel
        // would be seen as region 1.
        ChooseRegion(dialog, 1, "CancelBtn");
    });
    Create();
    Show();
    EXPECT_TRUE(m_main->SettingsFailed());
    EXPECT_EQ(Panel(1), "Using default settings");
    // One entry means that the question was asked once.
    EXPECT_EQ(m_dialogs.Shown(), std::vector<std::string>{"RegionChangeDlg"});
    EXPECT_EQ(listed, (QStringList{"United Kingdom", "USA & Canada", "Africa"}));
    // Cancel keeps the defaults of a missing file.
    EXPECT_EQ(Settings::Get().GetRegion(), 0);
    EXPECT_EQ(Settings::Get().GetDefaultRulesType(), 0);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(MainFormTest, ARegionChosenSetsItsRulesTypeWordingAndDateFormat)
{
    Settings::Get().Save();
    Create();
    Show();
    // The order 1, 2, 0 makes each case a real change from the region before it, the first
    // starting from the default 0.
    struct Case
    {
        int region;
        int rulesType;
        const char* caption;
        const char* hint;
        const char* shortcut;
        const char* dateFormat;
    } cases[] = {
        {1, 1, "E&vent", "Create, load and save Events", "Alt+V", "mm/dd/yyyy"},
        {2, 0, "&Meeting", "Create, load and save Meetings", "Alt+M", "dd/mm/yyyy"},
        {0, 0, "&Meeting", "Create, load and save Meetings", "Alt+M", "dd/mm/yyyy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        // No case expects 3, so each region has to write its own rules type; otherwise the 0 left
        // by region 2 would let region 0 pass untested.
        Settings::Get().SetDefaultRulesType(3);
        m_dialogs.SetScript("RegionChangeDlg", [&](QDialog& dialog) { ChooseRegion(dialog, c.region, "OkBtn"); });
        EXPECT_EQ(ExecModal(*RegionChangeDlg), mrOk);
        EXPECT_EQ(Settings::Get().GetRegion(), c.region);
        EXPECT_EQ(Settings::Get().GetDefaultRulesType(), c.rulesType);
        EXPECT_EQ(Action("ShowMeetingScreen")->text(), c.caption);
        EXPECT_EQ(Action("ShowMeetingScreen")->toolTip(), c.hint);
        EXPECT_EQ(Action("ShowMeetingScreen")->shortcut().toString(), c.shortcut);
        EXPECT_STREQ(GetShortDateFormat(), c.dateFormat);
    }
    char date[16] = {};
    Settings::Get().SetRegion(1);
    // The arguments are day, month, year. Day 25 cannot be a month, so a swapped order would show.
    FormatShortDate(date, sizeof(date), 25, 12, 2026);
    EXPECT_STREQ(date, "12/25/2026");

    m_dialogs.SetScript("RegionChangeDlg", [&](QDialog& dialog) { ChooseRegion(dialog, 2, "CancelBtn"); });
    EXPECT_EQ(ExecModal(*RegionChangeDlg), mrCancel);
    EXPECT_EQ(Settings::Get().GetRegion(), 1);

    // A region the settings refuse is shown and the dialog stays open.
    m_dialogs.SetScript("RegionChangeDlg", [&](QDialog& dialog) { ChooseRegion(dialog, -1, "OkBtn"); });
    // The refused dialog does not close by itself; the scripted runner ends it with mrCancel and
    // records it as having stayed open.
    EXPECT_EQ(ExecModal(*RegionChangeDlg), mrCancel);
    EXPECT_EQ(m_dialogs.StayedOpen(), std::vector<std::string>{"RegionChangeDlg"});
    // Exactly one box in the whole test, so the accepted and the cancelled choices above raised
    // none.
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Error");
    EXPECT_NE(m_boxes.Shown()[0].text.find("region"), std::string::npos);
    EXPECT_EQ(Settings::Get().GetRegion(), 1);
}

TEST_F(MainFormTest, StatusTextsFromAnyThreadAreCutAt79AndTheLaterPostWins)
{
    Settings::Get().Save();
    Create();
    Show();
    m_main->SetStatusText(std::string(100, 'x'));
    // A status text reaches its panel through the posted work, so nothing can be checked before
    // the drain.
    Drain();
    EXPECT_EQ(Panel(1), QString(79, 'x'));

    ThreadHandle worker = CreateNamedThread("StatusPoster", [] {
        MainDlg.load()->SetStatusText("first");
        MainDlg.load()->SetStatusText("second");
        MainDlg.load()->SetHintText("F2 to edit");
    });
    // The GUI thread is blocked here until the worker has set all its texts, so both status texts
    // are already waiting when Drain handles them.
    worker->Join();
    Drain();
    EXPECT_EQ(Panel(1), "second");
    EXPECT_EQ(Panel(2), "F2 to edit");
    EXPECT_EQ(Panel(3), "");

    // Reaches the same panel as SetStatusText without naming the window.
    StatusMessageHook::Post("AMB Reconnected");
    Drain();
    EXPECT_EQ(Panel(1), "AMB Reconnected");
    ClearStatusTexts();
    Drain();
    EXPECT_EQ(Panel(1), "");
    EXPECT_EQ(Panel(2), "");
}

namespace {
// Writes a log line when it is activated or deactivated, with its visibility at that moment, so
// that the order of showing, activating and hiding can be read from the log afterwards.
class ProbeScreen : public TKVTBaseScr
{
public:
    // The other screen is taken as a reference to a pointer because one of a pair has to be built
    // first, while the pointer to its partner is still null. Later calls see the partner; if the
    // pointer stays null, that part of the log line is left out.
    ProbeScreen(QWidget* owner, const char* name, std::vector<std::string>& log, ProbeScreen*& other)
        : TKVTBaseScr(owner), m_log(log), m_other(other)
    {
        setObjectName(name);
    }
    void ActivateScreen() override
    {
        m_log.push_back(objectName().toStdString() + " activated, shown " + (isVisible() ? "yes" : "no") +
                        (m_other ? std::string(", other shown ") + (m_other->isVisible() ? "yes" : "no") : ""));
    }
    void DeactivateScreen() override
    {
        m_log.push_back(objectName().toStdString() + " deactivated, shown " + (isVisible() ? "yes" : "no"));
    }

private:
    std::vector<std::string>& m_log;
    ProbeScreen*& m_other;
};
} // namespace

TEST_F(MainFormTest, ASwitchShowsAndActivatesTheNewScreenBeforeHidingTheOld)
{
    Settings::Get().Save();
    Create();
    std::vector<std::string> log;
    ProbeScreen* first = nullptr;
    ProbeScreen* second = nullptr;
    QWidget* host = m_main->findChild<QWidget*>("ScreenHost");
    first = new ProbeScreen(host, "First", log, second);
    second = new ProbeScreen(host, "Second", log, first);
    // Nothing happens while the window is not shown.
    m_main->SwitchToScreen(first);
    EXPECT_TRUE(log.empty());
    Show();
    // Drops whatever showing the window logged, so that what follows starts from a known state.
    log.clear();
    m_main->SwitchToScreen(first);
    // Switching to the current screen again must leave it shown and enabled.
    m_main->SwitchToScreen(first);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(MeetingScr->isVisible());
    EXPECT_FALSE(MeetingScr->isEnabled());
    log.clear();
    m_main->SwitchToScreen(second);
    // While the new screen is activated the old one is still visible, and the old one is already
    // hidden when it is told to deactivate.
    EXPECT_EQ(
        log, (std::vector<std::string>{"Second activated, shown yes, other shown yes", "First deactivated, shown no"}));
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(m_main->CurrentScreen(), second);
    // A null screen is ignored and the current one stays.
    m_main->SwitchToScreen(nullptr);
    EXPECT_EQ(m_main->CurrentScreen(), second);

    // The meeting's update-championship action goes to the Championship screen from any thread.
    ThreadHandle worker = CreateNamedThread("ActionPoster", [] { PostGoToChampScreen(); });
    worker->Join();
    // The worker has merely posted the request; the switch itself happens here.
    Drain();
    EXPECT_EQ(m_main->CurrentScreen(), ChampScr);
    EXPECT_TRUE(Action("ShowChampScreen")->isChecked());
    EXPECT_FALSE(second->isVisible());
}

TEST_F(MainFormTest, CaptionTextIsTheTitleWithTheDescriptionAfterADash)
{
    Settings::Get().Save();
    Create();
    // The text comes in as Windows-1252, where byte 0xE9 is the accented e, and must appear in the
    // title as U+00E9.
    m_main->SetCaptionText(m_main.get(), "Club \xe9t\xe9 Meeting");
    EXPECT_EQ(m_main->windowTitle(), QString::fromUtf8("Zorvel - Club \u00e9t\u00e9 Meeting"));
    // An empty description takes the dash away as well.
    m_main->SetCaptionText(m_main.get(), "");
    EXPECT_EQ(m_main->windowTitle(), "Zorvel");
}

TEST_F(MainFormTest, SubScreensSwitchInTheSameOrder)
{
    // The host is not shown, so the probes report "shown no" throughout and the checks below use
    // isVisibleTo, which tells whether a widget would be visible if its parent were.
    QWidget host;
    std::vector<std::string> log;
    // Stays null, so the log lines have no part about another screen.
    ProbeScreen* none = nullptr;
    TKVTBaseScr screen(&host);
    auto* a = new ProbeScreen(&screen, "A", log, none);
    auto* b = new ProbeScreen(&screen, "B", log, none);
    screen.SwitchSubScreen(a);
    screen.SwitchSubScreen(a);
    screen.SwitchSubScreen(b);
    // The second switch to A adds no line, and B is activated before A is deactivated, as with the
    // main screens.
    EXPECT_EQ(log,
              (std::vector<std::string>{"A activated, shown no", "B activated, shown no", "A deactivated, shown no"}));
    EXPECT_EQ(screen.CurrentSubScreen(), b);
    EXPECT_FALSE(a->isVisibleTo(&screen));
    EXPECT_TRUE(b->isVisibleTo(&screen));
}

TEST_F(MainFormTest, DriversRaceAndResultsFollowTheMeetingState)
{
    Settings::Get().Save();
    Create();
    Show();
    for (const char* name : {"ShowDriversScreen", "ShowRaceScreen", "ShowResultsScreen"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    GetMeeting().NewMeeting(false);
    // The buttons follow the meeting through posted work, so they change only once it has run.
    Drain();
    for (const char* name : {"ShowDriversScreen", "ShowRaceScreen", "ShowResultsScreen"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    Action("ShowRaceScreen")->trigger();
    EXPECT_TRUE(Action("ShowRaceScreen")->isChecked());
    EXPECT_EQ(m_main->CurrentScreen()->objectName(), "RaceScr");
    // The meeting goes away while the Race screen is the current one.
    GetMeeting().Reset(false);
    Drain();
    EXPECT_FALSE(Action("ShowDriversScreen")->isEnabled());
}

TEST_F(MainFormTest, AMissingCommandLineFileIsSaidWhateverTheCaseOfItsExtension)
{
    Settings::Get().Save();
    // The name arrives as the file system's (UTF-8) bytes and is shown in the box's Windows-1252.
    const std::pair<const char*, const char*> cases[] = {
        {"x.kmt", "x.kmt"}, {"x.KMT", "x.KMT"}, {"x", "x"}, {"absent \u00e9t\u00e9.kmt", "absent \xE9t\xE9.kmt"}};
    for (const auto& [argument, shownName] : cases) {
        SCOPED_TRACE(argument);
        TMainDlg::Dependencies deps;
        // The first argument is the program's name, as on a real command line, and the file comes
        // second.
        deps.arguments = QStringList{"Zorvel", QString::fromUtf8(argument)};
        // The recorded boxes add up over the rounds, so each round looks at the increase.
        size_t before = m_boxes.Shown().size();
        Create(deps);
        // Checking an action from code does not trigger it; the window must still come up on the
        // Meeting screen.
        Action("ShowArchiveScreen")->setChecked(true);
        Show();
        auto shown = m_boxes.Shown();
        ASSERT_EQ(shown.size() - before, 1u);
        // The file does not exist: that is shown and the window stays.
        EXPECT_NE(shown.back().text.find(std::string(shownName) + ": there is no such file"), std::string::npos)
            << shown.back().text;
        EXPECT_EQ(shown.back().caption, "Error");
        EXPECT_EQ(m_main->CurrentScreen(), MeetingScr);
        EXPECT_TRUE(m_main->isVisible());
        // The old window goes before the next one is made; assigning a new one would otherwise
        // build it while the old one still exists.
        Destroy();
    }
}

TEST_F(MainFormTest, CtrlAltDWritesADiagnosticReport)
{
    Settings::Get().Save();
    Create();
    Show();
    m_main->activateWindow();
    // A shortcut fires only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    int before = GetAssertionReportCount();
    QTest::keyClick(m_main.get(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(GetAssertionReportCount(), before + 1);
    // Tells TearDown that the requested report is not a failure.
    m_expectedReports = 1;
}

TEST_F(MainFormTest, ADeviceEventReachesTheUsbCheckOnTheGuiThread)
{
    int ends[2] = {-1, -1};
    // A datagram socket keeps a message in one piece. The test writes to the first end and the
    // window listens on the second.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
    Settings::Get().Save();
    int calls = 0;
    bool onGuiThread = false;
    TMainDlg::Dependencies deps;
    deps.listenForDevices = true;
    deps.deviceChangeSocketForTesting = ends[1]; // the monitor closes it
    deps.deviceChangeAction = [&] {
        ++calls;
        // The thread is recorded in the action and checked later; the null test covers a call
        // without a GUI runner.
        onGuiThread = pVisualThread && pVisualThread->AmOnVisualThread();
    };
    Create(deps);
    Show();
    // The fields are separated by null characters, so the text is joined piece by piece; a plain
    // literal would end at the first of them.
    std::string message = std::string("add@/devices/usb1/1-1") + '\0' + "ACTION=add" + '\0' + "SUBSYSTEM=usb" + '\0';
    ASSERT_GT(::send(ends[0], message.data(), message.size(), 0), 0);
    // Waits up to 50 times 100 ms, five seconds in all, and stops as soon as the action has been
    // called.
    for (int i = 0; i < 50 && calls == 0; ++i)
        m_gui.Pump(1, std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onGuiThread);
    ::close(ends[0]);
}

TEST_F(MainFormTest, APluggedDecoderInAFakeSysfsTreeIsOpenedByTheUsbCheck)
{
    // A sysfs tree with a USB decoder whose tty node is a pseudo-terminal.
    TempFolder folder;
    std::string sys = folder.Path() + "sys";
    std::string dev = folder.Path() + "dev";
    std::filesystem::create_directories(sys + "/bus/usb/devices");
    std::filesystem::create_directories(dev);
    int master = -1;
    int slave = -1;
    char slaveName[128] = {};
    // The pseudo-terminal plays the serial port. Its master end stays open to the end of the test,
    // as the slave end depends on it.
    ASSERT_EQ(::openpty(&master, &slave, slaveName, nullptr, nullptr), 0);

    // A settings object of its own, declared before the controller that is given a pointer to it,
    // so it is destroyed later.
    Settings hardwareSettings;
    TimingHardwareController::Dependencies hardwareDeps;
    hardwareDeps.settings = &hardwareSettings;
    hardwareDeps.usbRoots = {sys, dev};
    TimingHardwareController hardware(hardwareDeps);
    hardware.SelectHardware(eDecoderAmbRc, cPortCodeUsb);
    auto* usb = dynamic_cast<USBControl*>(hardware.GetCurrentPort());
    ASSERT_NE(usb, nullptr);
    // The tree is still empty, so an open device at the end can come only from the one added
    // below.
    EXPECT_FALSE(usb->IsDeviceOpen());

    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
    Settings::Get().Save();
    TMainDlg::Dependencies deps;
    deps.hardware = &hardware;
    deps.listenForDevices = true;
    deps.deviceChangeSocketForTesting = ends[1];
    Create(deps);
    Show();

    // Plugged in: the device appears in sysfs, then the kernel says so.
    std::string device = sys + "/devices/pci0000:00/usb1/1-2";
    // The whole device is in place before the message is sent, because the message is what starts
    // the search for it.
    std::filesystem::create_directories(device + "/1-2:1.0/tty/ttyUSB0");
    std::ofstream(device + "/product") << "AMB Decoder\n";
    // DEVNAME leads from the sysfs entry to the node of the same name in the device folder, which
    // is a link to the pseudo-terminal.
    std::ofstream(device + "/1-2:1.0/tty/ttyUSB0/uevent") << "MAJOR=188\nMINOR=0\nDEVNAME=ttyUSB0\n";
    // As in a real sysfs, the entry in the bus folder is a link to the device's own folder.
    std::filesystem::create_directory_symlink(device, sys + "/bus/usb/devices/1-2");
    std::filesystem::create_symlink(slaveName, dev + "/ttyUSB0");
    std::string message = std::string("add@/devices/usb1/1-2") + '\0' + "ACTION=add" + '\0' + "SUBSYSTEM=tty" + '\0';
    ASSERT_GT(::send(ends[0], message.data(), message.size(), 0), 0);
    for (int i = 0; i < 50 && !usb->IsDeviceOpen(); ++i)
        m_gui.Pump(1, std::chrono::milliseconds(100));
    EXPECT_TRUE(usb->IsDeviceOpen());

    // The window was given a pointer to the local controller, so it goes first; then the port is
    // deselected before its descriptors are closed.
    Destroy();
    hardware.SelectHardware(eDecoderNone, cPortCodeNone);
    ::close(ends[0]);
    ::close(master);
    ::close(slave);
}

TEST_F(MainFormTest, CloseIsRefusedWhilePracticeHoldsTheHardwareThenTheSaveQuestionsFollow)
{
    Settings::Get().Save();
    Create();
    Show();
    TimingHardwareController& hardware = TimingHardwareController::Get();
    hardware.Reserve(TimingHardwareControllerClient_Practice);
    EXPECT_FALSE(m_main->close());
    // Released before the checks, so a failing ASSERT does not leave the hardware reserved for
    // later tests.
    hardware.Release(TimingHardwareControllerClient_Practice);
    ASSERT_FALSE(m_boxes.Shown().empty());
    EXPECT_EQ(m_boxes.Shown().back().text, "Please stop the race, countdown or practice first.");
    EXPECT_EQ(m_boxes.Shown().back().caption, "Error");
    EXPECT_TRUE(m_main->isVisible());

    // Both files are removed, so finding them after the close proves that closing wrote them.
    std::filesystem::remove(Settings::GetFileName());
    std::filesystem::remove(PlatformSettings::GetFileName());
    PlatformSettings::Get().SetComPortPath(3, "/dev/ttyUSB0");
    int asked = 0;
    // Takes the place of the save question; returning true lets the close go on.
    Meeting::SetAskToSaveHook([&] {
        ++asked;
        return true;
    });
    GetMeeting().NewMeeting(false);
    // The championship is offered for saving and cleared too.
    int champAsked = 0;
    Championship::SetSaveQueryCallback([&] {
        ++champAsked;
        return true;
    });
    GetChampionship().New();
    GetChampionship().SetDescription("Winter Series");
    // An unmodified championship would give no reason to ask, so the count below depends on this.
    ASSERT_TRUE(GetChampionship().IsModified());
    bool closedBy = false;
    m_main->AddCloseQueryHook([&] {
        closedBy = true;
        return true;
    });
    EXPECT_TRUE(m_main->close());
    // Both hooks are static and refer to local counters, so they are removed before those counters
    // go out of scope.
    Meeting::SetAskToSaveHook(nullptr);
    Championship::SetSaveQueryCallback(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(champAsked, 1);
    EXPECT_FALSE(GetChampionship().IsLoaded());
    EXPECT_TRUE(closedBy);
    EXPECT_FALSE(GetMeeting().IsLoaded());
    EXPECT_TRUE(std::filesystem::exists(Settings::GetFileName()));
    // A fresh object reads the file, so the path cannot come from the one still in memory.
    PlatformSettings reread;
    EXPECT_TRUE(reread.Load(PlatformSettings::GetFileName()));
    EXPECT_EQ(reread.GetComPortPath(3), "/dev/ttyUSB0");
    // The shared platform settings are not reset by the fixture, so the test port is cleared here.
    PlatformSettings::Get().SetDefaults();
}

TEST_F(MainFormTest, ACloseQueryHookCanKeepTheWindowOpenAndSaveAllRunsArchiveChampionshipMeeting)
{
    Settings::Get().Save();
    Create();
    Show();
    std::vector<std::string> saved;
    // Registered in a different order from the one expected, so the order of saving must come from
    // SaveAllData.
    m_main->SetDocumentSaver(TMainDlg::Document::Meeting, [&] { saved.push_back("meeting"); });
    m_main->SetDocumentSaver(TMainDlg::Document::Archive, [&] { saved.push_back("archive"); });
    m_main->SetDocumentSaver(TMainDlg::Document::Championship, [&] { saved.push_back("championship"); });
    SaveAllData();
    EXPECT_EQ(saved, (std::vector<std::string>{"archive", "championship", "meeting"}));

    QWidget saveAll;
    m_main->AddSaveAllButton(&saveAll);
    GetMeeting().NewMeeting(false);
    // The button's state follows the meeting through posted work, like the screen buttons.
    Drain();
    EXPECT_TRUE(saveAll.isEnabled());

    m_main->AddCloseQueryHook([] { return false; });
    // Not saved: a Yes whose save is not done would keep the meeting and stop the close itself.
    m_boxes.SetNextAnswer(IDNO);
    EXPECT_FALSE(m_main->close());
    EXPECT_TRUE(m_main->isVisible());
    // The documents were already offered for saving and cleared.
    EXPECT_FALSE(GetMeeting().IsLoaded());
    // The meeting is gone although the window stayed open, so the button has nothing left to save.
    Drain();
    EXPECT_FALSE(saveAll.isEnabled());
}

namespace {
// Qt takes a plain function as its message handler, which cannot capture a local list, so the list
// is reached through this pointer. While it is null, messages are dropped.
std::vector<std::string>* g_qtMessages = nullptr;
void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_qtMessages)
        g_qtMessages->push_back(text.toStdString());
}

// A point of the screen with no control under it, as an official clicks between the groups.
std::optional<QPoint> EmptySpot(QWidget* screen)
{
    // Searches upwards from the bottom left, in steps of 4 pixels up and 8 across, for a point
    // where childAt finds no widget. The result is in the screen's own coordinates, and is empty
    // if all points tried are covered.
    for (int y = screen->height() - 3; y > 0; y -= 4)
        for (int x = 3; x < screen->width(); x += 8)
            if (!screen->childAt(x, y))
                return QPoint(x, y);
    return std::nullopt;
}
} // namespace

// The screens sit in a scroll area that takes the focus on a click between controls; the shown
// screen's keys still work there, after a side button and at the first window, and a hidden
// screen's keys (Ctrl+W on the Archive and Championship screens, their Ctrl+S) neither fire nor
// make the shown one's ambiguous.
TEST_F(MainFormTest, TheShownScreensKeysWorkWhereverTheFocusIsInTheWindow)
{
    Settings::Get().Save();
    Create();
    Show();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    auto* scroller = m_main->findChild<QScrollArea*>("ScreenScroller");
    ASSERT_NE(scroller, nullptr);
    std::vector<std::string> messages;
    g_qtMessages = &messages;
    // The earlier handler is kept so that it can be put back at the end.
    QtMessageHandler previous = qInstallMessageHandler(&RecordQtMessage);
    // Sends the key with Ctrl to the widget that has the focus, as a keyboard would, or to the
    // window if none has it, and then runs what the key caused.
    auto press = [&](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : m_main.get(), key, Qt::ControlModifier);
        Drain();
    };

    // The first window, no meeting: the focus on the scroll area.
    scroller->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), scroller);
    ASSERT_FALSE(GetMeeting().IsLoaded());
    press(Qt::Key_N);
    EXPECT_TRUE(GetMeeting().IsLoaded());
    // This key belongs to the hidden Archive and Championship screens, so nothing may be created.
    press(Qt::Key_W);
    EXPECT_FALSE(GetArchive().IsLoaded());
    EXPECT_FALSE(GetChampionship().IsLoaded());

    // A click on an empty spot of the Meeting screen, away from the box being typed in.
    int meetingSaves = 0;
    m_main->SetDocumentSaver(TMainDlg::Document::Meeting, [&] { ++meetingSaves; });
    // The focus starts inside the screen, so the click has to take it away for the next key press
    // to be a real test.
    MeetingScr->findChild<QWidget*>("DescriptionEdit")->setFocus();
    std::optional<QPoint> spot = EmptySpot(MeetingScr);
    ASSERT_TRUE(spot);
    QTest::mouseClick(MeetingScr, Qt::LeftButton, {}, *spot);
    ASSERT_FALSE(MeetingScr->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_S);
    EXPECT_EQ(meetingSaves, 1);

    // After a side button: the Archive screen's own key, then Save All of each screen that has
    // one, once per press while the other screens with the same key are hidden.
    QTest::mouseClick(m_main->findChild<QWidget*>("ArchiveScreenBtn"), Qt::LeftButton);
    ASSERT_EQ(m_main->CurrentScreen(), ArchiveScr);
    // The same key that did nothing above now acts, because its screen is the one shown.
    press(Qt::Key_W);
    EXPECT_TRUE(GetArchive().IsLoaded());
    for (const char* button : {"DriversScreenBtn", "RaceScreenBtn", "ArchiveScreenBtn", "ChampScreenBtn",
                               "MeetingScreenBtn"}) {
        SCOPED_TRACE(button);
        GetMeeting().SetModified(); // the Race screen's Save All is enabled only with something to save
        Drain();
        QTest::mouseClick(m_main->findChild<QWidget*>(button), Qt::LeftButton);
        Drain();
        ASSERT_TRUE(m_main->CurrentScreen()->isVisible());
        // One more save per press: no increase would mean that the key was lost or ambiguous, and
        // two that a hidden screen fired as well.
        const int before = meetingSaves;
        press(Qt::Key_S);
        EXPECT_EQ(meetingSaves, before + 1);
    }

    // The handler is put back before the pointer is cleared, and both before the local list goes
    // away.
    qInstallMessageHandler(previous);
    g_qtMessages = nullptr;
    // Qt prints a warning with this word when a key matches several enabled shortcuts, and then
    // carries out none of their actions.
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("Ambiguous"), std::string::npos) << message;
    m_boxes.SetNextAnswer(IDNO); // the new archive is not kept
    // Ctrl+W loaded the shared archive, and the fixture resets just the meeting, so it is unloaded
    // here.
    GetArchive().Reset(false);
}
