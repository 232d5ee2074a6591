#pragma once
// Writing a block into memory and reading it back from bytes, as the meeting file does.
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/Bytes.h"

#include <cstdint>
#include <vector>

template <typename Saver> Bytes SaveBytes(Saver&& save)
{
    BinaryWriter writer("", eMeetingFile);
    save(writer);
    return writer.GetData();
}

inline BinaryReader MakeReader(Bytes bytes)
{
    return BinaryReader(std::move(bytes), "", eMeetingFile);
}
