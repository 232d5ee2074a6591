#pragma once
// What a TKVTStringGrid holds, without any drawing: texts and attached objects in the grid's
// own coordinates (fixed heading rows and columns included, row 0 = the heading row), the
// per-cell and per-column look of the first 64 x 128 cells (held only for rows that use it), the selection, the current
// cell and the sort-click state. The Qt view draws from it; the rules live here so they are tested without widgets.
#include <cstdint>
#include <string>
#include <vector>

// A colour as the screens give it: 0x00BBGGRR; -1 = none.
using TColor = int32_t;
constexpr TColor clNone = -1;
constexpr TColor clWindow = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clHighlight = 0xD77800;
constexpr TColor clHighlightText = 0xFFFFFF;
constexpr TColor clGrey = 0x808080;
constexpr TColor cWatermarkColour = 0xAAAAAA;

constexpr int cMaxNoCustomCols = 64;
constexpr int cMaxNoCustomRows = 128;

enum EGridCellType
{
    EGridCellType_Plain = 0,
    EGridCellType_Combo = 1
};

struct TStringGridCellData
{
    int32_t comboIndex = -1;
    TColor fontColour = clNone;
    bool bold = false;
    TColor backColour = clNone;
    bool barShown = false;
    uint8_t barPercent = 0;
    TColor barColour = 0;
    std::string watermark;
    void Reset() { *this = TStringGridCellData(); }
};

struct TStringGridColData
{
    EGridCellType m_colCellType = EGridCellType_Plain;
    std::vector<std::string> itemTexts;
    std::vector<int32_t> itemData;
    TColor backColour = clNone;
    TColor fontColour = clNone;
    void Reset() { *this = TStringGridColData(); }
};

struct TGridRect
{
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

// How one cell is drawn.
struct TGridCellLook
{
    std::string text; // the cell's text, or its watermark
    bool watermarkShown = false;
    TColor fontColour = clWindowText;
    TColor backColour = clWindow;
    bool bold = false;
    bool barShown = false;
    int barWidth = 0;
    TColor barColour = 0;
    bool fixed = false;
};

// What the view knows at drawing time.
struct TGridDrawState
{
    bool focused = false;     // the grid has the keyboard focus
    bool editorShown = false; // the in-place editor is open on the current cell
};

class KvtGridData
{
public:
    KvtGridData(int colCount = 5, int rowCount = 5, int fixedCols = 1, int fixedRows = 1);

    // Size
    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    int FixedCols() const { return m_fixedCols; }
    int FixedRows() const { return m_fixedRows; }
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height) { m_defaultRowHeight = height; }

    // Texts and attached objects; outside the grid a getter gives empty, a setter does nothing.
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    intptr_t Object(int col, int row) const;
    void SetObject(int col, int row, intptr_t object);

