/*
 * Runs the Championship screen: a toolbar with menus and shortcuts over two sub-screens, one for
 * details and one for points. Commands act on the Championship from GetChampionship(), then
 * Refresh sets the controls to suit what is loaded. The Championship reports back through three
 * callbacks, for its saved state, for the question whether to save and for updating abilities, and
 * these find the screen through the global ChampScr. Printing, broadcasting and export all go
 * through the points sub-screen's Output, which differs only in its destination.
 */
#include "Frames/ChampFrame.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ChampSelectForm.h"
#include "Forms/MemberFindForm.h"
#include "Forms/PrintChampTablesForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Frames/ChampDetailsFrame.h"
#include "Frames/ChampPointsFrame.h"
#include "Frames/DocumentChoosers.h"
#include "Frames/MainWindowServices.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"
#include "Platform/Text.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

// The callbacks and the document saver reach the screen through this pointer and test it for null
// before each use.
TChampScr* ChampScr = nullptr;

namespace {
// Type code of the exception that makes SaveChampionship turn to Save As instead of showing an
// error.
constexpr uint8_t cNoFileNameCode = 27;

void AssertGuiThread()
{
    AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                "pVisualThread && pVisualThread->AmOnVisualThread()", "Frames\\ChampFrame", __LINE__, "");
}

// Shared by the toolbar images and the Save button's state, so that both use the same colour.
const QColor cToolColour(200, 140, 40);

// A name typed without an extension gets the dialog's default one.
std::string WithExtension(const std::string& path, const char* extension)
{
    // The extension may come back null or empty, and both count as none. With "kch", a path ending
    // in "cup" becomes "cup.kch", while "cup.txt" is left as it is.
    const char* current = GetFileExtension(path.c_str());
    if (current && current[0])
        return path;
    return path + "." + extension;
}

std::string FolderOf(const std::string& path)
{
    // The folder is written to a fixed buffer of the size used for output file names, then
    // returned as a string of its own.
    char folder[OutputDestination::cFileNameSize] = {};
    GetFolderPart(path.c_str(), folder, sizeof(folder));
    return folder;
}
} // namespace

TChampScr::TChampScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ChampScr");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The toolbar and both sub-screens must exist before DisableChampControls below, which goes
    // through their pointers.
    BuildToolBar(outer);
    auto* frames = new QHBoxLayout;
    m_details = new TChampDetailsScr(this);
    m_points = new TChampPointsScr(this);
    frames->addWidget(m_details, 0, Qt::AlignLeft);
    frames->addWidget(m_points, 1);
    outer->addLayout(frames, 1);

    DisableChampControls();
    // Without a screen there is no Save button to redraw, but the main window's Save All buttons
    // still have to follow the new state.
    Championship::SetStateCallback([](bool saved) {
        if (ChampScr)
            ChampScr->ChampionshipStateChanged(saved);
        else if (MainWindowServices* main = GetMainWindowServices())
            main->PostUpdateSaveAllButtons();
    });
    // True lets the Championship go on. It is the answer when there is no screen to ask with, and
    // also when the user declines to save or the save succeeds.
    Championship::SetSaveQueryCallback([] { return !ChampScr || ChampScr->AskSaveChampionship(); });
    // Without a screen the answer is no, so abilities are not updated unasked. A null name becomes
    // an empty string, because AskUpdateAbilities takes a std::string.
    Championship::SetAbilitiesQuestionCallback(
        [](const char* from, const char*) { return ChampScr && ChampScr->AskUpdateAbilities(from ? from : ""); });
    m_saveChampBtn->Initialise(this);
    // The callback reports later changes, so the state the championship is in already has to be
    // shown once by hand.
    if (GetChampionship().IsModified())
        ShowChampionshipModified();
    else
        ShowChampionshipSaved();
    // Stays off until ActivateScreen; DeactivateScreen turns it off again whenever the screen is
    // left.
    m_toolBar->setEnabled(false);
    if (MainWindowServices* main = GetMainWindowServices()) {
        // Lets the main window save the championship along with its other documents. The result of
        // SaveChampionship is dropped here.
        main->SetDocumentSaver(MainWindowServices::Document::Championship, [] {
            if (ChampScr)
                ChampScr->SaveChampionship();
        });
        main->AddSaveAllButton(m_saveAllBtn);
    }
}

