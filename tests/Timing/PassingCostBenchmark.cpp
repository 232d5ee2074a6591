// What one passing costs with few and with many laps already held: a 20-car time race whose cars
// hold Arg() laps each before the timing starts. Each timed passing is a counted lap; after every
// tenth of the held laps (at least ten laps) a car, the race is set up afresh and filled again
// untimed, so the laps held stay between Arg() and 1.1 x Arg() (+10). The cost of a passing should
// not depend on them, whatever the race ranks on (range 1: laps and time, best 5 consecutive laps
// or the average of the 5 fastest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "support/LapCounterBench.h"

namespace {

using bench::cCars;
using bench::Transponder;
constexpr uint32_t cLapTime = 150; // 1.5 s: 11,000 laps stay well inside the race

void Pass(int car, uint32_t lap)
{
    LapCounterHitCallback(cHitSourceDecoder, static_cast<int32_t>(Transponder(car)),
                          lap * cLapTime + static_cast<uint32_t>(car), static_cast<uint16_t>(cHitNoFlags * 256 + 60));
}

void BM_PassingWithLapsHeld(benchmark::State& state)
{
    const auto held = static_cast<uint32_t>(state.range(0));
    const uint32_t extra = std::max<uint32_t>(10, held / 10);
    bench::BookRace(true);
    bench::LapCounterRig lapRig;
    LapCounter& counter = lapRig.counter;
    size_t counted = 0;
    auto fill = [&] {
        counter.Start([&counted](const DriverRaceData&) { ++counted; });
        for (uint32_t lap = 0; lap <= held; ++lap)
            for (int car = 0; car < cCars; ++car)
                Pass(car, lap);
    };
    lapRig.compareType = static_cast<uint8_t>(state.range(1));
    lapRig.consecLaps = 5;
    lapRig.length.SetSeconds(100000);
    lapRig.SetUpRace();
    fill();

    uint32_t lap = held + 1;
    int car = 0;
    for (auto _ : state) {
        Pass(car, lap);
        if (++car == cCars) {
            car = 0;
            if (++lap > held + extra) {
                state.PauseTiming();
                counter.Stop();
                lapRig.SetUpRace();
                fill();
                lap = held + 1;
                state.ResumeTiming();
            }
        }
    }
    std::vector<DriverRaceData> standings;
    counter.GetStandings(standings);
    benchmark::DoNotOptimize(standings.data());
    state.SetItemsProcessed(state.iterations());
    state.counters["laps"] = static_cast<double>(standings.empty() ? 0 : standings.front().GetLaps());
}
BENCHMARK(BM_PassingWithLapsHeld)
    ->ArgNames({"laps", "ranking"})
    ->ArgsProduct({{10, 10000}, {eSortOnLapsAndTime, eSortOnBestConsecLaps, eSortOnAverageLaps}})
    ->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
