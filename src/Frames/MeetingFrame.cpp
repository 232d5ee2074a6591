/*
 * Builds the meeting screen and ties its controls to the single Meeting object. The constructor
 * first creates the widgets group by group, then connects them, then installs the hooks and the
 * saver through which the model and the main window reach back into the screen. A typical edit is
 * read from the control, limited to the width of the model's field and handed to Apply as a
 * setter, together with an action that writes the model's value back into the control. Refresh
 * methods follow where one value affects other controls. The destructor takes the callbacks away
 * again before the child widgets are destroyed.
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
#include <QFile>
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

// The hooks and the saver installed by the constructor look the screen up here each time they run
// instead of capturing it. While it is null the saver does nothing and the ask-to-save hook
// answers true.
TMeetingScr* MeetingScr = nullptr;

TMeetingScr::TMeetingScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("MeetingScr");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The tool bar goes into the outer column first, so it stands above the body. The four
    // builders after it share the body grid: details in column 0, class grids, practice and live
    // results in columns 1 and 2.
    BuildToolBar(outer);
    auto* body = new QGridLayout;
    outer->addLayout(body, 1);
    BuildDetails(body);
    BuildGrids(body);
    BuildPractice(body);
    BuildLiveResults(body);
    // Column 2 and row 2 meet at the final lengths grid, so spare width and height go there rather
    // than to the practice and live results groups.
    body->setColumnStretch(2, 1);
    body->setRowStretch(2, 1);
    body->setHorizontalSpacing(4);

    // Must come after all the builders, because it connects to their widgets straight away and
    // even reaches into the grids for their scroll bars.
    ConnectHandlers();
    DisableControls();
    Meeting::SetSaveStateHook([](uint8_t saved) { PostSaveState(saved != 0); });
    // The null test comes first, so without a screen nobody is asked and the answer is simply
    // true.
    Meeting::SetAskToSaveHook([] { return !MeetingScr || MeetingScr->AskSaveMeeting(); });
    m_saveBtn->Initialise(this);
    GreySave();
    m_toolBar->setEnabled(false);
    // Registration is tried once, at this point: if no main window services are installed yet,
    // neither the saver nor the Save All button is handed over here.
    if (MainWindowServices* main = GetMainWindowServices()) {
        main->SetDocumentSaver(MainWindowServices::Document::Meeting, [] {
            if (MeetingScr)
                MeetingScr->SaveMeeting();
        });
        main->AddSaveAllButton(m_saveAllBtn);
    }
}

// The list below has to match the edits that ConnectHandlers gives an exit handler, directly or
// through exitWhenUsable: eight in all. An edit that gains an exit handler there must be added
// here too.
TMeetingScr::~TMeetingScr()
{
    // Widgets losing the focus while they are destroyed must not reach a half-destroyed screen.
    for (QWidget* control :
         {static_cast<QWidget*>(m_descriptionEdit), static_cast<QWidget*>(m_qualRoundsEdit),
          static_cast<QWidget*>(m_finalRoundsEdit), static_cast<QWidget*>(m_interRoundGapEdit),
          static_cast<QWidget*>(m_practiceRoundsEdit), static_cast<QWidget*>(m_practiceRaceLenEdit),
          static_cast<QWidget*>(m_practiceRaceGapEdit), static_cast<QWidget*>(m_practiceLastLapEdit)})
        SetOnExit(control, nullptr);
    // Qt drops this object's connections by itself only in the QObject destructor. Before that,
    // the QWidget destructor deletes the children, and a focus change at that moment would run the
    // lambda on members that no longer exist.
    disconnect(m_focusConnection);
    // The grids are child widgets and outlive this destructor's body, while their callbacks
    // capture this. They are emptied here so that a late cell change or key press finds nothing to
    // call.
    m_classesGrid->OnCellTextChanged = nullptr;
    m_advancedGrid->OnCellTextChanged = nullptr;
    SetGridKeyHandler(m_classesGrid, nullptr);
    SetGridKeyHandler(m_advancedGrid, nullptr);
    // Both hooks are set through static functions of Meeting, so they are not tied to the life of
    // this screen and have to be removed by hand.
    Meeting::SetSaveStateHook(nullptr);
    Meeting::SetAskToSaveHook(nullptr);
}

// ---- Building ----------------------------------------------------------------------------

void TMeetingScr::BuildToolBar(QVBoxLayout* layout)
{
    ToolBarRow row(this, {.minimumWidth = 80, .image = cToolColour});
    // Kept so that the constructor can disable the whole row in one call, whatever the state of
    // the single buttons.
    m_toolBar = row.GetWidget();
    // The hints that name the region's word for a meeting are set on every refresh.
    row.AddTools({
        Tool(
            "SaveAllBtn", "&Save All", "Saves all unsaved data", [this] { SaveAllBtnClick(); }, &m_saveAllBtn),
        Tool(
            "NewMeetingBtn", "&New", nullptr, [this] { NewMeeting(); }, &m_newBtn),
        Tool(
            "LoadMeetingBtn", "&Load", nullptr, [this] { LoadMeeting(); }, &m_loadBtn),
        ListTool(
            "SaveMeetingBtn", "Save", nullptr, [this] { SaveMeeting(); }, &m_saveBtn),
        Tool(
            "TemplateBtn", "&Template", nullptr, [this] { NewFromTemplate(); }, &m_templateBtn),
        Tool(
            "ImportCsvBtn", "Import CSV", "Imports a list of drivers from a CSV file", [this] { ImportCsv(); },
            &m_importCsvBtn),
        Tool(
            "TimetableBtn", "Timetable", "Shows the Meeting Timetable screen", [this] { TimetableBtnClick(); },
            &m_timetableBtn),
    });
    m_saveAllBtn->setEnabled(false);
    // Both picture indices are set here because the constructor calls Initialise on the button,
    // and then GreySave, once the builders are done.
    m_saveBtn->ImageGreyIndex = 4;
    m_saveBtn->ImageColourIndex = 3;

    m_savePopupMenu = new QMenu(m_saveBtn);
    m_savePopupMenu->setObjectName("SavePopupMenu");
    AddMenuItems(m_savePopupMenu,
                 {
                     {"SaveMenuItem", "Save", nullptr, [this] { SaveMeeting(); }, &m_saveMenuItem},
                     {"SaveAsMenuItem", "Save &As", "Saves the Meeting to a different file",
                      [this] { SaveMeetingAs(); }, &m_saveAsMenuItem},
                 },
                 MenuHint::ToolTipOnly);
    // Only the plain Save entry starts disabled; Save As stays available, as it can be useful
    // without any unsaved change.
    m_saveMenuItem->setEnabled(false);
    m_saveBtn->SetDropdownMenu(m_savePopupMenu);
    m_templatePopupMenu = new QMenu(m_templateBtn);
    m_templatePopupMenu->setObjectName("TemplatePopupMenu");
    AddMenuItems(m_templatePopupMenu,
                 {
                     {"NewFromTemplateMenuItem", "New from &Template", nullptr, [this] { NewFromTemplate(); }},
                     {"SaveAsTemplateMenuItem", "Save as Template", nullptr, [this] { SaveAsTemplate(); }},
                 },
                 MenuHint::ToolTipOnly);
    // The button is released as its menu opens, so that it does not stay drawn as pressed for as
    // long as the menu is up.
    connect(m_templatePopupMenu, &QMenu::aboutToShow, this, [this] { m_templateBtn->setDown(false); });
    m_templateBtn->setMenu(m_templatePopupMenu);
    // In this mode only the arrow opens the menu; a click on the button itself runs
    // NewFromTemplate, the same action as the first menu entry.
    m_templateBtn->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(m_toolBar);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    AddScreenShortcuts(this,
                       {
                           {"NewMenuItem", "&New", "Ctrl+N", [this] { NewMeeting(); }},
                           {"NewFromTemplateShortcut", "New from &Template", "Ctrl+T", [this] { NewFromTemplate(); }},
                           {"LoadMenuItem", "&Load", "Ctrl+L", [this] { LoadMeeting(); }},
                           {"SaveShortcut", "&Save", "", [this] { SaveMeeting(); }},
                           {"SaveAllMenuItem", "&Save All", "Ctrl+S", [this] { SaveAllBtnClick(); }},
                       });
}

void TMeetingScr::BuildDetails(QGridLayout* body)
{
    auto* details = new QGridLayout;
    // Each label made here also goes into m_labels, which the grids and the practice group extend.
    // A pass over that list therefore reaches captions that have no member of their own, such as
    // DateLabel.
    auto label = [&](const char* name, const char* caption, QWidget* parent) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(name);
        m_labels.push_back(l);
        return l;
    };
    auto edit = [&](const char* name, int maxLength, QWidget* parent, bool numeric) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        // The key filter and the narrow width go together for number fields. The filter does not
        // spare the handlers their checks, since the field can still be emptied, so they parse the
        // text with a fallback value.
        if (numeric) {
            SetNumericKeyFilter(e);
            e->setMaximumWidth(40);
        }
        return e;
    };
    auto combo = [&](const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        c->setEditable(false);
        return c;
    };
    // Despite their names, the two file "edits" made with this are framed labels: the user cannot
    // type into them and changes the file with the button placed beside each.
    auto sunken = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(120);
        return l;
    };

    m_datePicker = new QDateEdit(this);
    m_datePicker->setObjectName("DatePicker");
    m_datePicker->setCalendarPopup(true);
    m_descriptionEdit = edit("DescriptionEdit", 64, this, false);
    m_archiveFileEdit = sunken("ArchiveFileEdit");
    m_selectArchiveBtn = new QPushButton("Change Archive...", this);
    m_selectArchiveBtn->setObjectName("SelectArchiveBtn");
    m_selectArchiveBtn->setToolTip("Selects an Archive to use for this Meeting");
    m_champFileEdit = sunken("ChampFileEdit");
    m_selectChampBtn = new QPushButton("Change Champ...", this);
    m_selectChampBtn->setObjectName("SelectChampBtn");
    m_selectChampBtn->setToolTip("Selects a Championship to use for this Meeting");
    m_trackCombo = combo("TrackCombo", this);
    m_trackCombo->setMaxVisibleItems(10);

    // The meeting's own details run across the top; the round groups stand left of the grids.
    auto* top = new QGridLayout;
    top->addWidget(label("DateLabel", "Date:", this), 0, 0);
    top->addWidget(m_datePicker, 0, 1);
    top->addWidget(label("DescriptionLabel", "Description:", this), 0, 2);
    top->addWidget(m_descriptionEdit, 0, 3);
    top->addWidget(label("TrackLabel", "Track:", this), 0, 4);
    top->addWidget(m_trackCombo, 0, 5, 1, 2);
    top->addWidget(label("ArchiveLabel", "Archive:", this), 1, 0);
    top->addWidget(m_archiveFileEdit, 1, 1, 1, 2);
    top->addWidget(m_selectArchiveBtn, 1, 3, Qt::AlignLeft);
    top->addWidget(label("ChampLabel", "Championship:", this), 1, 4);
    top->addWidget(m_champFileEdit, 1, 5);
    top->addWidget(m_selectChampBtn, 1, 6);
    top->setColumnStretch(3, 1);
    top->setColumnStretch(5, 1);
    body->addLayout(top, 0, 0, 1, 3);
    int row = 0;
    m_qualGroup = new QGroupBox("Qualifying", this);
    m_qualGroup->setObjectName("QualifyingGroup");
    auto* qual = new QGridLayout(m_qualGroup);
    m_qualRoundsEdit = edit("QualRoundsEdit", 2, m_qualGroup, true);
    m_qualResultsBox = combo("QualResultsBox", m_qualGroup);
    m_qualResultsBox->setMinimumWidth(125);
    m_qualResultsLabel = label("QualResultsLabel", "Qualifying Type:", m_qualGroup);
    m_qualCountRoundsEdit = edit("QualCountRoundsEdit", 2, m_qualGroup, true);
    m_qualConsecLapsEdit = edit("QualConsecLapsToCountEdit", 2, m_qualGroup, true);
    m_qualConsecLapsEdit->hide();
    m_qualData1Label = label("QualData1Label", "Count Rounds:", m_qualGroup);
    qual->addWidget(label("QualRoundsLabel", "Rounds:", m_qualGroup), 0, 0);
    qual->addWidget(m_qualRoundsEdit, 0, 1);
    qual->addWidget(m_qualResultsLabel, 1, 0);
    qual->addWidget(m_qualResultsBox, 1, 1, 1, 2);
    qual->addWidget(m_qualData1Label, 2, 0);
    qual->addWidget(m_qualCountRoundsEdit, 2, 1);
    // This edit shares its cell with the count-rounds edit, and both share one caption,
    // m_qualData1Label. Only one of the two may be visible at a time; the consecutive-laps edit
    // starts hidden.
    qual->addWidget(m_qualConsecLapsEdit, 2, 1);
    details->addWidget(m_qualGroup, row++, 0, 1, 3);

    // The title is the region's word for finals at the moment the screen is built; nothing in this
    // method updates it after a change of region.
    m_finalsGroup = new QGroupBox(Q(Word(eRegionFinals)), this);
    m_finalsGroup->setObjectName("FinalsGroup");
    auto* finals = new QGridLayout(m_finalsGroup);
    m_finalRoundsEdit = edit("FinalRoundsEdit", 2, m_finalsGroup, true);
    m_finalCountRoundsEdit = edit("FinalCountRoundsEdit", 2, m_finalsGroup, true);
    m_finalCountRoundsLabel = label("FinalCountRoundsLabel", "Count Rounds:", m_finalsGroup);
    m_finalTieBreakBox = combo("FinalTieBreakBox", m_finalsGroup);
    m_finalTieBreakLabel = label("FinalTieBreakLabel", "Tie Break:", m_finalsGroup);
    // Each of the four tie-breaks is added in numeric order, so its position equals its value. The
    // activated handler relies on this and stores the index itself; an entry inserted among them
    // would shift the stored values.
    for (uint8_t tieBreak = 0; tieBreak < 4; ++tieBreak)
        m_finalTieBreakBox->addItem(GetTieBreakName(tieBreak), tieBreak);
    m_finalTieBreakBox->addItem("Other...");
    // Remembered so that the handler can tell this entry from a real tie-break. With entries 0 to
    // 3 added before it the count is 5, which makes the index 4. The entry carries no item data.
    m_otherTieBreakIndex = m_finalTieBreakBox->count() - 1;
    finals->addWidget(label("FinalRoundsLabel", "Rounds:", m_finalsGroup), 0, 0);
    finals->addWidget(m_finalRoundsEdit, 0, 1);
    finals->addWidget(m_finalCountRoundsLabel, 1, 0);
    finals->addWidget(m_finalCountRoundsEdit, 1, 1);
    finals->addWidget(m_finalTieBreakLabel, 2, 0);
    finals->addWidget(m_finalTieBreakBox, 2, 1, 1, 2);
    details->addWidget(m_finalsGroup, row++, 0, 1, 3);

    m_miscGroup = new QGroupBox("Misc", this);
    m_miscGroup->setObjectName("MiscGroup");
    auto* misc = new QGridLayout(m_miscGroup);
    m_interRoundGapEdit = edit("InterRoundGapEdit", 3, m_miscGroup, true);
    m_rulesTypeCombo = combo("RulesTypeCombo", m_miscGroup);
    m_rulesTypeCombo->setMinimumWidth(125);
    misc->addWidget(label("InterRoundGapLabel", "Inter-Round Gap:", m_miscGroup), 0, 0);
    misc->addWidget(m_interRoundGapEdit, 0, 1);
    misc->addWidget(label("MinutesLabel", "Minutes", m_miscGroup), 0, 2);
    misc->addWidget(label("RulesLabel", "Rules:", m_miscGroup), 1, 0);
    misc->addWidget(m_rulesTypeCombo, 1, 1, 1, 2);
    details->addWidget(m_miscGroup, row++, 0, 1, 3);
    // After the three groups row is 3, one past the last used. Giving this empty row the stretch
    // keeps the groups packed at the top instead of spread over the full height.
    details->setRowStretch(row, 1);
    // Spans five body rows so that the groups run down the left side, independent of the heights
    // of the grids, the practice group and the live results group beside them.
    body->addLayout(details, 1, 0, 5, 1);
}

void TMeetingScr::BuildGrids(QGridLayout* body)
{
    m_classesLabel = new QLabel("Class Details:", this);
    m_classesLabel->setObjectName("ClassesLabel");
    m_labels.push_back(m_classesLabel);
    m_classesGrid = new TKVTStringGrid(this, "ClassesGrid");
    m_classesGrid->SetFixedCols(0);
    m_classesGrid->SetFixedRows(1);
    m_classesGrid->SetColCount(6);
    // One heading row and 20 rows below it. The final lengths grid uses the same count, which lets
    // the rows of the two grids line up and their scroll bars share positions.
    m_classesGrid->SetRowCount(21);
    const char* headings[] = {"Class Name", "Heat Len", "Race Gap", "Min Lap", "Last Lap", "Heat Start"};
    const int widths[] = {120, 55, 55, 48, 48, 62};
    for (int col = 0; col < 6; ++col) {
        m_classesGrid->SetCell(col, 0, headings[col]);
        m_classesGrid->SetColWidth(col, widths[col]);
    }
    // The last column is picked from a list instead of typed. Its entries carry the values 0, 1
    // and 2, while the first two captions depend on the region.
    m_classesGrid->SetColCellType(5, EGridCellType_Combo);
    // Filled once, from the region in force when the screen is built.
    m_classesGrid->AddColComboItem(5, Word(eRegionStagger), 0);
    m_classesGrid->AddColComboItem(5, Word(eRegionGrid), 1);
    m_classesGrid->AddColComboItem(5, "Rolling", 2);

    // Created without text, and the grid below it gets no headings in this method, in contrast to
    // the class details grid, whose label and headings are set right here.
    m_advancedLabel = new QLabel(this);
    m_advancedLabel->setObjectName("AdvancedLabel");
    m_labels.push_back(m_advancedLabel);
    m_advancedGrid = new TKVTStringGrid(this, "AdvancedGrid");
    m_advancedGrid->SetFixedCols(0);
    m_advancedGrid->SetFixedRows(1);
    m_advancedGrid->SetColCount(4);
    m_advancedGrid->SetRowCount(21);
    m_advancedGrid->Data().SetColor(0xF4FFEA);
    for (int col = 0; col < 4; ++col)
        m_advancedGrid->SetColWidth(col, 50);
    for (TKVTStringGrid* grid : {m_classesGrid, m_advancedGrid}) {
        grid->SetEditing(true);
        grid->SetAlwaysShowEditor(true);
        // Caps the height at 21 rows, the row count set above, with one extra pixel per row. If
        // ScaleY(16) gives 16, the limit is 21 * 17 + 4 = 361. A change of the row count has to be
        // repeated here.
        grid->setMaximumHeight(21 * (ScaleY(16) + 1) + 4);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab now walks from cell to cell instead of leaving the grid, which is why the hints set
        // on focus changes name Ctrl+Tab for moving to the other grid.
        grid->setTabKeyNavigation(true);
    }
    // The lengths grid's scroll bar moves both.
    m_classesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sum repeats the widths array, 388 before scaling. As the horizontal scroll bar is
    // switched off, a column widened there but not here could end up cut off at the right edge.
    m_classesGrid->setMinimumWidth(ScaleX(120 + 55 + 55 + 48 + 48 + 62) + 6 + 4);
    m_advancedGrid->setMinimumWidth(4 * (ScaleX(50) + 1) + 4 + 18);
    body->addWidget(m_classesLabel, 1, 1);
    body->addWidget(m_classesGrid, 2, 1);
    body->addWidget(m_advancedLabel, 1, 2);
    body->addWidget(m_advancedGrid, 2, 2);
}

void TMeetingScr::BuildPractice(QGridLayout* body)
{
    m_practiceGroup = new QGroupBox("Practice", this);
    m_practiceGroup->setObjectName("PracticeGroup");
    // The selector names this one group by its object name, so the background is not inherited as
    // a rule by the widgets inside. It stops matching if the object name set above is changed.
    m_practiceGroup->setStyleSheet("QGroupBox#PracticeGroup { background-color: #FFFBF0; }");
    auto* layout = new QGridLayout(m_practiceGroup);
    auto label = [&](const char* name, const char* caption) {
        auto* l = new QLabel(caption, m_practiceGroup);
        l->setObjectName(name);
        m_labels.push_back(l);
        return l;
    };
    auto edit = [&](const char* name, bool numeric) {
        auto* e = new QLineEdit(m_practiceGroup);
        e->setObjectName(name);
        e->setMaximumWidth(60);
        // Only round and lap counts are filtered and limited to two characters. The heat length,
        // race gap and last lap are durations, which their handlers parse from free text, so these
        // edits accept other characters as well.
        if (numeric) {
            e->setMaxLength(2);
            SetNumericKeyFilter(e);
        }
        return e;
    };
    auto check = [&](const char* name) {
        auto* c = new QCheckBox("From Class", m_practiceGroup);
        c->setObjectName(name);
        return c;
    };
    m_practiceRoundsEdit = edit("PracticeRoundsEdit", true);
    // Neither this box nor the start type box is filled here. Their handlers read the item data of
    // the chosen entry, so whoever adds entries must attach the model's value to each one.
    m_practiceOverallsCombo = new QComboBox(m_practiceGroup);
    m_practiceOverallsCombo->setObjectName("PracticeOverallsCombo");
    m_practiceOverallsLabel = label("PracticeOverallsLabel", "Overalls");
    m_practiceBestLabel = label("PracticeBestLabel", "Best");
    m_practiceConsecLapsEdit = edit("PracticeConsecLapsToCountEdit", true);
    m_practiceLapsLabel = label("PracticeLapsLabel", "Laps");
    m_practiceRaceLenLabel = label("PracticeRaceLenLabel", "Heat Len");
    m_practiceRaceLenEdit = edit("PracticeRaceLenEdit", false);
    m_practiceRaceLenFromQualiCheck = check("PracticeRaceLenFromQualiCheck");
    m_practiceRaceGapLabel = label("PracticeRaceGapLabel", "Race Gap");
    m_practiceRaceGapEdit = edit("PracticeRaceGapEdit", false);
    m_practiceRaceGapFromQualiCheck = check("PracticeRaceGapFromQualiCheck");
    m_practiceLastLapLabel = label("PracticeLastLapLabel", "Last Lap");
    m_practiceLastLapEdit = edit("PracticeLastLapEdit", false);
    m_practiceLastLapFromQualiCheck = check("PracticeLastLapFromQualiCheck");
    m_practiceStartTypeLabel = label("PracticeStartTypeLabel", "Start Type");
    m_practiceStartTypeCombo = new QComboBox(m_practiceGroup);
    m_practiceStartTypeCombo->setObjectName("PracticeStartTypeCombo");
    m_practiceStartTypeFromQualiCheck = check("PracticeStartTypeFromQualiCheck");

    layout->addWidget(label("PracticeRoundsLabel", "Rounds"), 0, 0);
    layout->addWidget(m_practiceRoundsEdit, 0, 1);
    layout->addWidget(m_practiceOverallsLabel, 0, 2);
    layout->addWidget(m_practiceOverallsCombo, 0, 3);
    layout->addWidget(m_practiceBestLabel, 0, 4);
    layout->addWidget(m_practiceConsecLapsEdit, 0, 5);
    layout->addWidget(m_practiceLapsLabel, 0, 6);
    layout->addWidget(m_practiceRaceLenLabel, 1, 0);
    layout->addWidget(m_practiceRaceLenEdit, 1, 1);
    layout->addWidget(m_practiceRaceLenFromQualiCheck, 1, 2);
    layout->addWidget(m_practiceRaceGapLabel, 1, 3);
    layout->addWidget(m_practiceRaceGapEdit, 1, 4);
    layout->addWidget(m_practiceRaceGapFromQualiCheck, 1, 5, 1, 2);
    layout->addWidget(m_practiceLastLapLabel, 2, 0);
    layout->addWidget(m_practiceLastLapEdit, 2, 1);
    layout->addWidget(m_practiceLastLapFromQualiCheck, 2, 2);
    layout->addWidget(m_practiceStartTypeLabel, 2, 3);
    layout->addWidget(m_practiceStartTypeCombo, 2, 4);
    layout->addWidget(m_practiceStartTypeFromQualiCheck, 2, 5, 1, 2);
    body->addWidget(m_practiceGroup, 3, 1, 1, 2);
}

void TMeetingScr::BuildLiveResults(QGridLayout* body)
{
    m_liveResultsGroup = new QGroupBox("Live Results", this);
    m_liveResultsGroup->setObjectName("LiveResultsGroup");
    auto* layout = new QHBoxLayout(m_liveResultsGroup);
    // Unlike the other two buttons in the group, this one gets only a tool tip here and no
    // caption.
    m_connectBtn = new QPushButton(m_liveResultsGroup);
    m_connectBtn->setObjectName("ConnectMeetingToVantorBtn");
    m_connectBtn->setToolTip("Adds the event to the Vantor server and starts broadcasting race results");
    m_disconnectBtn = new QPushButton("Stop Broadcasting", m_liveResultsGroup);
    m_disconnectBtn->setObjectName("DisconnectFromVantorBtn");
    m_disconnectBtn->setToolTip("Stops broadcasting results to the Vantor server");
    m_vantorStatusStatic = new QLabel("Not Broadcasting", m_liveResultsGroup);
    m_vantorStatusStatic->setObjectName("VantorStatusStatic");
    m_vantorStatusStatic->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_vantorStatusStatic->setAlignment(Qt::AlignCenter);
    m_vantorStatusStatic->setMinimumWidth(120);
    m_clearCodeBtn = new QPushButton("Zero Meeting ID", m_liveResultsGroup);
    m_clearCodeBtn->setObjectName("ClearVantorMeetingCodeBtn");
    m_clearCodeBtn->setToolTip(
        "Clears the Vantor Meeting ID in the Meeting File, allowing broadcasting to a new Vantor meeting.");
    layout->addWidget(m_connectBtn);
    layout->addWidget(m_disconnectBtn);
    layout->addWidget(m_vantorStatusStatic);
    layout->addWidget(m_clearCodeBtn);
    body->addWidget(m_liveResultsGroup, 4, 1, 1, 2);
}

void TMeetingScr::ConnectHandlers()
{
    // The handlers below capture this reference and run long after the method has returned. That
    // works because they refer to the Meeting object itself, not to the local name, but it also
    // means the same object must stay in place for as long as the screen lives.
    Meeting& meeting = GetMeeting();
    // The fallback is the caller's choice of what unusable text means. The rounds fields pass -1
    // to tell "no number" from a typed 0; fields where blank may count as zero pass 0.
    auto numberOr = [](QLineEdit* edit, int fallback) {
        return ReadWholeNumber(ToWindows1252(edit->text()), fallback);
    };
    // The value is captured when the action is made, not when it runs. Callers therefore create it
    // inside their own lambda and call it at once, so that the number is read from the model at
    // the moment of restoring.
    auto restoreNumber = [](QLineEdit* edit, int value) {
        return [edit, value] { edit->setText(QString::number(value)); };
    };
    // textEdited is emitted for the user's typing but not for setText, so writing a value back
    // into the edit does not start the handler again. The combo boxes use activated and the check
    // boxes clicked for the same effect.
    auto onEdit = [this](QLineEdit* edit, std::function<void()> handler) {
        connect(edit, &QLineEdit::textEdited, this, [handler] { Guarded(handler); });
    };

    // In contrast to the edits, dateChanged is also emitted when code sets a different date.
    // Filling the picker from the model therefore ends up in this handler too, unless its signals
    // are blocked.
    connect(m_datePicker, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        Guarded([&] {
            char text[Meeting::cDateSize] = {};
            FormatShortDate(text, sizeof(text), date.day(), date.month(), date.year());
            GetMeeting().SetDate(text);
        });
    });
    // Stored on leaving the field rather than on each key, because capitalising rewrites the whole
    // text, and setText would throw the cursor to the end while the user is still typing. The
    // caption is then taken from the model, so it shows what was stored.
    SetOnExit(m_descriptionEdit, [this] {
        Guarded([this] {
            std::string text = CapitaliseWords(ToWindows1252(m_descriptionEdit->text()));
            m_descriptionEdit->setText(Q(text));
            GetMeeting().SetDescription(text.c_str());
            if (MainWindowServices* main = GetMainWindowServices())
                main->SetWindowCaption(GetMeeting().GetDescription());
        });
    });

    onEdit(m_qualRoundsEdit, [=, this, &meeting] {
        int n = numberOr(m_qualRoundsEdit, -1);
        // A blank field leaves the model alone. Replacing 8 by 12 passes through "" (skipped,
        // still 8) and "1" (stored) before 12 is stored. If the user leaves the field while it is
        // blank, the exit handler writes the 8 back.
        if (n >= 0)
            Apply(
                m_qualRoundsEdit, [&] { meeting.SetQualifyingRounds(ClampToByte(n)); },
                [&] { restoreNumber(m_qualRoundsEdit, meeting.GetQualifyingRounds())(); });
        RefreshQualifying();
    });
    SetOnExit(m_qualRoundsEdit,
              [=, this, &meeting] { restoreNumber(m_qualRoundsEdit, meeting.GetQualifyingRounds())(); });
    // The index itself is stored as the qualifying type, without item data. The entries must
    // therefore be listed in the order of the type values, or the wrong type is saved.
    connect(m_qualResultsBox, &QComboBox::activated, this, [=, this, &meeting](int index) {
        Apply(
            m_qualResultsBox, [&] { meeting.SetQualifyingType(ClampToByte(index)); },
            [&] { m_qualResultsBox->setCurrentIndex(meeting.GetQualifyingType()); });
        RefreshQualifying();
    });
    // Here a blank field does count: the fallback of 0 is stored, whereas the rounds field above
    // keeps the old number. The consecutive-laps and final count fields work in the same way.
    onEdit(m_qualCountRoundsEdit, [=, this, &meeting] {
        Apply(
            m_qualCountRoundsEdit,
            [&] { meeting.SetQualifyingCountRounds(ClampToByte(numberOr(m_qualCountRoundsEdit, 0))); },
            [&] { restoreNumber(m_qualCountRoundsEdit, meeting.GetQualifyingCountRounds())(); });
    });
    onEdit(m_qualConsecLapsEdit, [=, this, &meeting] {
        Apply(
            m_qualConsecLapsEdit,
            [&] { meeting.SetQualifyingConsecLaps(ClampToByte(numberOr(m_qualConsecLapsEdit, 0))); },
            [&] { restoreNumber(m_qualConsecLapsEdit, meeting.GetQualifyingConsecLaps())(); });
    });
    onEdit(m_finalRoundsEdit, [=, this, &meeting] {
        int n = numberOr(m_finalRoundsEdit, -1);
        if (n >= 0)
            Apply(
                m_finalRoundsEdit, [&] { meeting.SetFinalRounds(ClampToByte(n)); },
                [&] { restoreNumber(m_finalRoundsEdit, meeting.GetFinalRounds())(); });
        // Outside the test, so the finals controls are refreshed even when the text gave no number
        // and nothing was stored.
        RefreshFinals();
    });
    SetOnExit(m_finalRoundsEdit, [=, this, &meeting] { restoreNumber(m_finalRoundsEdit, meeting.GetFinalRounds())(); });
    onEdit(m_finalCountRoundsEdit, [=, this, &meeting] {
        Apply(
            m_finalCountRoundsEdit,
            [&] { meeting.SetFinalCountRounds(ClampToByte(numberOr(m_finalCountRoundsEdit, 0))); },
            [&] { restoreNumber(m_finalCountRoundsEdit, meeting.GetFinalCountRounds())(); });
    });
    // "Other..." is no value but opens the dialog. ShowFinalTieBreak runs however the dialog was
    // closed, since the box still stands on "Other..." at that point. A direct choice also sets
    // the second tie-break to 0, so that one chosen earlier does not linger behind the new first
    // one.
    connect(m_finalTieBreakBox, &QComboBox::activated, this, [this, &meeting](int index) {
        Guarded([&] {
            if (index == m_otherTieBreakIndex) {
                ExecModal(PROGRAM_DIALOG(FinalTieBreakDlg));
                ShowFinalTieBreak();
            } else {
                meeting.SetFinalTieBreak(ClampToByte(index));
                meeting.SetFinalTieBreak2(0);
            }
        });
    });
    // The position in the list is not the track's number, so the number comes from the item data.
    // The restore action calls RefreshTracks rather than setting an index.
    connect(m_trackCombo, &QComboBox::activated, this, [this, &meeting](int index) {
        if (index < 0)
            return;
        Apply(
            m_trackCombo, [&] { meeting.SetTrack(ClampToByte(m_trackCombo->itemData(index).toInt())); },
            [this] { RefreshTracks(); });
    });
    connect(m_rulesTypeCombo, &QComboBox::activated, this, [this, &meeting](int index) {
        Apply(
            m_rulesTypeCombo, [&] { meeting.SetRulesType(ClampToByte(m_rulesTypeCombo->itemData(index).toInt())); },
            [this] { RefreshRulesTypes(); });
        // The finals controls are brought up to date after a change of rules as well as after a
        // change of the number of rounds.
        RefreshFinals();
    });
    // The field allows three digits, so a typed 300 is more than a byte can hold. The exit handler
    // then replaces the typed text with the number the model really kept. A blank field is stored
    // as 0.
    onEdit(m_interRoundGapEdit, [=, this, &meeting] {
        Apply(
            m_interRoundGapEdit, [&] { meeting.SetInterRoundGap(ClampToByte(numberOr(m_interRoundGapEdit, 0))); },
            [&] { restoreNumber(m_interRoundGapEdit, meeting.GetInterRoundGap())(); });
    });
    SetOnExit(m_interRoundGapEdit,
              [=, this, &meeting] { restoreNumber(m_interRoundGapEdit, meeting.GetInterRoundGap())(); });

    // Practice
    onEdit(m_practiceRoundsEdit, [=, this, &meeting] {
        int n = numberOr(m_practiceRoundsEdit, -1);
        if (n >= 0)
            Apply(
                m_practiceRoundsEdit, [&] { meeting.SetPracticeRounds(ClampToByte(n)); },
                [&] { restoreNumber(m_practiceRoundsEdit, meeting.GetPracticeRounds())(); });
        RefreshPractice();
    });
    SetOnExit(m_practiceRoundsEdit,
              [=, this, &meeting] { restoreNumber(m_practiceRoundsEdit, meeting.GetPracticeRounds())(); });
    connect(m_practiceOverallsCombo, &QComboBox::activated, this, [this, &meeting](int index) {
        if (index < 0)
            return;
        Apply(
            m_practiceOverallsCombo,
            [&] { meeting.SetPracticeOverallType(ClampToByte(m_practiceOverallsCombo->itemData(index).toInt())); },
            [this, &meeting] { SelectByData(m_practiceOverallsCombo, meeting.GetPracticeOverallType()); });
        RefreshPractice();
    });
    onEdit(m_practiceConsecLapsEdit, [=, this, &meeting] {
        Apply(
            m_practiceConsecLapsEdit,
            [&] { meeting.SetPracticeConsecLaps(ClampToByte(numberOr(m_practiceConsecLapsEdit, 0))); },
            [&] { restoreNumber(m_practiceConsecLapsEdit, meeting.GetPracticeConsecLaps())(); });
    });
    // This action and the two after it serve twice: for putting the old value back through Apply,
    // and on leaving the field, where they turn whatever was typed into the model's own way of
    // writing it.
    auto restoreLength = [this, &meeting] {
        SetText(m_practiceRaceLenEdit, meeting.GetPracticeRaceLength().ToString());
    };
    auto restoreGap = [this, &meeting] { SetText(m_practiceRaceGapEdit, SecondsText(meeting.GetPracticeRaceGap())); };
    auto restoreLastLap = [this, &meeting] {
        SetText(m_practiceLastLapEdit, SecondsText(meeting.GetPracticeLastLap()));
    };
    // The text is parsed on each key, so half-typed durations reach the model as well. The field
    // is not rewritten meanwhile, which lets the user finish typing; the tidy form appears on
    // exit.
    onEdit(m_practiceRaceLenEdit, [=, this, &meeting] {
        Apply(
            m_practiceRaceLenEdit,
            [&] { meeting.SetPracticeRaceLength(RaceDuration(ToWindows1252(m_practiceRaceLenEdit->text()).c_str())); },
            restoreLength);
    });
    onEdit(m_practiceRaceGapEdit, [=, this, &meeting] {
        Apply(
            m_practiceRaceGapEdit,
            [&] {
                meeting.SetPracticeRaceGap(
                    ClampToWord(ParseDuration(ToWindows1252(m_practiceRaceGapEdit->text()).c_str(), 45, 0)));
            },
            restoreGap);
    });
    onEdit(m_practiceLastLapEdit, [=, this, &meeting] {
        Apply(
            m_practiceLastLapEdit,
            [&] {
                // The last lap is limited to a byte while the race gap above is limited to a word:
                // 300 fits the gap but not the last lap.
                meeting.SetPracticeLastLap(
                    ClampToByte(ParseDuration(ToWindows1252(m_practiceLastLapEdit->text()).c_str(), 0, 0)));
            },
            restoreLastLap);
    });
    // An edit also loses the focus when it is disabled or hidden, or when the whole screen is
    // hidden. The text is rewritten only if the user could still be using the field; otherwise it
    // stays as it is.
    auto exitWhenUsable = [this](QWidget* control, std::function<void()> restore) {
        SetOnExit(control, [this, control, restore] {
            if (isVisible() && control->isVisible() && control->isEnabled())
                restore();
        });
    };
    exitWhenUsable(m_practiceRaceLenEdit, restoreLength);
    exitWhenUsable(m_practiceRaceGapEdit, restoreGap);
    exitWhenUsable(m_practiceLastLapEdit, restoreLastLap);
    connect(m_practiceStartTypeCombo, &QComboBox::activated, this, [this, &meeting](int index) {
        if (index < 0)
            return;
        Apply(
            m_practiceStartTypeCombo,
            [&] { meeting.SetPracticeStartType(ClampToByte(m_practiceStartTypeCombo->itemData(index).toInt())); },
            [this, &meeting] { SelectByData(m_practiceStartTypeCombo, meeting.GetPracticeStartType()); });
    });
    // Shared by the four "From Class" boxes. When the setter throws, the message is shown and the
    // tick is read back from the model instead of merely being inverted. setChecked does not emit
    // clicked, so this does not loop, and RefreshPractice runs after success and failure alike.
    auto fromClass = [this](QCheckBox* box, std::function<void(bool)> setter, std::function<bool()> getter) {
        connect(box, &QCheckBox::clicked, this, [this, box, setter, getter](bool checked) {
            try {
                setter(checked);
            } catch (KVTException& e) {
                e.Show();
                box->setChecked(getter());
            }
            RefreshPractice();
        });
    };
    fromClass(
        m_practiceRaceLenFromQualiCheck, [&meeting](bool on) { meeting.SetPracticeRaceLengthFromClass(on); },
        [&meeting] { return meeting.GetPracticeRaceLengthFromClass(); });
    fromClass(
        m_practiceRaceGapFromQualiCheck, [&meeting](bool on) { meeting.SetPracticeRaceGapFromClass(on); },
        [&meeting] { return meeting.GetPracticeRaceGapFromClass(); });
    fromClass(
        m_practiceLastLapFromQualiCheck, [&meeting](bool on) { meeting.SetPracticeLastLapFromClass(on); },
        [&meeting] { return meeting.GetPracticeLastLapFromClass(); });
    fromClass(
        m_practiceStartTypeFromQualiCheck, [&meeting](bool on) { meeting.SetPracticeStartTypeFromClass(on); },
        [&meeting] { return meeting.GetPracticeStartTypeFromClass(); });

    // Class grids
    m_classesGrid->OnCellTextChanged = [this](int col, int row) { Guarded([&] { CommitClassCell(row, col); }); };
    // The grid reports the column first, but the commit methods take the row first, so the two
    // arguments change places here and in the line above.
    m_advancedGrid->OnCellTextChanged = [this](int col, int row) { Guarded([&] { CommitFinalLengthCell(row, col); }); };
    // The key hint while the focus is in a grid, its editor or its drop-down list.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The drop-down list is tested separately, because a popup need not be a descendant of the
        // grid. A null widget, which Qt passes when the focus enters or leaves the application,
        // counts as outside.
        auto inGrid = [](TKVTStringGrid* grid, QWidget* widget) {
            return widget && (widget == grid || grid->isAncestorOf(widget) || widget == grid->ComboBox());
        };
        MainWindowServices* main = GetMainWindowServices();
        if (!main)
            return;
        // Only a crossing of a grid's border changes the hint. From a cell to its editor both
        // widgets are inside, so no branch is taken. From class details to final lengths the
        // second branch replaces the text, and only leaving both grids reaches the third, which
        // clears it.
        if (inGrid(m_classesGrid, now) && !inGrid(m_classesGrid, old))
            main->SetHintText("Press Ctrl+Tab to move to " + Word(eRegionFinal) + " Lengths");
        else if (inGrid(m_advancedGrid, now) && !inGrid(m_advancedGrid, old))
            main->SetHintText("Press Ctrl+Tab to move to Class Details");
        else if ((inGrid(m_classesGrid, old) || inGrid(m_advancedGrid, old)) && !inGrid(m_classesGrid, now) &&
                 !inGrid(m_advancedGrid, now))
            main->SetHintText("");
    });
    // One key method serves both grids; the captured pointer tells it which of them the key
    // belongs to.
    for (TKVTStringGrid* grid : {m_classesGrid, m_advancedGrid})
        SetGridKeyHandler(grid, [this, grid](QKeyEvent* event) { return ClassesGridKeyPress(grid, event); });
    // The bars are tied in both directions, as the hidden one still moves when the keyboard or
    // wheel scrolls its grid. This cannot circle for ever: if one moves to 5, it sets the other to
    // 5, whose signal sets the first to 5 again, and an unchanged value emits nothing.
    connect(m_classesGrid->verticalScrollBar(), &QScrollBar::valueChanged, m_advancedGrid->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_advancedGrid->verticalScrollBar(), &QScrollBar::valueChanged, m_classesGrid->verticalScrollBar(),
            &QScrollBar::setValue);

    // Files and Live Results
    connect(m_selectArchiveBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SelectArchiveBtnClick(); }); });
    connect(m_selectChampBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SelectChampBtnClick(); }); });
    // Qt does not support exceptions leaving a slot, so the button handlers, like the grid commits
    // above, are run through Guarded instead of being connected directly.
    connect(m_connectBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { ConnectMeetingToVantorBtnClick(); }); });
    connect(m_disconnectBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { DisconnectFromVantorBtnClick(); }); });
    connect(m_clearCodeBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { ClearVantorMeetingCodeBtnClick(); }); });
}
