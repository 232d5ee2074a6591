/*
 * Runs the Meeting screen's commands: files, templates, CSV import, archive and championship
 * choice, save prompts and broadcast buttons. Each command calls the one Meeting and redraws what
 * it may have changed. Saving has a fixed order, the drivers' archive first and the meeting
 * second, and success is read back from the models rather than from the save calls, so a cancelled
 * dialog counts as not saved. A KVTException caught here is shown on the spot and the command then
 * ends normally. Connecting and disconnecting finish by redrawing their group from the
 * connection's actual state.
 */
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
#include "Forms/ClassSelectForm.h"
#include "Forms/FinalTieBreakForm.h"
#include "Forms/TimetableEditForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/ArchiveFrame.h"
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

#include "Frames/MeetingFrameShared.h"

// ---- File commands ------------------------------------------------------------------------

void TMeetingScr::FocusScreen()
{
    // Takes the focus off the field being edited. A QLineEdit emits editingFinished when it loses
    // the focus, so a handler connected to it runs before the command goes on.
    if (isVisible() && isEnabled())
        setFocus();
}

// With flag set and a named meeting, the dialog starts from the meeting's own file; otherwise it
// starts in the data folder with no name. For a CSV import only the folder is taken over, because
// the meeting file itself is not what is to be picked.
void TMeetingScr::SetDialogFolders(bool flag, FileDialogRequest& request, bool csv)
{
    const Meeting& meeting = GetMeeting();
    if (flag && meeting.HasFileName()) {
        if (csv) {
            char folder[Meeting::cFileNameSize] = {};
            GetFolderPart(meeting.GetFileName(), folder, sizeof(folder));
            request.initialDir = folder;
        } else {
            request.fileName = meeting.GetFileName();
        }
    } else {
        request.fileName.clear();
        request.initialDir = Settings::Get().GetDataFolder();
    }
}

// filterIndex counts from 1: 1 offers meetings, 2 offers templates. The save flag also decides the
// checks: a load needs an existing file, a save asks before overwriting one.
FileDialogRequest TMeetingScr::MeetingDialog(bool save, int filterIndex)
{
    std::string meeting = Word(eRegionMeeting);
    FileDialogRequest request;
    request.title = (save ? "Save " : "Load ") + meeting;
    request.filters = "Zorvel " + meeting + " (*.kmt)|*.kmt|Zorvel " + meeting + " Template (*.ktp)|*.ktp";
    request.filterIndex = filterIndex;
    request.defaultSuffix = "kmt";
    request.mustExist = !save;
    request.overwritePrompt = save;
    return request;
}

void TMeetingScr::NewMeeting()
{
    FocusScreen();
    try {
        GetMeeting().NewMeeting(false);
    } catch (KVTException& e) {
        // Redrawn before the message, so that the screen behind it already shows what the meeting
        // holds after the failure.
        RefreshAll();
        e.Show();
        return;
    }
    RefreshAll();
}

void TMeetingScr::LoadMeetingFile(const char* fileName)
{
    try {
        GetMeeting().Load(fileName);
    } catch (KVTException& e) {
        RefreshAll();
        e.Show();
        return;
    }
    RefreshAll();
}

void TMeetingScr::LoadMeeting()
{
    FocusScreen();
    FileDialogRequest request = MeetingDialog(false, 1);
    SetDialogFolders(true, request);
    if (auto path = ShowOpenFileDialog(request)) {
        LoadMeetingFile(path->c_str());
        // LoadMeetingFile shows its own failure and returns normally, so the chosen folder is
        // remembered whether or not the file loaded.
        Settings::Get().SetLastFolder(path->c_str());
    }
}

void TMeetingScr::NewFromTemplate()
{
    FocusScreen();
    FileDialogRequest request = MeetingDialog(false, 2);
    // False starts the dialog in the data folder even when the current meeting has a file
    // elsewhere.
    SetDialogFolders(false, request);
    if (auto path = ShowOpenFileDialog(request)) {
        LoadMeetingFile(path->c_str());
        Settings::Get().SetLastFolder(path->c_str());
    }
}

namespace {
// The drivers are archive members: a meeting file whose archive is not on the disk reopens
// without its entries. Saved as Save All saves it, the file dialog the first time.
bool SaveArchiveForMeeting()
{
    Archive& archive = GetArchive();
    if (!GetMeeting().ArchiveNeedsSaving())
        return true;
    // The Archive screen's own commands are preferred because they can ask for a name. Without
    // that screen only an archive that already has a file is saved; a nameless one stays unsaved
    // and the result below is false.
    if (ArchiveScr) {
        if (archive.HasFileName())
            ArchiveScr->SaveArchive();
        else
            ArchiveScr->SaveArchiveAs();
    } else if (archive.HasFileName()) {
        try {
            archive.SaveIfModified();
        } catch (KVTException& e) {
            e.Show();
        }
    }
    // Asks the model again instead of trusting the save: a cancelled dialog or a failed write
    // leaves the need in place and gives false.
    return !GetMeeting().ArchiveNeedsSaving();
}
} // namespace

