/*
 * Shows the personal best store on two tabs and runs the commands that change, print, broadcast or
 * export it. Refresh reloads the combo boxes and the class and meeting grids, then the chosen
 * track and class fill the best results, and the current row there fills that driver's results.
 * Each grid row carries its record's id as the object of column 0, and the delete commands for
 * classes, meetings and results work from that id. Commands that alter the store change it in
 * memory first, then save it and update the grids through SaveStoreThen. Widgets are touched on
 * the GUI thread only, which the fill methods and button handlers assert.
 */
#include "Frames/PersonalBestFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MergePersonalBestForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Frames/DocumentChoosers.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/DataFolder.h"
#include "Platform/MessageBoxService.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

TPersonalBestScr* PersonalBestScr = nullptr;

namespace {
const char* const cCannotBeUndone = "This cannot be undone. Are you sure?";

// Also fails when there is no visual thread at all, since the pointer is tested before it is used.
void AssertGuiThread()
{
    AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                "pVisualThread && pVisualThread->AmOnVisualThread()", "PersonalBestFrame", __LINE__, "");
}

// Builds the layout that the rest of the screen relies on: row 0 holds the headings and data
// starts at row 1, so even an empty grid has two rows. Columns are given as heading and width
// pairs, in display order.
TKVTStringGrid* MakeGrid(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> columns)
{
    auto* grid = new TKVTStringGrid(parent, name);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetColCount(static_cast<int>(columns.size()));
    grid->SetRowCount(2);
    int col = 0;
    for (const auto& [heading, width] : columns) {
        grid->SetCell(col, 0, heading);
        grid->SetColWidth(col, width);
        ++col;
    }
    grid->SetRowSelect(true);
    grid->SetEditing(false);
    grid->Data().HideSelection = false;
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The widths were measured for a smaller font: a column is widened to show its heading, a
    // whole result ("99 / 9999.99") and a whole date, so no digit is cut off.
    const QFontMetrics metrics(grid->font());
    for (int c = 0; c < grid->ColCount(); ++c) {
        int needed = metrics.horizontalAdvance(QString::fromStdString(grid->Cell(c, 0))) + 12;
        // The extra width is chosen by heading text, so renaming "Best Time" or "Date" in a
        // MakeGrid call also drops the widening for its values.
        if (grid->Cell(c, 0) == "Best Time")
            needed = std::max(needed, metrics.horizontalAdvance("99 / 9999.99") + 8);
        else if (grid->Cell(c, 0) == "Date")
            needed = std::max(needed, metrics.horizontalAdvance("00/00/0000") + 8);
        // A column only ever grows here: a width of 64 stays 64 if 50 is needed and becomes 78 if
        // 78 is needed.
        grid->SetColWidth(c, std::max(grid->ColWidth(c), needed));
    }
    FitGridWidth(grid);
    // Taken after FitGridWidth so that it builds on the final width; the added scroll bar width
    // keeps the columns in view when the bar appears.
    grid->setMinimumWidth(grid->width() + grid->verticalScrollBar()->sizeHint().width());
    return grid;
}

// One empty data row whose item object names nothing.
void ResetToOneEmptyRow(TKVTStringGrid* grid)
{
    grid->SetRowCount(2);
    grid->ClearRow(1);
    // Record ids are stored in this object, so -1 marks the row as a placeholder and
    // CurrentDataRow turns it down.
    grid->Data().SetObject(0, 1, -1);
    ClearGridSelection(grid);
}

// The row a delete command may act on, or -1. The heading row, a row past the end and the empty
// placeholder row are all refused, so callers need only test for a negative result.
int CurrentDataRow(const TKVTStringGrid* grid)
{
    int row = grid->Row();
    if (row < 1 || row >= grid->RowCount() || grid->Data().Object(0, row) < 0)
        return -1;
    return row;
}

std::string ResultText(const BasicResult& result)
{
    char text[cResultTextSize] = {};
    result.Format(text);
    return text;
}

std::string FastestLapText(const BasicResult& result)
{
    char text[32] = {};
    FormatFixedPoint(text, static_cast<int>(result.GetFastestLap()), 2, 2);
    return text;
}
} // namespace

