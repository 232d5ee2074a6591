#pragma once
// The modal "Modify Results" dialog: corrects one driver's result of one round (a penalty, a
// lap taken or given, the best lap or the whole run docked, typed values, or back to the timed
// result). Each correction is made on the driver's result, which keeps the timed original, and
// the corrected results are sent to the results service again.
#include <QDialog>
#include <cstdint>
#include <functional>

class Driver;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RaceResult;

class TResultsModifyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TResultsModifyDlg(QWidget* owner = nullptr);

    int Execute(Driver* driver);

    void SelectDriverBtnClick();
    void RaceSelectBoxChange();
    void TenSecPenaltyBtnClick();
    void DeductOneLapBtnClick();
    void AddOneLapBtnClick();
    void DockFastestLapBtnClick();
    void DockResultBtnClick();
    void RestoreOriginalResultBtnClick();
    void LapsEditBoxChange();
    void TimeEditBoxChange();
    void FastestLapEditBoxChange();
    void ShowResult();

    void reject() override;

private:
    void FillRounds();
    void ShowName();
    RaceResult& Result();
    // Shows the fields again and sends the round's results again.
    void Changed();
    // A typed value applied; the fields come back from the result when it is refused.
    void ApplyTyped(const std::function<bool(RaceResult&)>& apply);

    Driver* m_driver = nullptr;
    uint8_t m_round = 0;
    QLabel* m_name;
    QComboBox* m_roundBox;
    QLineEdit* m_laps;
    QLineEdit* m_time;
    QLineEdit* m_bestLap;
    QLineEdit* m_original;
    QPushButton* m_restore;
    QPushButton* m_ok;
};

extern TResultsModifyDlg* ResultsModifyDlg;
