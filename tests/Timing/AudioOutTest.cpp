/*
 * Drives the sound queue with a hand-moved clock and a device that records what it was asked to
 * play, so both the names and their times can be checked exactly. The fixture writes a small wave
 * file for each sound, builds an AudioOut on that folder and sends its trace to another one. A
 * test loads and starts it, posts requests, moves the clock until the queue is idle and compares
 * the recorded names or timeline. Requests that must queue behind another are posted only once the
 * playing thread is known to be waiting on the clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Model/Settings.h"
#include "Timing/AudioOut.h"
#include "TimingTestSupport.h"
#include "support/Raised.h"
#include "support/TempFolder.h"

namespace {

using Names = std::vector<std::string>;

// A short 16-bit mono wave of silence.
std::string WaveFile(uint32_t sampleBytes = 64)
{
    // Lowest byte first; each cast to char keeps just the low 8 bits of the shifted value.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The size field leaves out the first 8 bytes of the file: 44 header bytes less 8 is 36, so 64
    // sample bytes give 100.
    std::string file = "RIFF" + u32(36 + sampleBytes) + "WAVE";
    // The fields must agree with each other: 22050 samples a second of 2 bytes each make 44100
    // bytes a second.
    file += "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    file += "data" + u32(sampleBytes) + std::string(sampleBytes, '\0');
    return file;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Cars are given as indexes from 0, so index 3 is spoken by 04.wav. What byte and value mean
// depends on the kind: byte 4 gives "05s.wav" in a start order, while in a running order value
// carries the minutes.
SoundData Request(uint8_t kind, std::initializer_list<uint8_t> cars = {}, uint8_t byte = 0, int16_t value = 0)
{
    SoundData request(kind);
    std::copy(cars.begin(), cars.end(), request.list);
    request.byte = byte;
    request.value = value;
    return request;
}

class AudioOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThreadDatabase::GetOrCreate()->ClearForTesting(); // 20 threads a program: count this test's only
        // Read before the directory is changed, because TearDown puts it back for the tests that
        // follow.
        previousFolder = ApplicationInfo::Get().GetDirectory();
        ApplicationInfo::Get().SetDirectory(traceFolder.Path().c_str());
        ResetDebugLogForTesting();
        ResetAssertionReportCountForTesting();
        // Every image gets a valid file, so a test of bad files has to spoil only the one it is
        // about.
        for (int image = 0; image < AudioOut::cNoOfSounds; ++image)
            WriteFile(folder.File(AudioOut::GetFileName(image)), WaveFile());
        // Voices are on and both lap results beep unless a test changes it; tests also change
        // these while the thread runs.
        settings.SetStartFinishVoices(1);
        settings.SetAllVoices(1);
        settings.SetLapBeepType(0);
        audio = std::make_unique<AudioOut>(settings, device, folder.Path());
    }
    void TearDown() override
    {
        // The sound object goes first, so that an assertion raised while it shuts down is still
        // counted, and its trace still goes to the test's folder.
        audio.reset();
        EXPECT_EQ(GetAssertionReportCount(), 0);
        ResetDebugLogForTesting();
        ApplicationInfo::Get().SetDirectory(previousFolder.c_str());
    }

    // Times in a timeline are relative to origin, which is read once the threads have been
    // started.
    void LoadAndStart()
    {
        audio->LoadSounds();
        audio->Start();
        origin = clock.GetNowMs();
    }
    // Returns whether the queue became idle; moving the clock is what lets the pauses between
    // sounds end.
    bool Run()
    {
        return RunClockUntilIdle(clock, [this] { return audio->IsIdle(); });
    }
    // Posts the requests, plays them all and returns the names played.
    Names PlayAll(const std::vector<SoundData>& requests)
    {
        // Forgets earlier sounds, so the returned names belong to these requests alone.
        device.Clear();
        for (const SoundData& request : requests)
            audio->Post(request);
        EXPECT_TRUE(Run());
        return device.Names();
    }
    // Starts a request that pauses for a second and waits until the thread is in that pause, so
    // that what is posted next queues behind it.
    void HoldTheThread()
    {
        // With no cars in its list this request waits 1000 ms before it plays NoImprovements.wav,
        // which is why that name comes first in the results of tests that use this.
        audio->Post(Request(SoundKind_Improvements));
        ASSERT_TRUE(clock.WaitForWaiters(1));
    }
    // Counts lines, not occurrences; a trace file that does not exist counts as 0.
    int TraceLinesWith(const std::string& part)
    {
        std::ifstream in(traceFolder.File("Zorvel_debug.txt"));
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    ManualClock clock;
    TempFolder traceFolder;
    std::string previousFolder;
    TempFolder folder;
    Settings settings;
    RecordingSoundDevice device;
    // Declared after the settings, device and folder it is built on, so it would also be destroyed
    // before them.
    std::unique_ptr<AudioOut> audio;
    uint64_t origin = 0;
};

TEST(AudioOutFiles, FiftyNineNamesLoadedNumbersFirst)
{
    // The order is 20 numbers, 20 numbers with an "s", 8 beeps and 11 announcements, 59 in all;
    // the checks sit on the edges of these groups.
    std::vector<int> order = AudioOut::GetLoadOrder();
    ASSERT_EQ(order.size(), 59u);
    EXPECT_EQ(AudioOut::GetFileName(order[0]), "01.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[19]), "20.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[20]), "01s.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[39]), "20s.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[40]), "BeepLapImprove.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[47]), "BeepCarStart.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[48]), "StartOrder.wav");
    EXPECT_EQ(AudioOut::GetFileName(order[58]), "OverallFinalPositions.wav");
    // A set drops duplicates, so a size of 59 proves that no name appears twice.
    std::set<std::string> names;
    for (int image : order)
        names.insert(AudioOut::GetFileName(image));
    EXPECT_EQ(names.size(), 59u);
}

TEST_F(AudioOutTest, StartOrderWarnsThenSpeaksTheCarsWithTheirPauses)
{
    LoadAndStart();
    audio->Post(Request(SoundKind_StartOrder, {3, 1, 12}, 4));
    ASSERT_TRUE(Run());
    // Sounds take no clock time unless a duration is set, so only the pauses show: 50 ms after the
    // warning, then 100 ms after each car. The last car at 250 ends the request at 350.
    EXPECT_EQ(device.Timeline(origin), (Names{"RaceWarningSecs.wav@0", "05s.wav@0", "StartOrder.wav@50", "04.wav@50",
                                              "02.wav@150", "13.wav@250"}));
    EXPECT_EQ(clock.GetNowMs() - origin, 350u);

    settings.SetStartFinishVoices(0);
    EXPECT_EQ(PlayAll({Request(SoundKind_StartOrder, {3, 1, 12}, 4)}), Names{});
}

TEST_F(AudioOutTest, CountdownBeepsPostedDuringTheStartOrderAreFlushed)
{
    LoadAndStart();
    audio->Post(Request(SoundKind_StartOrder, {0, 1}, 0));
    // The thread is now in the pause inside the start order, so the beeps below are queued while
    // that request is still playing.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Posting from two threads at once also exercises the queue's locking; all six beeps must
    // vanish.
    std::thread poster([this] {
        for (int i = 0; i < 3; ++i)
            audio->Play(SoundKind_CountdownBeep);
    });
    for (int i = 0; i < 3; ++i)
        audio->Play(SoundKind_CountdownBeep);
    poster.join();
    ASSERT_TRUE(Run());
    EXPECT_EQ(device.Names(), (Names{"RaceWarningSecs.wav", "01s.wav", "StartOrder.wav", "01.wav", "02.wav"}));
    // The flush left nothing counted: the next beep plays alone.
    EXPECT_EQ(PlayAll({Request(SoundKind_CountdownBeep)}), Names{"BeepCountdown.wav"});
}

TEST_F(AudioOutTest, RaceWarningsPlayOnlyWhenEnabledAndFlushOnlyWhenPlayed)
{
    struct Case
    {
        int minutes;
        bool enabled;
        Names expected;
    };
    // Only a warning that is actually played drops the beep queued behind it. Minute 5 follows its
    // switch, minute 4 is not switched on here, and 0 gives the seconds warning.
    const Case cases[] = {
        {5, true, {"NoImprovements.wav", "RaceWarningBeep.wav", "05.wav", "RaceWarningMins.wav", "01s.wav"}},
        {5, false, {"NoImprovements.wav", "BeepCountdown.wav"}},
        {4, true, {"NoImprovements.wav", "BeepCountdown.wav"}},
        {0, true, {"NoImprovements.wav", "RaceWarningSecs.wav", "01s.wav"}},
    };
    LoadAndStart();
    for (const Case& c : cases) {
        settings.SetRaceWarning(5, c.enabled ? 1 : 0);
        device.Clear();
        // Without this the warning could be over before the beep is posted, and there would be
        // nothing to flush.
        HoldTheThread();
        audio->Post(Request(SoundKind_RaceWarning, {}, 0, static_cast<int16_t>(c.minutes)));
        audio->Play(SoundKind_CountdownBeep);
        ASSERT_TRUE(Run());
        EXPECT_EQ(device.Names(), c.expected) << c.minutes << " minutes, enabled " << c.enabled;
    }
    // Race index 20 and above has no spoken number: nothing at all.
    settings.SetRaceWarning(5, 1);
    EXPECT_EQ(PlayAll({Request(SoundKind_RaceWarning, {}, 20, 5)}), Names{});
}

TEST_F(AudioOutTest, RunningOrderSaysTheMinuteOnlyUpToTwentyAndTenCars)
{
    LoadAndStart();
    audio->Post(Request(SoundKind_RunningOrder, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 5));
    ASSERT_TRUE(Run());
    Names expected{"RunningOrder.wav@0", "05s.wav@0", "Minutes.wav@0"};
    // Eleven cars are sent but ten are expected: the first at 50 ms, the tenth at 50 + 9 * 100 =
    // 950 ms.
    for (int car = 1; car <= 10; ++car)
        expected.push_back((car < 10 ? "0" : "") + std::to_string(car) + ".wav@" +
                           std::to_string(50 + (car - 1) * 100));
    EXPECT_EQ(device.Timeline(origin), expected);

    // There is no spoken number for 25, so the minute count is left out before "Minutes" and car
    // index 25 is skipped, while its neighbours are still read.
    EXPECT_EQ(PlayAll({Request(SoundKind_RunningOrder, {6, 25, 2}, 0, 25)}),
              (Names{"RunningOrder.wav", "Minutes.wav", "07.wav", "03.wav"}));
    settings.SetAllVoices(0);
    EXPECT_EQ(PlayAll({Request(SoundKind_RunningOrder, {6}, 0, 5)}), Names{});
}

TEST_F(AudioOutTest, AnnouncementsAfterTheRace)
{
    LoadAndStart();
    audio->Post(Request(SoundKind_Improvements));
    ASSERT_TRUE(Run());
    EXPECT_EQ(device.Timeline(origin), Names{"NoImprovements.wav@1000"});

    // Index 30 is beyond the spoken numbers and is left out; the announcement itself stays.
    EXPECT_EQ(PlayAll({Request(SoundKind_Improvements, {4, 30})}), (Names{"Improvements.wav", "05.wav"}));
    EXPECT_EQ(PlayAll({Request(SoundKind_FinishOrder, {2, 0})}),
              (Names{"RaceOver.wav", "FinishOrder.wav", "03.wav", "01.wav"}));
    EXPECT_EQ(PlayAll({Request(SoundKind_OverallFinalPositions, {1})}), (Names{"OverallFinalPositions.wav", "02.wav"}));
    // The beep sounds for any car, but index 20 has no number to follow it.
    EXPECT_EQ(PlayAll({Request(SoundKind_CarFinished, {}, 6), Request(SoundKind_CarFinished, {}, 20)}),
              (Names{"BeepCarFinished.wav", "07.wav", "BeepCarFinished.wav"}));
    // Six requests give four sounds: kinds 1 and 18 play nothing and do not hold up the queue.
    EXPECT_EQ(PlayAll({Request(SoundKind_RaceTimeUp), Request(SoundKind_LapInvalid), Request(SoundKind_LapBeep),
                       Request(SoundKind_FinalStart), Request(1), Request(18)}),
              (Names{"BeepRaceTimeUp.wav", "BeepLapInvalid.wav", "BeepLapImprove.wav", "BeepFinalStart.wav"}));

    // Turning these voices off silences the announcements and the finishing car's number, but not
    // its beep.
    settings.SetStartFinishVoices(0);
    EXPECT_EQ(PlayAll({Request(SoundKind_Improvements), Request(SoundKind_FinishOrder, {1}),
                       Request(SoundKind_OverallFinalPositions, {1}), Request(SoundKind_CarFinished, {}, 6)}),
              Names{"BeepCarFinished.wav"});
}

TEST_F(AudioOutTest, LapBeepsFollowTheBeepType)
{
    struct Case
    {
        uint8_t type;
        Names expected;
    };
    const Case cases[] = {
        {0, {"BeepLapImprove.wav", "BeepLapImprove.wav"}},
        {1, {"BeepLapImprove.wav", "BeepLapNotImprove.wav"}},
        {2, {}},
    };
    LoadAndStart();
    for (const Case& c : cases) {
        // Changed while the thread is running, so the setting has to be looked at after the start.
        settings.SetLapBeepType(c.type);
        EXPECT_EQ(PlayAll({Request(SoundKind_LapImproving), Request(SoundKind_LapNotImproving)}), c.expected)
            << "type " << int(c.type);
    }
}

TEST_F(AudioOutTest, AlarmIsTenLapBeepsAndTheFinishBeep)
{
    LoadAndStart();
    // Round brackets matter: they ask for ten copies of the name.
    Names expected(10, "BeepLapImprove.wav");
    expected.push_back("BeepCarFinished.wav");
    EXPECT_EQ(PlayAll({Request(SoundKind_Alarm)}), expected);
}

TEST_F(AudioOutTest, StaggeredStartSpacesTheCarsByTheGapButNeverUnder750Ms)
{
    // Unequal lengths show that the gap is measured from beep to beep. With a gap of 1000 ms the
    // second car beeps at 1123, its number runs from 1273 to 1573, and the third still beeps at
    // 2123.
    device.SetDuration("BeepCarStart.wav", 150);
    device.SetDuration("02.wav", 300);
    LoadAndStart();
    for (const char* stagger : {"1.00", "0.75"}) {
        settings.SetStaggerTime(stagger);
        const uint64_t gap = settings.GetStaggerTimeMs();
        device.Clear();
        // The clock has moved on in the first round, so each round needs its own origin.
        const uint64_t start = clock.GetNowMs();
        audio->Post(Request(SoundKind_StaggeredStart, {0, 1, 2, 3}));
        audio->Play(SoundKind_CountdownBeep); // flushed at the end
        ASSERT_TRUE(Run());
        Names expected;
        for (uint64_t car = 0; car < 4; ++car) {
            const uint64_t at = 123 + car * gap;
            expected.push_back("BeepCarStart.wav@" + std::to_string(at));
            expected.push_back("0" + std::to_string(car + 1) + ".wav@" + std::to_string(at + 150));
        }
        EXPECT_EQ(device.Timeline(start), expected) << stagger;
        EXPECT_EQ(clock.GetNowMs() - start, 123 + 4 * gap) << stagger;
    }
}

TEST_F(AudioOutTest, TheHundredAndFirstQueuedRequestIsDropped)
{
    LoadAndStart();
    HoldTheThread();
    std::vector<std::thread> posters;
    // Four threads with 25 requests each fill the queue to exactly 100; the request being played
    // is not counted in it.
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([this] {
            for (int i = 0; i < 25; ++i)
                audio->Play(SoundKind_LapInvalid);
        });
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(audio->GetQueueSize(), 100u);
    audio->Play(SoundKind_LapInvalid);
    EXPECT_EQ(audio->GetQueueSize(), 100u);
    ASSERT_TRUE(Run());
    Names played = device.Names();
    // Counted by name because the sound of the holding request is recorded as well.
    EXPECT_EQ(std::count(played.begin(), played.end(), "BeepLapInvalid.wav"), 100);
}

TEST_F(AudioOutTest, TestSoundsPlayOnTheCallersThread)
{
    LoadAndStart();
    // Written by the other thread and read by the clock loop, hence atomic. The sounds need a
    // thread of their own here, since PlayTestSounds waits on the clock that this thread has to
    // move.
    std::atomic<bool> done{false};
    std::thread gui([&] {
        audio->PlayTestSounds();
        done = true;
    });
    EXPECT_TRUE(RunClockUntilIdle(clock, [&] { return done.load(); }));
    gui.join();
    EXPECT_EQ(device.Timeline(origin), (Names{"01.wav@0", "02.wav@100", "03.wav@200"}));
}

TEST_F(AudioOutTest, AMissingEmptyOrCutFileLeavesTheProgramWithoutSound)
{
    // 30 bytes end inside the format block, before any samples.
    const std::string cut = WaveFile().substr(0, 30);
    for (const std::string& content : {std::string("missing"), std::string(), cut}) {
        // The old object is destroyed before the files it was built on are changed.
        audio.reset();
        std::remove(folder.File("07.wav").c_str());
        // "missing" is only a marker: the file stays removed. The empty string writes a file of
        // length 0.
        if (content != "missing")
            WriteFile(folder.File("07.wav"), content);
        audio = std::make_unique<AudioOut>(settings, device, folder.Path());
        EXPECT_EQ(RaisedBy([&] { audio->LoadSounds(); }), (Raised{18, "Sound file(s) not found."}));
        EXPECT_FALSE(audio->IsLoaded());
        // Starting after the failed load must still work: requests are taken and used up without a
        // sound, or PlayAll would not get idle.
        audio->Start();
        EXPECT_EQ(
            PlayAll({Request(SoundKind_LapBeep), Request(SoundKind_Alarm), Request(SoundKind_CarFinished, {}, 6)}),
            Names{});
    }
}

TEST_F(AudioOutTest, AFileWithADamagedHeaderLoadsButIsNeverPlayed)
{
    std::string damaged = WaveFile();
    // Replaces the four bytes after the size field, so the length and the samples stay intact and
    // only the header is wrong.
    damaged.replace(8, 4, "WAVX");
    WriteFile(folder.File("BeepCountdown.wav"), damaged);
    LoadAndStart();
    EXPECT_TRUE(audio->IsLoaded());
    EXPECT_EQ(PlayAll({Request(SoundKind_CountdownBeep), Request(SoundKind_LapBeep), Request(SoundKind_CountdownBeep)}),
              Names{"BeepLapImprove.wav"});
    // One trace line, although the sound was asked for twice.
    EXPECT_EQ(TraceLinesWith("BeepCountdown.wav"), 1);
}

TEST_F(AudioOutTest, KeepAliveTouchesTheDeviceEvery1500Ms)
{
    RecordingSoundDevice withDevice(true);
    // The sounds are not loaded, as the keep-alive does not depend on them. The fixture's own
    // audio is never started here, so it adds no waiter to the clock.
    AudioOut keptAlive(settings, withDevice, folder.Path());
    keptAlive.Start();
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(withDevice.KeepAlives(), 1);
    clock.Advance(1499);
    // Waiting again makes sure the thread has seen the new time before its count is read: at 1499
    // ms nothing more, at 1500 the second touch.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(withDevice.KeepAlives(), 1);
    clock.Advance(1);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(withDevice.KeepAlives(), 2);
    keptAlive.Stop();
}

TEST_F(AudioOutTest, WithoutADeviceTheKeepAliveThreadEndsWithATraceLine)
{
    LoadAndStart();
    // The trace is read only after the stop, and the missing device must show up as a trace line,
    // not as an assertion.
    audio->Stop();
    EXPECT_EQ(TraceLinesWith("no wave output device could be opened"), 1);
    EXPECT_EQ(GetAssertionReportCount(), 0);
}

} // namespace
