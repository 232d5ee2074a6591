/*
 * Draws the race screen on the GUI thread from the requests stored in the link, the meeting and
 * the lap counter's live standings. A clock request updates the clock, the buttons and, at certain
 * moments, the auxiliary column; after a finished race it first moves the screen on to the next
 * one. A new race empties the cars grid and posts a redraw, which fills one row per car in order
 * of standing. The auxiliary column shows marshals, predictions or gaps, and the last two are
 * refilled from the same standings on a redraw. Row 0 of both grids holds the titles, so data rows
 * count from 1.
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
#include "Forms/LiveTransponderAssignForm.h"
#include "Forms/RaceControlForms.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/RaceGap.h"
#include "Frames/MainWindowServices.h"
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

// ---- Posted redraws -----------------------------------------------------------------------

void TRaceScr::ShowClockState()
{
    CheckGuiThread();
    try {
        // One copy taken under the lock, so state and seconds belong together even if the worker
        // stores a newer request meanwhile.
        const Stored stored = Read(*m_link);
        // Must come before the mode is chosen: showing a new race selects the marshals and hides
        // the next race panel, which would undo the automatic choice below. StoreSwitched clears
        // followNextRace, so this happens once for each finish and not on every tick.
        if (stored.followNextRace && stored.displayState == RaceDisplayState_Countdown)
            ShowRaceAfterFinish();
        const AuxColumnMode switchTo =
            GetAutomaticAuxMode(stored.displayState, stored.seconds, GetMeetingInUse().GetCurrentRoundType());
        // eAuxNone means this moment asks for no change, and the mode the operator picked stays.
        if (switchTo != eAuxNone) {
            SelectAuxMode(switchTo);
            ShowNextRacePanel();
        }
        m_details->ShowClock(stored.displayState, stored.seconds);
        ApplyButtonStates(stored.displayState);
    } catch (KVTException&) {
        // The next clock request redraws.
    }
}

// The race timer has loaded the meeting's next race when its countdown request comes: race,
// round and start order are the meeting's. Not the lap counter's grid: it holds the race just
// finished until its set-up 30 s before the start.
void TRaceScr::ShowRaceAfterFinish()
{
    Meeting& meeting = GetMeetingInUse();
    uint8_t startOrder[cStartOrderSize];
    uint8_t carToGrid[cStartOrderSize];
    // Filled beforehand, so a slot that GetStartOrder leaves alone reads as "no car" and not as
    // stack contents.
    std::memset(startOrder, cNoCar, sizeof startOrder);
    meeting.GetStartOrder(startOrder, carToGrid);
    // Stored before the drawing call, because ShowNewRace takes race, round and start order from
    // the link and not from arguments.
    StoreSwitched(*m_link, meeting.GetCurrentRaceNo(), meeting.GetCurrentRound(), startOrder);
    ShowNewRace();
}

// Shows the race now in the link. The link must already hold it, as both callers' paths store
// first and draw afterwards.
void TRaceScr::ShowNewRace()
{
    CheckGuiThread();
    try {
        const Stored stored = Read(*m_link);
        m_details->Fill(GetMeetingInUse(), stored.raceNo, stored.roundNo, stored.startOrder);
        ResetCarsGrid();
        m_carsGrid->ClearHighlightedRow();
        m_nextRacePanel->hide();
        // Forgets the last car that passed. Otherwise the next redraw could highlight a car of the
        // new race that has the same index or transponder.
        StorePassed(*m_link, cNoCar, 0);
        m_carsGrid->verticalScrollBar()->setValue(0);
        m_auxGrid->verticalScrollBar()->setValue(0);
        // Posted and not called, so the rows are filled in a later turn of the queue, after this
        // method has finished its resets.
        PostToScreen(*m_link, &TRaceScr::RefreshCars);
        // Reapplied even when the marshals are already shown: the mode is the same, but the names
        // belong to the previous race.
        SelectAuxMode(eAuxMarshals, true);
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

// Rewrites the whole cars grid from the live standings. Running it twice does no harm, since it
// keeps nothing from the previous run except a highlight.
void TRaceScr::RefreshCars()
{
    CheckGuiThread();
    try {
        std::vector<DriverRaceData> standings;
        Counter().GetStandings(standings);
        const Stored stored = Read(*m_link);
        int row = 1;
        for (const DriverRaceData& car : standings) {
            EnsureCarRows(row);
            // A passing may be known by transponder, by car index or by both. The values 0 and
            // cNoCar stand for "not known" and are tested first, so they can't match a car that
            // carries the same value.
            const bool passed = (stored.passedTransponder != 0 && car.GetTransponder() == stored.passedTransponder) ||
                                (stored.passedCarIndex != cNoCar && car.GetCarIndex() == stored.passedCarIndex);
            if (passed)
                m_carsGrid->HighlightRow(row);
            FillCarRow(row, car);
            ++row;
        }
        // Rows left over from a longer list are blanked. With 3 cars in the usual grid of 10 data
        // rows, rows 4 to 10 are cleared.
        for (; row < m_carsGrid->RowCount(); ++row)
            ClearCarRow(row);
        // The highlight goes only when no passing is stored. While one is stored but its car isn't
        // in the standings, the row highlighted before stays so.
        if (stored.passedCarIndex == cNoCar && stored.passedTransponder == 0)
            m_carsGrid->ClearHighlightedRow();
        m_carsGrid->Refresh();
        // Uses the standings already fetched, so both grids show the same moment. The marshals
        // don't depend on laps and need no refill here.
        if (m_auxMode == eAuxGaps)
            FillGaps(standings);
        else if (m_auxMode == eAuxPredictions)
            FillPredictions(standings);
    } catch (KVTException&) {
        // The next lap redraws.
    }
}

void TRaceScr::FillCarRow(int row, const DriverRaceData& car)
{
    char text[256] = {};
    car.GetCarText(text, sizeof text);
    m_carsGrid->SetCell(1, row, text);
    car.GetDriverName(text, sizeof text);
    m_carsGrid->SetCell(2, row, text);
    // A car that hasn't started gets blank cells instead of zero laps and times, and loses the
    // gauge an earlier car may have left on this row.
    const bool started = car.GetState() != DriverRaceState_NotStarted;
    if (started) {
        m_carsGrid->SetCell(3, row, std::to_string(car.GetLaps()));
        m_carsGrid->SetCell(4, row, RaceHundredthsText(car.GetTime()));
        m_carsGrid->SetCell(5, row, RaceHundredthsText(car.GetLastCountedLapTime()));
        m_carsGrid->SetCell(6, row, RaceHundredthsText(car.GetFastestLap()));
        SetStrengthGauge(*m_carsGrid, cStrengthCol, row, car.GetSignalStrength());
    } else {
        for (int col = 3; col <= 6; ++col)
            m_carsGrid->SetCell(col, row, "");
        m_carsGrid->RemoveBarchart(cStrengthCol, row);
    }
    m_carsGrid->SetRowFontColor(row, RaceRowColour(car.GetState(), car.HasImproved()));
}

// Leaves column 0 alone, because the position number belongs to the row and not to the car. The
// gauge column has no text to blank; its bar is removed instead.
void TRaceScr::ClearCarRow(int row)
{
    m_carsGrid->RemoveBarchart(cStrengthCol, row);
    m_carsGrid->SetRowFontColor(row, cRowPlain);
    for (int col = 1; col <= 6; ++col)
        m_carsGrid->SetCell(col, row, "");
}

// Takes the grids back to their usual size after EnsureCarRows may have enlarged them. Rows are
// cleared before the count is cut, so those about to go lose their gauges and colours too.
void TRaceScr::ResetCarsGrid()
{
    for (int row = 1; row < m_carsGrid->RowCount(); ++row)
        ClearCarRow(row);
    m_carsGrid->SetRowCount(cCarsDataRows + 1);
    m_carsGrid->resize(m_carsGrid->width(), m_carsGridHeight);
    m_auxGrid->SetRowCount(m_carsGrid->RowCount());
    m_auxGrid->resize(m_auxGrid->width(), m_carsGridHeight);
    m_carsGrid->Refresh();
    m_auxGrid->Refresh();
}

// Grows the cars grid to hold the given number of data rows and never shrinks it. For 12 cars in a
// grid of 11 rows, title included, the count becomes 13 and the new rows 11 and 12 get their
// position numbers.
void TRaceScr::EnsureCarRows(int dataRows)
{
    if (m_carsGrid->RowCount() >= dataRows + 1)
        return;
    const int first = m_carsGrid->RowCount();
    m_carsGrid->SetRowCount(dataRows + 1);
    for (int row = first; row <= dataRows; ++row)
        m_carsGrid->SetCell(0, row, std::to_string(row));
    Fit();
}

// ---- Auxiliary column ---------------------------------------------------------------------

void TRaceScr::SelectAuxMode(AuxColumnMode mode, bool reapply)
{
    // Sets the column's layout and fills it. The buttons are put right even when the mode is
    // unchanged, since a click may already have toggled one; reapply forces the refill as well.
    const bool unchanged = mode == m_auxMode && !reapply;
    if (!unchanged)
        m_auxMode = mode;
    // One of the three is down, the one shown; a click on the one already down leaves it down.
    for (auto [button, shows] : {std::pair{m_marshalsBtn, eAuxMarshals}, std::pair{m_predictionsBtn, eAuxPredictions},
                                 std::pair{m_gapsBtn, eAuxGaps}}) {
        // Without the blocker, setChecked would send out the action's signals as if the operator
        // had clicked.
        QSignalBlocker blocker(button->defaultAction());
        button->defaultAction()->setChecked(m_auxMode == shows);
    }
    if (unchanged)
        return;
    // Handled apart from the other two modes: it needs no standings, and FillMarshals deals with
    // its own exceptions.
    if (mode == eAuxMarshals) {
        m_marshalsFromPanel->show();
        m_auxGrid->SetColCount(1);
        m_auxGrid->SetColWidth(0, 130);
        m_auxGrid->SetCell(0, 0, "Marshals");
        EmptyAuxCells();
        m_auxGrid->Refresh();
        FitGridWidth(m_auxGrid);
        FillMarshals();
        return;
    }
    m_marshalsFromPanel->hide();
    try {
        if (mode == eAuxGaps) {
            m_auxGrid->SetColCount(2);
            m_auxGrid->SetColWidth(0, 65);
            m_auxGrid->SetColWidth(1, 65);
            m_auxGrid->SetCell(0, 0, "To Leader");
            m_auxGrid->SetCell(1, 0, "To Next");
        } else {
            m_auxGrid->SetColCount(3);
            m_auxGrid->SetColWidth(0, 78);
            m_auxGrid->SetColWidth(1, 25);
            m_auxGrid->SetColWidth(2, 25);
            m_auxGrid->SetCell(0, 0, "Predicted");
            m_auxGrid->SetCell(1, 0, "Imp");
            m_auxGrid->SetCell(2, 0, "Pos");
        }
        // Comes after the column count is set, because the loop in EmptyAuxCells runs over the
        // columns the grid has at that moment.
        EmptyAuxCells();
        m_auxGrid->Refresh();
        FitGridWidth(m_auxGrid);
        // Filled at once, so the new column doesn't stay empty until the next lap brings a redraw.
        std::vector<DriverRaceData> standings;
        Counter().GetStandings(standings);
        if (mode == eAuxGaps)
            FillGaps(standings);
        else
            FillPredictions(standings);
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

// Starts at row 1 and so keeps the titles.
void TRaceScr::EmptyAuxCells()
{
    for (int row = 1; row < m_auxGrid->RowCount(); ++row)
        for (int col = 0; col < m_auxGrid->ColCount(); ++col)
            m_auxGrid->SetCell(col, row, "");
    m_auxGrid->ClearCustomCells();
}

// Lists the drivers of the marshalling race, one row for each slot of the race table: slot 0 goes
// to row 1.
void TRaceScr::FillMarshals()
{
    Meeting& meeting = GetMeetingInUse();
    try {
        const uint8_t marshalRace = meeting.GetMarshalRace();
        for (int slot = 0; slot < cStartOrderSize; ++slot) {
            uint16_t member = 0;
            // A slot that can't be read is skipped on its own, so one failure doesn't cost the
            // other names.
            try {
                member = meeting.GetRaceTableCar(marshalRace, static_cast<uint8_t>(slot));
            } catch (KVTException&) {
                continue;
            }
            const int row = slot + 1;
            // Only a slot with a member may enlarge the grid; an empty one just blanks its row if
            // that exists. Unused slots at the end therefore add no rows.
            if (member != 0) {
                EnsureCarRows(row);
                const Archive& archive = GetArchive();
                // A member number the archive doesn't know gives a blank cell, not an exception.
                m_auxGrid->SetCell(0, row, archive.MemberExists(member) ? archive.GetMember(member).GetName() : "");
            } else if (row < m_auxGrid->RowCount()) {
                m_auxGrid->SetCell(0, row, "");
            }
        }
        // Has its own try, so a missing race name leaves the marshals' names in place. Races count
        // from 0 and are shown from 1: marshalRace 4 reads "Race 5".
        try {
            m_marshalsFromRaceNoLabel->setText(QString("Race %1").arg(marshalRace + 1));
            m_marshalsFromRaceNameLabel->setText(
                ModelText(meeting.GetRaceNameString(marshalRace, meeting.GetCurrentRoundType())));
        } catch (KVTException&) {
            m_marshalsFromRaceNoLabel->setText("???");
            m_marshalsFromRaceNameLabel->setText("???");
        }
    } catch (KVTException&) {
        EmptyAuxCells();
        m_marshalsFromRaceNoLabel->setText("");
        m_marshalsFromRaceNameLabel->setText("");
    }
    m_auxGrid->Refresh();
}

void TRaceScr::FillPredictions(const std::vector<DriverRaceData>& standings)
{
    int row = 1;
    for (const DriverRaceData& car : standings) {
        EnsureCarRows(row);
        // 65535 means there is no prediction and gives a blank cell. Other positions count from 0,
        // so 0 is shown as 1.
        const auto position = static_cast<uint16_t>(car.GetPredictedPosition());
        m_auxGrid->SetCell(2, row, position != 65535 ? std::to_string(position + 1) : "");
        m_auxGrid->SetCell(0, row, car.GetPredictedResult().ToString());
        m_auxGrid->SetCell(1, row, car.IsImproving() ? "YES" : "");
        m_auxGrid->SetRowFontColor(row, RaceRowColour(car.GetState(), car.HasImproved()));
        ++row;
    }
    for (; row < m_auxGrid->RowCount(); ++row) {
        m_auxGrid->SetCell(0, row, "");
        m_auxGrid->SetCell(1, row, "");
    }
    m_auxGrid->Refresh();
}

// Expects the standings in race order, leader first, as each gap is taken against an earlier
// entry.
void TRaceScr::FillGaps(const std::vector<DriverRaceData>& standings)
{
    int row = 1;
    for (size_t j = 0; j < standings.size(); ++j, ++row) {
        EnsureCarRows(row);
        // The leader has nobody ahead, so both cells are blank; this also keeps the j - 1 below
        // from going under 0.
        if (j == 0) {
            m_auxGrid->SetCell(0, row, "");
            m_auxGrid->SetCell(1, row, "");
            continue;
        }
        char gap[cRaceGapTextSize + 1] = {};
        // For the third car, j is 2: the first column gets its gap to entry 0, the second its gap
        // to entry 1. For the second car both columns show the same gap.
        standings[j].GetGap(standings[0]).GetText(gap);
        m_auxGrid->SetCell(0, row, gap);
        standings[j].GetGap(standings[j - 1]).GetText(gap);
        m_auxGrid->SetCell(1, row, gap);
        m_auxGrid->SetRowFontColor(row, RaceRowColour(standings[j].GetState(), standings[j].HasImproved()));
    }
    for (; row < m_auxGrid->RowCount(); ++row) {
        m_auxGrid->SetCell(0, row, "");
        m_auxGrid->SetCell(1, row, "");
    }
    m_auxGrid->Refresh();
}

// Shows the panel first and hides it again when there is no next race or the lookup throws.
void TRaceScr::ShowNextRacePanel()
{
    m_nextRacePanel->show();
    try {
        Meeting& meeting = GetMeetingInUse();
        // 255 means "no race", so the panel is also hidden if GetNextRace leaves the value as it
        // is.
        uint8_t race = 255;
        uint8_t round = 255;
        meeting.GetNextRace(race, round);
        const uint8_t roundType = meeting.GetCurrentRoundType();
        // A round equal to the count lies past the last one: with 3 rounds numbered 0 to 2, round
        // 3 no longer exists.
        if (race == 255 || round == meeting.GetRoundCount(roundType)) {
            m_nextRacePanel->hide();
            return;
        }
        m_nextRaceNoLabel->setText(QString("Race %1").arg(race + 1));
        m_nextRaceNameLabel->setText(ModelText(meeting.GetRaceNameString(race, roundType)));
    } catch (KVTException&) {
        m_nextRacePanel->hide();
    }
}
