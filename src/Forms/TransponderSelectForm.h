#pragma once
// The modal "Select Transponder" dialog of the member editor: lists the unknown transponders of
// the member's race with their results per round, so that their results, and optionally the
// transponder itself, go to the member; its second page picks a loan transponder instead.
#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QTabWidget;
class TKVTStringGrid;
class UnknownResult;

class TTransponderSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TTransponderSelectDlg(QWidget* owner = nullptr);

    // True when confirmed. assignToSecond asks in and answers out whether the transponder goes
    // to the member's second slot; transponder is the one to assign (0 for none),
    // resultsTransponder the one whose results to assign; loanTransponder carries the member's
    // loan transponder in and the choice out (only when the loan page was confirmed).
    bool Execute(const std::vector<UnknownResult*>& results, bool& assignToSecond, uint32_t& transponder,
                 uint32_t& resultsTransponder, uint32_t& loanTransponder);

    void OkBtnClick();
    void CancelBtnClick();
    void TrGridDblClick();
    void ResultsOnlyCheckBoxClick();

    TKVTStringGrid* TrGrid() const { return m_grid; }

private:
    void FillGrid(const std::vector<UnknownResult*>& results);
    void FillLoans(uint32_t current);
    // The transponder of the chosen data row; 0 when none is chosen.
    uint32_t ChosenTransponder() const;

    QTabWidget* m_pages;
    QWidget* m_unknownPage;
    QWidget* m_loanPage;
    TKVTStringGrid* m_grid;
    QCheckBox* m_resultsOnly;
    QCheckBox* m_assignToSecond;
    QComboBox* m_loanCombo;
    bool m_confirmed = false;
};

extern TTransponderSelectDlg* TransponderSelectDlg;
