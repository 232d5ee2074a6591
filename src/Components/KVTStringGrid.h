#pragma once
// The text grid of every screen: a QTableView over a KvtGridData, addressed in the grid's own
// coordinates (row 0 = the heading row, shown as Qt's horizontal header; one fixed column as
// the vertical header). Every cell is drawn by the grid from the data's look rules. Combo
// columns are edited through one drop-down list placed over the current cell; its arrow keys
// move to the neighbouring cell instead of changing the choice.
#include "Components/KvtGridData.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class KvtGridModel;

class TKVTStringGrid : public QTableView
{
    Q_OBJECT

public:
    // The name is the control's objectName; the combo box is found or made as name + "_ComboBox"
    // on the grid's parent when first needed.
    explicit TKVTStringGrid(QWidget* parent = nullptr, const char* name = "StringGrid");
    ~TKVTStringGrid() override;

    // Direct access; call Refresh after changing the size or many cells.
    KvtGridData& Data() { return m_data; }
    const KvtGridData& Data() const { return m_data; }
    void Refresh();

    // Size, texts, widths
    int ColCount() const { return m_data.ColCount(); }
    int RowCount() const { return m_data.RowCount(); }
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    void SetColWidth(int col, int width);
    int ColWidth(int col) const { return m_data.ColWidth(col); }
    int DefaultRowHeight() const { return m_data.DefaultRowHeight(); }
    std::string Cell(int col, int row) const { return m_data.Cell(col, row); }
    void SetCell(int col, int row, const std::string& text);
    void SetRowSelect(bool on) { m_data.SetRowSelect(on); }
    void SetAlwaysShowEditor(bool on) { m_data.SetAlwaysShowEditor(on); }
    // Whole-row grids: Shift with a click or an arrow key selects a range of rows.
    void SetRangeSelect(bool on) { m_rangeSelect = on; }
    void SetEditing(bool on);

    // Current cell and selection
    int Col() const { return m_data.Col(); }
    int Row() const { return m_data.Row(); }
    void SetCurrentCell(int col, int row);
    void SetSelection(const TGridRect& rect);
    const TGridRect& Selection() const { return m_data.Selection(); }
    // Makes the row visible as the bottom row.
    void ScrollRowToBottom(int row);

    // The grid's operations (see KvtGridData); each redraws when it changed something.
    bool GetEnabled() const { return m_data.IsEnabled(); }
    void SetEnabled(bool enabled);
    void Enable();
    void Disable();
    void SetFontColor(int col, int row, TColor colour);
    TColor GetFontColor(int col, int row) const { return m_data.GetFontColor(col, row); }
    void SetBackColor(int col, int row, TColor colour);
    TColor GetBackColor(int col, int row) const { return m_data.GetBackColor(col, row); }
    void SetFontBold(int col, int row, bool bold);
    void SetRowFontColor(int row, TColor colour);
    void SetRowBackColor(int row, TColor colour);
    void SetColFontColor(int col, TColor colour);
    void SetColBackColor(int col, TColor colour);
    void ClearCustomCols();
    void ClearCustomCells();
    void SetBarchart(int col, int row, TColor colour, int percent);
    void RemoveBarchart(int col, int row);
    void SetWatermark(int col, int row, const std::string& text);
    std::string GetWatermark(int col, int row) const { return m_data.GetWatermark(col, row); }
    void SetColCellType(int col, EGridCellType type) { m_data.SetColCellType(col, type); }
    void ClearColComboItems(int col) { m_data.ClearColComboItems(col); }
    void AddColComboItem(int col, const std::string& text, int32_t itemData)
    {
        m_data.AddColComboItem(col, text, itemData);
    }
    void SelectComboItemWithItemData(int col, int row, int32_t itemData);
    int32_t GetComboSelectedItemData(int col, int row, int32_t defaultValue) const
    {
        return m_data.GetComboSelectedItemData(col, row, defaultValue);
    }
    void HighlightRow(int row);
    void ClearHighlightedRow();
    int GetSelectedRowCount() const { return m_data.GetSelectedRowCount(); }
    void ClearRow(int row);
    void DeleteRow(int row);
    void DeleteSelectedRows(bool keepOne);
    void SwapCustomRowData(int rowA, int rowB);
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();

    // Raised by a press on the heading row: the column and the direction.
    std::function<void(TKVTStringGrid* sender, int col, bool ascending)> OnSort;
    // Raised after the official typed or chose a cell's text.
    std::function<void(int col, int row)> OnCellTextChanged;
    // Raised on every keystroke in a cell's editor, once the cell holds the editor's text.
    std::function<void(int col, int row, const std::string& text)> OnEditText;

    // The drop-down list, once bound: on the grid's first show or the first combo cell made current.
    QComboBox* ComboBox() const { return m_combo; }
    // The cell's rectangle in the viewport (empty for a heading cell or one out of view).
    QRect CellRect(int col, int row) const;
    TGridDrawState DrawState() const;
    // Grid coordinates of a model index and back.
    int ToGridCol(int modelCol) const { return modelCol + HeaderCols(); }
    int ToGridRow(int modelRow) const { return modelRow + HeaderRows(); }
    QModelIndex IndexOf(int col, int row) const;

    using QTableView::edit;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int HeaderRows() const { return m_data.FixedRows() > 0 ? 1 : 0; }
    int HeaderCols() const { return m_data.FixedCols() > 0 ? 1 : 0; }
    void EnsureComboBox();
    void SelectCell(int col, int row);
    void HideComboBox();
    void OnCellComboChange(int index);
    bool OnCellComboKeyDown(int key);
    void SortClick(int col, int row);
    void ApplySizes();
    void Redraw();

    KvtGridData m_data;
    KvtGridModel* m_model;
    QComboBox* m_combo = nullptr;
    bool m_madeCombo = false;
    QPointer<QLineEdit> m_lineEditor;
    int m_editorCol = -1;
    int m_editorRow = -1;
    bool m_rangeSelect = false;
    int m_anchorRow = -1;
    friend class KvtGridModel;
    friend class KvtGridDelegate;
};

// Qt's colour of a grid colour (0x00BBGGRR).
QColor ToQColor(TColor colour);
