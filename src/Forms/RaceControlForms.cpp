/*
 * Runs two dialogs for race control. One reads a countdown time in minutes and stores it as
 * seconds through the caller's pointer; the other picks a round type, race and round and passes
 * them to the race timer. In the second, the fields count from 1 while the meeting counts from 0.
 * Its jump buttons fill in the fields, and OK then acts on whatever they hold.
 */
#include "Forms/RaceControlForms.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Frames/RaceScreenRules.h"
#include "Model/Meeting.h"
#include "Platform/MessageBoxService.h"
#include "Timing/RaceTimer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCountdownTimeEntryDlg* CountdownTimeEntryDlg = nullptr;
TRaceSelectDlg* RaceSelectDlg = nullptr;

namespace {
QPushButton* MakeButton(QWidget* owner, const char* name, const char* caption)
{
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter would press the one with the focus.
    // With that off, Enter goes to the button made the default.
    button->setAutoDefault(false);
    return button;
}
} // namespace

// ---- Countdown time -----------------------------------------------------------------------

TCountdownTimeEntryDlg::TCountdownTimeEntryDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("CountdownTimeEntryDlg");
    setWindowTitle("Countdown Time");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label1 = new QLabel("Countdown Time", this);
    label1->setObjectName("Label1");
    m_timeEdit = new QLineEdit(this);
    m_timeEdit->setObjectName("TimeEdit");
    // Three characters allow no whole number above 999.
    m_timeEdit->setMaxLength(3);
    m_timeEdit->setFixedWidth(50);
    SetNumericKeyFilter(m_timeEdit);
    auto* label2 = new QLabel("minutes", this);
    label2->setObjectName("Label2");
    row->addWidget(label1);
    row->addWidget(m_timeEdit);
    row->addWidget(label2);
    layout->addLayout(row);
    OkCancelRow buttons = MakeOkCancelRow(this);
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Holds the dialog at the size its contents need, so it can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TCountdownTimeEntryDlg::Execute(int32_t* countdownSeconds)
{
    // OkBtnClick writes through this pointer during the modal run, so it must stay valid until
    // Execute returns. Null is allowed and the time is then dropped; a cancel leaves the target as
    // it was.
    m_pCountdownSeconds = countdownSeconds;
    return ExecModal(*this);
}

void TCountdownTimeEntryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts blank; the value behind the caller's pointer is not offered for editing.
    m_timeEdit->clear();
    m_timeEdit->setFocus();
}

void TCountdownTimeEntryDlg::OkBtnClick()
{
    const int seconds = CountdownSecondsFromText(m_timeEdit->text().toStdString());
    // A negative result marks text that gives no usable time. The dialog then stays open and the
    // caller's value is not written.
    if (seconds < 0) {
        ShowMessageBox(
            {"Please enter a valid time in minutes", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        setResult(mrNone);
        return;
    }
    if (m_pCountdownSeconds)
        *m_pCountdownSeconds = seconds;
    accept();
}

// ---- Race select --------------------------------------------------------------------------

TRaceSelectDlg::TRaceSelectDlg(QWidget* owner, Meeting* meeting, RaceTimer* timer)
    : QDialog(owner), m_meeting(meeting), m_timer(timer)
{
    setObjectName("RaceSelectDlg");
    setWindowTitle("Select Race");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [&](const char* name, const char* caption, int row) {
        auto* text = new QLabel(caption, this);
        text->setObjectName(name);
        grid->addWidget(text, row, 0);
    };
    label("RoundTypeLabel", "Round Type:", 0);
    m_roundTypeCombo = new QComboBox(this);
    m_roundTypeCombo->setObjectName("RoundTypeCombo");
    // The round type is stored as item data, so lookups go by its value and not by caption or list
    // position.
    m_roundTypeCombo->addItem("Practice", static_cast<int>(ePracticeRound));
    m_roundTypeCombo->addItem("Qualifying", static_cast<int>(eQualifyingRound));
    m_roundTypeCombo->addItem("Finals", static_cast<int>(eFinalRound));
    grid->addWidget(m_roundTypeCombo, 0, 1);
    label("RaceNoLabel", "Race:", 1);
    m_raceNoEdit = new QLineEdit(this);
    m_raceNoEdit->setObjectName("RaceNoEdit");
    m_raceNoEdit->setFixedWidth(60);
    SetNumericKeyFilter(m_raceNoEdit);
    grid->addWidget(m_raceNoEdit, 1, 1);
    label("RoundNoLabel", "Round:", 2);
    m_roundNoEdit = new QLineEdit(this);
    m_roundNoEdit->setObjectName("RoundNoEdit");
    m_roundNoEdit->setFixedWidth(60);
    SetNumericKeyFilter(m_roundNoEdit);
    grid->addWidget(m_roundNoEdit, 2, 1);
    auto* jumps = new QVBoxLayout;
    m_goBackToPracticeBtn = MakeButton(this, "GoBackToPracticeBtn", "Return to Practice");
    m_jumpToQualifyingBtn = MakeButton(this, "JumpToQualifyingBtn", "Jump to Qualifying");
    m_jumpToFinalsBtn = MakeButton(this, "JumpToFinalsBtn", "Jump to Finals");
    jumps->addWidget(m_goBackToPracticeBtn);
    jumps->addWidget(m_jumpToQualifyingBtn);
    jumps->addWidget(m_jumpToFinalsBtn);
    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addSpacing(16);
    top->addLayout(jumps);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    auto* ok = MakeButton(this, "OkBtn", "&OK");
    // The dialog's one default button, so Enter in a number field acts as OK.
    ok->setDefault(true);
    auto* cancel = MakeButton(this, "CancelBtn", "Cancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Guarded([this] { CancelBtnClick(); }); });
    connect(m_goBackToPracticeBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { GoBackToPracticeBtnClick(); }); });
    connect(m_jumpToQualifyingBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { JumpToQualifyingBtnClick(); }); });
    connect(m_jumpToFinalsBtn, &QPushButton::clicked, this, [this] { Guarded([this] { JumpToFinalsBtnClick(); }); });
}

