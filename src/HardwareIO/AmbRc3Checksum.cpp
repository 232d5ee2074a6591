#include "HardwareIO/AmbRc3Checksum.h"

#include <array>
#include <cstring>

namespace {
// The register rule is linear over GF(2), so steps of several bytes combine into tables:
// step1 is the rule's own table; two steps of the register alone are
// step2High[high] ^ step1[low]; four steps are step4High[high] ^ step4Low[low]; and bytes
// entering at step one and two of four are carried on by two more steps, as by two steps.
struct ChecksumTables
{
    std::array<uint16_t, 256> step1{};
    std::array<uint16_t, 256> step2High{};
    std::array<uint16_t, 256> step4High{};
    std::array<uint16_t, 256> step4Low{};

    ChecksumTables()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned value = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
            step1[i] = static_cast<uint16_t>(value & 0xFFFF);
        }
        for (unsigned i = 0; i < 256; ++i)
            step2High[i] = static_cast<uint16_t>(step1[step1[i] >> 8] ^ ((step1[i] & 0xFF) << 8));
        for (unsigned i = 0; i < 256; ++i) {
            step4High[i] = TwoSteps(TwoSteps(static_cast<uint16_t>(i << 8)));
            step4Low[i] = TwoSteps(TwoSteps(static_cast<uint16_t>(i)));
        }
    }

    uint16_t TwoSteps(uint16_t value) const
    {
        return static_cast<uint16_t>(step2High[value >> 8] ^ step1[value & 0xFF]);
    }
};

const ChecksumTables& Tables()
{
    static const ChecksumTables tables;
    return tables;
}

bool NeedsEscape(uint8_t byte)
{
    return byte == cAmbRc3EscapeByte || byte == cAmbRc3StartByte || byte == cAmbRc3EndByte;
}
} // namespace

uint16_t AmbRc3Checksum(const uint8_t* bytes, size_t count)
{
    const ChecksumTables& tables = Tables();
    unsigned value = 0xFFFF;
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        value = tables.step4High[value >> 8] ^ tables.step4Low[value & 0xFF] ^ tables.step2High[bytes[i]] ^
                tables.step1[bytes[i + 1]] ^ (static_cast<unsigned>(bytes[i + 2]) << 8) ^ bytes[i + 3];
    for (; i < count; ++i)
        value = tables.step1[value >> 8] ^ ((value << 8) & 0xFFFF) ^ bytes[i];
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
    size_t last = count - 1;
    // Most records carry no escape at all: then there is nothing to move.
    const void* firstEscape = last > 1 ? std::memchr(bytes + 1, cAmbRc3EscapeByte, last - 1) : nullptr;
    if (!firstEscape)
        return AmbRc3UnstuffResult::Ok;
    size_t out = static_cast<size_t>(static_cast<const uint8_t*>(firstEscape) - bytes);
    for (size_t i = out; i < last; ++i) {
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