TChampScr::~TChampScr()
{
    // The callbacks belong to the Championship class and not to this screen, so they would outlive
    // it if they were not removed.
    Championship::SetStateCallback(nullptr);
    Championship::SetSaveQueryCallback(nullptr);
    Championship::SetAbilitiesQuestionCallback(nullptr);
}

void TChampScr::BuildToolBar(QVBoxLayout* layout)
{
    ToolBarRow row(this, {.minimumWidth = 70, .image = cToolColour});
    m_toolBar = row.GetWidget();
    // AddTools fills the button members through the addresses given, so they can be used only
    // after this call.
    row.AddTools({
        Tool(
            "SaveAllBtn", "&Save All", "Saves all unsaved data", [this] { SaveAllBtnClick(); }, &m_saveAllBtn),
        ToolSeparator(),
        Tool(
            "CreateChampBtn", "Ne&w", "Creates a new Championship", [this] { NewChampionship(); }, &m_createChampBtn),
        Tool(
            "LoadChampBtn", "&Load", "Loads a Championship from a file", [this] { ChooseAndLoadChampionship(); },
            &m_loadChampBtn),
        ListTool(
            "SaveChampBtn", "Save", "Saves the current Championship", [this] { SaveChampionship(); }, &m_saveChampBtn,
            80),
        ToolSeparator(),
        Tool(
            "AddPointsBtn", "&Add", "Adds points from the current Meeting", [this] { AddPoints(); }, &m_addPointsBtn),
        ListTool(
            "InsertMemberBtn", "I&nsert", "Inserts a member into the current championship table",
            [this] { InsertMember(); }, &m_insertMemberBtn, 80),
        ToolSeparator(),
        Tool(
            "DetailsBtn", "De&tails", "Displays the Championship details", [this] { DetailsBtnClick(); },
            &m_detailsBtn),
        Tool(
            "PointsBtn", "P&oints", "Displays the Championship points", [this] { PointsBtnClick(); }, &m_pointsBtn),
        ToolSeparator(),
        Tool(
            "PrintBtn", "&Print", "Prints the Championship points", [this] { PrintBtnClick(); }, &m_printBtn),
        Tool(
            "BroadcastBtn", "Broadcast", "Broadcast the Championship results to Vantor, under the current meeting",
            [this] { BroadcastBtnClick(); }, &m_broadcastBtn),
    });
    m_saveAllBtn->setEnabled(false);
    m_saveChampBtn->ImageGreyIndex = 4;
    m_saveChampBtn->ImageColourIndex = 3;
    m_insertMemberBtn->setEnabled(false);
    // Details and Points act as a pair with one of them checked. Nothing groups them, so
    // DetailsBtnClick and PointsBtnClick set both marks themselves; Details starts checked because
    // Refresh opens that sub-screen first.
    m_detailsBtn->defaultAction()->setCheckable(true);
    m_pointsBtn->defaultAction()->setCheckable(true);
    m_detailsBtn->defaultAction()->setChecked(true);

    // The menu hangs from the Save button and repeats its plain Save as the first item. That item
    // is kept in m_saveMenuItem so that its state can change together with the button's.
    m_savePopupMenu = new QMenu(m_saveChampBtn);
    m_savePopupMenu->setObjectName("SavePopupMenu");
    AddMenuItems(m_savePopupMenu,
                 {
                     {"SaveMenuItem", "&Save", "Saves the current Championship", [this] { SaveChampionship(); },
                      &m_saveMenuItem},
                     {"SaveAsMenuItem", "Save &As", "Saves the Championship to a different file",
                      [this] { SaveChampionshipAs(); }},
                     {"SaveAsWebMenuItem", "Save As &Web", "Saves the Championship points as HTML",
                      [this] { SaveChampionshipAsWeb(); }},
                     {"SaveAsCsvMenuItem", "Save As CSV", "Saves the Championship points as a CSV file",
                      [this] { SaveChampionshipAsCsv(); }},
                 });
    m_saveChampBtn->SetDropdownMenu(m_savePopupMenu);
    m_editTableMenu = new QMenu(m_insertMemberBtn);
    m_editTableMenu->setObjectName("EditTableMenu");
    // Filled in by AddMenuItems through its address, so the shortcut can be set only after that
    // call.
    QAction* insert = nullptr;
    AddMenuItems(m_editTableMenu,
                 {
                     {"InsertMenuItem", "I&nsert", "Inserts a member into the current championship table",
                      [this] { InsertMember(); }, &insert},
                     {"RemoveMemberMenuItem", "Remove", "Removes the selected member from the championship",
                      [this] { RemoveMember(); }},
                 });
    // The menu's item carries Ctrl+N; the screen's own menu item of the same command shows no key,
    // since two equal shortcuts in one screen would fire neither. Bound to the window as the
    // screen's other keys are, so it works with the focus outside the screen too.
    insert->setShortcut(QKeySequence("Ctrl+N"));
    insert->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the screen itself keeps its key working while the drop-down menu is
    // closed.
    addAction(insert);
    // Releases the button's pressed state as its menu opens.
    connect(m_editTableMenu, &QMenu::aboutToShow, this, [this] { m_insertMemberBtn->setDown(false); });
    m_insertMemberBtn->SetDropdownMenu(m_editTableMenu);
    layout->addWidget(m_toolBar);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    m_shortcutMenu = new QMenu(this);
    m_shortcutMenu->setObjectName("ShortcutMenu");
    AddScreenShortcuts(
        this,
        {
            {"NewChampMenuItem", "Ne&w Championship", "Ctrl+W", [this] { NewChampionship(); }},
            {"LoadChampMenuItem", "&Load Championship", "Ctrl+L", [this] { ChooseAndLoadChampionship(); }},
            {"AddPointsMenuItem", "&Add Points", "Ctrl+A", [this] { AddPoints(); }, m_addPointsBtn},
            {"DetailsMenuItem", "Championship De&tails", "Ctrl+T", [this] { DetailsBtnClick(); }, m_detailsBtn},
            {"PointsMenuItem", "Championship P&oints", "Ctrl+O", [this] { PointsBtnClick(); }, m_pointsBtn},
            {"PrintMenuItem", "&Print Points", "Ctrl+P", [this] { PrintBtnClick(); }, m_printBtn},
            {"SaveAllMenuItem", "&Save All", "Ctrl+S", [this] { SaveAllBtnClick(); }},
            {"InsertMemberMenuItem", "I&nsert Member", "", [this] { InsertMember(); }},
        },
        m_shortcutMenu);
}

