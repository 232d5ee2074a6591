/*
 * Holds one race as member numbers indexed by car slot, where 0 is an empty slot, together with
 * its class group and final rank. The methods that change these values first call TestNotLocked,
 * so a locked race is refused before anything is altered. Lock and Unlock also carry the lock to
 * the driver and archive member behind each filled slot. ClearSlot and PutDriver send no notice,
 * which leaves that to the caller.
 */
#include "Model/RaceTableEntry.h"

#include "Archive/ArchiveMember.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"
#include "Model/IRaceOrganisationMeetingQueries.h"

namespace {
constexpr uint8_t cRaceLockedCode = 28;
}

RaceTableEntry::RaceTableEntry()
{
    Clear();
    m_notify = true;
}

void RaceTableEntry::TestNotLocked() const
{
    if (m_locked)
        throw KVTException(cRaceLockedCode);
}

void RaceTableEntry::Notify(uint8_t what) const
{
    if (m_notify && m_callback)
        m_callback(what);
}

void RaceTableEntry::Clear()
{
    TestNotLocked();
    m_classGroup = cNone;
    m_finalRank = cNone;
    for (auto& car : m_cars)
        car = 0;
    Notify(0);
}

uint16_t RaceTableEntry::GetCarAt(uint8_t slot) const
{
    if (slot >= cSlotCount)
        throw InvalidValueException("car number", slot + 1);
    return m_cars[slot];
}

void RaceTableEntry::SetClassGroup(uint8_t classGroup)
{
    TestNotLocked();
    m_classGroup = classGroup;
    Notify(0);
}

void RaceTableEntry::SetFinalRank(uint8_t finalRank)
{
    TestNotLocked();
    m_finalRank = finalRank;
    Notify(0);
}

void RaceTableEntry::ClearSlot(uint8_t slot)
{
    TestNotLocked();
    if (slot < cSlotCount)
        m_cars[slot] = 0;
}

void RaceTableEntry::Lock()
{
    // Locking again first releases the members, so they are not locked twice for one later Unlock.
    if (m_locked)
        Unlock();
    m_locked = true;
    if (!m_meeting)
        return;
    // The slots cannot be cleared or refilled through the methods here while locked, so Unlock
    // meets the same members again.
    for (uint16_t member : m_cars) {
        if (member == 0)
            continue;
        try {
            m_meeting->GetDriver(member).Lock();
            m_meeting->GetArchiveMember(member).Lock();
        } catch (const KVTException&) {
            // A member who is no longer booked or archived has nothing to lock.
        }
    }
}

void RaceTableEntry::Unlock()
{
    // Cleared before the meeting is tested, so an entry without a meeting can be unlocked too.
    m_locked = false;
    if (!m_meeting)
        return;
    for (uint16_t member : m_cars) {
        if (member == 0)
            continue;
        // Caught for each member separately, so one failed lookup does not leave the members after
        // it locked.
        try {
            m_meeting->GetDriver(member).Unlock();
            m_meeting->GetArchiveMember(member).Unlock();
        } catch (const KVTException&) {
        }
    }
}

void RaceTableEntry::PutMember(const Driver& driver, bool& stored)
{
    TestNotLocked();
    stored = false;
    uint8_t slot = driver.GetCarNo();
    // Member number -1 has to be stopped here, as the cast below would store it as 65535 and the
    // slot would count as filled.
    if (slot >= cSlotCount || driver.GetMemberNo() == -1)
        return;
    m_cars[slot] = static_cast<uint16_t>(driver.GetMemberNo());
    stored = true;
}

void RaceTableEntry::PutDriver(const Driver& driver)
{
    bool stored = false;
    PutMember(driver, stored);
}

void RaceTableEntry::AddDriver(const Driver& driver)
{
    bool stored = false;
    PutMember(driver, stored);
    // The first driver stored in a race without a class group decides the group; later drivers
    // leave it as it is.
    if (!stored || m_classGroup != cNone || !m_meeting)
        return;
    uint16_t member = static_cast<uint16_t>(driver.GetMemberNo());
    m_classGroup = m_meeting->GetClassGroupOfClass(m_meeting->GetArchiveMember(member).GetClass());
    Notify(0);
}

int RaceTableEntry::GetCarCount() const
{
    int count = 0;
    for (uint16_t member : m_cars)
        count += member != 0 ? 1 : 0;
    return count;
}

void RaceTableEntry::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU8(m_classGroup);
    writer.WriteU8(m_finalRank);
    Notify(1);
}

uint32_t RaceTableEntry::Load(BinaryReader& reader)
{
    // Tested before the block is opened, so a refused load has read nothing from the file.
    TestNotLocked();
    BlockReader block(reader, false);
    block.Read(m_classGroup);
    block.Read(m_finalRank);
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}
