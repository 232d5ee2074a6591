#pragma once
// The AMBrc3 record's 16-bit checksum and byte stuffing.
//
// Checksum: a register starting at 0xFFFF takes each byte as
//   register = T[register >> 8] ^ ((register << 8) & 0xFFFF) ^ byte
// with T the most-significant-bit-first table of polynomial 0x1021. The bytes enter at the low
// end and no zero bytes are appended, so this is none of the catalogued CRC-16 variants
// ("123456789" gives 0xA69D); the decoder checks exactly this.
//
// Stuffing: between a record's first and last byte, 0x8D, 0x8E and 0x8F travel as 0x8D followed
// by the byte + 0x20, so 0x8E and 0x8F appear on the wire only as the record's markers.
#include <cstddef>
#include <cstdint>

constexpr uint8_t cAmbRc3StartByte = 0x8E;
constexpr uint8_t cAmbRc3EndByte = 0x8F;
constexpr uint8_t cAmbRc3EscapeByte = 0x8D;
constexpr uint8_t cAmbRc3EscapeOffset = 0x20;

uint16_t AmbRc3Checksum(const uint8_t* bytes, size_t count);

// Stuffs bytes[1 .. count-2] from source into destination (room for destinationSize bytes).
// Returns the stuffed count, or 0 when it does not fit.
size_t AmbRc3Stuff(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationSize);

enum class AmbRc3UnstuffResult
{
    Ok,
    InvalidEscape // an escaped byte below 0x20, or an escape with nothing but the end marker after it
};
// Removes the stuffing in place, keeping the first and the last byte. On InvalidEscape the
// offending byte is put into badByte.
AmbRc3UnstuffResult AmbRc3Unstuff(uint8_t* bytes, size_t& count, uint8_t& badByte);
