#pragma once
// The modal "Select fields to print" dialog asked before the alphabetical driver list.
#include "Foundation/Bitmap.h"

#include <QDialog>

class QCheckBox;

class TDriverPrintFieldSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDriverPrintFieldSelectDlg(QWidget* owner = nullptr);
    bool IsAccepted() const { return m_accepted; }
    PrintFieldList GetPrintFields() const;
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_raceCar;
    bool m_accepted = false;
};

extern TDriverPrintFieldSelectDlg* DriverPrintFieldSelectDlg;
