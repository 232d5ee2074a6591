// Publishing every standing of a full meeting (20 classes, 1,000 drivers, 45 qualifying rounds of
// 12 laps, the meeting of the meeting-file benchmark) as HTML and as CSV pages: once through the
// publisher (ranking, formatting, writing and syncing each page), once from lists ranked
// beforehand (formatting and writing only).
#include "Archive/Archive.h"
#include "Debugging/DiagnosticInfo.h"
#include "Model/Meeting.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/ResultsOutput.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr uint16_t cDrivers = 1000;
constexpr uint8_t cQualifyingRounds = 45;
constexpr uint8_t cFinalRounds = 5;
constexpr uint16_t cLaps = 12;

struct FullMeeting
{
    FullMeeting()
    {
        ApplicationInfo::Get().SetDirectory(folder.Path().c_str());
        Meeting& meeting = GetMeeting();
        meeting.NewMeeting(false);
        Archive& archive = GetArchive();
        archive.New();
        for (uint8_t c = 0; c < 20; c++)
            archive.GetClass(c).SetName(("Class " + std::to_string(c + 1)).c_str());
        for (uint16_t m = 1; m <= cDrivers; m++)
            archive.AddMember(
                ArchiveMember(m, ("Driver " + std::to_string(m)).c_str(), (m - 1) % 20, 255, 50, 255, 255, 0, 0, 0),
                true);
        std::string archiveFile = folder.File("club.kar");
        archive.SaveToFile(archiveFile.c_str());
        meeting.SetArchiveFile(archiveFile.c_str());
        meeting.SetDescription("Benchmark Meeting");
        meeting.SetQualifyingRounds(cQualifyingRounds);
        meeting.SetQualifyingType(eSortOnPoints);
        meeting.SetQualifyingCountRounds(40);
        meeting.SetFinalRounds(cFinalRounds);
        meeting.SetFinalCountRounds(3);
        for (uint16_t m = 1; m <= cDrivers; m++) {
            // One race per class: 50 drivers in each of 20 races.
            uint8_t race = static_cast<uint8_t>((m - 1) % 20);
            uint8_t slot = static_cast<uint8_t>((m - 1) / 20);
            Driver& driver = meeting.AddDriver(Driver(static_cast<int16_t>(m), true, race, slot, 0));
            for (uint8_t round = 0; round < cQualifyingRounds + cFinalRounds; round++) {
                LapTimeList laps;
                uint32_t total = 0;
                for (uint16_t lap = 0; lap < cLaps; lap++) {
                    uint32_t time = 2000 + (m * 7 + round * 13 + lap * 3) % 400;
                    laps.emplace_back(time, 1);
                    total += time;
                }
                driver.GetRaceResult(round).Set(total, cLaps, 2000, laps);
            }
        }
    }

    // ZORVEL_PUBLISH_PAGES names a folder that keeps the pages, to compare two builds' bytes.
    std::string Page(OutputType type, uint8_t round) const
    {
        const char* keep = std::getenv("ZORVEL_PUBLISH_PAGES");
        std::string name = "standing" + std::to_string(round) + (type == eHtmlFileOutput ? ".htm" : ".csv");
        return keep && *keep ? std::string(keep) + "/" + name : folder.File(name);
    }

    // The bytes of every page, counted after a run.
    double PageBytes(OutputType type) const
    {
        double bytes = 0;
        for (uint8_t round = 0; round < cQualifyingRounds; round++) {
            struct stat st;
            if (::stat(Page(type, round).c_str(), &st) == 0)
                bytes += static_cast<double>(st.st_size);
        }
        return bytes;
    }

    TempFolder folder;
};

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

FullMeeting& GetFullMeeting()
{
    static FullMeeting full;
    return full;
}

void PublishStandings(benchmark::State& state, OutputType type)
{
    FullMeeting& full = GetFullMeeting();
    MeetingPublisher& publisher = GetMeetingPublisher();
    CpuTimes start;
    for (auto _ : state)
        for (uint8_t round = 0; round < cQualifyingRounds; round++)
            publisher.OutputQualifyingRoundResults(OutputDestination(type, full.Page(type, round).c_str(), 1), round);
    CountCpu(state, start);
    state.counters["pages"] = cQualifyingRounds;
    state.counters["MB"] = full.PageBytes(type) / 1e6;
}

// The same pages from standings ranked once, before the clock starts.
void WriteRankedStandings(benchmark::State& state, OutputType type)
{
    FullMeeting& full = GetFullMeeting();
    Meeting& meeting = GetMeeting();
    std::vector<std::vector<DriverList>> standings(cQualifyingRounds);
    for (uint8_t round = 0; round < cQualifyingRounds; round++)
        meeting.GetRoundStandingsLists(eQualifyingRound, round, 0, standings[round]);
    ResultsOutput& output = GetProgramResultsOutput();
    CpuTimes start;
    for (auto _ : state)
        for (uint8_t round = 0; round < cQualifyingRounds; round++)
            output.OutputQualifyingOverall(OutputDestination(type, full.Page(type, round).c_str(), 1),
                                           MakeListPointers(standings[round]),
                                           meeting.GetOverallRoundNo(eQualifyingRound, round), false);
    CountCpu(state, start);
    state.counters["pages"] = cQualifyingRounds;
    state.counters["MB"] = full.PageBytes(type) / 1e6;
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
