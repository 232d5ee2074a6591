#include "Forms/MainForm.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/CommandLine.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/QtSpectatorDisplays.h"
#include "Components/ScreenSaverInhibitor.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Debugging/PerformanceInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "DisplayOutput/DisplayRefresher.h"
#include "DisplayOutput/DisplaySinks.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayOutput/SpectatorDisplayService.h"
#include "Forms/QtMessageBoxService.h"
#include "Forms/RegionChangeForm.h"
#include "Forms/VantorQueueProgressForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/GuiHandOver.h"
#include "Frames/MeetingFrame.h"
#include "Frames/PersonalBestFrame.h"
#include "Frames/PracticeFrame.h"
#include "Frames/RaceFrame.h"
#include "Frames/ResultsFrame.h"
#include "Frames/SettingsFrame.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/DeviceChangeMonitor.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Meeting.h"
#include "Model/PlatformSettings.h"
#include "Model/RaceResultPredictor.h"
#include "Model/Settings.h"
#include "Model/ShortDateFormat.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/AtomicFile.h"
#include "Platform/DataFolder.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PlatformThread.h"
#include "Platform/ProcessPriority.h"
#include "ResultsOutput/VantorManager.h"
#include "ResultsOutput/VantorResultsOutput.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/DriverRaceData.h"
#include "Timing/HeatBoard.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"
#include "Timing/PracticeTimer.h"
#include "Timing/RaceTimer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

std::atomic<TMainDlg*> MainDlg{nullptr};

namespace {
// How often a handed-over file looks again whether the open dialog has been answered.
constexpr int cHandOverRetryMs = 250;
constexpr int cStatusPanelWidths[TMainDlg::cStatusPanels] = {52, 200, 280, 90};

bool CheckGuiThread(const char* file, int line)
{
    return AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                       "pVisualThread && pVisualThread->AmOnVisualThread()", file, line, "");
}
#define CHECK_GUI_THREAD() CheckGuiThread(__FILE__, __LINE__)
} // namespace

QRect StartWindowGeometry(QSize wanted, QRect available, QMargins frame)
{
    const QRect inside = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(inside.size()).expandedTo(QSize(1, 1));
    QRect result(QPoint(), size);
    result.moveCenter(inside.center());
    return result;
}

TMainDlg::TMainDlg(QWidget* owner) : TMainDlg(Dependencies(), owner)
{
}

