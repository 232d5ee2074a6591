/*
 * Builds a result for an unbooked transponder and stores it as two blocks in a row, its own three
 * fields and then the inherited race result, which Load reads in the same order.
 */
#include "Model/UnknownResult.h"

#include "Foundation/BlockIO.h"

UnknownResult::UnknownResult(uint32_t transponder, uint8_t race, uint8_t round)
{
    Clear();
    m_transponder = transponder;
    m_race = race;
    m_round = round;
}

void UnknownResult::Save(BinaryWriter& writer) const
{
    writer.BeginBlock(false);
    writer.WriteU32(m_transponder);
    writer.WriteU8(m_race);
    writer.WriteU8(m_round);
    writer.EndBlock();
    RaceResult::Save(writer);
}

uint32_t UnknownResult::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_transponder);
    block.Read(m_race);
    block.Read(m_round);
    uint32_t size = block.Finish();
    RaceResult::Load(reader);
    // Comes last, when both blocks have been read.
    NotifyLoaded();
    return size;
}
