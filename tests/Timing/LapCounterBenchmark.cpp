// Passings per second from the decoder callback to the lap counter's re-sorted standings: a
// 20-car time race, every passing a counted lap, the race set up afresh every 50 laps a car so the
// lap lists stay at race size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/LapCounterBench.h"

namespace {

using bench::cCars;
using bench::Transponder;
constexpr int cLapsARace = 50;

void BM_PassingToStandings(benchmark::State& state)
{
    bench::BookRace(true);
    bench::LapCounterRig lapRig;
    LapCounter& counter = lapRig.counter;
    size_t laps = 0;
    counter.Start([&laps](const DriverRaceData&) { ++laps; });

    std::vector<DriverRaceData> standings;
    int64_t passing = 0;
    for (auto _ : state) {
        const int64_t inRace = passing % (cCars * (cLapsARace + 1));
        if (inRace == 0 && passing != 0) {
            state.PauseTiming();
            counter.Stop();
            lapRig.SetUpRace();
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
}
BENCHMARK(BM_PassingToStandings)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
