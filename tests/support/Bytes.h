#pragma once
// Bytes for the file tests: building little-endian fields and fixed texts, reading them back at
// an offset, whole files in and out, and damage in the manner of a log reader's tests (a cut
// tail, a set or flipped byte, a length count grown past its data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ByteBuilder
{
    Bytes bytes;
    ByteBuilder& U8(uint8_t value);
    ByteBuilder& U16(uint16_t value);
    ByteBuilder& U32(uint32_t value);
    ByteBuilder& U64(uint64_t value);
    // A fixed character array of size bytes: the text, then zeros.
    ByteBuilder& Text(const std::string& text, size_t size);
    ByteBuilder& Append(const Bytes& more);
};

inline Bytes U32(uint32_t value)
{
    return ByteBuilder().U32(value).bytes;
}

Bytes Join(std::initializer_list<Bytes> parts);

uint16_t U16At(const Bytes& bytes, size_t offset);
uint32_t U32At(const Bytes& bytes, size_t offset);
void PutU16(Bytes& bytes, size_t offset, uint16_t value);
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

// A missing file reads as no bytes.
Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

// The offset of the first byte that differs; the shorter size when one is a prefix of the other;
// -1 when equal.
long FirstDifference(const Bytes& a, const Bytes& b);

// Damage: each returns the damaged copy.
Bytes CutTail(const Bytes& bytes, size_t count);
Bytes SetByte(const Bytes& bytes, size_t offset, uint8_t value);
Bytes FlipByte(const Bytes& bytes, size_t offset, uint8_t mask = 0xFF);
// Adds `by` to the little-endian 32-bit count at offset, so it claims bytes that are not there.
Bytes GrowCount(const Bytes& bytes, size_t offset, uint32_t by);
