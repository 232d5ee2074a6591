/*
 * Shows and edits a table whose state lives in m_data; the Qt model, delegate and headers are
 * views onto it. Setters change the data first, then call Redraw when only the look changed,
 * ApplySizes for widths, or Refresh when rows or columns may have changed. Qt's header sections
 * stand in for the heading row and column, so IndexOf and the ToGrid functions convert between
 * grid cells and model indexes. A move of Qt's current index arrives in currentChanged and goes
 * through SelectCell, which records the cell and opens the drop-down list or the editor it needs.
 */
#include "Components/KVTStringGrid.h"

#include "Components/ControlHelpers.h"
#include "Components/TextCodec.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

// The colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red and
// 0xFF0000 pure blue.
QColor ToQColor(TColor colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Presents the grid's data to Qt without a copy. Its rows and columns leave out those shown by the
// headers, so each access converts the index back to a grid cell first.
class KvtGridModel : public QAbstractTableModel
{
public:
    explicit KvtGridModel(TKVTStringGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child items, so a valid parent has no rows; the same holds for columns.
        return parent.isValid() ? 0 : m_grid.m_data.RowCount() - m_grid.HeaderRows();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_grid.m_data.ColCount() - m_grid.HeaderCols();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Text is the one thing given: the delegate asks the data for colours and fonts itself.
        // The edit role gets the same text, so an editor opens with the cell's content.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return FromWindows1252(m_grid.m_data.Cell(m_grid.ToGridCol(index.column()), m_grid.ToGridRow(index.row())));
    }
    // Reached when Qt commits an editor. The text is stored and announced to the view before
    // OnCellTextChanged runs, so that handler already finds the new value in the cell.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        int col = m_grid.ToGridCol(index.column());
        int row = m_grid.ToGridRow(index.row());
        m_grid.m_data.SetCell(col, row, ToWindows1252(value.toString()));
        emit dataChanged(index, index);
        if (m_grid.OnCellTextChanged)
            m_grid.OnCellTextChanged(col, row);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The headers' thickness is fixed and their sections are sized by the grid (ApplySizes):
        // giving those sizes spares the headers measuring every heading's text for their size
        // hint after each reset.
        if (role == Qt::SizeHintRole) {
            // The row header shows column 0, so its sections take that column's width.
            const int col = orientation == Qt::Horizontal ? m_grid.ToGridCol(section) : 0;
            return QSize(ScaleX(m_grid.m_data.ColWidth(col)) + 1, ScaleY(m_grid.m_data.DefaultRowHeight()) + 1);
        }
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Horizontal)
            return m_grid.HeaderRows() ? FromWindows1252(m_grid.m_data.Cell(m_grid.ToGridCol(section), 0)) : QVariant();
        return m_grid.HeaderCols() ? FromWindows1252(m_grid.m_data.Cell(0, m_grid.ToGridRow(section))) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        int col = m_grid.ToGridCol(index.column());
        int row = m_grid.ToGridRow(index.row());
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Combo cells are left out because SelectCell lays a drop-down list over them instead of
        // opening a line editor. Enable and SelectCell test this flag before they ask for an
        // editor.
        if (m_grid.m_data.Editing() && !m_grid.m_data.CellIsFixed(col, row) && !m_grid.m_data.IsComboCell(col, row))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    // Tells the view that rows, columns and contents may all differ. The view forgets its current
    // index in the process, and Refresh sets it again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TKVTStringGrid& m_grid;
};