// ---- Screen --------------------------------------------------------------------------------

void TChampScr::ActivateScreen()
{
    // The toolbar is enabled as a whole first; Refresh then decides which of its buttons may be
    // used.
    m_toolBar->setEnabled(true);
    // A Save greyed while the screen was hidden laid its caption where the button was then.
    if (m_saveChampBtn->IsGreyed())
        m_saveChampBtn->Grey();
    Refresh();
}

void TChampScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

bool TChampScr::PointsShown() const
{
    // Both conditions must hold: the points sub-screen is the current one and its button is
    // checked. InsertMember and RemoveMember rely on this before they touch the table.
    return CurrentSubScreen() == m_points && m_pointsBtn->defaultAction()->isChecked();
}

void TChampScr::Refresh()
{
    AssertGuiThread();
    // A hidden screen is left as it is, since ActivateScreen calls this again when the screen is
    // opened.
    if (!isVisible())
        return;
    if (GetChampionship().IsLoaded())
        EnableChampControls();
    else
        DisableChampControls();
    // Must follow EnableChampControls, which enables this button without looking at the meeting.
    // Adding points needs both a championship and a meeting loaded.
    m_addPointsBtn->setEnabled(GetChampionship().IsLoaded() && GetMeeting().IsLoaded());
    // The sub-screen in use is shown again so that it reads the current data. The first time there
    // is none, and the details open.
    if (TKVTBaseScr* current = CurrentSubScreen())
        current->ShowScreen();
    else
        SwitchSubScreen(m_details);
}

