/*
 * Builds decoder messages as byte vectors and picks requests out of a received stream. The
 * encoders hold no state, so equal arguments give equal bytes. The two Take functions work on a
 * buffer the caller keeps between reads: they remove what they have handled and leave an
 * unfinished message at the front, so a message may arrive in any number of pieces.
 */
#include "DecoderProtocols.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace decsim {
namespace {
void AppendText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The value wraps at 100 so that the field keeps its width: 105 gives "05".
std::string TwoDigits(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02u", value % 100);
    return text;
}

// Seconds with up to three decimals; a dot whatever the locale.
std::string SecondsText(double seconds)
{
    // Rounded to whole thousandths first, so that a carry reaches the seconds: 12.9996 becomes
    // 13000 and prints as 13.000. Adding a half rounds correctly for times from zero up.
    long thousandths = static_cast<long>(seconds * 1000 + 0.5);
    char text[32];
    std::snprintf(text, sizeof(text), "%ld.%03ld", thousandths / 1000, thousandths % 1000);
    return text;
}
} // namespace

// Car 7 at 4529678 hundredths with strength 42 gives @07, then 12 34 56 78, then 42, without
// spaces: the time of day 12:34:56.78.
Bytes EncodeAmb20Passing(int car, uint32_t timeOfDayHundredths, int strength)
{
    uint32_t hundredths = timeOfDayHundredths % 100;
    uint32_t seconds = timeOfDayHundredths / 100;
    Bytes bytes{'@'};
    AppendText(bytes, TwoDigits(static_cast<uint32_t>(car)) + TwoDigits(seconds / 3600) + TwoDigits(seconds / 60 % 60) +
                          TwoDigits(seconds % 60) + TwoDigits(hundredths) + TwoDigits(static_cast<uint32_t>(strength)));
    AppendText(bytes, "\r\n");
    return bytes;
}

Bytes EncodeAmb20Status()
{
    Bytes bytes{'@'};
    AppendText(bytes, "S0000000\r\n");
    return bytes;
}

Bytes EncodeAmbRcPassing(int decoderId, int32_t transponder, double seconds, int strength, int hits)
{
    Bytes bytes{0x01};
    AppendText(bytes, "@," + std::to_string(decoderId) + ",0," + std::to_string(transponder) + "," +
                          SecondsText(seconds) + ",0," + std::to_string(strength) + "," + std::to_string(hits) +
                          ",\r\n");
    return bytes;
}

Bytes EncodeAmbRcReply(int decoderId, int result)
{
    Bytes bytes{0x01};
    AppendText(bytes, "$," + std::to_string(decoderId) + ",0," + std::to_string(result) + ",\r\n");
    return bytes;
}

Bytes EncodeAmbRcStatus(int decoderId)
{
    Bytes bytes{0x01};
    AppendText(bytes, "#," + std::to_string(decoderId) + ",0,0,\r\n");
    return bytes;
}

// A command runs from 0x01 to CR LF. The bytes 0x01 "?,1,0,5," CR LF give type '?' and the fields
// 1, 0 and 5.
std::vector<AmbRcCommand> TakeAmbRcCommands(Bytes& pending)
{
    std::vector<AmbRcCommand> commands;
    while (true) {
        size_t start = 0;
        // Bytes before the start mark belong to no command and are dropped.
        while (start < pending.size() && pending[start] != 0x01)
            ++start;
        size_t end = start;
        while (end + 1 < pending.size() && !(pending[end] == '\r' && pending[end + 1] == '\n'))
            ++end;
        // No complete command is left. What follows the start mark stays for the next call;
        // without a mark the whole buffer is emptied.
        if (start >= pending.size() || end + 1 >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(start));
            return commands;
        }
        AmbRcCommand command;
        command.type = start + 1 < end ? static_cast<char>(pending[start + 1]) : 0;
        // Skips the start mark, the type and the comma after it.
        std::string text(pending.begin() + static_cast<long>(start) + 3, pending.begin() + static_cast<long>(end));
        size_t position = 0;
        while (position < text.size()) {
            size_t comma = text.find(',', position);
            // A field counts only when a comma closes it, so text after the last comma is ignored.
            if (comma == std::string::npos)
                break;
            // Text that isn't a number gives 0, so the later fields keep their positions.
            command.fields.push_back(std::strtol(text.substr(position, comma - position).c_str(), nullptr, 10));
            position = comma + 1;
        }
        commands.push_back(command);
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(end) + 2);
    }
}

