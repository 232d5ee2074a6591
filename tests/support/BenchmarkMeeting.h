#pragma once
// The benchmarks' full meeting: 20 classes, 1,000 drivers (or as many as asked) in 20 races, 45
// qualifying rounds and 5 final legs, every result 12 laps. Built into the program's meeting and
// archive, both saved in a scratch folder; GetBenchmarkMeeting builds the 1,000 once per process.
#include "Archive/Archive.h"
#include "Debugging/DiagnosticInfo.h"
#include "Model/Meeting.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

struct BenchmarkMeeting
{
    static constexpr uint16_t cDrivers = 1000;
    static constexpr uint8_t cQualifyingRounds = 45;
    static constexpr uint8_t cFinalRounds = 5;
    static constexpr uint16_t cLaps = 12;

    explicit BenchmarkMeeting(uint16_t driverCount = cDrivers) : drivers(driverCount)
    {
        ApplicationInfo::Get().SetDirectory(folder.Path().c_str());
        Meeting& meeting = GetMeeting();
        meeting.NewMeeting(false);
        Archive& archive = GetArchive();
        archive.New();
        for (uint8_t c = 0; c < 20; c++)
            archive.GetClass(c).SetName(("Class " + std::to_string(c + 1)).c_str());
        for (uint16_t m = 1; m <= drivers; m++)
            archive.AddMember(
                ArchiveMember(m, ("Driver " + std::to_string(m)).c_str(), (m - 1) % 20, 255, 50, 255, 255, 0, 0, 0),
                true);
        archiveFile = folder.File("club.kar");
        archive.SaveToFile(archiveFile.c_str());
        meeting.SetArchiveFile(archiveFile.c_str());
        meeting.SetDescription("Benchmark Meeting");
        meeting.SetQualifyingRounds(cQualifyingRounds);
        meeting.SetQualifyingType(eSortOnPoints);
        meeting.SetQualifyingCountRounds(40);
        meeting.SetFinalRounds(cFinalRounds);
        meeting.SetFinalCountRounds(3);
        for (uint16_t m = 1; m <= drivers; m++) {
            // One race per class: a twentieth of the drivers in each of 20 races.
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

    uint16_t drivers;
    TempFolder folder;
    std::string archiveFile;
    std::string meetingFile;
};

// Every round's standings lists of qualifying and finals, and each class's heat results: the
// number of drivers listed.
inline size_t ListAllStandings(Meeting& meeting)
{
    size_t listed = 0;
    for (uint8_t round = 0; round < BenchmarkMeeting::cQualifyingRounds; round++) {
        std::vector<DriverList> lists;
        meeting.GetRoundStandingsLists(eQualifyingRound, round, 0, lists);
        listed += lists.size();
    }
    for (uint8_t leg = 0; leg < BenchmarkMeeting::cFinalRounds; leg++) {
        std::vector<DriverList> lists;
        meeting.GetRoundStandingsLists(eFinalRound, leg, 0, lists);
        listed += lists.size();
    }
    for (uint8_t race = 0; race < 20; race++) {
        for (uint8_t round = 0; round < BenchmarkMeeting::cQualifyingRounds; round++) {
            std::vector<Driver*> drivers;
            meeting.GetSortedDrivers(eResultTypeQualifyingHeat, drivers, race, round, 255, 255);
            listed += drivers.size();
        }
    }
    return listed;
}

inline BenchmarkMeeting& GetBenchmarkMeeting()
{
    static BenchmarkMeeting full;
    return full;
}
