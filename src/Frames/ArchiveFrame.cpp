/*
 * Turns tool bar clicks, keys and callbacks into work on the one Archive and then brings the
 * editor, list and details into line with it. Most file commands first move the focus, so that the
 * box being typed in stores its text, then act on the Archive and redraw through Refresh. A choice
 * in the list and a search hit in the editor both end in OnMemberChosen, which keeps the two panes
 * and the member buttons in step. The Archive reports its saved state through a static callback,
 * which posts to the GUI thread instead of touching controls.
 */
#include "Frames/ArchiveFrame.h"

#include "Components/ControlHelpers.h"

#include "Archive/Archive.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ArchiveDialogs.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Frames/ArchiveDetailsFrame.h"
#include "Frames/ArchiveScreenRules.h"
#include "Frames/ArchiveSubFrame.h"
#include "Frames/DocumentChoosers.h"
#include "Frames/DriversSubFrame.h"
#include "Frames/MainWindowServices.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

// The archive's callbacks and the main window's saver capture no screen; they look it up here when
// they run and treat null as no screen to update.
TArchiveScr* ArchiveScr = nullptr;

namespace {
// SaveArchive compares an exception's type code with this value and, on a match, asks for a file
// name instead of showing the error.
constexpr uint8_t cNoFileNameCode = 27;
const char* const cArchiveFilter = "Zorvel Archive (*.kar)|*.kar";

// The null test comes first, so a missing visual thread fails the assertion instead of being
// dereferenced.
bool OnGuiThread()
{
    return KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

// The tool bar's images: plain squares, a grey one for the greyed Save.
const QColor cToolColour(70, 130, 200);

// The edit boxes claim Ctrl+A (select all) for themselves; the screen's own keys win here, so
// Ctrl+A adds the member being typed in.
class ScreenKeysFirst : public QObject
{
public:
    // The filter belongs to the parent object and reads the screen's actions at each key press, so
    // shortcuts added after it was made count too.
    ScreenKeysFirst(QWidget* screen, QObject* parent) : QObject(parent), m_screen(screen) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends ShortcutOverride to the focused box before it runs a shortcut; a box that
        // accepts it gets the key as ordinary typing. Swallowing the event here leaves it
        // unaccepted, so the shortcut runs.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QKeySequence pressed(key->keyCombination());
        // Ctrl+A equals the shortcut of the add action, so the box does not see the override and
        // the member is added. Ctrl+C matches none of the screen's actions and still copies text.
        // Escape is left to the box although the screen has a shortcut for it.
        for (QAction* action : m_screen->actions()) {
            if (action->shortcut() == pressed && pressed != QKeySequence(Qt::Key_Escape))
                return true;
        }
        return false;
    }

private:
    QWidget* m_screen;
};

QFrame* Separator(QWidget* parent, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

// The order matters: the tool bar, editor, list and details must all exist before
// DisableArchiveControls touches them, and the editor must have its boxes before the key filter is
// put on them.
TArchiveScr::TArchiveScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ArchiveScr");
    setMinimumWidth(593);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    BuildToolBar(outer);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    m_editor = new TArchiveSubScr(this);
    m_editor->SetCaption("Member Details:");
    m_editor->setFixedWidth(TArchiveSubScr::EditorWidth());
    body->addWidget(m_editor, 0, Qt::AlignTop);
    body->addWidget(Separator(this, true));
    auto* right = new QVBoxLayout;
    m_list = new TDriversSubScr(this);
    m_list->Label()->setText("Archive Members:");
    m_list->setFixedWidth(ScaleX(321));
    m_list->setMinimumHeight(170);
    right->addWidget(m_list, 1, Qt::AlignLeft);
    m_details = new TArchiveDetailsScr(this);
    right->addWidget(m_details);
    body->addLayout(right, 1);

    DisableArchiveControls();
    Archive::SetStateCallback([](bool saved) { ArchiveStateChanged(saved); });
    // The answer tells the Archive whether it may go on. Without a screen nobody can be asked, so
    // the answer is yes.
    Archive::SetSaveQueryCallback([] { return !ArchiveScr || ArchiveScr->AskSaveArchive(); });
    auto* keysFirst = new ScreenKeysFirst(this, this);
    // The search is recursive and runs once, so a line edit added to the editor later would keep
    // Ctrl+A for itself.
    for (QLineEdit* edit : m_editor->findChildren<QLineEdit*>())
        edit->installEventFilter(keysFirst);
    m_saveArchiveBtn->Initialise(this);
    m_printMemberListBtn->Initialise(this);
    // The editor reports a found member, a changed name or class, and the wish for a new member;
    // the screen answers by updating the list and the buttons, which the editor does not know.
    m_editor->SetCallbacks([this](uint16_t number) { OnMemberChosen(number); }, [this] { MemberDetailsChanged(); },
                           [this] { NewMember(); });
    m_list->SetCallbacks([this](uint16_t number) { Guarded([this, number] { OnMemberChosen(number); }); },
                         [this] { Guarded([this] { DeleteMember(); }); },
                         [this](int kind, std::vector<ArchiveMember*>& members) { GetMembers(kind, members); });
    // The state callback tells of later changes, so the button's first look has to be read from
    // the archive here.
    if (GetArchive().IsModified())
        ShowArchiveModified();
    else
        ShowArchiveSaved();
    // The tools stay off until ActivateScreen, whatever state the single buttons have.
    m_toolBar->setEnabled(false);
    if (MainWindowServices* main = GetMainWindowServices()) {
        // The saver drops SaveArchive's result; whether the save worked can be read from the
        // archive's modified state.
        main->SetDocumentSaver(MainWindowServices::Document::Archive, [] {
            if (ArchiveScr)
                ArchiveScr->SaveArchive();
        });
        main->AddSaveAllButton(m_saveAllBtn);
    }
}

// The archive outlives this screen, so both callbacks are taken back; otherwise it would go on
// calling into a screen that is gone.
TArchiveScr::~TArchiveScr()
{
    Archive::SetStateCallback(nullptr);
    Archive::SetSaveQueryCallback(nullptr);
}

void TArchiveScr::BuildToolBar(QVBoxLayout* layout)
{
    // AddTools fills the member pointers through the addresses given with each tool, so no button
    // may be used before that call.
    ToolBarRow row(this, {.image = cToolColour});
    m_toolBar = row.GetWidget();
    row.AddTools({
        Tool(
            "SaveAllBtn", "&Save All", "Saves all unsaved data", [this] { SaveAllBtnClick(); }, &m_saveAllBtn),
        ToolSeparator(),
        Tool(
            "NewArchiveBtn", "Ne&w Archive", "Creates a new Archive", [this] { NewArchive(); }, &m_newArchiveBtn),
        Tool(
            "LoadArchiveBtn", "&Load", "Loads an Archive from a file", [this] { ChooseAndLoadArchive(); },
            &m_loadArchiveBtn),
        Tool(
            "MergeArchiveBtn", "Merge", "Merges another Archive into the current Archive",
            [this] { ChooseAndMergeArchive(); }, &m_mergeArchiveBtn),
        Tool(
            "ResetMemberFieldsBtn", "Multi-Clear", "Clears one or more fields for ALL members",
            [this] { ClearMemberFields(); }, &m_resetMemberFieldsBtn),
        ListTool(
            "SaveArchiveBtn", "Save", "Saves the current Archive", [this] { SaveArchive(); }, &m_saveArchiveBtn, 64),
        ToolSeparator(),
        Tool(
            "NewMemberBtn", "&New ", "Creates a new member", [this] { NewMember(); }, &m_newMemberBtn),
        Tool(
            "CopyMemberBtn", "Copy", "Creates a copy of the displayed member", [this] { NewMember(); },
            &m_copyMemberBtn),
        Tool(
            "AddMemberBtn", "&Add", "Adds the current member to the Archive", [this] { AddMember(); }, &m_addMemberBtn),
        Tool(
            "DeleteMemberBtn", "Dele&te", "Deletes the current member", [this] { DeleteMember(); }, &m_deleteMemberBtn),
        ToolSeparator(),
        ListTool(
            "PrintMemberListBtn", "&Print", "Prints a list of archive members", [this] { PrintMemberListBtnClick(); },
            &m_printMemberListBtn, 64),
    });
    m_saveAllBtn->setEnabled(false);
    // New and Copy take turns and run the same command. The difference lies in the editor, which
    // keeps the shown member's texts when a new member is started.
    m_copyMemberBtn->hide();
    for (QToolButton* tool : {m_newMemberBtn, m_copyMemberBtn, m_addMemberBtn, m_deleteMemberBtn})
        tool->setEnabled(false);

    // The button is the menu's parent, so the menu is destroyed with it and needs no delete.
    m_savePopupMenu = new QMenu(m_saveArchiveBtn);
    m_savePopupMenu->setObjectName("SavePopupMenu");
    m_savePopupMenu->setToolTipsVisible(true);
    AddMenuItems(m_savePopupMenu,
                 {
                     {"SaveMenuItem", "&Save", "Saves the current Archive", [this] { SaveArchive(); }, &m_saveMenuItem},
                     {"SaveAsMenuItem", "Save &As", "Saves the current Archive to a different file",
                      [this] { SaveArchiveAs(); }, &m_saveAsMenuItem},
                     {"SaveAsCSV", "Save As CSV", "Saves the current Archive to a CSV file",
                      [this] { SaveArchiveAsCsv(); }, &m_saveAsCsvMenuItem},
                 },
                 MenuHint::ToolTipOnly);
    m_saveArchiveBtn->SetDropdownMenu(m_savePopupMenu);
    layout->addWidget(m_toolBar);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    AddScreenShortcuts(this,
                       {
                           {"New1", "Ne&w", "Ctrl+W", [this] { NewArchive(); }},
                           {"Load1", "&Load", "Ctrl+L", [this] { ChooseAndLoadArchive(); }},
                           {"SaveAll1", "&Save All", "Ctrl+S", [this] { SaveAllBtnClick(); }},
                           {"Cancel1", "Cancel", "Esc", [this] { Cancel1Click(); }},
                           {"NewArchiveNo1", "&New Archive No", "Ctrl+N", [this] { NewMember(); }},
                           {"AddToArchive1", "&Add To Archive", "Ctrl+A", [this] { AddMember(); }},
                           {"DeleteFromArchive1", "Dele&te From Archive", "Ctrl+T", [this] { DeleteMember(); }},
                           {"PrintMemberList1", "&Print Member List", "Ctrl+P", [this] { PrintMemberListBtnClick(); }},
                       });
}

// ---- Activation and refresh ---------------------------------------------------------------

void TArchiveScr::ActivateScreen()
{
    // Qt keeps a child's own disabled state apart from its parent's, so enabling the bar does not
    // switch on a button that was turned off by itself.
    m_toolBar->setEnabled(true);
    Refresh();
}

void TArchiveScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

// A hidden screen is skipped, which costs nothing because ActivateScreen refreshes again. While
// visible, the controls are switched first and the three panes shown after that.
void TArchiveScr::Refresh()
{
    if (!isVisible())
        return;
    OnGuiThread();
    if (GetArchive().IsLoaded())
        EnableArchiveControls();
    else
        DisableArchiveControls();
    m_editor->ShowScreen();
    // The paid flag belongs to a driver booked into the meeting, not to an archive member, so the
    // box is taken away here after the editor has been shown.
    if (auto* paid = m_editor->findChild<QCheckBox*>("PaidCheck")) {
        paid->hide();
        paid->setEnabled(false);
    }
    m_list->ShowScreen();
    m_details->ShowScreen();
    auto* search = m_editor->findChild<QWidget*>("SearchEdit");
    // The search box is disabled while a member is open in the editor, so a refresh in the middle
    // of an edit does not pull the focus away.
    if (search && search->isEnabled() && isVisible())
        search->setFocus();
}

// Must name the same tools as DisableArchiveControls, or a button would stay stuck in one state.
// Add and Delete are missing on purpose because they follow the editor's state, and New Archive
// and Load because they need no loaded archive.
void TArchiveScr::EnableArchiveControls()
{
    for (QWidget* tool :
         std::initializer_list<QWidget*>{m_newMemberBtn, m_copyMemberBtn, m_saveArchiveBtn, m_mergeArchiveBtn,
                                         m_resetMemberFieldsBtn, m_printMemberListBtn})
        tool->setEnabled(true);
    m_list->EnableList();
    m_details->EnableDetails();
}

void TArchiveScr::DisableArchiveControls()
{
    for (QWidget* tool :
         std::initializer_list<QWidget*>{m_newMemberBtn, m_copyMemberBtn, m_saveArchiveBtn, m_mergeArchiveBtn,
                                         m_resetMemberFieldsBtn, m_printMemberListBtn})
        tool->setEnabled(false);
    m_list->DisableList();
    m_details->DisableDetails();
}

// The editor calls this after a name or class was stored or results were assigned; the selected
// row is then redrawn.
void TArchiveScr::MemberDetailsChanged()
{
    if (m_list->isVisible())
        m_list->RefreshSelectedRow();
}

// Taking the focus from a box runs its exit handler, which stores the typed text. A shortcut does
// not move the focus by itself, so a command that needs the last edit must call this before it
// reads the archive.
void TArchiveScr::FocusScreen()
{
    if (isVisible() && isEnabled())
        setFocus();
}

// ---- Members ------------------------------------------------------------------------------

void TArchiveScr::ApplyMemberButtons(const MemberButtonStates& states)
{
    // New and Copy share one place in the row: showing the one goes with hiding the other, and the
    // caller's states must keep to that.
    m_newMemberBtn->setVisible(states.newVisible);
    m_copyMemberBtn->setVisible(states.copyVisible);
    m_addMemberBtn->setEnabled(states.addEnabled);
    m_deleteMemberBtn->setEnabled(states.deleteEnabled);
}

// Number 0 means no member: the editor empties itself and answers false, so New shows and Add and
// Delete are off. If member 12 can be shown, Copy replaces New and Delete comes on. An unknown
// number gives the same buttons as 0.
void TArchiveScr::OnMemberChosen(uint16_t archiveNumber)
{
    OnGuiThread();
    if (m_list->isVisible())
        m_list->SelectMember(archiveNumber);
    bool shown = m_editor->ShowMember(archiveNumber);
    ApplyMemberButtons(ChosenMemberButtons(archiveNumber, shown));
}

// Without a loaded archive there is no number to give out, so nothing happens. New and Copy keep
// their visibility here; Add comes on, and Delete goes off because the member is not stored yet.
void TArchiveScr::NewMember()
{
    OnGuiThread();
    if (!GetArchive().IsLoaded())
        return;
    m_list->SelectLastMember();
    m_editor->NewMember();
    m_addMemberBtn->setEnabled(true);
    m_deleteMemberBtn->setEnabled(false);
}

void TArchiveScr::AddMember()
{
    OnGuiThread();
    // A name still being typed is finished (capitalised) by its exit handler first.
    FocusScreen();
    // Read before the add, because the row needs the number and OnMemberChosen(0) clears it
    // afterwards. Zero means that the editor is empty.
    uint16_t number = m_editor->GetArchiveNo();
    if (number == 0)
        return;
    // The row is added after the archive has taken the member, so a throw leaves the list
    // unchanged. The duplicate handler comes first, so that a declined question is not followed by
    // an error message.
    try {
        m_editor->AddMember();
        m_list->AddMemberRow(number);
        m_list->SelectLastRow();
        OnMemberChosen(0);
    } catch (DuplicateMemberException&) {
        // The official declined the duplicate: the new member stays in the editor, unsaved.
    } catch (KVTException& e) {
        e.Show();
    }
}

// The number is kept from before the deletion, since the row is found by it. When the archive
// refuses, the exception skips the row's removal and the list still matches.
void TArchiveScr::DeleteMember()
{
    OnGuiThread();
    uint16_t number = m_editor->GetArchiveNo();
    if (number == 0)
        return;
    try {
        m_editor->DeleteMember();
        m_list->RemoveMemberRow(number);
    } catch (KVTException& e) {
        e.Show();
    }
}

// The focus moves while the editor still knows its member, so a half-typed box is stored by its
// exit handler. Clearing first would leave that handler without a member.
void TArchiveScr::Cancel1Click()
{
    if (m_editor->isVisible() && m_editor->isEnabled())
        m_editor->setFocus();
    OnMemberChosen(0);
}

// Serves the list's wish for an order; a kind other than by name or by class gives number order.
void TArchiveScr::GetMembers(int kind, std::vector<ArchiveMember*>& members)
{
    Archive& archive = GetArchive();
    if (kind == TDriversSubScr::cByName)
        archive.GetMembersByName(members);
    else if (kind == TDriversSubScr::cByClass)
        archive.GetMembersByClass(members);
    else
        archive.GetMembersByNumber(members);
}

// ---- File commands ------------------------------------------------------------------------

void TArchiveScr::PrepareFileDialogs(FileDialogRequest& request)
{
    // The start is chosen in three steps: the archive's own file, else the folder of the meeting's
    // file, else the data folder. In the last two cases the name stays empty and just the folder
    // is set.
    const Archive& archive = GetArchive();
    const Meeting& meeting = GetMeeting();
    request.fileName.clear();
    if (archive.HasFileName())
        request.fileName = archive.GetFileName();
    else if (meeting.HasFileName())
        request.initialDir = FolderOfFile(meeting.GetFileName());
    else
        request.initialDir = Settings::Get().GetDataFolder();
}

// On failure the screen is refreshed before the message, so the user reads it over what the
// archive now really holds.
void TArchiveScr::NewArchive()
{
    OnGuiThread();
    FocusScreen();
    try {
        GetArchive().New();
    } catch (KVTException& e) {
        Refresh();
        e.Show();
        return;
    }
    Refresh();
}

// The member hides the free function of the same name, so the leading :: is needed to reach it.
// Refresh is handed over as the step that follows a load.
void TArchiveScr::ChooseAndLoadArchive()
{
    OnGuiThread();
    FocusScreen();
    ::ChooseAndLoadArchive([this] { Refresh(); });
}

void TArchiveScr::LoadArchive(const char* fileName)
{
    OnGuiThread();
    LoadArchiveFile(fileName, [this] { Refresh(); });
}

void TArchiveScr::ChooseAndMergeArchive()
{
    OnGuiThread();
    FocusScreen();
    FileDialogRequest request;
    request.title = "Load Archive";
    request.filters = cArchiveFilter;
    request.defaultSuffix = "kar";
    request.mustExist = true;
    PrepareFileDialogs(request);
    // No path means that the dialog was cancelled, and the archive is left as it is.
    if (auto path = ShowOpenFileDialog(request))
        MergeArchive(path->c_str());
}

// Both ways out refresh, so the list is right even if the merge stopped after taking some members.
void TArchiveScr::MergeArchive(const char* fileName)
{
    try {
        GetArchive().Merge(fileName);
    } catch (KVTException& e) {
        Refresh();
        e.Show();
        return;
    }
    Refresh();
}

// The focus moves first, so that the dialog works on the text just typed and not on the value
// before it.
void TArchiveScr::ClearMemberFields()
{
    OnGuiThread();
    FocusScreen();
    ExecModal(PROGRAM_DIALOG(ArchiveFieldClearDlg));
}

// The result comes from the archive's modified state and not from the calls made. If the save
// throws code 27 and the user then cancels Save As, the archive is still modified, so the answer
// is false and a caller such as AskSaveArchive knows that the changes are not on disk.
bool TArchiveScr::SaveArchive()
{
    OnGuiThread();
    FocusScreen();
    try {
        GetArchive().SaveIfModified();
    } catch (KVTException& e) {
        if (e.GetTypeCode() == cNoFileNameCode)
            SaveArchiveAs();
        else
            e.Show();
    }
    return !GetArchive().IsModified();
}

// Reports its own errors and returns nothing; a cancelled dialog and a failed save both leave the
// archive's modified state to tell the outcome.
void TArchiveScr::SaveArchiveAs()
{
    OnGuiThread();
    FocusScreen();
    FileDialogRequest request;
    request.title = "Save Archive";
    request.filters = cArchiveFilter;
    request.defaultSuffix = "kar";
    request.overwritePrompt = true;
    PrepareFileDialogs(request);
    if (!GetArchive().IsLoaded())
        return;
    auto path = ShowSaveFileDialog(request);
    if (!path)
        return;
    try {
        GetArchive().Save(path->c_str());
    } catch (KVTException& e) {
        e.Show();
    }
}

void TArchiveScr::SaveArchiveAsCsv()
{
    OnGuiThread();
    FocusScreen();
    if (!GetArchive().IsLoaded())
        return;
    FileDialogRequest request;
    request.title = "Save Archive as CSV";
    request.filters = "CSV File (*.csv)|*.csv";
    request.defaultSuffix = "csv";
    request.overwritePrompt = true;
    request.fileName = m_csvFileName;
    if (m_csvFileName.empty())
        request.initialDir = Settings::Get().GetDataFolder();
    auto path = ShowSaveFileDialog(request);
    if (!path)
        return;
    // Remembered before the export, so the next dialog proposes this file even when writing it
    // fails.
    m_csvFileName = *path;
    try {
        GetArchive().SaveAsCsv(OutputDestination(eCsvFileOutput, path->c_str(), 1));
    } catch (KVTException& e) {
        e.Show();
    }
}

void TArchiveScr::PrintMemberListBtnClick()
{
    OnGuiThread();
    PROGRAM_DIALOG(ArchivePrintDlg).Execute(OutputDestination(ePrinterOutput, nullptr, 1));
}

void TArchiveScr::SaveAllBtnClick()
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
}

