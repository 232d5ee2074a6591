/*
 * Lets the user correct one driver's result in one round, and sends the round's results out again
 * after a correction. Execute sets the driver, starts at round 0 and runs the dialog modally. The
 * buttons edit the RaceResult that Result() returns for m_driver and m_round and then call
 * Changed(); the typed boxes go through ApplyTyped once focus leaves them. Corrections act at once
 * on the driver's own result, so closing the dialog has nothing left to save or discard.
 */
#include "Forms/ResultsModifyForm.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/MemberFindForm.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/DriversScreenRules.h"
#include "Model/Meeting.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TResultsModifyDlg* ResultsModifyDlg = nullptr;

namespace {
// Result times are kept as whole hundredths, so the value needs no rounding here: ten seconds is
// 1000.
std::string Hundredths(uint32_t value)
{
    char text[32] = {};
    FormatFixedPoint(text, static_cast<int>(value), 2, 2);
    return text;
}

// Anything toInt cannot read as a whole number, including an empty box or a number too big for an
// int, counts as 0; " 12 " gives 12 because the blanks are trimmed.
int WholeNumber(const QString& text)
{
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}
} // namespace

TResultsModifyDlg::TResultsModifyDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ResultsModifyDlg");
    setWindowTitle("Modify Results");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* outer = new QGroupBox(this);
    outer->setObjectName("DriverGroup");
    auto* outerLayout = new QGridLayout(outer);
    outerLayout->addWidget(new QLabel("Driver:", outer), 0, 0);
    m_name = new QLabel(outer);
    m_name->setObjectName("DriverNamePanel");
    m_name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_name->setMinimumWidth(150);
    outerLayout->addWidget(m_name, 0, 1);
    auto* change = new QPushButton("Change Driver...", outer);
    change->setObjectName("SelectDriverBtn");
    change->setToolTip("Selects an Archive to use for this Meeting");
    // Without this the button would become the default one while focused, and Enter would press it
    // instead of OK.
    change->setAutoDefault(false);
    outerLayout->addWidget(change, 0, 2);
    outerLayout->addWidget(new QLabel("Race:", outer), 1, 0);
    m_roundBox = new QComboBox(outer);
    m_roundBox->setObjectName("RaceSelectBox");
    outerLayout->addWidget(m_roundBox, 1, 1);

    auto* inner = new QGroupBox(outer);
    inner->setObjectName("ResultGroup");
    auto* innerLayout = new QGridLayout(inner);
    // Builds one labelled row. The last argument names characters the key filter lets through
    // besides the numeric ones: a point for the two times, none for the laps.
    auto edit = [&](const char* name, const char* label, int row, const char* extra) {
        innerLayout->addWidget(new QLabel(label, inner), row, 0);
        auto* e = new QLineEdit(inner);
        e->setObjectName(name);
        e->setMaximumWidth(80);
        SetNumericKeyFilter(e, extra);
        innerLayout->addWidget(e, row, 1);
        return e;
    };
    m_laps = edit("LapsEditBox", "Laps:", 0, nullptr);
    m_time = edit("TimeEditBox", "Time:", 1, ".");
    m_bestLap = edit("FastestLapEditBox", "Best Lap:", 2, ".");
    auto button = [&](const char* name, const char* text, int row, int col) {
        auto* b = new QPushButton(text, inner);
        b->setObjectName(name);
        b->setAutoDefault(false);
        innerLayout->addWidget(b, row, col);
        return b;
    };
    auto* penalty = button("TenSecPenaltyBtn", "10s Penalty", 0, 2);
    auto* deduct = button("DeductOneLapBtn", "Deduct 1 Lap", 1, 2);
    auto* add = button("AddOneLapBtn", "Add 1 Lap", 2, 2);
    auto* dockBest = button("DockFastestLapBtn", "Dock Best Lap", 3, 2);
    auto* dockRun = button("DockResultBtn", "Dock Run", 4, 2);
    innerLayout->addWidget(new QLabel("Original Result:", inner), 5, 0);
    m_original = new QLineEdit(inner);
    m_original->setObjectName("OriginalResultEdit");
    m_original->setReadOnly(true);
    innerLayout->addWidget(m_original, 5, 1);
    m_restore = button("RestoreOriginalResultBtn", "Restore", 5, 2);
    outerLayout->addWidget(inner, 2, 0, 1, 3);
    layout->addWidget(outer);

    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("OkBtn");
    m_ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_ok);
    layout->addLayout(row);

    // Takes the handler as a member pointer so that one lambda can wire each button, with the
    // handler run inside Guarded. OK is connected separately because it closes the dialog.
    auto on = [this](QPushButton* b, void (TResultsModifyDlg::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(change, &TResultsModifyDlg::SelectDriverBtnClick);
    on(penalty, &TResultsModifyDlg::TenSecPenaltyBtnClick);
    on(deduct, &TResultsModifyDlg::DeductOneLapBtnClick);
    on(add, &TResultsModifyDlg::AddOneLapBtnClick);
    on(dockBest, &TResultsModifyDlg::DockFastestLapBtnClick);
    on(dockRun, &TResultsModifyDlg::DockResultBtnClick);
    on(m_restore, &TResultsModifyDlg::RestoreOriginalResultBtnClick);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Leaving a box applies what was typed in it first.
        m_ok->setFocus();
        done(mrOk);
    });
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
    // this class do not come back here and must refresh the fields themselves.
    connect(m_roundBox, &QComboBox::activated, this, [this] { Guarded([this] { RaceSelectBoxChange(); }); });
    // The boxes apply on exit and not on each key, so a half-typed number never reaches the
    // result.
    SetOnExit(m_laps, [this] { Guarded([this] { LapsEditBoxChange(); }); });
    SetOnExit(m_time, [this] { Guarded([this] { TimeEditBoxChange(); }); });
    SetOnExit(m_bestLap, [this] { Guarded([this] { FastestLapEditBoxChange(); }); });
}

