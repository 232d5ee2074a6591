#pragma once
// The modal "Which Championship Tables" dialog: class tables, formula tables or both. The
// choice stays as the official left it from one showing to the next.
#include <QDialog>

class QRadioButton;

class TPrintChampTablesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintChampTablesDlg(QWidget* owner = nullptr);

    bool IsOk() const { return m_ok; }
    bool IncludeClassTables() const;
    bool IncludeFormulaTables() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* m_overall;
    QRadioButton* m_formula;
    QRadioButton* m_all;
    bool m_ok = false;
};

extern TPrintChampTablesDlg* PrintChampTablesDlg;
