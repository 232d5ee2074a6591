#pragma once
// Runs the races of the race table in table order, round after round; the first race of a
// round is marshalled by the last race of the table. Holds no data of its own.
#include "Model/IRaceSequencer.h"

class IRaceOrganisationMeetingQueries;

class BasicRaceSequencer : public IRaceSequencer
{
public:
    explicit BasicRaceSequencer(IRaceOrganisationMeetingQueries& meeting) : m_meeting(meeting) {}

    // Code 77 for an empty table.
    RaceSequenceRaceId GetFirstRace() override;
    // Code 77 when the table does not hold the race.
    RaceSequenceRaceId GetNextRace(const RaceSequenceRaceId& race) override;
    bool IsRoundComplete(uint8_t round, const RaceSequenceRaceId& currentRace) override;
    RaceSequenceRaceId GetMarshalRace(const RaceSequenceRaceId& race) override;
    void GetListing(RaceSequenceListing& listing) override;
    bool HasRoundBreaks() override { return true; }
    void Validate() override {}
    // Block: the u32 size 4 and nothing else.
    uint32_t GetSaveSize() override { return 4; }
    void Save(BinaryWriter& writer) override;
    uint32_t Load(BinaryReader& reader) override;

private:
    uint8_t FindRaceNo(const RaceSequenceRaceId& race) const;
    RaceSequenceRaceId MakeId(uint8_t raceNo, uint8_t round) const;

    IRaceOrganisationMeetingQueries& m_meeting;
};
