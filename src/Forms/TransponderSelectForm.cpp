/*
 * Each Execute call resets the check boxes, refills the grid and the loan list, runs the modal
 * loop and then reads the widgets back into the reference parameters. The m_confirmed flag, not
 * the modal result, decides whether anything is written back; OK and a double click in the grid
 * set it. The page in front when the dialog closes picks the source, either the grid row or the
 * loan combo box. Titles, rows and loan choices are worked out by the functions of
 * TransponderSelectRules, and the code here only moves them into the widgets.
 */
#include "Forms/TransponderSelectForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/TransponderSelectRules.h"
#include "Foundation/Fibre.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Model/UnknownResult.h"
#include "Platform/MessageBoxService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TTransponderSelectDlg* TransponderSelectDlg = nullptr;

TTransponderSelectDlg::TTransponderSelectDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("TransponderSelectDlg");
    setWindowTitle("Select Transponder");
    setSizeGripEnabled(true);
    resize(480, 320);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl");
    layout->addWidget(m_pages, 1);

    m_unknownPage = new QWidget;
    m_unknownPage->setObjectName("UnknownTransponderPage");
    auto* unknown = new QVBoxLayout(m_unknownPage);
    m_grid = new TKVTStringGrid(m_unknownPage, "TrGrid");
    // Only the title row is fixed, so data rows start at 1 and the transponder in column 0 is an
    // ordinary cell.
    m_grid->SetFixedCols(0);
    m_grid->SetFixedRows(1);
    m_grid->SetColCount(1);
    m_grid->SetRowCount(2);
    m_grid->SetRowSelect(true);
    m_grid->SetCell(0, 0, "Tr No");
    unknown->addWidget(m_grid, 1);
    m_resultsOnly = new QCheckBox("Only assign results (not transponder)", m_unknownPage);
    m_resultsOnly->setObjectName("ResultsOnlyCheckBox");
    m_assignToSecond = new QCheckBox("Assign to Transponder No2", m_unknownPage);
    m_assignToSecond->setObjectName("AssignToPt2CheckBox");
    unknown->addWidget(m_resultsOnly);
    unknown->addWidget(m_assignToSecond);
    m_pages->addTab(m_unknownPage, "Unknown Transponders");

    m_loanPage = new QWidget;
    m_loanPage->setObjectName("LoanTransponderPage");
    auto* loan = new QHBoxLayout(m_loanPage);
    auto* loanLabel = new QLabel("Loan Transponder:", m_loanPage);
    loanLabel->setObjectName("LoanTransponderLabel");
    m_loanCombo = new QComboBox(m_loanPage);
    m_loanCombo->setObjectName("LoanTransponderCombo");
    m_loanCombo->setMaxVisibleItems(20);
    m_loanCombo->setMinimumWidth(120);
    loan->addWidget(loanLabel);
    loan->addWidget(m_loanCombo);
    loan->addStretch();
    m_pages->addTab(m_loanPage, "Loan Transponder");
    m_pages->setCurrentWidget(m_unknownPage);

    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    ok->setText("&OK");
    cancel->setText("&Cancel");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { TrGridDblClick(); });
    connect(m_resultsOnly, &QCheckBox::clicked, this, [this] { ResultsOnlyCheckBoxClick(); });
}

bool TTransponderSelectDlg::Execute(const std::vector<UnknownResult*>& results, bool& assignToSecond,
                                    uint32_t& transponder, uint32_t& resultsTransponder, uint32_t& loanTransponder)
{
    // The same dialog object can be run again, and a flag left from a confirmed run would make a
    // later cancel count as confirmed.
    m_confirmed = false;
    m_resultsOnly->setChecked(false);
    // An earlier run may have left this box disabled. The setChecked call above does not emit
    // clicked, so ResultsOnlyCheckBoxClick does not run and the box has to be enabled here.
    m_assignToSecond->setEnabled(true);
    m_assignToSecond->setChecked(assignToSecond);
    FillGrid(results);
    FillLoans(loanTransponder);
    ExecModal(*this);
    if (m_confirmed) {
        // Zeroed for both pages, so confirming the loan page reports no transponder and no results
        // to assign. After a cancel all reference parameters keep the caller's values.
        transponder = 0;
        resultsTransponder = 0;
        if (m_pages->currentWidget() == m_unknownPage) {
            // A double click confirms without the check in OkBtnClick, so the choice can be 0
            // here; both outputs then stay 0 although Execute returns true.
            if (uint32_t chosen = ChosenTransponder()) {
                resultsTransponder = chosen;
                // With results only, transponder stays 0 and assignToSecond keeps the value the
                // caller passed in, even though its box has been cleared.
                if (!m_resultsOnly->isChecked()) {
                    transponder = chosen;
                    assignToSecond = m_assignToSecond->isChecked();
                }
            }
        } else if (m_loanCombo->currentIndex() >= 0) {
            // The item data is the transponder number itself, and "<None>" carries 0, so picking
            // that entry returns 0.
            loanTransponder = m_loanCombo->currentData().toUInt();
        }
    }
    return m_confirmed;
}

