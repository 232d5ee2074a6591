/*
 * Lets the user edit a RaceSequenceConfig without touching the caller's object until OK. Execute
 * copies the config into m_working, points the edit frame at that copy and blocks in ExecModal.
 * OkBtnClick has the frame save and closes with mrOk, upon which Execute copies m_working back; a
 * cancelled dialog leaves the caller's config as it was.
 */
#include "Forms/FinalSequenceEditForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Frames/FinalSequenceEditFrame.h"
#include "Model/Meeting.h"

#include <QPushButton>
#include <QVBoxLayout>

TFinalSequenceEditDlg* FinalSequenceEditDlg = nullptr;

TFinalSequenceEditDlg::TFinalSequenceEditDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("FinalSequenceEditDlg");
    setWindowTitle("FinalSequenceEditDlg");
    setMinimumSize(ScaleX(572), ScaleY(600));
    auto* layout = new QVBoxLayout(this);
    m_scr = new TFinalSequenceEditScr(this);
    layout->addWidget(m_scr, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    m_okBtn = ok;
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFinalSequenceEditDlg::OkBtnClick()
{
    // A refusal is shown by the caller's guard and the dialog stays open.
    m_scr->SaveToConfig();
    done(mrOk);
}

int TFinalSequenceEditDlg::Execute(RaceSequenceConfig* config)
{
    if (!KVT_ASSERT(config != 0))
        return mrCancel;
    int result = mrCancel;
    try {
        const Meeting& meeting = GetMeeting();
        // Both conditions must hold: a race running in another round type leaves the final
        // sequence editable.
        bool readOnly = meeting.IsRaceRunning() && meeting.GetCurrentRoundType() == eFinalRound;
        m_okBtn->setEnabled(!readOnly);
        // m_working outlives each call, so it is reset first and nothing from an earlier edit
        // carries over. The two parts copied in here are the same two copied back after OK.
        m_working = RaceSequenceConfig();
        m_working.SetSequencerType(config->GetSequencerType());
        m_working.GetSequence() = config->GetSequence();
        m_scr->show();
        m_scr->SetReadOnly(readOnly);
        m_scr->SetConfig(&m_working);
        result = ExecModal(*this);
        if (result == mrOk) {
            config->GetSequence() = m_working.GetSequence();
            config->SetSequencerType(m_working.GetSequencerType());
        }
    } catch (KVTException& e) {
        e.Show();
    }
    return result;
}
