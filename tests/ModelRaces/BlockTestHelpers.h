#pragma once
// Writing a block into memory and reading it back from bytes, as the meeting file does.
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

template <typename Saver>
Bytes SaveBytes(Saver&& save)
{
    BinaryWriter writer("", eMeetingFile);
    save(writer);
    return writer.GetData();
}

inline BinaryReader MakeReader(Bytes bytes)
{
    return BinaryReader(std::move(bytes), "", eMeetingFile);
}

inline Bytes U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
