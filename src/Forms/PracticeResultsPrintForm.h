#pragma once
// "Select Results": the Practice screen's choice between the summary of every driver and the
// lap times of the selected driver. The choice of the last OK is kept, and the buttons keep
// their state from one use to the next.
#include <QDialog>

class QRadioButton;

class TPracticeResultsPrintDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPracticeResultsPrintDlg(QWidget* owner = nullptr);

    void OkBtnClick();
    void CancelBtnClick();
    // True when the last OK chose the lap times.
    bool DriverLaps() const { return m_driverLaps; }

private:
    QRadioButton* m_summaryRadio;
    QRadioButton* m_detailedRadio;
    bool m_driverLaps = false;
};

extern TPracticeResultsPrintDlg* PracticeResultsPrintDlg;
