// The meeting and the archive belong to the GUI thread while races run: the race timer's clock
// thread ends heats and counts down to the next, the decoder's port thread counts laps and ends
// heats, and what either needs of the meeting is handed to the test's thread, which plays the GUI
// thread and meanwhile does what the screens do on a race day.
#include "RaceTimerRig.h"

#include "Foundation/KVTException.h"
#include "Model/ResultType.h"
#include "Platform/PlatformThread.h"
#include "support/TestGuiPoster.h"

#include <chrono>
#include <thread>

namespace {

constexpr int cCars = 20;
constexpr int cRaceSeconds = 60;

// Answers every box, noting its text and whether the race lock was held while it was open.
class LockCheckingBox : public IMessageBoxService
{
public:
    explicit LockCheckingBox(const Mutex& mutex, int answer = 0) : m_mutex(mutex), m_answer(answer)
    {
        InstallMessageBoxService(this);
    }
    ~LockCheckingBox() override { InstallMessageBoxService(nullptr); }
    int Show(const MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        held = held || m_mutex.GetOwner() == GetCurrentThreadId();
        return m_answer != 0 ? m_answer : request.defaultButton;
    }
    std::vector<std::string> texts;
    bool held = false;

private:
    const Mutex& m_mutex;
    int m_answer;
};

class ModelOwnerTest : public RaceTimerTest
{
protected:
    void SetUp() override
    {
        RaceTimerTest::SetUp();
        poster = std::make_unique<TestGuiPoster>();
    }
    void TearDown() override
    {
        timer->Shutdown();
        poster->Pump();
        poster.reset();
        RaceTimerTest::TearDown();
    }

    // Two 20-car heats a round, three qualifying rounds, rolling starts, 60 s heats: a 45 s gap,
    // 1 s minimum lap, 10 s last lap. Member 100 r + s + 1 in race r, slot s.
    void MakeRaceDay()
    {
        ClassRecord& record = meeting.GetClass(0);
        record.SetRaceGap(45);
        record.SetMinLap(1);
        record.SetLastLap(10);
        record.SetStartType(eStartRolling);
        record.SetHeatLength(Seconds(cRaceSeconds));
        for (int race = 0; race < 2; ++race)
            for (int slot = 0; slot < cCars; ++slot) {
                const int member = 100 * race + slot + 1;
                AddMember(static_cast<uint16_t>(member), ("Driver " + std::to_string(member)).c_str(), 0, 50,
                          Transponder(member));
                Book(static_cast<uint16_t>(member), static_cast<uint8_t>(race), static_cast<uint8_t>(slot));
            }
        meeting.SetQualifyingRounds(3);
        meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
        meeting.SetCurrentRaceAndRoundUnchecked(0, 0);
        meeting.SaveAs(MeetingFile().c_str());
    }

