#pragma once
// The two editors of the settings' transponder tables: the loan transponders (club
// transponders lent to drivers, each optionally tied to a car) and, for the AMB System 20
// whose transponders are numbered 1 to 100, the car each transponder number counts for. Both
// read the settings afresh on every show and write them only on OK.
#include <QDialog>

class QPushButton;
class TKVTStringGrid;

class TLoanTransponderMapDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TLoanTransponderMapDlg(QWidget* owner = nullptr);
    TKVTStringGrid* Grid() const { return m_grid; }
    void OkBtnClick();
    void CancelBtnClick();
    void AddRowBtnClick();
    void DeleteRowBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    TKVTStringGrid* m_grid;
};

class TTransponderToCarMapDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TTransponderToCarMapDlg(QWidget* owner = nullptr);
    TKVTStringGrid* Grid() const { return m_grid; }
    void OkBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    TKVTStringGrid* m_grid;
};

extern TLoanTransponderMapDlg* LoanTransponderMapDlg;
extern TTransponderToCarMapDlg* TransponderToCarMapDlg;