// Builds the tool bar and both tabs and wires up their signals, but loads no data: the combo boxes
// and grids stay empty until ActivateScreen calls Refresh.
TPersonalBestScr::TPersonalBestScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("PersonalBestScr");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    ToolBarRow row(this, {.minimumWidth = 80, .image = QColor(60, 160, 90)});
    m_toolBar = row.GetWidget();
    row.AddTools({
        Tool("AddResultsBtn", "Add Results", "Adds Personal Best times using current Meeting results",
             [this] { AddResultsBtnClick(); }),
        ToolSeparator(),
        Tool("PrintBtn", "Print", "Prints all Personal Best times", [this] { PrintBtnClick(); }),
        Tool("BroadcastBtn", "Broadcast", "Broadcast the PBs to Vantor, under the current meeting",
             [this] { BroadcastBtnClick(); }),
        Tool("SaveAsHtmlBtn", "Save As Web", "Save all Personal Best times as HTML", [this] { SaveAsHtmlBtnClick(); }),
    });
    outer->addWidget(m_toolBar);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl");
    outer->addWidget(m_pages, 1);
    auto label = [](const char* name, const char* caption, QWidget* parent) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(name);
        return l;
    };
    auto button = [this](const char* name, const char* caption, QWidget* parent, std::function<void()> click) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        // The handler is copied into the connection, so it outlives this call. Clicks run through
        // Guarded, which is therefore where an exception rethrown by SaveStoreThen arrives.
        connect(b, &QPushButton::clicked, this, [click] { Guarded(click); });
        return b;
    };

    auto* results = new QWidget(m_pages);
    results->setObjectName("ResultsTab");
    auto* resultsLayout = new QGridLayout(results);
    m_trackCombo = new QComboBox(results);
    m_trackCombo->setObjectName("ResultTrackCombo");
    m_trackCombo->setMaxVisibleItems(10);
    m_trackCombo->setMinimumWidth(160);
    m_classCombo = new QComboBox(results);
    m_classCombo->setObjectName("ResultClassCombo");
    m_classCombo->setMaxVisibleItems(12);
    m_classCombo->setMinimumWidth(160);
    m_bestResultGrid = MakeGrid(results, "BestResultGrid", {{"Driver", 119}, {"Best Time", 64}, {"Best Lap", 49}});
    m_driverResultGrid =
        MakeGrid(results, "DriverResultGrid", {{"Date", 65}, {"Meeting", 157}, {"Best Time", 64}, {"Best Lap", 48}});
    auto* choice = new QHBoxLayout;
    choice->addWidget(label("TrackLabel", "Track:", results));
    choice->addWidget(m_trackCombo);
    choice->addSpacing(12);
    choice->addWidget(label("ClassLabel", "Class:", results));
    choice->addWidget(m_classCombo);
    choice->addStretch();
    resultsLayout->addLayout(choice, 0, 0, 1, 2);
    resultsLayout->addWidget(label("BestResultsLabel", "Best Results:", results), 1, 0);
    resultsLayout->addWidget(label("DriverResultsLabel", "Drivers Results:", results), 1, 1);
    resultsLayout->addWidget(m_bestResultGrid, 2, 0, Qt::AlignLeft);
    resultsLayout->addWidget(m_driverResultGrid, 2, 1, Qt::AlignLeft);
    auto* driverButtons = new QHBoxLayout;
    driverButtons->addWidget(
        button("DeleteDriverBtn", "Remove Driver From PBs", results, [this] { DeleteDriverBtnClick(); }));
    driverButtons->addWidget(
        button("MergeDriversBtn", "Merge Drivers...", results, [this] { MergeDriversBtnClick(); }));
    driverButtons->addStretch();
    resultsLayout->addLayout(driverButtons, 3, 0);
    auto* resultButtons = new QHBoxLayout;
    resultButtons->addWidget(button("DeleteResultBtn", "Delete Result", results, [this] { DeleteResultBtnClick(); }));
    resultButtons->addStretch();
    resultsLayout->addLayout(resultButtons, 3, 1);
    // The grid row takes the spare height. Column 2 holds nothing and takes the spare width, so
    // the two grids stay side by side at the left.
    resultsLayout->setRowStretch(2, 1);
    resultsLayout->setColumnStretch(2, 1);
    m_pages->addTab(results, "Results");

    auto* overview = new QWidget(m_pages);
    overview->setObjectName("OverviewTab");
    auto* overviewLayout = new QGridLayout(overview);
    m_classGrid = MakeGrid(overview, "ClassGrid", {{"Class Name", 147}});
    m_meetingGrid = MakeGrid(overview, "MeetingGrid", {{"Date", 70}, {"Description", 267}});
    overviewLayout->addWidget(label("ClassesLabel", "PB Classes:", overview), 0, 0);
    overviewLayout->addWidget(label("MeetingsLabel", "PB Meetings:", overview), 0, 1);
    overviewLayout->addWidget(m_classGrid, 1, 0, Qt::AlignLeft);
    overviewLayout->addWidget(m_meetingGrid, 1, 1, Qt::AlignLeft);
    auto* classButtons = new QHBoxLayout;
    classButtons->addWidget(
        button("DeleteClassBtn", "Remove Class From PBs", overview, [this] { DeleteClassBtnClick(); }));
    classButtons->addWidget(
        button("MergeClassesBtn", "Merge Classes...", overview, [this] { MergeClassesBtnClick(); }));
    classButtons->addStretch();
    overviewLayout->addLayout(classButtons, 2, 0);
    auto* meetingButtons = new QHBoxLayout;
    meetingButtons->addWidget(
        button("DeleteMeetingBtn", "Remove Meeting From PBs", overview, [this] { DeleteMeetingBtnClick(); }));
    meetingButtons->addStretch();
    overviewLayout->addLayout(meetingButtons, 2, 1);
    overviewLayout->setRowStretch(1, 1);
    overviewLayout->setColumnStretch(2, 1);
    m_pages->addTab(overview, "Overview");
    m_pages->setCurrentIndex(0);

    // activated fires for a choice made by the user and not for setCurrentIndex, which is why
    // Refresh has to call FillBestResults itself.
    connect(m_trackCombo, &QComboBox::activated, this, [this] { Guarded([this] { FillBestResults(); }); });
    connect(m_classCombo, &QComboBox::activated, this, [this] { Guarded([this] { FillBestResults(); }); });
    // Follows the current row however it moves, by mouse or keyboard. The model counts its rows
    // differently from the grid, so the index goes through ToGridRow before it is used.
    connect(m_bestResultGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    Guarded([&] { FillDriverResults(m_bestResultGrid->ToGridRow(current.row())); });
            });
    // The tools stay disabled until the screen is activated.
    m_toolBar->setEnabled(false);
}

