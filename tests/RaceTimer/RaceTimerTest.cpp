// The race timer's states and clock on the manual clock: start checks, stop and restart in a
// countdown, selecting races, the start signal, the ticks of countdown and race, the end of the
// last race, the clock's correction of late ticks and the history of the diagnostic report.
#include "RaceTimerRig.h"

#include "Debugging/Mutex.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Platform/PlatformTime.h"
#include "support/TestGuiRunner.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <thread>

namespace {

// The report can only be written to a FILE*, so it is caught in a memory stream and handed back as
// a string the tests can search.
std::string Dump(RaceTimer& timer)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    timer.DumpHistory(report);
    // The stream sets text and size for certain only when it is flushed or closed, so the string
    // below must not be built before this.
    std::fclose(report);
    std::string dumped(text, size);
    // The buffer was allocated by open_memstream and belongs to the caller; dumped holds its own
    // copy by now.
    std::free(text);
    return dumped;
}

TEST_F(RaceTimerTest, AStopInTheCountdownPausesAndAStartResumesFromThere)
{
    MakeMeeting(2, 2, 0, 1, 0, eStartRolling);
    timer->RequestStart();
    EXPECT_EQ(RaceTimerState_CountdownCon, timer->GetState());
    EXPECT_TRUE(counter->IsConnected());
    timer->Tick();
    Second(5);
    // The start posts the switch and a first 45, the first tick repeats 45, and the five seconds
    // count from 44 down to 40: eight posts in all.
    EXPECT_EQ((std::vector<std::string>{"switched 0 0", "state 2 45", "state 2 45", "state 2 44", "state 2 43",
                                        "state 2 42", "state 2 41", "state 2 40"}),
              Posts());

    timer->RequestStop(false);
    EXPECT_EQ(RaceTimerState_Paused, timer->GetState());
    EXPECT_FALSE(counter->IsConnected());
    EXPECT_FALSE(meeting.IsRaceRunning());
    // The last tick posted 40, yet the pause shows 39: a second that has been posted is already
    // taken off the time left.
    EXPECT_EQ(std::vector<std::string>{"state 1 39"}, Posts());
    Second(); // a stopped clock does not tick
    EXPECT_TRUE(Posts().empty());

    meeting.GetClass(0).SetRaceGap(120); // not read again on the restart
    timer->RequestStart();
    timer->Tick();
    // The countdown goes on from the paused 39, not from the new gap of 120, and the first tick
    // repeats the number just as it did after the fresh start.
    EXPECT_EQ((std::vector<std::string>{"switched 0 0", "state 2 39", "state 2 39"}), Posts());

    // In the race an unforced stop is refused and changes nothing.
    RunCountdownToOne();
    Second();
    ASSERT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    // Takes the countdown's posts away, so that the empty check below speaks only of the refused
    // stop.
    Posts();
    EXPECT_EQ(7, CodeOf([&] { timer->RequestStop(false); }));
    EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(0, CodeOf([&] { timer->RequestStop(true); }));
    // With a second race to come, the forced stop raises nothing and runs straight on into the
    // next countdown. That one does read the gap of 120 set above.
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ((std::vector<std::string>{"finished", "state 2 120"}), Posts()) << "the next race's gap";
    EXPECT_EQ(1, meeting.GetCurrentRaceNo());
}

TEST_F(RaceTimerTest, SelectingARaceWhileStoppedShowsItsGapAndLoadsNothing)
{
    MakeMeeting(2, 2, 0, 1, 0);
    meeting.GetClass(0).SetRaceGap(90);
    timer->SelectRace(1, 0);
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    EXPECT_EQ((std::vector<std::string>{"switched 1 0", "state 1 90"}), Posts());
    // The meeting already stands at race 1 while the timer still has no race of its own. The two
    // are kept apart: a selection moves the meeting's number and leaves the timer's index at
    // cNone.
    EXPECT_EQ(RaceTimer::cNone, timer->GetRaceIndex());
    EXPECT_FALSE(meeting.IsRaceRunning());
    EXPECT_EQ(1, meeting.GetCurrentRaceNo());
    EXPECT_FALSE(counter->IsConnected());
}

