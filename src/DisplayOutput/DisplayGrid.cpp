/*
 * Stores the table's texts, fonts and colours and paints single cells onto a borrowed page. A
 * surface has to be lent with SetDeviceContext before texts are set, because SetCellText stores
 * and draws in one step. Row and column counts limit what is accepted, so they are set before the
 * contents. Paging rests on the first body row shown: FlipPageIfDue moves it, and the position
 * functions turn it into a place below the headings.
 */
#include "DisplayOutput/DisplayGrid.h"

#include "Debugging/AssertCheck.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t cFlipPerRowMs = 1500;
constexpr uint32_t cShortestPageMs = 10000;
constexpr uint32_t cLongestPageMs = 24000;
} // namespace

// Here rowCt and colCt are totals with the headings included, while SetRowCount and SetColumnCount
// add the fixed ones themselves. The first row can be set from m_fixedRows because that member is
// declared, and so initialised, earlier.
DisplayGrid::DisplayGrid(int32_t top, int32_t left, int32_t width, int32_t height, int32_t rowCt, int32_t colCt,
                         int32_t rowHt, int32_t colWd)
    : m_top(top), m_left(left), m_width(std::max(0, width)), m_height(std::max(0, height)), m_rowCount(rowCt),
      m_colCount(colCt), m_rowHeight(rowHt), m_defaultColWidth(colWd), m_firstRow(m_fixedRows)
{
    KVT_ASSERT(rowCt >= 0);
    KVT_ASSERT(rowCt < cMaxNoRows);
    KVT_ASSERT(colCt >= 0);
    KVT_ASSERT(colCt < cMaxNoCols);
    KVT_ASSERT(rowHt > 0);
    KVT_ASSERT(colWd > 0);
    for (Column& column : m_columns)
        column.width = colWd;
}

DisplayGrid::~DisplayGrid()
{
    // A page still lent at this point must outlive the grid, as the font is released on it.
    if (m_surface && m_font)
        ReleaseDcFont(m_surface, m_font);
}

void DisplayGrid::Clear()
{
    for (auto& row : m_cells)
        for (Cell& cell : row)
            cell.text[0] = 0;
    // The first row shown is not reset, so refilling the table with as many rows stays on the same
    // page.
    m_rowCount = m_fixedRows;
    m_colCount = m_fixedCols;
}

void DisplayGrid::SetRowCount(int32_t noRows)
{
    KVT_ASSERT(noRows >= 0);
    m_rowCount = noRows + m_fixedRows;
    // With the page starting at row 22, a cut to 15 body rows makes 16 in total and returns to row
    // 1.
    if (m_firstRow >= m_rowCount)
        m_firstRow = m_fixedRows;
}

void DisplayGrid::SetColumnCount(int32_t noCols)
{
    m_colCount = noCols + m_fixedCols;
}

void DisplayGrid::SetRowHeight(int32_t rowHeight)
{
    KVT_ASSERT(rowHeight > 0);
    m_rowHeight = rowHeight;
}

void DisplayGrid::SetHeight(int32_t height)
{
    m_height = std::max(0, height);
}

void DisplayGrid::SetWidth(int32_t width)
{
    m_width = std::max(0, width);
}

void DisplayGrid::SetDeviceContext(DrawingSurface* surface)
{
    // Lending the same page again keeps the font already made on it.
    if (surface == m_surface)
        return;
    // The font belongs to the page it was made on.
    if (m_surface && m_font)
        ReleaseDcFont(m_surface, m_font);
    m_font = 0;
    m_surface = surface;
}

void DisplayGrid::SetColumnWidth(int32_t col, int32_t pixels)
{
    if (col < 0 || col >= m_colCount || col >= cMaxNoCols) {
        KVT_ASSERT(false);
        return;
    }
    m_columns[col].width = pixels;
}

void DisplayGrid::SetColumnColour(int32_t col, uint32_t colour)
{
    if (col < 0 || col >= m_colCount || col >= cMaxNoCols) {
        KVT_ASSERT(false);
        return;
    }
    m_columns[col].colour = colour;
}

void DisplayGrid::SetRowColour(int32_t row, uint32_t colour)
{
    if (row < 0 || row >= m_rowCount || row >= cMaxNoRows)
        return;
    // Sets the text colour through the whole stored row, so columns brought into use later have it
    // too.
    for (int32_t col = m_fixedCols; col < cMaxNoCols; ++col)
        m_cells[row][col].font.colour = colour;
}

