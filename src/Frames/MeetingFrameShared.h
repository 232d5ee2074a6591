/*
 * Small helpers in an unnamed namespace, so each source file that includes this header gets its
 * own copy. They turn Windows-1252 text and fixed-size character buffers into strings, fill and
 * select combo boxes without firing their signals, and enable or disable mixed groups of controls.
 * The one helper that deals with threads is the save-state notice, which hands its widget work to
 * the GUI thread instead of doing it where it is called.
 */
#pragma once
// Helpers that the Meeting screen's source files share.
#include "Frames/MeetingFrame.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ClassSelectForm.h"
#include "Forms/FinalTieBreakForm.h"
#include "Forms/TimetableEditForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/DocumentChoosers.h"
#include "Frames/GridKeyHandler.h"
#include "Frames/MainWindowServices.h"
#include "Frames/MeetingScreenRules.h"
#include "Model/DriverTieBreak.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "Model/ShortDateFormat.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr uint8_t cCsvProfile = 0;
constexpr uint8_t cNoFileNameCode = 27;
const char* const cCsvPrompt = "One or more drivers in the CSV do not have a class.\nPlease select a class for these "
                               "drivers.";
const char* const cZeroMeetingIdQuestion =
    "This will zero the Vantor Meeting ID in the Meeting File.\n\nYou can then change the Meeting Date or "
    "Description, and Broadcast to a new Vantor Meeting.\n\nAre you sure?";

inline std::string Word(int n)
{
    return Region::GetString(n);
}

inline QString Q(const std::string& text)
{
    return FromWindows1252(text);
}

// The hourglass while the results service is asked; it returns on every way out.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop. Tying the pop
    // to the destructor keeps them paired through early returns and exceptions.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

inline std::string SecondsText(int seconds)
{
    char text[64] = {};
    SecondsToText(text, seconds, 0, true);
    return text;
}

inline std::string DurationText(const RaceDuration& duration)
{
    char text[RaceDuration::cTextSize] = {};
    duration.Format(text);
    return text;
}

// The flag is captured by value because the lambda may run after this call has returned.
// MeetingScr is tested inside the lambda, when it runs, since the screen may have gone by then.
// Without a visual thread the Save button is left alone, but the main window is still told.
inline void PostSaveState(bool saved)
{
    // Touches no control: the screen is looked up again on the GUI thread.
    if (pVisualThread) {
        pVisualThread->Post([saved] {
            if (MeetingScr) {
                if (saved)
                    MeetingScr->GreySave();
                else
                    MeetingScr->UngreySave();
            }
        });
    }
    if (MainWindowServices* main = GetMainWindowServices())
        main->PostUpdateSaveAllButtons();
}

inline void FillByData(QComboBox* box, const std::vector<std::pair<std::string, int>>& items)
{
    // Clearing and adding items changes the current index, which would otherwise run the box's
    // slots halfway through the fill.
    QSignalBlocker blocker(box);
    box->clear();
    for (const auto& item : items)
        box->addItem(Q(item.first), item.second);
}

inline void SelectByData(QComboBox* box, int data)
{
    QSignalBlocker blocker(box);
    // findData gives -1 for a value that no item carries, which leaves the box with nothing
    // selected.
    box->setCurrentIndex(box->findData(data));
}

inline void SetEnabledAll(std::initializer_list<QWidget*> controls, bool enabled)
{
    for (QWidget* control : controls) {
        // Line edits, combo boxes and date edits go through the shared control helpers; other
        // widgets, such as buttons and labels, take Qt's plain enabled flag.
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QDateEdit*>(control)) {
            if (enabled)
                EnableControl(control);
            else
                DisableControl(control);
        } else {
            control->setEnabled(enabled);
        }
    }
}

inline void SetText(QLineEdit* edit, const std::string& text)
{
    // Signals are not blocked here: a changed text emits textChanged, though not textEdited.
    edit->setText(Q(text));
}

// The tool bar's images: plain squares, a grey one for the greyed Save.
const QColor cToolColour(70, 130, 200);
} // namespace
