/*
 * Holds the contents and looks of a grid without drawing anything. Texts and objects are kept row
 * by row and always match the grid's size, while colours, bold, bars, watermarks and combo choices
 * sit in a separate flat array that grows only when something is written to a row. Column-wide
 * settings and combo lists have a fixed number of slots, whatever the column count. Operations
 * that move or delete rows must therefore shift both stores in step. GetCellLook finally merges
 * these sources with the current cell, the selection and the enabled state into what the painter
 * needs.
 */
#include "Components/KvtGridData.h"

#include "Debugging/AssertCheck.h"

#include <algorithm>

// Counts are raised to at least 1 before the fixed counts are clamped against them, so at least
// one column and one row stay unfixed. For example, 0 columns with 1 fixed column becomes 1 column
// with none fixed.
KvtGridData::KvtGridData(int colCount, int rowCount, int fixedCols, int fixedRows)
    : m_colCount(std::max(colCount, 1)), m_rowCount(std::max(rowCount, 1)),
      m_fixedCols(std::clamp(fixedCols, 0, m_colCount - 1)), m_fixedRows(std::clamp(fixedRows, 0, m_rowCount - 1)),
      m_col(m_fixedCols), m_row(m_fixedRows), m_colData(cMaxNoCustomCols)
{
    Resize();
    // Resize moves the current cell only when it is out of bounds, which it is not here, so this
    // call is what gives the selection its first value.
    SetCurrent(m_fixedCols, m_fixedRows);
}

// Write access: grows the array so that the row exists. Growth can move the whole array, so a
// reference from an earlier call to Data or Peek must not be kept across it. The indexes are not
// checked here; callers test the custom range first.
TStringGridCellData& KvtGridData::Data(int col, int row)
{
    if (row >= CellDataRows())
        m_cellData.resize(static_cast<size_t>(row + 1) * cMaxNoCustomCols);
    return m_cellData[static_cast<size_t>(row) * cMaxNoCustomCols + col];
}

// Read access that never allocates: a row not yet written to yields one shared default cell.
// Setters compare through this first, so writing a value a cell already has costs no memory.
const TStringGridCellData& KvtGridData::Peek(int col, int row) const
{
    static const TStringGridCellData empty;
    if (row >= CellDataRows())
        return empty;
    return m_cellData[static_cast<size_t>(row) * cMaxNoCustomCols + col];
}

// Brings widths, texts and objects into line with the counts. Existing entries are kept, new
// columns get the default width, and whatever lies beyond a smaller size is lost. Custom cell data
// is left alone.
void KvtGridData::Resize()
{
    m_colWidths.resize(static_cast<size_t>(m_colCount), m_defaultColWidth);
    m_texts.resize(static_cast<size_t>(m_rowCount));
    m_objects.resize(static_cast<size_t>(m_rowCount));
    for (auto& row : m_texts)
        row.resize(static_cast<size_t>(m_colCount));
    for (auto& row : m_objects)
        row.resize(static_cast<size_t>(m_colCount), 0);
    // The fixed counts shrink before the current cell is clamped, because they are the lower
    // bounds of that clamp and must not exceed its upper ones.
    m_fixedCols = std::min(m_fixedCols, m_colCount - 1);
    m_fixedRows = std::min(m_fixedRows, m_rowCount - 1);
    if (m_col >= m_colCount || m_row >= m_rowCount || m_col < m_fixedCols || m_row < m_fixedRows)
        SetCurrent(std::clamp(m_col, m_fixedCols, m_colCount - 1), std::clamp(m_row, m_fixedRows, m_rowCount - 1));
}

void KvtGridData::SetColCount(int count)
{
    m_colCount = std::max(count, 1);
    Resize();
}

void KvtGridData::SetRowCount(int count)
{
    m_rowCount = std::max(count, 1);
    Resize();
}

void KvtGridData::SetFixedCols(int count)
{
    m_fixedCols = std::clamp(count, 0, m_colCount - 1);
    Resize();
}

