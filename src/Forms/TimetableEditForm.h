#pragma once
// The modal "Timetable" dialog: edits a copy of a timetable in the sheet and copies it back
// on OK.
#include <QDialog>

class QPushButton;
class Timetable;
class TTimetableEditScr;

class TTimetableEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TTimetableEditDlg(QWidget* owner = nullptr);
    // The modal result; Cancel when the dialog could not be shown. Only the first error of a
    // call is shown.
    int Execute(Timetable& timetable);
    TTimetableEditScr* EditScr() const { return m_scr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTimetableEditScr* m_scr;
    QPushButton* m_okBtn;
};

extern TTimetableEditDlg* TimetableEditDlg;
