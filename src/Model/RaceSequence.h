#pragma once
// The official's order of finals: each entry is one leg of one final, optionally naming the
// race whose drivers marshal it.
#include "Model/RaceSequenceRaceId.h"

#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class IRaceOrganisationMeetingQueries;

// A race of the sequence and the race that marshals it (all 255 when none is named).
class ScheduledRaceSequenceRaceId : public RaceSequenceRaceId
{
public:
    ScheduledRaceSequenceRaceId() = default;
    ScheduledRaceSequenceRaceId(uint8_t classGroup, uint8_t finalRank, uint8_t leg)
        : RaceSequenceRaceId(classGroup, finalRank, leg)
    {
    }

    const RaceSequenceRaceId& GetRace() const { return *this; }
    const RaceSequenceRaceId& GetMarshalsFrom() const { return m_marshalsFrom; }
    void SetMarshalsFrom(const RaceSequenceRaceId& race) { m_marshalsFrom = race; }

    // Block: u32 size 18 (counting itself), the race id block, the marshals-from id block.
    static uint32_t GetSaveSize() { return 18; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    RaceSequenceRaceId m_marshalsFrom;
};

class RaceSequence
{
public:
    virtual ~RaceSequence() = default;

    void Clear() { m_entries.clear(); }
    void AddRace(const ScheduledRaceSequenceRaceId& entry) { m_entries.push_back(entry); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // InvalidRaceException with n when n is not below the count.
    const ScheduledRaceSequenceRaceId& GetEntry(uint32_t n) const;
    // Every final with a class group, all first legs in table order, then all second legs...
    void SetToAllFinals(const IRaceOrganisationMeetingQueries& meeting);

    // Block: u32 size 8 + 18 n (counting itself), u32 entry count n, the n entry blocks.
    virtual uint32_t GetSaveSize() const;
    virtual void Save(BinaryWriter& writer) const;
    // Clears first; a failed load keeps the entries read before the failure.
    virtual uint32_t Load(BinaryReader& reader);

private:
    std::vector<ScheduledRaceSequenceRaceId> m_entries;
};