TEST_F(RaceTimerTest, AfterTheLastRaceTheTimerIsStoppedAndDisconnected)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling);
    timer->RequestStart();
    RunCountdownToOne();
    Second();
    Posts();
    // The exception does not mean that the stop failed. The checks below find the race finished,
    // the clock halted and the counter disconnected, so a caller that catches 41 must treat the
    // stop as done.
    EXPECT_EQ(41, CodeOf([&] { timer->RequestStop(true); }));
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    EXPECT_FALSE(counter->IsConnected());
    EXPECT_FALSE(timer->IsClockRunning());
    EXPECT_FALSE(meeting.IsRaceRunning());
    EXPECT_EQ((std::vector<std::string>{"finished", "state 1 0"}), Posts());
}

TEST_F(RaceTimerTest, TheStartSignalOfAGridStartComesAfterARandomDelayAndOfARollingStartAtOnce)
{
    // delayMs is what the tick must wait before the signal. On a grid start it is 1000 ms plus the
    // random number, so 1499 gives 2499; the rolling start gets the same 1499 and must ignore it.
    struct Case
    {
        uint8_t startType;
        uint32_t random;
        uint64_t delayMs;
        const char* signal;
    };
    const Case cases[] = {
        {eStartGrid, 0, 1000, "light 6 0"},
        {eStartGrid, 1499, 2499, "light 6 0"},
        {eStartRolling, 1499, 0, "light 6 0"},
        {eStartStaggered, 0, 0, "light 5 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startType) + " " + std::to_string(c.random));
        // The fixture is set up once per test, but each case needs an unstarted timer, so the loop
        // takes the rig down and builds it again by hand.
        TearDown();
        SetUp();
        MakeMeeting(1, 2, 0, 1, 0, c.startType);
        clock.random = c.random;
        timer->RequestStart();
        RunCountdownToOne();
        // Drops the signals of the countdown; TimeOf then finds only what the start itself sends,
        // and answers 0 as long as that is nothing.
        trackSignals.Take();
        clock.Advance(1000);
        const uint64_t zero = clock.GetNowMs();
        // On a grid start the tick sleeps on the manual clock until the delay is over. It needs a
        // thread of its own, because this one has to move the clock on.
        std::thread ticker([&] { timer->Tick(); });
        if (c.delayMs != 0) {
            // The clock may be advanced only once the tick is asleep. If it moved earlier, the
            // tick would start its delay from the later time and the signal would miss the
            // expected millisecond.
            ASSERT_TRUE(clock.WaitForWaiters(1));
            EXPECT_EQ(0u, trackSignals.TimeOf(c.signal));
            clock.Advance(static_cast<uint32_t>(c.delayMs - 1));
            // Makes sure that the tick is still sleeping at one millisecond before the end, 2498
            // of 2499 in the longest case, before the absence of the signal is checked.
            ASSERT_TRUE(clock.WaitForWaiters(1));
            EXPECT_EQ(0u, trackSignals.TimeOf(c.signal)) << "a millisecond early";
            clock.Advance(1);
        }
        // The signal's time is read after the join, when the tick has surely finished; without a
        // delay this is the only synchronisation.
        ticker.join();
        EXPECT_EQ(zero + c.delayMs, trackSignals.TimeOf(c.signal));
        EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    }
}

TEST_F(RaceTimerTest, EachStartCheckAsksAWarningAndNoRefusesTheStart)
{
    // Each row trips a single check and leaves the others content, which is why exactly one box is
    // expected. A decoder type of 0 and a port of 255 lead to the same text: either one counts as
    // no decoder.
    struct Case
    {
        bool battery;
        uint8_t decoder;
        uint8_t port;
        const char* text;
    };
    const Case cases[] = {
        {true, eDecoderVostok, 1, "The laptop is running on battery!\n\nStart racing anyway?"},
        {false, 0, 1, "No decoder configured. Laps will not be counted!\n\nStart racing anyway?"},
        {false, eDecoderVostok, 255, "No decoder configured. Laps will not be counted!\n\nStart racing anyway?"},
        {false, 1, 1, "Decoder selected is an AMB20. This won't work with PTs!\n\nStart racing anyway?"},
    };
    MakeMeeting(1, 2, 0, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        onBattery = c.battery;
        settings.SetLapCounterType(c.decoder);
        settings.SetLapCounterPort(c.port);
        // Forgets the box of the previous case, so that the count of one below holds for every
        // row.
        boxes.Clear();
        timer->RequestStart(); // the default button: No
        ASSERT_EQ(1u, boxes.Shown().size());
        const MessageBoxRequest box = boxes.Shown()[0];
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ("Warning", box.caption);
        EXPECT_EQ(MessageBoxIcon::Warning, box.icon);
        EXPECT_EQ(MessageBoxButtons::YesNo, box.buttons);
        EXPECT_EQ(IDNO, box.defaultButton);
        EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
        // A refused start leaves no trace: no post, no connection and the state unchanged, so the
        // next case can begin from the same timer.
        EXPECT_TRUE(Posts().empty());
        EXPECT_FALSE(counter->IsConnected());
    }
    // Yes starts all the same.
    boxes.SetNextAnswer(IDYES);
    // The settings still hold the last row, so the decoder warning comes up again and this time is
    // answered with Yes.
    timer->RequestStart();
    EXPECT_EQ(RaceTimerState_CountdownCon, timer->GetState());
}

TEST_F(RaceTimerTest, ACountdownWarnsAnnouncesBeepsAndStarts)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartStaggered);
    // A countdown of 300 s is longer than the minute calls need, so the list below also shows
    // which minutes stay silent.
    timer->StartCountdown(300);
    trackSignals.Take();
    RunCountdownToOne();
    std::vector<std::string> expected = {"sound 3 5 0"};
    // Adds the calls at 180, 120 and 60 s, that is 3, 2 and 1 minutes. Nothing is expected at 240
    // s, and the comparison of the whole list would fail if a call came there.
    for (int second = 180; second >= 60; second -= 60)
        expected.push_back("sound 3 " + std::to_string(second / 60) + " 0");
    expected.push_back("sound 2 0 0 0 1"); // the start order at 30 s
    expected.push_back("light 2 0");
    for (int second = 10; second >= 1; --second) {
        expected.push_back("play 4");
        expected.push_back("light 4 0");
    }
    EXPECT_EQ(expected, trackSignals.Take());
    Second();
    EXPECT_EQ((std::vector<std::string>{"sound 5 0 0 0 1", "light 5 2"}), trackSignals.Take());
    EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());

    const std::string history = Dump(*timer);
    EXPECT_NE(
        std::string::npos,
        history.find("\n---- Timer State History ----\n\n   Time        Old_State            New_State            "
                     "Stimulus\n"));
    // A stimulus that leaves the state as it was is recorded too, here with CountdownCon on both
    // sides. The time is matched as any number, while the padding of the columns is part of the
    // check.
    EXPECT_TRUE(std::regex_search(history, std::regex("\n   +[0-9]+    CountdownCon         CountdownCon         "
                                                      "LapCounterConf   \n")));
    EXPECT_TRUE(std::regex_search(history, std::regex("\n   +[0-9]+    CountdownCon         RaceInProgress       "
                                                      "CountdownTimeUp  \n")));
    EXPECT_NE(std::string::npos, history.find("\n---- Timer Tick History ----\n\n   Time        Sleep_Time  "
                                              "Slow_Tick_Count\n"));
}