// Draws cells entirely from the look the data works out, not from Qt's selection or style, and
// ties an open line editor to its cell.
class KvtGridDelegate : public QStyledItemDelegate
{
public:
    explicit KvtGridDelegate(TKVTStringGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int col = m_grid.ToGridCol(index.column());
        int row = m_grid.ToGridRow(index.row());
        const QRect& rect = option.rect;
        // The cell's width goes in as well, and the bar's width in pixels comes back with the
        // colours and the text.
        TGridCellLook look = m_grid.m_data.GetCellLook(col, row, rect.width(), m_grid.DrawState());
        painter->save();
        painter->setClipRect(rect);
        painter->fillRect(rect, ToQColor(look.backColour));
        QFont font = m_grid.font();
        font.setBold(look.bold);
        painter->setFont(font);
        painter->setPen(ToQColor(look.fontColour));
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          FromWindows1252(look.text));
        // The bar is painted after the text and stays two pixels off the top and bottom edges: a
        // cell 24 high gets a bar of 20.
        if (look.barShown && look.barWidth > 0)
            painter->fillRect(QRect(rect.left(), rect.top() + 2, look.barWidth, rect.height() - 4),
                              ToQColor(look.barColour));
        // Light lines at the top and left and dark ones at the bottom and right make a fixed cell
        // look raised.
        if (look.fixed) {
            painter->setPen(option.palette.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(option.palette.color(QPalette::Dark));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        // The dotted frame marks the current cell while the grid itself has the focus.
        if (m_grid.m_data.IsEnabled() && m_grid.hasFocus() && col == m_grid.Col() && row == m_grid.Row()) {
            painter->setPen(QPen(ToQColor(look.fontColour), 1, Qt::DotLine));
            // A rectangle drawn with a one-pixel pen reaches one pixel past its width and height,
            // so it is made smaller to stay inside the cell.
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            QPalette palette = editor->palette();
            palette.setColor(QPalette::Base, ToQColor(m_grid.m_data.Color()));
            editor->setPalette(palette);
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            int col = m_grid.ToGridCol(index.column());
            int row = m_grid.ToGridRow(index.row());
            // The editor is remembered with its cell so that SetCell can update the open text and
            // edit() can recognise a repeated request.
            m_grid.m_lineEditor = line;
            m_grid.m_editorCol = col;
            m_grid.m_editorRow = row;
            TKVTStringGrid* grid = &m_grid;
            // Each change typed goes straight into the data, without waiting for the commit. The
            // cell is captured by value, so typing keeps going to the cell the editor was opened
            // on. textEdited is not sent for setText, so SetCell does not come back through here.
            QObject::connect(line, &QLineEdit::textEdited, grid, [grid, col, row](const QString& text) {
                std::string value = ToWindows1252(text);
                grid->m_data.SetCell(col, row, value);
                if (grid->OnEditText)
                    grid->OnEditText(col, row, value);
            });
        }
        return editor;
    }

private:
    TKVTStringGrid& m_grid;
};

// The model and the delegate get the grid as their parent and are destroyed with it.
TKVTStringGrid::TKVTStringGrid(QWidget* parent, const char* name) : QTableView(parent), m_model(new KvtGridModel(*this))
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new KvtGridDelegate(*this));
    // The grid's own selection rectangle is the one that counts and is drawn.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    // A header sends sectionPressed only while its sections are clickable, and sorting depends on
    // that signal.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Without this Qt would widen narrow columns to its own minimum; a column of width 0 takes
    // just the one pixel of its grid line.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int section) { SortClick(ToGridCol(section), 0); });
    ApplySizes();
    // At this point the direct child that is a button is the table's corner button; eventFilter
    // paints its heading.
    for (QAbstractButton* corner : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->installEventFilter(this);
}

TKVTStringGrid::~TKVTStringGrid() = default;

// With one header row and one header column, cell (2, 3) becomes model row 2, column 1. A cell in
// a header gives a negative number and so an invalid index, which callers must test for.
QModelIndex TKVTStringGrid::IndexOf(int col, int row) const
{
    return m_model->index(row - HeaderRows(), col - HeaderCols());
}

void TKVTStringGrid::ApplySizes()
{
    // A column's section holds its cell and one grid line, so a cell is as wide as its column;
    // the data keeps the widths as drawn for the dialog font, the view shows them scaled.
    for (int col = HeaderCols(); col < m_data.ColCount(); ++col)
        horizontalHeader()->resizeSection(col - HeaderCols(), ScaleX(m_data.ColWidth(col)) + 1);
    // FitGridHeight counts rows by this same scaled height plus one, so the two must agree.
    const int rowHeight = ScaleY(m_data.DefaultRowHeight()) + 1;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setVisible(HeaderRows() > 0);
    verticalHeader()->setVisible(HeaderCols() > 0);
    // The row header is as wide as column 0, the column it stands for.
    if (HeaderCols() > 0)
        verticalHeader()->setFixedWidth(ScaleX(m_data.ColWidth(0)) + 1);
    if (HeaderRows() > 0)
        horizontalHeader()->setFixedHeight(rowHeight);
}

