/*
 * Draws the Meeting screen from the model and takes grid edits back into it. RefreshAll first
 * switches the controls on or off as a whole, then runs the part refreshes, which narrow that
 * state and fill in the values, so this order matters. Edits go the other way: the Commit methods
 * read a cell, call the model's setter and show a refusal, after which the class settings are
 * redrawn. In both grids class c stands on row c + 1. Several boxes have their signals blocked
 * while they are filled, so that drawing them is not taken for an edit.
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

// ---- Activation and refresh ---------------------------------------------------------------

void TMeetingScr::ActivateScreen()
{
    m_toolBar->setEnabled(true);
    // The layout has moved the Save button since it was greyed: greying again re-places the
    // grey caption and keeps the stored handler.
    if (m_saveBtn->IsGreyed())
        m_saveBtn->Grey();
    // Comes before RefreshAll because it refills the combo boxes, and RefreshAll then selects the
    // meeting's values in them.
    UpdateRegionTexts();
    RefreshAll();
    m_classesGrid->scrollToTop();
    m_advancedGrid->scrollToTop();
}

void TMeetingScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

void TMeetingScr::UpdateRegionTexts()
{
    std::string meeting = Word(eRegionMeeting);
    m_newBtn->setToolTip(Q("Creates a new " + meeting));
    m_loadBtn->setToolTip(Q("Loads an existing " + meeting + " from a file"));
    m_saveBtn->setToolTip(Q("Saves the current " + meeting));
    m_saveMenuItem->setToolTip(Q("Saves the current " + meeting));
    m_templateBtn->setToolTip(Q("Creates a new " + meeting + " using an existing Template"));
    m_connectBtn->setText(Q("Broadcast " + meeting));
    // Item data and position agree in this box, 0 to 3, and RefreshQualifying relies on it by
    // using the type as the index. Keep the order when adding an entry.
    FillByData(m_qualResultsBox,
               {{Word(eRegionFtq), 0}, {Word(eRegionRoundByRound), 1}, {"Fastest Lap", 2}, {"Consecutive Laps", 3}});
    // Value 1 is not offered for practice, so position and data differ: "Fastest Lap" has data 2
    // but stands at index 1. This box must be selected by data.
    FillByData(m_practiceOverallsCombo, {{Word(eRegionFtq), 0}, {"Fastest Lap", 2}, {"Consecutive Laps", 3}});
    FillByData(m_practiceStartTypeCombo, {{Word(eRegionStagger), 0}, {Word(eRegionGrid), 1}, {"Rolling", 2}});
    m_finalsGroup->setTitle(Q(Word(eRegionFinals)));
    m_advancedLabel->setText(Q(Word(eRegionFinal) + " Lengths:"));
    // Cells are addressed column first, then row. These four go into row 0, above the class rows.
    m_advancedGrid->SetCell(0, 0, "A " + Word(eRegionFinal));
    m_advancedGrid->SetCell(1, 0, "B " + Word(eRegionFinal));
    m_advancedGrid->SetCell(2, 0, "C " + Word(eRegionFinal));
    m_advancedGrid->SetCell(3, 0, "D-Z");
    m_advancedGrid->Refresh();
}

// The controls that follow whether a meeting is loaded. The new, load, template and Save All
// buttons are left out, so they stay usable without a meeting. The qualifying and finals fields
// with rules of their own are left out too; DisableControls names them itself.
std::vector<QWidget*> TMeetingScr::DetailControls() const
{
    std::vector<QWidget*> controls = {m_datePicker,
                                      m_descriptionEdit,
                                      m_qualRoundsEdit,
                                      m_finalRoundsEdit,
                                      m_interRoundGapEdit,
                                      m_trackCombo,
                                      m_rulesTypeCombo,
                                      m_practiceRoundsEdit,
                                      m_practiceOverallsCombo,
                                      m_practiceConsecLapsEdit,
                                      m_practiceRaceLenEdit,
                                      m_practiceRaceGapEdit,
                                      m_practiceLastLapEdit,
                                      m_practiceStartTypeCombo,
                                      m_practiceRaceLenFromQualiCheck,
                                      m_practiceRaceGapFromQualiCheck,
                                      m_practiceLastLapFromQualiCheck,
                                      m_practiceStartTypeFromQualiCheck,
                                      m_archiveFileEdit,
                                      m_champFileEdit,
                                      m_selectArchiveBtn,
                                      m_selectChampBtn,
                                      m_saveBtn,
                                      m_importCsvBtn,
                                      m_timetableBtn,
                                      m_connectBtn,
                                      m_disconnectBtn,
                                      m_vantorStatusStatic,
                                      m_clearCodeBtn};
    for (QLabel* label : m_labels)
        controls.push_back(label);
    return controls;
}

void TMeetingScr::EnableControls()
{
    for (QWidget* control : DetailControls()) {
        // These labels belong to fields whose state depends on the rounds and the qualifying type.
        // RefreshQualifying and RefreshFinals set label and field together, so enabling the labels
        // here would put them out of step.
        if (control == m_qualResultsLabel || control == m_qualData1Label || control == m_finalCountRoundsLabel ||
            control == m_finalTieBreakLabel)
            continue;
        SetEnabledAll({control}, true);
    }
    m_classesGrid->Enable();
    m_advancedGrid->Enable();
    // The focus goes to the description only on a visible screen. RefreshAll calls this method, so
    // each full redraw with a loaded meeting moves the focus there.
    if (isVisible())
        m_descriptionEdit->setFocus();
}

void TMeetingScr::DisableControls()
{
    for (QWidget* control : DetailControls())
        SetEnabledAll({control}, false);
    // Not part of DetailControls, because EnableControls must not switch them on regardless of the
    // rules; without a meeting they have to go off like the rest.
    SetEnabledAll(
        {m_qualResultsBox, m_qualCountRoundsEdit, m_qualConsecLapsEdit, m_finalCountRoundsEdit, m_finalTieBreakBox},
        false);
    m_classesGrid->Disable();
    m_advancedGrid->Disable();
}

// Redraws everything from the meeting, and does nothing while the screen is hidden. Callers may
// therefore use it freely after a model change, but must not count on a hidden screen, or the
// window caption, being up to date.
void TMeetingScr::RefreshAll()
{
    if (!isVisible())
        return;
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    Meeting& meeting = GetMeeting();
    // Must precede the part refreshes below. EnableControls switches on, for example, both the
    // connect and the disconnect button, and UpdateBroadcastGroup at the end then leaves only the
    // right one enabled.
    if (meeting.IsLoaded())
        EnableControls();
    else
        DisableControls();
    if (MainWindowServices* main = GetMainWindowServices())
        main->SetWindowCaption(meeting.GetDescription());
    {
        // Keeps setDate from emitting dateChanged, so that showing the date does not count as an
        // edit of it.
        QSignalBlocker blocker(m_datePicker);
        m_datePicker->setDisplayFormat(QString::fromStdString(ToQtDateFormat(GetShortDateFormat())));
        int day = 0, month = 0, year = 0;
        QDate date = QDate::currentDate();
        // Today stands in when the text cannot be read or names no real day: day 31 of month 2
        // reads as numbers, but QDate finds it invalid. Only the picker shows today; the meeting's
        // own date is not touched here.
        if (ReadMeetingDate(meeting.GetDate(), GetShortDateFormat(), day, month, year) &&
            QDate(year, month, day).isValid())
            date = QDate(year, month, day);
        m_datePicker->setDate(date);
    }
    m_descriptionEdit->setText(Q(meeting.GetDescription()));
    m_qualRoundsEdit->setText(QString::number(meeting.GetQualifyingRounds()));
    m_finalRoundsEdit->setText(QString::number(meeting.GetFinalRounds()));
    m_interRoundGapEdit->setText(QString::number(meeting.GetInterRoundGap()));
    RefreshArchiveFile();
    RefreshChampFile();
    RefreshPractice();
    RefreshQualifying();
    RefreshFinals();
    RefreshClasses();
    RefreshTracks();
    RefreshRulesTypes();
    UpdateBroadcastGroup();
}

// Shows the archive's file name without its extension, a note for a loaded archive that has no
// file yet, or nothing. It also fills the class name column, since those names belong to the
// archive and not to the meeting's class records.
void TMeetingScr::RefreshArchiveFile()
{
    const Meeting& meeting = GetMeeting();
    const Archive& archive = GetArchive();
    std::string text;
    if (meeting.HasArchiveFile())
        text = RemoveFileExtension(meeting.GetArchiveFile());
    else if (meeting.IsLoaded() && archive.IsLoaded() && !archive.HasFileName())
        text = "[New Archive - Unsaved]";
    m_archiveFileEdit->setText(QFile::decodeName(text.c_str()));
    for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
        // A null name gives an empty cell, so a name from an earlier archive does not stay on the
        // row.
        const char* name = archive.GetClassName(c);
        m_classesGrid->SetCell(0, c + 1, name ? name : "");
    }
}

void TMeetingScr::RefreshChampFile()
{
    const Meeting& meeting = GetMeeting();
    const Championship& championship = GetChampionship();
    std::string text;
    if (meeting.HasChampionshipFile())
        text = RemoveFileExtension(meeting.GetChampionshipFile());
    else if (meeting.IsLoaded() && championship.IsLoaded() && !championship.HasFileName())
        text = "[New Championship - Unsaved]";
    m_champFileEdit->setText(QFile::decodeName(text.c_str()));
}

// Works out which practice controls are usable, then fills in all values, including those of
// disabled controls, so that a disabled field still shows what the meeting holds.
void TMeetingScr::RefreshPractice()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    const Meeting& meeting = GetMeeting();
    PracticeControlStates states =
        GetPracticeControlStates(meeting.HasPracticeRounds() && meeting.IsLoaded(), meeting.GetPracticeOverallType(),
                                 meeting.GetPracticeRaceLengthFromClass(), meeting.GetPracticeRaceGapFromClass(),
                                 meeting.GetPracticeLastLapFromClass(), meeting.GetPracticeStartTypeFromClass());
    SetEnabledAll({m_practiceOverallsCombo, m_practiceOverallsLabel, m_practiceRaceLenFromQualiCheck,
                   m_practiceRaceGapFromQualiCheck, m_practiceLastLapFromQualiCheck, m_practiceStartTypeFromQualiCheck,
                   m_practiceRaceLenLabel, m_practiceRaceGapLabel, m_practiceLastLapLabel, m_practiceStartTypeLabel},
                  states.overalls);
    SetEnabledAll({m_practiceBestLabel, m_practiceLapsLabel, m_practiceConsecLapsEdit}, states.consecLaps);
    SetEnabledAll({m_practiceRaceLenEdit}, states.raceLength);
    SetEnabledAll({m_practiceRaceGapEdit}, states.raceGap);
    SetEnabledAll({m_practiceLastLapEdit}, states.lastLap);
    SetEnabledAll({m_practiceStartTypeCombo}, states.startType);

    m_practiceRoundsEdit->setText(QString::number(meeting.GetPracticeRounds()));
    m_practiceConsecLapsEdit->setText(QString::number(meeting.GetPracticeConsecLaps()));
    SetText(m_practiceRaceLenEdit, meeting.GetPracticeRaceLength().ToString());
    SetText(m_practiceRaceGapEdit, SecondsText(meeting.GetPracticeRaceGap()));
    SetText(m_practiceLastLapEdit, SecondsText(meeting.GetPracticeLastLap()));
    // Selected by item data, since this list skips value 1 and an index taken from the type would
    // point at the wrong entry.
    SelectByData(m_practiceOverallsCombo, meeting.GetPracticeOverallType());
    SelectByData(m_practiceStartTypeCombo, meeting.GetPracticeStartType());
    m_practiceRaceLenFromQualiCheck->setChecked(meeting.GetPracticeRaceLengthFromClass());
    m_practiceRaceGapFromQualiCheck->setChecked(meeting.GetPracticeRaceGapFromClass());
    m_practiceLastLapFromQualiCheck->setChecked(meeting.GetPracticeLastLapFromClass());
    m_practiceStartTypeFromQualiCheck->setChecked(meeting.GetPracticeStartTypeFromClass());
}

// One label serves two edits, of which the rules show one at a time: consecutive laps or counted
// rounds. When the rules ask for neither, the edit and label text last shown stay, and only the
// enabled state changes.
void TMeetingScr::RefreshQualifying()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    const Meeting& meeting = GetMeeting();
    QualifyingControlStates states =
        GetQualifyingControlStates(meeting.HasQualifyingRounds() && meeting.IsLoaded(), meeting.GetQualifyingType());
    SetEnabledAll({m_qualResultsBox, m_qualResultsLabel}, states.typeBox);
    SetEnabledAll({m_qualData1Label}, states.dataLabel);
    SetEnabledAll({m_qualCountRoundsEdit}, states.countRounds);
    SetEnabledAll({m_qualConsecLapsEdit}, states.consecLaps);
    if (states.showConsecLaps) {
        m_qualCountRoundsEdit->hide();
        m_qualConsecLapsEdit->show();
        m_qualData1Label->setText("Consec Laps:");
    } else if (states.showCountRounds) {
        m_qualConsecLapsEdit->hide();
        m_qualCountRoundsEdit->show();
        m_qualData1Label->setText("Count Rounds:");
    }
    // Both edits are filled, the hidden one too, so that it is already right when a change of type
    // brings it up.
    m_qualCountRoundsEdit->setText(QString::number(meeting.GetQualifyingCountRounds()));
    m_qualConsecLapsEdit->setText(QString::number(meeting.GetQualifyingConsecLaps()));
    QSignalBlocker blocker(m_qualResultsBox);
    // The type is used directly as the position, which holds because UpdateRegionTexts fills this
    // box with data 0 to 3 in order.
    m_qualResultsBox->setCurrentIndex(meeting.GetQualifyingType());
}

void TMeetingScr::RefreshFinals()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    const Meeting& meeting = GetMeeting();
    m_finalCountRoundsEdit->setText(QString::number(meeting.GetFinalCountRounds()));
    // Counting rounds and breaking ties need at least two final rounds. With one round both fields
    // are disabled and the tie-break box is blank, though the meeting keeps its values.
    bool several = meeting.GetFinalRounds() >= 2 && meeting.IsLoaded();
    SetEnabledAll({m_finalCountRoundsEdit, m_finalCountRoundsLabel, m_finalTieBreakBox, m_finalTieBreakLabel}, several);
    if (several) {
        ShowFinalTieBreak();
    } else {
        QSignalBlocker blocker(m_finalTieBreakBox);
        m_finalTieBreakBox->setCurrentIndex(-1);
    }
}

// Turns the meeting's two tie-break values into one position of the box. The signals are blocked
// so that showing the position does not set off the handling of a user's choice.
void TMeetingScr::ShowFinalTieBreak()
{
    const Meeting& meeting = GetMeeting();
    QSignalBlocker blocker(m_finalTieBreakBox);
    m_finalTieBreakBox->setCurrentIndex(
        GetTieBreakBoxIndex(meeting.GetFinalTieBreak(), meeting.GetFinalTieBreak2(), m_otherTieBreakIndex));
}

void TMeetingScr::RefreshClasses()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    Meeting& meeting = GetMeeting();
    for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
        const ClassRecord* record = nullptr;
        // The loop stops at the first class the meeting refuses to give; that row and those below
        // it keep their text. No message is shown, because this is a redraw and not a user's
        // action.
        try {
            record = &meeting.GetClass(c);
        } catch (KVTException&) {
            break;
        }
        int row = c + 1;
        RefreshClassLengths(c);
        // Column 0 is not written here: the class name comes from the archive through
        // RefreshArchiveFile.
        m_classesGrid->SetCell(2, row, SecondsText(record->GetRaceGap()));
        m_classesGrid->SetCell(3, row, SecondsText(record->GetMinLap()));
        m_classesGrid->SetCell(4, row, SecondsText(record->GetLastLap()));
        m_classesGrid->SelectComboItemWithItemData(5, row, record->GetStartType());
    }
}

// Redraws the five lengths of one class across both grids. It does not catch a refused class:
// RefreshClasses has already fetched that class, and CommitClassCell calls this inside its own
// try.
void TMeetingScr::RefreshClassLengths(int classIndex)
{
    const ClassRecord& record = GetMeeting().GetClass(static_cast<uint8_t>(classIndex));
    int row = classIndex + 1;
    m_classesGrid->SetCell(1, row, DurationText(record.GetHeatLength()));
    m_advancedGrid->SetCell(0, row, DurationText(record.GetFinalALength()));
    m_advancedGrid->SetCell(1, row, DurationText(record.GetFinalBLength()));
    m_advancedGrid->SetCell(2, row, DurationText(record.GetFinalCLength()));
    m_advancedGrid->SetCell(3, row, DurationText(record.GetOtherFinalLength()));
}

void TMeetingScr::RefreshTracks()
{
    QSignalBlocker blocker(m_trackCombo);
    m_trackCombo->clear();
    for (int t = 0; t < Meeting::cMaxTracks; ++t) {
        TrackInfo track{};
        Settings::Get().GetTrack(t, track);
        // strnlen stops at the end of the array, so a name that fills it without a closing zero is
        // still read within bounds.
        std::string name(track.name, strnlen(track.name, sizeof(track.name)));
        // Unnamed tracks are skipped, so the track number travels as item data. With only tracks 0
        // and 2 named, track 2 stands at index 1, and findData(2) below returns 1. A track that is
        // not listed gives -1, which leaves the box blank.
        if (!name.empty())
            m_trackCombo->addItem(Q(name), t);
    }
    m_trackCombo->setCurrentIndex(m_trackCombo->findData(GetMeeting().GetTrackNumber()));
}

void TMeetingScr::RefreshRulesTypes()
{
    QSignalBlocker blocker(m_rulesTypeCombo);
    m_rulesTypeCombo->clear();
    for (int type = 0; type < RulesType_Count; ++type)
        m_rulesTypeCombo->addItem(GetRulesTypeName(type), type);
    // Sorting by name moves the entries away from their type numbers, so the selection has to come
    // afterwards and look up the item data.
    m_rulesTypeCombo->model()->sort(0);
    m_rulesTypeCombo->setCurrentIndex(m_rulesTypeCombo->findData(GetMeeting().GetRulesType()));
}

void TMeetingScr::Apply(QWidget* control, const std::function<void()>& setter, const std::function<void()>& restore)
{
    try {
        setter();
    } catch (KVTException& e) {
        e.Show();
        // A hidden or disabled control cannot take the focus and is left alone. The model refused
        // the value, so a later redraw brings the control back into line.
        if (isVisible() && control->isVisible() && control->isEnabled()) {
            restore();
            control->setFocus();
        }
    }
}

// ---- Class grids --------------------------------------------------------------------------

void TMeetingScr::RestoreClasses(TKVTStringGrid* grid)
{
    if (isVisible() && grid->isVisible() && grid->GetEnabled()) {
        RefreshClasses();
        grid->setFocus();
    }
}

// Takes the row first and then the column, while the grid's own calls take the column first. Row 1
// is class 0; row 0 gives -1 and is ignored, as is a row past the last class.
void TMeetingScr::CommitClassCell(int row, int col)
{
    int classIndex = row - 1;
    if (classIndex < 0 || classIndex >= Meeting::cMaxClasses)
        return;
    try {
        ClassRecord& record = GetMeeting().GetClass(static_cast<uint8_t>(classIndex));
        std::string text = m_classesGrid->Cell(col, row);
        switch (col) {
        case 0: {
            std::string name = CapitaliseWords(text);
            m_classesGrid->SetCell(0, row, name);
            // The name is stored in the archive's class, unlike the other columns, which go into
            // the meeting's class record.
            GetArchive().GetClass(static_cast<uint8_t>(classIndex)).SetName(name.c_str());
            break;
        }
        case 1:
            record.SetHeatLength(RaceDuration(text.c_str()));
            // Redraws all lengths of the class, the finals in the other grid included, so that
            // both grids show what the record holds after the setter.
            RefreshClassLengths(classIndex);
            break;
        case 2:
            // The parsed value is limited before the setter gets it, and the cell is then
            // rewritten from the record. The user thus sees the value that was stored, in the
            // usual format, and not the text as typed.
            record.SetRaceGap(ClampToWord(ParseDuration(text.c_str(), 45, 0)));
            m_classesGrid->SetCell(2, row, SecondsText(record.GetRaceGap()));
            break;
        case 3:
            record.SetMinLap(ClampToByte(ParseDuration(text.c_str(), 0, 0)));
            m_classesGrid->SetCell(3, row, SecondsText(record.GetMinLap()));
            break;
        case 4:
            record.SetLastLap(ClampToByte(ParseDuration(text.c_str(), 0, 0)));
            m_classesGrid->SetCell(4, row, SecondsText(record.GetLastLap()));
            break;
        case 5:
            // The choice is read as item data from the cell's combo box, with 0 when there is
            // none. The cell already shows the choice, so it is not rewritten.
            record.SetStartType(ClampToByte(m_classesGrid->GetComboSelectedItemData(5, row, 0)));
            break;
        default:
            break;
        }
    } catch (KVTException& e) {
        e.Show();
        RestoreClasses(m_classesGrid);
    }
}

// Stores a length typed into the finals grid. Columns 0 to 2 are the A, B and C finals, and column
// 3 is the one length shared by the finals headed "D-Z".
void TMeetingScr::CommitFinalLengthCell(int row, int col)
{
    int classIndex = row - 1;
    if (classIndex < 0 || classIndex >= Meeting::cMaxClasses)
        return;
    try {
        ClassRecord& record = GetMeeting().GetClass(static_cast<uint8_t>(classIndex));
        // Built before the switch, so if the text is refused here no length of the record has been
        // changed yet.
        RaceDuration length(m_advancedGrid->Cell(col, row).c_str());
        switch (col) {
        case 0:
            record.SetFinalALength(length);
            break;
        case 1:
            record.SetFinalBLength(length);
            break;
        case 2:
            record.SetFinalCLength(length);
            break;
        case 3:
            record.SetOtherFinalLength(length);
            break;
        default:
            // Leaves without rewriting the cell, because for an unknown column nothing was stored.
            return;
        }
        // Shows the length in the standard format. A refusing setter throws before this line, and
        // RestoreClasses then puts the old length back.
        m_advancedGrid->SetCell(col, row, DurationText(length));
    } catch (KVTException& e) {
        e.Show();
        RestoreClasses(m_advancedGrid);
    }
}

// Decides which keys the grids take. Ctrl+Tab returns true once the move is done, so true marks a
// key as dealt with and false leaves it to the grid.
bool TMeetingScr::ClassesGridKeyPress(TKVTStringGrid* grid, QKeyEvent* event)
{
    // Tested first, since the column rules below would otherwise answer for the key; in the name
    // column they return false for everything.
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        ClassGridKeyDown(grid);
        return true;
    }
    int col = grid->Col();
    if (grid == m_classesGrid && col == 0)
        return false;
    // The start type is picked from a list, so keys that produce text are held back. Arrow keys
    // carry no text and pass, and Tab needs its own exception because its text is a tab character.
    if (grid == m_classesGrid && col == 5)
        return !event->text().isEmpty() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab;
    // The remaining cells hold times and lengths: the key check is given the letters h, m, s and l
    // in both cases, and a key it does not accept is held back.
    return !IsGridNumericKey(event, "hmslHMSL");
}

// Leads the user through the classes one by one: from the settings grid to the first final length
// of the same class, and from there back to the name column on the row NextClassRow gives. On row
// 3 the first press goes to row 3 of the finals grid.
void TMeetingScr::ClassGridKeyDown(TKVTStringGrid* grid)
{
    // Read before the focus moves, so that the target is worked out from the row the user was on.
    int row = grid->Row();
    if (grid == m_classesGrid) {
        FocusScreen();
        m_advancedGrid->setFocus();
        m_advancedGrid->SetCurrentCell(0, row);
    } else {
        m_classesGrid->setFocus();
        m_classesGrid->SetCurrentCell(0, NextClassRow(row, Meeting::cMaxClasses));
    }
}