// The store is read again on each activation, so results added while another screen was showing
// appear. It also puts the choice back to the first track and class.
void TPersonalBestScr::ActivateScreen()
{
    m_toolBar->setEnabled(true);
    Refresh();
}

// Only the tool bar is switched off; the grids keep their contents until the next Refresh.
void TPersonalBestScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

// A combo box without items has index -1, as the class box does while the store holds no classes.
// The result methods check this before they read currentData, which would otherwise convert to 0
// and pass for a real track or class.
bool TPersonalBestScr::TrackAndClassChosen() const
{
    return m_trackCombo->currentIndex() >= 0 && m_classCombo->currentIndex() >= 0;
}

// Rebuilds everything from the store. The combo boxes must be filled and given a current item
// before FillBestResults runs, because it takes the track and class from them.
void TPersonalBestScr::Refresh()
{
    AssertGuiThread();
    const CPersonalBestManager& store = GetPersonalBestManager();
    // Both blockers last until the method returns, so clearing and refilling the boxes stays
    // silent and the results are filled once, by the call at the end.
    QSignalBlocker trackBlocker(m_trackCombo);
    QSignalBlocker classBlocker(m_classCombo);
    m_trackCombo->clear();
    m_classCombo->clear();
    for (int track = 0; track < cMaxPersonalBestTracks; ++track) {
        TrackInfo info{};
        Settings::Get().GetTrack(track, info);
        // strnlen keeps the read inside the array when a name fills it without a terminator. The
        // track number goes in as item data, which is what the result queries use.
        m_trackCombo->addItem(FromWindows1252(std::string(info.name, strnlen(info.name, sizeof(info.name)))), track);
    }

    // The store may grow on another thread meanwhile: each record is read once, by index.
    std::vector<CPersonalBestClass> classes;
    // The count is asked for on every pass and an index without a record is skipped. The copies in
    // the vector then fix the number of rows, so a record added later cannot upset the grid while
    // it is filled.
    for (size_t i = 0; i < store.GetClassCount(); ++i)
        if (auto record = store.GetClassAt(i))
            classes.push_back(*record);
    ResetToOneEmptyRow(m_classGrid);
    // Three classes need four rows, the heading and rows 1 to 3; no classes still leaves two, with
    // row 1 as the placeholder.
    m_classGrid->SetRowCount(std::max<int>(2, static_cast<int>(classes.size()) + 1));
    for (size_t i = 0; i < classes.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        m_classGrid->SetCell(0, row, classes[i].GetName());
        // The same id goes to the grid row and to the combo item: deleting a class uses the first,
        // looking up results the second.
        m_classGrid->Data().SetObject(0, row, classes[i].GetId());
        m_classCombo->addItem(FromWindows1252(classes[i].GetName()), classes[i].GetId());
    }

    std::vector<CPersonalBestMeeting> meetings;
    for (size_t i = 0; i < store.GetMeetingCount(); ++i)
        if (auto record = store.GetMeetingAt(i))
            meetings.push_back(*record);
    ResetToOneEmptyRow(m_meetingGrid);
    m_meetingGrid->SetRowCount(std::max<int>(2, static_cast<int>(meetings.size()) + 1));
    for (size_t i = 0; i < meetings.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        m_meetingGrid->SetCell(0, row, meetings[i].GetDate());
        m_meetingGrid->SetCell(1, row, meetings[i].GetDescription());
        m_meetingGrid->Data().SetObject(0, row, meetings[i].GetId());
    }

    // An empty box is set to -1, and FillBestResults then leaves both result grids blank.
    m_trackCombo->setCurrentIndex(m_trackCombo->count() > 0 ? 0 : -1);
    m_classCombo->setCurrentIndex(m_classCombo->count() > 0 ? 0 : -1);
    FillBestResults();
}