TEST_F(RaceTimerTest, AFiveMinuteRaceAnnouncesTheRunningOrderAndEndsOnTime)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Seconds(300));
    timer->RequestStart();
    RunCountdownToOne();
    Second();
    trackSignals.Take();
    Posts();
    // Car 2 leads by a whisker, both crossing every 20 s.
    auto lap = [](int second) {
        // Passing times are in hundredths of a second: at second 20 the cars cross at 2050 and
        // 2060, a tenth of a second apart, and in the same order on every lap.
        Pass(Transponder(2), static_cast<uint32_t>(second * 100 + 50));
        Pass(Transponder(1), static_cast<uint32_t>(second * 100 + 60));
    };
    std::vector<std::string> announced;
    for (int second = 0; second <= 300; ++second) {
        // The crossings are fed in before the tick of their second, so an announcement at 120 s
        // already counts the laps made at 120 s.
        if (second % 20 == 0 && second < 300) // a crossing after 300 s finishes the car
            lap(second);
        Second();
        for (const std::string& signal : trackSignals.Take())
            announced.push_back(std::to_string(second) + ": " + signal);
    }
    // The announcements come after 2 and 4 minutes and end in the running order by car index from
    // 0, so "1 0" puts car 2 first. The second at the front shows that no other tick made a sound.
    EXPECT_EQ((std::vector<std::string>{"120: sound 10 2 0 1 0", "240: sound 10 4 0 1 0", "300: play 13"}), announced);
    std::vector<std::string> posts = Posts();
    // Posts starting with "results" come in between the clock's own; without them the last two
    // entries are the last two ticks. Searching backwards from position 0 tests for a prefix only.
    posts.erase(std::remove_if(posts.begin(), posts.end(),
                               [](const std::string& post) { return post.rfind("results", 0) == 0; }),
                posts.end());
    // Guards the index size() - 2 below, which would wrap round on a shorter list.
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ("state 3 299", posts[posts.size() - 2]);
    EXPECT_EQ("state 4 300", posts.back());
    EXPECT_EQ(RaceTimerState_RaceFinishing, timer->GetState());

    // Finishing: each second finishes overdue cars; the last one in ends the race.
    Second();
    // The clock does not stop at the race's length but counts on to 301 while cars are still out.
    EXPECT_EQ((std::vector<std::string>{"state 4 301", "refresh"}), Posts());
    Pass(Transponder(2), 30550);
    // One car in is not enough; the race goes on until the other has crossed as well.
    EXPECT_EQ(RaceTimerState_RaceFinishing, timer->GetState());
    boxes.Clear();
    Pass(Transponder(1), 30560);
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    // The end of the meeting, raised on the passing's thread, is shown by the lap counter.
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", boxes.Shown()[0].text);
}

