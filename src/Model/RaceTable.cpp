/*
 * Manages a fixed array of race entries, the count of those in use and which one is current.
 * Changes made to an entry come back through the callback installed here and go on to the table's
 * own callback. The count is one past the highest race in use, so gaps are included: adding a
 * driver can only raise it, while removing and reordering recount from the cars. Making a race
 * current locks its entry, and the entry then refuses changes until it is unlocked.
 */
#include "Model/RaceTable.h"

#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"
#include "Model/IRaceOrganisationMeetingQueries.h"

#include <algorithm>

namespace {
constexpr uint8_t cRaceLockedCode = 28;
}

RaceTable::RaceTable(IRaceOrganisationMeetingQueries* meeting)
{
    SetMeetingQueries(meeting);
    Clear();
    InstallEntryCallbacks();
    // Turned on last, so that setting up the table passes on no notices.
    m_notify = true;
}

void RaceTable::SetMeetingQueries(IRaceOrganisationMeetingQueries* meeting)
{
    m_meeting = meeting;
    for (auto& race : m_races)
        race.SetMeetingQueries(meeting);
}

void RaceTable::InstallEntryCallbacks()
{
    for (auto& race : m_races)
        race.SetChangeCallback([this](uint8_t what) { Notify(what); });
}

void RaceTable::Notify(uint8_t what) const
{
    if (m_notify && m_callback)
        m_callback(what);
}

void RaceTable::TestRace(uint8_t race)
{
    if (race >= cMaxRaces)
        throw InvalidRaceException(cMaxRaces);
}

RaceTableEntry RaceTable::GetRace(uint8_t race) const
{
    if (race >= cMaxRaces)
        throw InvalidValueException("race number", race);
    RaceTableEntry copy = m_races[race];
    copy.SetChangeCallback(nullptr);
    return copy;
}

RaceTableEntry& RaceTable::GetEntry(uint8_t race)
{
    TestRace(race);
    return m_races[race];
}

const RaceTableEntry& RaceTable::GetEntry(uint8_t race) const
{
    TestRace(race);
    return m_races[race];
}

uint16_t RaceTable::GetCarAt(uint8_t race, uint8_t slot) const
{
    TestRace(race);
    return m_races[race].GetCarAt(slot);
}

void RaceTable::Clear()
{
    // Each entry's Clear already sends a notice through the table, so with the one below a full
    // clear gives 21.
    for (auto& race : m_races)
        race.Clear();
    m_raceCount = 0;
    Notify(0);
}

uint8_t RaceTable::CountRaces() const
{
    // Searches from the top, so empty races in between are counted: cars in races 0 and 4 give 5.
    // The index is an int because an unsigned one would never drop below 0 and end the loop.
    for (int race = cMaxRaces - 1; race >= 0; --race) {
        if (m_races[race].GetCarCount() > 0)
            return static_cast<uint8_t>(race + 1);
    }
    return 0;
}

uint8_t RaceTable::GetFreeFinalRank(uint8_t classGroup) const
{
    // Fills gaps first: a group that uses ranks 0, 1 and 3 gets 2.
    for (uint8_t rank = 0; rank < cMaxRaces; ++rank) {
        bool used = std::any_of(std::begin(m_races), std::end(m_races), [&](const RaceTableEntry& race) {
            return race.GetClassGroup() == classGroup && race.GetFinalRank() == rank;
        });
        if (!used)
            return rank;
    }
    return cNone;
}

void RaceTable::PlaceDriver(const Driver& driver)
{
    uint8_t race = driver.GetRace();
    if (race >= cMaxRaces || driver.GetCarNo() >= RaceTableEntry::cSlotCount)
        return;
    // Unlike AddDriver, this leaves class group and final rank alone and sends no notice, which
    // suits putting drivers back after a load has restored both values.
    m_races[race].PutDriver(driver);
    m_raceCount = std::max<uint8_t>(race + 1, m_raceCount);
}

