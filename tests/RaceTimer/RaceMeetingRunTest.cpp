// Whole meetings: two qualifying rounds and a final run on the manual clock with passings fed in,
// and one short race in real time through the decoder simulator on a pseudo-terminal.
#include "RaceTimerRig.h"

#include "Foundation/KVTException.h"
#include "Model/RaceSortInfo.h"
#include "Model/ResultType.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

namespace {

class RaceMeetingRunTest : public RaceTimerTest
{
protected:
    std::vector<int> MembersOfCurrentRace()
    {
        std::vector<Driver*> drivers;
        meeting.GetDriversOfRace(drivers, meeting.GetCurrentRaceNo());
        std::vector<int> members;
        for (const Driver* driver : drivers)
            members.push_back(driver->GetMemberNo());
        return members;
    }

    // Runs the countdown, a 60 s race in which every car laps each 20 s, and the finish: each
    // car crosses once more after time-up and the last one in ends the race on this thread.
    std::vector<int> RunRace()
    {
        if (timer->GetState() == RaceTimerState_Initial || timer->GetState() == RaceTimerState_Paused)
            timer->RequestStart();
        RunCountdownToOne();
        StartTick();
        EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
        std::vector<int> members = MembersOfCurrentRace();
        for (int second = 0; second <= 60; ++second) {
            if (second % 20 == 0 && second < 60)
                for (size_t car = 0; car < members.size(); ++car)
                    Pass(Transponder(members[car]), static_cast<uint32_t>(second * 100 + 10 * car + 5));
            Second();
        }
        EXPECT_EQ(RaceTimerState_RaceFinishing, timer->GetState());
        for (size_t car = 0; car < members.size(); ++car)
            Pass(Transponder(members[car]), static_cast<uint32_t>(6300 + 10 * car));
        return members;
    }

    // The saved file as another meeting reads it: laps of the member in the overall round.
    uint16_t SavedLaps(int member, uint8_t overallRound)
    {
        Meeting saved;
        saved.ReadMeetingFile(MeetingFile().c_str());
        return saved.GetDriver(static_cast<uint16_t>(member)).GetRaceResult(overallRound).GetLaps();
    }
};

TEST_F(RaceMeetingRunTest, TwoQualifyingRoundsAndAFinalRunToTheEnd)
{
    MakeMeeting(2, 2, 0, 2, 1, eStartRolling, Seconds(60));
    RaceSortInfo& sort = meeting.GetRaceSortInfo();
    sort.SetRaceSize(0, 4);
    sort.SetSortType(eResultTypeQualifyingResults);
    sort.SetRoundType(eFinalRound);
    meeting.SetSortFinalsAction([this] { meeting.SortRaces(); });
    int personalBests = 0;
    Meeting::SetPersonalBestsHook([&] { ++personalBests; });
    boxes.SetNextAnswer(IDYES); // sort the finals

    for (uint8_t round = 0; round < 2; ++round)
        for (uint8_t race = 0; race < 2; ++race) {
            SCOPED_TRACE("qualifying race " + std::to_string(race) + " round " + std::to_string(round));
            EXPECT_EQ(race, meeting.GetCurrentRaceNo());
            std::vector<int> members = RunRace();
            ASSERT_EQ(2u, members.size());
            const uint8_t overall = meeting.GetOverallRoundNo(eQualifyingRound, round);
            for (int member : members)
                EXPECT_EQ(3, SavedLaps(member, overall)) << member;
        }
    // The heats are over: the question came on the passing's thread, Yes sorted the finals.
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    EXPECT_EQ(eFinalRound, meeting.GetCurrentRoundType());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("All Heats have now been run.\nDo you wish to sort the Finals?", boxes.Shown()[0].text);
    EXPECT_EQ(0, personalBests);

    std::vector<int> finalists = RunRace();
    ASSERT_EQ(4u, finalists.size());
    const uint8_t finalRound = meeting.GetOverallRoundNo(eFinalRound, 0);
    for (int member : finalists)
        EXPECT_EQ(3, SavedLaps(member, finalRound)) << member;
    EXPECT_EQ(1, personalBests);
    ASSERT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", boxes.Shown()[1].text);
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    EXPECT_FALSE(counter->IsConnected());
    EXPECT_TRUE(Status().empty());
}

// A race in real time: the clock thread keeps time on the system clock and the passings come
// from the simulated decoder through its port's receive thread. Torn down in reverse order.
struct LiveRace
{
    explicit LiveRace(Meeting& meeting)
    {
        rig.controller->SelectHardware(eDecoderVostok, 1);
        settings.SetLapCounterType(eDecoderVostok);
        settings.SetLapCounterPort(1);
        settings.SetLapBeepType(0);
        for (int image = 0; image < AudioOut::cNoOfSounds; ++image)
            std::ofstream(sounds.File(AudioOut::GetFileName(image)), std::ios::binary) << SilentWave();
        audio = std::make_unique<AudioOut>(settings, device, sounds.Path());
        audio->LoadSounds();
        lights = std::make_unique<LightsControl>(*rig.comm, rig.registry, settings);
        counter = std::make_unique<LapCounter>(
            LapCounter::Dependencies{rig.controller.get(), audio.get(), lights.get(), &predictor, &settings, nullptr});
        display.SetRaceScreenSink(screen);
        RaceTimer::Dependencies timerParts;
        timerParts.meeting = &meeting;
        timerParts.lapCounter = counter.get();
        timerParts.displayManager = &display;
        timerParts.raceSignals = &trackSignals;
        timerParts.predictor = &predictor;
        timerParts.settings = &settings;
        timerParts.onBattery = [] { return false; };
        timer = std::make_unique<RaceTimer>(timerParts);
    }