TMainDlg::TMainDlg(const Dependencies& dependencies, QWidget* owner) : QMainWindow(owner), m_deps(dependencies)
{
    MainDlg = this;
    SetMainWindowServices(this);
    // The form, with the three status texts empty.
    BuildWindow();

    // A raised priority where the system allows it, on every thread the process has (Qt's own
    // among them); the timing hardware's port and command threads start after it, from this
    // thread, and so start raised. Traced once the trace is open. A failed allocation raises
    // std::bad_alloc here.
    std::string priorityProblem = "not asked";
    m_priority = std::make_unique<ProcessPriority>();
    if (m_deps.desktopServices && !m_priority->Raise(priorityProblem))
        priorityProblem = "Process priority left at normal: " + priorityProblem;
    else if (m_deps.desktopServices)
        priorityProblem.clear();
    m_hardware = m_deps.hardware ? m_deps.hardware : &TimingHardwareController::Get();

    // The status-text lock, then the GUI-thread queue with this thread as the GUI thread.
    m_pStatusTextMutex = NewMutex("MainFormStatusTextMutex", true);
    if (m_deps.useQtGuiRunner)
        m_guiRunner = std::make_unique<QtGuiRunner>();
    AssertCheck(pVisualThread == nullptr, "pVisualThread == NULL", __FILE__, __LINE__, "");
    pVisualThread = new VisualThread();
    pVisualThread->SetGuiThreadId(GetCurrentThreadId());

    // The display kept on through the desktop's screen-saver service; traced below.
    QString inhibitProblem = "not asked";
    if (m_deps.desktopServices) {
        m_inhibitor = std::make_unique<ScreenSaverInhibitor>();
        if (m_inhibitor->Inhibit("Running a race meeting", inhibitProblem))
            inhibitProblem.clear();
        else
            inhibitProblem = "Failed to keep the display on: " + inhibitProblem;
    }

    // Hooks into the model.
    StatusMessageHook::Install(ShowMainStatusText);
    GetMeeting().SetSortFinalsAction(PostGoToDriversScreen);
    GetMeeting().SetUpdateChampionshipAction(PostGoToChampScreen);

    // The settings, the trace and the diagnostic reports live in the per-user configuration and
    // state folders.
    EnsureUserFolders();
    ApplicationInfo::Get().SetDirectories(GetConfigFolder().c_str(), GetStateFolder().c_str());
    OpenDebugLog();
    DebugLog("Zorvel %s starting", ApplicationInfo::Get().GetVersionString(false).c_str());
    if (m_deps.desktopServices && !priorityProblem.empty())
        DebugLog("%s", priorityProblem.c_str());
    if (m_deps.desktopServices && !inhibitProblem.isEmpty())
        DebugLog("%s", inhibitProblem.toLocal8Bit().constData());
    SystemInfo::Get().Read();
    PerformanceInfo::Get().Initialise(SystemInfo::Get().GetOsVersion());

    // The version in panel 0.
    char version[64] = {};
    ProgramVersion::Get().GetShortText(true, version, sizeof(version));
    SetStatusPanelText(0, version);

    // The nine screens.
    CreateScreens();
    if (!MeetingScr || !DriversScr || !PracticeScr || !RaceScr || !ResultsScr || !ArchiveScr || !ChampScr ||
        !PersonalBestScr || !SettingsScr) {
        MessageBoxRequest request{"Insufficient Memory", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK};
        ShowMessageBox(request);
        QCoreApplication::exit(1);
    }

    // Settings, then the device and service settings of Platform.ini beside them.
    LoadSettings();

    // The track-side outputs, the practice timer, the spectator display and the personal bests,
    // each in its own guard: one that fails is shown (the display's and the personal bests' errors
    // are dropped) and the next still runs.
    if (m_deps.startOutputs)
        StartOutputs();

    // Device arrivals and removals reach the timing hardware on the GUI thread.
    if (m_deps.listenForDevices) {
        m_deviceMonitor = std::make_unique<DeviceChangeMonitor>(
            [this] {
                if (pVisualThread)
                    pVisualThread->Post(this, &TMainDlg::HandleDeviceChange);
            },
            m_deps.deviceChangeSocketForTesting);
        if (!m_deviceMonitor->IsListening())
            DebugLog("Device changes cannot be watched");
    }

#if QT_CONFIG(sessionmanager)
    // A logout or shutdown asks as the window's close does, where the desktop lets the program ask.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!SessionEndQuery(manager.allowsInteraction()))
                manager.cancel();
            manager.release();
        });
    }
#endif
}

TMainDlg::~TMainDlg()
{
    StopOutputs();
    StopDesktopServices();
    m_deviceMonitor.reset();
    StatusMessageHook::Install(nullptr);
    GetMeeting().SetSortFinalsAction(nullptr);
    GetMeeting().SetUpdateChampionshipAction(nullptr);
    // Work still queued for the window is dropped: the runner first lets go of the queue's
    // worker, which may be waiting for the GUI thread.
    if (m_guiRunner)
        m_guiRunner->Stop();
    delete pVisualThread;
    pVisualThread = nullptr;
    m_guiRunner.reset();
    CloseDebugLog();
    // The screens are children of the window; their pointers go with them.
    delete MeetingScr;
    MeetingScr = nullptr;
    delete DriversScr;
    DriversScr = nullptr;
    delete PracticeScr;
    PracticeScr = nullptr;
    delete RaceScr;
    RaceScr = nullptr;
    delete ResultsScr;
    ResultsScr = nullptr;
    delete ArchiveScr;
    ArchiveScr = nullptr;
    delete ChampScr;
    ChampScr = nullptr;
    delete PersonalBestScr;
    PersonalBestScr = nullptr;
    delete SettingsScr;
    SettingsScr = nullptr;
    DeleteMutex(m_pStatusTextMutex);
    TMainDlg* self = this;
    MainDlg.compare_exchange_strong(self, nullptr);
    ClearMainWindowServices(this);
}