bool TMeetingScr::SaveMeeting()
{
    FocusScreen();
    // The result is kept, not acted on: the meeting is still saved when the archive was not, and
    // only the return value tells the caller that one of the two is missing.
    const bool archiveSaved = SaveArchiveForMeeting();
    try {
        GetMeeting().Save();
    } catch (KVTException& e) {
        // A meeting that was never saved has no name to write to, so this one error leads to the
        // file dialog instead of a message.
        if (e.GetTypeCode() == cNoFileNameCode)
            ChooseFileAndSave();
        else
            e.Show();
    }
    return archiveSaved && !GetMeeting().IsModified();
}

bool TMeetingScr::SaveBeforeRace()
{
    Meeting& meeting = GetMeeting();
    // With no meeting loaded there is nothing to save, so the race is not held up.
    if (!meeting.IsLoaded())
        return true;
    if (meeting.HasFileName())
        return SaveMeeting();
    const bool archiveSaved = SaveArchiveForMeeting();
    ChooseFileAndSave();
    // The file name is tested as well as the modified flag: a new meeting without changes whose
    // dialog was cancelled is not modified, yet it is not on the disk either.
    return archiveSaved && meeting.HasFileName() && !meeting.IsModified();
}

bool SaveMeetingBeforeRace()
{
    return !MeetingScr || MeetingScr->SaveBeforeRace();
}

void TMeetingScr::SaveMeetingAs()
{
    FocusScreen();
    SaveArchiveForMeeting();
    ChooseFileAndSave();
}

void TMeetingScr::ChooseFileAndSave()
{
    FileDialogRequest request = MeetingDialog(true, 1);
    SetDialogFolders(true, request);
    auto path = ShowSaveFileDialog(request);
    // Covers both a cancelled dialog and a screen with no meeting; neither writes anything.
    if (!GetMeeting().IsLoaded() || !path)
        return;
    try {
        GetMeeting().SaveAs(path->c_str());
        // Reached only when SaveAs did not throw, so a failed save leaves the remembered folder
        // alone.
        Settings::Get().SetLastFolder(path->c_str());
    } catch (KVTException& e) {
        e.Show();
    }
}

// Works like ChooseFileAndSave, but offers the template filter, starts in the data folder and
// leaves the remembered folder unchanged.
void TMeetingScr::SaveAsTemplate()
{
    FocusScreen();
    FileDialogRequest request = MeetingDialog(true, 2);
    SetDialogFolders(false, request);
    auto path = ShowSaveFileDialog(request);
    if (!GetMeeting().IsLoaded() || !path)
        return;
    try {
        GetMeeting().SaveAs(path->c_str());
    } catch (KVTException& e) {
        e.Show();
    }
}

void TMeetingScr::ImportCsv()
{
    FocusScreen();
    FileDialogRequest request;
    request.title = "Choose CSV File to Import";
    request.filters = "CSV Files|*.csv|All Files|*.*";
    request.mustExist = true;
    SetDialogFolders(true, request, true);
    auto path = ShowOpenFileDialog(request);
    if (!path)
        return;
    // Declared outside the try so that the count can still be reported at the end when the import
    // has thrown.
    size_t replaced = 0;
    try {
        bool aborted = false;
        try {
            // The model calls back for a class when it needs one. The answer 255 means the choice
            // was cancelled, and aborted notes this for the code after the import.
            GetMeeting().ImportCsv(
                path->c_str(), cCsvProfile,
                [this, &aborted] {
                    uint8_t classNo = ChooseClassForCsvDrivers();
                    aborted = classNo == 255;
                    return classNo;
                },
                &replaced);
        } catch (LoadCompletedWithErrorsException& e) {
            // The model ends a cancelled import quietly; the official learns it stopped there.
            std::vector<std::string> lines = e.GetLines();
            // The cancel is added to the errors already collected: two error lines and a cancel
            // give a message of three lines.
            if (aborted)
                lines.push_back("Aborted");
            throw LoadCompletedWithErrorsException(lines);
        }
        // A cancelled import without any errors returns normally, so it gets its message here.
        if (aborted)
            throw LoadCompletedWithErrorsException({"Aborted"});
        Settings::Get().SetLastFolder(path->c_str());
        RefreshAll();
    } catch (KVTException& e) {
        e.Show();
    }
    if (replaced > 0)
        ShowMessageBox({FormatString("%zu characters of the file have no Windows-1252 counterpart and were imported "
                                     "as \"?\".",
                                     replaced),
                        "Import CSV", MessageBoxIcon::Information, MessageBoxButtons::Ok, IDOK});
}

