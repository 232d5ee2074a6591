/*
 * Wires a tool bar, menus and shortcuts to handlers that join four views: the member editor, the
 * driver list or race table, the times and the entry totals. The editor's archive number is the
 * current member, and 0 means none; booking, unbooking and penalties start from it. ShowMember is
 * the common path for a change of member: it updates the list selection, editor, times and buttons
 * together. The decisions about sorting and button states come from the functions in
 * DriversScreenRules, while this code shows the boxes and carries out the result. Handlers that
 * change data refresh the affected views themselves.
 */
#include "Frames/DriversFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/CombineClassesForm.h"
#include "Forms/DriverPrintFieldSelectForm.h"
#include "Forms/FinalSequenceEditForm.h"
#include "Forms/RaceReorderForm.h"
#include "Forms/RaceSortForm.h"
#include "Forms/ResultOutputNotesForm.h"
#include "Forms/ResultsModifyForm.h"
#include "Forms/TimetableEditForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Frames/ArchiveSubFrame.h"
#include "Frames/DriverTotalsFrame.h"
#include "Frames/DriversScreenRules.h"
#include "Frames/DriversSubFrame.h"
#include "Frames/MainWindowServices.h"
#include "Frames/RaceTableFrame.h"
#include "Frames/TimesFrame.h"
#include "Model/Meeting.h"
#include "ResultsOutput/IResultsOutput.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/VantorResultsOutput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

TDriversScr* DriversScr = nullptr;

namespace {
// The largest uint8_t, used where no particular value is given: in the GetSortedDrivers call and
// as the initial filling of the race order.
constexpr uint8_t cNone = 255;
constexpr uint8_t cRaceRunningCode = 28;

// The hourglass while a listing is made; it returns on every way out.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to an object's lifetime keeps them balanced when a listing throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QColor cToolColour(70, 130, 200);

void OnGuiThread()
{
    // A null pVisualThread fails the check too, so the handlers that call this can't run before
    // that object exists.
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

} // namespace

// ---- The screen --------------------------------------------------------------------------------

TDriversScr::TDriversScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("DriversScr");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The tool bar comes first because the end of this constructor uses the button pointers that
    // BuildToolBar fills in.
    BuildToolBar(outer);

    auto* body = new QGridLayout;
    outer->addLayout(body, 1);
    m_editor = new TArchiveSubScr(this);
    m_editor->SetMeetingMode();
    m_editor->setFixedWidth(TArchiveSubScr::EditorWidth());
    // The editor spans both rows of column 0; the views take row 0 and the times and totals row 1
    // of column 1.
    body->addWidget(m_editor, 0, 0, 2, 1, Qt::AlignTop);

    auto* views = new QWidget(this);
    views->setObjectName("SubScreenHost");
    auto* viewLayout = new QGridLayout(views);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new TDriversSubScr(views);
    m_raceTable = new TRaceTableScr(views);
    // Both views occupy the same grid cell, so switching between them leaves the rest of the
    // layout where it is.
    viewLayout->addWidget(m_list, 0, 0);
    viewLayout->addWidget(m_raceTable, 0, 0);
    body->addWidget(views, 0, 1);

    auto* lower = new QHBoxLayout;
    m_times = new TTimesScr(this);
    m_times->show();
    m_entries = new TEntriesScr(this);
    lower->addWidget(m_times);
    lower->addWidget(m_entries);
    lower->addStretch();
    body->addLayout(lower, 1, 1);
    body->setRowStretch(0, 3);
    body->setRowStretch(1, 2);
    body->setColumnStretch(1, 1);