void TMainDlg::BuildWindow()
{
    setObjectName("MainDlg");
    setWindowTitle("Zorvel");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Sized for the dialog font, as the screens inside are: scaled alike, so they still fit.
    // A small screen bounds it too, so the whole window and its status bar stay in view.
    QRect available(0, 0, ScaleX(1024), ScaleY(768));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QMargins frame(frameWidth, style()->pixelMetric(QStyle::PM_TitleBarHeight) + frameWidth, frameWidth,
                         frameWidth);
    const QRect start = StartWindowGeometry(QSize(ScaleX(956), ScaleY(608)), available, frame);
    setMinimumSize(std::min(ScaleX(884), start.width()), std::min(ScaleY(480), start.height()));
    setMaximumSize(ScaleX(1024), ScaleY(768));
    resize(start.size());
    move(start.topLeft() - QPoint(frame.left(), frame.top()));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    m_screenActions = new QActionGroup(this);
    m_screenActions->setExclusive(true);

    // Region texts of the Meeting button are placeholders until UpdateRegionTexts.
    AddScreenAction("ShowMeetingScreen", "MeetingScreenBtn", "&Meeting", "Alt+M", true,
                    "Create, load and save Meetings", &TMainDlg::MeetingScreenBtnClick);
    AddScreenAction("ShowDriversScreen", "DriversScreenBtn", "&Drivers", "Alt+D", false,
                    "Book drivers in, sort races, correct results", &TMainDlg::DriversScreenBtnClick);
    AddScreenAction("ShowRaceScreen", "RaceScreenBtn", "&Race", "Alt+R", false, "Run races",
                    &TMainDlg::RaceScreenBtnClick);
    AddScreenAction("ShowResultsScreen", "ResultsScreenBtn", "R&esults", "Alt+E", false,
                    "Print results, save results as HTML", &TMainDlg::ResultsScreenBtnClick);
    AddScreenAction("ShowArchiveScreen", "ArchiveScreenBtn", "Arc&hive", "Alt+H", true,
                    "Create and modify Archive members", &TMainDlg::ArchiveScreenBtnClick);
    AddScreenAction("ShowChampScreen", "ChampScreenBtn", "&Champ", "Alt+C", true,
                    "Create, load and save Championhsips. View, print and edit championship points",
                    &TMainDlg::ChampScreenBtnClick);
    AddScreenAction("ShowPbScreen", "PbScreenBtn", "PBs", nullptr, true, "Personal Best Times",
                    &TMainDlg::PbScreenBtnClick);
    AddScreenAction("ShowPracticeScreen", "PracticeScreenBtn", "Practice", nullptr, true, "Time free practice",
                    &TMainDlg::PracticeScreenBtnClick);
    AddScreenAction("ShowSettingsScreen", "SettingsScreenBtn", "Sett&ings", "Alt+I", true, "Modify Zorvel settings",
                    &TMainDlg::SettingsScreenBtnClick);

    auto* dump = new QAction("Take Dump", this);
    dump->setObjectName("TakeDumpActionItem");
    dump->setShortcut(QKeySequence("Ctrl+Alt+D"));
    dump->setShortcutContext(Qt::ApplicationShortcut);
    connect(dump, &QAction::triggered, this, [this] { Guarded([&] { TakeDumpActionItemExecute(); }); });
    addAction(dump);

    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    for (int panel = 0; panel < cStatusPanels; ++panel) {
        m_statusPanels[panel] = new QLabel(bar);
        m_statusPanels[panel]->setObjectName(QString("StatusPanel%1").arg(panel));
        m_statusPanels[panel]->setFixedWidth(cStatusPanelWidths[panel]);
        m_statusPanels[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_statusPanels[panel]);
    }

    // The screens fill the window; where the window is smaller than a screen needs (a 1024 x 768
    // display, a large font), the screen scrolls rather than laying one control over another.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName("ScreenScroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setBackgroundRole(QPalette::Window);
    m_screenHost = new QWidget;
    m_screenHost->setObjectName("ScreenHost");
    auto* layout = new QGridLayout(m_screenHost);
    layout->setContentsMargins(0, 0, 0, 0);
    scroller->setWidget(m_screenHost);
    setCentralWidget(scroller);
}

