// A print from the GUI thread and the end-of-race automatic print, started together, come out as
// two whole jobs, one after the other.
#include "PublishingTestSupport.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/ThreadDatabase.h"

#include <condition_variable>

// Two threads print through one publisher, and the event log is then replayed with a single flag:
// a job event must find no job open, and every other event must find one. Three rounds of results
// for eight drivers are stored first so that both jobs have something to print.
TEST_F(PublishingTest, GuiPrintAndEndOfRacePrintDoNotInterleave)
{
    ResetAssertionReportCountForTesting();
    for (uint16_t m = 1; m <= 8; ++m) {
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
        Book(m, static_cast<uint8_t>((m - 1) / 4), static_cast<uint8_t>((m - 1) % 4));
    }
    meeting.SetQualifyingRounds(3);
    for (uint8_t round = 0; round < 3; ++round)
        for (uint16_t m = 1; m <= 8; ++m)
            GiveResult(meeting.GetDriver(m), round, static_cast<uint16_t>(8 + m % 3), 30000 + 10 * m);
    Settings::Get().SetPrintLapTimes(1);

    // The GUI job holds its first page until the end-of-race thread is about to print.
    log->holdFirstJob = true;
    std::mutex mutex;
    std::condition_variable startSignal;
    bool go = false;
    ThreadHandle raceEnd = CreateNamedThread("RaceEndPrint", [&] {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a notify sent before this thread waits, and the timeout keeps a
            // lost signal from hanging the run.
            startSignal.wait_for(lock, std::chrono::seconds(5), [&] { return go; });
        }
        log->SetOtherReady();
        publisher.AutoPrintRaceResult(eQualifyingRound, 1, 2);
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    startSignal.notify_all();
    ASSERT_TRUE(publisher.OutputAllQualifyingHeats(OutputDestination(ePrinterOutput, nullptr, 2), true, false));
    // The log is read after the join, when the second job can add nothing more.
    raceEnd->Join();

    int jobs = 0;
    bool inJob = false;
    for (const std::string& event : log->Events()) {
        if (event.rfind("job", 0) == 0) {
            EXPECT_FALSE(inJob) << "a job started inside another";
            inJob = true;
            ++jobs;
        } else if (event == "end") {
            EXPECT_TRUE(inJob);
            inJob = false;
        } else {
            EXPECT_TRUE(inJob) << event << " outside a job";
        }
    }
    EXPECT_EQ(jobs, 2);
    // The copy count tells the jobs apart: 2 is passed to OutputDestination above, so 1 belongs to
    // the automatic print.
    EXPECT_TRUE(log->Has("job copies=2"));
    EXPECT_TRUE(log->Has("job copies=1"));
    EXPECT_EQ(GetAssertionReportCount(), 0);
}