// For changes that may alter the number of rows or columns. The reset comes first, because
// ApplySizes can resize only sections the headers already have.
void TKVTStringGrid::Refresh()
{
    m_model->Reset();
    ApplySizes();
    QModelIndex index = IndexOf(m_data.Col(), m_data.Row());
    if (index.isValid()) {
        // Putting the current index back is no move by the user. With the signals blocked
        // currentChanged does not run, so SelectCell opens no list or editor and leaves the range
        // anchor alone.
        QSignalBlocker blocker(selectionModel());
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    Redraw();
}

// The headers are widgets with viewports of their own, so updating the table's viewport would
// leave their headings old.
void TKVTStringGrid::Redraw()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TKVTStringGrid::SetColCount(int count)
{
    m_data.SetColCount(count);
    Refresh();
}

void TKVTStringGrid::SetRowCount(int count)
{
    m_data.SetRowCount(count);
    Refresh();
}

void TKVTStringGrid::SetFixedCols(int count)
{
    m_data.SetFixedCols(count);
    Refresh();
}

void TKVTStringGrid::SetFixedRows(int count)
{
    m_data.SetFixedRows(count);
    Refresh();
}

// A width changes no index, so the sections are resized without a model reset and an open editor
// stays.
void TKVTStringGrid::SetColWidth(int col, int width)
{
    m_data.SetColWidth(col, width);
    ApplySizes();
}

void TKVTStringGrid::SetCell(int col, int row, const std::string& text)
{
    m_data.SetCell(col, row, text);
    // An editor open on the cell shows the new text too, so closing it does not bring back the
    // old one.
    if (m_lineEditor && m_editorCol == col && m_editorRow == row && m_lineEditor->text() != FromWindows1252(text))
        m_lineEditor->setText(FromWindows1252(text));
    // A heading cell has no model index, so its change is shown by redrawing everything.
    QModelIndex index = IndexOf(col, row);
    if (index.isValid())
        emit m_model->dataChanged(index, index);
    else
        Redraw();
}

// No reset is needed, as the model works out the editable flag afresh at each request.
void TKVTStringGrid::SetEditing(bool on)
{
    m_data.SetEditing(on);
    Redraw();
}

// Goes through Qt's current index, so currentChanged and SelectCell do the rest. Fixed cells and
// cells out of range are ignored, and moving to the cell that is already current does not run
// SelectCell again.
void TKVTStringGrid::SetCurrentCell(int col, int row)
{
    QModelIndex index = IndexOf(col, row);
    if (index.isValid() && !m_data.CellIsFixed(col, row))
        setCurrentIndex(index);
}

// Sets the rectangle alone; the current cell stays where it is.
void TKVTStringGrid::SetSelection(const TGridRect& rect)
{
    m_data.SetSelection(rect);
    Redraw();
}

void TKVTStringGrid::ScrollRowToBottom(int row)
{
    // The column must be one the model has, so it is the first that is neither fixed nor shown by
    // the header.
    QModelIndex index = IndexOf(std::max(m_data.FixedCols(), HeaderCols()), row);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtBottom);
}

TGridDrawState TKVTStringGrid::DrawState() const
{
    TGridDrawState state;
    // The drop-down list lies outside the grid, but while it has the focus the cells are drawn as
    // in a focused grid.
    state.focused = hasFocus() || (m_combo && m_combo->hasFocus());
    state.editorShown = this->state() == QAbstractItemView::EditingState;
    return state;
}

// In viewport coordinates; empty for a cell that a header shows or that does not exist.
QRect TKVTStringGrid::CellRect(int col, int row) const
{
    QModelIndex index = IndexOf(col, row);
    return index.isValid() ? visualRect(index) : QRect();
}

// Acts on a change alone, so a repeated call does not open or close an editor.
void TKVTStringGrid::SetEnabled(bool enabled)
{
    if (enabled != m_data.IsEnabled()) {
        if (enabled)
            Enable();
        else
            Disable();
    }
}

