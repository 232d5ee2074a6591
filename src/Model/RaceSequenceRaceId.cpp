/*
 * Writes and reads a race id as a block whose size counts itself: 4 bytes of size and 3 of data
 * make 7.
 */
#include "Model/RaceSequenceRaceId.h"

#include "Foundation/BlockIO.h"

void RaceSequenceRaceId::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU8(m_classGroup);
    writer.WriteU8(m_finalRank);
    writer.WriteU8(m_round);
}

uint32_t RaceSequenceRaceId::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    block.Read(m_classGroup);
    block.Read(m_finalRank);
    block.Read(m_round);
    return block.Finish();
}