TEST_F(RaceTimerTest, LateTicksSleepAtLeast750msAndOnlyALastingDelayIsReported)
{
    MakeMeeting(1, 2, 0, 1, 0);
    timer->StartCountdown(600);
    timer->Start();
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Each tick 400 ms late (the thread wakes 250 ms after its 750 ms): the sleep of 600 ms is
    // raised to 750 and the slow count rises.
    for (int late = 1; late <= 31; ++late) {
        // The first sleep is the full 1000 ms, so 1400 makes the tick 400 ms late. Each further
        // 1000 keeps it there: after 1400 the next tick runs at 2400 instead of 2000.
        clock.Advance(late == 1 ? 1400 : 1000);
        // Once the thread sleeps again its tick is complete, and the report count can be read
        // without a race.
        ASSERT_TRUE(clock.WaitForWaiters(1));
        // Thirty late ticks in a row are tolerated; the thirty-first is the one that is reported.
        EXPECT_EQ(late == 31 ? 1 : 0, GetAssertionReportCount()) << late;
    }
    timer->RequestStop(false);
    // Ends the ticking thread before the history is read, so no tick can add to it during the
    // dump.
    timer->Shutdown();
    const std::string history = Dump(*timer);
    EXPECT_NE(std::string::npos, history.find("1000ms       0\n"));
    // The history holds the computed sleep of 600 ms, not the 750 it was raised to, with the slow
    // count as it stood before the tick: 0 on the first late one and 30 on the thirty-first.
    EXPECT_NE(std::string::npos, history.find(" 600ms       0\n"));
    EXPECT_NE(std::string::npos, history.find(" 600ms      30\n"));
    // The report was expected here; the count is shared by the whole process and has to be cleared
    // before later checks read it.
    ResetAssertionReportCountForTesting();
}