    // One second on the race clock: the clock thread is let reach its second's sleep first, so
    // the move wakes it for exactly one tick. While the clock is stopped (a race's end owed by
    // this thread) there is nothing to move.
    void Second()
    {
        if (Ticked())
            clock.Advance(1000);
    }
    // The tick that the last move woke has run: the clock thread sleeps until its next second,
    // or the tick stopped the clock (false).
    bool Ticked()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!clock.WaitForWaiterDueIn(1000, 20)) {
            if (!timer->IsClockRunning())
                return false;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the clock thread did not come back to its sleep";
                return false;
            }
        }
        return true;
    }

    // Crossings counted by the lap counter: a car's start and each of its laps.
    int Crossings()
    {
        std::vector<DriverRaceData> standings;
        counter->GetStandings(standings);
        int crossings = 0;
        for (const DriverRaceData& car : standings)
            if (car.GetState() != DriverRaceState_NotStarted)
                crossings += 1 + car.GetLaps();
        return crossings;
    }

    // Every car of the running race crosses at this race second, through the decoder's port.
    void Cross(const std::vector<int>& members, int second, int alreadyCounted)
    {
        for (size_t car = 0; car < members.size(); ++car)
            rig.simulator->SendPassing({static_cast<int32_t>(Transponder(members[car])),
                                        static_cast<uint32_t>(second * 100 + static_cast<int>(car)), 50, 3});
        const int expected = alreadyCounted + static_cast<int>(members.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Crossings() < expected && std::chrono::steady_clock::now() < deadline) {
            ScreenWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(expected, Crossings());
    }

    std::vector<int> MembersOfRace(uint8_t race)
    {
        std::vector<Driver*> drivers;
        meeting.GetDriversOfRace(drivers, race);
        std::vector<int> members;
        for (const Driver* driver : drivers)
            members.push_back(driver->GetMemberNo());
        return members;
    }

    // What the screens do between and during heats, on this thread: the Results screen lists the
    // standings of every round and the heats' results, the Archive screen renames a member of
    // another race and adds a member; the handed-over work of the race timer runs in between.
    void ScreenWork()
    {
        poster->Pump();
        ++m_screenSteps;
        if (m_screenSteps % 7 == 0) {
            std::vector<Driver*> drivers;
            for (uint8_t round = 0; round < 3; ++round) {
                meeting.GetSortedDrivers(eResultTypeQualifyingStandings, drivers, Meeting::cNone, round, Meeting::cNone,
                                         Meeting::cNone);
                for (uint8_t race = 0; race < 2; ++race)
                    meeting.GetSortedDrivers(eResultTypeQualifyingHeat, drivers, race, round, Meeting::cNone,
                                             Meeting::cNone);
            }
        }
        if (m_screenSteps % 11 == 0) {
            const int other = 100 * (1 - meeting.GetCurrentRaceNo()) + m_screenSteps % cCars + 1;
            GetArchive().GetMember(static_cast<uint16_t>(other)).SetName(("Renamed " + std::to_string(m_screenSteps)).c_str());
        }
        if (m_screenSteps % 13 == 0)
            AddMember(static_cast<uint16_t>(m_nextArchiveOnly++), "Archive only", 0);
        poster->Pump();
    }

    // The Drivers screen books a late entry: a member new to the archive, in no race.
    void BookLateEntry()
    {
        const uint16_t member = static_cast<uint16_t>(m_nextLateEntry++);
        AddMember(member, ("Late " + std::to_string(member)).c_str(), 0, 50, Transponder(member));
        Book(member);
        ++lateEntries;
    }

    // Runs one heat from its countdown to the next race's countdown (or the meeting's end). The
    // heat ends on the port thread when every car crosses after time-up, else on the clock thread
    // once the cars are overdue. Late entries are booked as it ends, until the race timer has
    // handed its end over.
    void RunHeat(bool endOnPort)
    {
        const uint8_t race = meeting.GetCurrentRaceNo();
        const std::vector<int> members = MembersOfRace(race);
        ASSERT_EQ(static_cast<size_t>(cCars), members.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (timer->GetState() != RaceTimerState_RaceInProgress) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no start";
            Second();
            ScreenWork();
        }
        int counted = 0;
        for (int second : {1, 30, 55}) {
            while (timer->GetRaceSeconds() <= second) {
                Second();
                ScreenWork();
            }
            Cross(members, second, counted);
            counted += cCars;
        }
        while (timer->GetState() == RaceTimerState_RaceInProgress) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no time-up";
            Second();
            ScreenWork();
        }
        ASSERT_EQ(RaceTimerState_RaceFinishing, timer->GetState());
        const int postsBefore = poster->Posted();
        if (endOnPort)
            for (size_t car = 0; car < members.size(); ++car)
                rig.simulator->SendPassing({static_cast<int32_t>(Transponder(members[car])),
                                            static_cast<uint32_t>((cRaceSeconds + 2) * 100 + static_cast<int>(car)),
                                            50, 3});
        // The end is owed by this thread: it is not done until this thread does it. Enough late
        // entries that the driver list grows its storage over the day.
        const int bookedBefore = lateEntries;
        while (poster->Posted() == postsBefore || lateEntries - bookedBefore < 30) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no end";
            if (!endOnPort)
                Second();
            BookLateEntry();
        }
        const auto ended = timer->GetState();
        EXPECT_TRUE(ended == RaceTimerState_RaceEnding) << RaceTimer::GetStateName(ended);
        EXPECT_FALSE(timer->IsClockRunning());
        poster->Pump();
    }

    // Laps of the member in that heat, as the meeting file on the disk holds them.
    uint16_t SavedLaps(int member, uint8_t overallRound, int* entries = nullptr)
    {
        Meeting saved;
        saved.ReadMeetingFile(MeetingFile().c_str());
        if (entries)
            *entries = static_cast<int>(saved.GetDriverCount());
        return saved.GetDriver(static_cast<uint16_t>(member)).GetRaceResult(overallRound).GetLaps();
    }

    // Go on the Race screen, then the countdown run down on the clock thread to the start.
    void StartFromTheRaceScreen()
    {
        timer->Start();
        timer->RequestStart();
        while (timer->GetState() != RaceTimerState_RaceInProgress && !HasFailure())
            Second();
    }

    // The first heat started from the Race screen, two crossings of every car and, after time-up,
    // a third that ends the heat on the port thread; its end is handed to this thread.
    std::vector<int> EndTheFirstHeatOnThePort()
    {
        MakeRaceDay();
        StartFromTheRaceScreen();
        const std::vector<int> members = MembersOfRace(0);
        Cross(members, 1, 0);
        Cross(members, 55, cCars);
        while (timer->GetState() == RaceTimerState_RaceInProgress)
            Second();
        for (size_t car = 0; car < members.size(); ++car)
            rig.simulator->SendPassing({static_cast<int32_t>(Transponder(members[car])),
                                        static_cast<uint32_t>(6200 + static_cast<int>(car)), 50, 3});
        return members;
    }

    std::unique_ptr<TestGuiPoster> poster;
    int lateEntries = 0;

