#pragma once
// The modal "Final Tie Break" dialog: the meeting's two tie-break rules for the finals; the
// second counts only after a first that can leave drivers level.
#include <QDialog>

class QComboBox;
class QLabel;

class TFinalTieBreakDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFinalTieBreakDlg(QWidget* owner = nullptr);

    void FormShow();
    void TieBreak1BoxChange();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_box1;
    QComboBox* m_box2;
    QLabel* m_label2;
};

extern TFinalTieBreakDlg* FinalTieBreakDlg;