QAction* TMainDlg::AddScreenAction(const char* actionName, const char* buttonName, const char* caption,
                                   const char* shortcut, bool enabled, const char* hint, void (TMainDlg::*handler)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(actionName);
    action->setCheckable(true);
    action->setEnabled(enabled);
    action->setToolTip(hint);
    if (shortcut)
        action->setShortcut(QKeySequence(shortcut));
    m_screenActions->addAction(action);
    m_toolBar->addAction(action);
    if (QWidget* button = m_toolBar->widgetForAction(action))
        button->setObjectName(buttonName);
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return action;
}

QAction* TMainDlg::ScreenAction(const char* actionName) const
{
    return findChild<QAction*>(actionName, Qt::FindDirectChildrenOnly);
}

void TMainDlg::CreateScreens()
{
    QWidget* host = m_screenHost;
    auto* layout = static_cast<QGridLayout*>(host->layout());
    MeetingScr = new TMeetingScr(host);
    DriversScr = new TDriversScr(host);
    PracticeScr = new TPracticeScr(host);
    RaceScr = new TRaceScr(host);
    ResultsScr = new TResultsScr(host);
    ArchiveScr = new TArchiveScr(host);
    ChampScr = new TChampScr(host);
    PersonalBestScr = new TPersonalBestScr(host);
    SettingsScr = new TSettingsScr(host);
    // All in one cell: the shown one fills the host, so the new one can be shown before the
    // old one is hidden.
    for (TKVTBaseScr* screen :
         std::initializer_list<TKVTBaseScr*>{MeetingScr, DriversScr, PracticeScr, RaceScr, ResultsScr, ArchiveScr,
                                             ChampScr, PersonalBestScr, SettingsScr}) {
        screen->setEnabled(false);
        layout->addWidget(screen, 0, 0);
    }
}