void RaceTable::AddDriver(const Driver& driver)
{
    uint8_t race = driver.GetRace();
    if (race >= cMaxRaces || driver.GetCarNo() >= RaceTableEntry::cSlotCount)
        return;
    RaceTableEntry& entry = m_races[race];
    // Must come before the rank is chosen: an entry without a class group takes it from this
    // driver, and the free rank is looked for within that group.
    entry.AddDriver(driver);
    m_raceCount = std::max<uint8_t>(race + 1, m_raceCount);
    Notify(0);
    if (entry.GetFinalRank() == cNone)
        entry.SetFinalRank(GetFreeFinalRank(entry.GetClassGroup()));
}

uint16_t RaceTable::RemoveCar(uint8_t race, uint8_t slot)
{
    if (race >= cMaxRaces || slot >= RaceTableEntry::cSlotCount)
        return 0;
    RaceTableEntry& entry = m_races[race];
    uint16_t member = entry.GetCarAt(slot);
    entry.ClearSlot(slot);
    // The last car to leave also takes the race's class group and final rank with it. The recount
    // may skip several empty races: with cars only in races 0 and 3, emptying race 3 lowers the
    // count from 4 to 1.
    if (entry.GetCarCount() == 0) {
        entry.Clear();
        m_raceCount = CountRaces();
        Notify(0);
    }
    return member;
}

void RaceTable::Reorder(const uint8_t list[cMaxRaces])
{
    // Moving a locked race would leave its locked drivers, who refuse a new race number, and
    // the current race number pointing at another race.
    for (int j = 0; j < cMaxRaces && list[j] != cNone; ++j) {
        if (list[j] < cMaxRaces && list[j] != j && (m_races[j].IsLocked() || m_races[list[j]].IsLocked()))
            throw KVTException(cRaceLockedCode);
    }
    // The moves read from a copy because a later one may need a race already overwritten. For a
    // list starting 1, 0 the two races swap; without the copy both would end as old race 1.
    RaceTableEntry old[cMaxRaces];
    std::copy(std::begin(m_races), std::end(m_races), std::begin(old));
    for (int j = 0; j < cMaxRaces && list[j] != cNone; ++j) {
        if (list[j] >= cMaxRaces)
            continue;
        m_races[j] = old[list[j]];
        if (!m_meeting)
            continue;
        for (int slot = 0; slot < RaceTableEntry::cSlotCount; ++slot) {
            uint16_t member = m_races[j].GetCarAt(static_cast<uint8_t>(slot));
            if (member == 0)
                continue;
            Driver* driver = nullptr;
            try {
                driver = &m_meeting->GetDriver(member);
            } catch (const KVTException&) {
                continue;
            }
            // The driver holds its own race number, which has to follow the entry to its new
            // place. A member whose lookup raised was passed over above and keeps its slot.
            driver->SetRace(static_cast<uint8_t>(j));
        }
    }
    m_raceCount = CountRaces();
    Notify(0);
}

void RaceTable::SetCurrentRace(uint8_t race)
{
    // Releases the previous race before the new number overwrites the only record of which race
    // was locked.
    if (HasCurrentRace())
        ClearCurrentRace();
    m_currentRace = race;
    if (race < cMaxRaces)
        m_races[race].Lock();
}

void RaceTable::ClearCurrentRace()
{
    if (m_currentRace < cMaxRaces)
        m_races[m_currentRace].Unlock();
    m_currentRace = cNone;
}

uint32_t RaceTable::GetSaveSize() const
{
    // With three races the stored size is 2 + 3 x 2 = 8, although 24 bytes are written: two size
    // fields' worth of prefixes are left out, 4 for the table and 4 for each entry.
    return 2 + RaceTableEntry::GetSaveSize() * m_raceCount;
}

void RaceTable::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU16(m_raceCount);
    for (uint8_t race = 0; race < m_raceCount; ++race)
        m_races[race].Save(writer);
    Notify(1);
}

uint32_t RaceTable::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    uint16_t storedCount = 0;
    if (block.Read(storedCount)) {
        m_raceCount = static_cast<uint8_t>(std::min<uint16_t>(storedCount, cMaxRaces));
        for (uint16_t race = 0; race < storedCount; ++race) {
            if (race < cMaxRaces) {
                block.AddConsumed(m_races[race].Load(reader));
            } else {
                // Entries beyond the table's end are read and thrown away, so that the reader
                // stands after the block and the consumed count matches the stored size.
                RaceTableEntry scratch;
                block.AddConsumed(scratch.Load(reader));
            }
        }
    }
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}