// The register's high byte selects the table entry, and the data byte is mixed into the low end
// afterwards. The common byte-wise form mixes the data into the index instead and gives other
// sums, so a library routine can't simply replace this one.
uint16_t AmbRc3Crc(const uint8_t* bytes, size_t count)
{
    // The same register rule as the decoder's, with each table entry worked out bit by bit.
    unsigned crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        unsigned entry = (crc >> 8) << 8;
        // Bits shifted above the sixteenth pile up here without harm: the test looks at 0x8000
        // alone, and the mask below removes them.
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x8000) ? ((entry << 1) ^ 0x1021) : (entry << 1);
        crc = ((entry & 0xFFFF) ^ ((crc << 8) & 0xFFFF) ^ bytes[i]) & 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

// Lowest byte first: 300 in two bytes gives 0x2C 0x01. size may be at most 8, since a shift by 64
// bits or more is undefined.
Bytes LittleEndian(uint64_t value, int size)
{
    Bytes bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// Builds the record unstuffed, puts in the checksum and then stuffs it. The order matters because
// the checksum covers the plain bytes, and its own two bytes may need stuffing.
Bytes EncodeAmbRc3(uint16_t type, const std::vector<AmbRc3Field>& fields, bool longLengths)
{
    Bytes record{0x8E, 0x02, 0, 0, 0, 0, static_cast<uint8_t>(longLengths ? 1 : 0), 0};
    Bytes typeBytes = LittleEndian(type, 2);
    record.insert(record.end(), typeBytes.begin(), typeBytes.end());
    for (const AmbRc3Field& field : fields) {
        record.push_back(field.number);
        // With short lengths a field can hold up to 255 bytes; longer data needs longLengths.
        Bytes length = LittleEndian(field.data.size(), longLengths ? 4 : 1);
        record.insert(record.end(), length.begin(), length.end());
        record.insert(record.end(), field.data.begin(), field.data.end());
    }
    record.push_back(0x8F);
    // Computed over the whole record, end mark included, while bytes 4 and 5 are still zero. A
    // check must zero them again first.
    uint16_t crc = AmbRc3Crc(record.data(), record.size());
    record[4] = static_cast<uint8_t>(crc);
    record[5] = static_cast<uint8_t>(crc >> 8);
    Bytes wire{record.front()};
    // The first and last bytes stay as they are, since they mark the record's bounds. Inside, 0x8E
    // is sent as 0x8D 0xAE, so a mark on the wire is always a real one.
    for (size_t i = 1; i + 1 < record.size(); ++i) {
        uint8_t b = record[i];
        if (b == 0x8D || b == 0x8E || b == 0x8F) {
            wire.push_back(0x8D);
            wire.push_back(static_cast<uint8_t>(b + 0x20));
        } else {
            wire.push_back(b);
        }
    }
    wire.push_back(record.back());
    return wire;
}

Bytes EncodeAmbRc3Passing(uint32_t transponder, uint64_t clock, uint16_t strength)
{
    return EncodeAmbRc3(
        1, {{3, LittleEndian(transponder, 4)}, {4, LittleEndian(clock, 8)}, {5, LittleEndian(strength, 2)}});
}

Bytes EncodeAmbRc3GetTimeReply(uint64_t clock)
{
    return EncodeAmbRc3(36, {{1, LittleEndian(clock, 8)}});
}

std::vector<uint16_t> TakeAmbRc3RequestTypes(Bytes& pending)
{
    std::vector<uint16_t> types;
    while (true) {
        size_t start = 0;
        while (start < pending.size() && pending[start] != 0x8E)
            ++start;
        size_t end = start;
        // Stuffing keeps 0x8F out of a record's inside, so the raw bytes can be searched before
        // they are unstuffed.
        while (end < pending.size() && pending[end] != 0x8F)
            ++end;
        if (start >= pending.size() || end >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(start));
            return types;
        }
        Bytes record;
        for (size_t i = start; i <= end; ++i) {
            // The bound keeps an escape just before the end mark from swallowing that mark.
            if (pending[i] == 0x8D && i + 1 < end)
                record.push_back(static_cast<uint8_t>(pending[++i] - 0x20));
            else
                record.push_back(pending[i]);
        }
        // Eight header bytes, two type bytes and the end mark make 11. A shorter record has no
        // full type and is removed without an entry.
        if (record.size() >= 11)
            types.push_back(static_cast<uint16_t>(record[8] | (record[9] << 8)));
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(end) + 1);
    }
}
} // namespace decsim