void DisplayGrid::SetHeaderFont(const FontInfo& font)
{
    // Covers the whole store, not just the rows in use, so a later change of the counts needs no
    // new fonts.
    for (int32_t row = 0; row < cMaxNoRows; ++row)
        for (int32_t col = 0; col < cMaxNoCols; ++col)
            if (row < m_fixedRows || col < m_fixedCols)
                m_cells[row][col].font = font;
}

void DisplayGrid::SetBodyFont(const FontInfo& font)
{
    for (int32_t row = m_fixedRows; row < cMaxNoRows; ++row)
        for (int32_t col = m_fixedCols; col < cMaxNoCols; ++col)
            m_cells[row][col].font = font;
}

void DisplayGrid::SetCellText(int32_t row, int32_t col, const char* text)
{
    if (!text || row < 0 || col < 0 || row >= m_rowCount || row >= cMaxNoRows || col >= m_colCount || col >= cMaxNoCols)
        return;
    char* stored = m_cells[row][col].text;
    std::strncpy(stored, text, cMaxCellText);
    // strncpy writes no terminator when the text has 24 characters or more.
    stored[cMaxCellText] = 0;
    DrawCell(row, col);
}

void DisplayGrid::SelectCellFont(int32_t row, int32_t col)
{
    if (!KVT_ASSERT(m_surface != nullptr))
        return;
    if (row < 0 || row >= cMaxNoRows || col < 0 || col >= cMaxNoCols) {
        KVT_ASSERT(false);
        return;
    }
    // Not limited to the rows in use: a cell's font can be measured before the counts are set.
    SelectFont(m_cells[row][col], false);
}

int32_t DisplayGrid::GetColumnWidth(int32_t col) const
{
    return col >= 0 && col < cMaxNoCols ? m_columns[col].width : 0;
}

const char* DisplayGrid::GetCellText(int32_t row, int32_t col) const
{
    return row >= 0 && row < cMaxNoRows && col >= 0 && col < cMaxNoCols ? m_cells[row][col].text : "";
}

const FontInfo* DisplayGrid::GetCellFont(int32_t row, int32_t col) const
{
    return row >= 0 && row < cMaxNoRows && col >= 0 && col < cMaxNoCols ? &m_cells[row][col].font : nullptr;
}

int32_t DisplayGrid::GetVisibleRows() const
{
    // The second test also prevents a division by zero below.
    if (m_height <= m_topInset || m_rowHeight + m_rowGap <= 0)
        return 0;
    // Whole rows that fit, headings included: a height of 480 with rows of 20 and a gap of 1 gives
    // 480 / 21 = 22.
    return (m_height - m_topInset) / (m_rowHeight + m_rowGap);
}

int32_t DisplayGrid::GetRowsOnPage() const
{
    // With 22 visible rows, one heading and 60 rows in total, the page from row 1 ends at 21 and
    // holds 21 rows; the one from row 43 ends at 59 and holds 17.
    int32_t last = std::min(m_rowCount - 1, m_firstRow + GetVisibleRows() - m_fixedRows - 1);
    return std::max(0, last - m_firstRow + 1);
}

uint32_t DisplayGrid::GetFlipInterval() const
{
    // 4 rows would give 6000 ms and are raised to 10000, 10 rows give 15000, and from 16 rows on
    // it stays at 24000.
    return std::clamp(static_cast<uint32_t>(GetRowsOnPage()) * cFlipPerRowMs, cShortestPageMs, cLongestPageMs);
}

bool DisplayGrid::IsRowOnPage(int32_t row) const
{
    if (row < m_fixedRows)
        return true;
    return row >= m_firstRow && row <= m_firstRow + GetVisibleRows() - m_fixedRows - 1;
}

int32_t DisplayGrid::GetRowPosition(int32_t row) const
{
    KVT_ASSERT(row >= 0);
    KVT_ASSERT(row < m_rowCount);
    // Body rows are counted from the top of the page: when row 22 is the first shown, it takes
    // slot 1, just below the heading.
    int32_t slot = row < m_fixedRows ? row : row - m_firstRow + m_fixedRows;
    return m_top + m_topInset + slot * (m_rowHeight + m_rowGap);
}

