/*
 * Edits the meeting's two tie-break rules for finals. Each show loads both boxes from the meeting,
 * the choice in the first box decides whether the second can be used, and OK writes both values
 * back.
 */
#include "Forms/FinalTieBreakForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Model/DriverTieBreak.h"
#include "Model/Meeting.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFinalTieBreakDlg* FinalTieBreakDlg = nullptr;

namespace {
// Position and value differ at the end: index 7 holds kind 11. Each kind is therefore stored as
// item data and looked up with findData, never by index.
constexpr uint8_t cKinds[] = {0, 1, 2, 3, 4, 5, 6, 11};

int KindOf(const QComboBox* box)
{
    // findData gives -1 for a value not in cKinds, which leaves the box without a selection; that
    // counts as kind 0.
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}
} // namespace

TFinalTieBreakDlg::TFinalTieBreakDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("FinalTieBreakDlg");
    setWindowTitle("Final Tie Break");
    auto* layout = new QGridLayout(this);
    auto* label1 = new QLabel("Tie Break 1:", this);
    label1->setObjectName("TieBreak1Label");
    m_label2 = new QLabel("Tie Break 2:", this);
    m_label2->setObjectName("TieBreak2Label");
    m_box1 = new QComboBox(this);
    m_box1->setObjectName("TieBreak1Box");
    m_box2 = new QComboBox(this);
    m_box2->setObjectName("TieBreak2Box");
    for (QComboBox* box : {m_box1, m_box2}) {
        for (uint8_t kind : cKinds)
            box->addItem(GetTieBreakName(kind), kind);
    }
    layout->addWidget(label1, 0, 0);
    layout->addWidget(m_box1, 0, 1);
    layout->addWidget(m_label2, 1, 0);
    layout->addWidget(m_box2, 1, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // activated fires only on a user's choice, not on setCurrentIndex, so FormShow calls the
    // handler itself.
    connect(m_box1, &QComboBox::activated, this, [this] { TieBreak1BoxChange(); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFinalTieBreakDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFinalTieBreakDlg::FormShow()
{
    const Meeting& meeting = GetMeeting();
    m_box1->setCurrentIndex(m_box1->findData(meeting.GetFinalTieBreak()));
    m_box2->setCurrentIndex(m_box2->findData(meeting.GetFinalTieBreak2()));
    TieBreak1BoxChange();
}

void TFinalTieBreakDlg::TieBreak1BoxChange()
{
    // Kinds 0 and 1 leave no use for a second rule. OkBtnClick reads the second box even when it
    // is disabled, so it is also set back to 0: changing the first from 3 to 1 makes OK store 1
    // and 0.
    bool second = KindOf(m_box1) > 1;
    m_label2->setEnabled(second);
    m_box2->setEnabled(second);
    if (!second)
        m_box2->setCurrentIndex(m_box2->findData(0));
}

void TFinalTieBreakDlg::OkBtnClick()
{
    Meeting& meeting = GetMeeting();
    meeting.SetFinalTieBreak(static_cast<uint8_t>(KindOf(m_box1)));
    meeting.SetFinalTieBreak2(static_cast<uint8_t>(KindOf(m_box2)));
    done(mrOk);
}
