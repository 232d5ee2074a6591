/*
 * Walks an ordered list of races and ties its entries to the race table that the meeting object
 * answers for. The walking methods find an entry by its full race id and step from its index,
 * while the table is searched by class group and final rank alone, so several rounds of one final
 * resolve to the same race number. Failed lookups raise a KVTException with one shared code.
 * Validate checks that list and table agree; GetListing depends on that agreement, since it throws
 * on an entry the table lacks.
 */
#include "Model/DetailedRaceSequencer.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/RaceTableEntry.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr uint8_t cSequencedRaceNotFoundCode = 77;
constexpr uint8_t cFinalRoundType = 3;
}

uint32_t DetailedRaceSequencer::FindEntry(const RaceSequenceRaceId& race) const
{
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n) {
        if (m_sequence.GetEntry(n).GetRace() == race)
            return n;
    }
    throw KVTException(cSequencedRaceNotFoundCode);
}

// Passes the round through unchecked. GetNextRace builds its end marker here, so stepping past the
// last entry raises code 77 if the meeting returns no race 0.
RaceSequenceRaceId DetailedRaceSequencer::GetRaceOfTable(uint8_t raceNo, uint8_t round) const
{
    const RaceTableEntry* entry = m_meeting.GetRace(raceNo);
    if (!entry)
        throw KVTException(cSequencedRaceNotFoundCode);
    return RaceSequenceRaceId(entry->GetClassGroup(), entry->GetFinalRank(), round);
}

uint8_t DetailedRaceSequencer::GetRaceNo(const RaceSequenceRaceId& race) const
{
    uint8_t raceNo = m_meeting.FindFinalRace(race.GetClassGroup(), race.GetFinalRank());
    if (raceNo == RaceSequenceRaceId::cNone)
        throw KVTException(cSequencedRaceNotFoundCode);
    return raceNo;
}

// Lets Validate collect numbers without a throw; 255 is therefore not usable as a race number.
uint8_t DetailedRaceSequencer::FindRaceNo(const RaceSequenceRaceId& race) const
{
    try {
        return GetRaceNo(race);
    } catch (const KVTException&) {
        return RaceSequenceRaceId::cNone;
    }
}

RaceSequenceRaceId DetailedRaceSequencer::GetFirstRace()
{
    if (m_sequence.GetCount() == 0)
        throw KVTException(cSequencedRaceNotFoundCode);
    return m_sequence.GetEntry(0).GetRace();
}

RaceSequenceRaceId DetailedRaceSequencer::GetNextRace(const RaceSequenceRaceId& race)
{
    // The first match decides, so ids must be unique for the walk to reach the end: in A, B, A, C
    // the step after the second A is B again.
    uint32_t n = FindEntry(race);
    if (n + 1 == m_sequence.GetCount())
        return GetRaceOfTable(0, m_meeting.GetCurrentRoundCount());
    return m_sequence.GetEntry(n + 1).GetRace();
}

// Looks from the current race's entry to the end for a round not above leg, and the current entry
// itself counts. With rounds 1, 1, 2 and leg 1, the second entry as current gives false and the
// third gives true. A race the sequence does not hold also gives true, because no entry is then
// tested.
bool DetailedRaceSequencer::IsRoundComplete(uint8_t leg, const RaceSequenceRaceId& currentRace)
{
    bool found = false;
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n) {
        const RaceSequenceRaceId& entry = m_sequence.GetEntry(n).GetRace();
        found = found || entry == currentRace;
        if (found && entry.GetRound() <= leg)
            return false;
    }
    return true;
}

RaceSequenceRaceId DetailedRaceSequencer::GetMarshalRace(const RaceSequenceRaceId& race)
{
    uint32_t n = FindEntry(race);
    const ScheduledRaceSequenceRaceId& entry = m_sequence.GetEntry(n);
    if (entry.GetMarshalsFrom().IsValid())
        return entry.GetMarshalsFrom();
    // The first entry wraps to the last, so a sequence of one race without a marshal source names
    // itself.
    uint32_t previous = n == 0 ? m_sequence.GetCount() - 1 : n - 1;
    return m_sequence.GetEntry(previous).GetRace();
}

