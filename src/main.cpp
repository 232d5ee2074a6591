// Entry point: the application, the main window (which runs the start-up sequence), the
// dialogs, then the message loop until the main window closes.
#include "Championship/Championship.h"
#include "Components/Printer.h"
#include "Components/QtFileDialogService.h"
#include "Debugging/DiagnosticInfo.h"
#include "Forms/MainForm.h"
#include "Forms/QtMessageBoxService.h"
#include "Forms/RegionChangeForm.h"
#include "Platform/DataFolder.h"
#include "Platform/MessageBoxService.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/VantorLibrary.h"
#ifdef ZORVEL_WITH_CLIENT
#include "VantorWriterClient.h"
#endif

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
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
} // namespace

int main(int argc, char** argv)
{
    EnsureUserDataFolder();
    ApplicationInfo::Get().SetDirectory(GetUserDataFolder().c_str());
    if (!HasDisplay()) {
        std::printf("Zorvel needs a display. Without one, run it under a virtual X server:\n"
                    "    xvfb-run -s \"-screen 0 1280x800x24\" %s\n"
                    "(Debian package xvfb), or set QT_QPA_PLATFORM=offscreen.\n",
                    argv[0]);
        return 1;
    }

    // The championship follows the archive and meeting it is linked with.
    Championship::InstallHooks();
    Printer::InstallFactory();

    // Results publishing: the archive's member lists, the re-broadcast after a correction, the
    // race timer's automatic outputs and the championship and personal-best tables.
    InstallResultsPublishing();
    BindBroadcastLibrary();

    QApplication application(argc, argv);
    QApplication::setApplicationName("Zorvel");
    // The desktop matches the window to the installed entry (its icon in the task bar) by this name.
    QGuiApplication::setDesktopFileName("zorvel");
    QApplication::setWindowIcon(QIcon(":/icons/zorvel.png"));
    QtMessageBoxService messageBoxes;
    QtFileDialogService fileDialogs;
    try {
        TMainDlg mainDlg;
        TRegionChangeDlg regionChangeDlg(&mainDlg);
        RegionChangeDlg = &regionChangeDlg;
        mainDlg.show();
        application.exec();
        RegionChangeDlg = nullptr;
    } catch (std::exception& e) {
        ShowMessageBox({e.what(), "Zorvel", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
    }
    return 0;
}
