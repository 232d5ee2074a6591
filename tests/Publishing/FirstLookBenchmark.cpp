// The first look after opening a meeting, each in a fresh process (nothing of the program's heap
// warm, as after a start): the first listing of every standing, and the first HTML publish of
// every qualifying standing. Meetings of 800 and 2,000 drivers (the full meeting's rounds and
// laps). Each iteration starts this program again; the time is the child's wall time of the one
// step, with its CPU time and minor page faults, and the child's peak resident memory once the
// meeting is loaded, listed and published.
#include "Model/Meeting.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "support/BenchmarkMeeting.h"
#include "support/FreshProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

void PublishAllStandings(const std::string& folder)
{
    MeetingPublisher& publisher = GetMeetingPublisher();
    for (uint8_t round = 0; round < BenchmarkMeeting::cQualifyingRounds; round++) {
        std::string page = folder + "standing" + std::to_string(round) + ".htm";
        publisher.OutputQualifyingRoundResults(OutputDestination(eHtmlFileOutput, page.c_str(), 1), round);
    }
}

// This program run again with "--first-look <meeting file> <drivers> list|publish": opens the
// meeting, then times the first listing of every standing (then publishes, untimed) or the first
// publish. Prints wall seconds, CPU seconds and minor faults of the timed step, and the peak MB.
int FirstLook(const char* file, unsigned drivers, const char* step)
{
    std::string folder = file;
    folder.resize(folder.rfind('/') + 1);
    ApplicationInfo::Get().SetDirectory(folder.c_str());
    Meeting& meeting = GetMeeting();
    meeting.Load(file);
    if (meeting.GetDriverCount() != drivers)
        return 1;
    if (std::strcmp(step, "list") == 0) {
        FreshProcess::Measure measure;
        size_t listed = ListAllStandings(meeting);
        measure.Print();
        benchmark::DoNotOptimize(listed);
        PublishAllStandings(folder);
    } else {
        FreshProcess::Measure measure;
        PublishAllStandings(folder);
        measure.Print();
    }
    std::printf("%.3f\n", FreshProcess::PeakResidentMB());
    return 0;
}

// The meetings of each size, saved once per process.
BenchmarkMeeting& MeetingOf(uint16_t drivers)
{
    static std::map<uint16_t, std::unique_ptr<BenchmarkMeeting>> meetings;
    std::unique_ptr<BenchmarkMeeting>& meeting = meetings[drivers];
    if (!meeting)
        meeting = std::make_unique<BenchmarkMeeting>(drivers);
    return *meeting;
}

void FirstLookInFreshProcess(benchmark::State& state, const char* step)
{
    const auto drivers = static_cast<uint16_t>(state.range(0));
    BenchmarkMeeting& full = MeetingOf(drivers);
    double peak = 0;
    FreshProcess::TimeRuns(state, {"--first-look", full.meetingFile, std::to_string(drivers), step},
                           "the fresh process did not open and show the meeting", [&peak](const char* rest) {
                               double peakMB = 0;
                               if (std::sscanf(rest, "%lf", &peakMB) != 1)
                                   return false;
                               peak = std::max(peak, peakMB);
                               return true;
                           });
    state.counters["peak_MB"] = peak;
}

void BM_FirstListingInFreshProcess(benchmark::State& state)
{
    FirstLookInFreshProcess(state, "list");
}
void BM_FirstPublishInFreshProcess(benchmark::State& state)
{
    FirstLookInFreshProcess(state, "publish");
}
BENCHMARK(BM_FirstListingInFreshProcess)
    ->Arg(800)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_FirstPublishInFreshProcess)
    ->Arg(800)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--first-look") == 0)
        return FirstLook(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), argv[4]);
    // "--write-meeting <drivers> <folder>": a meeting of that size and its archive kept in the
    // folder (full.kmt, club.kar), for a child run by hand or under a profiler.
    if (argc == 4 && std::strcmp(argv[1], "--write-meeting") == 0) {
        BenchmarkMeeting& full = MeetingOf(static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10)));
        const std::filesystem::path folder = argv[3];
        for (const std::string& file : {full.meetingFile, full.archiveFile}) {
            std::error_code error;
            std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), error.message().c_str());
                return 1;
            }
        }
        return 0;
    }
    return FreshProcess::RunBenchmarks(argc, argv);
}