void KvtGridData::SetFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rowCount - 1);
    Resize();
}

int KvtGridData::ColWidth(int col) const
{
    return col >= 0 && col < m_colCount ? m_colWidths[static_cast<size_t>(col)] : 0;
}

void KvtGridData::SetColWidth(int col, int width)
{
    if (col >= 0 && col < m_colCount)
        m_colWidths[static_cast<size_t>(col)] = std::max(width, 0);
}

// Overwrites the width of every existing column, including those set one by one with SetColWidth,
// so it has to come before them.
void KvtGridData::SetDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(width, 0);
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
}

std::string KvtGridData::Cell(int col, int row) const
{
    return InGrid(col, row) ? m_texts[static_cast<size_t>(row)][static_cast<size_t>(col)] : std::string();
}

void KvtGridData::SetCell(int col, int row, const std::string& text)
{
    if (InGrid(col, row))
        m_texts[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

intptr_t KvtGridData::Object(int col, int row) const
{
    return InGrid(col, row) ? m_objects[static_cast<size_t>(row)][static_cast<size_t>(col)] : 0;
}

void KvtGridData::SetObject(int col, int row, intptr_t object)
{
    if (InGrid(col, row))
        m_objects[static_cast<size_t>(row)][static_cast<size_t>(col)] = object;
}

// Replaces the selection as well: the unfixed part of the row in row-select mode, otherwise the
// single cell. A position outside the grid leaves both the current cell and the selection as they
// were.
void KvtGridData::SetCurrent(int col, int row)
{
    if (!InGrid(col, row))
        return;
    m_col = col;
    m_row = row;
    if (m_rowSelect)
        m_selection = {m_fixedCols, row, m_colCount - 1, row};
    else
        m_selection = {col, row, col, row};
}

bool KvtGridData::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return false;
    if (enabled)
        Enable();
    else
        Disable();
    return true;
}

void KvtGridData::Enable()
{
    m_enabled = true;
    if (!DisabledBehaviourActive)
        return;
    m_color = m_normalColor;
    m_fontColor = m_normalFontColor;
}

// Saves the normal colours that Enable puts back. When DisabledBehaviourActive is off, only the
// flag changes and the colours stay.
void KvtGridData::Disable()
{
    bool wasEnabled = m_enabled;
    m_enabled = false;
    if (!DisabledBehaviourActive)
        return;
    // A second Disable must not take the disabled look as the normal one.
    if (wasEnabled) {
        m_normalColor = m_color;
        m_normalFontColor = m_fontColor;
    }
    m_color = DisabledColor;
    m_fontColor = DisabledFontColor;
}

bool KvtGridData::SetFontColor(int col, int row, TColor colour)
{
    if (!InCustomRange(col, row) || Peek(col, row).fontColour == colour)
        return false;
    Data(col, row).fontColour = colour;
    return true;
}

// The disabled colour beats any colour set on the cell. clNone marks a cell without a colour of
// its own, which falls back to the saved normal colour rather than to m_fontColor, since Disable
// overwrites the latter.
TColor KvtGridData::GetFontColor(int col, int row) const
{
    if (!m_enabled && DisabledBehaviourActive)
        return DisabledFontColor;
    if (!InCustomRange(col, row) || Peek(col, row).fontColour == clNone)
        return m_normalFontColor;
    return Peek(col, row).fontColour;
}

bool KvtGridData::SetBackColor(int col, int row, TColor colour)
{
    if (!InCustomRange(col, row) || Peek(col, row).backColour == colour)
        return false;
    Data(col, row).backColour = colour;
    return true;
}

TColor KvtGridData::GetBackColor(int col, int row) const
{
    if (!InCustomRange(col, row) || Peek(col, row).backColour == clNone)
        return m_color;
    return Peek(col, row).backColour;
}

bool KvtGridData::SetFontBold(int col, int row, bool bold)
{
    if (!InCustomRange(col, row) || Peek(col, row).bold == bold)
        return false;
    Data(col, row).bold = bold;
    return true;
}

bool KvtGridData::GetFontBold(int col, int row) const
{
    return InCustomRange(col, row) && Peek(col, row).bold;
}

bool KvtGridData::SetRowFontColor(int row, TColor colour)
{
    bool changed = false;
    // The setter stands before the || so that it runs for every column; the other way round, the
    // first change would short-circuit the rest of the row.
    for (int col = 0; col < cMaxNoCustomCols; ++col)
        changed = SetFontColor(col, row, colour) || changed;
    return changed;
}

bool KvtGridData::SetRowBackColor(int row, TColor colour)
{
    bool changed = false;
    for (int col = 0; col < cMaxNoCustomCols; ++col)
        changed = SetBackColor(col, row, colour) || changed;
    return changed;
}

// Unlike the cell setters, this makes no comparison with the old colour: true means only that the
// column has a slot. Passing clNone gives the cells their own colours back.
bool KvtGridData::SetColFontColor(int col, TColor colour)
{
    if (col < 0 || col >= cMaxNoCustomCols)
        return false;
    m_colData[static_cast<size_t>(col)].fontColour = colour;
    return true;
}

bool KvtGridData::SetColBackColor(int col, TColor colour)
{
    if (col < 0 || col >= cMaxNoCustomCols)
        return false;
    m_colData[static_cast<size_t>(col)].backColour = colour;
    return true;
}

void KvtGridData::ClearCustomCols()
{
    for (auto& col : m_colData)
        col.Reset();
}

void KvtGridData::ClearCustomCells()
{
    // Swapping with an empty vector releases the memory, which clear() would not promise. Combo
    // choices, watermarks, bars and bold go along with the colours; the texts stay.
    std::vector<TStringGridCellData>().swap(m_cellData);
}

bool KvtGridData::SetBarchart(int col, int row, TColor colour, int percent)
{
    if (!InCustomRange(col, row))
        return false;
    auto& cell = Data(col, row);
    cell.barShown = true;
    cell.barColour = colour;
    // Clamped before the narrowing cast: 300 becomes 100, whereas a bare cast to eight bits would
    // give 44.
    cell.barPercent = static_cast<uint8_t>(std::clamp(percent, 0, 100));
    return true;
}

// True means the cell is in range, not that a bar was there. The look at Peek first keeps a row
// without custom data from being allocated.
bool KvtGridData::RemoveBarchart(int col, int row)
{
    if (!InCustomRange(col, row))
        return false;
    if (Peek(col, row).barShown)
        Data(col, row).barShown = false;
    return true;
}

bool KvtGridData::SetWatermark(int col, int row, const std::string& text)
{
    if (!InCustomRange(col, row) || Peek(col, row).watermark == text)
        return false;
    Data(col, row).watermark = text;
    return true;
}

std::string KvtGridData::GetWatermark(int col, int row) const
{
    return InCustomRange(col, row) ? Peek(col, row).watermark : std::string();
}

// Null outside the custom range. The pointer may refer to the shared default cell or into the
// growing array, so use it at once and do not hold it across a write.
const TStringGridCellData* KvtGridData::CellData(int col, int row) const
{
    return InCustomRange(col, row) ? &Peek(col, row) : nullptr;
}

const TStringGridColData* KvtGridData::ColData(int col) const
{
    return col >= 0 && col < cMaxNoCustomCols ? &m_colData[static_cast<size_t>(col)] : nullptr;
}

bool KvtGridData::SetColCellType(int col, EGridCellType type)
{
    if (!AssertCheck(col >= 0 && col < cMaxNoCustomCols, "colIdx < cMaxNoCustomCols", __FILE__, __LINE__, ""))
        return false;
    m_colData[static_cast<size_t>(col)].m_colCellType = type;
    return true;
}

EGridCellType KvtGridData::GetColCellType(int col) const
{
    return col >= 0 && col < cMaxNoCustomCols ? m_colData[static_cast<size_t>(col)].m_colCellType : EGridCellType_Plain;
}

bool KvtGridData::IsComboCell(int col, int row) const
{
    return InCustomRange(col, row) && !CellIsFixed(col, row) && GetColCellType(col) == EGridCellType_Combo;
}

namespace {
// The column is checked first because the last check indexes with it. Only the upper limit of the
// row is tested, so callers that take a row reject negative ones themselves; those that work on a
// whole column pass 0.
bool CheckComboColumn(int col, int row, const std::vector<TStringGridColData>& colData)
{
    if (!AssertCheck(col >= 0 && col < cMaxNoCustomCols, "colIdx < cMaxNoCustomCols", __FILE__, __LINE__, ""))
        return false;
    if (!AssertCheck(row < cMaxNoCustomRows, "rowIdx < cMaxNoCustomRows", __FILE__, __LINE__, ""))
        return false;
    return AssertCheck(colData[static_cast<size_t>(col)].m_colCellType == EGridCellType_Combo,
                       "m_aColData[ colIdx ].m_colCellType == EGridCellType_Combo", __FILE__, __LINE__, "");
}
} // namespace

// Cells keep their chosen index and text. Until the list is refilled, GetComboSelectedItemData
// finds such an index out of bounds and returns its default.
void KvtGridData::ClearColComboItems(int col)
{
    if (!CheckComboColumn(col, 0, m_colData))
        return;
    m_colData[static_cast<size_t>(col)].itemTexts.clear();
    m_colData[static_cast<size_t>(col)].itemData.clear();
}

void KvtGridData::AddColComboItem(int col, const std::string& text, int32_t itemData)
{
    if (!CheckComboColumn(col, 0, m_colData))
        return;
    // Texts and data are parallel lists: an index found in one is used in the other, so they must
    // grow and be cleared together.
    m_colData[static_cast<size_t>(col)].itemTexts.push_back(text);
    m_colData[static_cast<size_t>(col)].itemData.push_back(itemData);
}

// With item data 10, 20, 30, asking for 20 chooses index 1; among duplicates the first wins. A
// value not in the list sets the index to -1 and blanks the text, so no old choice lingers.
void KvtGridData::SelectComboItemWithItemData(int col, int row, int32_t itemData)
{
    if (!CheckComboColumn(col, row, m_colData) || row < 0)
        return;
    const auto& column = m_colData[static_cast<size_t>(col)];
    auto found = std::find(column.itemData.begin(), column.itemData.end(), itemData);
    if (found == column.itemData.end()) {
        if (Peek(col, row).comboIndex != -1)
            Data(col, row).comboIndex = -1;
        SetCell(col, row, "");
        return;
    }
    ChooseComboItem(col, row, static_cast<int>(found - column.itemData.begin()));
}

int32_t KvtGridData::GetComboSelectedItemData(int col, int row, int32_t defaultValue) const
{
    if (!CheckComboColumn(col, row, m_colData) || row < 0)
        return defaultValue;
    const auto& column = m_colData[static_cast<size_t>(col)];
    int32_t index = Peek(col, row).comboIndex;
    if (index < 0 || static_cast<size_t>(index) >= column.itemData.size())
        return defaultValue;
    return column.itemData[static_cast<size_t>(index)];
}

int32_t KvtGridData::GetComboIndex(int col, int row) const
{
    return InCustomRange(col, row) ? Peek(col, row).comboIndex : -1;
}

// Stores the index and copies the item's text into the cell, keeping the two in agreement. An
// index outside the list changes nothing, so it cannot be used to clear a choice.
void KvtGridData::ChooseComboItem(int col, int row, int index)
{
    if (!InCustomRange(col, row))
        return;
    const auto& column = m_colData[static_cast<size_t>(col)];
    if (index < 0 || static_cast<size_t>(index) >= column.itemTexts.size())
        return;
    Data(col, row).comboIndex = index;
    SetCell(col, row, column.itemTexts[static_cast<size_t>(index)]);
}

// Moves only the selection, not the current cell, and covers the row even without row-select mode.
// The row is not checked; DeleteSelectedRows treats a negative one as no selection.
void KvtGridData::HighlightRow(int row)
{
    m_selection = {m_fixedCols, row, m_colCount - 1, row};
}

void KvtGridData::ClearRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    for (int col = m_fixedCols; col < m_colCount; ++col) {
        SetCell(col, row, "");
        SetObject(col, row, 0);
    }
}

