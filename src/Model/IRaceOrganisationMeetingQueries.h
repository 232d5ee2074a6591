#pragma once
// What the race table, its entries and the race sequencers ask of the meeting that owns them.
// The meeting implements it; look-ups raise the meeting's own exceptions.
#include <cstdint>
#include <string>

class ArchiveMember;
class Driver;
class RaceTableEntry;

class IRaceOrganisationMeetingQueries
{
public:
    virtual ~IRaceOrganisationMeetingQueries() = default;

    // The race table's race count.
    virtual uint8_t GetNoOfRaces() const = 0;
    // The race-table entry; race >= 20 raises InvalidValueException ("race", race + 1).
    virtual const RaceTableEntry* GetRace(uint8_t race) const = 0;
    // The first race 0..19 with that class group and final rank, 255 when none; group 255 or
    // >= 20 and rank 255 raise InvalidValueException.
    virtual uint8_t FindFinalRace(uint8_t classGroup, uint8_t finalRank) const = 0;
    // The race being run, 255 when none; never raises.
    virtual uint8_t GetCurrentRaceNo() const = 0;

    virtual uint8_t GetCurrentRoundType() const = 0;
    virtual uint8_t GetCurrentRoundCount() const = 0;
    virtual bool HasFinalRounds() const = 0;
    // Rounds of a round type (0 practice, 1 qualifying, 3 finals).
    virtual uint8_t GetRoundCount(uint8_t roundType) const = 0;

    virtual std::string GetRaceLabel(uint8_t race, uint8_t roundType) const = 0;
    virtual std::string GetFinalRaceLabel(uint8_t race, uint8_t leg, bool addLeg) const = 0;
    // For the current round type.
    virtual std::string GetRaceNameString(uint8_t race) const = 0;
    virtual std::string GetClassGroupName(uint8_t classGroup) const = 0;

    // A member that is not booked (or not in the archive) raises a KVTException.
    virtual Driver& GetDriver(uint16_t memberNo) = 0;
    virtual ArchiveMember& GetArchiveMember(uint16_t memberNo) = 0;
    // InvalidValueException ("class", c + 1) when no group holds the class.
    virtual uint8_t GetClassGroupOfClass(uint8_t classIndex) const = 0;
};
