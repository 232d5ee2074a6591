/*
 * Keeps a grid of archive members whose last row stays empty, and tells its owner which member is
 * current. The owner first hands over its callbacks through SetCallbacks. FillList then asks for
 * the members of a list kind and writes each row, storing the archive number as the row's object,
 * so selecting, removing and refreshing find a member by number and not by text. Selection changes
 * by the user flow through RowMember to Report, while changes made by the code itself run with
 * m_silent set so that the owner does not hear them as selections.
 */
#include "Frames/DriversSubFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Frames/GridKeyHandler.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int cNumberCol = 2;

// The assertion fails for a null pVisualThread as well as for a call from another thread.
bool OnGuiThread()
{
    return KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}
} // namespace

TDriversSubScr::TDriversSubScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("DriversSubScr");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_label = new QLabel("Entered Drivers:", this);
    m_label->setObjectName("Label1");
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    layout->addWidget(m_label);

    m_list = new TKVTStringGrid(this, "DriverList");
    m_list->SetFixedCols(0);
    m_list->SetFixedRows(1);
    m_list->SetColCount(3);
    m_list->SetRowCount(2);
    m_list->SetRowSelect(true);
    m_list->Data().SetDefaultRowHeight(16);
    const char* headings[] = {"Name", "Class", "Archive"};
    const int widths[] = {120, 120, 40};
    for (int col = 0; col < 3; ++col) {
        m_list->SetCell(col, 0, headings[col]);
        m_list->SetColWidth(col, widths[col]);
    }
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The horizontal scroll bar is switched off, so the minimum width must hold all three columns.
    // Only their sum of 280 is scaled; the other 25 pixels are added as they are.
    m_list->setMinimumWidth(ScaleX(120 + 120 + 40) + 3 + 4 + 18);
    m_list->ClearHighlightedRow();
    layout->addWidget(m_list, 1);

    // The model's row is not the grid's row, so ToGridRow converts it before RowMember looks it
    // up. An invalid index, as when nothing is current, is not reported.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!m_silent && current.isValid())
            DriverListSelectCell(m_list->ToGridRow(current.row()));
    });
    m_list->OnSort = [this](TKVTStringGrid*, int col, bool ascending) { DriverListSort(col, ascending); };
    // Delete is swallowed even when no delete callback is set; every other key goes on to the
    // grid.
    SetGridKeyHandler(m_list, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Delete)
            return false;
        DriverListKeyDown(event->key());
        return true;
    });
}

void TDriversSubScr::SetCallbacks(MemberSelected selected, DeleteKeyPressed deleteKey, GetMembers getMembers)
{
    m_selected = std::move(selected);
    m_deleteKey = std::move(deleteKey);
    m_getMembers = std::move(getMembers);
}

void TDriversSubScr::EnableList()
{
    m_list->Enable();
    m_label->setEnabled(true);
}

void TDriversSubScr::DisableList()
{
    m_list->Disable();
    m_label->setEnabled(false);
}

void TDriversSubScr::ActivateScreen()
{
    FillList(cDefaultOrder, true);
}

// The header and rows outside the grid give 0, the same answer as the empty row, so callers need
// no range check of their own.
uint16_t TDriversSubScr::RowMember(int row) const
{
    if (row < 1 || row >= m_list->RowCount())
        return 0;
    return static_cast<uint16_t>(m_list->Data().Object(cNumberCol, row));
}

void TDriversSubScr::WriteRow(int row, uint16_t archiveNumber)
{
    KvtGridData& data = m_list->Data();
    // Number and object go in before the archive is asked. A row whose member can't be read
    // therefore still carries its number and can be selected or removed.
    data.SetCell(cNumberCol, row, std::to_string(archiveNumber));
    data.SetObject(cNumberCol, row, archiveNumber);
    try {
        Archive& archive = GetArchive();
        const ArchiveMember& member = archive.GetMember(archiveNumber);
        data.SetCell(0, row, member.GetName());
        const char* className = archive.GetClassName(member.GetClass());
        data.SetCell(1, row, className ? className : "");
    } catch (UnknownMemberException&) {
        data.SetCell(0, row, "???Deleted Member???");
        data.SetCell(1, row, "???????????????");
    } catch (KVTException&) {
        // The row keeps what was written so far.
    }
}