// Fixed rows and the grid's only row are refused. Custom data moves up first, while m_rowCount
// still has its old value, then the row leaves the texts and objects.
void KvtGridData::DeleteRow(int row)
{
    if (row < m_fixedRows || row >= m_rowCount || m_rowCount <= 1)
        return;
    int last = std::min(m_rowCount - 1, cMaxNoCustomRows - 1);
    // Rows past the allocated ones read as defaults: shifting them up resets the last allocated.
    int held = CellDataRows();
    if (row <= last && row < held) {
        // With 10 rows, 5 of them allocated, deleting row 2 copies 3 to 2, 4 to 3 and the default
        // row 5 to 4. The target stays below the allocated count, so Data does not grow the array
        // while Peek's reference is in use.
        for (int r = row + 1; r <= std::min(last, held); ++r) {
            for (int col = 0; col < cMaxNoCustomCols; ++col)
                Data(col, r - 1) = Peek(col, r);
        }
        // When the allocated rows reach the grid's last row, no default row was shifted in, so the
        // vacated last row is reset here. Otherwise its old look would show up again on a row
        // added later.
        if (last < held) {
            for (int col = 0; col < cMaxNoCustomCols; ++col)
                Data(col, last).Reset();
        }
    }
    ClearRow(row);
    m_texts.erase(m_texts.begin() + row);
    m_objects.erase(m_objects.begin() + row);
    --m_rowCount;
    // A current row still inside the grid keeps its number, and so may now stand for the row that
    // followed.
    if (m_row >= m_rowCount)
        SetCurrent(m_col, m_rowCount - 1);
}