void TChampScr::EnableChampControls()
{
    for (QWidget* control : {m_addPointsBtn, m_detailsBtn, m_pointsBtn, m_printBtn, m_broadcastBtn,
                             static_cast<QToolButton*>(m_saveChampBtn)})
        control->setEnabled(true);
    // Insert works on the points table, so it follows the Points button's mark and is left out of
    // the list above.
    m_insertMemberBtn->setEnabled(m_pointsBtn->defaultAction()->isChecked());
    m_points->EnableFrame();
    m_details->EnableDetails();
}

void TChampScr::DisableChampControls()
{
    // Insert is in this list, unlike in EnableChampControls, because it is off without a
    // championship whichever sub-screen is shown. New, Load and Save All are not touched, so a
    // championship can still be created or loaded.
    for (QWidget* control : {m_addPointsBtn, m_detailsBtn, m_pointsBtn, m_printBtn, m_broadcastBtn,
                             static_cast<QToolButton*>(m_saveChampBtn), static_cast<QToolButton*>(m_insertMemberBtn)})
        control->setEnabled(false);
    m_points->DisableFrame();
    m_details->DisableDetails();
}

void TChampScr::FocusScreen()
{
    // Taking the focus from an edit makes its exit handler run, so a value still being typed
    // reaches the Championship before the command that follows.
    if (isVisible() && isEnabled())
        setFocus();
}

void TChampScr::DetailsBtnClick()
{
    AssertGuiThread();
    FocusScreen();
    SwitchSubScreen(m_details);
    // Clicking a checkable button flips its mark, so a second click on Details would clear it.
    // Setting both marks outright keeps the pair right, also when the command comes from a
    // shortcut.
    m_detailsBtn->defaultAction()->setChecked(true);
    m_pointsBtn->defaultAction()->setChecked(false);
    m_insertMemberBtn->setEnabled(false);
}

void TChampScr::PointsBtnClick()
{
    AssertGuiThread();
    FocusScreen();
    m_pointsBtn->defaultAction()->setChecked(true);
    m_detailsBtn->defaultAction()->setChecked(false);
    SwitchSubScreen(m_points);
    // Enabled here and disabled in DetailsBtnClick, which keeps Insert in step with the sub-screen
    // between calls of Refresh.
    m_insertMemberBtn->setEnabled(true);
}

// ---- File commands -------------------------------------------------------------------------

void TChampScr::PrepareFileDialogs(FileDialogRequest& request)
{
    const Championship& championship = GetChampionship();
    const Meeting& meeting = GetMeeting();
    // The championship's own file name is offered first. Without one the name is left blank and
    // the dialog starts in the meeting's folder, or in the data folder if the meeting has no file
    // either.
    if (championship.HasFileName()) {
        request.fileName = championship.GetFileName();
    } else if (meeting.HasFileName()) {
        request.fileName.clear();
        request.initialDir = FolderOfFile(meeting.GetFileName());
    } else {
        request.fileName.clear();
        request.initialDir = Settings::Get().GetDataFolder();
    }
}

void TChampScr::NewChampionship()
{
    AssertGuiThread();
    FocusScreen();
    try {
        GetChampionship().New();
    } catch (KVTException& e) {
        // A failed New may have changed what is loaded, so the controls are brought up to date
        // before the message appears over them.
        Refresh();
        e.Show();
        return;
    }
    Refresh();
}

