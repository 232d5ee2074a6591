/*
 * Lets the user arrange the class groups in a list and writes the result to the meeting on OK.
 * Showing the dialog runs LoadGroups, which splits the groups between visible rows and m_leftOut,
 * both in running order. The arrow buttons and Ctrl+Up or Ctrl+Down share MoveListItem, which
 * reorders rows without touching the meeting. ApplyOrder then numbers the groups from those two
 * containers, so LoadGroups must have filled them first.
 */
#include "Forms/ClassOrderForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Model/Meeting.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TClassOrderDlg* ClassOrderDlg = nullptr;

void MoveListItem(QListWidget* list, int step)
{
    // A focused list can have a current row with nothing selected, so both are checked. The row
    // test comes first because currentItem() is null when the row is -1.
    int row = list->currentRow();
    if (row < 0 || !list->currentItem()->isSelected())
        return;
    int to = row + step;
    // Checked before the item is taken out, so a refused move leaves the list untouched: row 0
    // with step -1 gives -1.
    if (to < 0 || to >= list->count())
        return;
    // The list gives up ownership here and gets it back from insertItem. The target index also
    // fits the shortened list: moving B down in A, B, C leaves A, C, and inserting at 2 gives A,
    // C, B.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(to, item);
    // Taking the item out moved the current row elsewhere; setting it again lets repeated presses
    // carry on with the same item.
    list->setCurrentRow(to);
}

TClassOrderDlg::TClassOrderDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ClassOrderDlg");
    setWindowTitle("Class Order");
    setMinimumSize(217, 290);
    setMaximumSize(220, 400);
    auto* layout = new QGridLayout(this);
    auto* tip = new QLabel("Tip: Default Class Order can be set from the Archive Screen", this);
    tip->setObjectName("Label1");
    tip->setWordWrap(true);
    tip->setStyleSheet("color: blue;");
    m_list = new QListWidget(this);
    m_list->setObjectName("ClassOrderList");
    // The filter sees key presses before the list does, which would otherwise use Ctrl with an
    // arrow for its own navigation.
    m_list->installEventFilter(this);
    auto* up = new QPushButton(QString::fromUtf8("\u25B2"), this);
    up->setObjectName("MoveClassUpBtn");
    auto* down = new QPushButton(QString::fromUtf8("\u25BC"), this);
    down->setObjectName("MoveClassDownBtn");
    for (QPushButton* button : {up, down}) {
        button->setFixedWidth(28);
        button->setAutoDefault(false);
    }
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    layout->addWidget(tip, 0, 0, 1, 2);
    layout->addWidget(m_list, 1, 0);
    layout->addLayout(arrows, 1, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    ok->setText("&OK");
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(up, &QPushButton::clicked, this, [this] { MoveClassUpBtnClick(); });
    connect(down, &QPushButton::clicked, this, [this] { MoveClassDownBtnClick(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // done() is reached only when ApplyOrder returns normally, so an exception from it
            // does not close the dialog with OK.
            ApplyOrder();
            done(mrOk);
        });
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TClassOrderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { LoadGroups(); });
}

void TClassOrderDlg::LoadGroups()
{
    m_list->clear();
    m_leftOut.clear();
    const Meeting& meeting = GetMeeting();
    uint8_t order[Meeting::cMaxClassGroups];
    meeting.GetClassGroupsInRunningOrder(order);
    for (uint8_t group : order) {
        // Entries outside the group range are dropped: they are neither listed nor renumbered.
        if (group >= Meeting::cMaxClassGroups)
            continue;
        std::string name = meeting.GetClassGroupName(group);
        if (!name.empty() && meeting.GetClassGroup(group).GetClassCount() > 0 &&
            meeting.CountDriversInClassGroup(group) > 0) {
            auto* item = new QListWidgetItem(FromWindows1252(name), m_list);
            // The group index travels with the row, as the row number stops matching it once
            // groups are left out or moved.
            item->setData(Qt::UserRole, group);
        } else {
            m_leftOut.push_back(group);
        }
    }
    m_list->setCurrentRow(-1);
    m_list->setFocus();
}

void TClassOrderDlg::ApplyOrder()
{
    Meeting& meeting = GetMeeting();
    uint8_t position = 0;
    // Positions run on without a gap across both loops: three rows get 0, 1 and 2, and two
    // left-out groups then get 3 and 4.
    for (int i = 0; i < m_list->count(); ++i)
        meeting.GetClassGroup(static_cast<uint8_t>(m_list->item(i)->data(Qt::UserRole).toInt()))
            .SetRunningOrder(position++);
    for (uint8_t group : m_leftOut)
        meeting.GetClassGroup(group).SetRunningOrder(position++);
}

void TClassOrderDlg::MoveClassUpBtnClick()
{
    MoveListItem(m_list, -1);
}

void TClassOrderDlg::MoveClassDownBtnClick()
{
    MoveListItem(m_list, 1);
}

bool TClassOrderDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_Up) {
                MoveClassUpBtnClick();
                // Returning true consumes the key, so the list does not also move its current row.
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                MoveClassDownBtnClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