void TTransponderSelectDlg::FillGrid(const std::vector<UnknownResult*>& results)
{
    // Fails as well when pVisualThread has not been set yet.
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    const Meeting& meeting = GetMeeting();
    std::vector<std::string> titles =
        TransponderSelectTitles(meeting.GetPracticeRounds(), meeting.GetQualifyingRounds(), meeting.GetFinalRounds(),
                                Region::GetString(eRegionFinal));
    std::vector<UnknownResultCell> cells;
    // Null entries are skipped, so the caller need not filter the list.
    for (const UnknownResult* result : results) {
        if (result)
            cells.push_back({result->GetTransponder(), result->GetRound(), result->ToString()});
    }
    // The first title belongs to the transponder column. With 2 practice, 3 qualifying and 1 final
    // round there are 7 titles and 6 rounds.
    int roundCount = static_cast<int>(titles.size()) - 1;
    std::vector<UnknownTransponderRow> rows = BuildUnknownTransponderRows(cells, roundCount);

    KvtGridData& data = m_grid->Data();
    data.SetColCount(static_cast<int>(titles.size()));
    // One data row stays below the titles even without results: 0 rows give a count of 2, 3 rows
    // give 4.
    data.SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    // Removes what an earlier run left behind; the blank row of an empty list is not filled by the
    // loop below.
    for (int row = 1; row < data.RowCount(); ++row)
        data.ClearRow(row);
    for (size_t col = 0; col < titles.size(); ++col) {
        data.SetCell(static_cast<int>(col), 0, titles[col]);
        data.SetColWidth(static_cast<int>(col), 64);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        data.SetCell(0, row, std::to_string(rows[i].transponder));
        // ChosenTransponder reads this number back, so the cell text never has to be parsed.
        data.SetObject(0, row, rows[i].transponder);
        for (size_t round = 0; round < rows[i].cells.size(); ++round)
            data.SetCell(static_cast<int>(round) + 1, row, rows[i].cells[round]);
    }
    // Starts each run on the first data row rather than on the row left from the previous one.
    data.SetCurrent(0, 1);
    m_grid->Refresh();
    for (size_t col = 0; col < titles.size(); ++col)
        m_grid->SetColWidth(static_cast<int>(col), 64);
}

void TTransponderSelectDlg::FillLoans(uint32_t current)
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
    std::vector<TrMap> table;
    Settings::Get().GetLoanTransponders(table);
    std::vector<uint32_t> loans;
    for (const TrMap& entry : table)
        loans.push_back(entry.transponder);
    const Meeting& meeting = GetMeeting();
    // A loan counts as held when the meeting finds a nonzero driver for it. The member's current
    // loan is passed along so that it stays on offer although its own driver holds it.
    std::vector<LoanChoice> choices = LoanTransponderChoices(
        loans, current, [&meeting](uint32_t loan) { return meeting.FindDriverByLoanTransponder(loan) != 0; });
    m_loanCombo->clear();
    for (const LoanChoice& choice : choices)
        m_loanCombo->addItem(FromWindows1252(choice.text), choice.transponder);
    // findData gives -1 when the current loan is not among the choices, for instance because the
    // settings no longer list it; the maximum turns that into index 0, "<None>".
    m_loanCombo->setCurrentIndex(std::max(0, m_loanCombo->findData(current)));
}

uint32_t TTransponderSelectDlg::ChosenTransponder() const
{
    int row = m_grid->Row();
    // Row 0 holds the titles, and the current row may lie outside the selection, so both
    // conditions must hold before the stored number counts as chosen.
    if (row < 1 || !m_grid->Selection().Contains(0, row))
        return 0;
    return static_cast<uint32_t>(m_grid->Data().Object(0, row));
}

void TTransponderSelectDlg::OkBtnClick()
{
    // Only the unknown page needs a choice, as "<None>" is a valid answer on the loan page.
    // Returning before done keeps the dialog open after the message.
    if (m_pages->currentWidget() == m_unknownPage && ChosenTransponder() == 0) {
        ShowMessageBox(
            {"Please select a transponder to assign", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        return;
    }
    m_confirmed = true;
    done(mrOk);
}

void TTransponderSelectDlg::CancelBtnClick()
{
    // m_confirmed is still false here, so Execute writes nothing back.
    done(mrCancel);
}

void TTransponderSelectDlg::TrGridDblClick()
{
    m_confirmed = true;
    done(mrOk);
}

void TTransponderSelectDlg::ResultsOnlyCheckBoxClick()
{
    bool resultsOnly = m_resultsOnly->isChecked();
    // The slot choice means nothing when no transponder is assigned, so the box is disabled and
    // cleared together. Unticking results only enables it again but does not bring the earlier
    // tick back.
    m_assignToSecond->setEnabled(!resultsOnly);
    if (resultsOnly)
        m_assignToSecond->setChecked(false);
}
