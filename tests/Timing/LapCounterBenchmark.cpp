// Passings per second from the decoder callback to the lap counter's re-sorted standings: a
// 20-car time race, every passing a counted lap, the race set up afresh every 50 laps a car so the
// lap lists stay at race size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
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
constexpr int cLapsARace = 50;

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

uint32_t Transponder(int car)
{
    return 2000000u + static_cast<uint32_t>(car);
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
                                        Transponder(car), 0, 0),
                          true);
        Driver& driver = meeting.AddDriver(Driver(static_cast<int16_t>(member), true, 0, static_cast<uint8_t>(car), 0));
        LapTimeList laps(30, CDetailedResultLaptime(1000 + car, 1));
        driver.GetRaceResult(0).Set(30 * (1000 + car), 30, 1000 + car, laps);
    }
    meeting.SetQualifyingRounds(2);
    meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
    meeting.SetCurrentRaceAndRoundUnchecked(0, 1);
}

void BM_PassingToStandings(benchmark::State& state)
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
    auto setUp = [&] {
        raceTimer.Lock();
        counter.SetUpRace(0, 0, length, 1, 30, 0, 3, 2, eQualifyingRound, carToGrid, drivers);
        raceTimer.Unlock();
    };
    setUp();
    counter.Connect();
    size_t laps = 0;
    counter.Start([&laps](const DriverRaceData&) { ++laps; });

    std::vector<DriverRaceData> standings;
    int64_t passing = 0;
    for (auto _ : state) {
        const int64_t inRace = passing % (cCars * (cLapsARace + 1));
        if (inRace == 0 && passing != 0) {
            state.PauseTiming();
            counter.Stop();
            setUp();
            counter.Start([&laps](const DriverRaceData&) { ++laps; });
            state.ResumeTiming();
        }
        const int car = static_cast<int>(inRace % cCars);
        const uint32_t time = static_cast<uint32_t>((inRace / cCars) * 3000 + car * 7 + (passing / 997) % 5);
        LapCounterHitCallback(cHitSourceDecoder, static_cast<int32_t>(Transponder(car)), time,
                              static_cast<uint16_t>(cHitNoFlags * 256 + 60));
        ++passing;
    }
    counter.GetStandings(standings);
    benchmark::DoNotOptimize(standings.data());
    state.SetItemsProcessed(state.iterations());
    state.counters["laps"] = static_cast<double>(laps);
    counter.Stop();
    counter.Disconnect();
}
BENCHMARK(BM_PassingToStandings)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