// ---- Save state ---------------------------------------------------------------------------

void TArchiveScr::ArchiveStateChanged(bool saved)
{
    // Touches no control: the screen is looked up again on the GUI thread.
    if (ArchiveScr && pVisualThread) {
        // The saved flag is copied into the posted call because this method has returned by the
        // time it runs. The screen is tested a second time, as it may have been closed in between.
        pVisualThread->Post([saved] {
            if (ArchiveScr) {
                if (saved)
                    ArchiveScr->ShowArchiveSaved();
                else
                    ArchiveScr->ShowArchiveModified();
            }
        });
    }
    if (MainWindowServices* main = GetMainWindowServices())
        main->PostUpdateSaveAllButtons();
}

// Answering No gives true at once and the caller goes on without saving. Answering Yes gives the
// result of SaveArchive, so a failed or cancelled save gives false.
bool TArchiveScr::AskSaveArchive()
{
    OnGuiThread();
    MessageBoxRequest request{"Save the current Archive?", "Confirm", MessageBoxIcon::Question,
                              MessageBoxButtons::YesNo, IDYES};
    return ShowMessageBox(request) != IDYES || SaveArchive();
}

void TArchiveScr::ShowArchiveSaved()
{
    ShowSaveButtonState(m_saveArchiveBtn, m_saveMenuItem, true, cToolColour);
}

void TArchiveScr::ShowArchiveModified()
{
    ShowSaveButtonState(m_saveArchiveBtn, m_saveMenuItem, false, cToolColour);
}