void TMainDlg::StartOutputs()
{
    m_outputsStarted = true;
    AudioOut::Get().Start();
    AudioOut::Get().InstallAlarm(*m_hardware);
    try {
        PracticeTimer::Get().LoadSettings();
        DisplayManager::Get().SetPracticeRunningQuery([] { return PracticeTimer::Get().IsRunning(); });
    } catch (KVTException& e) {
        e.Show();
    }
    try {
        HeatBoard::Get().InitFromSettings();
    } catch (KVTException& e) {
        e.Show();
    }
    try {
        LightsControl::Get().InitFromSettings();
    } catch (KVTException& e) {
        e.Show();
    }
    try {
        AudioOut::Get().LoadSounds();
    } catch (KVTException& e) {
        e.Show();
    }
    // Live race data and lap counting: the crossing log joins diagnostic reports, the predictor
    // and lap counter are built (the race timer installs itself when it exists) and the heat
    // board reads the lap counter's standings.
    try {
        SetReportSectionWriter(ReportSection::DriverRaceDataLog,
                               [](FILE* report) { DriverRaceData::DumpEventLog(report); });
        RaceResultPredictor::Get();
        HeatBoard::Get().SetStandingsSource(&LapCounter::Get());
    } catch (KVTException& e) {
        e.Show();
    }
    // The spectator display: drawn on the program's screens, driven by the display manager's
    // requests and the settings screen; the race page opens on the configured display.
    try {
        SetDisplayDevices(std::make_shared<QtSpectatorDisplays>());
        RegisterDisplayControllers(DisplayManager::Get());
        SetSpectatorDisplay(MakeProgramSpectatorDisplay());
        RaceDisplayController::Get().OpenConfiguredDisplay();
    } catch (KVTException&) {
    }
    // No file yet on a first start: the store starts empty, which is no fault to trace as one. A
    // damaged one is kept aside at the first save.
    try {
        const char* personalBests = Settings::Get().GetPersonalBestFile();
        if (IsMissingFile(personalBests))
            DebugLog("Personal bests: %s not found; the store starts empty", personalBests);
        else
            GetPersonalBestManager().Init(personalBests);
    } catch (KVTException&) {
    }
    // The display manager's worker and the race clock: live race changes reach the heat board
    // and the status line through the display manager; the race timer's questions and the
    // meeting's end reach this thread through its work queue, never while the race is locked.
    try {
        DisplayManager& display = DisplayManager::Get();
        display.SetHeatBoardSink(MakeHeatBoardSink(HeatBoard::Get()));
        display.SetClearStatusTexts(ClearStatusTexts);
        RaceTimer& raceTimer = RaceTimer::Get();
        InstallRaceTimerGuiHandOver(raceTimer);
        InstallRaceFinishedRecordHooks();
        SetReportSectionWriter(ReportSection::RaceTimerHistory,
                               [](FILE* report) { RaceTimer::Get().DumpHistory(report); });
        raceTimer.Start();
    } catch (KVTException& e) {
        e.Show();
    }
    StartBroadcast();
}

// The results broadcast, once Platform.ini has given the service host: the manager and its
// queue's worker, the seams it fills, and the pending-uploads question at the end of the close
// query (asked through the program's queue progress dialog, made at entry for this queue).
void TMainDlg::StartBroadcast()
{
    try {
        VantorManager& manager = VantorManager::Get();
        InstallVantorBroadcast(&manager);
        DisplayManager::Get().SetBroadcastSink(MakeVantorBroadcastSink(manager));
        if (!m_broadcastQueue) {
            m_broadcastQueue = &manager;
            AddCloseQueryHook(
                [] { return !VantorQueueProgressDlg || ConfirmCloseWithPendingUploads(*VantorQueueProgressDlg); });
        }
    } catch (KVTException& e) {
        e.Show();
    }
}

// Nothing more is queued; what waits is dropped when the threads are suspended.
void TMainDlg::StopBroadcast()
{
    if (m_broadcastQueue)
        DisplayManager::Get().SetBroadcastSink(nullptr);
    InstallVantorBroadcast(nullptr);
}

void TMainDlg::LoadSettings()
{
    // A first start has no settings file, which is no fault to report; one that is there and
    // cannot be read is, besides the status text.
    std::string report;
    m_settingsFailed = !Settings::Get().LoadAtStart(Settings::GetFileName(), report);
    if (!report.empty()) {
        DebugLog("Settings: %s", report.c_str());
        std::fprintf(stderr, "%s\n", report.c_str());
    }
    if (m_settingsFailed)
        SetStatusText("Using default settings");
    PlatformSettings& platform = PlatformSettings::Get();
    platform.Load(PlatformSettings::GetFileName());
    for (uint8_t port = 1; port <= PlatformSettings::cComPorts; ++port)
        ComPortMap::Get().SetDevicePath(port, platform.GetComPortPath(port));
}

void TMainDlg::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMainDlg::FormShow()
{
    SwitchToScreen(MeetingScr);
    PressButton("ShowMeetingScreen");
    UpdateRegionTexts();
    // The region question and the command-line file wait until the window has been drawn, so
    // the official sees what the dialog and any error message belong to.
    QMetaObject::invokeMethod(
        this, [this] { FormShowAfterDrawn(); }, Qt::QueuedConnection);
}