// The box and the lock it is shown under.
class LockWatchingBox : public IMessageBoxService
{
public:
    // The box installs itself for its own lifetime and the destructor takes it out again, so no
    // call can reach it after it is gone. The mutex is only referred to and must outlive it.
    explicit LockWatchingBox(const Mutex& raceTimerMutex) : m_mutex(raceTimerMutex) { InstallMessageBoxService(this); }
    ~LockWatchingBox() override { InstallMessageBoxService(nullptr); }
    int Show(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // If anyone holds the race lock while the box is up, the text gets a suffix and the plain
        // comparison in the test fails.
        shown.push_back(request.text + (m_mutex.GetOwner() != 0 ? " [race locked]" : ""));
        return request.defaultButton;
    }
    std::vector<std::string> Shown()
    {
        // Show may run on a different thread from the reader, so the list is copied out under the
        // lock.
        std::lock_guard<std::mutex> lock(m_lock);
        return shown;
    }

private:
    const Mutex& m_mutex;
    std::mutex m_lock;
    std::vector<std::string> shown;
};

TEST_F(RaceTimerTest, ARaceEndingOnTheClockHandsTheMeetingEndAndItsMessageToTheGuiThread)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Seconds(30));
    TestGuiRunner gui;
    pVisualThread = new VisualThread();
    // Makes the thread of this test the GUI thread, so that whatever Pump runs below counts as
    // running on it.
    pVisualThread->SetGuiThreadId(GetCurrentThreadId());
    InstallRaceTimerGuiHandOver(*timer);
    LockWatchingBox box(timer->GetMutex());
    std::vector<std::string> onGui;
    // The hook notes where it was called: it must be on the GUI thread and with the race lock
    // free. Any other call leaves a different string and fails the comparison.
    Meeting::SetPersonalBestsHook([&] {
        onGui.push_back(pVisualThread->AmOnVisualThread() && timer->GetMutex().GetOwner() == 0
                            ? "personal bests"
                            : "personal bests off the GUI thread");
    });

    timer->RequestStart();
    RunCountdownToOne();
    Second();
    Pass(Transponder(1), 100);
    Pass(Transponder(2), 200);
    // The clock's thread ticks on until the cars are overdue and the race ends on its tick.
    std::thread clockThread([&] {
        // The limit of 120 s keeps the test from hanging if the race never ends; otherwise the
        // loop stops as soon as the timer is back in its initial state.
        for (int second = 0; second < 120 && timer->GetState() != RaceTimerState_Initial; ++second)
            Second();
    });
    clockThread.join();
    ASSERT_EQ(RaceTimerState_Initial, timer->GetState());
    EXPECT_TRUE(onGui.empty()) << "nothing runs before the GUI thread takes it";
    EXPECT_TRUE(box.Shown().empty());
    // Two pieces of work were handed over, the personal bests and the message, and neither has run
    // before this call.
    EXPECT_EQ(2, gui.Pump(2));
    EXPECT_EQ(std::vector<std::string>{"personal bests"}, onGui);
    EXPECT_EQ(std::vector<std::string>{"The Meeting is now over.\nSave all files before you close Zorvel."},
              box.Shown());
    EXPECT_TRUE(pVisualThread->WaitUntilIdle(5000));
    delete pVisualThread;
    pVisualThread = nullptr;
}

TEST_F(RaceTimerTest, TheRaceTimersLockIsNeverTakenAfterTheLapCounters)
{
    MakeMeeting(1, 2, 0, 1, 0);
    // The counter gives out its mutex as const only, and the test has to lock it from outside.
    Mutex& lapCounterMutex = const_cast<Mutex&>(counter->GetMutex());
    lapCounterMutex.Lock();
    // A single thread cannot deadlock here, but taking the timer's lock while holding the
    // counter's is the wrong order, and the mutex reports it at once. Two threads using opposite
    // orders could block each other for good.
    timer->Lock();
    timer->Unlock();
    lapCounterMutex.Unlock();
    EXPECT_EQ(1, GetAssertionReportCount());
    ResetAssertionReportCountForTesting();
}

} // namespace