// The data and the widget carry separate enabled states: painting asks the first, Qt's input
// handling the second. Both switch together here and in Disable.
void TKVTStringGrid::Enable()
{
    m_data.Enable();
    setEnabled(true);
    QModelIndex index = currentIndex();
    // After a load the current cell may have moved under an editor still open on another cell:
    // Qt then refuses a second one, and the public edit() reports that on stderr.
    if (m_data.AlwaysShowEditor() && m_data.Editing() && index.isValid() &&
        (m_model->flags(index) & Qt::ItemIsEditable))
        edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    Redraw();
}

void TKVTStringGrid::Disable()
{
    HideComboBox();
    // The editor goes, keeping what was typed in it.
    if (state() == QAbstractItemView::EditingState) {
        // This must come before setEnabled(false), which takes the focus away from the grid's
        // children and with it the way to find the editor.
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor != this && isAncestorOf(editor)) {
            // The commit reaches the model's setData, so OnCellTextChanged can run while the grid
            // is still enabled.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    m_data.Disable();
    setEnabled(false);
    Redraw();
}

// Redraws when the data's setter returns true, which spares repeated repaints while a table is
// coloured cell by cell. The other colour, bold, bar and watermark setters work the same way.
void TKVTStringGrid::SetFontColor(int col, int row, TColor colour)
{
    if (m_data.SetFontColor(col, row, colour))
        Redraw();
}

void TKVTStringGrid::SetBackColor(int col, int row, TColor colour)
{
    if (m_data.SetBackColor(col, row, colour))
        Redraw();
}

void TKVTStringGrid::SetFontBold(int col, int row, bool bold)
{
    if (m_data.SetFontBold(col, row, bold))
        Redraw();
}

void TKVTStringGrid::SetRowFontColor(int row, TColor colour)
{
    if (m_data.SetRowFontColor(row, colour))
        Redraw();
}

void TKVTStringGrid::SetRowBackColor(int row, TColor colour)
{
    if (m_data.SetRowBackColor(row, colour))
        Redraw();
}

void TKVTStringGrid::SetColFontColor(int col, TColor colour)
{
    if (m_data.SetColFontColor(col, colour))
        Redraw();
}

void TKVTStringGrid::SetColBackColor(int col, TColor colour)
{
    if (m_data.SetColBackColor(col, colour))
        Redraw();
}

void TKVTStringGrid::ClearCustomCols()
{
    m_data.ClearCustomCols();
    Redraw();
}

void TKVTStringGrid::ClearCustomCells()
{
    m_data.ClearCustomCells();
    Redraw();
}

void TKVTStringGrid::SetBarchart(int col, int row, TColor colour, int percent)
{
    if (m_data.SetBarchart(col, row, colour, percent))
        Redraw();
}

void TKVTStringGrid::RemoveBarchart(int col, int row)
{
    if (m_data.RemoveBarchart(col, row))
        Redraw();
}

void TKVTStringGrid::SetWatermark(int col, int row, const std::string& text)
{
    if (m_data.SetWatermark(col, row, text))
        Redraw();
}

void TKVTStringGrid::SelectComboItemWithItemData(int col, int row, int32_t itemData)
{
    m_data.SelectComboItemWithItemData(col, row, itemData);
    Redraw();
}

void TKVTStringGrid::HighlightRow(int row)
{
    m_data.HighlightRow(row);
    Redraw();
}

void TKVTStringGrid::ClearHighlightedRow()
{
    m_data.ClearHighlightedRow();
    Redraw();
}

void TKVTStringGrid::ClearRow(int row)
{
    m_data.ClearRow(row);
    Redraw();
}

// Rows may disappear, so the model is reset, whereas ClearRow keeps the row and needs just a
// redraw.
void TKVTStringGrid::DeleteRow(int row)
{
    m_data.DeleteRow(row);
    Refresh();
}

void TKVTStringGrid::DeleteSelectedRows(bool keepOne)
{
    m_data.DeleteSelectedRows(keepOne);
    Refresh();
}

void TKVTStringGrid::SwapCustomRowData(int rowA, int rowB)
{
    m_data.SwapCustomRowData(rowA, rowB);
    Redraw();
}

// Refresh rather than Redraw, because Qt's current index must follow the current cell the data
// holds after the move.
void TKVTStringGrid::MoveSelectedRowUp()
{
    m_data.MoveSelectedRowUp();
    Refresh();
}

void TKVTStringGrid::MoveSelectedRowDown()
{
    m_data.MoveSelectedRowDown();
    Refresh();
}

// Finds or makes the single list that serves every combo cell, and sets it up once; later calls
// return at once.
void TKVTStringGrid::EnsureComboBox()
{
    if (m_combo)
        return;
    // The list is a sibling of the grid where there is a parent, so SelectCell has to convert the
    // cell's position to the host's coordinates.
    QWidget* host = parentWidget() ? parentWidget() : this;
    QString name = objectName() + "_ComboBox";
    // A list of the right name already in the host is used in place of a new one: a grid named
    // "Grid" looks for "Grid_ComboBox".
    m_combo = host->findChild<QComboBox*>(name, Qt::FindDirectChildrenOnly);
    if (!m_combo) {
        m_combo = new QComboBox(host);
        m_combo->setObjectName(name);
        m_madeCombo = true;
        // Made late, it would come last in the window's tab order: Tab from the list goes on
        // from the grid, as it did when the list was made with the grid.
        QWidget::setTabOrder(this, m_combo);
    }
    m_combo->resize(0, 0);
    m_combo->hide();
    m_combo->setEditable(false);
    m_combo->setMaxVisibleItems(20);
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the list
    // does not count as a choice.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { OnCellComboChange(index); });
    m_combo->installEventFilter(this);
}

void TKVTStringGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // The drop-down list is bound once the grid is on screen (or when a combo cell needs it
    // first), so grids built and filled before they are shown do not make one.
    EnsureComboBox();
}

