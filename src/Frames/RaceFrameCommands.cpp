/*
 * Turns the operator's buttons and keys on the race screen into requests to the race timer, the
 * lap counter and a few dialogs. The four ways of starting a race save the meeting first and give
 * up when that fails; only then do they reach the timer. A refused request arrives as a
 * KVTException, which these handlers show as a message, while a failed screen reset goes to the
 * status line instead.
 */
#include "Frames/RaceFrame.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/StrengthGauge.h"
#include "Components/TextCodec.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/LiveTransponderAssignForm.h"
#include "Forms/RaceControlForms.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/RaceGap.h"
#include "Frames/MainWindowServices.h"
#include "Frames/MeetingFrame.h"
#include "Model/Meeting.h"
#include "Model/RaceTableEntry.h"
#include "Model/Settings.h"
#include "Platform/MessageBoxService.h"
#include "Timing/DisplayManager.h"
#include "Timing/DriverRaceData.h"
#include "Timing/LapCounter.h"
#include "Timing/RaceTimer.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "Frames/RaceFrameShared.h"

// ---- Meeting changes ----------------------------------------------------------------------

void TRaceScr::MeetingChanged()
{
    // When the timer can't take over the changed meeting, the screen is emptied, so it doesn't go
    // on showing a race of the previous one.
    try {
        Timer().OnMeetingChanged();
    } catch (KVTException&) {
        ResetScreen();
    }
}

