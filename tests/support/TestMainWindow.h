#pragma once
// The main window as the window tests build it: in the user's data folder, without the
// program's background outputs and device listening, and with the program's dialogs made after
// it as the program's entry makes them. Header-only: it needs Qt, which the support library does
// not link.
#include <QStringList>
#include <filesystem>
#include <memory>

#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MainForm.h"
#include "Platform/DataFolder.h"

// The data folder becomes the program folder; the threads of earlier windows are forgotten
// (each window starts its own queue threads and the registry keeps only 20).
inline void UseDataFolderAsProgramFolder()
{
    EnsureUserFolders();
    ApplicationInfo::Get().SetDirectories(GetConfigFolder().c_str(), GetStateFolder().c_str());
    ThreadDatabase::GetOrCreate()->ClearForTesting();
}

// Both settings files of the data folder removed: the window starts on its defaults.
inline void RemoveSettingsFiles()
{
    std::filesystem::remove(GetConfigFolder() + "Zorvel.ini");
    std::filesystem::remove(GetConfigFolder() + "Platform.ini");
}

// The test's GUI runner, no outputs, no thread suspension at close, no device listening unless a
// test socket is given, and the program name alone as command line unless one is given.
inline TMainDlg::Dependencies TestWindowDependencies(TMainDlg::Dependencies deps = {})
{
    deps.useQtGuiRunner = false;
    deps.startOutputs = false;
    deps.suspendThreadsAtClose = false;
    deps.desktopServices = false;
    if (deps.deviceChangeSocketForTesting < 0)
        deps.listenForDevices = false;
    if (!deps.arguments)
        deps.arguments = QStringList{"Zorvel"};
    return deps;
}

// The window, then its dialogs, as the program's entry makes them; the dialogs and their globals
// go with the window.
inline std::unique_ptr<TMainDlg> MakeTestMainWindow(TMainDlg::Dependencies deps = {})
{
    auto main = std::make_unique<TMainDlg>(TestWindowDependencies(std::move(deps)));
    CreateApplicationDialogs(*main);
    return main;
}