void TKVTStringGrid::HideComboBox()
{
    if (m_combo)
        m_combo->hide();
}

void TKVTStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A reset or an emptied table gives an invalid index, and there is then no cell to select.
    if (current.isValid())
        SelectCell(ToGridCol(current.column()), ToGridRow(current.row()));
}

// After Tab in a cell editor the item view moves the current cell, which opens the editor here,
// and then asks for one itself; the editor already open on that cell is its answer, not a failure
// ("edit: editing failed" on stderr at every move).
bool TKVTStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // All of this must hold for the shortcut: an editor is open, visible and on the very cell
    // asked for. Any other request goes to Qt.
    if (state() == QAbstractItemView::EditingState && m_lineEditor && m_lineEditor->isVisible() &&
        index.isValid() && index == IndexOf(m_editorCol, m_editorRow))
        return true;
    return QTableView::edit(index, trigger, event);
}

// Takes in a new current cell: first the data and the row range, then the list or the editor the
// cell needs. The last branch hides the list, so it never stays over a cell the user has left.
void TKVTStringGrid::SelectCell(int col, int row)
{
    m_data.SetCurrent(col, row);
    // With range selection a Shift-click or Shift-arrow selects the rows from the anchor on.
    bool extend = m_rangeSelect && m_data.RowSelect() && m_anchorRow >= m_data.FixedRows() &&
                  m_anchorRow < m_data.RowCount() && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    if (extend)
        m_data.SetSelection(TGridRect{m_data.FixedCols(), std::min(m_anchorRow, row), m_data.ColCount() - 1,
                                      std::max(m_anchorRow, row)});
    else
        m_anchorRow = row;
    if (m_data.IsComboCell(col, row)) {
        EnsureComboBox();
        QWidget* host = m_combo->parentWidget();
        QRect rect = CellRect(col, row);
        QPoint topLeft = viewport()->mapTo(host, rect.topLeft());
        // One pixel in from the cell's corner and one pixel larger, so the list covers the cell.
        m_combo->setGeometry(topLeft.x() + 1, topLeft.y() + 1, rect.width() + 1, rect.height() + 1);
        QSignalBlocker blocker(m_combo);
        m_combo->clear();
        const TStringGridColData* column = m_data.ColData(col);
        // Texts and item data are read by the same position, so the column must hold both lists at
        // equal length.
        for (size_t i = 0; i < column->itemTexts.size(); ++i)
            m_combo->addItem(FromWindows1252(column->itemTexts[i]), column->itemData[i]);
        m_combo->setCurrentIndex(m_data.GetComboIndex(col, row));
        // The order counts: a hidden widget cannot take the focus, and the list must be raised to
        // lie above the grid, its sibling.
        m_combo->show();
        m_combo->raise();
        m_combo->setFocus();
    } else {
        HideComboBox();
        // A grid that always shows its editor opens it on every cell it moves to.
        QModelIndex index = IndexOf(col, row);
        // The state is tested because Qt refuses a second editor while one is open.
        if (m_data.AlwaysShowEditor() && m_data.Editing() && m_data.IsEnabled() && index.isValid() &&
            (m_model->flags(index) & Qt::ItemIsEditable) && state() != QAbstractItemView::EditingState)
            edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    }
    Redraw();
}