    // The callbacks are set only after every child view exists, because the handlers reach across
    // to the list, table, times and totals.
    m_editor->SetCallbacks([this](uint16_t memberNo) { ShowMember(memberNo); }, [this] { MemberDetailsChanged(); },
                           [this] { NewMember(); });
    m_raceTable->SetCallback([this](uint16_t memberNo) { ShowMember(memberNo); });
    m_list->SetCallbacks([this](uint16_t memberNo) { Guarded([&] { ShowMember(memberNo); }); },
                         [this] { Guarded([this] { UnbookDriver(); }); },
                         [this](int kind, std::vector<ArchiveMember*>& members) { GetMembers(kind, members); });
    // Tools stay disabled until ActivateScreen enables them, and DeactivateScreen disables them
    // again.
    m_toolBar->setEnabled(false);
    SetMemberButtons(false, false);
    if (MainWindowServices* main = GetMainWindowServices())
        main->AddSaveAllButton(m_saveAllBtn);
}

TDriversScr::~TDriversScr()
{
    // The callbacks capture this object, but the child widgets are deleted later, by the QWidget
    // base destructor. Clearing them here stops a child from calling into a screen whose own part
    // is already destroyed.
    m_editor->SetCallbacks(nullptr, nullptr, nullptr);
    m_raceTable->SetCallback(nullptr);
    m_list->SetCallbacks(nullptr, nullptr, nullptr);
}