private:
    int m_screenSteps = 0;
    int m_nextLateEntry = 500;
    int m_nextArchiveOnly = 3000;
};

TEST_F(ModelOwnerTest, SixHeatsEndedByBothThreadsWhileTheScreensWork)
{
    MakeRaceDay();
    timer->Start();
    timer->RequestStart();
    ASSERT_EQ(RaceTimerState_CountdownCon, timer->GetState());
    for (int heat = 0; heat < 6; ++heat) {
        SCOPED_TRACE("heat " + std::to_string(heat));
        const uint8_t race = meeting.GetCurrentRaceNo();
        const uint8_t round = meeting.GetCurrentRound();
        const uint8_t overall = meeting.GetOverallRoundNo(eQualifyingRound, round);
        const int booked = lateEntries;
        RunHeat(heat % 2 == 0);
        if (HasFatalFailure())
            return;
        // Stored and saved with every late entry booked before the end, and the file loads.
        int entries = 0;
        for (int member : MembersOfRace(race))
            EXPECT_EQ(heat % 2 == 0 ? 3 : 2, SavedLaps(member, overall, &entries)) << member;
        EXPECT_GE(entries, 2 * cCars + lateEntries) << "late entries booked as the heat ended";
        EXPECT_GT(lateEntries, booked);
        if (heat < 5) {
            EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
            EXPECT_TRUE(timer->IsClockRunning());
        }
    }
    // The meeting is over: its question shown on this thread, the timer stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (timer->GetState() != RaceTimerState_Initial && std::chrono::steady_clock::now() < deadline)
        ScreenWork();
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", boxes.Shown().back().text);
    EXPECT_FALSE(meeting.IsRaceRunning());
    EXPECT_TRUE(Status().empty());
}

