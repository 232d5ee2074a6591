#pragma once
// The modal final sequence dialog: edits a working copy of a final sequence config and hands it
// back on OK. Read-only, with OK disabled, while a final is being raced.
#include "Model/MeetingHooks.h"

#include <QDialog>

class QPushButton;
class TFinalSequenceEditScr;

class TFinalSequenceEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFinalSequenceEditDlg(QWidget* owner = nullptr);
    // The modal result; Cancel (2) without a config or when opening failed.
    int Execute(RaceSequenceConfig* config);
    void OkBtnClick();
    TFinalSequenceEditScr* EditScr() const { return m_scr; }

private:
    TFinalSequenceEditScr* m_scr;
    QPushButton* m_okBtn;
    RaceSequenceConfig m_working;
};

extern TFinalSequenceEditDlg* FinalSequenceEditDlg;
