/*
 * Gives a lap counter test a race it can drive by hand and read back. SetUpRace takes the drivers
 * of race 0 from the meeting, so the race has to be booked there first; StartRace also connects
 * and starts the counter. Crossings then enter through Pass or the simulated decoder and come out
 * through the lap hook, the standings and the recorded sounds. Lock faults are collected as text
 * while the race runs and judged in TearDown, together with the assertion count.
 */
#pragma once
// A lap counter of its own for each test: a started Vostok decoder on a simulated COM1 (the
// controller's own settings), the lap counter's settings apart from it (so a test can choose the
// decoder type the race is counted for), audio that records what it plays, closed lights, and a
// race timer whose "RaceTimerMutex" checks the lock order on every call.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Model/RaceResultPredictor.h"
#include "Platform/PlatformTime.h"
#include "RaceMeeting.h"
#include "Timing/AudioOut.h"
#include "Timing/IRaceTimer.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"
#include "TimingTestSupport.h"
#include "support/ControllerRig.h"
#include "support/ManualClock.h"
#include "support/TempFolder.h"

// The race timer's side of the lock rule: "RaceTimerMutex" is never taken while the caller holds
// "LapCounterMutex", it is released after it, and the race events come with both held.
class CheckingRaceTimer : public IRaceTimer
{
public:
    // The counter needs the timer at construction, so its mutex can be handed over only
    // afterwards. Until then the "not held" check passes, while CheckBothHeld reports a fault.
    void Watch(const Mutex& lapCounterMutex) { m_lapCounterMutex = &lapCounterMutex; }

    void Lock() override
    {
        // Checked before blocking on the mutex, so a wrong order is noted even when no other
        // thread competes for it.
        CheckLapCounterNotHeld("Lock");
        m_mutex.Lock();
        ++locks;
    }
    void Unlock() override
    {
        CheckLapCounterNotHeld("Unlock");
        m_mutex.Unlock();
    }
    void OnRaceLengthReached() override
    {
        CheckBothHeld("OnRaceLengthReached");
        ++lengthReached;
    }
    void OnAllCarsFinished() override
    {
        CheckBothHeld("OnAllCarsFinished");
        ++allFinished;
    }
    // For the lap hook.
    void CheckBothHeld(const char* where)
    {
        const uint32_t self = GetCurrentThreadId();
        // The null test stands before the last GetOwner call, so an unwatched counter gives a
        // fault and not a null dereference.
        if (m_mutex.GetOwner() != self || !m_lapCounterMutex || m_lapCounterMutex->GetOwner() != self)
            Fault(std::string(where) + " without both locks");
    }
    // Answers a copy made under the lock, so the caller can compare it while other threads still
    // add faults.
    std::vector<std::string> Faults()
    {
        std::lock_guard<std::mutex> lock(m_faultsLock);
        return m_faults;
    }

    Mutex& GetMutex() { return m_mutex; }
    std::atomic<int> locks{0};
    std::atomic<int> lengthReached{0};
    std::atomic<int> allFinished{0};

private:
    void CheckLapCounterNotHeld(const char* where)
    {
        if (m_lapCounterMutex && m_lapCounterMutex->GetOwner() == GetCurrentThreadId())
            Fault(std::string(where) + " while LapCounterMutex is held");
    }
    // Nothing else is locked while m_faultsLock is held, so this can be called with either, both
    // or none of the checked mutexes held.
    void Fault(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_faultsLock);
        m_faults.push_back(text);
    }

    Mutex m_mutex{"RaceTimerMutex", true};
    // Borrowed from the counter: once the counter is destroyed, no method that looks at it may be
    // called.
    const Mutex* m_lapCounterMutex = nullptr;
    std::mutex m_faultsLock;
    std::vector<std::string> m_faults;
};

// What the lap hook saw.
struct LapSeen
{
    uint8_t car;
    uint32_t transponder;
    uint16_t laps;
    bool operator==(const LapSeen&) const = default;
};

class LapCounterTest : public RaceMeetingTest
{
protected:
    void SetUp() override
    {
        RaceMeetingTest::SetUp();
        ThreadDatabase::GetOrCreate()->ClearForTesting(); // 20 threads a program: count this test's only
        ResetAssertionReportCountForTesting();
        // The files must exist before LoadSounds below reads the folder.
        for (int image = 0; image < AudioOut::cNoOfSounds; ++image)
            std::ofstream(sounds.File(AudioOut::GetFileName(image)), std::ios::binary) << SilentWave();
        rig.controller->SelectHardware(eDecoderVostok, 1);
        settings.SetLapCounterType(eDecoderVostok);
        settings.SetLapBeepType(1);
        settings.SetStartFinishVoices(0);
        audio = std::make_unique<AudioOut>(settings, device, sounds.Path());
        audio->LoadSounds();
        lights = std::make_unique<LightsControl>(*rig.comm, rig.registry, settings);
        // The counter gets plain pointers; the fixture keeps ownership and has to keep all of
        // these alive longer than the counter.
        LapCounter::Dependencies dependencies;
        dependencies.controller = rig.controller.get();
        dependencies.audio = audio.get();
        dependencies.lights = lights.get();
        dependencies.predictor = &predictor;
        dependencies.settings = &settings;
        dependencies.raceTimer = &raceTimer;
        counter = std::make_unique<LapCounter>(dependencies);
        raceTimer.Watch(counter->GetMutex());
    }
    void TearDown() override
    {
        // Both steps are conditional, so a test may stop or disconnect by itself, or never connect
        // at all.
        if (counter->IsStarted())
            counter->Stop();
        if (counter->IsConnected())
            counter->Disconnect();
        // The counter goes first because it points to the lights and the audio.
        counter.reset();
        lights.reset();
        audio.reset();
        // Read after the counter is gone, so faults from stopping, disconnecting and destroying it
        // count too.
        EXPECT_EQ(raceTimer.Faults(), std::vector<std::string>{});
        EXPECT_EQ(GetAssertionReportCount(), 0);
        RaceMeetingTest::TearDown();
    }

