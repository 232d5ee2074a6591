// Entry point: the command line, the data folders and the one-copy lock, the application, the
// main window (which runs the start-up sequence), the dialogs, then the message loop until the
// main window closes.
#include "Championship/Championship.h"
#include "Components/CommandLine.h"
#include "Components/Printer.h"
#include "Components/ProgramIcon.h"
#include "Components/QtFileDialogService.h"
#include "Components/SingleInstance.h"
#include "Components/TerminationSignals.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MainForm.h"
#include "Forms/QtMessageBoxService.h"
#include "Foundation/KVTException.h"
#include "Platform/DataFolder.h"
#include "Platform/MessageBoxService.h"
#include "Platform/Text.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/VantorLibrary.h"
#ifdef ZORVEL_WITH_CLIENT
#include "VantorWriterClient.h"
#endif

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {
FolderMoveResult g_folderMove;

bool HasDisplay()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// The results-broadcast library's exports, as the broadcast manager calls them.
void BindBroadcastLibrary()
{
#ifdef ZORVEL_WITH_CLIENT
    VantorLibrary library;
    library.Authenticate = DllAuthenticate;
    library.CreateMeeting = DllCreateMeeting;
    library.ConfigureMeeting = DllConfigureMeeting;
    library.ConfigureLiveRace = DllConfigureLiveRace;
    library.SetLiveRaceResults = DllSetLiveRaceResults;
    library.Configure = DllConfigure;
    library.SetLiveRaceState = DllSetLiveRaceState;
    library.DateStringToDateTime = DllDateStringToDateTime;
    library.CreateListing = DllCreateListing;
    library.SetRaceResults = DllSetRaceResults;
    library.SetTraceFunctions = DllSetTraceFunctions;
    InstallVantorLibrary(library);
#endif
}

// --help and --version are answered without a display and without the window's start.
bool AsksOnlyForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        for (const char* option : {"-h", "--help", "-help", "-v", "--version", "-version"})
            if (argument == option)
                return true;
    }
    return false;
}

