// How long a burst of 20 passings, written at once by a serial decoder, takes from the device to
// the lap counter's standings: the pseudo-terminal, the serial port's receive thread, the
// controller's framing and the Vostok parser, the lap counter. Every passing must arrive exactly
// once; a lost or extra one fails the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/Mutex.h"
#include "Model/Meeting.h"
#include "Model/RaceResultPredictor.h"
#include "Platform/SoundDevice.h"
#include "Timing/AudioOut.h"
#include "Timing/IRaceTimer.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"
#include "support/ControllerRig.h"

namespace {
constexpr int cCars = 20;
constexpr int cBursts = 100;
// Twelve-second laps: the last burst stays inside the hour's race.
constexpr uint32_t cLapHundredths = 1200;

class BenchRaceTimer : public IRaceTimer
{
public:
    void Lock() override { m_mutex.Lock(); }
    void Unlock() override { m_mutex.Unlock(); }
    void OnRaceLengthReached() override {}
    void OnAllCarsFinished() override {}

private:
    Mutex m_mutex{"RaceTimerMutex", true};
};

class SilentDevice : public SoundDevice
{
public:
    bool Play(const char*, const WaveSound&) override { return true; }
    bool OpenKeepAlive() override { return false; }
    bool KeepAlive() override { return true; }
};

int32_t Transponder(int car)
{
    return 2000000 + car;
}

void BookMeeting()
{
    Meeting& meeting = GetMeeting();
    meeting.NewMeeting(false);
    Archive& archive = GetArchive();
    archive.New();
    for (int car = 0; car < cCars; ++car) {
        uint16_t member = static_cast<uint16_t>(car + 1);
        archive.AddMember(ArchiveMember(member, ("Driver " + std::to_string(member)).c_str(), 0, 255, 50, 255, 255,
                                        static_cast<uint32_t>(Transponder(car)), 0, 0),
                          true);
        meeting.AddDriver(Driver(static_cast<int16_t>(member), true, 0, static_cast<uint8_t>(car), 0));
    }
    meeting.SetQualifyingRounds(2);
    meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
    meeting.SetCurrentRaceAndRoundUnchecked(0, 1);
}

// Counts the passings that reached the standings; the benchmark's thread waits for a count.
class PassingCount
{
public:
    void Add()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
        m_changed.notify_one();
    }
    bool WaitFor(int64_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_count >= count; });
    }
    int64_t Get()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_count = 0;
};

void BM_BurstOfPassingsToStandings(benchmark::State& state)
{
    BookMeeting();
    ControllerRig rig(decsim::SerialProtocol::Vostok);
    rig.controller->SelectHardware(eDecoderVostok, 1);
    Settings settings;
    settings.SetLapCounterType(eDecoderVostok);
    SilentDevice device;
    AudioOut audio(settings, device, "/nonexistent/");
    LightsControl lights(*rig.comm, rig.registry, settings);
    RaceResultPredictor predictor;
    BenchRaceTimer raceTimer;
    LapCounter::Dependencies dependencies{rig.controller.get(), &audio, &lights, &predictor, &settings, &raceTimer};
    LapCounter counter(dependencies);
    std::vector<Driver*> drivers;
    GetMeeting().GetDriversOfRace(drivers, 0);
    uint8_t carToGrid[LapCounter::cMaxCars];
    for (uint8_t i = 0; i < LapCounter::cMaxCars; ++i)
        carToGrid[i] = i;
    RaceDuration length;
    length.SetSeconds(3600);
    raceTimer.Lock();
    counter.SetUpRace(0, 0, length, 1, 30, 0, 3, 2, eQualifyingRound, carToGrid, drivers);
    raceTimer.Unlock();
    counter.Connect();
    PassingCount passings;
    counter.Start([&passings](const DriverRaceData&) { passings.Add(); });

    // Every burst encoded beforehand; the first one, the cars' first crossings, is not timed.
    std::vector<decsim::Bytes> bursts;
    for (uint32_t round = 0; round <= static_cast<uint32_t>(state.max_iterations); ++round) {
        decsim::Bytes burst;
        for (int car = 0; car < cCars; ++car) {
            decsim::Bytes one = rig.simulator->EncodePassing(
                {Transponder(car), round * cLapHundredths + static_cast<uint32_t>(car) * 7, 100, 1});
            burst.insert(burst.end(), one.begin(), one.end());
        }
        bursts.push_back(burst);
    }
    rig.simulator->Send(bursts[0]);
    int64_t expected = cCars;
    if (!passings.WaitFor(expected)) {
        state.SkipWithError("the first crossings did not arrive");
    } else {
        size_t next = 1;
        for (auto _ : state) {
            rig.simulator->Send(bursts[next++]);
            expected += cCars;
            if (!passings.WaitFor(expected)) {
                state.SkipWithError("passings were lost");
                break;
            }
        }
    }
    state.counters["passings"] = static_cast<double>(passings.Get());
    if (passings.Get() != expected)
        state.SkipWithError("a passing was counted twice");
    counter.Stop();
    counter.Disconnect();
}
BENCHMARK(BM_BurstOfPassingsToStandings)->Unit(benchmark::kMicrosecond)->Iterations(cBursts)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
