/*
 * Holds a title and a text in fixed arrays and moves them to and from a counted block, turning
 * null input into empty text.
 */
#include "Model/ResultOutputNote.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

void ResultOutputNote::SetTitle(const char* title)
{
    SafeStringCopy(m_title, title ? title : "", sizeof(m_title));
}

void ResultOutputNote::SetText(const char* text)
{
    SafeStringCopy(m_text, text ? text : "", sizeof(m_text));
}

void ResultOutputNote::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    // Load reads title then text, so this order must match; the count written is 256 + 2001 =
    // 2257.
    writer.WriteText(m_title, sizeof(m_title));
    writer.WriteText(m_text, sizeof(m_text));
}

uint32_t ResultOutputNote::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.ReadText(m_title, sizeof(m_title));
    block.ReadText(m_text, sizeof(m_text));
    return block.Finish();
}