Meeting& TRaceSelectDlg::GetMeetingInUse() const
{
    // A meeting given to the constructor takes precedence. Otherwise the shared one is fetched
    // anew at each call and not kept; GetTimer follows the same rule.
    return m_meeting ? *m_meeting : GetMeeting();
}

RaceTimer& TRaceSelectDlg::GetTimer() const
{
    return m_timer ? *m_timer : RaceTimer::Get();
}

void TRaceSelectDlg::Execute()
{
    ExecModal(*this);
}

void TRaceSelectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TRaceSelectDlg::SelectRoundTypeItem(uint8_t roundType)
{
    // A type that is not in the list makes findData return -1, which leaves the combo without a
    // selection; OkBtnClick then does nothing.
    m_roundTypeCombo->setCurrentIndex(m_roundTypeCombo->findData(static_cast<int>(roundType)));
}

void TRaceSelectDlg::FormShow()
{
    Meeting& meeting = GetMeetingInUse();
    SelectRoundTypeItem(meeting.GetCurrentRoundType());
    // Shifts from the meeting's count to the official's: race index 4 shows as 5, and so for the
    // round.
    m_raceNoEdit->setText(QString::number(meeting.GetCurrentRaceNo() + 1));
    m_roundNoEdit->setText(QString::number(meeting.GetCurrentRound() + 1));
    // Collects the state of the timer and the meeting in one plain struct, so that
    // GetRaceSelectEnabling decides on all four controls from the same facts. They are read at
    // each showing and not updated while the dialog is open.
    RaceSelectFacts facts;
    facts.racing = GetTimer().IsRacing();
    facts.practiceRounds = meeting.GetPracticeRounds();
    facts.qualifyingRounds = meeting.GetQualifyingRounds();
    facts.finalRounds = meeting.GetFinalRounds();
    facts.currentRoundType = meeting.GetCurrentRoundType();
    facts.anyFinalResults = meeting.HaveFinalsStarted();
    facts.anyQualifyingResults = meeting.HasQualifyingStarted();
    const RaceSelectEnabling enabling = GetRaceSelectEnabling(facts);
    m_roundTypeCombo->setEnabled(enabling.roundType);
    m_goBackToPracticeBtn->setEnabled(enabling.returnToPractice);
    m_jumpToQualifyingBtn->setEnabled(enabling.jumpToQualifying);
    m_jumpToFinalsBtn->setEnabled(enabling.jumpToFinals);
    // On a hidden dialog the fields are filled in and the focus is left alone.
    if (isVisible() && m_raceNoEdit->isEnabled())
        m_raceNoEdit->setFocus();
}

// Proposes the next race of the given round type without switching to it. The official can still
// change the fields or cancel, as the timer is not called until OK.
void TRaceSelectDlg::JumpTo(uint8_t roundType)
{
    SelectRoundTypeItem(roundType);
    uint8_t race = 255;
    uint8_t round = 255;
    GetMeetingInUse().FindNextRaceToRun(roundType, race, round);
    // The sum is worked out as an int, so 255 would show as 256 and not wrap round to 0.
    m_raceNoEdit->setText(QString::number(race + 1));
    m_roundNoEdit->setText(QString::number(round + 1));
}

void TRaceSelectDlg::GoBackToPracticeBtnClick()
{
    JumpTo(ePracticeRound);
}

void TRaceSelectDlg::JumpToQualifyingBtnClick()
{
    JumpTo(eQualifyingRound);
}

void TRaceSelectDlg::JumpToFinalsBtnClick()
{
    JumpTo(eFinalRound);
}

void TRaceSelectDlg::OkBtnClick()
{
    // The race change is expected to start on the visual thread. The pointer is tested first, so
    // the check itself never calls through null.
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    // Both fields are turned back into the 0-based indexes that the timer takes.
    const uint8_t race = RaceSelectIndexFromText(m_raceNoEdit->text().toStdString());
    const uint8_t round = RaceSelectIndexFromText(m_roundNoEdit->text().toStdString());
    const int item = m_roundTypeCombo->currentIndex();
    if (item < 0)
        return;
    const auto roundType = static_cast<uint8_t>(m_roundTypeCombo->itemData(item).toInt());
    try {
        // Within the current round type the timer just needs the race and round, and no question
        // is asked. Moving to another type has to be confirmed, for example with "Change to Finals
        // now?"; any answer but Yes returns to the open dialog with the entries kept.
        if (roundType == GetMeetingInUse().GetCurrentRoundType()) {
            GetTimer().SelectRace(race, round);
        } else {
            const std::string question = "Change to " + m_roundTypeCombo->itemText(item).toStdString() + " now?";
            if (ShowMessageBox({question, "Confirm", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) !=
                IDYES)
                return;
            GetTimer().SelectRoundType(roundType, race, round);
        }
    } catch (KVTException& e) {
        // When the timer raises an exception the dialog stays open after the message, so the entry
        // can be changed. It closes as accepted just when the call came back normally.
        e.Show();
        return;
    }
    accept();
}

void TRaceSelectDlg::CancelBtnClick()
{
    reject();
}
