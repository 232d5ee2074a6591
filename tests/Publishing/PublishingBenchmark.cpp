// Publishing every standing of a full meeting (20 classes, 1,000 drivers, 45 qualifying rounds of
// 12 laps, the meeting of the meeting-file benchmark) as HTML and as CSV pages: once through the
// publisher (ranking, formatting, writing and syncing each page), once from lists ranked
// beforehand (formatting and writing only).
#include "Model/Meeting.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/ResultsOutput.h"
#include "support/BenchmarkMeeting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr uint8_t cQualifyingRounds = BenchmarkMeeting::cQualifyingRounds;

// ZORVEL_PUBLISH_PAGES names a folder that keeps the pages, to compare two builds' bytes.
std::string Page(OutputType type, uint8_t round)
{
    const char* keep = std::getenv("ZORVEL_PUBLISH_PAGES");
    std::string name = "standing" + std::to_string(round) + (type == eHtmlFileOutput ? ".htm" : ".csv");
    return keep && *keep ? std::string(keep) + "/" + name : GetBenchmarkMeeting().folder.File(name);
}

// The bytes of every page, counted after a run.
double PageBytes(OutputType type)
{
    double bytes = 0;
    for (uint8_t round = 0; round < cQualifyingRounds; round++) {
        struct stat st;
        if (::stat(Page(type, round).c_str(), &st) == 0)
            bytes += static_cast<double>(st.st_size);
    }
    return bytes;
}

// The thread's user and system (kernel: writing and syncing the pages) CPU time so far, in ms.
struct CpuTimes
{
    CpuTimes()
    {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        user = static_cast<double>(usage.ru_utime.tv_sec) * 1e3 + static_cast<double>(usage.ru_utime.tv_usec) / 1e3;
        system = static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
    }
    double user;
    double system;
};

void CountCpu(benchmark::State& state, const CpuTimes& start)
{
    CpuTimes end;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["user_ms"] = (end.user - start.user) / iterations;
    state.counters["sys_ms"] = (end.system - start.system) / iterations;
}

void PublishStandings(benchmark::State& state, OutputType type)
{
    GetBenchmarkMeeting();
    MeetingPublisher& publisher = GetMeetingPublisher();
    CpuTimes start;
    for (auto _ : state)
        for (uint8_t round = 0; round < cQualifyingRounds; round++)
            publisher.OutputQualifyingRoundResults(OutputDestination(type, Page(type, round).c_str(), 1), round);
    CountCpu(state, start);
    state.counters["pages"] = cQualifyingRounds;
    state.counters["MB"] = PageBytes(type) / 1e6;
}

// The same pages from standings ranked once, before the clock starts.
void WriteRankedStandings(benchmark::State& state, OutputType type)
{
    GetBenchmarkMeeting();
    Meeting& meeting = GetMeeting();
    std::vector<std::vector<DriverList>> standings(cQualifyingRounds);
    for (uint8_t round = 0; round < cQualifyingRounds; round++)
        meeting.GetRoundStandingsLists(eQualifyingRound, round, 0, standings[round]);
    ResultsOutput& output = GetProgramResultsOutput();
    CpuTimes start;
    for (auto _ : state)
        for (uint8_t round = 0; round < cQualifyingRounds; round++)
            output.OutputQualifyingOverall(OutputDestination(type, Page(type, round).c_str(), 1),
                                           MakeListPointers(standings[round]),
                                           meeting.GetOverallRoundNo(eQualifyingRound, round), false);
    CountCpu(state, start);
    state.counters["pages"] = cQualifyingRounds;
    state.counters["MB"] = PageBytes(type) / 1e6;
}

void BM_PublishStandingsHtml(benchmark::State& state)
{
    PublishStandings(state, eHtmlFileOutput);
}
void BM_PublishStandingsCsv(benchmark::State& state)
{
    PublishStandings(state, eCsvFileOutput);
}
void BM_WriteRankedStandingsHtml(benchmark::State& state)
{
    WriteRankedStandings(state, eHtmlFileOutput);
}
void BM_WriteRankedStandingsCsv(benchmark::State& state)
{
    WriteRankedStandings(state, eCsvFileOutput);
}
BENCHMARK(BM_PublishStandingsHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishStandingsCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRankedStandingsHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRankedStandingsCsv)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
