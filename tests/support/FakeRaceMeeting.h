#pragma once
// An in-memory meeting for the race organisation tests: a real race table, booked drivers and
// archive members by number, class-to-group map, round counts and plain race texts.
#include "Archive/ArchiveMember.h"
#include "Model/Driver.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/RaceTable.h"

#include <map>
#include <string>

class FakeRaceMeeting : public IRaceOrganisationMeetingQueries
{
public:
    FakeRaceMeeting();

    // Makes race n hold the group and rank with one car (member 100 + n) so it counts.
    void AddRace(uint8_t race, uint8_t classGroup, uint8_t finalRank);
    // Books a member of a class; returns the driver.
    Driver& Book(uint16_t member, uint8_t classIndex, uint8_t race, uint8_t slot);

    uint8_t GetNoOfRaces() const override { return table.GetRaceCount(); }
    const RaceTableEntry* GetRace(uint8_t race) const override;
    uint8_t FindFinalRace(uint8_t classGroup, uint8_t finalRank) const override;
    uint8_t GetCurrentRaceNo() const override { return currentRace; }
    uint8_t GetCurrentRoundType() const override { return roundType; }
    uint8_t GetCurrentRoundCount() const override { return GetRoundCount(roundType); }
    bool HasFinalRounds() const override { return GetRoundCount(3) > 0; }
    uint8_t GetRoundCount(uint8_t type) const override;
    std::string GetRaceLabel(uint8_t race, uint8_t type) const override;
    std::string GetFinalRaceLabel(uint8_t race, uint8_t leg, bool addLeg) const override;
    std::string GetRaceNameString(uint8_t race) const override;
    std::string GetClassGroupName(uint8_t classGroup) const override;
    Driver& GetDriver(uint16_t member) override;
    ArchiveMember& GetArchiveMember(uint16_t member) override;
    uint8_t GetClassGroupOfClass(uint8_t classIndex) const override;

    RaceTable table;
    std::map<uint16_t, Driver> drivers;
    std::map<uint16_t, ArchiveMember> members;
    std::map<uint8_t, uint8_t> groupOfClass;
    uint8_t currentRace = 255;
    uint8_t roundType = 0;
    uint8_t practiceRounds = 0;
    uint8_t qualifyingRounds = 0;
    uint8_t finalRounds = 0;
};