// Without a display only the command line's own answers can be given; the window needs one.
int RunWithoutDisplay(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const CommandLineRequest request = ParseCommandLine(QCoreApplication::arguments());
    if (request.action == CommandLineRequest::Action::Help || request.action == CommandLineRequest::Action::Version) {
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (request.action == CommandLineRequest::Action::Error) {
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return 1;
    }
    std::fputs("Zorvel needs a graphical desktop: start it from the desktop's menu or a terminal inside the "
               "desktop session.\n",
               stderr);
    return 1;
}

// How the start ends before the window: it goes on, the running copy took the file (done, so a
// file manager or xdg-open hears success), or this copy must not go on.
enum class StartOutcome
{
    GoOn,
    HandedOver,
    Stop
};

// The data folders, one copy at a time and the files of the old folder.
StartOutcome TakeDataFolders(SingleInstance& instance, const QString& file)
{
    if (const std::string text = MakeUserFolders(); !text.empty()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        ShowMessageBox({FileNameToWindows1252(text.c_str()).c_str(), "Zorvel", MessageBoxIcon::Error,
                        MessageBoxButtons::Ok, IDOK});
        return StartOutcome::Stop;
    }
    // Files there are opened by name, the lock too: a folder that others may write into is refused.
    const std::string unsafe = CheckUserFolders();
    if (!unsafe.empty()) {
        std::fprintf(stderr, "%s\n", unsafe.c_str());
        ShowMessageBox({FileNameToWindows1252(unsafe.c_str()).c_str(), "Zorvel", MessageBoxIcon::Error,
                        MessageBoxButtons::Ok, IDOK});
        return StartOutcome::Stop;
    }
    switch (instance.TryLock()) {
    case SingleInstance::Outcome::Locked:
        break;
    case SingleInstance::Outcome::HeldByOther: {
        // A file to open (a double-click in the file manager) goes to the running copy, which
        // opens it as its own command line's; nothing is shown here then.
        if (!file.isEmpty() && instance.AskRunningCopyToOpen(QFileInfo(file).absoluteFilePath())) {
            std::fprintf(stderr, "%s\n", SingleInstance::cFileHandedOver);
            return StartOutcome::HandedOver;
        }
        std::fprintf(stderr, "%s\n", SingleInstance::cAlreadyRunning);
        // Its window comes to the front where the desktop allows it; the message then says why
        // nothing new opened.
        instance.AskRunningCopyToRaise();
        ShowMessageBox(
            {SingleInstance::cAlreadyRunning, "Zorvel", MessageBoxIcon::Information, MessageBoxButtons::Ok, IDOK});
        return StartOutcome::Stop;
    }
    case SingleInstance::Outcome::Failed: {
        const std::string text = "Zorvel cannot start: " + QFile::encodeName(instance.Error()).toStdString();
        std::fprintf(stderr, "%s\n", text.c_str());
        ShowMessageBox({FileNameToWindows1252(text.c_str()).c_str(), "Zorvel", MessageBoxIcon::Error,
                        MessageBoxButtons::Ok, IDOK});
        return StartOutcome::Stop;
    }
    }
    // Only the lock holder moves the old folder's files, so two starts never race over them.
    g_folderMove = MoveOldDataFiles(GetUserDataFolder(), GetConfigFolder(), GetStateFolder());
    ApplicationInfo::Get().SetDirectories(GetConfigFolder().c_str(), GetStateFolder().c_str());
    return StartOutcome::GoOn;
}
} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay() || AsksOnlyForText(argc, argv))
        return RunWithoutDisplay(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName("Zorvel");
    QApplication::setApplicationVersion(QString::fromStdString(ApplicationInfo::Get().GetVersionString(false)));
    // The desktop matches the window to the installed entry (its icon in the task bar) by this name.
    QGuiApplication::setDesktopFileName("zorvel");
    {
        QFile icon(":/icons/zorvel.png");
        if (icon.open(QIODevice::ReadOnly))
            QApplication::setWindowIcon(IconFromPng(icon.readAll()));
    }
    const CommandLineRequest request = ParseCommandLine(QCoreApplication::arguments());
    switch (request.action) {
    case CommandLineRequest::Action::Help:
    case CommandLineRequest::Action::Version:
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineRequest::Action::Error:
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return 1;
    case CommandLineRequest::Action::Run:
        break;
    }

    QtMessageBoxService messageBoxes;
    QtFileDialogService fileDialogs;
    SingleInstance instance(QFile::decodeName(GetStateFolder().c_str()));
    switch (TakeDataFolders(instance, request.file)) {
    case StartOutcome::GoOn:
        break;
    case StartOutcome::HandedOver:
        return 0;
    case StartOutcome::Stop:
        return 1;
    }

    // The championship follows the archive and meeting it is linked with.
    Championship::InstallHooks();
    Printer::InstallFactory();

    // Results publishing: the archive's member lists, the re-broadcast after a correction, the
    // race timer's automatic outputs and the championship and personal-best tables.
    InstallResultsPublishing();
    BindBroadcastLibrary();

    // SIGTERM, SIGHUP and SIGINT close the window as its close button does, without waiting for
    // a box that asks nothing; one that comes while the window is being made closes it once it
    // is shown.
    bool closeRequested = false;
    TerminationSignals terminationSignals([&closeRequested](int) {
        if (TMainDlg* main = MainDlg.load())
            main->CloseForSignal();
        else
            closeRequested = true;
    });
    try {
        TMainDlg::Dependencies dependencies;
        dependencies.arguments = QStringList{QCoreApplication::arguments().value(0)};
        if (!request.file.isEmpty())
            dependencies.arguments->append(request.file);
        TMainDlg mainDlg(dependencies);
        for (const std::string& name : g_folderMove.moved)
            DebugLog("Moved %s from %s", name.c_str(), GetUserDataFolder().c_str());
        for (const std::string& problem : g_folderMove.problems)
            DebugLog("%s", problem.c_str());
        SingleInstance::Requests requests;
        requests.raise = [&mainDlg] { mainDlg.BringToFront(); };
        requests.open = [&mainDlg](const QString& file) {
            mainDlg.BringToFront();
            mainDlg.OpenHandedOverFile(file);
        };
        if (!instance.ListenForOtherCopies(std::move(requests)))
            DebugLog("%s", QFile::encodeName(instance.Error()).constData());
        CreateApplicationDialogs(mainDlg);
        if (closeRequested)
            mainDlg.CloseForSignal();
        mainDlg.show();
        application.exec();
    } catch (KVTException& e) {
        // The program's own family does not derive from std::exception: without this, one thrown
        // while the window or its dialogs are made would end the program with no word.
        e.Show();
    } catch (std::exception& e) {
        ShowMessageBox({e.what(), "Zorvel", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
    }
    return 0;
}