// Blanks what belongs to a race. A KVTException on the way ends up on the status line, so
// MeetingChanged can call this from its own catch block without a second exception of that kind
// leaving it.
void TRaceScr::ResetScreen()
{
    try {
        ResetCarsGrid();
        EmptyAuxCells();
        m_auxGrid->Refresh();
        m_marshalsFromRaceNoLabel->setText("");
        m_marshalsFromRaceNameLabel->setText("");
        m_nextRacePanel->hide();
        m_details->Reset();
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

void TRaceScr::SetStatus(const std::string& text)
{
    // Without a main window the text is handed to the hook instead of being dropped.
    if (MainWindowServices* main = GetMainWindowServices())
        main->SetStatusText(text);
    else
        StatusMessageHook::Post(text);
}

// ---- Buttons ------------------------------------------------------------------------------

void TRaceScr::StartBtnClick()
{
    // A crash during the race must not cost its entries: the meeting and its archive go to disk.
    if (!SaveMeetingBeforeRace())
        return;
    try {
        Timer().RequestStart();
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StopBtnClick()
{
    // The race the question is about: it may end while the question is open, and the answer
    // must not stop the next race's countdown.
    const uint32_t race = Timer().GetRaceSerial();
    try {
        // The plain request comes first, and when the timer accepts it no question is asked. Of
        // the refusals only "race in progress" leads on to the question; any other is shown and
        // ends the click.
        Timer().RequestStop(false);
    } catch (KVTException& e) {
        if (e.GetTypeCode() != RaceTimer::cRaceInProgressCode) {
            e.Show();
            return;
        }
        if (ShowMessageBox({"Are you sure you want to stop the race?", "Confirm", MessageBoxIcon::Question,
                            MessageBoxButtons::YesNo, IDNO}) != IDYES)
            return;
        try {
            Timer().StopRace(race);
        } catch (KVTException& forced) {
            forced.Show();
        }
    }
}

void TRaceScr::UserCountdownTimeBtnClick()
{
    int32_t seconds = 0;
    // The order of the two tests matters: a cancelled dialog ends the handler before a save is
    // tried, and the timer is asked only when both have succeeded.
    if (PROGRAM_DIALOG(CountdownTimeEntryDlg).Execute(&seconds) != mrOk || !SaveMeetingBeforeRace())
        return;
    try {
        Timer().StartCountdown(seconds);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StartOrderBtnClick()
{
    if (!SaveMeetingBeforeRace())
        return;
    try {
        // Enters the countdown at 30 s, through the same call as a time typed in by the operator.
        Timer().StartCountdown(30);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StartBeepsBtnClick()
{
    if (!SaveMeetingBeforeRace())
        return;
    try {
        // The same countdown, entered at 10 s.
        Timer().StartCountdown(10);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::MarshalsBtnClick()
{
    SelectAuxMode(eAuxMarshals);
}

void TRaceScr::PredictionsBtnClick()
{
    SelectAuxMode(eAuxPredictions);
}

void TRaceScr::GapsBtnClick()
{
    SelectAuxMode(eAuxGaps);
}

void TRaceScr::SetRaceBtnClick()
{
    PROGRAM_DIALOG(RaceSelectDlg).Execute();
}

void TRaceScr::SaveAllBtnClick()
{
    // Without a main window the click does nothing.
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
}

void TRaceScr::AssignTransponderBtnClick()
{
    try {
        AssignTransponder();
    } catch (KVTException& e) {
        e.Show();
    }
}

// Pairs an unknown transponder with an entry that has not started. It throws when either list is
// empty, which the button's handler shows, and returns with nothing assigned when the pairing is
// declined.
void TRaceScr::AssignTransponder()
{
    // Read before a dialog opens, as the stored race may switch while one is waiting. The
    // assignment then still goes to the race that was stored at the click.
    const uint8_t race = Read(*m_link).raceNo;
    std::vector<DriverRaceData> unknown;
    Counter().GetUnknownTransponders(unknown);
    if (unknown.empty())
        throw KVTException(67);
    std::vector<DriverRaceData> notStarted;
    Counter().GetNotStartedEntries(notStarted, false);
    if (notStarted.empty())
        throw KVTException(68);
    uint32_t transponder = 0;
    uint16_t member = 0;
    // With one candidate on each side there is nothing to choose, so a yes/no question is enough.
    // One transponder and two entries already need the dialog.
    if (unknown.size() == 1 && notStarted.size() == 1) {
        transponder = unknown[0].GetTransponder();
        member = static_cast<uint16_t>(notStarted[0].GetMemberNo());
        char name[256] = {};
        notStarted[0].GetDriverName(name, sizeof name);
        // The longest text fits: 7 characters for "Assign ", up to 11 for the number, 4 for " to
        // ", 255 for the name and the question mark make 278, plus the terminator.
        char question[300];
        std::snprintf(question, sizeof question, "Assign %i to %.255s?", static_cast<int>(transponder), name);
        if (ShowMessageBox(
                {question, "Assign Transponder?", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) != IDYES)
            return;
    } else {
        // The two lists are independent: equal positions in them don't mean a pair. The dialog
        // puts its choice into member and transponder.
        std::vector<uint32_t> transponders;
        for (const DriverRaceData& entry : unknown)
            transponders.push_back(entry.GetTransponder());
        std::vector<uint16_t> members;
        for (const DriverRaceData& entry : notStarted)
            members.push_back(static_cast<uint16_t>(entry.GetMemberNo()));
        if (PROGRAM_DIALOG(LiveTransponderAssignDlg).Execute(transponders, members, &member, &transponder) != mrOk)
            return;
    }
    // An ordinary transponder is stored on the member without asking. For a loan one the operator
    // decides, and any answer but Yes limits it to this race without cancelling the assignment.
    bool storeOnMember = true;
    if (GetSettings().IsLoanTransponder(transponder)) {
        char question[400];
        std::snprintf(question, sizeof question,
                      "%i is a known Loan Transponder.\n\nAssign it to the Archive Member?\n\n(If you select No, the "
                      "transponder is only assigned for the current race)",
                      static_cast<int>(transponder));
        storeOnMember = ShowMessageBox({question, "Loan Transponder Usage", MessageBoxIcon::Question,
                                        MessageBoxButtons::YesNo, IDYES}) == IDYES;
    }
    const uint32_t transponderNo = transponder;
    const uint16_t archiveNo = member;
    // Both values start at 0, which means nothing was chosen. The test after the asserts keeps
    // such a value from the timer even if an assert lets the code run on.
    KVT_ASSERT(transponderNo != 0);
    KVT_ASSERT(archiveNo != 0);
    if (transponderNo == 0 || archiveNo == 0)
        return;
    Timer().AssignTransponder(race, transponderNo, static_cast<int16_t>(archiveNo), storeOnMember);
}

// ---- Keys and scrolling -------------------------------------------------------------------

void TRaceScr::ManualLapsEditKeyPress(char key)
{
    // A negative index means the key stands for no car; it is dropped without a message.
    const int car = ManualLapCarIndex(key);
    if (car < 0)
        return;
    try {
        Timer().AddManualLap(static_cast<uint8_t>(car));
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::TopDriversClick()
{
    // Both grids move together, because in the gaps and predictions modes a row of the auxiliary
    // grid belongs to the car on the same row.
    m_carsGrid->verticalScrollBar()->setValue(0);
    m_auxGrid->verticalScrollBar()->setValue(0);
}

void TRaceScr::BottomDrivers1Click()
{
    m_carsGrid->verticalScrollBar()->setValue(m_carsGrid->verticalScrollBar()->maximum());
    m_auxGrid->verticalScrollBar()->setValue(m_auxGrid->verticalScrollBar()->maximum());
}

// Keeps the keyboard on the manual laps box and turns its typing into laps. Returning true ends an
// event here; the rest goes on to the base class.
bool TRaceScr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_manualLapsEdit) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The screen's keys (Ctrl+A, the arrows) are not the box's own.
            event->ignore();
            // Stopping the event here keeps the box from accepting it. Qt then goes on to match
            // the key against the shortcuts.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // Keys that give no single character, such as Shift or an arrow, have nothing to pass
            // on. The press is swallowed either way, so the box doesn't fill with typed text.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1)
                Guarded([this, key = text.at(0).toLatin1()] { ManualLapsEditKeyPress(key); });
            return true;
        }
    }
    // Focus given to the cars grid would take the lap keys away from the box, so it is sent
    // straight back.
    if (watched == m_carsGrid && event->type() == QEvent::FocusIn)
        FocusControl(m_manualLapsEdit);
    return TKVTBaseScr::eventFilter(watched, event);
}
