/*
 * WaitForQueue sizes the bar to the pending count and runs the dialog modally, while a timer
 * started in showEvent and stopped in done polls the queue. A tick that counts 0 pending sets
 * m_drained and closes the dialog. Cancelling the uploads only empties the queue and leaves the
 * closing to a later tick, so a dropped queue ends the same way as a sent one.
 * ConfirmCloseWithPendingUploads builds the window's close decision on that result.
 */
#include "Forms/VantorQueueProgressForm.h"

#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Platform/MessageBoxService.h"
#include "Platform/Text.h"
#include "ResultsOutput/VantorRequestQueue.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TVantorQueueProgressDlg* VantorQueueProgressDlg = nullptr;

TVantorQueueProgressDlg::TVantorQueueProgressDlg(VantorRequestQueue& queue, QWidget* owner)
    : QDialog(owner), m_queue(queue)
{
    setObjectName("VantorQueueProgressDlg");
    setWindowTitle("Vantor Broadcast");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(249, 137);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Results Broadcast Progress", this);
    title->setObjectName("TitleLabel");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_details = new QLabel("0 updates remaining", this);
    m_details->setObjectName("DetailsLabel");
    m_details->setAlignment(Qt::AlignHCenter);
    m_cancelBtn = new QPushButton("Cancel Uploads", this);
    m_cancelBtn->setObjectName("CancelUploadsBtn");
    // Otherwise Return could press the button and drop the queue.
    m_cancelBtn->setAutoDefault(false);
    layout->addWidget(title);
    layout->addWidget(m_progress);
    layout->addWidget(m_details);
    layout->addWidget(m_cancelBtn, 0, Qt::AlignHCenter);

    m_timer = new QTimer(this);
    m_timer->setObjectName("PollTimer");
    m_timer->setInterval(cTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTick(); }); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CancelUploadsBtnClick(); }); });
}

void TVantorQueueProgressDlg::ShowRemaining(int pending)
{
    m_details->setText(QString::number(pending) + " updates remaining");
}

bool TVantorQueueProgressDlg::WaitForQueue()
{
    m_drained = false;
    const int pending = m_queue.GetPendingCount();
    // Nothing to wait for, so the dialog is not opened and the answer is the same as for a drained
    // queue.
    if (pending == 0)
        return false;
    // The maximum is not 0 here; a range of 0 to 0 would make QProgressBar show a busy indicator
    // instead of progress.
    m_progress->setRange(0, pending);
    m_progress->setValue(0);
    ShowRemaining(pending);
    ExecModal(*this);
    return !m_drained;
}

void TVantorQueueProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_timer->start();
}

// Every way of closing comes through here.
void TVantorQueueProgressDlg::done(int result)
{
    m_timer->stop();
    QDialog::done(result);
}

void TVantorQueueProgressDlg::TimerTick()
{
    const int pending = m_queue.GetPendingCount();
    // Updates queued during the wait raise the maximum, which keeps the value from going below 0.
    // With a maximum of 10 and 12 pending, the maximum becomes 12 and the value 0; at 9 pending
    // the value is 3.
    if (m_progress->maximum() < pending)
        m_progress->setMaximum(pending);
    m_progress->setValue(m_progress->maximum() - pending);
    ShowRemaining(pending);
    if (pending == 0) {
        // Must be set by the time the modal loop ends, because WaitForQueue then reads it to tell
        // a drained queue from a dialog closed early.
        m_drained = true;
        accept();
    }
}

void TVantorQueueProgressDlg::CancelUploadsBtnClick()
{
    // The dialog stays open until a tick counts 0 pending, which then closes it as drained.
    m_queue.EmptyQueue();
}

bool ConfirmCloseWithPendingUploads(TVantorQueueProgressDlg& dialog)
{
    const int pending = dialog.Queue().GetPendingCount();
    if (pending == 0)
        return true;
    MessageBoxRequest request{
        FormatString("There are %i updates in the Results Broadcast queue.\n\nWait for them to send before closing?",
                     pending),
        "Results Broadcast", MessageBoxIcon::Warning, MessageBoxButtons::YesNoCancel, IDYES};
    switch (ShowMessageBox(request)) {
    case IDNO:
        return true;
    case IDYES:
        // WaitForQueue returns true for an early close, hence the negation: closing the progress
        // dialog while updates are pending also keeps the main window open.
        return !dialog.WaitForQueue();
    // Takes Cancel and any other answer as a wish to stay.
    default:
        return false;
    }
}
