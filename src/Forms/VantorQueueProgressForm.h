#pragma once
// Shows the results-broadcast queue draining and lets the official wait for it or drop it, and
// the close query's question about uploads still waiting.
//
// Threads: GUI thread only. The dialog only counts the queue, so the queue's worker never waits
// for it.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class VantorRequestQueue;

class TVantorQueueProgressDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int cTimerMs = 250;

    explicit TVantorQueueProgressDlg(VantorRequestQueue& queue, QWidget* owner = nullptr);

    // True when the dialog was closed before the queue was empty.
    bool WaitForQueue();
    void TimerTick();
    void CancelUploadsBtnClick();

    VantorRequestQueue& Queue() { return m_queue; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QLabel* DetailsLabel() const { return m_details; }
    QPushButton* CancelUploadsBtn() const { return m_cancelBtn; }
    QTimer* PollTimer() const { return m_timer; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowRemaining(int pending);

    VantorRequestQueue& m_queue;
    QProgressBar* m_progress;
    QLabel* m_details;
    QPushButton* m_cancelBtn;
    QTimer* m_timer;
    bool m_drained = false;
};

// Asked by the main window's close query after its save questions: true when the window may
// close. With uploads waiting: No closes, Cancel stays, Yes waits in the dialog and closes once
// the queue is empty or was dropped.
bool ConfirmCloseWithPendingUploads(TVantorQueueProgressDlg& dialog);

// The main window's dialog, set while it exists.
extern TVantorQueueProgressDlg* VantorQueueProgressDlg;