void KvtGridData::DeleteSelectedRows(bool keepOne)
{
    // A copy, because DeleteRow can call SetCurrent, which replaces m_selection in the middle of
    // the loop.
    TGridRect selection = m_selection;
    if (selection.Top < 0)
        return;
    // Runs from the bottom up so that a deletion does not renumber the rows still to come. With
    // one fixed row, 4 rows and rows 1 to 3 selected, rows 3 and 2 are deleted; row 1, the last
    // unfixed one, is only cleared, and only if keepOne is set.
    for (int row = std::min(selection.Bottom, m_rowCount - 1); row >= std::max(selection.Top, m_fixedRows); --row) {
        if (m_rowCount - m_fixedRows > 1)
            DeleteRow(row);
        else if (keepOne)
            ClearRow(row);
    }
    SetCurrent(m_col, std::max(std::min(selection.Top, m_rowCount - 1), m_fixedRows));
}

void KvtGridData::SwapCustomRowData(int rowA, int rowB)
{
    if (rowA < 0 || rowA >= cMaxNoCustomRows || rowB < 0 || rowB >= cMaxNoCustomRows)
        return;
    // If even the lower row is unallocated, both read as defaults and there is nothing to
    // exchange.
    if (std::min(rowA, rowB) >= CellDataRows())
        return;
    Data(0, std::max(rowA, rowB)); // allocated before references into the cells are taken
    for (int col = 0; col < cMaxNoCustomCols; ++col)
        std::swap(Data(col, rowA), Data(col, rowB));
}