// Returns the chosen class number, or 255 when the dialog was closed in any way other than OK.
uint8_t TMeetingScr::ChooseClassForCsvDrivers()
{
    uint8_t classNo = 255;
    if (PROGRAM_DIALOG(ClassSelectDlg).SelectClass(&classNo, cCsvPrompt) != mrOk)
        return 255;
    return classNo;
}

void TMeetingScr::SaveAllBtnClick()
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
    // Saving can give a new archive its first file name, after which the "Unsaved" text no longer
    // applies.
    RefreshAll();
}

void TMeetingScr::TimetableBtnClick()
{
    PROGRAM_DIALOG(TimetableEditDlg).Execute(GetMeeting().GetTimetable());
}

void TMeetingScr::SelectArchiveBtnClick()
{
    ChooseAndLoadArchive([this] { RefreshArchiveFile(); });
}

void TMeetingScr::SelectChampBtnClick()
{
    // Redraws the archive name and class names too, so that a change of archive made along with
    // the championship is also shown.
    ChooseAndLoadChampionship([this] {
        RefreshArchiveFile();
        RefreshChampFile();
    });
}

// ---- Save state ---------------------------------------------------------------------------

void TMeetingScr::SaveStateChanged(bool saved)
{
    PostSaveState(saved);
}

bool TMeetingScr::AskSaveMeeting()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    MessageBoxRequest request{"Save the current " + Word(eRegionMeeting) + "?", "Confirm", MessageBoxIcon::Question,
                              MessageBoxButtons::YesNo, IDYES};
    // Any answer but Yes returns true without saving, since the user has chosen to go on. After
    // Yes the result is that of SaveMeeting.
    return ShowMessageBox(request) != IDYES || SaveMeeting();
}

void TMeetingScr::GreySave()
{
    ShowSaveButtonState(m_saveBtn, m_saveMenuItem, true, cToolColour);
}

void TMeetingScr::UngreySave()
{
    ShowSaveButtonState(m_saveBtn, m_saveMenuItem, false, cToolColour);
}

// ---- Live Results -------------------------------------------------------------------------

void TMeetingScr::UpdateBroadcastGroup()
{
    auto broadcast = GetMeetingBroadcast();
    bool connected = broadcast && broadcast->IsConnected();
    QPalette palette = m_vantorStatusStatic->palette();
    if (connected) {
        m_vantorStatusStatic->setText("Broadcasting");
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
        m_connectBtn->setEnabled(false);
        m_disconnectBtn->setEnabled(true);
        m_clearCodeBtn->setEnabled(false);
    } else {
        m_vantorStatusStatic->setText("Not Broadcasting");
        // The palette was read from the label and may still hold the green of an earlier
        // broadcast, so the normal colour is taken from the application.
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        // Without a meeting the buttons are left as they are; RefreshAll has by then disabled them
        // through DisableControls.
        if (GetMeeting().IsLoaded()) {
            m_connectBtn->setEnabled(true);
            m_disconnectBtn->setEnabled(false);
            m_clearCodeBtn->setEnabled(GetMeeting().HasMeetingCode());
        }
    }
    m_vantorStatusStatic->setPalette(palette);
}

void TMeetingScr::ConnectMeetingToVantorBtnClick()
{
    {
        // The inner block ends the WaitCursor before the group is redrawn. The redraw also follows
        // a failure, so the buttons match the connection whatever happened.
        WaitCursor wait;
        try {
            if (auto broadcast = GetMeetingBroadcast())
                broadcast->ConnectMeeting();
        } catch (KVTException& e) {
            e.Show();
        }
    }
    UpdateBroadcastGroup();
}

void TMeetingScr::DisconnectFromVantorBtnClick()
{
    {
        WaitCursor wait;
        try {
            if (auto broadcast = GetMeetingBroadcast())
                broadcast->Disconnect();
        } catch (KVTException& e) {
            e.Show();
        }
    }
    UpdateBroadcastGroup();
}

void TMeetingScr::ClearVantorMeetingCodeBtnClick()
{
    WaitCursor wait;
    try {
        MessageBoxRequest request{cZeroMeetingIdQuestion, "Confirm", MessageBoxIcon::Question, MessageBoxButtons::YesNo,
                                  IDYES};
        if (ShowMessageBox(request) != IDYES)
            return;
        // Disconnects first, so that the code is not changed under a running broadcast. If this
        // throws, the code is kept.
        if (auto broadcast = GetMeetingBroadcast())
            broadcast->Disconnect();
        GetMeeting().SetMeetingCode("");
        UpdateBroadcastGroup();
    } catch (KVTException& e) {
        e.Show();
    }
}
