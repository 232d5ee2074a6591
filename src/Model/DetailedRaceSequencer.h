#pragma once
// Runs the finals in the order of the official's final sequence, one leg of one final per
// entry. Entries are found by race id (all three bytes), searching from the first.
#include "Model/IRaceSequencer.h"
#include "Model/RaceSequence.h"

class IRaceOrganisationMeetingQueries;

class DetailedRaceSequencer : public IRaceSequencer
{
public:
    explicit DetailedRaceSequencer(IRaceOrganisationMeetingQueries& meeting) : m_meeting(meeting) {}

    RaceSequence& GetSequence() { return m_sequence; }
    const RaceSequence& GetSequence() const { return m_sequence; }

    // Code 77 for an empty sequence.
    RaceSequenceRaceId GetFirstRace() override;
    // After the last entry: race 0 with the round count of the current round type, a round
    // that does not exist. Code 77 when the sequence does not hold the race.
    RaceSequenceRaceId GetNextRace(const RaceSequenceRaceId& race) override;
    bool IsRoundComplete(uint8_t leg, const RaceSequenceRaceId& currentRace) override;
    RaceSequenceRaceId GetMarshalRace(const RaceSequenceRaceId& race) override;
    void GetListing(RaceSequenceListing& listing) override;
    bool HasRoundBreaks() override { return false; }
    // Code 77 for an entry the race table does not hold; RacesNotInSequenceException naming
    // the races of the table that no entry runs.
    void Validate() override;
    // Block: u32 size (4 + the sequence block's size), the sequence block.
    uint32_t GetSaveSize() override { return 4 + m_sequence.GetSaveSize(); }
    void Save(BinaryWriter& writer) override;
    uint32_t Load(BinaryReader& reader) override;

private:
    // The index of the first entry equal to the race; code 77 when none is.
    uint32_t FindEntry(const RaceSequenceRaceId& race) const;
    RaceSequenceRaceId GetRaceOfTable(uint8_t raceNo, uint8_t round) const;
    // The race-table number of the id's race; code 77 when the table has none.
    uint8_t GetRaceNo(const RaceSequenceRaceId& race) const;
    // As GetRaceNo, 255 in place of any exception.
    uint8_t FindRaceNo(const RaceSequenceRaceId& race) const;

    IRaceOrganisationMeetingQueries& m_meeting;
    RaceSequence m_sequence;
};
