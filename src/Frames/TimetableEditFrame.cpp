/*
 * Lets the user edit a meeting's timetable in a grid of captions and values. SetTimetable lays out
 * the rows for the meeting's rounds and must come first; ShowValues then fills in the values. A
 * changed value cell leads to CommitEdit, which reads the text, stores it, recalculates and calls
 * ShowValues again, since one entry can shift other rows. m_rows maps grid rows to table rows and
 * m_shown remembers the displayed texts; both are indexed by grid row and must keep the same
 * length.
 */
#include "Frames/TimetableEditFrame.h"

#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Frames/GridKeyHandler.h"
#include "Frames/TimetableRows.h"
#include "Model/Meeting.h"
#include "Model/MeetingTimetableQueries.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Swaps red and blue, because TColor has blue in the high byte: 0xFF8000 becomes 0x0080FF. A value
// of 0 means no colour of its own and gives the button face, so black cannot be asked for.
TColor ToGridColour(uint32_t rgb)
{
    if (rgb == 0)
        return clBtnFace;
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
} // namespace

TTimetableEditScr::TTimetableEditScr(QWidget* owner) : QWidget(owner)
{
    setObjectName("TimetableEditScr");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TKVTStringGrid(this, "TimetableGrid");
    layout->addWidget(m_grid);
    m_grid->SetFixedRows(0);
    m_grid->SetFixedCols(0);
    m_grid->SetColCount(2);
    m_grid->SetRowCount(1);
    m_grid->SetColWidth(0, 90);
    m_grid->SetColWidth(1, 60);
    m_grid->Data().SetDefaultRowHeight(16);
    m_grid->SetEditing(true);
    m_grid->setMinimumSize(90 + 60 + 8, 16 * 8);
    // Column 0 holds captions, so only changes in the value column are committed.
    m_grid->OnCellTextChanged = [this](int col, int row) {
        if (col == 1)
            Guarded([&] { CommitEdit(row); });
    };
    SetGridKeyHandler(m_grid, [this](QKeyEvent* event) { return TimetableGridKeyPress(event); });
}

int TTimetableEditScr::TableRow(int gridRow) const
{
    // The two numberings differ because the rows built depend on the meeting's rounds; test or
    // switch on the result, not on the grid row.
    return gridRow >= 0 && gridRow < static_cast<int>(m_rows.size()) ? m_rows[gridRow] : -1;
}

bool TTimetableEditScr::IsEditableValueCell(int col, int gridRow) const
{
    return col == 1 && IsEditableTimetableRow(TableRow(gridRow));
}

void TTimetableEditScr::SetTimetable(Timetable* timetable)
{
    // Stored before the check, so a null timetable is remembered and the other methods can test
    // for it.
    m_pTimetable = timetable;
    if (!KVT_ASSERT(m_pTimetable != 0))
        return;
    const Meeting& meeting = GetMeeting();
    m_rows = BuildTimetableRows(meeting.GetPracticeRounds(), meeting.GetQualifyingRounds(), meeting.GetFinalRounds());
    // Starts as empty texts to match the empty value cells written below, so a change notice from
    // those writes finds nothing to store.
    m_shown.assign(m_rows.size(), std::string());
    m_grid->ClearCustomCells();
    m_grid->SetRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const TimetableRowConfig& config = GetTimetableRowConfig(m_rows[r]);
        m_grid->Data().SetObject(0, r, m_rows[r]);
        m_grid->SetCell(0, r, config.caption);
        m_grid->SetCell(1, r, "");
        TColor colour = ToGridColour(config.colour);
        m_grid->SetBackColor(0, r, colour);
        // Only cells that can be typed in get the window colour; the others continue the colour of
        // their caption.
        m_grid->SetBackColor(1, r, config.kind == TimetableRowConfig::eEditable ? clWindow : colour);
        m_grid->SetFontColor(1, r, clWindowText);
        m_grid->SetFontBold(0, r, config.kind == TimetableRowConfig::eHeading || m_rows[r] == eTtStartTime);
    }
    int last = static_cast<int>(m_rows.size()) - 1;
    // Done after the loop, which has just set the weight of each caption by its kind. At least one
    // row is needed, or the index would be -1.
    m_grid->SetFontBold(0, last, true);
    m_grid->SetFontBold(1, last, true);
    ShowValues();
}