void TChampScr::ChooseAndLoadChampionship()
{
    // The call below needs its leading colons: it means the free function of the same name, and
    // without them the compiler would find this method instead.
    AssertGuiThread();
    FocusScreen();
    ::ChooseAndLoadChampionship([this] { Refresh(); });
}

void TChampScr::LoadChampionship(const char* fileName)
{
    AssertGuiThread();
    // For a file already known, so no chooser is opened; the screen is refreshed through the same
    // kind of callback as after choosing one.
    LoadChampionshipFile(fileName, [this] { Refresh(); });
}

bool TChampScr::SaveChampionship()
{
    AssertGuiThread();
    FocusScreen();
    try {
        GetChampionship().SaveIfModified();
    } catch (KVTException& e) {
        // A championship never saved has no file name yet, so the plain Save becomes Save As.
        // Other errors are shown to the user.
        if (e.GetTypeCode() == cNoFileNameCode)
            SaveChampionshipAs();
        else
            e.Show();
    }
    // The result comes from the modified flag and not from whether an exception came. If the user
    // cancels Save As, the championship is still modified and the answer is false; with nothing to
    // save it is true.
    return !GetChampionship().IsModified();
}

void TChampScr::SaveChampionshipAs()
{
    AssertGuiThread();
    FocusScreen();
    FileDialogRequest request;
    request.title = "Save Championship";
    request.filters = "Zorvel Championship (*.kch)|*.kch";
    request.defaultSuffix = "kch";
    request.overwritePrompt = true;
    PrepareFileDialogs(request);
    // Also reached from the menu and from SaveChampionship, so it makes sure that there is
    // something to save before opening the dialog.
    if (!GetChampionship().IsLoaded())
        return;
    // Cancelling gives no path and nothing is written. After a failed save the error is shown and
    // the caller learns of it from the modified flag.
    if (auto path = ShowSaveFileDialog(request)) {
        try {
            GetChampionship().Save(WithExtension(*path, "kch").c_str());
        } catch (KVTException& e) {
            e.Show();
        }
    }
}

void TChampScr::SaveChampionshipAsWeb()
{
    AssertGuiThread();
    // The first export starts in the web folder from the settings; later ones start in the folder
    // used last, which this screen remembers in m_webFolder.
    const std::string folder = m_webFolder.empty() ? std::string(Settings::Get().GetWebFolder()) : m_webFolder;
    if (auto path = AskOutputFile("Save As Web", cWebPageFilters, "htm", folder,
                                  DocumentBaseName(GetChampionship().GetFileName()))) {
        std::string file = WithExtension(*path, "htm");
        // Taken from the final path, and only after a file was chosen, so cancelling keeps the
        // earlier folder.
        m_webFolder = FolderOf(file);
        m_points->Output(OutputDestination(eHtmlFileOutput, file.c_str(), 1));
    }
}

void TChampScr::SaveChampionshipAsCsv()
{
    AssertGuiThread();
    // Starts from the same setting as the web export but remembers its own folder, so the two
    // exports do not move each other's starting place.
    const std::string folder = m_csvFolder.empty() ? std::string(Settings::Get().GetWebFolder()) : m_csvFolder;
    if (auto path = AskOutputFile("Save As CSV", "CSV File (*.csv)|*.csv", "csv", folder,
                                  DocumentBaseName(GetChampionship().GetFileName()))) {
        std::string file = WithExtension(*path, "csv");
        m_csvFolder = FolderOf(file);
        m_points->Output(OutputDestination(eCsvFileOutput, file.c_str(), 1));
    }
}

void TChampScr::SaveAllBtnClick()
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
    // Done even when there is no main window to save through.
    Refresh();
}

// ---- Points and members --------------------------------------------------------------------