void TMainDlg::FormShowAfterDrawn()
{
    // A termination signal during the start: the window closes now that it can.
    if (m_closeForSignal) {
        close();
        return;
    }
    Settings::Get().FillDefaultPrinter();
    if (m_settingsFailed && RegionChangeDlg)
        ExecModal(*RegionChangeDlg);
    // The window may have been closed meanwhile (a signal, the session's end): nothing to open.
    if (isVisible())
        Guarded([this] { OpenCommandLineFile(); });
}

void TMainDlg::PressButton(const char* actionName)
{
    if (QAction* action = ScreenAction(actionName))
        action->setChecked(true);
}

void TMainDlg::SwitchToScreen(TKVTBaseScr* screen)
{
    CHECK_GUI_THREAD();
    if (!isVisible() || !screen || screen == m_currentScreen)
        return;
    SetHintText("");
    screen->setEnabled(true);
    screen->ShowScreen();
    if (m_currentScreen) {
        m_currentScreen->HideScreen();
        m_currentScreen->setEnabled(false);
    }
    m_currentScreen = screen;
}

void TMainDlg::MeetingScreenBtnClick()
{
    SwitchToScreen(MeetingScr);
    PressButton("ShowMeetingScreen");
}

void TMainDlg::DriversScreenBtnClick()
{
    SwitchToScreen(DriversScr);
    PressButton("ShowDriversScreen");
}

void TMainDlg::PracticeScreenBtnClick()
{
    SwitchToScreen(PracticeScr);
    PressButton("ShowPracticeScreen");
}

void TMainDlg::RaceScreenBtnClick()
{
    SwitchToScreen(RaceScr);
    PressButton("ShowRaceScreen");
}

void TMainDlg::ResultsScreenBtnClick()
{
    SwitchToScreen(ResultsScr);
    PressButton("ShowResultsScreen");
}

void TMainDlg::ArchiveScreenBtnClick()
{
    SwitchToScreen(ArchiveScr);
    PressButton("ShowArchiveScreen");
}

void TMainDlg::ChampScreenBtnClick()
{
    SwitchToScreen(ChampScr);
    PressButton("ShowChampScreen");
}

void TMainDlg::PbScreenBtnClick()
{
    SwitchToScreen(PersonalBestScr);
    PressButton("ShowPbScreen");
}

void TMainDlg::SettingsScreenBtnClick()
{
    SwitchToScreen(SettingsScr);
    PressButton("ShowSettingsScreen");
}

void TMainDlg::SetStatusText(const std::string& text)
{
    {
        MutexLock lock(*m_pStatusTextMutex);
        SafeStringCopy(m_statusTexts[0], text.c_str(), cStatusTextSize);
    }
    if (pVisualThread)
        pVisualThread->Post(this, &TMainDlg::ShowStatusTexts);
}

void TMainDlg::SetHintText(const std::string& text)
{
    {
        MutexLock lock(*m_pStatusTextMutex);
        SafeStringCopy(m_statusTexts[1], text.c_str(), cStatusTextSize);
    }
    if (pVisualThread)
        pVisualThread->Post(this, &TMainDlg::ShowStatusTexts);
}

void TMainDlg::ShowStatusTexts()
{
    CHECK_GUI_THREAD();
    MutexLock lock(*m_pStatusTextMutex);
    for (int panel = 1; panel < cStatusPanels; ++panel)
        SetStatusPanelText(panel, m_statusTexts[panel - 1]);
}

void TMainDlg::SetStatusPanelText(int panelNo, const std::string& text)
{
    if (!AssertCheck(panelNo >= 0 && panelNo < cStatusPanels, "panelNo < StatusBar->Panels->Count", __FILE__, __LINE__,
                     ""))
        return;
    m_statusPanels[panelNo]->setText(FromWindows1252(text));
}