// The countdown's set-up of the lap counter is the GUI thread's: until it has run, the countdown
// holds at 0 and no race starts; once run, the race starts at the next tick.
TEST_F(ModelOwnerTest, TheCountdownHoldsAtZeroUntilTheSetUpIsDone)
{
    MakeRaceDay();
    // The first heat, ended by the stop button, leaves the next countdown to the clock thread.
    StartFromTheRaceScreen();
    timer->RequestStop(true);
    ASSERT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    // The stop finished the race's end itself; its queued call finds nothing left.
    poster->Pump();
    ASSERT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    ASSERT_EQ(1, meeting.GetCurrentRaceNo());
    while (timer->GetCountdown() > 0)
        Second();
    ASSERT_EQ(1u, poster->Queued()) << "the set-up at 30 s";
    for (int second = 0; second < 5; ++second)
        Second();
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(0, timer->GetCountdown());
    poster->Pump();
    EXPECT_EQ(RaceTimerState_CountdownCon, timer->GetState());
    Second();
    Ticked();
    EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    EXPECT_EQ(1, meeting.GetCurrentRaceNo());
}

// A stop pressed on the Race screen as the race ends by itself finds it ended and finishes the
// end still owed; the end runs once, and the next race's countdown goes on.
TEST_F(ModelOwnerTest, AStopPressedAsTheRaceEndsByItselfEndsItOnce)
{
    const std::vector<int> members = EndTheFirstHeatOnThePort();
    ASSERT_TRUE(poster->WaitForPosts(1));
    ASSERT_EQ(RaceTimerState_RaceEnding, timer->GetState());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(0, CodeOf([&] { timer->RequestStop(true); }));
    timer->StopRace(timer->GetRaceSerial());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(1, meeting.GetCurrentRaceNo());
    poster->Pump();
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(1, meeting.GetCurrentRaceNo()) << "the end ran twice";
    EXPECT_EQ(2, SavedLaps(members[0], meeting.GetOverallRoundNo(eQualifyingRound, 0)));
}

// A stop from the Race screen finishes the race after letting go of the race lock: a question the
// end asks (here the meeting's end) is asked with "RaceTimerMutex" free for the port thread.
TEST_F(ModelOwnerTest, AStopsQuestionsAreAskedWithTheRaceLockFree)
{
    MakeRaceDay();
    meeting.SetQualifyingRounds(1);
    meeting.SetCurrentRaceAndRoundUnchecked(1, 0);
    LockCheckingBox box(timer->GetMutex());
    StartFromTheRaceScreen();
    timer->RequestStop(true);
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    ASSERT_FALSE(box.texts.empty());
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", box.texts.back());
    EXPECT_FALSE(box.held) << "a question asked with RaceTimerMutex held";
}

// The close runs what the GUI thread owes before its questions: a heat that ended as the window
// was closed (or a termination signal came) is stored and saved, and its queued call finds
// nothing left to do.
TEST_F(ModelOwnerTest, TheCloseRunsAHeatsEndStillOwed)
{
    const std::vector<int> members = EndTheFirstHeatOnThePort();
    ASSERT_TRUE(poster->WaitForPosts(1));
    const uint8_t overall = meeting.GetOverallRoundNo(eQualifyingRound, 0);
    EXPECT_EQ(0, SavedLaps(members[0], overall));
    timer->RunPendingGuiWork();
    EXPECT_EQ(2, SavedLaps(members[0], overall));
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    timer->Shutdown();
    poster->Pump();
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(1, meeting.GetCurrentRaceNo());
}

} // namespace

namespace {

// The start's questions are asked with no race lock held: a box left open holds up no passing and
// no tick, and Yes still starts.
TEST_F(ModelOwnerTest, TheStartsQuestionsHoldNoRaceLock)
{
    MakeRaceDay();
    onBattery = true;
    LockCheckingBox box(timer->GetMutex(), IDYES);
    timer->RequestStart();
    EXPECT_EQ(box.texts, std::vector<std::string>{"The laptop is running on battery!\n\nStart racing anyway?"});
    EXPECT_FALSE(box.held) << "a question asked with RaceTimerMutex held";
    EXPECT_EQ(RaceTimerState_CountdownCon, timer->GetState());
}

} // namespace
