#pragma once
// Wire encodings of the four decoder protocols, as a decoder sends them, and the reading of the
// few requests a decoder answers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace decsim {
using Bytes = std::vector<uint8_t>;

// AMB System 20: "@" car(2) hh mm ss cc strength(2) CR LF, all decimal digits.
Bytes EncodeAmb20Passing(int car, uint32_t timeOfDayHundredths, int strength);
// "@", eight status bytes, CR LF.
Bytes EncodeAmb20Status();

// AMBrc and Vostok: 0x01 type ',' fields each followed by ',' CR LF.
Bytes EncodeAmbRcPassing(int decoderId, int32_t transponder, double seconds, int strength, int hits);
Bytes EncodeAmbRcReply(int decoderId, int result);
Bytes EncodeAmbRcStatus(int decoderId);
// A command the program sent: decoder id, second value, command number, further fields.
struct AmbRcCommand
{
    char type = 0;
    std::vector<long> fields;
};
// Splits a received byte stream into commands; bytes of an incomplete command stay in pending.
std::vector<AmbRcCommand> TakeAmbRcCommands(Bytes& pending);

// AMBrc3 records: checksum and stuffing as the decoder does them.
uint16_t AmbRc3Crc(const uint8_t* bytes, size_t count);
struct AmbRc3Field
{
    uint8_t number;
    Bytes data;
};
Bytes EncodeAmbRc3(uint16_t type, const std::vector<AmbRc3Field>& fields, bool longLengths = false);
Bytes EncodeAmbRc3Passing(uint32_t transponder, uint64_t clock, uint16_t strength);
Bytes EncodeAmbRc3GetTimeReply(uint64_t clock);
Bytes LittleEndian(uint64_t value, int size);
// Splits a received byte stream into unstuffed records (0x8E .. 0x8F) and returns their
// message types; incomplete bytes stay in pending.
std::vector<uint16_t> TakeAmbRc3RequestTypes(Bytes& pending);
} // namespace decsim
