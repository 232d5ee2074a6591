#pragma once
// Helpers for the result and driver tests: blocks to bytes and back, little-endian byte
// building, and archive members to rank by.
#include <cstdint>
#include <vector>

#include "Archive/Archive.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/Bytes.h"

template <typename Record> std::vector<uint8_t> SaveToBytes(const Record& record)
{
    BinaryWriter writer("", eMeetingFile);
    record.Save(writer);
    return writer.GetData();
}

inline BinaryReader ReaderOf(const std::vector<uint8_t>& bytes)
{
    return BinaryReader(bytes, "", eMeetingFile);
}

// Empties the program's archive and adds a member; the member's fields are as given.
inline void AddArchiveMember(uint16_t number, const char* name, uint8_t classIndex = 0, uint8_t formula = 255,
                             uint8_t ability = 0, uint8_t memberType = 255, uint32_t transponder1 = 0,
                             uint32_t transponder2 = 0)
{
    ArchiveMember member(number, name, classIndex, formula, ability, 255, memberType, transponder1, transponder2, 0);
    GetArchive().AddMember(member, true);
}

inline void ClearArchive()
{
    GetArchive().Clear(false);
}