// Moves texts and objects only; custom data must be moved separately. The row ends up at index to:
// moving 1 to 3 in A B C D gives A C D B.
void KvtGridData::MoveRow(int from, int to)
{
    if (from < 0 || from >= m_rowCount || to < 0 || to >= m_rowCount || from == to)
        return;
    auto moveIn = [&](auto& rows) {
        auto moved = std::move(rows[static_cast<size_t>(from)]);
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, std::move(moved));
    };
    moveIn(m_texts);
    moveIn(m_objects);
}

// Swapping the custom data matches MoveRow only because the rows are neighbours. SetCurrent comes
// last, as both calls before it still need the old m_row, and it lets the selection follow the
// row.
void KvtGridData::MoveSelectedRowUp()
{
    if (GetSelectedRowCount() != 1 || m_row <= m_fixedRows)
        return;
    SwapCustomRowData(m_row, m_row - 1);
    MoveRow(m_row, m_row - 1);
    SetCurrent(m_col, m_row - 1);
}

void KvtGridData::MoveSelectedRowDown()
{
    if (GetSelectedRowCount() != 1 || m_row + 1 >= m_rowCount)
        return;
    SwapCustomRowData(m_row, m_row + 1);
    MoveRow(m_row, m_row + 1);
    SetCurrent(m_col, m_row + 1);
}

