/*
 * Builds the running order of finals from the race table and stores it as nested blocks. The
 * sequence block holds entry blocks, and an entry block holds two id blocks, each with its own
 * size in front. Load hands the size returned by each inner block to AddConsumed, so the outer
 * block keeps count of what was read through the same reader.
 */
#include "Model/RaceSequence.h"

#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/RaceTableEntry.h"

namespace {
constexpr uint8_t cFinalRoundType = 3;
}

void ScheduledRaceSequenceRaceId::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    RaceSequenceRaceId::Save(writer);
    m_marshalsFrom.Save(writer);
}

uint32_t ScheduledRaceSequenceRaceId::Load(BinaryReader& reader)
{
    // The true marks a stored size that counts its own four bytes: 4 + 7 + 7 makes the 18 that
    // Save writes.
    BlockReader block(reader, true);
    if (block.CanRead())
        block.AddConsumed(RaceSequenceRaceId::Load(reader));
    if (block.CanRead())
        block.AddConsumed(m_marshalsFrom.Load(reader));
    return block.Finish();
}

const ScheduledRaceSequenceRaceId& RaceSequence::GetEntry(uint32_t n) const
{
    if (n >= m_entries.size())
        throw InvalidRaceException(static_cast<uint8_t>(n));
    return m_entries[n];
}

void RaceSequence::SetToAllFinals(const IRaceOrganisationMeetingQueries& meeting)
{
    Clear();
    // The old entries are gone by now, so a meeting without finals ends with an empty sequence.
    if (!meeting.HasFinalRounds())
        return;
    uint8_t legs = meeting.GetRoundCount(cFinalRoundType);
    uint8_t races = meeting.GetNoOfRaces();
    for (uint8_t leg = 0; leg < legs; ++leg) {
        for (uint8_t raceNo = 0; raceNo < races; ++raceNo) {
            const RaceTableEntry* race = meeting.GetRace(raceNo);
            if (!race || race->GetClassGroup() == RaceTableEntry::cNone)
                continue;
            ScheduledRaceSequenceRaceId entry(race->GetClassGroup(), race->GetFinalRank(), leg);
            // Two races of one class group and final rank share an id; a second entry with it
            // would send the sequence back to the first one for ever. Validation names the
            // race left out.
            bool known = false;
            // The id includes the leg, so the same final in another leg is no duplicate. The
            // marshalling race is not compared. Of two races with one id, the earlier in the table
            // stays.
            for (const auto& other : m_entries)
                known = known || other.GetRace() == entry.GetRace();
            if (!known)
                AddRace(entry);
        }
    }
}

uint32_t RaceSequence::GetSaveSize() const
{
    // The 8 is the size field plus the count: three entries give 8 + 54 = 62.
    return 8 + ScheduledRaceSequenceRaceId::GetSaveSize() * GetCount();
}

void RaceSequence::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU32(GetCount());
    for (const auto& entry : m_entries)
        entry.Save(writer);
}

uint32_t RaceSequence::Load(BinaryReader& reader)
{
    Clear();
    BlockReader block(reader, true);
    uint32_t count = 0;
    if (block.Read(count)) {
        for (uint32_t n = 0; n < count; ++n) {
            ScheduledRaceSequenceRaceId entry;
            block.AddConsumed(entry.Load(reader));
            AddRace(entry);
        }
    }
    return block.Finish();
}
