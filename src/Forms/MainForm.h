#pragma once
// The single top-level window: a vertical tool bar chooses one of nine screens, a status bar
// shows the version, status texts and key hints, and the window owns the start-up and
// shut-down order of the program. It offers the screens screen switching, status texts from
// any thread, Save All and the regional texts of the Meeting button.
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Frames/MainWindowServices.h"

class QAction;
class QActionGroup;
class QLabel;
class QToolBar;
class Mutex;
class TKVTBaseScr;
class TimingHardwareController;
class DeviceChangeMonitor;
class QtGuiRunner;
class VantorRequestQueue;
class ProcessPriority;
class ScreenSaverInhibitor;

// The window's start geometry: the wanted client size where it fits the available desktop area
// less the window frame, else as much as fits; centred in that area.
QRect StartWindowGeometry(QSize wanted, QRect available, QMargins frame);

class TMainDlg : public QMainWindow, public MainWindowServices
{
    Q_OBJECT

public:
    static constexpr int cStatusPanels = 4;
    static constexpr size_t cStatusTextSize = 80;

    // What the window works with; the program uses the defaults.
    struct Dependencies
    {
        TimingHardwareController* hardware = nullptr; // the program-wide controller
        bool useQtGuiRunner = true;                   // tests install their own runner
        bool listenForDevices = true;
        int deviceChangeSocketForTesting = -1; // -1: the kernel's notifications
        // Run on the GUI thread for each device change; the controller's USB check by default.
        std::function<void()> deviceChangeAction;
        bool suspendThreadsAtClose = true;
        bool startOutputs = true;             // the heat board, lights, sounds and personal bests
        std::optional<QStringList> arguments; // the command line by default
        // The program's priority raised and the display kept on while the window lives.
        bool desktopServices = true;
        // Told each step of the close that stops background work, by name, in order.
        std::function<void(const char*)> closeStepObserver;
    };

    // Runs the start-up sequence.
    explicit TMainDlg(QWidget* owner = nullptr);
    TMainDlg(const Dependencies& dependencies, QWidget* owner = nullptr);
    ~TMainDlg() override;

    // Screens
    void SwitchToScreen(TKVTBaseScr* screen) override;
    TKVTBaseScr* CurrentScreen() const { return m_currentScreen; }
    QAction* ScreenAction(const char* actionName) const;
    void MeetingScreenBtnClick();
    void DriversScreenBtnClick();
    void PracticeScreenBtnClick();
    void RaceScreenBtnClick();
    void ResultsScreenBtnClick();
    void ArchiveScreenBtnClick();
    void ChampScreenBtnClick();
    void PbScreenBtnClick();
    void SettingsScreenBtnClick();

    // Status texts: the setters may run on any thread; they store and post.
    void SetStatusText(const std::string& text) override;
    void SetHintText(const std::string& text) override;
    void ShowStatusTexts();
    void SetStatusPanelText(int panelNo, const std::string& text);
    QString StatusPanelText(int panelNo) const;

    void SetCaptionText(QWidget* control, const std::string& text);
    void SetWindowCaption(const std::string& text) override { SetCaptionText(this, text); }
    void UpdateRegionTexts() override;
    void UpdateSaveAllButtons();
    void PostUpdateSaveAllButtons() override; // any thread
    void OpenCommandLineFile();
    // A file another copy was started with, opened as the command line's.
    void OpenHandedOverFile(const QString& file);
    void HandleDeviceChange();
    void TakeDumpActionItemExecute();
    bool SettingsFailed() const { return m_settingsFailed; }
    // What the program's dialogs work with: the window's controller, and the broadcast queue
    // while the results broadcast runs (null otherwise).
    TimingHardwareController* Hardware() const { return m_hardware; }
    VantorRequestQueue* BroadcastQueue() const { return m_broadcastQueue; }

    // Seams the screens and later subsystems fill.
    using Document = MainWindowServices::Document;
    void SetDocumentSaver(Document document, std::function<void()> saver) override;
    void SaveAllData() override;
    void AddSaveAllButton(QWidget* button) override;
    // Asked at the end of the close query, in order; false keeps the window open.
    void AddCloseQueryHook(std::function<bool()> hook);

    // Shut-down: true when the window may close. FormClose ends the program's background work.
    bool FormCloseQuery();
    void FormClose();
    // The desktop's session is ending: the close query when the desktop lets the program ask
    // (false asks it to cancel the logout); once agreed the window closes without asking again.
    bool SessionEndQuery(bool mayAsk);
    // A termination signal (logout, shutdown, kill): the open boxes that ask nothing are closed
    // and the window closes as its close button does, once it has been shown.
    void CloseForSignal();
    // Shown, raised and given the focus, as far as the desktop allows; for a second copy's start.
    void BringToFront();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormShowAfterDrawn();
    void BuildWindow();
    void CreateScreens();
    QAction* AddScreenAction(const char* actionName, const char* buttonName, const char* caption, const char* shortcut,
                             bool enabled, const char* hint, void (TMainDlg::*handler)());
    void PressButton(const char* actionName);
    void LoadSettings();
    void OpenFile(const QString& file);
    void FinishEditInProgress();

    void StartOutputs();
    void StopOutputs();
    void StartBroadcast();
    void StopBroadcast();
    void StopDesktopServices();
    void CloseStep(const char* name);
    Dependencies m_deps;
    TimingHardwareController* m_hardware = nullptr;
    Mutex* m_pStatusTextMutex = nullptr;
    std::unique_ptr<QtGuiRunner> m_guiRunner;
    std::unique_ptr<DeviceChangeMonitor> m_deviceMonitor;
    // "Please stop the race, countdown or practice first.": a close or a handed-over file while
    // timing holds the hardware.
    static constexpr uint8_t cStopTimingFirstCode = 28;
    std::unique_ptr<ProcessPriority> m_priority;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    bool m_handOverRefusalShown = false; // the refusal of a handed-over file is on screen
    bool m_closeQueryRunning = false;
    bool m_closeAgreed = false; // by the session-end query
    bool m_closeForSignal = false;
    TKVTBaseScr* m_currentScreen = nullptr;
    bool m_settingsFailed = false;
    bool m_outputsStarted = false;
    bool m_shown = false;
    char m_statusTexts[3][cStatusTextSize] = {};
    QLabel* m_statusPanels[cStatusPanels] = {};
    QToolBar* m_toolBar = nullptr;
    QWidget* m_screenHost = nullptr; // the screens' parent, inside the scrolling central widget
    QActionGroup* m_screenActions = nullptr;
    std::function<void()> m_savers[3];
    std::vector<QWidget*> m_saveAllButtons;
    std::vector<std::function<bool()>> m_closeQueryHooks;
    VantorRequestQueue* m_broadcastQueue = nullptr; // set once the broadcast has started
};

// The main window, set while it exists; read from any thread by the status-text functions.
extern std::atomic<TMainDlg*> MainDlg;

// Save All of the screens' buttons.
void SaveAllData();
// Posted GUI work and the functions other subsystems call (any thread).
void GoToDriversScreen();
void GoToChampScreen();
void PostGoToDriversScreen();
void PostGoToChampScreen();
void ShowMainStatusText(const std::string& text);
void ClearStatusTexts();
