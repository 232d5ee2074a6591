#pragma once
// The order in which a meeting runs its races: first race, next race, end of a round, who
// marshals a race, a listing of the order, and the sequencer's own file block. Races are
// named by RaceSequenceRaceId.
#include "Model/RaceSequenceRaceId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;

// One line of a race listing: the race, its caption and who marshals it.
struct RaceSequenceListingRace
{
    static constexpr size_t cTextSize = 100;

    explicit RaceSequenceListingRace(const RaceSequenceRaceId& raceId) : race(raceId) {}

    RaceSequenceRaceId race;
    char raceText[cTextSize] = {};
    char marshalText[cTextSize] = {};
};

using RaceSequenceListing = std::vector<RaceSequenceListingRace>;

class IRaceSequencer
{
public:
    virtual ~IRaceSequencer() = default;

    virtual RaceSequenceRaceId GetFirstRace() = 0;
    virtual RaceSequenceRaceId GetNextRace(const RaceSequenceRaceId& race) = 0;
    virtual bool IsRoundComplete(uint8_t round, const RaceSequenceRaceId& currentRace) = 0;
    virtual RaceSequenceRaceId GetMarshalRace(const RaceSequenceRaceId& race) = 0;
    // Appends to the caller's listing.
    virtual void GetListing(RaceSequenceListing& listing) = 0;
    // Whether each round starts again at the first race.
    virtual bool HasRoundBreaks() = 0;
    // Raises when the sequence cannot run the meeting.
    virtual void Validate() = 0;
    virtual uint32_t GetSaveSize() = 0;
    virtual void Save(BinaryWriter& writer) = 0;
    // Returns the stored block size.
    virtual uint32_t Load(BinaryReader& reader) = 0;
};