void TResultsModifyDlg::reject()
{
    // Esc is the OK button too.
    m_ok->setFocus();
    // There is no cancel outcome, since the corrections are already made. QDialog routes the
    // window's close button through reject() as well, so it also ends with mrOk.
    done(mrOk);
}

// The driver is borrowed and must stay alive while the dialog runs. A KVTException thrown while
// filling or running is shown here, and the caller then gets mrCancel.
int TResultsModifyDlg::Execute(Driver* driver)
{
    int result = mrCancel;
    try {
        m_driver = driver;
        m_round = 0;
        FillRounds();
        ShowName();
        ShowResult();
        result = ExecModal(*this);
    } catch (KVTException& e) {
        e.Show();
    }
    return result;
}

// The position in this list is the round number handed to GetRaceResult, so rows must not be
// sorted, skipped or added in between. With no rounds the selection is -1 while m_round stays 0.
void TResultsModifyDlg::FillRounds()
{
    const Meeting& meeting = GetMeeting();
    m_roundBox->clear();
    for (const std::string& name :
         GetRoundRowNames(meeting.GetPracticeRounds(), meeting.GetQualifyingRounds(), meeting.GetFinalRounds(),
                          "Practice ", "Round ", Region::GetString(eRegionFinal)))
        m_roundBox->addItem(FromWindows1252(name));
    m_roundBox->setCurrentIndex(m_roundBox->count() > 0 ? 0 : -1);
}

void TResultsModifyDlg::ShowName()
{
    if (!m_driver)
        return;
    m_name->setText(FromWindows1252(GetArchive().GetMember(static_cast<uint16_t>(m_driver->GetMemberNo())).GetName()));
}

// Returns a reference into the driver, so callers edit the stored result and not a copy. The throw
// keeps button handlers from going on without a driver.
RaceResult& TResultsModifyDlg::Result()
{
    if (!m_driver)
        throw KVTException(5);
    return m_driver->GetRaceResult(m_round);
}

void TResultsModifyDlg::ShowResult()
{
    if (!m_driver)
        return;
    const RaceResult& result = Result();
    m_laps->setText(QString::number(result.GetLaps()));
    m_time->setText(FromWindows1252(Hundredths(result.GetTime())));
    m_bestLap->setText(FromWindows1252(Hundredths(result.GetFastestLap())));
    m_original->setText(FromWindows1252(result.GetOriginal().ToString()));
    // Restoring makes sense only when something was changed and there is a timed result to go back
    // to.
    m_restore->setEnabled(result.IsModified() && !result.GetOriginal().IsEmpty());
}

