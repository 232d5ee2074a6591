/*
 * Implements three dialogs that work on the program's archive. The class order dialog reads the
 * archive when shown, reorders items in its list widget and writes running orders back on OK; its
 * arrow buttons and its key filter both end in Move. The field clearing dialog asks for
 * confirmation before it clears the ticked fields. The print dialog is driven by Execute, which
 * waits for the modal run to end and then prints in the chosen order.
 */
#include "Forms/ArchiveDialogs.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Forms/DialogTitle.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Frames/ArchiveScreenRules.h"
#include "Model/Meeting.h"
#include "Platform/MessageBoxService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

TArchiveClassOrderDlg* ArchiveClassOrderDlg = nullptr;
TArchiveFieldClearDlg* ArchiveFieldClearDlg = nullptr;
TArchivePrintDlg* ArchivePrintDlg = nullptr;

namespace {
// Lets the dialog see key presses before the list widget does. It is a child of the list, so it is
// destroyed with the list and needs no other owner.
class ListKeyFilter : public QObject
{
public:
    ListKeyFilter(QListWidget* list, TArchiveClassOrderDlg* dialog) : QObject(list), m_dialog(dialog)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the event here, so a Ctrl+Up used for moving a class does not also
        // reach the list's own key handling. Other keys return false and navigate as usual.
        return m_dialog->ClassOrderListKeyDown(key->key(), key->modifiers() & Qt::ControlModifier);
    }

private:
    TArchiveClassOrderDlg* m_dialog;
};
} // namespace

// ---- Class running order ------------------------------------------------------------------