void TChampScr::AddPoints()
{
    AssertGuiThread();
    try {
        TChampSelectDlg& selectDlg = PROGRAM_DIALOG(ChampSelectDlg);
        ExecModal(selectDlg);
        // Cancelling returns before the championship is touched.
        if (!selectDlg.IsOk())
            return;
        GetChampionship().AddPoints(selectDlg.GetRoundNumber(), selectDlg.GetUpdateAbilities() ? 1 : 0,
                                    selectDlg.GetLegMode());
        // The sub-screen on view is shown again to pick up the new points. An exception from
        // AddPoints skips this and goes to the message below.
        if (TKVTBaseScr* current = CurrentSubScreen())
            current->ShowScreen();
    } catch (KVTException& e) {
        e.Show();
    }
}

void TChampScr::InsertMember()
{
    AssertGuiThread();
    // The Ctrl+N key is bound to the window and can arrive while the details are shown, so the
    // greyed button alone is not enough to stop it.
    if (!PointsShown())
        return;
    TMemberFindDlg& find = PROGRAM_DIALOG(MemberFindDlg);
    if (ExecModal(find) != mrOk)
        return;
    int16_t number = find.GetMemberNo();
    // A number of -1 means that no member was chosen. It is tested before the cast, which would
    // turn it into member 65535.
    if (number != -1)
        m_points->InsertMember(static_cast<uint16_t>(number));
}

void TChampScr::RemoveMember()
{
    // The menu item has no enabled state of its own set here, so the check on the points
    // sub-screen is made at the time of the command.
    AssertGuiThread();
    if (PointsShown())
        m_points->RemoveSelectedMember();
}

void TChampScr::PrintBtnClick()
{
    AssertGuiThread();
    // The points sub-screen does the output even while the details are on view. A printer needs no
    // file, so the name is empty.
    m_points->Output(OutputDestination(ePrinterOutput, "", 1));
}

void TChampScr::BroadcastBtnClick()
{
    AssertGuiThread();
    m_points->Output(OutputDestination(eBroadcastOutput, "", 1));
}

// ---- Championship callbacks -----------------------------------------------------------------

void TChampScr::ChampionshipStateChanged(bool saved)
{
    // Touches no control: the screen is looked up again on the GUI thread.
    if (pVisualThread) {
        // The flag is copied into the posted function because that runs later, after this call may
        // have returned. The screen may be gone by then, hence the second test of ChampScr.
        pVisualThread->Post([saved] {
            if (ChampScr) {
                if (saved)
                    ChampScr->ShowChampionshipSaved();
                else
                    ChampScr->ShowChampionshipModified();
            }
        });
    }
    // Outside the test above, so the Save All buttons are told even without a visual thread.
    if (MainWindowServices* main = GetMainWindowServices())
        main->PostUpdateSaveAllButtons();
}

void TChampScr::ShowChampionshipSaved()
{
    // The button and its menu item change together; the true stands for saved, and
    // ShowChampionshipModified passes false.
    ShowSaveButtonState(m_saveChampBtn, m_saveMenuItem, true, cToolColour);
}

void TChampScr::ShowChampionshipModified()
{
    ShowSaveButtonState(m_saveChampBtn, m_saveMenuItem, false, cToolColour);
}

bool TChampScr::AskSaveChampionship()
{
    AssertGuiThread();
    MessageBoxRequest request{"Save the current Championship?", "Confirm", MessageBoxIcon::Question,
                              MessageBoxButtons::YesNo, IDYES};
    // True means the caller may go on: either the user chose not to save, or the save went
    // through. Choosing Yes and then cancelling Save As gives false, which protects the unsaved
    // changes.
    return ShowMessageBox(request) != IDYES || SaveChampionship();
}

bool TChampScr::AskUpdateAbilities(const std::string& championshipName)
{
    // The name is a file's: its bytes are the file system's, the message's Windows-1252.
    MessageBoxRequest request{"Abilities are from a different championship:\n  " +
                                  FileNameToWindows1252(championshipName.c_str()) +
                                  "\n\nUpdate abilities using the loaded championship?",
                              "Update Abilities?", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES};
    // Just a Yes counts as consent; closing the box with another answer leaves the abilities
    // alone.
    return ShowMessageBox(request) == IDYES;
}