void TDriversScr::BuildToolBar(QVBoxLayout* layout)
{
    ToolBarRow row(this, {Qt::ToolButtonTextUnderIcon, 44, cToolColour});
    m_toolBar = row.GetWidget();
    row.AddTools({
        Tool(
            "SaveAllBtn", "&Save All", "Saves all unsaved data", [this] { SaveAllBtnClick(); }, &m_saveAllBtn),
        ToolSeparator(),
        Tool(
            "BookInBtn", "&Book", "Books the current driver into the meeting", [this] { BookDriver(); }, &m_bookBtn),
        ListTool(
            "UnbookBtn", "&Unbook", "Removes the current driver from the meeting", [this] { UnbookDriver(); },
            &m_unbookBtn),
        Tool(
            "NewMemberBtn", "&New ", "Creates a new member", [this] { NewMember(); }, &m_newBtn),
        Tool(
            "CopyMemberBtn", "Copy", "Creates a copy of the displayed member", [this] { NewMember(); }, &m_copyBtn),
        ToolSeparator(),
        Tool(
            "ListButton", "&List", "Displays all drivers as a list", [this] { ListButtonClick(); }, &m_listBtn),
        Tool(
            "RaceTableBtn", "&Table", "Displays drivers in their races", [this] { RaceTableBtnClick(); }, &m_tableBtn),
        ToolSeparator(),
        Tool(
            "SortRacesBtn", "S&ort", "Sorts the drivers into races", [this] { SortRaces(); }, &m_sortBtn),
        Tool("ReorderRacesBtn", "Reorder", "Changes the order of the races", [this] { ReorderRaces(); }),
        ToolSeparator(),
        Tool(
            "ModifyResultsBtn", "Penalty", "Applies a penalty to the selected driver",
            [this] { ModifyResultsBtnClick(); }, &m_penaltyBtn),
        Tool("EditTimetableBtn", "Timetable", "View and Edit Meeting Timetable", [this] { EditTimetableBtnClick(); }),
        Tool("RaceListingNotesBtn", "Notes", "Edit Race Listing Notes", [this] { RaceListingNotesBtnClick(); }),
        ToolSeparator(),
        Tool(
            "PrintBtn", "&Print", "Prints a race list", [this] { OutputRaceListings(ePrinterOutput); }, &m_printBtn),
        Tool("BroadcastBtn", "Broadcast", "Broadcasts the race list to Vantor",
             [this] { OutputRaceListings(eBroadcastOutput); }),
    });
    // Save All starts disabled. The constructor hands the button to the main window services;
    // nothing in this class enables it.
    m_saveAllBtn->setEnabled(false);
    m_copyBtn->hide();
    // Checking one of these two unchecks the other, so the pair shows which view is in front. The
    // checkable flag is set on the action because a tool button takes its checked state from its
    // default action.
    for (QToolButton* tool : {m_listBtn, m_tableBtn}) {
        tool->defaultAction()->setCheckable(true);
        tool->setAutoExclusive(true);
    }
    m_listBtn->defaultAction()->setChecked(true);

    m_sortMenu = new QMenu(m_sortBtn);
    m_sortMenu->setObjectName("SortRacesPopupMenu");
    AddMenuItems(m_sortMenu,
                 {
                     {"SortRaces1", "Sort Races", "Sorts the Drivers into Races", [this] { SortRaces(); }},
                     {"EditCombinedClasses1", "Edit Combined Classes",
                      "Edits the combined classes. Races will not be changed.", [this] { EditCombinedClasses(); }},
                     {"EditFinalSequence1", "Edit Final Sequence", "Sequences finals, e.g. for 3-Leg A Finals",
                      [this] { EditFinalSequence(); }},
                 });
    // Releases the button's pressed look as the menu opens; the print button gets the same
    // treatment below.
    connect(m_sortMenu, &QMenu::aboutToShow, this, [this] { m_sortBtn->setDown(false); });
    m_sortBtn->setMenu(m_sortMenu);
    // In this mode a click on the button itself runs its action, and only the arrow beside it
    // opens the menu.
    m_sortBtn->setPopupMode(QToolButton::MenuButtonPopup);
    m_printMenu = new QMenu(m_printBtn);
    m_printMenu->setObjectName("PrintPopupMenu");
    // Ctrl+P belongs to the screen's own item: two equal shortcuts would fire neither.
    AddMenuItems(m_printMenu, {
                                  {"PrintRaceList1", "&Print Race List", "Prints a race list",
                                   [this] { OutputRaceListings(ePrinterOutput); }},
                                  {"PrintScrutineeringList1", "Print Scrutineering List",
                                   "Prints a race list, with boxes for recording scrutineering data",
                                   [this] { PrintScrutineeringList1Click(); }},
                                  {"PrintDriverList1", "Print Alphabetical Driver List",
                                   "Prints an alphabetical list of drivers", [this] { PrintDriverList1Click(); }},
                              });
    connect(m_printMenu, &QMenu::aboutToShow, this, [this] { m_printBtn->setDown(false); });
    m_printBtn->setMenu(m_printMenu);
    m_printBtn->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(m_toolBar);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    AddScreenShortcuts(this, {
                                 {"Cancel1", "Cancel", "Esc", [this] { Cancel1Click(); }},
                                 {"BookDriverIn1", "&Book Driver In", "Ctrl+B", [this] { BookDriver(); }},
                                 {"UnbookDriver1", "&Unbook Driver", "Ctrl+U", [this] { UnbookDriver(); }},
                                 {"NewArchiveNo1", "&New Archive No", "Ctrl+N", [this] { NewMember(); }},
                                 {"List1", "&List", "Ctrl+L", [this] { ListButtonClick(); }},
                                 {"Table1", "&Table", "Ctrl+T", [this] { RaceTableBtnClick(); }},
                                 {"Sort1", "S&ort", "Ctrl+O", [this] { SortRaces(); }},
                                 {"Print1", "&Print", "Ctrl+P", [this] { OutputRaceListings(ePrinterOutput); }},
                                 {"SaveAll1", "&Save All", "Ctrl+S", [this] { SaveAllBtnClick(); }},
                             });
}

bool TDriversScr::ListIsCurrent() const
{
    return CurrentSubScreen() == m_list;
}

// The editor's own Paid box, shown in meeting mode.
bool TDriversScr::EditorPaid() const
{
    // findChild gives null when no such child exists, and a missing box then counts as unpaid.
    auto* paid = m_editor->findChild<QCheckBox*>("PaidCheck");
    return paid && paid->isChecked();
}

QLineEdit* TDriversScr::EditorSearchBox() const
{
    return m_editor->findChild<QLineEdit*>("SearchEdit");
}

void TDriversScr::FocusEditor()
{
    // Handlers can also be called while the screen is hidden or disabled, and then the focus is
    // left where it is.
    if (isVisible() && isEnabled())
        m_editor->setFocus();
}

