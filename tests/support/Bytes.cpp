/*
 * Builds, reads and alters byte vectors for tests, with byte order fixed by shifts and so
 * independent of the host. The 16-bit helpers settle the order, and wider values are split into
 * halves, low half first, and passed down to them. Builder calls append and return the builder, so
 * they chain. Access at an offset goes through at(), which throws std::out_of_range when the
 * offset lies past the end. The damage helpers change a copy and leave their input intact.
 */
#include "support/Bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

ByteBuilder& ByteBuilder::U8(uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

// Low byte first: 0x1234 is appended as 34 12.
ByteBuilder& ByteBuilder::U16(uint16_t value)
{
    U8(static_cast<uint8_t>(value));
    return U8(static_cast<uint8_t>(value >> 8));
}

ByteBuilder& ByteBuilder::U32(uint32_t value)
{
    U16(static_cast<uint16_t>(value));
    return U16(static_cast<uint16_t>(value >> 16));
}

ByteBuilder& ByteBuilder::U64(uint64_t value)
{
    U32(static_cast<uint32_t>(value));
    return U32(static_cast<uint32_t>(value >> 32));
}

ByteBuilder& ByteBuilder::Text(const std::string& text, size_t size)
{
    // Must precede the padding, where size - text.size() is unsigned and would wrap to a huge
    // count. A text of exactly size bytes gets no closing zero.
    if (text.size() > size)
        throw std::invalid_argument("text longer than its field: " + text);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), size - text.size(), 0);
    return *this;
}

ByteBuilder& ByteBuilder::Append(const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    ByteBuilder all;
    for (const Bytes& part : parts)
        all.Append(part);
    return all.bytes;
}

uint16_t U16At(const Bytes& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

uint32_t U32At(const Bytes& bytes, size_t offset)
{
    // The upper half is widened before the shift; as a promoted int, a half of 0x8000 or more
    // would not fit once shifted by 16.
    return U16At(bytes, offset) | (static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16);
}

void PutU16(Bytes& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value)
{
    PutU16(bytes, offset, static_cast<uint16_t>(value));
    PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test also covers a path
    // that cannot be opened.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

long FirstDifference(const Bytes& a, const Bytes& b)
{
    // With both ends given, the walk stops at the shorter vector: {1, 2} against {1, 2, 3} gives
    // 2.
    auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (inA == a.end() && inB == b.end())
        return -1;
    return static_cast<long>(inA - a.begin());
}

Bytes CutTail(const Bytes& bytes, size_t count)
{
    // A count above the size is capped, so cutting 10 from 4 bytes gives an empty vector.
    return Bytes(bytes.begin(), bytes.end() - static_cast<long>(std::min(count, bytes.size())));
}

Bytes SetByte(const Bytes& bytes, size_t offset, uint8_t value)
{
    Bytes damaged = bytes;
    damaged.at(offset) = value;
    return damaged;
}

Bytes FlipByte(const Bytes& bytes, size_t offset, uint8_t mask)
{
    return SetByte(bytes, offset, static_cast<uint8_t>(bytes.at(offset) ^ mask));
}

Bytes GrowCount(const Bytes& bytes, size_t offset, uint32_t by)
{
    Bytes damaged = bytes;
    // The sum wraps at 32 bits: 0xFFFFFFFF grown by 1 becomes 0.
    PutU32(damaged, offset, U32At(bytes, offset) + by);
    return damaged;
}
