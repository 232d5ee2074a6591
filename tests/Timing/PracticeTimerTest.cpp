/*
 * Drives a practice timer in two ways: passings sent through a simulated decoder, which need Start
 * and a wait because they come in on another thread, and passings handed straight to OnPassing,
 * which take effect before the call returns. What comes out is recorded as sounds, lap hook calls,
 * display requests and printed lines, and the table is read back as short text rows. One lock
 * guards the recorded sounds and laps, and its condition variable tells a test that its passings
 * have arrived. Passing times are in hundredths of a second, while the rules for laps, gaps and
 * runs are in whole seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Model/OutputServices.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/PracticeTimer.h"
#include "support/ControllerRig.h"
#include "support/FreshMeeting.h"
#include "support/ManualClock.h"
#include "support/Raised.h"
#include "support/TestGuiRunner.h"
#include "support/TestVisualThread.h"

namespace {

// The practice screen's side of the display manager: the requests that reached it.
class RecordingPracticeScreen : public IPracticeScreenSink
{
public:
    // The numbers recorded here have to equal the DisplayManagerRequestType values the tests
    // compare with: 8 stands for PracticeRefresh and 9 for PracticeCleared.
    void DriverPassed(uint32_t) override { Add(7); }
    void RequestRefresh() override { Add(8); }
    void RequestClear() override { Add(9); }
    std::vector<uint8_t> Requests()
    {
        // Returns a copy made under the lock, since a request may still be arriving from the
        // display manager while a test reads the list.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }

private:
    void Add(uint8_t request)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
    }
    std::mutex m_lock;
    std::vector<uint8_t> m_requests;
};

// Keeps one line for each driver handed over, in the order received. It has no lock because the
// tests read the lines right after the print call, on the same thread.
class RecordingPracticeOutput : public IPracticeResultsOutput
{
public:
    bool OutputPracticeSession(const OutputDestination&, const std::vector<DriverPracticeData>& drivers) override
    {
        for (const DriverPracticeData& driver : drivers)
            printed.push_back("session " + std::to_string(driver.GetTransponder()));
        return true;
    }
    bool OutputPracticeDriver(const OutputDestination&, const DriverPracticeData& driver) override
    {
        printed.push_back("laps " + std::to_string(driver.GetTransponder()));
        return true;
    }
    std::vector<std::string> printed;
};

// A practice timer of its own on a Vostok decoder simulated on COM1, recording its sounds, its
// display requests and the transponders its lap hook saw.
class PracticeTimerTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        // TearDown expects a count of zero, so reports left over from an earlier test must not be
        // carried into this one.
        ResetAssertionReportCountForTesting();
        ThreadDatabase::GetOrCreate()->ClearForTesting(); // the registry holds 20 threads a run
        rig.controller->SelectHardware(eDecoderVostok, 1);
        rig.settings.SetPracticeLapBeeps(0);
        // The average ranking in the sort test is taken over these three laps.
        rig.settings.SetLapCntToAveForBestNLaps(3);
        PracticeTimer::Dependencies dependencies;
        dependencies.controller = rig.controller.get();
        dependencies.settings = &rig.settings;
        dependencies.displayManager = &displays;
        displays.SetPracticeScreenSink(screen);
        // The sound callback may run on the decoder's thread, so it takes the same lock as
        // Sounds().
        dependencies.playSound = [this](uint8_t kind) {
            std::lock_guard<std::mutex> lock(m_lock);
            sounds.push_back(kind);
        };
        timer = std::make_unique<PracticeTimer>(dependencies);
        // These three values are the baseline the tests count on: a lap under 5 s is refused, and
        // the range test expects 5, 120 and 300 back after each refused value.
        timer->SetMinLap(5);
        timer->SetMinRunGap(120);
        timer->SetBestRun(300);
    }
    void TearDown() override
    {
        // The timer has to go first. It is declared before the lists, the lock and the condition
        // variable its callbacks use, so left to the fixture's destructor it would outlive them.
        // Destroying it here also lets the report count below include anything raised while it
        // shuts down.
        timer.reset();
        // The output is installed outside the fixture, so without this line the next test would
        // still print into this test's recorder.
        SetPracticeResultsOutput(nullptr);
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }

    // Only tests that send through the decoder need this. When the timer refuses to start, the
    // exception leaves before the clock is moved.
    void Start()
    {
        timer->Start([this](uint32_t transponder) {
            std::lock_guard<std::mutex> lock(m_lock);
            laps.push_back(transponder);
            m_lapSeen.notify_all();
        });
        // The decoder's times count from the link's opening: a passing right at it would read 0.
        clock.Advance(5000);
    }
    // Sends the passings through the simulated decoder and waits until the lap hook saw them all.
    void SendThroughDecoder(const std::vector<decsim::ScriptedPassing>& passings)
    {
        // The target is fixed before anything is sent; read afterwards, it could already include
        // some of these passings and the wait would never be satisfied. Laps are not cleared
        // between calls, so with 4 already seen and 2 to send, the wait is for 6.
        size_t expected = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            expected = laps.size() + passings.size();
        }
        for (const decsim::ScriptedPassing& passing : passings)
            rig.simulator->SendPassing(passing);
        std::unique_lock<std::mutex> lock(m_lock);
        // Waiting releases the lock so that the hook can add its laps. A timeout fails the test
        // but returns only from this helper, so the caller's remaining lines still run.
        ASSERT_TRUE(m_lapSeen.wait_for(lock, std::chrono::seconds(10), [&] { return laps.size() >= expected; }));
    }
    // Needs no Start and no decoder: the passing is handled on the calling thread, so its result
    // can be checked on the next line.
    void Pass(uint32_t transponder, uint32_t time) { timer->OnPassing(cHitSourceDecoder, transponder, time, 60, 0); }
    // "name laps fastest" per entry in the practice order.
    std::vector<std::string> Table()
    {
        std::vector<DriverPracticeData> table;
        timer->GetSortedTable(table);
        std::vector<std::string> rows;
        for (const DriverPracticeData& entry : table) {
            char name[DriverPracticeData::cNameTextSize];
            entry.GetName(name);
            rows.push_back(std::string(name) + " " + std::to_string(entry.GetLapCount()) + " " +
                           std::to_string(entry.GetFastestLap()));
        }
        return rows;
    }
    std::vector<uint8_t> Sounds()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return sounds;
    }

    // The display requests that reached the screen, once every posted one has run.
    std::vector<uint8_t> Requests()
    {
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(displays.WaitUntilIdle(5000));
        return screen->Requests();
    }

    ManualClock clock;
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    DisplayManager displays;
    std::shared_ptr<RecordingPracticeScreen> screen = std::make_shared<RecordingPracticeScreen>();
    // Declared after the controller, settings and display manager it holds pointers to, so those
    // outlive it.
    std::unique_ptr<PracticeTimer> timer;
    std::vector<uint32_t> laps;
    std::vector<uint8_t> sounds;

private:
    std::mutex m_lock;
    std::condition_variable m_lapSeen;
};

// Tries each rule on both sides of its limits, and checks that a refused value leaves the timer
// and the stored settings as they were and that an accepted one reaches both.
TEST_F(PracticeTimerTest, RulesOutOfRangeAreRefusedAndChangeNothing)
{
    struct Case
    {
        // A run gap has two limits with codes of their own: 65536 no longer fits 16 bits and gives
        // 26, while 86401, more than a day, gives 42 although it does not fit either. The range is
        // therefore judged before the fit.
        const char* rule;
        uint32_t seconds;
        int code; // Raised::kNothing: accepted
    };
    const Case cases[] = {
        {"min lap", 0, 42},
        {"min lap", 61, 42},
        {"min lap", 60, Raised::kNothing},
        {"run gap", 29, 42},
        {"run gap", 30, Raised::kNothing},
        {"run gap", 65535, Raised::kNothing},
        {"run gap", 65536, 26},
        {"run gap", 86401, 42},
        {"best run", 29, 42},
        {"best run", 86400, Raised::kNothing},
        {"best run", 86401, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + std::to_string(c.seconds));
        // Every case starts from the same three values, so one accepted earlier, such as a minimum
        // lap of 60, cannot pass for a change made by a later case.
        timer->SetMinLap(5);
        timer->SetMinRunGap(120);
        timer->SetBestRun(300);
        // Made a std::string so that the comparisons below look at the text; comparing the char
        // pointers would compare addresses.
        const std::string rule = c.rule;
        const int code = CodeOf([&] {
            if (rule == "min lap")
                timer->SetMinLap(c.seconds);
            else if (rule == "run gap")
                timer->SetMinRunGap(c.seconds);
            else
                timer->SetBestRun(c.seconds);
        });
        EXPECT_EQ(code, c.code);
        const bool accepted = c.code == Raised::kNothing;
        // Only the rule under test may move, and only when accepted; the other two must still show
        // the baseline.
        const uint32_t minLap = rule == "min lap" && accepted ? c.seconds : 5;
        const uint32_t runGap = rule == "run gap" && accepted ? c.seconds : 120;
        const uint32_t bestRun = rule == "best run" && accepted ? c.seconds : 300;
        EXPECT_EQ(timer->GetMinLap(), minLap);
        EXPECT_EQ(timer->GetMinRunGap(), runGap);
        EXPECT_EQ(timer->GetBestRun(), bestRun);
        EXPECT_EQ(rig.settings.GetPracticeMinLap(), minLap);
        EXPECT_EQ(rig.settings.GetPracticeMinRunGap(), runGap);
        EXPECT_EQ(rig.settings.GetPracticeBestRunTime(), bestRun);
    }
    EXPECT_EQ(TextOf([&] { timer->SetMinRunGap(70000); }), "70000 is not a valid run gap.");
}

// The values are put into the settings behind the timer's back and differ from those of SetUp, so
// the getters can return them only if LoadSettings has read them.
TEST_F(PracticeTimerTest, LoadSettingsTakesTheFourRules)
{
    rig.settings.SetPracticeMinLap(7);
    rig.settings.SetPracticeMinRunGap(200);
    rig.settings.SetPracticeBestRunTime(600);
    rig.settings.SetPracticeSortType(4);
    timer->LoadSettings();
    EXPECT_EQ(timer->GetMinLap(), 7);
    EXPECT_EQ(timer->GetMinRunGap(), 200);
    EXPECT_EQ(timer->GetBestRun(), 600u);
    EXPECT_EQ(timer->GetSortType(), 4);
}

// The loan transponder 2007002 is in the booking alone and 2005001 in the archive alone, so each
// name proves one of the two look-ups. 2009999 is in neither and is shown by its number.
TEST_F(PracticeTimerTest, PassingsFromTheDecoderAreNamedThroughTheMeetingThenTheArchive)
{
    AddMember(1, "Archive Driver", 0, 50, 2005001);
    AddMember(2, "Meeting Driver", 0, 50, 2005002);
    Book(2, 255, 255, 2007002); // races on a loan transponder at this meeting
    Start();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(rig.controller->GetClient(), TimingHardwareControllerClient_Practice);
    SendThroughDecoder(
        {{2005001, 1000, 50, 3}, {2007002, 1100, 50, 3}, {2009999, 1200, 50, 3}, {2005001, 4000, 50, 3}});

    // The hook is called for every accepted passing, the first one of a car included, so four
    // passings give four entries although only 2005001 completes a lap, 4000 - 1000 = 3000.
    EXPECT_EQ(laps, (std::vector<uint32_t>{2005001, 2007002, 2009999, 2005001}));
    // Entries without a lap tie, and an entry goes before those it ties with.
    EXPECT_EQ(Table(), (std::vector<std::string>{"Archive Driver 1 3000", "Tr: 2009999 0 0", "Meeting Driver 0 0"}));
    EXPECT_EQ(Sounds(), (std::vector<uint8_t>(4, SoundKind_LapBeep)));
    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_TRUE(rig.controller->IsFree());
}

TEST_F(PracticeTimerTest, ARefusedLapSoundsTheInvalidBeepAndBeepsOffSoundNothing)
{
    Pass(10, 1000);
    Pass(10, 1300); // 3 s, under the minimum lap
    Pass(10, 4300);
    EXPECT_EQ(Sounds(), (std::vector<uint8_t>{SoundKind_LapBeep, SoundKind_LapInvalid, SoundKind_LapBeep}));
    // Changed in the settings only, after the timer was built, so the timer must look the setting
    // up at each passing. The passing at 7300 still counts as a lap of 30.00 and the one at 7400
    // is still refused, both silently.
    rig.settings.SetPracticeLapBeeps(PracticeTimer::cLapBeepsOff);
    Pass(10, 7300);
    Pass(10, 7400);
    EXPECT_EQ(Sounds().size(), 3u);
    EXPECT_EQ(Table(), (std::vector<std::string>{"Tr: 10 2 3000"}));
}

TEST_F(PracticeTimerTest, TheTableSurvivesStopAndStartAndOnlyClearAllEmptiesIt)
{
    Start();
    SendThroughDecoder({{2000021, 1000, 50, 3}, {2000021, 3500, 50, 3}});
    timer->Stop();
    Start();
    // The new link has a new time base: its first passing starts the car again, unlike a lap.
    SendThroughDecoder({{2000021, 6500, 50, 3}, {2000021, 9000, 50, 3}});
    timer->Stop();
    // Two laps of 25.00, one from each link. Had 6500 been measured from the 3500 of the first
    // link, there would be a third lap of 30.00.
    EXPECT_EQ(Table(), (std::vector<std::string>{"Tr: 2000021 2 2500"}));
    timer->ClearAll();
    EXPECT_EQ(Table(), std::vector<std::string>{});
    // The clear is the only request expected, so neither the passings nor Start and Stop may post
    // one themselves.
    EXPECT_EQ(Requests(), std::vector<uint8_t>{DisplayManagerRequestType_PracticeCleared});
}

TEST_F(PracticeTimerTest, StartWhileARaceHoldsTheHardwareIsRefusedAndPracticeStaysStopped)
{
    rig.controller->Reserve(TimingHardwareControllerClient_Race);
    // The refused start must not take over or release the race's reservation, which is why the
    // client is checked again below.
    EXPECT_EQ(CodeOf([&] { Start(); }), 14);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(rig.controller->GetClient(), TimingHardwareControllerClient_Race);
    rig.controller->Release(TimingHardwareControllerClient_Race);

    rig.controller->SelectHardware(eDecoderNone, 255);
    EXPECT_EQ(CodeOf([&] { Start(); }), 13) << "no decoder configured";
    EXPECT_FALSE(timer->IsRunning());
    // A start that fails for want of a decoder may not leave the hardware reserved for practice,
    // or a race could not have it afterwards.
    EXPECT_TRUE(rig.controller->IsFree());
}

TEST_F(PracticeTimerTest, DockBestLapAddsAnUnseenTransponderAndPostsARefresh)
{
    Pass(30, 1000);
    Pass(30, 3000);
    Pass(30, 6000);
    // The laps are 2000 and 3000; docking takes away the faster one and leaves 3000.
    timer->DockBestLap(30);
    DriverPracticeData entry;
    ASSERT_TRUE(timer->GetDriverData(30, entry));
    EXPECT_EQ(entry.GetLapTimes(), (std::vector<uint32_t>{3000}));

    // Looking up an unknown transponder returns false without creating an entry, whereas docking
    // it creates one with no laps.
    EXPECT_FALSE(timer->GetDriverData(31, entry));
    EXPECT_EQ(Table().size(), 1u) << "a look-up adds nothing";
    timer->DockBestLap(31);
    ASSERT_TRUE(timer->GetDriverData(31, entry));
    EXPECT_EQ(entry.GetLapCount(), 0);
    EXPECT_EQ(Requests(), (std::vector<uint8_t>(2, DisplayManagerRequestType_PracticeRefresh)));
}

TEST_F(PracticeTimerTest, TheTableSortsByFastestLapOrByTheBestNLaps)
{
    // Car 1: 30.00 fastest, three laps averaging 33.33; car 2: 31.00 fastest, three averaging 31.00.
    for (uint32_t time : {1000u, 4000u, 7500u, 11000u})
        Pass(1, time);
    for (uint32_t time : {1000u, 4100u, 7200u, 10300u})
        Pass(2, time);
    Pass(3, 1000); // no laps yet
    timer->SetSortType(eSortOnFastestLap);
    EXPECT_EQ(Table(), (std::vector<std::string>{"Tr: 1 3 3000", "Tr: 2 3 3100", "Tr: 3 0 0"}));
    // The rows show the fastest lap under either ranking, so only their order changes. Car 3 has
    // nothing to rank and stays last both times.
    timer->SetSortType(eSortOnAverageLaps);
    EXPECT_EQ(rig.settings.GetPracticeSortType(), eSortOnAverageLaps);
    EXPECT_EQ(Table(), (std::vector<std::string>{"Tr: 2 3 3100", "Tr: 1 3 3000", "Tr: 3 0 0"}));
}

TEST_F(PracticeTimerTest, PrintsGoThroughTheInstalledOutputAndAnUnknownDriverRaisesCode24)
{
    auto output = std::make_shared<RecordingPracticeOutput>();
    SetPracticeResultsOutput(output);
    Pass(41, 1000);
    Pass(41, 4000);
    Pass(40, 1000);
    Pass(40, 3900);
    const OutputDestination printer(ePrinterOutput, nullptr, 1);
    timer->PrintSummary(printer);
    timer->PrintDriverLaps(printer, 41);
    EXPECT_EQ(RaisedBy([&] { timer->PrintDriverLaps(printer, 42); }), (Raised{24, "Member has no practice results."}));
    // Car 40 comes first with its lap of 29.00 against 30.00, although 41 passed earlier: the
    // summary follows the practice order. The refused driver 42 never reaches the output.
    EXPECT_EQ(output->printed, (std::vector<std::string>{"session 40", "session 41", "laps 41"}));
}

TEST_F(PracticeTimerTest, WithTheGuiQueueTheDriverIsLookedUpOnTheGuiThread)
{
    AddMember(5, "Queued Driver", 0, 50, 2005005);
    TestGuiRunner gui;
    // With this global set, the passing only queues the look-up of the name; while it is null, the
    // name is found during the passing itself.
    pVisualThread = new VisualThread();
    Pass(2005005, 1000);
    EXPECT_EQ(Table(), (std::vector<std::string>{"Tr: 2005005 0 0"})) << "not named on the passing's thread";
    EXPECT_EQ(gui.Pump(1), 1);
    ASSERT_TRUE(pVisualThread->WaitUntilIdle(5000));
    EXPECT_EQ(Table(), (std::vector<std::string>{"Queued Driver 0 0"}));
    delete pVisualThread;
    // Tests that run later expect names at once, so the pointer must be null again.
    pVisualThread = nullptr;
}

TEST_F(PracticeTimerTest, PassingsOnThePortThreadLeaveTheMeetingAndArchiveToTheGuiThreadThatEditsThem)
{
    AddMember(1, "Ann", 0, 50, 2005001);
    TestVisualThread gui;
    Start();
    std::thread decoder([&] {
        // Car 2005001 passes ten times, 10 s apart, while each of the ten others passes once, at
        // the same moment as one of those.
        for (uint32_t lap = 0; lap < 10; ++lap)
            SendThroughDecoder({{2005001, 1000 + lap * 1000, 50, 3}, {2006010 + lap, 1000 + lap * 1000, 50, 3}});
    });
    // Meanwhile the GUI thread books late entries, adds members and renames one.
    for (uint16_t number = 10; number < 20; ++number) {
        AddMember(number, ("Late " + std::to_string(number)).c_str(), 0, 50, 2006000u + number);
        Book(number);
        GetArchive().GetMember(1).SetName(("Ann " + std::to_string(number)).c_str());
        gui.Pump();
    }
    // Joined before the last passings are sent, so that they come after the final rename and the
    // names they pick up are settled.
    decoder.join();
    // Each passing names its entry as the archive stands when the GUI thread gets to it.
    SendThroughDecoder({{2005001, 11000, 50, 3}, {2006019, 11000, 50, 3}});
    ASSERT_TRUE(gui.Drain());
    const std::vector<std::string> table = Table();
    // Car 2005001 plus ten late entries. Only two rows are checked, as a car not seen again after
    // the edits may have been looked up before its member was added.
    ASSERT_EQ(table.size(), 11u);
    // Read as name, laps and fastest lap: Ann 19 has 11 passings from 1000 to 11000, so 10 laps of
    // 1000; Late 19 has passings at 10000 and 11000, so one lap.
    for (const char* row : {"Ann 19 10 1000", "Late 19 1 1000"})
        EXPECT_NE(std::find(table.begin(), table.end(), row), table.end()) << row;
    // Stopped while the GUI thread object still exists; it is a local and is gone before TearDown
    // destroys the timer.
    timer->Stop();
}
} // namespace