void TDriversScr::ActivateScreen()
{
    OnGuiThread();
    m_toolBar->setEnabled(true);
    // On the first activation no view is current yet, so the list is chosen. Later visits show
    // again whichever view was in front when the user left.
    if (TKVTBaseScr* current = CurrentSubScreen()) {
        current->ShowScreen();
    } else {
        SwitchSubScreen(m_list);
        m_listBtn->defaultAction()->setChecked(true);
    }
    m_entries->ShowScreen();
    m_editor->ShowScreen();
    if (isVisible())
        FocusControl(EditorSearchBox());
}

void TDriversScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

void TDriversScr::MemberDetailsChanged()
{
    OnGuiThread();
    // Only the view on display is refreshed: the table redraws its selected race, the list just
    // its selected row. When neither is visible, only the totals and times are updated.
    if (m_raceTable->isVisible())
        m_raceTable->ShowRace(m_raceTable->GetSelectedRace());
    else if (m_list->isVisible())
        m_list->RefreshSelectedRow();
    m_entries->ShowScreen();
    // The editor gives an unsigned number but ShowDriver takes a signed one, so the cast keeps the
    // value only up to 32767.
    m_times->ShowDriver(static_cast<int16_t>(m_editor->GetArchiveNo()));
}

void TDriversScr::SetMemberButtons(bool shown, bool booked)
{
    // The rule is a separate function without widgets; this method only applies its answer to the
    // buttons.
    DriverMemberButtonStates states = GetMemberButtonStates(shown, booked);
    m_newBtn->setVisible(states.newVisible);
    m_copyBtn->setVisible(states.copyVisible);
    m_bookBtn->setEnabled(states.book);
    m_unbookBtn->setEnabled(states.unbook);
    m_penaltyBtn->setEnabled(states.penalty);
}

void TDriversScr::ShowMember(uint16_t memberNo)
{
    OnGuiThread();
    if (m_list->isVisible())
        m_list->SelectMember(memberNo);
    // The editor's answer decides the buttons: if it could not show the member, they are set as
    // for no member. The && also means the meeting is not asked about a member that isn't shown.
    // Passing 0 is how Cancel1Click, BookDriver and UnbookDriver return to the state without a
    // member.
    bool shown = m_editor->ShowMember(memberNo);
    m_times->ShowDriver(static_cast<int16_t>(memberNo));
    SetMemberButtons(shown && memberNo != 0, shown && GetMeeting().IsDriverBooked(memberNo));
}

void TDriversScr::GetMembers(int kind, std::vector<ArchiveMember*>& members)
{
    std::vector<Driver*> drivers;
    // The meeting decides the order, with kind choosing the sorting, and the loop below keeps that
    // order.
    GetMeeting().GetSortedDrivers(static_cast<uint8_t>(kind), drivers, cNone, cNone, cNone, cNone);
    Archive& archive = GetArchive();
    for (Driver* driver : drivers) {
        auto number = static_cast<uint16_t>(driver->GetMemberNo());
        // A driver can be booked while the archive has no record of the number; such drivers are
        // left out of the result. Found members are appended, so anything already in the vector
        // stays, and the pointers refer to the archive's own records.
        if (archive.MemberExists(number))
            members.push_back(&archive.GetMember(number));
    }
}