void TPersonalBestScr::FillBestResults()
{
    AssertGuiThread();
    // Both grids are emptied before the check, so no results of an earlier choice remain when
    // nothing is chosen now.
    ResetToOneEmptyRow(m_bestResultGrid);
    ResetToOneEmptyRow(m_driverResultGrid);
    if (!TrackAndClassChosen())
        return;
    std::vector<PersonalBestResultRef> results;
    GetPersonalBestManager().GetBestResults(static_cast<uint8_t>(m_trackCombo->currentData().toInt()),
                                            static_cast<uint16_t>(m_classCombo->currentData().toInt()), results);
    {
        // Resizing the grid and moving its current cell would otherwise fire currentChanged and
        // run FillDriverResults against a half-filled grid.
        QSignalBlocker blocker(m_bestResultGrid->selectionModel());
        m_bestResultGrid->SetRowCount(std::max<int>(2, static_cast<int>(results.size()) + 1));
        for (size_t i = 0; i < results.size(); ++i) {
            int row = static_cast<int>(i) + 1;
            m_bestResultGrid->SetCell(0, row, results[i]->GetDriverName());
            m_bestResultGrid->SetCell(1, row, ResultText(*results[i]));
            m_bestResultGrid->SetCell(2, row, FastestLapText(*results[i]));
            m_bestResultGrid->Data().SetObject(0, row, static_cast<intptr_t>(results[i]->GetId()));
        }
        // No driver is current after a fill. With the view's index invalid, the first click on any
        // row, row 1 included, counts as a change and loads that driver's results.
        m_bestResultGrid->Data().SetCurrent(0, 0);
        m_bestResultGrid->setCurrentIndex(QModelIndex());
    }
    ClearGridSelection(m_bestResultGrid);
}

