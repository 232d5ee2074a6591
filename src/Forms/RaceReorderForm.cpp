/*
 * Builds a dialog with two side-by-side lists, a fixed column of "Race n:" labels and a column of
 * race names that can be moved. Every show refills both lists from the meeting, and each name item
 * carries its original race index in Qt::UserRole. That index travels with the item through moves
 * and deletes, so GetRaceOrder reads the new order straight off the list. The buttons and the
 * Ctrl+arrow keys end in the same two move methods.
 */
#include "Forms/RaceReorderForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Forms/ClassOrderForm.h"
#include "Model/Meeting.h"
#include "Platform/MessageBoxService.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TRaceReorderDlg* RaceReorderDlg = nullptr;

namespace {
// Display text only: an item marked with it keeps its race index, and GetRaceOrder still returns
// that index.
const char* const cDeletedText = "!! Empty race - will be deleted !!";
}

TRaceReorderDlg::TRaceReorderDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("RaceReorderDlg");
    setWindowTitle("Reorder Races");
    auto* layout = new QVBoxLayout(this);
    m_box = new QGroupBox(this);
    m_box->setObjectName("RaceOrderBox");
    auto* grid = new QGridLayout(m_box);
    m_numbers = new QListWidget(m_box);
    m_numbers->setObjectName("RaceNumberList");
    m_numbers->setFrameShape(QFrame::NoFrame);
    m_numbers->setFocusPolicy(Qt::NoFocus);
    m_numbers->setFixedWidth(60);
    m_numbers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_races = new QListWidget(m_box);
    m_races->setObjectName("RaceOrderList");
    m_races->setMinimumWidth(220);
    // The filter sees the list's keys before the list does, so Ctrl+Up and Ctrl+Down can move a
    // race instead of moving the selection.
    m_races->installEventFilter(this);
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(text), m_box);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setFixedWidth(28);
        // Push buttons in a dialog are auto-default; without this, Enter would press the move or
        // delete button that has the focus.
        b->setAutoDefault(false);
        return b;
    };
    auto* up = button("MoveRaceUpBtn", "\u25B2", "Move the selected race earlier (UP)");
    auto* down = button("MoveRaceDownBtn", "\u25BC", "Move the selected race later (DOWN)");
    auto* remove = button("DeleteRaceBtn", "\u2716", "Delete the selected race");
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addSpacing(12);
    side->addWidget(remove);
    side->addStretch();
    grid->addWidget(m_numbers, 0, 0);
    grid->addWidget(m_races, 0, 1);
    grid->addLayout(side, 0, 2);
    layout->addWidget(m_box);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    layout->addLayout(buttons);
    connect(up, &QPushButton::clicked, this, [this] { MoveRaceUpBtnClick(); });
    connect(down, &QPushButton::clicked, this, [this] { MoveRaceDownBtnClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteRaceBtnClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Leaving the group box takes the selection away; Delete and the arrows are inside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The selection stays when the focus goes to another window or to nothing (now is null);
        // it is cleared only for a widget of this dialog outside the box.
        if (old && m_box->isAncestorOf(old) && (!now || !m_box->isAncestorOf(now)) && now &&
            window()->isAncestorOf(now))
            m_races->clearSelection();
    });
    // The number list scrolls with the order list.
    connect(m_races->verticalScrollBar(), &QScrollBar::valueChanged, m_numbers->verticalScrollBar(),
            &QScrollBar::setValue);
}

void TRaceReorderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TRaceReorderDlg::FormShow()
{
    // The dialog can be shown again, so an earlier OK must not count for this run.
    m_accepted = false;
    m_numbers->clear();
    m_races->clear();
    const Meeting& meeting = GetMeeting();
    uint8_t count = meeting.GetNoOfRaces();
    for (uint8_t race = 0; race < count; ++race) {
        m_numbers->addItem("Race " + QString::number(race + 1) + ":");
        char name[Meeting::cTextSize] = {};
        meeting.GetRaceName(name, race, meeting.GetCurrentRoundType());
        auto* item = new QListWidgetItem(FromWindows1252(name), m_races);
        // The stored index is zero-based while the label counts from one: the race labelled "Race
        // 1:" at filling time holds 0.
        item->setData(Qt::UserRole, race);
    }
    if (m_races->count() > 0)
        m_races->setCurrentRow(0);
    // Both lists get the same height so that labels and names stay level. Three races still give
    // 10 x 13 + 5 = 135, twenty give 265.
    int rows = std::max(10, m_races->count());
    int height = rows * 13 + 5;
    m_numbers->setFixedHeight(height);
    m_races->setFixedHeight(height);
    adjustSize();
}

void TRaceReorderDlg::MoveRaceUpBtnClick()
{
    MoveListItem(m_races, -1);
}

void TRaceReorderDlg::MoveRaceDownBtnClick()
{
    MoveListItem(m_races, 1);
}

void TRaceReorderDlg::DeleteRaceBtnClick()
{
    // Clearing the selection leaves the current row in place, so a valid row alone does not mean
    // that the user still has a race selected.
    int row = m_races->currentRow();
    if (row < 0 || !m_races->currentItem()->isSelected())
        return;
    QListWidgetItem* item = m_races->item(row);
    auto race = static_cast<uint8_t>(item->data(Qt::UserRole).toInt());
    // A race without an entry passes as empty, just like one with no cars.
    const RaceTableEntry* entry = GetMeeting().GetRace(race);
    if (entry && entry->GetCarCount() != 0) {
        ShowMessageBox(
            {"Only empty races can be deleted", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        return;
    }
    if (row == m_races->count() - 1)
        return;
    item->setText(cDeletedText);
    // takeItem hands the item over and addItem gives it back to the list, so the stored index goes
    // along. With races 0, 1, 2 and race 1 deleted, the order becomes 0, 2, 1.
    m_races->addItem(m_races->takeItem(row));
    m_races->setCurrentRow(m_races->count() - 1);
}

void TRaceReorderDlg::GetRaceOrder(uint8_t order[20]) const
{
    // Bytes beyond the last item are left as the caller set them, and the limit of 20 keeps the
    // writes inside the array.
    for (int i = 0; i < m_races->count() && i < 20; ++i)
        order[i] = static_cast<uint8_t>(m_races->item(i)->data(Qt::UserRole).toInt());
}

bool TRaceReorderDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_races) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Plain arrow keys fall through to the list and change the selection. Returning true
            // for the Ctrl pair stops the list from handling the same key as well.
            if (key->modifiers() & Qt::ControlModifier) {
                if (key->key() == Qt::Key_Up) {
                    MoveRaceUpBtnClick();
                    return true;
                }
                if (key->key() == Qt::Key_Down) {
                    MoveRaceDownBtnClick();
                    return true;
                }
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Pairs with the clearing in the focusChanged handler: coming back to the list selects
            // the first race, not the one selected before.
            if (m_races->count() > 0 && m_races->selectedItems().isEmpty())
                m_races->setCurrentRow(0);
        }
    }
    return QDialog::eventFilter(watched, event);
}
