/*
 * Runs the closing dialog and the broadcast question without a user. A fake library holds the
 * worker inside its first request, so the pending count stands still until a test opens the gate.
 * Scripted message boxes give the answers, and a script run by the modal runner takes the place of
 * the open dialog and calls TimerTick by hand. The held request has already left the queue, so
 * operation totals come out one higher than the pending counts.
 */
#include "BroadcastTestSupport.h"
#include "Debugging/AssertCheck.h"
#include "FakeVantorLibrary.h"
#include "Forms/VantorQueueProgressForm.h"
#include "ResultsOutput/VantorResultsOutput.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
class BroadcastDialogTest : public ::testing::Test
{
protected:
    // The gate opens first, so a worker still held in the library can go on before its queue is
    // destroyed. The dialog goes before the queue it was built on. Assertions are compared last,
    // so that those raised while either is torn down count as well.
    void TearDown() override
    {
        fake.Open();
        dialog.reset();
        queue.reset();
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    // The worker holds one request in the library; count more wait behind it.
    void Pending(int count)
    {
        // The gate must be shut before the first request and the worker seen inside it before the
        // rest are added. Otherwise the first request could still be counted as pending, or some
        // could already have been sent.
        fake.Close();
        queue->AddRequest(std::make_unique<VantorDll::CreateListingRequest>());
        ASSERT_TRUE(fake.WaitUntilHeld());
        for (int i = 0; i < count; ++i)
            queue->AddRequest(std::make_unique<VantorDll::CreateListingRequest>());
    }

    bool Close() { return ConfirmCloseWithPendingUploads(*dialog); }

    TraceFile trace;
    FakeVantorLibrary fake;
    ScriptedMessageBox boxes;
    ScriptedModalRunner runner;
    // Member order matters here: the queue takes its function table from fake, and the dialog
    // takes the queue, so each must be declared after what it uses.
    std::unique_ptr<VantorRequestQueue> queue = std::make_unique<VantorRequestQueue>(fake.Table());
    std::unique_ptr<TVantorQueueProgressDlg> dialog = std::make_unique<TVantorQueueProgressDlg>(*queue);

private:
    int m_reports = GetAssertionReportCount();
};

TEST_F(BroadcastDialogTest, TheDialogAsBuilt)
{
    EXPECT_EQ(dialog->windowTitle(), "Vantor Broadcast");
    EXPECT_EQ(dialog->size(), QSize(249, 137));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(dialog->findChild<QLabel*>("TitleLabel")->text(), "Results Broadcast Progress");
    EXPECT_EQ(dialog->DetailsLabel()->text(), "0 updates remaining");
    EXPECT_EQ(dialog->CancelUploadsBtn()->text(), "Cancel Uploads");
    EXPECT_EQ(dialog->PollTimer()->interval(), 250);
    EXPECT_FALSE(dialog->PollTimer()->isActive());
    // With nothing pending, the wait returns false at once and the modal runner is never used.
    EXPECT_FALSE(dialog->WaitForQueue());
    EXPECT_TRUE(runner.Shown().empty());
}

TEST_F(BroadcastDialogTest, AnEmptyQueueAsksNothingAtClose)
{
    EXPECT_TRUE(Close());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(BroadcastDialogTest, NoClosesWithoutSendingAndCancelStays)
{
    Pending(3);
    // No and Cancel differ only in the result: true lets the program close, false keeps it open.
    // Neither opens the progress dialog nor removes a request, so three are still pending after
    // both.
    boxes.SetNextAnswer(IDNO);
    EXPECT_TRUE(Close());
    boxes.SetNextAnswer(IDCANCEL);
    EXPECT_FALSE(Close());
    const std::vector<MessageBoxRequest> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    const MessageBoxRequest& box = shown[0];
    EXPECT_EQ(box.text, "There are 3 updates in the Results Broadcast queue.\n\nWait for them to send before closing?");
    EXPECT_EQ(box.caption, "Results Broadcast");
    EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
    EXPECT_EQ(box.buttons, MessageBoxButtons::YesNoCancel);
    EXPECT_TRUE(runner.Shown().empty());
    EXPECT_EQ(queue->GetPendingCount(), 3);
}

TEST_F(BroadcastDialogTest, YesWithTheQueueDrainedBeforeTheFirstTickClosesOnThatTick)
{
    Pending(3);
    boxes.SetNextAnswer(IDYES);
    // The script runs inside Close(), while the dialog counts as shown. Calling TimerTick directly
    // avoids waiting for the 250 ms timer.
    runner.SetScript("VantorQueueProgressDlg", [&](QDialog&) {
        EXPECT_TRUE(dialog->PollTimer()->isActive());
        EXPECT_EQ(dialog->ProgressBar()->maximum(), 3);
        EXPECT_EQ(dialog->DetailsLabel()->text(), "3 updates remaining");
        // The queue drains before any tick has run, so the first tick goes straight from 3
        // remaining to 0, sets the bar to 3 of 3 and closes the dialog.
        fake.Open();
        ASSERT_TRUE(queue->WaitUntilIdle(10000));
        dialog->TimerTick();
        EXPECT_EQ(dialog->ProgressBar()->value(), 3);
        EXPECT_EQ(dialog->DetailsLabel()->text(), "0 updates remaining");
    });
    EXPECT_TRUE(Close());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->PollTimer()->isActive());
    // The held request plus the three that waited behind it.
    EXPECT_EQ(fake.Operations().size(), 4u);
}

TEST_F(BroadcastDialogTest, TheCloseBoxKeepsTheProgramOpenAndTheUploadsGoOn)
{
    Pending(10);
    boxes.SetNextAnswer(IDYES);
    runner.SetScript("VantorQueueProgressDlg", [&](QDialog& shown) {
        dialog->TimerTick();
        EXPECT_TRUE(shown.isVisible());
        // Closing the window by hand while uploads remain makes Close() return false, unlike a
        // drained or cancelled queue.
        shown.close();
    });
    EXPECT_FALSE(Close());
    EXPECT_FALSE(dialog->PollTimer()->isActive());
    EXPECT_EQ(queue->GetPendingCount(), 10);
    fake.Open();
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    // All 10 waiting requests still go out after the held one.
    EXPECT_EQ(fake.Operations().size(), 11u);
}

TEST_F(BroadcastDialogTest, CancelUploadsEmptiesTheQueueAndTheNextTickCloses)
{
    Pending(10);
    boxes.SetNextAnswer(IDYES);
    runner.SetScript("VantorQueueProgressDlg", [&](QDialog& shown) {
        // More queued while waiting raises the bar's maximum.
        queue->AddRequest(std::make_unique<VantorDll::CreateListingRequest>());
        // With 10 pending and one added, the maximum becomes 11; all 11 still wait, so the value
        // stays 0.
        dialog->TimerTick();
        EXPECT_EQ(dialog->ProgressBar()->maximum(), 11);
        EXPECT_EQ(dialog->ProgressBar()->value(), 0);
        // The click only empties the queue; the dialog stays until the next tick finds nothing
        // pending, and Close() then returns true.
        dialog->CancelUploadsBtn()->click();
        EXPECT_EQ(queue->GetPendingCount(), 0);
        dialog->TimerTick();
        EXPECT_FALSE(shown.isVisible());
    });
    EXPECT_TRUE(Close());
    fake.Open();
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    // Only the request already being sent went out.
    EXPECT_EQ(fake.Operations().size(), 1u);
}

TEST_F(BroadcastDialogTest, TheBroadcastQuestionIsNotAskedAgainAfterANo)
{
    // The remembered answer lives outside the fixture, so it is cleared before and after to keep
    // tests independent of their order.
    ResetAskBroadcastMeetingForTesting();
    boxes.SetNextAnswer(IDYES);
    EXPECT_TRUE(AskBroadcastMeeting());
    boxes.SetNextAnswer(IDNO);
    EXPECT_FALSE(AskBroadcastMeeting());
    // A Yes is not remembered, so the second call asked again. This third call follows a No and
    // returns false without a box, which leaves two boxes shown.
    EXPECT_FALSE(AskBroadcastMeeting());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Broadcast the Meeting to Vantor?");
    EXPECT_EQ(boxes.Shown()[1].caption, "Broadcast?");
    EXPECT_EQ(boxes.Shown()[1].icon, MessageBoxIcon::Question);
    EXPECT_EQ(boxes.Shown()[1].buttons, MessageBoxButtons::YesNo);
    ResetAskBroadcastMeetingForTesting();
}
} // namespace