void DetailedRaceSequencer::GetListing(RaceSequenceListing& listing)
{
    // One entry with a round other than 0 marks the whole final as multi-leg, so this pass must
    // finish before the first label is made.
    std::set<std::pair<uint8_t, uint8_t>> multiLeg;
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n) {
        const RaceSequenceRaceId& race = m_sequence.GetEntry(n).GetRace();
        if (race.GetRound() != 0)
            multiLeg.insert({race.GetClassGroup(), race.GetFinalRank()});
    }
    uint8_t roundType = m_meeting.GetCurrentRoundType();
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n) {
        const ScheduledRaceSequenceRaceId& entry = m_sequence.GetEntry(n);
        const RaceSequenceRaceId& race = entry.GetRace();
        // Throws for an entry without a table race; lines added before it stay in the listing.
        uint8_t raceNo = GetRaceNo(race);
        RaceSequenceListingRace line(race);
        std::string raceText;
        if (roundType == cFinalRoundType) {
            bool addLeg = multiLeg.count({race.GetClassGroup(), race.GetFinalRank()}) != 0;
            raceText = m_meeting.GetFinalRaceLabel(raceNo, race.GetRound(), addLeg);
        } else {
            raceText = m_meeting.GetRaceLabel(raceNo, roundType);
        }
        SafeStringCopy(line.raceText, raceText.c_str(), sizeof(line.raceText));
        if (entry.GetMarshalsFrom().IsValid()) {
            // A marshal source missing from the table costs just this text, whereas the entry's
            // own race above must resolve.
            try {
                const RaceTableEntry* marshals = m_meeting.GetRace(GetRaceNo(entry.GetMarshalsFrom()));
                if (marshals && marshals->GetClassGroup() != RaceTableEntry::cNone) {
                    std::snprintf(line.marshalText, sizeof(line.marshalText), "~ Marshals from : %s %c",
                                  m_meeting.GetClassGroupName(marshals->GetClassGroup()).c_str(),
                                  marshals->GetFinalLetter());
                }
            } catch (const KVTException&) {
                line.marshalText[0] = 0;
            }
        }
        listing.push_back(line);
    }
}

void DetailedRaceSequencer::Validate()
{
    // Comes first so that an unknown entry raises code 77 before any unscheduled races are
    // gathered.
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n)
        GetRaceNo(m_sequence.GetEntry(n).GetRace());
    // Keyed by race number, so the legs of one final fold into a single item and one leg is enough
    // to count as scheduled.
    std::set<uint8_t> scheduled;
    for (uint32_t n = 0; n < m_sequence.GetCount(); ++n) {
        uint8_t raceNo = FindRaceNo(m_sequence.GetEntry(n).GetRace());
        if (raceNo != RaceSequenceRaceId::cNone)
            scheduled.insert(raceNo);
    }
    std::vector<std::string> missing;
    uint8_t count = m_meeting.GetNoOfRaces();
    for (uint8_t raceNo = 0; raceNo < count; ++raceNo) {
        if (scheduled.count(raceNo) == 0)
            missing.push_back(m_meeting.GetRaceNameString(raceNo));
    }
    if (missing.empty())
        return;
    // Made only when raised: the exception records itself when constructed.
    RacesNotInSequenceException exception;
    for (const auto& race : missing)
        exception.AddRace(race);
    throw exception;
}

void DetailedRaceSequencer::Save(BinaryWriter& writer)
{
    writer.WriteU32(GetSaveSize());
    m_sequence.Save(writer);
}

uint32_t DetailedRaceSequencer::Load(BinaryReader& reader)
{
    // The sequence reads from the reader directly, so its byte count has to be passed to the block
    // before Finish.
    BlockReader block(reader, true);
    // A block holding no sequence must not take the next block's bytes for one.
    if (block.CanRead())
        block.AddConsumed(m_sequence.Load(reader));
    return block.Finish();
}
