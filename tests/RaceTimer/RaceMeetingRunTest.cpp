// Whole meetings: two qualifying rounds and a final run on the manual clock with passings fed in,
// and one short race in real time through the decoder simulator on a pseudo-terminal.
#include "RaceTimerRig.h"

#include "Foundation/KVTException.h"
#include "Model/RaceSortInfo.h"
#include "Model/ResultType.h"

#include <chrono>
#include <condition_variable>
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

// The one race in real time: the clock thread keeps time on the system clock and the passings
// come from the simulated decoder through its port's receive thread.
class RealTimeRaceTest : public RaceDayTest
{
};

TEST_F(RealTimeRaceTest, AShortLapRaceRunsThroughTheDecoderSimulator)
{
    // A rig of its own on the system clock (RaceTimerTest's fixture installs a manual one).
    ThreadDatabase::GetOrCreate()->ClearForTesting();
    PerformanceInfo::Get().Initialise(0);
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Laps(5));
    meeting.GetClass(0).SetMinLap(1);
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    rig.controller->SelectHardware(eDecoderVostok, 1);
    Settings settings;
    settings.SetLapCounterType(eDecoderVostok);
    settings.SetLapCounterPort(1);
    settings.SetLapBeepType(0);
    TempFolder sounds;
    for (int image = 0; image < AudioOut::cNoOfSounds; ++image)
        std::ofstream(sounds.File(AudioOut::GetFileName(image)), std::ios::binary) << SilentWave();
    RecordingSoundDevice device;
    AudioOut audio(settings, device, sounds.Path());
    audio.LoadSounds();
    LightsControl lights(*rig.comm, rig.registry, settings);
    RaceResultPredictor predictor;
    LapCounter::Dependencies counterParts{rig.controller.get(), &audio, &lights, &predictor, &settings, nullptr};
    LapCounter counter(counterParts);
    DisplayManager display;
    auto screen = std::make_shared<RecordingRaceScreen>();
    display.SetRaceScreenSink(screen);
    RecordingSignals trackSignals;
    RaceTimer::Dependencies timerParts;
    timerParts.meeting = &meeting;
    timerParts.lapCounter = &counter;
    timerParts.displayManager = &display;
    timerParts.raceSignals = &trackSignals;
    timerParts.predictor = &predictor;
    timerParts.settings = &settings;
    timerParts.onBattery = [] { return false; };
    RaceTimer timer(timerParts);
    std::mutex shownLock;
    std::condition_variable shownChanged;
    bool over = false;
    timer.SetFailureShower([&](std::exception_ptr) { ADD_FAILURE() << "the race ends on a passing"; });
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

    timer.Start();
    timer.RequestStart();
    timer.StartCountdown(1);
    // The start comes on the clock thread one second after the countdown's last second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (timer.GetState() != RaceTimerState_RaceInProgress && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(RaceTimerState_RaceInProgress, timer.GetState());
    // Five laps of 2 s by the decoder's clock: car 1 wins, car 2 comes in just behind it.
    for (uint32_t crossing = 0; crossing <= 5; ++crossing)
        for (int car = 1; car <= 2; ++car)
            rig.simulator->SendPassing(
                {static_cast<int32_t>(Transponder(car)), crossing * 200 + static_cast<uint32_t>(car * 10), 50, 3});
    {
        std::unique_lock<std::mutex> lock(shownLock);
        ASSERT_TRUE(shownChanged.wait_for(lock, std::chrono::seconds(10), [&] { return over; }));
    }
    EXPECT_EQ("The Meeting is now over.\nSave all files before you close Zorvel.", overBox.text);
    EXPECT_EQ(RaceTimerState_Initial, timer.GetState());
    timer.Shutdown();
    EXPECT_EQ(5, meeting.GetDriver(1).GetRaceResult(meeting.GetOverallRoundNo(eQualifyingRound, 0)).GetLaps());
    EXPECT_TRUE(display.WaitUntilIdle(5000));
    std::vector<std::string> posts = screen->Take();
    EXPECT_EQ("switched 0 0", posts.front());
    EXPECT_NE(std::find(posts.begin(), posts.end(), "state 3 0"), posts.end());
    EXPECT_NE(std::find(posts.begin(), posts.end(), "finished"), posts.end());
    EXPECT_EQ("state 1 0", posts.back());
    if (counter.IsConnected())
        counter.Disconnect();
}

} // namespace