    // A one-second countdown; the start comes on the clock thread a second after its last second.
    bool StartRace()
    {
        timer->Start();
        timer->RequestStart();
        timer->StartCountdown(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (timer->GetState() != RaceTimerState_RaceInProgress && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return timer->GetState() == RaceTimerState_RaceInProgress;
    }

    ControllerRig rig{decsim::SerialProtocol::Vostok};
    Settings settings;
    TempFolder sounds;
    RecordingSoundDevice device;
    std::unique_ptr<AudioOut> audio;
    std::unique_ptr<LightsControl> lights;
    RaceResultPredictor predictor;
    std::unique_ptr<LapCounter> counter;
    DisplayManager display;
    std::shared_ptr<RecordingRaceScreen> screen = std::make_shared<RecordingRaceScreen>();
    RecordingSignals trackSignals;
    std::unique_ptr<RaceTimer> timer;
};

class RealTimeRaceTest : public RaceDayTest
{
protected:
    void SetUp() override
    {
        RaceDayTest::SetUp();
        // A rig of its own on the system clock (RaceTimerTest's fixture installs a manual one).
        ThreadDatabase::GetOrCreate()->ClearForTesting();
        PerformanceInfo::Get().Initialise(0);
    }
};

TEST_F(RealTimeRaceTest, AShortLapRaceRunsThroughTheDecoderSimulator)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Laps(5));
    meeting.GetClass(0).SetMinLap(1);
    LiveRace live(meeting);
    std::mutex shownLock;
    std::condition_variable shownChanged;
    bool over = false;
    live.timer->SetFailureShower([&](std::exception_ptr) { ADD_FAILURE() << "the race ends on a passing"; });
    class OverBox : public IMessageBoxService
    {
    public:
        explicit OverBox(std::function<void()> seen) : m_seen(std::move(seen)) { InstallMessageBoxService(this); }
        ~OverBox() override { InstallMessageBoxService(nullptr); }
        int Show(const MessageBoxRequest& request) override
        {
            text = request.text;
            m_seen();
            return IDOK;
        }
        std::string text;

    private:
        std::function<void()> m_seen;
    } overBox([&] {
        std::lock_guard<std::mutex> lock(shownLock);
        over = true;
        shownChanged.notify_all();
    });

    ASSERT_TRUE(live.StartRace());
    // Five laps of 2 s by the decoder's clock: car 1 wins, car 2 comes in just behind it.
    for (uint32_t crossing = 0; crossing <= 5; ++crossing)
        for (int car = 1; car <= 2; ++car)
            live.rig.simulator->SendPassing(
                {static_cast<int32_t>(Transponder(car)), crossing * 200 + static_cast<uint32_t>(car * 10), 50, 3});
    {
        std::unique_lock<std::mutex> lock(shownLock);
        ASSERT_TRUE(shownChanged.wait_for(lock, std::chrono::seconds(10), [&] { return over; }));
    }
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", overBox.text);
    EXPECT_EQ(RaceTimerState_Initial, live.timer->GetState());
    live.timer->Shutdown();
    EXPECT_EQ(5, meeting.GetDriver(1).GetRaceResult(meeting.GetOverallRoundNo(eQualifyingRound, 0)).GetLaps());
    EXPECT_TRUE(live.display.WaitUntilIdle(5000));
    std::vector<std::string> posts = live.screen->Take();
    EXPECT_EQ("switched 0 0", posts.front());
    EXPECT_NE(std::find(posts.begin(), posts.end(), "state 3 0"), posts.end());
    EXPECT_NE(std::find(posts.begin(), posts.end(), "finished"), posts.end());
    EXPECT_EQ("state 1 0", posts.back());
    if (live.counter->IsConnected())
        live.counter->Disconnect();
}

// Every thread of a running race ends on a signal: none waits out a bounded wait (the shortest is
// a second), and a passing already counted is kept.
TEST_F(RealTimeRaceTest, ARunningRaceIsTornDownAtOnce)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Seconds(300));
    meeting.GetClass(0).SetMinLap(1);
    auto live = std::make_unique<LiveRace>(meeting);
    ASSERT_TRUE(live->StartRace());
    live->rig.simulator->SendPassing({static_cast<int32_t>(Transponder(1)), 10, 50, 3});
    live->rig.simulator->SendPassing({static_cast<int32_t>(Transponder(1)), 210, 50, 3});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<DriverRaceData> standings;
    auto lapsOfCar1 = [&] {
        live->counter->GetStandings(standings);
        for (const DriverRaceData& car : standings)
            if (car.GetMemberNo() == 1)
                return static_cast<int>(car.GetLaps());
        return -1;
    };
    while (lapsOfCar1() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(1, lapsOfCar1());
    ASSERT_EQ(RaceTimerState_RaceInProgress, live->timer->GetState());
    // Just after a tick of the race clock, whose thread then sleeps for most of a second.
    live->screen->Take();
    auto ticked = [&] {
        for (const std::string& post : live->screen->Take())
            if (post.rfind("state 3 ", 0) == 0)
                return true;
        return false;
    };
    while (!ticked() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    const auto begin = std::chrono::steady_clock::now();
    live.reset();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    std::printf("A running race was torn down in %lld ms\n", static_cast<long long>(took));
    EXPECT_LT(took, 500) << "the teardown waited out a bounded wait";
}

} // namespace
