/*
 * Keeps the race sizes and sorting options and reports changes to a callback. StoreDefaults is the
 * silent half, used by the constructor; SetDefaults adds the notice.
 */
#include "Model/RaceSortInfo.h"

#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"

RaceSortInfo::RaceSortInfo()
{
    StoreDefaults();
}

void RaceSortInfo::StoreDefaults()
{
    for (auto& size : m_raceSizes)
        size = cDefaultRaceSize;
    m_sortType = cDefaultSortType;
    m_roundType = 0;
    m_consistentRaceSizes = 1;
    m_includeDriversWithNoResults = 0;
}

void RaceSortInfo::Notify(uint8_t what) const
{
    if (m_callback)
        m_callback(what);
}

void RaceSortInfo::SetDefaults()
{
    StoreDefaults();
    Notify(0);
}

uint8_t RaceSortInfo::GetRaceSize(uint8_t classGroup) const
{
    return classGroup < cClassGroupCount ? m_raceSizes[classGroup] : 0;
}

void RaceSortInfo::SetRaceSize(uint8_t classGroup, uint8_t size)
{
    if (size == 0 || size > 100)
        throw InvalidValueException("race size", size);
    if (classGroup >= cClassGroupCount)
        throw InvalidValueException("class group", classGroup + 1);
    // An unchanged size raises no notice, so setting the same value again does not count as an
    // edit.
    if (m_raceSizes[classGroup] == size)
        return;
    m_raceSizes[classGroup] = size;
    Notify(0);
}

void RaceSortInfo::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU16(cClassGroupCount);
    for (uint8_t size : m_raceSizes)
        writer.WriteU8(size);
    Notify(1);
}

uint32_t RaceSortInfo::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    uint16_t count = 0;
    if (block.Read(count)) {
        // Reads every size the file announces, even those with no group here, to keep the reader
        // in step. With a count of 25 the last 5 are dropped; with 15, groups 15 to 19 keep the
        // sizes they had.
        for (uint16_t group = 0; group < count; ++group) {
            uint8_t size = reader.ReadU8();
            block.AddConsumed(1);
            if (group < cClassGroupCount)
                m_raceSizes[group] = size;
        }
    }
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}
