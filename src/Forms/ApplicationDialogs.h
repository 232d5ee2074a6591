#pragma once
// The program's dialogs, each made once right after the main window and reached through its
// global pointer for as long as the window lives. They are children of the given window: modal
// over it and destroyed with it. A global is cleared when its dialog is destroyed, so no pointer
// outlives its dialog (a test's window going away leaves every global null).
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"

class QWidget;
class Meeting;
class RaceTimer;
class TimingHardwareController;
class TMainDlg;
class VantorRequestQueue;

struct ApplicationDialogDependencies
{
    TimingHardwareController* hardware = nullptr; // the program-wide controller
    Meeting* meeting = nullptr;                   // the program's meeting
    RaceTimer* timer = nullptr;                   // the program's race timer
    // The results-broadcast queue; without it (the broadcast is not running) there is no queue
    // progress dialog.
    VantorRequestQueue* broadcastQueue = nullptr;
};

// Makes every dialog in the program's order and sets its global.
void CreateApplicationDialogs(QWidget* owner, const ApplicationDialogDependencies& dependencies = {});
// The same for the main window, with the controller and broadcast queue the window works with.
void CreateApplicationDialogs(TMainDlg& main);

// The dialog behind a global, for a command that opens it. Without it (a screen built without the
// program's dialogs) the internal check reports and the command fails with code 0, "The requested
// action cannot be performed.".
template <typename Dialog> Dialog& ProgramDialog(Dialog* dialog, const char* name, const char* file, int line)
{
    if (!AssertCheck(dialog != nullptr, name, file, line, "dialog not created"))
        throw KVTException(0);
    return *dialog;
}
#define PROGRAM_DIALOG(global) ProgramDialog((global), #global, __FILE__, __LINE__)