// Shows the results of the driver named in the given row of the best results grid. The lookup goes
// by name, track and class, not by the id stored in the row. A heading or negative row returns
// early and leaves the grid as it was.
void TPersonalBestScr::FillDriverResults(int row)
{
    AssertGuiThread();
    if (row < 1 || !TrackAndClassChosen())
        return;
    const std::string driver = m_bestResultGrid->Cell(0, row);
    // Emptied before the name is tested, so moving to the blank placeholder row also clears the
    // previous driver's results.
    ResetToOneEmptyRow(m_driverResultGrid);
    if (driver.empty())
        return;
    const CPersonalBestManager& store = GetPersonalBestManager();
    std::vector<PersonalBestResultRef> results;
    store.GetDriverResults(driver.c_str(), static_cast<uint8_t>(m_trackCombo->currentData().toInt()),
                           static_cast<uint16_t>(m_classCombo->currentData().toInt()), results);
    m_driverResultGrid->SetRowCount(std::max<int>(2, static_cast<int>(results.size()) + 1));
    for (size_t i = 0; i < results.size(); ++i) {
        int r = static_cast<int>(i) + 1;
        // A result holds only its meeting's id, so date and description are looked up for each
        // one. If the meeting is not found, the assertion reports it and that row is left
        // unfilled; the other rows keep their places because r comes from i.
        auto meeting = store.GetMeeting(results[i]->GetMeetingId());
        if (!AssertCheck(meeting.has_value(), "pMeeting != NULL", "PersonalBestFrame", __LINE__, ""))
            continue;
        m_driverResultGrid->Data().SetObject(0, r, static_cast<intptr_t>(results[i]->GetId()));
        m_driverResultGrid->SetCell(0, r, meeting->GetDate());
        m_driverResultGrid->SetCell(1, r, meeting->GetDescription());
        m_driverResultGrid->SetCell(2, r, ResultText(*results[i]));
        m_driverResultGrid->SetCell(3, r, FastestLapText(*results[i]));
    }
}

void TPersonalBestScr::SaveStore()
{
    GetPersonalBestManager().Save(Settings::Get().GetPersonalBestFile());
}

// Every command that alters the store ends here. The update passed in is either a full Refresh or
// the removal of a single row, and it must not depend on the file having been written.
void TPersonalBestScr::SaveStoreThen(const std::function<void()>& update)
{
    // The change is in memory whether or not the file was written: the grids show it, then a
    // failed save is reported (the next successful save writes it).
    std::exception_ptr failure;
    try {
        SaveStore();
    } catch (KVTException&) {
        // Only a KVTException is held back until the grids are updated. Any other exception leaves
        // at once and the update does not run.
        failure = std::current_exception();
    }
    update();
    if (failure)
        std::rethrow_exception(failure);
}

// True only for an explicit Yes; any other answer counts as a refusal, and the callers return
// before touching the store.
bool TPersonalBestScr::AskSure(const std::string& text)
{
    return ShowMessageBox({text + "\n\n" + cCannotBeUndone, "Are You Sure?", MessageBoxIcon::Question,
                           MessageBoxButtons::YesNo, IDYES}) == IDYES;
}

// Takes the current row out of the grid without reloading it. The row is not checked here, so
// callers first make sure through CurrentDataRow that it is a data row.
void TPersonalBestScr::RemoveCurrentRow(TKVTStringGrid* grid)
{
    const int row = grid->Row();
    if (grid->RowCount() > 2) {
        grid->DeleteRow(row);
        // The record below moves up into the freed row and becomes current. If the last one went,
        // the row above does: deleting row 3 of a four-row grid leaves three rows, and min(3, 2)
        // gives 2.
        int next = std::min(row, grid->RowCount() - 1);
        grid->SetCurrentCell(0, next);
        grid->SetSelection(TGridRect{0, next, grid->ColCount() - 1, next});
    } else {
        // The only data row is blanked instead of deleted, which keeps the heading plus one row
        // that the other methods expect.
        grid->ClearRow(1);
        grid->Data().SetObject(0, 1, -1);
    }
}

// ---- Commands ------------------------------------------------------------------------------

void TPersonalBestScr::AddResultsBtnClick()
{
    AssertGuiThread();
    Meeting& meeting = GetMeeting();
    TrackInfo track{};
    // Whether finals count is a setting of the track the meeting is held at, not of the track
    // chosen in the combo box.
    Settings::Get().GetTrack(meeting.GetTrackNumber(), track);
    GetPersonalBestManager().AddMeetingResults(GetArchive(), meeting, track.countFinalsForPbs != 0);
    // If saving fails, the grids are still refreshed, but the rethrown exception skips the success
    // message below.
    SaveStoreThen([this] { Refresh(); });
    ShowMessageBox(
        {"Results added from current meeting", "Success", MessageBoxIcon::Information, MessageBoxButtons::Ok, IDOK});
}

void TPersonalBestScr::DeleteClassBtnClick()
{
    AssertGuiThread();
    int row = CurrentDataRow(m_classGrid);
    if (row < 0)
        return;
    if (!AskSure("This will delete all Personal Best times for '" + m_classGrid->Cell(0, row) + "'"))
        return;
    // The id comes from the row's object, so it does not matter where the class stands in the
    // grid. A full Refresh follows because the class must also leave the combo box and its results
    // the other tab.
    GetPersonalBestManager().DeleteClass(static_cast<uint16_t>(m_classGrid->Data().Object(0, row)));
    SaveStoreThen([this] { Refresh(); });
}