// Only records and reports the direction; no rows are reordered. A column other than the last one
// sorted starts ascending, and repeated clicks on it alternate: column 2 gives ascending, then
// descending, and column 3 after that ascending.
bool KvtGridData::HeadingClick(int col, int row, bool& ascending)
{
    if (row != 0 || col < 0)
        return false;
    ascending = col != m_lastSortCol ? true : !m_sortAscending;
    m_sortAscending = ascending;
    m_lastSortCol = col;
    return true;
}

bool KvtGridData::CellIsBeingEdited(int col, int row, const TGridDrawState& state) const
{
    return m_enabled && state.focused && col == m_col && row == m_row && (state.editorShown || m_alwaysShowEditor);
}

bool KvtGridData::CellIsSelected(int col, int row, const TGridDrawState& state) const
{
    return IsSelected(col, row) && (state.focused || !HideSelection);
}

// Leaves two pixels of the cell free and rounds down: a cell 35 wide at 50 percent gives 33 * 50 /
// 100 = 16. Cells narrower than 2 give 0 rather than a negative width.
int KvtGridData::BarWidth(int cellWidth, int percent)
{
    return std::max(cellWidth - 2, 0) * std::clamp(percent, 0, 100) / 100;
}

// The first matching state decides the colours: being edited, selected, fixed, then ordinary.
// Custom backgrounds thus show only on ordinary cells, while bold and the bar apply in every
// state.
TGridCellLook KvtGridData::GetCellLook(int col, int row, int cellWidth, const TGridDrawState& state) const
{
    TGridCellLook look;
    look.text = Cell(col, row);
    look.fixed = CellIsFixed(col, row);
    const TStringGridCellData* cell = CellData(col, row);
    // A watermark stands in only for an empty text. Its own colour is used just in the ordinary
    // branch below; a selected cell draws it in the selection's colours.
    if (look.text.empty() && cell && !cell->watermark.empty()) {
        look.text = cell->watermark;
        look.watermarkShown = true;
    }
    const TStringGridColData* column = ColData(col);
    if (CellIsBeingEdited(col, row, state)) {
        look.fontColour = GetFontColor(col, row);
        look.backColour = m_color;
    } else if (CellIsSelected(col, row, state)) {
        look.fontColour = m_color;
        look.backColour = clHighlight;
    } else if (look.fixed) {
        look.fontColour = GetFontColor(col, row);
        look.backColour = m_fixedColor;
    } else {
        // For ordinary cells a column colour overrides the cell's own, and clNone lets the cell's
        // through. The watermark colour comes before both, but only for the font.
        if (look.watermarkShown)
            look.fontColour = cWatermarkColour;
        else if (column && column->fontColour != clNone)
            look.fontColour = column->fontColour;
        else
            look.fontColour = GetFontColor(col, row);
        look.backColour = column && column->backColour != clNone ? column->backColour : GetBackColor(col, row);
    }
    look.bold = cell && cell->bold;
    if (cell && cell->barShown) {
        look.barShown = true;
        look.barWidth = BarWidth(cellWidth, cell->barPercent);
        look.barColour = cell->barColour;
    }
    return look;
}
