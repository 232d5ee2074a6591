/*
 * Execute lets the sheet work on a local Timetable through a pointer, so the caller's object is
 * untouched until the modal loop has returned mrOk. The local copy is recalculated before it is
 * shown, and the caller's timetable once more after the assignment, both through queries on the
 * current meeting. The two stages catch KVTException separately, so an error while preparing the
 * copy is shown and the dialog still opens.
 */
#include "Forms/TimetableEditForm.h"

#include "Components/ControlHelpers.h"
#include "Components/ModalRunner.h"
#include "Foundation/KVTException.h"
#include "Frames/TimetableEditFrame.h"
#include "Model/Meeting.h"
#include "Model/MeetingTimetableQueries.h"
#include "Model/Timetable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TTimetableEditDlg* TimetableEditDlg = nullptr;

TTimetableEditDlg::TTimetableEditDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("TimetableEditDlg");
    setWindowTitle("Timetable");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_scr = new TTimetableEditScr(this);
    m_scr->setMinimumHeight(22 * 17);
    layout->addWidget(m_scr);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    m_okBtn = ok;
    layout->addLayout(buttons);
    // The sheet takes Return itself; OK is reached by the button.
    m_okBtn->setAutoDefault(false);
    connect(m_okBtn, &QPushButton::clicked, this, [this] {
        // Leaving the sheet commits what is being typed.
        m_okBtn->setFocus();
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TTimetableEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_okBtn->setFocus();
}

int TTimetableEditDlg::Execute(Timetable& timetable)
{
    bool shown = false;
    auto show = [&](KVTException& e) {
        if (!shown)
            e.Show();
        shown = true;
    };
    Timetable copy;
    MeetingTimetableQueries queries(GetMeeting());
    try {
        copy.Assign(timetable);
        copy.Recalculate(queries);
    } catch (KVTException& e) {
        show(e);
    }
    // Keeps mrCancel when preparing the sheet or running the dialog throws. If the assignment or
    // recalculation after OK throws, result already holds mrOk and that is what the caller gets.
    int result = mrCancel;
    try {
        m_scr->show();
        m_scr->SetTimetable(&copy);
        result = ExecModal(*this);
        if (result == mrOk) {
            timetable.Assign(copy);
            timetable.Recalculate(queries);
        }
    } catch (KVTException& e) {
        show(e);
    }
    return result;
}