QString TMainDlg::StatusPanelText(int panelNo) const
{
    return panelNo >= 0 && panelNo < cStatusPanels ? m_statusPanels[panelNo]->text() : QString();
}

void TMainDlg::SetCaptionText(QWidget* control, const std::string& text)
{
    if (!control)
        return;
    QString caption = QCoreApplication::applicationName();
    if (caption.isEmpty())
        caption = "Zorvel";
    if (!text.empty())
        caption += " - " + FromWindows1252(text);
    control->setWindowTitle(caption);
}

void TMainDlg::UpdateRegionTexts()
{
    CHECK_GUI_THREAD();
    QAction* meeting = ScreenAction("ShowMeetingScreen");
    meeting->setText(FromWindows1252(Region::GetString(eRegionMeetingMenu)));
    meeting->setToolTip("Create, load and save " + FromWindows1252(Region::GetString(eRegionMeetings)));
    meeting->setShortcut(QKeySequence("Alt+" + FromWindows1252(Region::GetString(eRegionMeetingKey))));
    // The short date format follows the region by itself (GetShortDateFormat); traced so the
    // trace shows which one dates are read and written in.
    DebugLog("Short date format %s", GetShortDateFormat());
}

void TMainDlg::UpdateSaveAllButtons()
{
    CHECK_GUI_THREAD();
    bool unsaved = GetMeeting().IsModified() || GetArchive().IsModified() || GetChampionship().IsModified();
    for (QWidget* button : m_saveAllButtons)
        button->setEnabled(unsaved);
    bool loaded = GetMeeting().IsLoaded();
    for (const char* name : {"ShowDriversScreen", "ShowRaceScreen", "ShowResultsScreen"})
        ScreenAction(name)->setEnabled(loaded);
}

void TMainDlg::PostUpdateSaveAllButtons()
{
    if (pVisualThread)
        pVisualThread->Post(this, &TMainDlg::UpdateSaveAllButtons);
}

// Argument 1 is the file to open (the entry passes the one the command line named).
void TMainDlg::OpenCommandLineFile()
{
    QStringList arguments = m_deps.arguments ? *m_deps.arguments : QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i)
        DebugLog("Arg %i is %s", i, QFile::encodeName(arguments[i]).constData());
    if (arguments.size() < 2 || arguments[1].isEmpty())
        return;
    OpenFile(arguments[1]);
}

// A file handed over by a second copy (what a double-click in the file manager does while this
// copy runs). It waits for the window's first show and for an open dialog or box to be answered,
// so it never opens under a question, and is refused while timing holds the hardware, as the
// close is. A window that has closed opens nothing.
void TMainDlg::OpenHandedOverFile(const QString& file)
{
    if (m_shown && !isVisible())
        return;
    // Many files chosen at once during a race: the refusal on screen answers them all, so the
    // official clicks one box and reaches Stop, not one box per file.
    if (m_handOverRefusalShown) {
        DebugLog("Not opening %s for another copy: timing holds the hardware",
                 QFile::encodeName(file).constData());
        return;
    }
    if (!m_shown || QApplication::activeModalWidget()) {
        QTimer::singleShot(cHandOverRetryMs, this, [this, file] { OpenHandedOverFile(file); });
        return;
    }
    DebugLog("Opening %s for another copy", QFile::encodeName(file).constData());
    if (!m_hardware->IsFree()) {
        m_handOverRefusalShown = true;
        Guarded([] { KVTException(cStopTimingFirstCode).Show(); });
        m_handOverRefusalShown = false;
        return;
    }
    Guarded([&] {
        FinishEditInProgress();
        OpenFile(file);
    });
}