// With three members the grid gets five rows: the header, members in rows 1 to 3 and the empty row
// 4. With none it keeps two, the header and the empty row.
void TDriversSubScr::FillList(int kind, bool ascending)
{
    OnGuiThread();
    if (!KVT_ASSERT(m_getMembers != nullptr))
        return;
    std::vector<ArchiveMember*> members;
    m_getMembers(kind, members);
    if (!ascending)
        std::reverse(members.begin(), members.end());
    {
        // Written in one pass and shown once: a large archive would otherwise redraw per row.
        KvtGridData& data = m_list->Data();
        // Shrinking to one cleared row drops the old contents and leaves the current cell on a row
        // that exists, whatever the new length.
        data.SetRowCount(2);
        data.ClearRow(1);
        data.SetCurrent(0, 1);
        data.ClearHighlightedRow();
        data.SetRowCount(static_cast<int>(members.size()) + 2);
        for (size_t i = 0; i < members.size(); ++i)
            WriteRow(static_cast<int>(i) + 1, members[i] ? members[i]->GetNumber() : 0);
        data.ClearRow(data.RowCount() - 1);
    }
    // Refresh may move the current cell, which must not reach the owner as a choice. The single
    // Report(0) afterwards says that no member is selected once the list is refilled.
    m_silent = true;
    m_list->Refresh();
    m_silent = false;
    Report(0);
}

void TDriversSubScr::AddMemberRow(uint16_t archiveNumber)
{
    OnGuiThread();
    int last = m_list->RowCount() - 1;
    WriteRow(last, archiveNumber);
    m_silent = true;
    m_list->SetRowCount(last + 2);
    m_list->ClearRow(last + 1);
    m_silent = false;
}

// Only the first matching row goes. The last row is excluded, so the empty row survives even a
// call with 0. The report at the end is made even when nothing matched.
void TDriversSubScr::RemoveMemberRow(uint16_t archiveNumber)
{
    OnGuiThread();
    for (int row = 1; row < m_list->RowCount(); ++row) {
        if (RowMember(row) == archiveNumber && row < m_list->RowCount() - 1) {
            m_silent = true;
            m_list->DeleteRow(row);
            m_silent = false;
            break;
        }
    }
    Report(RowMember(m_list->Row()));
}

void TDriversSubScr::RefreshSelectedRow()
{
    OnGuiThread();
    int row = m_list->Row();
    uint16_t number = RowMember(row);
    if (number == 0)
        return;
    try {
        Archive& archive = GetArchive();
        const ArchiveMember& member = archive.GetMember(number);
        // Both lookups finish before either cell is written, so a failure can't leave a new name
        // beside an old class.
        const char* className = archive.GetClassName(member.GetClass());
        m_list->SetCell(0, row, member.GetName());
        m_list->SetCell(1, row, className ? className : "");
    } catch (KVTException&) {
        // The row stays as it was.
    }
}

// A number that is not in the list leaves the selection as it is.
void TDriversSubScr::SelectMember(uint16_t archiveNumber)
{
    OnGuiThread();
    if (archiveNumber == 0) {
        SelectLastRow();
        return;
    }
    for (int row = 1; row < m_list->RowCount(); ++row) {
        if (RowMember(row) == archiveNumber) {
            m_silent = true;
            m_list->SetCurrentCell(0, row);
            m_list->HighlightRow(row);
            m_silent = false;
            return;
        }
    }
}

void TDriversSubScr::SelectLastMember()
{
    SelectLastRow();
}

void TDriversSubScr::SelectLastRow()
{
    m_silent = true;
    SelectLastGridRow(m_list);
    m_silent = false;
}

void TDriversSubScr::Report(uint16_t archiveNumber)
{
    if (m_selected)
        m_selected(archiveNumber);
}

void TDriversSubScr::DriverListKeyDown(int key)
{
    if (key == Qt::Key_Delete && m_deleteKey)
        m_deleteKey();
}

void TDriversSubScr::DriverListSelectCell(int row)
{
    Report(RowMember(row));
}

// The clicked column indexes the kinds, so column 1 fills by cByClass. Sorting refills the whole
// list and so also drops the selection.
void TDriversSubScr::DriverListSort(int col, bool ascending)
{
    static const int kinds[] = {cByName, cByClass, cByArchiveNumber};
    if (col >= 0 && col < 3)
        FillList(kinds[col], ascending);
}
