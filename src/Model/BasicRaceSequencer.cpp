/*
 * Steps through the race table by position: an id is turned back into a table index, the index is
 * moved by one, and the new index is made into an id again. The table is read through the meeting
 * on each call and no position is kept here. The round is part of the id and goes up by one when a
 * step leaves the last race. A race that the table does not hold ends in code 77.
 */
#include "Model/BasicRaceSequencer.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/RaceTableEntry.h"

namespace {
constexpr uint8_t cSequencedRaceNotFoundCode = 77;
}

RaceSequenceRaceId BasicRaceSequencer::MakeId(uint8_t raceNo, uint8_t round) const
{
    const RaceTableEntry* entry = m_meeting.GetRace(raceNo);
    if (!entry)
        throw KVTException(cSequencedRaceNotFoundCode);
    return RaceSequenceRaceId(entry->GetClassGroup(), entry->GetFinalRank(), round);
}

uint8_t BasicRaceSequencer::FindRaceNo(const RaceSequenceRaceId& race) const
{
    // Two races of one class group and final rank share an id. The race being run is the one
    // asked about in that case; taking the first match instead would send the meeting back
    // to the earlier race and never reach the races after the later one.
    uint8_t current = m_meeting.GetCurrentRaceNo();
    // The current number is checked against the table size first, so a number past the end falls
    // through to the search below.
    if (race.IsValid() && current < m_meeting.GetNoOfRaces()) {
        const RaceTableEntry* entry = m_meeting.GetRace(current);
        if (entry && entry->GetClassGroup() == race.GetClassGroup() && entry->GetFinalRank() == race.GetFinalRank())
            return current;
    }
    uint8_t raceNo = m_meeting.FindFinalRace(race.GetClassGroup(), race.GetFinalRank());
    if (raceNo == RaceSequenceRaceId::cNone)
        throw KVTException(cSequencedRaceNotFoundCode);
    return raceNo;
}

RaceSequenceRaceId BasicRaceSequencer::GetFirstRace()
{
    if (m_meeting.GetNoOfRaces() == 0)
        throw KVTException(cSequencedRaceNotFoundCode);
    return MakeId(0, 0);
}

RaceSequenceRaceId BasicRaceSequencer::GetNextRace(const RaceSequenceRaceId& race)
{
    uint8_t raceNo = FindRaceNo(race);
    // With 5 races, index 4 in round 2 leads to index 0 in round 3, and index 3 leads to index 4
    // in round 2.
    if (raceNo + 1 == m_meeting.GetNoOfRaces())
        return MakeId(0, static_cast<uint8_t>(race.GetRound() + 1));
    return MakeId(static_cast<uint8_t>(raceNo + 1), race.GetRound());
}

bool BasicRaceSequencer::IsRoundComplete(uint8_t round, const RaceSequenceRaceId& currentRace)
{
    return round < currentRace.GetRound();
}

RaceSequenceRaceId BasicRaceSequencer::GetMarshalRace(const RaceSequenceRaceId& race)
{
    uint8_t raceNo = FindRaceNo(race);
    // The round stays that of the race asked about: with 5 races, index 0 is marshalled by index 4
    // under the same round number.
    uint8_t marshalNo = raceNo == 0 ? static_cast<uint8_t>(m_meeting.GetNoOfRaces() - 1) : raceNo - 1;
    return MakeId(marshalNo, race.GetRound());
}

void BasicRaceSequencer::GetListing(RaceSequenceListing& listing)
{
    uint8_t roundType = m_meeting.GetCurrentRoundType();
    uint8_t count = m_meeting.GetNoOfRaces();
    for (uint8_t raceNo = 0; raceNo < count; ++raceNo) {
        RaceSequenceListingRace line(MakeId(raceNo, 0));
        SafeStringCopy(line.raceText, m_meeting.GetRaceLabel(raceNo, roundType).c_str(), sizeof(line.raceText));
        listing.push_back(line);
    }
}

void BasicRaceSequencer::Save(BinaryWriter& writer)
{
    // Nothing follows the size, yet it is 4: this count includes its own four bytes.
    writer.WriteU32(GetSaveSize());
}

uint32_t BasicRaceSequencer::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    return block.Finish();
}