void TPersonalBestScr::DeleteMeetingBtnClick()
{
    AssertGuiThread();
    int row = CurrentDataRow(m_meetingGrid);
    if (row < 0)
        return;
    // Column 1 is the description; column 0 holds the date and, as its object, the meeting's id.
    if (!AskSure("This will delete all Personal Best times for '" + m_meetingGrid->Cell(1, row) + "'"))
        return;
    GetPersonalBestManager().DeleteMeeting(static_cast<uint16_t>(m_meetingGrid->Data().Object(0, row)));
    SaveStoreThen([this] { Refresh(); });
}

void TPersonalBestScr::DeleteResultBtnClick()
{
    AssertGuiThread();
    int row = CurrentDataRow(m_driverResultGrid);
    if (row < 0)
        return;
    if (!AskSure("This will delete the selected result."))
        return;
    GetPersonalBestManager().DeleteResult(static_cast<uint32_t>(m_driverResultGrid->Data().Object(0, row)));
    // Removing just this row keeps the chosen track, class and driver, whereas Refresh would go
    // back to the first track and class.
    SaveStoreThen([this] { RemoveCurrentRow(m_driverResultGrid); });
}

void TPersonalBestScr::DeleteDriverBtnClick()
{
    AssertGuiThread();
    int row = CurrentDataRow(m_bestResultGrid);
    if (row < 0 || !TrackAndClassChosen())
        return;
    // Copied out of the grid because the name is needed for both the question and the deletion. It
    // is the key here: the row's id stands for one result, while this removes all of the driver's
    // results for the chosen track and class.
    const std::string driver = m_bestResultGrid->Cell(0, row);
    if (!AskSure("This will delete Personal Best times for '" + driver + "' (for this track and class)"))
        return;
    GetPersonalBestManager().DeleteDriverResults(driver.c_str(),
                                                 static_cast<uint8_t>(m_trackCombo->currentData().toInt()),
                                                 static_cast<uint16_t>(m_classCombo->currentData().toInt()));
    SaveStoreThen([this] {
        RemoveCurrentRow(m_bestResultGrid);
        // The next driver can move into the same row number, so a change of current row cannot be
        // relied on to reload the results. After the last driver is removed, the row's name is
        // blank and this call empties the grid.
        FillDriverResults(m_bestResultGrid->Row());
    });
}

void TPersonalBestScr::MergeDriversBtnClick()
{
    AssertGuiThread();
    // This handler changes nothing in the store itself. Any answer but mrOk returns without saving
    // or refreshing.
    if (ExecModal(PROGRAM_DIALOG(MergePersonalBestDriversDlg)) != mrOk)
        return;
    SaveStoreThen([this] { Refresh(); });
}

void TPersonalBestScr::MergeClassesBtnClick()
{
    AssertGuiThread();
    if (ExecModal(PROGRAM_DIALOG(MergePersonalBestClassDlg)) != mrOk)
        return;
    SaveStoreThen([this] { Refresh(); });
}

void TPersonalBestScr::PrintBtnClick()
{
    AssertGuiThread();
    // Printing, broadcasting and saving as a web page share one Output call and differ in the
    // destination they pass. Only the web page needs a file name, so it is empty here.
    GetPersonalBestManager().Output(OutputDestination(ePrinterOutput, "", 1));
}

void TPersonalBestScr::BroadcastBtnClick()
{
    AssertGuiThread();
    GetPersonalBestManager().Output(OutputDestination(eBroadcastOutput, "", 1));
}

void TPersonalBestScr::SaveAsHtmlBtnClick()
{
    AssertGuiThread();
    // The dialog starts in the web folder with a name taken from the personal best file. If it
    // returns no path, nothing is written; otherwise the path lives until Output returns, so the
    // pointer passed on stays valid.
    if (auto path = AskOutputFile("Save As Web", cWebPageFilters, "htm", Settings::Get().GetWebFolder(),
                                  DocumentBaseName(Settings::Get().GetPersonalBestFile())))
        GetPersonalBestManager().Output(OutputDestination(eHtmlFileOutput, path->c_str(), 1));
}
