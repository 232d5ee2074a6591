#pragma once
// A race timer of its own for each test, over the program's meeting (RaceDay.h): a lap counter on
// a simulated Vostok decoder, the start lights and spoken words recorded with the time they were
// asked for, a display manager whose race screen records every request, scripted boxes and a
// manual clock whose random numbers the test may fix. The clock thread is not started: a test
// ticks the clock itself (Tick) after moving time, as the thread would once a second.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Debugging/PerformanceInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Model/RaceResultPredictor.h"
#include "RaceDay.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"
#include "Timing/RaceTimer.h"
#include "Timing/TimingTestSupport.h"
#include "support/ControllerRig.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

// A silent sound file for every image the audio output loads.
inline std::string SilentWave()
{
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string file = "RIFF" + u32(36 + 64) + "WAVE";
    file += "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    return file + "data" + u32(64) + std::string(64, '\0');
}

class FixedRandomClock : public ManualClock
{
public:
    uint32_t NextRandom() override { return random.load(); }
    std::atomic<uint32_t> random{0};
};

// "light e v", "play k", "sound k value byte [cars]" with the clock's time, in asking order.
class RecordingSignals : public IRaceSignals
{
public:
    void Play(uint8_t soundKind) override { Add("play " + std::to_string(soundKind)); }
    void PostSound(const SoundData& request) override
    {
        std::string text = "sound " + std::to_string(request.kind) + " " + std::to_string(request.value) + " " +
                           std::to_string(request.byte);
        for (uint8_t car : request.list)
            if (car != cNoCar)
                text += " " + std::to_string(car);
        Add(text);
    }
    void PostLight(uint8_t event, int32_t value) override
    {
        Add("light " + std::to_string(event) + " " + std::to_string(value));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> taken;
        for (const auto& [text, time] : m_signals)
            taken.push_back(text);
        m_signals.clear();
        return taken;
    }
    // The clock's time of the first signal with that text; 0 when none.
    uint64_t TimeOf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [signal, time] : m_signals)
            if (signal == text)
                return time;
        return 0;
    }

private:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_signals.emplace_back(text, Clock::Get().GetNowMs());
    }
    std::mutex m_lock;
    std::vector<std::pair<std::string, uint64_t>> m_signals;
};

// "switched race round", "state s n", "results car", "refresh", "finished".
class RecordingRaceScreen : public IRaceScreenSink
{
public:
    void LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t*) override
    {
        Add("switched " + std::to_string(race) + " " + std::to_string(round));
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        Add("state " + std::to_string(state) + " " + std::to_string(seconds));
    }
    void LiveResultsChanged(uint8_t car, uint32_t) override { Add("results " + std::to_string(car)); }
    void RequestRefresh() override { Add("refresh"); }
    void LiveRaceFinished() override { Add("finished"); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_posts);
    }

private:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posts.push_back(text);
    }
    std::mutex m_lock;
    std::vector<std::string> m_posts;
};

class RaceTimerTest : public RaceDayTest
{
protected:
    void SetUp() override
    {
        // Each test starts a rig's worth of threads; the database of twenty is for one program run.
        ThreadDatabase::GetOrCreate()->ClearForTesting();
        RaceDayTest::SetUp();
        PerformanceInfo::Get().Initialise(0); // as the main window does; the clock samples it
        for (int image = 0; image < AudioOut::cNoOfSounds; ++image)
            std::ofstream(sounds.File(AudioOut::GetFileName(image)), std::ios::binary) << SilentWave();
        rig.controller->SelectHardware(eDecoderVostok, 1);
        settings.SetLapCounterType(eDecoderVostok);
        settings.SetLapCounterPort(1);
        settings.SetLapBeepType(0);
        settings.SetStartFinishVoices(0);
        audio = std::make_unique<AudioOut>(settings, device, sounds.Path());
        audio->LoadSounds();
        lights = std::make_unique<LightsControl>(*rig.comm, rig.registry, settings);
        LapCounter::Dependencies counterParts;
        counterParts.controller = rig.controller.get();
        counterParts.audio = audio.get();
        counterParts.lights = lights.get();
        counterParts.predictor = &predictor;
        counterParts.settings = &settings;
        counter = std::make_unique<LapCounter>(counterParts);
        display.SetRaceScreenSink(screen);
        RaceTimer::Dependencies timerParts;
        timerParts.meeting = &meeting;
        timerParts.lapCounter = counter.get();
        timerParts.displayManager = &display;
        timerParts.raceSignals = &trackSignals;
        timerParts.predictor = &predictor;
        timerParts.settings = &settings;
        timerParts.onBattery = [this] { return onBattery.load(); };
        timer = std::make_unique<RaceTimer>(timerParts);
    }
    void TearDown() override
    {
        timer.reset();
        if (counter->IsStarted())
            counter->Stop();
        if (counter->IsConnected())
            counter->Disconnect();
        counter.reset();
        lights.reset();
        audio.reset();
        meeting.SetSortFinalsAction(nullptr);
        RaceDayTest::TearDown();
    }

    // The display requests posted since the last look.
    std::vector<std::string> Posts()
    {
        EXPECT_TRUE(display.WaitUntilIdle(5000));
        return screen->Take();
    }
    // One second on, then the tick the clock thread would run. A real second gives the display
    // manager's worker ample time for what a tick posts; here it is waited for, so a starved
    // worker on a busy machine cannot let its queue overflow.
    void Second(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            clock.Advance(1000);
            timer->Tick();
            EXPECT_TRUE(display.WaitUntilIdle(5000));
        }
    }
    // The tick at the countdown's zero, on a thread of its own: a grid start sleeps on the clock
    // before its signal, and the test moves the clock on until the signal has come.
    void StartTick()
    {
        clock.Advance(1000);
        std::atomic<bool> done{false};
        std::thread ticker([&] {
            timer->Tick();
            done = true;
        });
        while (!done)
            if (clock.WaitForWaiters(1, 20))
                clock.AdvanceToNextDeadline();
        ticker.join();
    }
    // Ticks a countdown down to its last second (the tick before the start).
    void RunCountdownToOne()
    {
        timer->Tick();
        while (timer->GetCountdown() > 0)
            Second();
    }
    static void Pass(uint32_t transponder, uint32_t time)
    {
        LapCounterHitCallback(cHitSourceDecoder, static_cast<int32_t>(transponder), time,
                              static_cast<uint16_t>(cHitNoFlags * 256 + 50));
    }
    // The raised exception's code; 0 when nothing was raised.
    template <typename Action> static int CodeOf(Action action)
    {
        try {
            action();
        } catch (KVTException& raised) {
            return raised.GetTypeCode();
        }
        return 0;
    }

    FixedRandomClock clock;
    ScriptedMessageBox boxes;
    TempFolder sounds;
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    Settings settings;
    RecordingSoundDevice device;
    std::unique_ptr<AudioOut> audio;
    std::unique_ptr<LightsControl> lights;
    RaceResultPredictor predictor;
    std::unique_ptr<LapCounter> counter;
    DisplayManager display;
    std::shared_ptr<RecordingRaceScreen> screen = std::make_shared<RecordingRaceScreen>();
    RecordingSignals trackSignals;
    std::atomic<bool> onBattery{false};
    std::unique_ptr<RaceTimer> timer;
};