    // Options
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on) { m_rowSelect = on; }
    bool AlwaysShowEditor() const { return m_alwaysShowEditor; }
    void SetAlwaysShowEditor(bool on) { m_alwaysShowEditor = on; }
    bool Editing() const { return m_editing; }
    void SetEditing(bool on) { m_editing = on; }

    // Current cell and selection. Moving the current cell selects it (its row with RowSelect).
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCurrent(int col, int row);
    const TGridRect& Selection() const { return m_selection; }
    void SetSelection(const TGridRect& rect) { m_selection = rect; }
    bool IsSelected(int col, int row) const { return m_selection.Contains(col, row); }

    // Colours and the disabled look
    TColor Color() const { return m_color; }
    // While disabled the new colour waits as the normal one.
    void SetColor(TColor colour)
    {
        m_normalColor = colour;
        if (m_enabled || !DisabledBehaviourActive)
            m_color = colour;
    }
    TColor FontColor() const { return m_fontColor; }
    void SetFontColorOfGrid(TColor colour)
    {
        m_normalFontColor = colour;
        if (m_enabled || !DisabledBehaviourActive)
            m_fontColor = colour;
    }
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor colour) { m_fixedColor = colour; }
    TColor DisabledColor = clBtnFace;
    TColor DisabledFontColor = clGrey;
    bool DisabledBehaviourActive = true;
    bool HideSelection = true;
    bool IsEnabled() const { return m_enabled; }
    // False when nothing changed.
    bool SetEnabled(bool enabled);
    void Enable();
    void Disable();

    // Per-cell look; setters ignore a cell outside 64 x 128 and answer whether anything changed.
    bool SetFontColor(int col, int row, TColor colour);
    TColor GetFontColor(int col, int row) const;
    bool SetBackColor(int col, int row, TColor colour);
    TColor GetBackColor(int col, int row) const;
    bool SetFontBold(int col, int row, bool bold);
    bool GetFontBold(int col, int row) const;
    bool SetRowFontColor(int row, TColor colour);
    bool SetRowBackColor(int row, TColor colour);
    bool SetColFontColor(int col, TColor colour);
    bool SetColBackColor(int col, TColor colour);
    void ClearCustomCols();
    void ClearCustomCells();
    bool SetBarchart(int col, int row, TColor colour, int percent);
    bool RemoveBarchart(int col, int row);
    bool SetWatermark(int col, int row, const std::string& text);
    std::string GetWatermark(int col, int row) const;
    const TStringGridCellData* CellData(int col, int row) const;
    const TStringGridColData* ColData(int col) const;

    // Combo columns
    bool SetColCellType(int col, EGridCellType type);
    EGridCellType GetColCellType(int col) const;
    bool IsComboCell(int col, int row) const;
    void ClearColComboItems(int col);
    void AddColComboItem(int col, const std::string& text, int32_t itemData);
    void SelectComboItemWithItemData(int col, int row, int32_t itemData);
    int32_t GetComboSelectedItemData(int col, int row, int32_t defaultValue) const;
    int32_t GetComboIndex(int col, int row) const;
    // The choice made in the drop-down list: stores the index and takes the choice's text.
    void ChooseComboItem(int col, int row, int index);

    // Rows
    void HighlightRow(int row);
    void ClearHighlightedRow() { m_selection = TGridRect(); }
    int GetSelectedRowCount() const { return m_selection.Bottom - m_selection.Top + 1; }
    void ClearRow(int row);
    void DeleteRow(int row);
    void DeleteSelectedRows(bool keepOne);
    void SwapCustomRowData(int rowA, int rowB);
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();
    // Texts and objects of a row move to another place, the rows between shift by one.
    void MoveRow(int from, int to);

    // A press on a cell: true (with the direction) when it is a sort click on the heading row.
    bool HeadingClick(int col, int row, bool& ascending);
    int LastSortColumn() const { return m_lastSortCol; }

    // Drawing rules
    bool CellIsBeingEdited(int col, int row, const TGridDrawState& state) const;
    bool CellIsSelected(int col, int row, const TGridDrawState& state) const;
    bool CellIsFixed(int col, int row) const { return col < m_fixedCols || row < m_fixedRows; }
    TGridCellLook GetCellLook(int col, int row, int cellWidth, const TGridDrawState& state) const;
    static int BarWidth(int cellWidth, int percent);

private:
    static bool InCustomRange(int col, int row)
    {
        return col >= 0 && col < cMaxNoCustomCols && row >= 0 && row < cMaxNoCustomRows;
    }
    bool InGrid(int col, int row) const { return col >= 0 && col < m_colCount && row >= 0 && row < m_rowCount; }
    // The cell data of a row is allocated when a cell of it first takes a look of its own;
    // until then the row reads as defaults.
    int CellDataRows() const { return static_cast<int>(m_cellData.size() / cMaxNoCustomCols); }
    TStringGridCellData& Data(int col, int row);
    const TStringGridCellData& Peek(int col, int row) const;
    void Resize();

    int m_colCount;
    int m_rowCount;
    int m_fixedCols;
    int m_fixedRows;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 16;
    std::vector<int> m_colWidths;
    std::vector<std::vector<std::string>> m_texts; // [row][col]
    std::vector<std::vector<intptr_t>> m_objects;  // [row][col]
    bool m_rowSelect = false;
    bool m_alwaysShowEditor = false;
    bool m_editing = true;
    int m_col;
    int m_row;
    TGridRect m_selection;
    TColor m_color = clWindow;
    TColor m_fontColor = clWindowText;
    TColor m_fixedColor = clBtnFace;
    TColor m_normalColor = clWindow;
    TColor m_normalFontColor = clWindowText;
    bool m_enabled = true;
    int m_lastSortCol = -1;
    bool m_sortAscending = true;
    std::vector<TStringGridCellData> m_cellData;
    std::vector<TStringGridColData> m_colData;
};
