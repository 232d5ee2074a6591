/*
 * Shows three lists of archive names in one-column grids and writes edits straight back to the
 * archive. ActivateScreen copies the names from the archive into the grids; in the other direction
 * an EditorWatch on each grid catches typing in the cell editor and passes row and text through
 * SetEditText to the setter for that grid. The grid row is the archive slot, so both directions
 * depend on the same slot count and on the grids having no fixed rows.
 */
#include "Frames/ArchiveDetailsFrame.h"

#include "Archive/Archive.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ArchiveDialogs.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"

#include <QChildEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int cSlots = 20;

// Hands every keystroke of a grid's cell editor to the frame. The grid's own commit, when the
// editor closes, stays out of the archive: an editor left open across a load or a merge would
// otherwise write its old text into the new archive.
class EditorWatch : public QObject
{
public:
    // The grid is the parent, so the watch is deleted with it and the stored grid pointer does not
    // outlive its target.
    EditorWatch(TKVTStringGrid* grid, std::function<void(int row, const std::string&)> handler)
        : QObject(grid), m_grid(grid), m_handler(std::move(handler))
    {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Polished, not added: a child being added is not yet a line edit.
        if (event->type() == QEvent::ChildPolished) {
            auto* edit = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child());
            // The property marks an editor already connected. Without it, an editor polished twice
            // would store each keystroke twice.
            if (edit && !edit->property("keystrokesWatched").toBool()) {
                edit->setProperty("keystrokesWatched", true);
                TKVTStringGrid* grid = m_grid;
                auto handler = m_handler;
                // textEdited fires for the user's typing but not for setText, so filling the
                // editor stores nothing. The row is read at each keystroke, not when connecting,
                // because the current row may have changed by then. With the editor as context,
                // the connection ends when the editor is destroyed.
                QObject::connect(edit, &QLineEdit::textEdited, edit,
                                 [grid, handler](const QString& text) { handler(grid->Row(), ToWindows1252(text)); });
            }
        }
        // The watch only observes; false lets the event go on to the viewport.
        return false;
    }

private:
    TKVTStringGrid* m_grid;
    std::function<void(int, const std::string&)> m_handler;
};
} // namespace

TArchiveDetailsScr::TArchiveDetailsScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ArchiveDetailsScr");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    const char* labelNames[] = {"Label2", "Label1", "Label3"};
    const char* captions[] = {"Class Names:", "Car Makes:", "Member Types:"};
    const char* gridNames[] = {"ClassesGrid", "CarNamesGrid", "MemberTypesGrid"};
    const int widths[] = {120, 72, 80};
    // Index 0 is classes, 1 car makes, 2 member types. The arrays above and the member assignments
    // after the loop must keep this order.
    TKVTStringGrid* grids[3];
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(captions[i], this);
        m_labels[i]->setObjectName(labelNames[i]);
        QFont bold = m_labels[i]->font();
        bold.setBold(true);
        m_labels[i]->setFont(bold);
        TKVTStringGrid* grid = new TKVTStringGrid(this, gridNames[i]);
        grid->SetFixedCols(0);
        grid->SetFixedRows(0);
        grid->SetColCount(1);
        grid->SetRowCount(cSlots);
        grid->Data().SetDefaultRowHeight(16);
        grid->SetColWidth(0, widths[i]);
        grid->SetEditing(true);
        grid->SetAlwaysShowEditor(true);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setFixedWidth(widths[i] + 1 + 4 + 18);
        grid->setMinimumHeight(5 * 17);
        layout->addWidget(m_labels[i], 0, i);
        layout->addWidget(grid, 1, i);
        grids[i] = grid;
        // The grid is captured by value because the loop variable is gone when the handler runs.
        // SetEditText compares it with the members assigned below, which are set before any typing
        // can arrive.
        new EditorWatch(
            grid, [this, grid](int row, const std::string& text) { Guarded([&] { SetEditText(grid, row, text); }); });
    }
    m_classes = grids[0];
    m_carNames = grids[1];
    m_memberTypes = grids[2];
    m_classOrderBtn = new QPushButton("Class Running Order...", this);
    m_classOrderBtn->setObjectName("EditClassOrderBtn");
    layout->addWidget(m_classOrderBtn, 1, 3, Qt::AlignTop);
    layout->setColumnStretch(4, 1);
    layout->setRowStretch(1, 1);
    connect(m_classOrderBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EditClassOrderBtnClick(); }); });
}

void TArchiveDetailsScr::EnableDetails()
{
    for (TKVTStringGrid* grid : {m_classes, m_carNames, m_memberTypes})
        grid->Enable();
    for (QLabel* label : m_labels)
        label->setEnabled(true);
    m_classOrderBtn->setEnabled(true);
}

void TArchiveDetailsScr::DisableDetails()
{
    for (TKVTStringGrid* grid : {m_classes, m_carNames, m_memberTypes})
        grid->Disable();
    for (QLabel* label : m_labels)
        label->setEnabled(false);
    m_classOrderBtn->setEnabled(false);
}

void TArchiveDetailsScr::ActivateScreen()
{
    // Qt widgets may be used only on the GUI thread, and this fills three of them.
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    Archive& archive = GetArchive();
    for (uint8_t slot = 0; slot < cSlots; ++slot) {
        // Writes to the grid's data, not through an editor, so loading the names does not pass
        // through the keystroke handler and back into the archive.
        m_carNames->Data().SetCell(0, slot, archive.GetCarMake(slot).GetName());
        m_memberTypes->Data().SetCell(0, slot, archive.GetMemberType(slot).GetName());
        m_classes->Data().SetCell(0, slot, archive.GetClass(slot).GetName());
    }
    for (TKVTStringGrid* grid : {m_classes, m_carNames, m_memberTypes}) {
        grid->Refresh();
        grid->scrollToTop();
    }
}

void TArchiveDetailsScr::SetEditText(TKVTStringGrid* grid, int row, const std::string& text)
{
    // The grid pointer alone decides which list is changed; any grid other than the first two
    // counts as member types.
    if (grid == m_classes)
        ClassesGridSetEditText(row, text);
    else if (grid == m_carNames)
        CarNamesGridSetEditText(row, text);
    else
        MemberTypesGridSetEditText(row, text);
}

void TArchiveDetailsScr::ClassesGridSetEditText(int row, const std::string& text)
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    int slot = row - m_classes->Data().FixedRows();
    // The check keeps a negative row or one past the last slot out of the archive, and makes the
    // cast to uint8_t lossless. The archive is fetched for each keystroke, not kept from when the
    // screen was filled.
    if (slot >= 0 && slot < cSlots)
        GetArchive().GetClass(static_cast<uint8_t>(slot)).SetName(text.c_str());
}

void TArchiveDetailsScr::CarNamesGridSetEditText(int row, const std::string& text)
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    int slot = row - m_carNames->Data().FixedRows();
    if (slot >= 0 && slot < cSlots)
        GetArchive().GetCarMake(static_cast<uint8_t>(slot)).SetName(text.c_str());
}

void TArchiveDetailsScr::MemberTypesGridSetEditText(int row, const std::string& text)
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    // With no fixed rows the slot equals the row: row 19 changes member type 19, while row 20
    // changes nothing.
    int slot = row - m_memberTypes->Data().FixedRows();
    if (slot >= 0 && slot < cSlots)
        GetArchive().GetMemberType(static_cast<uint8_t>(slot)).SetName(text.c_str());
}

void TArchiveDetailsScr::EditClassOrderBtnClick()
{
    ExecModal(PROGRAM_DIALOG(ArchiveClassOrderDlg));
}
