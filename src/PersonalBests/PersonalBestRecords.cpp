/*
 * Fills the personal-best records and turns them into length-prefixed blocks and back. The text
 * setters share one helper that clears the fixed array before copying. Save writes the payload
 * length, then the fields one after another without padding; Load wraps the reader in a block and
 * takes the fields in that same order, then lets the block finish. A change to one side's order,
 * or to a field's width, needs the same change on the other side and in GetSavedSize.
 */
#include "PersonalBests/PersonalBestRecords.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

#include <cstring>

namespace {
void CopyZeroFilled(char* destination, const char* source, size_t size)
{
    // Cleared first, so a short text set over a longer one leaves none of the old characters
    // behind it. The source must therefore not lie inside the destination.
    std::memset(destination, 0, size);
    SafeStringCopy(destination, source ? source : "", size);
}
}

void CPersonalBestClass::SetName(const char* name)
{
    CopyZeroFilled(m_name, name, sizeof(m_name));
}

void CPersonalBestClass::Save(BinaryWriter& writer) const
{
    // The length leaves out its own four bytes: 2 for the id and 21 for the name make 23.
    writer.WriteU32(GetSavedSize());
    writer.WriteU16(m_id);
    writer.WriteText(m_name, sizeof(m_name));
}

uint32_t CPersonalBestClass::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_id);
    block.ReadText(m_name, sizeof(m_name));
    return block.Finish();
}

void CPersonalBestMeeting::SetDate(const char* date)
{
    CopyZeroFilled(m_date, date, sizeof(m_date));
}

void CPersonalBestMeeting::SetDescription(const char* description)
{
    CopyZeroFilled(m_description, description, sizeof(m_description));
}

void CPersonalBestMeeting::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSavedSize());
    writer.WriteU16(m_id);
    writer.WriteText(m_date, sizeof(m_date));
    writer.WriteText(m_description, sizeof(m_description));
}

uint32_t CPersonalBestMeeting::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_id);
    block.ReadText(m_date, sizeof(m_date));
    block.ReadText(m_description, sizeof(m_description));
    return block.Finish();
}

void CPersonalBestResult::SetDriverName(const char* name)
{
    CopyZeroFilled(m_driverName, name, sizeof(m_driverName));
}

void CPersonalBestResult::Save(BinaryWriter& writer) const
{
    // 4 + 2 + 4 + 4 + 1 + 2 + 2 + 21 = 40 bytes follow the length.
    writer.WriteU32(GetSavedSize());
    writer.WriteU32(m_time);
    writer.WriteU16(m_laps);
    writer.WriteU32(m_fastestLap);
    writer.WriteU32(m_id);
    writer.WriteU8(m_track);
    writer.WriteU16(m_meetingId);
    writer.WriteU16(m_classId);
    writer.WriteText(m_driverName, sizeof(m_driverName));
}

uint32_t CPersonalBestResult::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_time);
    block.Read(m_laps);
    block.Read(m_fastestLap);
    block.Read(m_id);
    block.Read(m_track);
    block.Read(m_meetingId);
    block.Read(m_classId);
    block.ReadText(m_driverName, sizeof(m_driverName));
    return block.Finish();
}

void CPersonalBestResultList::SetClassName(const char* name)
{
    CopyZeroFilled(m_className, name, sizeof(m_className));
}
