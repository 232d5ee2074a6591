// A full meeting (20 classes, 1,000 drivers, 50 rounds of results with laps): loading, saving
// and computing every standing.
#include "Archive/Archive.h"
#include "Debugging/DiagnosticInfo.h"
#include "Model/Meeting.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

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
        archiveFile = folder.File("club.kar");
        archive.SaveToFile(archiveFile.c_str());
        meeting.SetArchiveFile(archiveFile.c_str());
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
        meetingFile = folder.File("full.kmt");
        meeting.SaveAs(meetingFile.c_str());
    }

    TempFolder folder;
    std::string archiveFile;
    std::string meetingFile;
};

FullMeeting& GetFullMeeting()
{
    static FullMeeting full;
    return full;
}

void BM_SaveMeeting(benchmark::State& state)
{
    FullMeeting& full = GetFullMeeting();
    std::string target = full.folder.File("saved.kmt");
    for (auto _ : state)
        GetMeeting().SaveAs(target.c_str());
}
BENCHMARK(BM_SaveMeeting)->Unit(benchmark::kMillisecond);

void BM_LoadMeeting(benchmark::State& state)
{
    FullMeeting& full = GetFullMeeting();
    for (auto _ : state)
        GetMeeting().Load(full.meetingFile.c_str());
    state.counters["drivers"] = static_cast<double>(GetMeeting().GetDriverCount());
}
BENCHMARK(BM_LoadMeeting)->Unit(benchmark::kMillisecond);

// Every round's standings lists of qualifying and finals, and each class's heat results.
void BM_AllStandings(benchmark::State& state)
{
    GetFullMeeting();
    Meeting& meeting = GetMeeting();
    for (auto _ : state) {
        size_t listed = 0;
        for (uint8_t round = 0; round < cQualifyingRounds; round++) {
            std::vector<DriverList> lists;
            meeting.GetRoundStandingsLists(eQualifyingRound, round, 0, lists);
            listed += lists.size();
        }
        for (uint8_t leg = 0; leg < cFinalRounds; leg++) {
            std::vector<DriverList> lists;
            meeting.GetRoundStandingsLists(eFinalRound, leg, 0, lists);
            listed += lists.size();
        }
        for (uint8_t race = 0; race < 20; race++) {
            for (uint8_t round = 0; round < cQualifyingRounds; round++) {
                std::vector<Driver*> drivers;
                meeting.GetSortedDrivers(eResultTypeQualifyingHeat, drivers, race, round, 255, 255);
                listed += drivers.size();
            }
        }
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_AllStandings)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
