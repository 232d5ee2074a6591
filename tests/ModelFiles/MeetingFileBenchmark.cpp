// A full meeting (20 classes, 1,000 drivers, 50 rounds of results with laps): loading, saving
// and computing every standing.
#include "Model/Meeting.h"
#include "support/BenchmarkMeeting.h"
#include "support/FreshProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr uint16_t cDrivers = BenchmarkMeeting::cDrivers;
constexpr uint8_t cQualifyingRounds = BenchmarkMeeting::cQualifyingRounds;
constexpr uint8_t cFinalRounds = BenchmarkMeeting::cFinalRounds;
constexpr uint16_t cLaps = BenchmarkMeeting::cLaps;

void BM_SaveMeeting(benchmark::State& state)
{
    BenchmarkMeeting& full = GetBenchmarkMeeting();
    std::string target = full.folder.File("saved.kmt");
    for (auto _ : state)
        GetMeeting().SaveAs(target.c_str());
}
BENCHMARK(BM_SaveMeeting)->Unit(benchmark::kMillisecond);

void BM_LoadMeeting(benchmark::State& state)
{
    BenchmarkMeeting& full = GetBenchmarkMeeting();
    for (auto _ : state)
        GetMeeting().Load(full.meetingFile.c_str());
    state.counters["drivers"] = static_cast<double>(GetMeeting().GetDriverCount());
}
BENCHMARK(BM_LoadMeeting)->Unit(benchmark::kMillisecond);

void BM_AllStandings(benchmark::State& state)
{
    GetBenchmarkMeeting();
    Meeting& meeting = GetMeeting();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListAllStandings(meeting));
}
BENCHMARK(BM_AllStandings)->Unit(benchmark::kMillisecond);

// As a race day goes: one race's results come in (each time another race and round), then
// every standing is listed again.
void BM_AllStandingsAfterRace(benchmark::State& state)
{
    GetBenchmarkMeeting();
    Meeting& meeting = GetMeeting();
    unsigned step = 0;
    for (auto _ : state) {
        uint8_t race = static_cast<uint8_t>(step % 20);
        uint8_t round = static_cast<uint8_t>((step * 7) % (cQualifyingRounds + cFinalRounds));
        ++step;
        for (uint16_t m = race + 1; m <= cDrivers; m += 20) {
            RaceResult& result = meeting.GetDriver(m).GetRaceResult(round);
            LapTimeList laps = result.GetLapTimes();
            uint32_t total = 0;
            for (auto& lap : laps) {
                lap = CDetailedResultLaptime(lap.GetTime() + (m + step) % 7, 1);
                total += lap.GetTime();
            }
            result.Set(total, cLaps, 2000, laps);
        }
        benchmark::DoNotOptimize(ListAllStandings(meeting));
    }
}
BENCHMARK(BM_AllStandingsAfterRace)->Unit(benchmark::kMillisecond);
// This program run again with "--load-once <file>": the meeting's one load in that process,
// printed as wall seconds, CPU seconds and minor page faults.
int LoadOnce(const char* file)
{
    std::string folder = file;
    folder.resize(folder.rfind('/') + 1);
    ApplicationInfo::Get().SetDirectory(folder.c_str());
    Meeting& meeting = GetMeeting();
    FreshProcess::Measure measure;
    meeting.Load(file);
    measure.Print();
    std::printf("%u\n", static_cast<unsigned>(meeting.GetDriverCount()));
    return meeting.GetDriverCount() == cDrivers ? 0 : 1;
}

// The first load of a meeting in a fresh process (nothing of the program's heap warm): each
// iteration starts this program again to load the meeting once; the time is that load's.
void BM_FirstLoadInFreshProcess(benchmark::State& state)
{
    BenchmarkMeeting& full = GetBenchmarkMeeting();
    FreshProcess::TimeRuns(state, {"--load-once", full.meetingFile}, "the fresh process did not load the meeting",
                           [](const char* rest) {
                               unsigned drivers = 0;
                               return std::sscanf(rest, "%u", &drivers) == 1;
                           });
}
BENCHMARK(BM_FirstLoadInFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0)
        return LoadOnce(argv[2]);
    // "--write-meeting <file>": the full meeting and its archive, kept for timing from outside.
    if (argc == 3 && std::strcmp(argv[1], "--write-meeting") == 0) {
        GetMeeting().SaveAs(GetBenchmarkMeeting().meetingFile.c_str());
        std::string command = "cp '" + GetBenchmarkMeeting().meetingFile + "' '" + argv[2] + "' && cp '" +
                              GetBenchmarkMeeting().archiveFile + "' \"$(dirname '" + argv[2] + "')/club.kar\"";
        return std::system(command.c_str());
    }
    return FreshProcess::RunBenchmarks(argc, argv);
}
