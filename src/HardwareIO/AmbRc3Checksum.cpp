#include "HardwareIO/AmbRc3Checksum.h"

#include <array>

namespace {
std::array<uint16_t, 256> BuildTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
        table[i] = static_cast<uint16_t>(value & 0xFFFF);
    }
    return table;
}

bool NeedsEscape(uint8_t byte)
{
    return byte == cAmbRc3EscapeByte || byte == cAmbRc3StartByte || byte == cAmbRc3EndByte;
}
} // namespace

uint16_t AmbRc3Checksum(const uint8_t* bytes, size_t count)
{
    static const std::array<uint16_t, 256> table = BuildTable();
    unsigned value = 0xFFFF;
    for (size_t i = 0; i < count; ++i)
        value = table[value >> 8] ^ ((value << 8) & 0xFFFF) ^ bytes[i];
    return static_cast<uint16_t>(value);
}

size_t AmbRc3Stuff(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationSize)
{
    if (!source || !destination || count < 2)
        return 0;
    size_t out = 0;
    for (size_t i = 0; i < count; ++i) {
        bool inner = i > 0 && i + 1 < count;
        if (inner && NeedsEscape(source[i])) {
            if (out + 2 > destinationSize)
                return 0;
            destination[out++] = cAmbRc3EscapeByte;
            destination[out++] = static_cast<uint8_t>(source[i] + cAmbRc3EscapeOffset);
        } else {
            if (out + 1 > destinationSize)
                return 0;
            destination[out++] = source[i];
        }
    }
    return out;
}

AmbRc3UnstuffResult AmbRc3Unstuff(uint8_t* bytes, size_t& count, uint8_t& badByte)
{
    if (!bytes || count < 2)
        return AmbRc3UnstuffResult::Ok;
    size_t out = 0;
    size_t last = count - 1;
    for (size_t i = 0; i < last; ++i) {
        if (i > 0 && bytes[i] == cAmbRc3EscapeByte) {
            // An escape must have a byte of its own behind it: the end marker is not one.
            if (i + 1 >= last) {
                badByte = bytes[last];
                return AmbRc3UnstuffResult::InvalidEscape;
            }
            uint8_t escaped = bytes[++i];
            if (escaped < cAmbRc3EscapeOffset) {
                badByte = escaped;
                return AmbRc3UnstuffResult::InvalidEscape;
            }
            bytes[out++] = static_cast<uint8_t>(escaped - cAmbRc3EscapeOffset);
        } else {
            bytes[out++] = bytes[i];
        }
    }
    bytes[out++] = bytes[last];
    count = out;
    return AmbRc3UnstuffResult::Ok;
}
