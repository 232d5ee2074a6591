// The ranking engine at the size of a large meeting: 2,000 drivers over 50 rounds, scored with
// points per round over all drivers, then ranked by counted points with two tie-breaks.
//
// Rounds scored before are kept with the results they came from and taken again while those
// results are unchanged. So that every iteration measures a full ranking, each one first
// corrects one driver's result in every round to a time no earlier iteration used, as officials
// correcting results would: no round can be answered from an earlier ranking.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Model/DriverSorter.h"

namespace {

uint8_t HigherIsBetter(uint16_t a, uint16_t b)
{
    return a > b ? 1 : (a < b ? 0 : 2);
}

uint16_t PointsForPos(uint16_t position)
{
    return static_cast<uint16_t>(position < 2000 ? 2000 - position : 0);
}

std::vector<Driver> MakeMeeting(size_t driverCount, uint8_t rounds)
{
    std::mt19937 random(20261217);
    std::vector<Driver> drivers;
    drivers.reserve(driverCount);
    GetArchive().Clear(false);
    for (size_t i = 0; i < driverCount; ++i) {
        // Scoring per race filters by archive fields, so every driver needs a member.
        auto number = static_cast<uint16_t>(i + 1);
        GetArchive().AddMember(
            ArchiveMember(number, ("Driver " + std::to_string(number)).c_str(), 0, 255, 50, 255, 255, 0, 0, 0), true);
        drivers.emplace_back(static_cast<int16_t>(i + 1), true, static_cast<uint8_t>(i % 20),
                             static_cast<uint8_t>(i % 100), 0);
        for (uint8_t round = 0; round < rounds; ++round) {
            // Few lap counts and coarse times, so that many drivers tie in every round.
            auto laps = static_cast<uint16_t>(15 + random() % 6);
            uint32_t time = 30000 + static_cast<uint32_t>(random() % 40) * 25;
            drivers.back().GetRaceResult(round).Set(time, laps, time / laps, {});
        }
    }
    return drivers;
}

void SortMeeting(benchmark::State& state, uint8_t sortType, uint8_t pointsMode, uint8_t tieBreak1, uint8_t tieBreak2)
{
    const auto driverCount = static_cast<size_t>(state.range(0));
    const uint8_t rounds = 50;
    std::vector<Driver> drivers = MakeMeeting(driverCount, rounds);
    std::vector<Driver*> pointers;
    for (auto& driver : drivers)
        pointers.push_back(&driver);

    // Counted over the whole process: every benchmark and repetition corrects to new times.
    static uint32_t corrections = 0;
    size_t ranked = 0;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++corrections;
        Driver& corrected = drivers[corrections % driverCount];
        for (uint8_t round = 0; round < rounds; ++round)
            corrected.GetRaceResult(round).SetTime(40000 + corrections);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        DriverSorter sorter(pointers);
        sorter.SetSortType(sortType);
        sorter.SetTieBreak1(tieBreak1);
        sorter.SetTieBreak2(tieBreak2);
        sorter.SetFirstRound(0);
        sorter.SetLastRound(rounds - 1);
        sorter.SetCountRounds(40);
        sorter.SetPointsMode(pointsMode, &PointsForPos, &HigherIsBetter);
        std::vector<Driver*> out;
        sorter.Sort(out);
        ranked = out.size();
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        state.ResumeTiming();
    }
    state.counters["drivers"] = static_cast<double>(ranked);
    // Fresh pages cost more than the work on them here: a ranking that needs new ones shows.
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void BM_PointsOverAllDrivers(benchmark::State& state)
{
    SortMeeting(state, eSortOnPoints, DriverSorter::ePointsAllDrivers, DriverTieBreak_BestPoints,
                DriverTieBreak_CountbackLapsTimes);
}

void BM_PointsPerRace(benchmark::State& state)
{
    SortMeeting(state, eSortOnPoints, DriverSorter::ePointsPerRace, DriverTieBreak_Countback,
                DriverTieBreak_TotalLapsAndTimeCountingRounds);
}

void BM_BestLapsAndTime(benchmark::State& state)
{
    SortMeeting(state, eSortOnLapsAndTime, DriverSorter::eNoPoints, DriverTieBreak_TotalLapsAndTimeAllRounds,
                DriverTieBreak_CountbackLapsTimes);
}

} // namespace

BENCHMARK(BM_PointsOverAllDrivers)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PointsPerRace)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BestLapsAndTime)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
