#pragma once
// The table of the spectator display: a fixed store of cells, each with its own font and text,
// drawn cell by cell on the page that the output lends it for one frame. The heading rows stay
// put while the body rows page: with more rows than fit, one page shows at a time and the next
// follows after a time that grows with the rows shown (10 to 24 s on the installed clock).
//
// Threads: used under its output's "DisplayOutputDeviceMutex" only.
#include "Foundation/DrawingSurface.h"
#include "Foundation/FontInfo.h"

#include <cstdint>

constexpr int32_t cMaxNoRows = 151;
constexpr int32_t cMaxNoCols = 20;

class DisplayGrid
{
public:
    static constexpr int32_t cMaxCellText = 24;

    // Broken limits are reported and the values used anyway.
    DisplayGrid(int32_t top, int32_t left, int32_t width, int32_t height, int32_t rowCt, int32_t colCt, int32_t rowHt,
                int32_t colWd);
    ~DisplayGrid();
    DisplayGrid(const DisplayGrid&) = delete;
    DisplayGrid& operator=(const DisplayGrid&) = delete;

    // Texts emptied and counts back to the fixed rows and columns; fonts, colours and page stay.
    void Clear();
    // Body rows; the first page again when the page shown no longer exists.
    void SetRowCount(int32_t noRows);
    void SetColumnCount(int32_t noCols);
    void SetSortColumn(int32_t col) { m_sortColumn = col; }
    void SetRowHeight(int32_t rowHeight);
    void SetTop(int32_t top) { m_top = top; }
    void SetLeft(int32_t left) { m_left = left; }
    void SetHeight(int32_t height);
    void SetWidth(int32_t width);
    // Lends the page for a frame; null withdraws it (the grid's font goes with it).
    void SetDeviceContext(DrawingSurface* surface);
    void SetColumnWidth(int32_t col, int32_t pixels);
    void SetColumnColour(int32_t col, uint32_t colour);
    void SetRowColour(int32_t row, uint32_t colour);
    void SetHeaderFont(const FontInfo& font);
    void SetBodyFont(const FontInfo& font);
    // Stores at most 24 characters and draws the cell; ignored outside the rows and columns in use.
    void SetCellText(int32_t row, int32_t col, const char* text);
    // Selects the cell's font into the lent page, so its metrics can be read there.
    void SelectCellFont(int32_t row, int32_t col);
    // Moves to the next page when the current one has shown long enough; whether the page changed.
    bool FlipPageIfDue();
    // Repaints the grid's rectangle of the page.
    void Redraw();

    int32_t GetTop() const { return m_top; }
    int32_t GetLeft() const { return m_left; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetRowCount() const { return m_rowCount; }
    int32_t GetColumnCount() const { return m_colCount; }
    int32_t GetFixedRows() const { return m_fixedRows; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    int32_t GetRowHeight() const { return m_rowHeight; }
    int32_t GetFirstRow() const { return m_firstRow; }
    int32_t GetColumnWidth(int32_t col) const;
    const char* GetCellText(int32_t row, int32_t col) const;
    const FontInfo* GetCellFont(int32_t row, int32_t col) const;
    int32_t GetVisibleRows() const;
    int32_t GetRowsOnPage() const;
    // The page's time before the next flip, ms.
    uint32_t GetFlipInterval() const;

private:
    struct Cell
    {
        FontInfo font{8, "Arial", 0, false, false};
        char text[cMaxCellText + 1] = {};
    };
    struct Column
    {
        int32_t width = 0;
        uint32_t colour = RGBColour(212, 208, 200);
    };

    bool IsRowOnPage(int32_t row) const;
    int32_t GetRowPosition(int32_t row) const;
    int32_t GetColumnPosition(int32_t col) const;
    void DrawCell(int32_t row, int32_t col);
    void SelectFont(const Cell& cell, bool underline);

    DrawingSurface* m_surface = nullptr;
    DcFontHandle m_font = 0;
    int32_t m_top;
    int32_t m_left;
    int32_t m_width;
    int32_t m_height;
    uint32_t m_background = RGBColour(255, 255, 255);
    int32_t m_rowCount;
    int32_t m_colCount;
    int32_t m_fixedRows = 1;
    int32_t m_fixedCols = 0;
    int32_t m_sortColumn = -1;
    int32_t m_rowHeight;
    int32_t m_defaultColWidth;
    int32_t m_topInset = 0;
    int32_t m_leftInset = 2;
    int32_t m_rowGap = 1;
    int32_t m_colGap = 10;
    int32_t m_firstRow;
    uint32_t m_lastFlip = 0;
    bool m_flipTimed = false;
    Column m_columns[cMaxNoCols];
    Cell m_cells[cMaxNoRows][cMaxNoCols];
};

// The signal-strength cell of the race and practice screens' grids: the bar's colour and the
// percent it shows.
struct StrengthGauge
{
    uint32_t colour;
    int percent;
};
StrengthGauge GetStrengthGauge(int percent);