void TDriversScr::BookDriver()
{
    OnGuiThread();
    FocusEditor();
    uint16_t memberNo = m_editor->GetArchiveNo();
    if (memberNo == 0)
        return;
    // Everything the booking needs from the screen is read before AddMember runs, so changes that
    // call may make to the editor cannot alter the entry.
    bool paid = EditorPaid();
    uint32_t meetingTransponder = m_editor->GetMeetingTransponder();
    uint8_t race = m_raceTable->GetSelectedRace();
    uint8_t slot = m_raceTable->GetSelectedCarSlot();
    // A member typed in just now must enter the archive first, because GetMember below looks it up
    // there. If the number is already taken, nothing is booked.
    if (m_editor->IsNewMember()) {
        try {
            m_editor->AddMember();
        } catch (DuplicateMemberException&) {
            return;
        }
    }
    Meeting& meeting = GetMeeting();
    const ArchiveMember& member = GetArchive().GetMember(memberNo);
    // Both archive transponders and the one for this meeting are checked, within the member's
    // class only. Zero means no transponder and is skipped. The first clash asks the question and
    // Yes leaves the loop, so the user is asked at most once even if two of them clash.
    for (uint32_t transponder : {member.GetTransponder1(), member.GetTransponder2(), meetingTransponder}) {
        if (transponder == 0)
            continue;
        uint16_t other = meeting.FindDriverByTransponderInClass(transponder, member.GetClass());
        if (other == 0)
            continue;
        char text[512];
        std::snprintf(text, sizeof(text), "Transponder %i in Class %s is already used by %s.\n\nBook in anyway?",
                      static_cast<int>(transponder), GetArchive().GetClassName(member.GetClass()),
                      GetArchive().GetMember(other).GetName());
        // Any answer but Yes leaves before AddDriver. A new member added above stays in the
        // archive all the same.
        if (ShowMessageBox({text, "Question", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) != IDYES)
            return;
        break;
    }
    // The race and slot come from the race table's selection, even while the list is in front. The
    // returned reference is the booked driver, which the table needs for drawing its cell.
    Driver& driver = meeting.AddDriver(Driver(static_cast<int16_t>(memberNo), paid, race, slot, meetingTransponder));
    m_entries->ShowScreen();
    // In the list the editor is emptied, ready for the next driver. In the table only the new cell
    // is drawn and the member stays in the editor.
    if (ListIsCurrent()) {
        m_list->AddMemberRow(memberNo);
        ShowMember(0);
    } else {
        m_raceTable->AddDriverCell(driver);
    }
}

void TDriversScr::UnbookDriver()
{
    OnGuiThread();
    FocusEditor();
    uint16_t memberNo = m_editor->GetArchiveNo();
    if (memberNo == 0)
        return;
    Meeting& meeting = GetMeeting();
    CarPosition position;
    // The position has to be read before RemoveDriver, as the driver can't be asked for it
    // afterwards, and the table needs it to know which cell to clear. For a member who isn't
    // booked, the position keeps its default values.
    if (meeting.IsDriverBooked(memberNo)) {
        const Driver& driver = meeting.GetDriver(memberNo);
        position.race = driver.GetRace();
        position.slot = driver.GetCarNo();
    }
    meeting.RemoveDriver(memberNo);
    m_entries->ShowScreen();
    if (ListIsCurrent()) {
        m_list->RemoveMemberRow(memberNo);
    } else {
        ShowMember(0);
        m_raceTable->ClearCell(position.race, position.slot);
    }
}

void TDriversScr::NewMember()
{
    OnGuiThread();
    FocusEditor();
    if (ListIsCurrent())
        m_list->SelectLastMember();
    m_editor->NewMember();
    // Book is enabled although the member isn't in the archive yet, because BookDriver adds it
    // first. The buttons are set directly rather than through SetMemberButtons, so the visibility
    // of New and Copy is left unchanged.
    m_bookBtn->setEnabled(true);
    m_unbookBtn->setEnabled(false);
    m_penaltyBtn->setEnabled(false);
}

void TDriversScr::Cancel1Click()
{
    FocusEditor();
    ShowMember(0);
}

void TDriversScr::ListButtonClick()
{
    SwitchSubScreen(m_list);
    // Set by hand because Ctrl+L also leads here, without a click that would check the button.
    m_listBtn->defaultAction()->setChecked(true);
    m_editor->Clear();
    if (isVisible())
        FocusControl(EditorSearchBox());
}

void TDriversScr::RaceTableBtnClick()
{
    SwitchSubScreen(m_raceTable);
    m_tableBtn->defaultAction()->setChecked(true);
}

void TDriversScr::SortRaces()
{
    OnGuiThread();
    FocusEditor();
    Meeting& meeting = GetMeeting();
    // The mode is settled in two steps: the rules turn the meeting's stage into either a fixed
    // mode or a question, then ResolveSortMode turns the answer into a mode. For example, when
    // practice is under way and qualifying rounds exist, No gives Practice and Yes gives Heats.
    SortStageStep step = GetSortStageStep(meeting.GetStageSummary(), meeting.HasQualifyingRounds(),
                                          meeting.HasFinalRounds(), Region::GetString(eRegionFinals));
    // Without a question the answer is only a filler, since ResolveSortMode ignores it when ask is
    // false.
    int answer = step.ask ? ShowMessageBox(step.box) : IDOK;
    SortMode mode = ResolveSortMode(step, answer);
    TRaceSortDlg& sortDlg = PROGRAM_DIALOG(RaceSortDlg);
    switch (mode) {
    case SortMode::Practice:
        sortDlg.SetupSortPractice();
        break;
    case SortMode::Heats:
        sortDlg.SetupSortHeats();
        break;
    case SortMode::Finals:
        sortDlg.SetupSortFinals();
        break;
    // Any other mode, such as the outcome of the nothing-to-sort box, ends here before the dialog
    // opens and before any race is touched.
    default:
        return;
    }
    // Closing with OK is not enough: the dialog must also report that it accepted the settings.
    if (ExecModal(sortDlg) != mrOk || !sortDlg.IsAccepted())
        return;
    meeting.SortRaces();
    try {
        // If the table is already in front it must be refilled in place; otherwise the user is
        // taken to it to see the new races.
        if (CurrentSubScreen() == m_raceTable) {
            m_raceTable->FillTable();
        } else {
            m_tableBtn->defaultAction()->setChecked(true);
            SwitchSubScreen(m_raceTable);
        }
    } catch (KVTException&) {
        // The races are sorted; a table that cannot be shown now is shown on the next visit.
    }
}

void TDriversScr::ReorderRaces()
{
    OnGuiThread();
    FocusEditor();
    Meeting& meeting = GetMeeting();
    // Checked before the dialog opens, so the user can't work out an order that would then be
    // refused.
    if (meeting.IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    TRaceReorderDlg& reorderDlg = PROGRAM_DIALOG(RaceReorderDlg);
    if (ExecModal(reorderDlg) == mrOk && reorderDlg.IsAccepted()) {
        uint8_t order[Meeting::cMaxRaces];
        // Entries that the dialog doesn't fill reach the meeting as 255 rather than as
        // uninitialised bytes.
        std::fill(std::begin(order), std::end(order), cNone);
        reorderDlg.GetRaceOrder(order);
        meeting.ReorderRaces(order);
    }
    // Runs after a cancelled dialog as well, so the table is shown afresh either way.
    if (CurrentSubScreen() == m_raceTable)
        m_raceTable->ShowScreen();
}

void TDriversScr::EditCombinedClasses()
{
    OnGuiThread();
    FocusEditor();
    if (GetMeeting().IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    ExecModal(PROGRAM_DIALOG(CombineClassesDlg));
}

void TDriversScr::EditFinalSequence()
{
    OnGuiThread();
    // The dialog edits this local copy, and the meeting receives it only on OK.
    RaceSequenceConfig config;
    Meeting& meeting = GetMeeting();
    meeting.GetFinalSequenceConfig(config);
    if (PROGRAM_DIALOG(FinalSequenceEditDlg).Execute(&config) == mrOk)
        meeting.SetFinalSequenceConfig(config);
}

void TDriversScr::ModifyResultsBtnClick()
{
    OnGuiThread();
    uint16_t memberNo = m_editor->GetArchiveNo();
    // The driver must be booked for this lookup; ShowMember enables the Penalty button on that
    // condition.
    Driver& driver = GetMeeting().GetDriver(memberNo);
    // The dialog gets a pointer to the meeting's driver, so nothing is copied back here; the times
    // are shown again to reflect a penalty.
    PROGRAM_DIALOG(ResultsModifyDlg).Execute(&driver);
    m_times->ShowDriver(static_cast<int16_t>(memberNo));
}

void TDriversScr::EditTimetableBtnClick()
{
    OnGuiThread();
    PROGRAM_DIALOG(TimetableEditDlg).Execute(GetMeeting().GetTimetable());
}

void TDriversScr::RaceListingNotesBtnClick()
{
    OnGuiThread();
    Meeting& meeting = GetMeeting();
    uint8_t roundType = meeting.GetCurrentRoundType();
    // A working copy, so cancelling the dialog leaves the meeting's notes as they were.
    std::vector<ResultOutputNote> notes = meeting.GetNotes(roundType);
    std::string caption = GetRoundTypeName(roundType) + " Listing Notes";
    std::string copyCaption;
    std::vector<ResultOutputNote> copyFrom;
    // The notes offered for copying are those of the preceding kind of round: practice for
    // qualifying, qualifying for finals. In practice nothing comes before, so the caption and the
    // list stay empty.
    if (roundType == eQualifyingRound) {
        copyCaption = "Copy from Practice";
        copyFrom = meeting.GetNotes(ePracticeRound);
    } else if (roundType == eFinalRound) {
        copyCaption = "Copy from Qualifying";
        copyFrom = meeting.GetNotes(eQualifyingRound);
    }
    if (PROGRAM_DIALOG(ResultOutputNotesDlg).Execute(caption, copyCaption, copyFrom, notes) == mrOk) {
        meeting.GetNotes(roundType) = notes;
        // The meeting is marked as changed separately after the new notes are assigned; on cancel
        // neither step happens.
        meeting.SetModified();
    }
}

void TDriversScr::OutputRaceListings(uint8_t outputType)
{
    OnGuiThread();
    WaitCursor wait;
    // Offered before printing too, so the printed list also reaches the service; a failure to
    // connect is shown and the list still goes out.
    if (std::shared_ptr<IBroadcastConnection> connection = GetBroadcastConnection()) {
        // The question is asked only while there is no connection, and declining it just goes on
        // to the listing. Catching here, around the connection alone, is what lets the output
        // below run after a failure.
        try {
            if (!connection->IsConnected() && AskBroadcastMeeting())
                connection->ConnectMeeting();
        } catch (KVTException& e) {
            e.Show();
        }
    }
    OutputDestination destination(static_cast<OutputType>(outputType), nullptr, 1);
    GetMeetingPublisher().OutputRaceListings(destination);
}

void TDriversScr::PrintScrutineeringList1Click()
{
    OnGuiThread();
    WaitCursor wait;
    GetMeetingPublisher().OutputScrutineeringList(OutputDestination(ePrinterOutput, nullptr, 1));
}

void TDriversScr::PrintDriverList1Click()
{
    OnGuiThread();
    TDriverPrintFieldSelectDlg& fieldsDlg = PROGRAM_DIALOG(DriverPrintFieldSelectDlg);
    if (ExecModal(fieldsDlg) != mrOk || !fieldsDlg.IsAccepted())
        return;
    // Set only after the field dialog has closed, so the user doesn't choose fields under an
    // hourglass.
    WaitCursor wait;
    GetMeetingPublisher().OutputAlphabeticalDriverList(OutputDestination(ePrinterOutput, nullptr, 1),
                                                       fieldsDlg.GetPrintFields());
}

void TDriversScr::SaveAllBtnClick()
{
    OnGuiThread();
    // Focusing the editor takes the focus from the field in use, which sees its focus-out event
    // before the save starts. The old field gets the focus back afterwards, unless it has become
    // hidden or disabled.
    QWidget* focused = QApplication::focusWidget();
    FocusEditor();
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus();
}