// An edit in progress is finished by its exit handler, as the close and the Load button do, so
// what was typed is kept and counts for the save question that follows. Taking the focus does it
// in the active window; a window the desktop has not activated yet (the official double-clicked in
// the file manager) is told of no focus change, so the handler is run directly.
void TMainDlg::FinishEditInProgress()
{
    if (!isEnabled())
        return;
    QWidget* focused = focusWidget();
    if (!isActiveWindow()) {
        for (QWidget* control = focused; control && control != this; control = control->parentWidget()) {
            if (HasOnExit(control)) {
                TriggerOnExit(control);
                break;
            }
        }
    }
    setFocus();
}

// The extension chooses the screen, compared without case (a file copied from another machine
// may carry it in capitals). A file that is missing or of a type the program does not open is
// said so, never passed over in silence. The load asks what a Load asks (save the meeting?).
void TMainDlg::OpenFile(const QString& file)
{
    const QString problem = CommandLineFileProblem(file);
    if (!problem.isEmpty())
        throw CustomException(0, ToWindows1252(problem).c_str()); // messages are Windows-1252 text
    std::string path = QFile::encodeName(file).toStdString();
    switch (CommandLineFileKindOf(file)) {
    case CommandLineFileKind::Meeting:
        SwitchToScreen(MeetingScr);
        PressButton("ShowMeetingScreen");
        MeetingScr->LoadMeetingFile(path.c_str());
        break;
    case CommandLineFileKind::Archive:
        SwitchToScreen(ArchiveScr);
        PressButton("ShowArchiveScreen");
        ArchiveScr->LoadArchive(path.c_str());
        break;
    case CommandLineFileKind::Championship:
        SwitchToScreen(ChampScr);
        PressButton("ShowChampScreen");
        ChampScr->LoadChampionship(path.c_str());
        break;
    case CommandLineFileKind::Unknown:
        break;
    }
}

void TMainDlg::HandleDeviceChange()
{
    // The kernel's notifications are already narrowed to USB and tty arrivals and removals.
    if (m_deps.deviceChangeAction)
        m_deps.deviceChangeAction();
    else
        m_hardware->CheckUsbDevice();
}

void TMainDlg::TakeDumpActionItemExecute()
{
    WriteAssertionReport("MainForm", 567, "", "Forced Dump", false);
}

void TMainDlg::SetDocumentSaver(Document document, std::function<void()> saver)
{
    m_savers[static_cast<int>(document)] = std::move(saver);
}

void TMainDlg::SaveAllData()
{
    for (auto& saver : m_savers) {
        if (saver)
            saver();
    }
}

void TMainDlg::AddSaveAllButton(QWidget* button)
{
    if (button)
        m_saveAllButtons.push_back(button);
}

void TMainDlg::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void SaveAllData()
{
    if (TMainDlg* main = MainDlg.load())
        main->SaveAllData();
}

void GoToDriversScreen()
{
    TMainDlg* main = MainDlg.load();
    if (!main || !DriversScr)
        return;
    main->SwitchToScreen(DriversScr);
    if (QAction* action = main->ScreenAction("ShowDriversScreen"))
        action->setChecked(true);
    DriversScr->SortRaces();
}

void GoToChampScreen()
{
    TMainDlg* main = MainDlg.load();
    if (!main || !ChampScr)
        return;
    main->SwitchToScreen(ChampScr);
    if (QAction* action = main->ScreenAction("ShowChampScreen"))
        action->setChecked(true);
    ChampScr->AddPoints();
}

void PostGoToDriversScreen()
{
    if (pVisualThread)
        pVisualThread->Post([] { Guarded(GoToDriversScreen); });
}

void PostGoToChampScreen()
{
    if (pVisualThread)
        pVisualThread->Post([] { Guarded(GoToChampScreen); });
}

void ShowMainStatusText(const std::string& text)
{
    if (TMainDlg* main = MainDlg.load())
        main->SetStatusText(text);
}

void ClearStatusTexts()
{
    if (TMainDlg* main = MainDlg.load()) {
        main->SetStatusText("");
        main->SetHintText("");
    }
}