// Call this after the edit, with a driver set: m_driver is used untested, because callers have
// already passed Result() or the check in ApplyTyped.
void TResultsModifyDlg::Changed()
{
    ShowResult();
    Meeting& meeting = GetMeeting();
    meeting.RebroadcastResults(m_round, meeting.GetDriverRaceInRound(*m_driver, m_round));
}

void TResultsModifyDlg::TenSecPenaltyBtnClick()
{
    // 1000 hundredths are the ten seconds.
    Result().AddTime(1000);
    Changed();
}

void TResultsModifyDlg::DeductOneLapBtnClick()
{
    Result().SubtractLaps(1);
    Changed();
}

void TResultsModifyDlg::AddOneLapBtnClick()
{
    Result().AddLaps(1);
    Changed();
}

void TResultsModifyDlg::DockFastestLapBtnClick()
{
    Result().RemoveFastestLap();
    Changed();
}

// Zeroes laps and time and leaves the best lap to its own button. The setters' return values are
// ignored, so the results go out even if both were 0 already.
void TResultsModifyDlg::DockResultBtnClick()
{
    RaceResult& result = Result();
    result.SetLaps(0);
    result.SetTime(0);
    Changed();
}

void TResultsModifyDlg::RestoreOriginalResultBtnClick()
{
    Result().RestoreOriginal();
    Changed();
}

// The callback returns true when the value really changed, so merely tabbing through a box sends
// nothing.
void TResultsModifyDlg::ApplyTyped(const std::function<bool(RaceResult&)>& apply)
{
    if (!m_driver)
        return;
    bool changed = false;
    try {
        changed = apply(Result());
    } catch (KVTException& e) {
        // The fields are refilled before the message appears, so the refused text is already gone
        // behind it.
        ShowResult();
        e.Show();
        return;
    }
    if (changed)
        Changed();
}

void TResultsModifyDlg::LapsEditBoxChange()
{
    int laps = WholeNumber(m_laps->text());
    ApplyTyped([laps](RaceResult& result) { return result.SetLaps(static_cast<uint16_t>(laps)); });
}

void TResultsModifyDlg::TimeEditBoxChange()
{
    // The result parses the time itself and can refuse it by throwing. Capturing the text by
    // reference works because ApplyTyped calls the lambda before it returns.
    std::string text = ToWindows1252(m_time->text());
    ApplyTyped([&text](RaceResult& result) { return result.SetTimeFromText(text.c_str()); });
}

void TResultsModifyDlg::FastestLapEditBoxChange()
{
    int hundredths = ParseFixedPoint(ToWindows1252(m_bestLap->text()).c_str(), 2);
    ApplyTyped([hundredths](RaceResult& result) {
        // Clamped first, since a negative number cast to uint32_t would become a huge lap time: -1
        // would turn into 4294967295.
        return result.SetFastestLap(static_cast<uint32_t>(std::max(0, hundredths)));
    });
}

void TResultsModifyDlg::SelectDriverBtnClick()
{
    TMemberFindDlg* find = MemberFindDlg;
    if (!KVT_ASSERT(find != nullptr))
        return;
    ExecModal(*find);
    int memberNo = find->GetMemberNo();
    // -1 means no member was picked, and the current driver and round stay as they are.
    if (memberNo == -1)
        return;
    m_driver = &GetMeeting().GetDriver(static_cast<uint16_t>(memberNo));
    m_round = 0;
    m_roundBox->setCurrentIndex(m_roundBox->count() > 0 ? 0 : -1);
    ShowName();
    ShowResult();
}

void TResultsModifyDlg::RaceSelectBoxChange()
{
    // An empty list has index -1, which becomes round 0 here instead of wrapping to 255.
    m_round = static_cast<uint8_t>(std::max(0, m_roundBox->currentIndex()));
    ShowResult();
}