    // Builds a minimal PCM file: mono, 16 bits, 22050 samples a second, hence 2 bytes a sample and
    // 44100 bytes a second. The 64 data bytes are 32 samples, about 1.5 ms; the RIFF size is 36
    // header bytes plus those 64, so 100.
    static std::string SilentWave()
    {
        // Lowest byte first, as RIFF wants: 22050 is 0x5622 and gives 22 56 00 00. The braces
        // build the string from a list of characters, so zero bytes stay in it.
        auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        std::string file = "RIFF" + u32(36 + 64) + "WAVE";
        file += "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
        return file + "data" + u32(64) + std::string(64, '\0');
    }

    // Sets up race 0 of the meeting (grid positions in car-slot order), connects and starts.
    void StartRace(uint8_t startType = eStartRolling, RaceDuration length = Seconds(300), uint8_t minLap = 5,
                   uint8_t compareType = eSortOnLapsAndTime, uint8_t consecLaps = 3)
    {
        SetUpRace(startType, length, minLap, compareType, consecLaps);
        counter->Connect();
        counter->Start([this](const DriverRaceData& entry) {
            // The hook can run on the decoder port's thread, so a test that reads laps while
            // passings may still arrive has to hold lapsLock.
            raceTimer.CheckBothHeld("the lap hook");
            std::lock_guard<std::mutex> lock(lapsLock);
            laps.push_back({entry.GetCarIndex(), entry.GetTransponder(), entry.GetLaps()});
        });
    }
    void SetUpRace(uint8_t startType = eStartRolling, RaceDuration length = Seconds(300), uint8_t minLap = 5,
                   uint8_t compareType = eSortOnLapsAndTime, uint8_t consecLaps = 3)
    {
        std::vector<Driver*> drivers;
        meeting.GetDriversOfRace(drivers, 0);
        uint8_t carToGrid[LapCounter::cMaxCars];
        for (uint8_t i = 0; i < LapCounter::cMaxCars; ++i)
            carToGrid[i] = i;
        // Counts as one in raceTimer.locks, which a test comparing that number has to include.
        raceTimer.Lock(); // as the race timer's clock thread does
        counter->SetUpRace(0, 0, length, minLap, 30, compareType, consecLaps, startType, eQualifyingRound, carToGrid,
                           drivers);
        raceTimer.Unlock();
    }
    static RaceDuration Seconds(uint32_t seconds)
    {
        RaceDuration length;
        length.SetSeconds(seconds);
        return length;
    }
    static RaceDuration Laps(uint16_t count)
    {
        RaceDuration length;
        length.SetLaps(count);
        return length;
    }
    // Skips the simulated decoder and calls the hit callback on the test's own thread. The last
    // argument packs two values: flags in the high byte, strength in the low one. As strength is a
    // uint8_t, it cannot spill into the flags.
    static void Pass(uint32_t transponder, uint32_t time, uint8_t strength = 50)
    {
        LapCounterHitCallback(cHitSourceDecoder, static_cast<int32_t>(transponder), time,
                              static_cast<uint16_t>(cHitNoFlags * 256 + strength));
    }
    std::vector<DriverRaceData> Standings()
    {
        std::vector<DriverRaceData> standings;
        counter->GetStandings(standings);
        return standings;
    }
    // Looks up by member number, not car index, and answers null when nobody matches. The pointer
    // leads into m_entries, so the next call of Entry makes it invalid; copy what is needed for a
    // before-and-after comparison.
    const DriverRaceData* Entry(int member)
    {
        m_entries = Standings();
        for (const DriverRaceData& entry : m_entries)
            if (entry.GetMemberNo() == member)
                return &entry;
        return nullptr;
    }
    // Plays what was posted and answers the names played.
    std::vector<std::string> Played()
    {
        EXPECT_TRUE(RunClockUntilIdle(clock, [this] { return audio->IsIdle(); }));
        return device.Names();
    }

    // Declared first, so it is built before the members below and destroyed after them.
    ManualClock clock;
    TempFolder sounds;
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    Settings settings;
    RecordingSoundDevice device;
    std::unique_ptr<AudioOut> audio;
    std::unique_ptr<LightsControl> lights;
    RaceResultPredictor predictor;
    CheckingRaceTimer raceTimer;
    std::unique_ptr<LapCounter> counter;
    std::mutex lapsLock;
    std::vector<LapSeen> laps;

private:
    std::vector<DriverRaceData> m_entries;
};
