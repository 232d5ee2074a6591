// Entry point. The main window is not built yet: start the foundation, read the settings
// and say so.
#include "Championship/Championship.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/PerformanceInfo.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/RaceResultPredictor.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/DataFolder.h"
#include "Timing/AudioOut.h"
#include "Timing/DriverRaceData.h"
#include "Timing/HeatBoard.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    EnsureUserDataFolder();
    ApplicationInfo::Get().SetDirectory(GetUserDataFolder().c_str());
    SystemInfo::Get().Read();
    PerformanceInfo::Get().Initialise(SystemInfo::Get().GetOsVersion());
    OpenDebugLog();
    DebugLog("Zorvel %s starting", ApplicationInfo::Get().GetVersionString(false).c_str());

    Championship::InstallHooks();

    Settings& settings = Settings::Get();
    try {
        settings.Load();
    } catch (KVTException& e) {
        // The defaults stand and are written at close. A first start has no settings file,
        // which is no fault to report; one that is there and cannot be read is.
        struct stat st;
        if (::lstat(Settings::GetFileName().c_str(), &st) == 0 || errno != ENOENT) {
            DebugLog("Settings: %s", e.GetMessage().c_str());
            std::printf("%s\n", e.GetMessage().c_str());
        }
        std::printf("Using default settings\n");
    }
    try {
        GetPersonalBestManager().Init(settings.GetPersonalBestFile());
    } catch (KVTException&) {
        // No file yet on a first start; a damaged one is kept aside at the first save.
    }

    // Track-side outputs. Each opens in its own guard: one that fails is shown and the next still
    // runs. The audio threads run from here on; the decoder-lost alarm plays through them.
    AudioOut::Get().Start();
    AudioOut::Get().InstallAlarm(TimingHardwareController::Get());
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
    // End of the track-side outputs' start-up.

    // Live race data and lap counting, until the main window takes over its start-up order: the
    // crossing log joins diagnostic reports, the predictor and lap counter are built (their race
    // timer installs itself when it exists) and the heat board reads the lap counter's standings.
    try {
        SetReportSectionWriter(ReportSection::DriverRaceDataLog,
                               [](FILE* report) { DriverRaceData::DumpEventLog(report); });
        RaceResultPredictor::Get();
        HeatBoard::Get().SetStandingsSource(&LapCounter::Get());
    } catch (KVTException& e) {
        e.Show();
    }
    // End of the live race data's start-up.

    std::printf("Zorvel %s\n", ApplicationInfo::Get().GetVersionString(true).c_str());
    std::printf("The foundation started (data folder %s). The main window is not built yet.\n",
                ApplicationInfo::Get().GetDirectory());

    // Track-side outputs: their threads end before the settings are saved. The heat board stops
    // reading standings first.
    HeatBoard::Get().SetStandingsSource(nullptr);
    HeatBoard::Get().Shutdown();
    LightsControl::Get().Shutdown();
    AudioOut::Get().Stop();

    int result = 0;
    try {
        settings.Save();
    } catch (KVTException& e) {
        std::printf("%s\n", e.GetMessage().c_str());
        result = 1;
    }
    CloseDebugLog();
    return result;
}
