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

#include "support/LapCounterBench.h"

namespace {
using bench::cCars;
constexpr int cBursts = 100;
// Twelve-second laps: the last burst stays inside the hour's race.
constexpr uint32_t cLapHundredths = 1200;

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
    bench::BookRace(false);
    bench::LapCounterRig lapRig;
    LapCounter& counter = lapRig.counter;
    ControllerRig& rig = lapRig.rig;
    PassingCount passings;
    counter.Start([&passings](const DriverRaceData&) { passings.Add(); });

    // Every burst encoded beforehand; the first one, the cars' first crossings, is not timed.
    std::vector<decsim::Bytes> bursts;
    for (uint32_t round = 0; round <= static_cast<uint32_t>(state.max_iterations); ++round) {
        decsim::Bytes burst;
        for (int car = 0; car < cCars; ++car) {
            decsim::Bytes one =
                rig.simulator->EncodePassing({static_cast<int32_t>(bench::Transponder(car)),
                                              round * cLapHundredths + static_cast<uint32_t>(car) * 7, 100, 1});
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
}
BENCHMARK(BM_BurstOfPassingsToStandings)->Unit(benchmark::kMicrosecond)->Iterations(cBursts)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