// The list does not know its cell; it serves the data's current one, which SelectCell recorded
// before showing it.
void TKVTStringGrid::OnCellComboChange(int index)
{
    int col = m_data.Col();
    int row = m_data.Row();
    if (!m_data.IsComboCell(col, row))
        return;
    m_data.ChooseComboItem(col, row, index);
    HideComboBox();
    setFocus();
    // ChooseComboItem has already changed the data. Passing the cell's text through SetCell tells
    // the view to repaint it.
    SetCell(col, row, m_data.Cell(col, row));
    // Runs last, when the list is hidden, the focus is back on the grid and the cell is up to
    // date.
    if (OnCellTextChanged)
        OnCellTextChanged(col, row);
}

// Makes the arrow keys move between cells as elsewhere in the grid, instead of changing the list's
// choice. True means the key was used up; other keys return false and reach the list.
bool TKVTStringGrid::OnCellComboKeyDown(int key)
{
    int col = m_data.Col();
    int row = m_data.Row();
    int toCol = col;
    int toRow = row;
    switch (key) {
    case Qt::Key_Left:
        if (col > m_data.FixedCols())
            --toCol;
        break;
    case Qt::Key_Right:
        if (col + 1 < m_data.ColCount())
            ++toCol;
        break;
    case Qt::Key_Up:
        if (row > m_data.FixedRows())
            --toRow;
        break;
    case Qt::Key_Down:
        if (row + 1 < m_data.RowCount())
            ++toRow;
        break;
    default:
        return false;
    }
    // At an edge the key is used up and the focus stays in the list.
    if (toCol != col || toRow != row) {
        SetCurrentCell(toCol, toRow);
        // A combo cell takes the focus to its list in SelectCell; for another cell the focus must
        // be fetched from the list that was just hidden.
        if (!m_data.IsComboCell(toCol, toRow))
            setFocus();
    }
    return true;
}

bool TKVTStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_combo && event->type() == QEvent::KeyPress)
        return OnCellComboKeyDown(static_cast<QKeyEvent*>(event)->key());
    if (event->type() == QEvent::Paint && watched->parent() == this && HeaderCols() > 0 && HeaderRows() > 0 &&
        qobject_cast<QAbstractButton*>(watched)) {
        // The corner above the fixed column is cell (0, 0): it shows that cell's heading.
        auto* corner = static_cast<QAbstractButton*>(watched);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        option.textAlignment = Qt::AlignCenter;
        option.text = FromWindows1252(m_data.Cell(0, 0));
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        // The button's own painting is skipped, as it would cover the heading.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void TKVTStringGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The cells' look and the dotted frame depend on the focus, so both focus events repaint the
    // grid.
    Redraw();
}

void TKVTStringGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    Redraw();
}

void TKVTStringGrid::mousePressEvent(QMouseEvent* event)
{
    QModelIndex index = indexAt(event->position().toPoint());
    // True only when row 0 is an ordinary row of the view. With a header row the body starts at
    // row 1 and the header's signal sorts instead, so a click is not counted twice.
    if (index.isValid() && ToGridRow(index.row()) == 0)
        SortClick(ToGridCol(index.column()), 0);
    QTableView::mousePressEvent(event);
}

void TKVTStringGrid::SortClick(int col, int row)
{
    bool ascending = true;
    // Without a sort handler HeadingClick is not called at all. When it accepts the click, it also
    // sets the direction passed on.
    if (OnSort && m_data.HeadingClick(col, row, ascending))
        OnSort(this, col, ascending);
}

void TKVTStringGrid::scrollContentsBy(int dx, int dy)
{
    // The list does not scroll with the cells, so it would be left standing over the wrong one.
    HideComboBox();
    QTableView::scrollContentsBy(dx, dy);
}
