/*
 * Builds a font description, storing the flags as 0 or 1 and limiting the face name to its 32-byte
 * buffer.
 */
#include "Foundation/FontInfo.h"

#include "Foundation/Helpers.h"

FontInfo::FontInfo() : FontInfo(12, "Arial", 0, false, false)
{
}

FontInfo::FontInfo(int32_t size, const char* faceName, uint32_t colour, bool bold, bool italic)
    : size(size), colour(colour), bold(bold ? 1 : 0), italic(italic ? 1 : 0), faceName{}
{
    SafeStringCopy(this->faceName, faceName, sizeof(this->faceName));
}