TArchiveClassOrderDlg::TArchiveClassOrderDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ArchiveClassOrderDlg");
    setWindowTitle("Class Order");
    setMinimumSize(212, 290);
    setMaximumSize(222, 380);
    resize(212, 330);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName("ClassOrderList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(m_list, 1);
    auto* arrows = new QVBoxLayout;
    auto* up = new QToolButton(this);
    up->setObjectName("MoveClassUpBtn");
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName("MoveClassDownBtn");
    down->setArrowType(Qt::DownArrow);
    arrows->addStretch();
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    row->addLayout(arrows);
    layout->addLayout(row, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    ok->setText("&OK");
    cancel->setObjectName("CancelBtn");
    layout->addLayout(buttons);
    new ListKeyFilter(m_list, this);
    connect(up, &QToolButton::clicked, this, [this] { MoveClassUpBtnClick(); });
    connect(down, &QToolButton::clicked, this, [this] { MoveClassDownBtnClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TArchiveClassOrderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog object is reused, so the list is reloaded when it is shown. Moves left over from
    // a cancelled showing are discarded that way.
    Guarded([this] { FormShow(); });
}

void TArchiveClassOrderDlg::FormShow()
{
    LoadClasses();
    m_list->setFocus();
}

void TArchiveClassOrderDlg::LoadClasses()
{
    m_list->clear();
    m_unnamed.clear();
    Archive& archive = GetArchive();
    std::vector<uint8_t> order;
    archive.GetClassOrder(order);
    for (uint8_t index : order) {
        const char* name = archive.GetClass(index).GetName();
        // Classes without a name are not offered to the user, but their slots are remembered in
        // running order so that ApplyOrder can pass them on with the listed ones.
        if (name[0]) {
            auto* item = new QListWidgetItem(FromWindows1252(name), m_list);
            // The row stops matching the class slot once items move or unnamed slots are skipped,
            // so each item carries its slot index. If slot 0 is unnamed and slot 1 comes next, row
            // 0 carries 1.
            item->setData(Qt::UserRole, index);
        } else {
            m_unnamed.push_back(index);
        }
    }
    // Nothing is chosen after loading, so Move does nothing until the user picks a class.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
}

void TArchiveClassOrderDlg::Move(bool up)
{
    int row = m_list->currentRow();
    // A list can have a current row that is not selected, so both are checked. The row test comes
    // first because currentItem() is null when there is no current row.
    if (row < 0 || !m_list->currentItem()->isSelected())
        return;
    std::vector<uint8_t> indices;
    for (int i = 0; i < m_list->count(); ++i)
        indices.push_back(static_cast<uint8_t>(m_list->item(i)->data(Qt::UserRole).toInt()));
    // The vector is a working copy of the slot order; the widget itself is changed below. A result
    // equal to the old row means there is no move to make.
    int moved = MoveListItem(indices, row, up);
    if (moved == row)
        return;
    // takeItem hands the item over without deleting it and insertItem gives it back to the list,
    // so its text and slot index travel along. For row 2 and a result of 1, the item leaves row 2,
    // goes in at row 1 and stays the current one for repeated moves.
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(moved, item);
    m_list->setCurrentRow(moved);
}

void TArchiveClassOrderDlg::MoveClassUpBtnClick()
{
    Move(true);
}

void TArchiveClassOrderDlg::MoveClassDownBtnClick()
{
    Move(false);
}

bool TArchiveClassOrderDlg::ClassOrderListKeyDown(int key, bool ctrl)
{
    if (!ctrl || (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    // The key counts as used even if the class could not move, so Ctrl+Up at the top of the list
    // is still swallowed.
    Move(key == Qt::Key_Up);
    return true;
}

void TArchiveClassOrderDlg::ApplyOrder()
{
    std::vector<uint8_t> listed;
    for (int i = 0; i < m_list->count(); ++i)
        listed.push_back(static_cast<uint8_t>(m_list->item(i)->data(Qt::UserRole).toInt()));
    // The result is indexed by class slot, not by list row: orders[3] is the running order for
    // class 3.
    std::array<uint8_t, 20> orders = ClassRunningOrders(listed, m_unnamed);
    Archive& archive = GetArchive();
    for (uint8_t index = 0; index < orders.size(); ++index) {
        // A slot marked 255 is skipped, so that class keeps the running order it already has.
        if (orders[index] != 255)
            archive.GetClass(index).SetRunningOrder(orders[index]);
    }
    // A loaded meeting is told after the loop, once the new orders are all in the archive; calling
    // it earlier would have it work from a half-written order.
    Meeting& meeting = GetMeeting();
    if (meeting.IsLoaded())
        meeting.UpdateClassGroupRunningOrder();
}

void TArchiveClassOrderDlg::OKBtnClick()
{
    // Applying comes before closing, so an exception leaves the dialog open with the user's order
    // still in the list.
    ApplyOrder();
    done(mrOk);
}

void TArchiveClassOrderDlg::CancelBtnClick()
{
    // There is nothing to undo, because moves change the list widget and not the archive.
    done(mrCancel);
}

// ---- Multi-Clear --------------------------------------------------------------------------

TArchiveFieldClearDlg::TArchiveFieldClearDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ArchiveFieldClearDlg");
    setWindowTitle("Clear Member Fields");
    FitDialogToTitle(this);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Fields to Clear", this);
    group->setObjectName("FieldsGroup");
    auto* checks = new QVBoxLayout(group);
    auto check = [&](const char* name, const char* caption) {
        auto* c = new QCheckBox(caption, group);
        c->setObjectName(name);
        checks->addWidget(c);
        return c;
    };
    m_memberTypes = check("MemberTypesCheck", "Member Types");
    m_carMakes = check("CarMakesCheck", "Car Makes");
    m_abilities = check("AbilitiesCheck", "Abilities");
    m_formulas = check("FormulasCheck", "Formulas");
    layout->addWidget(group);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    cancel->setObjectName("CancelBtn");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TArchiveFieldClearDlg::OKBtnClick()
{
    // Errors are shown here, since an exception must not travel out through Qt's signal delivery.
    // Both a failure and a declined confirmation skip done(), so the dialog stays open with its
    // ticks intact.
    try {
        if (ShowMessageBox({"This will clear the chosen fields for ALL members.\n\nAre you sure?", "Confirm",
                            MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) != IDYES)
            return;
        GetArchive().ClearFields(m_memberTypes->isChecked(), m_carMakes->isChecked(), m_abilities->isChecked(),
                                 m_formulas->isChecked());
        ShowMessageBox({"Done!\n\nPlease check the member details before saving.", "Success",
                        MessageBoxIcon::Information, MessageBoxButtons::Ok, IDOK});
        done(mrOk);
    } catch (KVTException& e) {
        e.Show();
    }
}

// ---- Member list printing -----------------------------------------------------------------

TArchivePrintDlg::TArchivePrintDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ArchivePrintDlg");
    setWindowTitle("Print a member list");
    FitDialogToTitle(this);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Sort Members", this);
    group->setObjectName("SortGroup");
    auto* radios = new QVBoxLayout(group);
    m_byNumber = new QRadioButton("By Archive Number", group);
    m_byNumber->setObjectName("ByNumberRadio");
    m_byNumber->setChecked(true);
    m_alphabetically = new QRadioButton("Alphabetically", group);
    m_alphabetically->setObjectName("AlphabeticallyRadio");
    radios->addWidget(m_byNumber);
    radios->addWidget(m_alphabetically);
    layout->addWidget(group);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    cancel->setObjectName("CancelBtn");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TArchivePrintDlg::Execute(const OutputDestination& destination)
{
    // Cleared before each run because the dialog is reused; otherwise an OK from an earlier
    // showing would make a later Cancel print. Closing with Escape or the title bar also leaves it
    // false.
    m_ok = false;
    ExecModal(*this);
    if (!m_ok)
        return;
    try {
        Archive& archive = GetArchive();
        // The two radio buttons share a parent and are therefore auto-exclusive, with one ticked
        // from the start, so "not by number" means alphabetical.
        if (m_byNumber->isChecked())
            archive.PrintByNumber(destination);
        else
            archive.PrintAlphabetically(destination);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TArchivePrintDlg::OKBtnClick()
{
    m_ok = true;
    done(mrOk);
}

void TArchivePrintDlg::CancelBtnClick()
{
    done(mrCancel);
}
