// Entry point. The main window is not built yet: start the foundation and say so.
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Platform/DataFolder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    EnsureUserDataFolder();
    ApplicationInfo::Get().SetDirectory(GetUserDataFolder().c_str());
    SystemInfo::Get().Read();
    OpenDebugLog();
    DebugLog("Zorvel %s starting", ApplicationInfo::Get().GetVersionString(false).c_str());
    std::printf("Zorvel %s\n", ApplicationInfo::Get().GetVersionString(true).c_str());
    std::printf("The foundation started (data folder %s). The main window is not built yet.\n",
                ApplicationInfo::Get().GetDirectory());
    CloseDebugLog();
    return 0;
}