void TTimetableEditScr::ShowValues()
{
    if (!KVT_ASSERT(m_pTimetable != 0))
        return;
    const Meeting& meeting = GetMeeting();
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        TimetableCellText cell =
            GetTimetableCellText(m_rows[r], *m_pTimetable, meeting.GetPracticeRounds(), meeting.GetQualifyingRounds(),
                                 meeting.GetFinalRounds(), meeting.GetInterRoundGap());
        // Blank rows keep the empty text from SetTimetable, both in the grid and in m_shown.
        if (GetTimetableRowConfig(m_rows[r]).kind == TimetableRowConfig::eBlank)
            continue;
        m_grid->SetCell(1, r, cell.text);
        m_grid->SetWatermark(1, r, cell.watermark);
        m_grid->SetFontBold(1, r, cell.bold);
        // CommitEdit compares with this copy, so it must be updated with the cell; otherwise an
        // untouched value would count as an edit.
        m_shown[r] = cell.text;
    }
}

void TTimetableEditScr::CommitEdit(int gridRow)
{
    int row = TableRow(gridRow);
    if (!m_pTimetable || !IsEditableTimetableRow(row))
        return;
    std::string text = m_grid->Cell(1, gridRow);
    // Opening and leaving a cell that shows "10" stores nothing and causes no recalculation.
    if (text == m_shown[gridRow])
        return;
    try {
        // The text is converted before the setter is called, so one that cannot be read leaves the
        // timetable as it was. The row is passed along with the text to the conversion.
        switch (row) {
        case eTtPracticeGap:
            m_pTimetable->SetPracticeRoundGap(ReadTimetableMinutes(row, text));
            break;
        case eTtQualifyingGap:
            m_pTimetable->SetQualifyingRoundGap(ReadTimetableMinutes(row, text));
            break;
        case eTtFinalsGap:
            m_pTimetable->SetFinalsRoundGap(ReadTimetableMinutes(row, text));
            break;
        case eTtPracticeBreak:
            m_pTimetable->SetPracticeBreak(ReadTimetableMinutes(row, text));
            break;
        case eTtQualifyingBreak:
            m_pTimetable->SetQualifyingBreak(ReadTimetableMinutes(row, text));
            break;
        case eTtStartTime:
            m_pTimetable->SetStartTime(ReadTimetableTime(row, text));
            break;
        default:
            return;
        }
        MeetingTimetableQueries queries(GetMeeting());
        // Recalculation has to come before ShowValues, or the computed rows would still show the
        // old times.
        m_pTimetable->Recalculate(queries);
        ShowValues();
    } catch (...) {
        // Puts the stored values back before passing the error on. If Recalculate is what failed,
        // the new entry is already stored and is the one shown.
        ShowValues();
        throw;
    }
}

bool TTimetableEditScr::TimetableGridKeyPress(QKeyEvent* event)
{
    // Without a timetable the key is swallowed, as there is nothing to edit.
    if (!KVT_ASSERT(m_pTimetable != 0))
        return true;
    int col = m_grid->Col();
    int row = m_grid->Row();
    // Arrow keys carry no text and pass, while letters, digits and Enter do carry text and are
    // swallowed; Tab, Backtab and Escape are exempt by name.
    if (!IsEditableValueCell(col, row)) {
        // Moving around stays possible; nothing is typed.
        return !event->text().isEmpty() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab &&
               event->key() != Qt::Key_Escape;
    }
    // Delete in an open editor deletes characters; on the cell itself it empties the value.
    bool editing = false;
    // The grid's editors are line edits under its viewport; a hidden one does not count as open.
    for (QLineEdit* editor : m_grid->viewport()->findChildren<QLineEdit*>())
        editing = editing || editor->isVisible();
    if (event->key() == Qt::Key_Delete && !editing) {
        Guarded([&] {
            m_grid->SetCell(1, row, "");
            // If SetCell has already led to a commit through OnCellTextChanged, cell and m_shown
            // agree again and this call does nothing.
            CommitEdit(row);
        });
        return true;
    }
    // The start time may also contain ":" and "."; the gaps and breaks are whole minutes and take
    // no extra characters.
    return !IsGridNumericKey(event, TableRow(row) == eTtStartTime ? ":." : "");
}
