/*
 * Shows one driver's laps and time per round in a grid and writes typed values back to the
 * meeting's results. ShowDriver rebuilds the rows, then either fills them or clears and disables
 * the table; m_memberNo, where 0 means nobody, tells the edit handler whom a keystroke belongs to.
 * Edits arrive through the grid's callback in TimesGridSetEditText, which stores the value and has
 * the results sent again if it changed. Round n, counted from 0, is on grid row n + 1 throughout.
 */
#include "Frames/TimesFrame.h"

#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/DriversScreenRules.h"
#include "Frames/GridKeyHandler.h"
#include "Model/Meeting.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int cLapsCol = 1;
constexpr int cTimeCol = 2;

std::string Hundredths(uint32_t value)
{
    char text[32] = {};
    FormatFixedPoint(text, static_cast<int>(value), 2, 2);
    return text;
}

// The whole text must be a number: "12" gives 12, "12x" gives 0. An empty or too large text makes
// stoi throw and also gives 0, so emptying a laps cell means no laps.
int WholeNumber(const std::string& text)
{
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

void CheckGuiThread()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}
} // namespace

TTimesScr::TTimesScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("TimesScr");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel("Drivers Results:", this);
    m_label->setObjectName("Label1");
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    layout->addWidget(m_label);
    m_grid = new TKVTStringGrid(this, "TimesGrid");
    m_grid->SetColCount(3);
    m_grid->SetRowCount(2);
    m_grid->SetFixedCols(1);
    m_grid->SetFixedRows(1);
    m_grid->SetColWidth(0, 55);
    m_grid->SetColWidth(1, 30);
    m_grid->SetColWidth(2, 55);
    m_grid->SetCell(0, 0, "Race");
    m_grid->SetCell(1, 0, "Laps");
    m_grid->SetCell(2, 0, "Time");
    m_grid->SetEditing(true);
    m_grid->SetAlwaysShowEditor(true);
    m_grid->setTabKeyNavigation(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The columns take 140 and the extra 25 makes 165. The horizontal scroll bar is off, so keep
    // this in step with the column widths above or part of the table may be out of reach.
    m_grid->setMinimumWidth(55 + 30 + 55 + 3 + 4 + 18);
    layout->addWidget(m_grid, 1);
    // A true result swallows the key. The decimal point is let through in the time column only, as
    // laps are whole numbers.
    SetGridKeyHandler(m_grid, [this](QKeyEvent* event) {
        return !IsGridNumericKey(event, m_grid->Col() == cTimeCol ? "." : nullptr);
    });
    m_grid->OnEditText = [this](int col, int row, const std::string& text) {
        Guarded([&] { TimesGridSetEditText(col, row, text); });
    };
    BuildRows();
    // Nothing can be typed until ShowDriver is given a member.
    m_label->setEnabled(false);
    m_grid->SetEnabled(false);
}

TTimesScr::~TTimesScr()
{
    // Both callbacks hold this object, and the grid, being a child, is destroyed only after this
    // destructor's body has run; dropping them first keeps the grid from calling into a screen
    // that is going away.
    m_grid->OnEditText = nullptr;
    SetGridKeyHandler(m_grid, nullptr);
}

void TTimesScr::BuildRows()
{
    const Meeting& meeting = GetMeeting();
    // The heading row is fixed and keeps a row beneath it even without rounds: 0 rounds give 2
    // rows, 5 rounds give 6.
    m_grid->SetRowCount(std::max(2, meeting.GetTotalRounds() + 1));
    std::vector<std::string> names =
        GetRoundRowNames(meeting.GetPracticeRounds(), meeting.GetQualifyingRounds(), meeting.GetFinalRounds(), "Prac ",
                         "Qual ", Region::GetString(eRegionFinal));
    // A row beyond the names, such as the spare one when there are no rounds, is blanked so that
    // no old name remains.
    for (int row = 1; row < m_grid->RowCount(); ++row)
        m_grid->SetCell(0, row, row - 1 < static_cast<int>(names.size()) ? names[row - 1] : "");
}

void TTimesScr::ShowDriver(int16_t memberNo)
{
    CheckGuiThread();
    // Built anew on every call, since the meeting's rounds may have changed since the last one.
    BuildRows();
    m_memberNo = memberNo;
    Meeting& meeting = GetMeeting();
    if (m_memberNo != 0) {
        try {
            const Driver& driver = meeting.GetDriver(static_cast<uint16_t>(m_memberNo));
            if (meeting.GetTotalRounds() > 0) {
                m_label->setEnabled(true);
                m_grid->SetEnabled(true);
                for (uint8_t round = 0; round < meeting.GetTotalRounds(); ++round) {
                    const RaceResult& result = driver.GetRaceResult(round);
                    m_grid->SetCell(cLapsCol, round + 1, std::to_string(result.GetLaps()));
                    m_grid->SetCell(cTimeCol, round + 1, Hundredths(result.GetTime()));
                }
            } else {
                // The member stays selected here; only the table is disabled, as there is no round
                // to show.
                m_label->setEnabled(false);
                m_grid->SetEnabled(false);
            }
        } catch (KVTException&) {
            // A driver who cannot be fetched is treated like member 0, so the block below clears
            // whatever was filled in.
            m_memberNo = 0;
        }
    }
    if (m_memberNo == 0) {
        m_label->setEnabled(false);
        m_grid->SetEnabled(false);
        for (int row = 1; row < m_grid->RowCount(); ++row) {
            m_grid->SetCell(cLapsCol, row, "");
            m_grid->SetCell(cTimeCol, row, "");
        }
    }
}

void TTimesScr::TimesGridSetEditText(int col, int row, const std::string& text)
{
    CheckGuiThread();
    // Row 0 and column 0 hold headings, and without a member there is no result to write to.
    if (m_memberNo == 0 || row < 1 || (col != cLapsCol && col != cTimeCol))
        return;
    Meeting& meeting = GetMeeting();
    Driver& driver = meeting.GetDriver(static_cast<uint16_t>(m_memberNo));
    auto round = static_cast<uint8_t>(row - 1);
    // Fetched outside the try block because the handler below needs the result to restore the
    // cell; a failed lookup goes to the caller instead.
    RaceResult& result = driver.GetRaceResult(round);
    try {
        // The setters tell whether the value differs from the stored one. As this runs at every
        // keystroke, that keeps unchanged results from being sent again.
        bool changed = col == cLapsCol ? result.SetLaps(static_cast<uint16_t>(WholeNumber(text)))
                                       : result.SetTimeFromText(text.c_str());
        if (changed)
            meeting.RebroadcastResults(round, meeting.GetDriverRaceInRound(driver, round));
    } catch (KVTException& e) {
        e.Show();
        // The stored value replaces the refused text, so the cell does not show something the
        // meeting does not hold.
        m_grid->SetCell(col, row, col == cLapsCol ? std::to_string(result.GetLaps()) : Hundredths(result.GetTime()));
    }
}