int32_t DisplayGrid::GetColumnPosition(int32_t col) const
{
    KVT_ASSERT(col >= 0);
    KVT_ASSERT(col < m_colCount);
    int32_t x = m_left + m_leftInset;
    // Widths differ by column, so the position is the sum of the columns to the left, each with
    // its gap.
    for (int32_t j = 0; j < col && j < cMaxNoCols; ++j)
        x += m_columns[j].width + m_colGap;
    return x;
}

void DisplayGrid::SelectFont(const Cell& cell, bool underline)
{
    const FontInfo& font = cell.font;
    SelectDcFont(m_surface, m_font, font.size, font.faceName, font.colour, font.bold != 0, font.italic != 0, underline,
                 false, false);
}

void DisplayGrid::DrawCell(int32_t row, int32_t col)
{
    if (!KVT_ASSERT(m_surface != nullptr))
        return;
    if (row < 0 || row >= m_rowCount || row >= cMaxNoRows || col < 0 || col >= m_colCount || col >= cMaxNoCols) {
        KVT_ASSERT(false);
        return;
    }
    // The text of a row on another page is already stored; it just isn't painted now.
    if (!IsRowOnPage(row))
        return;
    int32_t x = GetColumnPosition(col);
    int32_t y = GetRowPosition(row);
    int32_t right = x + m_columns[col].width;
    int32_t bottom = y + m_rowHeight;
    // A cell that would cross the grid's edge is left out entirely, not clipped.
    if (y < m_top || bottom > m_top + m_height || right > m_left + m_width || x < m_left)
        return;

    bool heading = row < m_fixedRows;
    uint32_t background = heading ? m_columns[col].colour : m_background;
    // The fill reaches 2 pixels into the gap on both sides. The left inset of 2 makes the first
    // column's fill start exactly at the grid's edge. It is done for empty cells too, which wipes
    // out their former text.
    bool retVal = m_surface->FillRect(x - 2, y, right + 2, bottom, background);
    KVT_ASSERT(retVal);
    m_surface->SetBackgroundColour(background);
    m_surface->SetBackgroundOpaque(true);
    const Cell& cell = m_cells[row][col];
    // The underline marks the sorted column's heading; a sort column of -1 matches none.
    SelectFont(cell, heading && col == m_sortColumn);
    if (cell.text[0]) {
        retVal = m_surface->DrawText(cell.text, x, y, right, bottom, eDcTextLeft);
        KVT_ASSERT(retVal);
    }
}

bool DisplayGrid::FlipPageIfDue()
{
    uint32_t now = Clock::Get().GetTickMs();
    // The first page shows its full time from the first frame on.
    if (!m_flipTimed) {
        m_flipTimed = true;
        m_lastFlip = now;
        return false;
    }
    // The unsigned difference stays right when the tick counter wraps: from 4294967000 to 500 it
    // is 796 ms.
    if (now - m_lastFlip < GetFlipInterval())
        return false;
    int32_t previous = m_firstRow;
    int32_t next = m_firstRow + GetVisibleRows() - m_fixedRows;
    // With 22 visible rows and 60 in total the pages start at 1, 22 and 43; 64 is past the end and
    // leads back to 1. A height without room for a row makes next 0, which also leads back.
    m_firstRow = next < m_fixedRows || next >= m_rowCount ? m_fixedRows : next;
    m_lastFlip = now;
    // A table of one page returns to the same row, so its timer restarts but no change is
    // reported.
    return m_firstRow != previous;
}

void DisplayGrid::Redraw()
{
    if (!KVT_ASSERT(m_surface != nullptr))
        return;
    RedrawDcRect(m_surface, m_left, m_top, m_left + m_width, m_top + m_height);
}

StrengthGauge GetStrengthGauge(int percent)
{
    // The colour follows the percentage as passed in, before the changes below: 29 is red, 30 to
    // 59 is the middle colour and 60 is green.
    uint32_t colour = percent < 30   ? RGBColour(255, 0, 0)
                      : percent < 60 ? RGBColour(128, 128, 0)
                                     : RGBColour(0, 128, 0);
    percent = std::clamp(percent, 0, 100);
    // 1 to 14 are shown as 15, so a weak signal stays distinct from none; 0 remains 0.
    if (percent >= 1 && percent <= 14)
        percent = 15;
    return {colour, percent};
}
