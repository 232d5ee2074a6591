// Entry point. The main window is not built yet: start the foundation, read the settings
// and say so.
#include "Championship/Championship.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/PerformanceInfo.h"
#include "Foundation/KVTException.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/DataFolder.h"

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

    std::printf("Zorvel %s\n", ApplicationInfo::Get().GetVersionString(true).c_str());
    std::printf("The foundation started (data folder %s). The main window is not built yet.\n",
                ApplicationInfo::Get().GetDirectory());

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
