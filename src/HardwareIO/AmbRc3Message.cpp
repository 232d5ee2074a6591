/*
 * Translates between AMBrc3 records and a sorted list of typed fields. Encode lays out header,
 * fields and end marker in a local buffer, puts in the checksum and stuffs the result into the
 * caller's buffer. Decode goes the opposite way: it unstuffs a copy, verifies the checksum and
 * walks the fields, keeping those whose message type and number are in the field table. The order
 * matters in both directions, since the checksum is taken over the unstuffed record with its own
 * two bytes at zero.
 */
#include "HardwareIO/AmbRc3Message.h"

#include <algorithm>
#include <cstring>

#include "Debugging/AssertCheck.h"
#include "HardwareIO/AmbRc3Checksum.h"
#include "HardwareIO/TimerInterface.h"

namespace {
constexpr int32_t cHeaderBytes = 10;
constexpr int32_t cChecksumOffset = 4;

// One row gives the value type of a field number within one message type. The number alone is not
// enough: field 1 is a QWord in a get-time record but a Word in an error record.
struct FieldTableEntry
{
    int16_t messageType;
    uint32_t fieldNumber;
    uint8_t dataType;
};

// The fields the program reads; every other received field is skipped.
constexpr FieldTableEntry cFieldTable[] = {
    {EAmbRc3MessageType_Passing, 3, EAmbRc3MessageFieldDataType_DWord},
    {EAmbRc3MessageType_Passing, 4, EAmbRc3MessageFieldDataType_QWord},
    {EAmbRc3MessageType_Passing, 5, EAmbRc3MessageFieldDataType_Word},
    {EAmbRc3MessageType_GetTime, 1, EAmbRc3MessageFieldDataType_QWord},
    {EAmbRc3MessageType_Error, 1, EAmbRc3MessageFieldDataType_Word},
    {EAmbRc3MessageType_Error, 2, EAmbRc3MessageFieldDataType_Text},
};

// None tells Decode to step over the field.
uint8_t LookUpDataType(int16_t messageType, uint32_t fieldNumber)
{
    for (const FieldTableEntry& entry : cFieldTable)
        if (entry.messageType == messageType && entry.fieldNumber == fieldNumber)
            return entry.dataType;
    return EAmbRc3MessageFieldDataType_None;
}

// Low byte first whatever the host's byte order: 36 is written as 0x24 0x00.
void PutU16(uint8_t* destination, uint16_t value)
{
    destination[0] = static_cast<uint8_t>(value);
    destination[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* source)
{
    return static_cast<uint16_t>(source[0] | (source[1] << 8));
}
} // namespace

// The binary search relies on the order AddField keeps. It stops at the first number not below the
// wanted one, so the match must still be tested: looking for 4 among 3 and 5 stops at 5 and yields
// end.
CAmbRc3Message::Fields::const_iterator CAmbRc3Message::Find(uint32_t fieldNumber) const
{
    auto found =
        std::lower_bound(m_fields.begin(), m_fields.end(), fieldNumber,
                         [](const Fields::value_type& entry, uint32_t number) { return entry.first < number; });
    return found != m_fields.end() && found->first == fieldNumber ? found : m_fields.end();
}

void CAmbRc3Message::AddField(uint32_t fieldNumber, const CAmbRc3MessageField& field)
{
    if (m_fields.empty())
        m_fields.reserve(8);
    // The same position serves as duplicate test and insertion point; adding 4 to 3 and 5 puts it
    // before 5.
    auto at = std::lower_bound(m_fields.begin(), m_fields.end(), fieldNumber,
                               [](const Fields::value_type& entry, uint32_t number) { return entry.first < number; });
    if (at != m_fields.end() && at->first == fieldNumber)
        return;
    m_fields.emplace(at, fieldNumber, field);
}

// As in the two getters below, the stored type must match exactly, with no widening or narrowing,
// and value stays untouched on failure.
bool CAmbRc3Message::GetWord(uint32_t fieldNumber, uint16_t& value) const
{
    auto found = Find(fieldNumber);
    if (found == m_fields.end() || found->second.GetDataType() != EAmbRc3MessageFieldDataType_Word)
        return false;
    value = found->second.GetWord();
    return true;
}

bool CAmbRc3Message::GetDWord(uint32_t fieldNumber, uint32_t& value) const
{
    auto found = Find(fieldNumber);
    if (found == m_fields.end() || found->second.GetDataType() != EAmbRc3MessageFieldDataType_DWord)
        return false;
    value = found->second.GetDWord();
    return true;
}

bool CAmbRc3Message::GetQWord(uint32_t fieldNumber, uint64_t& value) const
{
    auto found = Find(fieldNumber);
    if (found == m_fields.end() || found->second.GetDataType() != EAmbRc3MessageFieldDataType_QWord)
        return false;
    value = found->second.GetQWord();
    return true;
}

// A get-time request is 10 header bytes, 0x01 0x00 for its field and the end marker: 13 bytes, or
// up to 15 on the wire if checksum bytes need escaping.
int32_t CAmbRc3Message::Encode(bool requestForm, int32_t byteCntMax, uint8_t* buffer) const
{
    if (!buffer || byteCntMax <= 0)
        return 0;
    uint8_t record[cMaxRecordBytes];
    int32_t count = 0;
    auto room = [&count](int32_t bytes) { return count + bytes <= cMaxRecordBytes; };
    const uint8_t header[cHeaderBytes] = {cAmbRc3StartByte, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(record, header, sizeof(header));
    PutU16(record + 8, static_cast<uint16_t>(m_type));
    count = cHeaderBytes;
    for (const auto& [number, field] : m_fields) {
        // The header's flags are 0, so the length has a single byte and data must stay below 256
        // bytes. The room test counts number, length and data plus one byte for the end marker,
        // which therefore fits after the loop.
        uint32_t dataLength = requestForm ? 0 : field.GetDataSize();
        if (!AssertCheck(dataLength < 256, "dataLen < 256", __FILE__, __LINE__, "") ||
            !room(2 + static_cast<int32_t>(dataLength) + 1))
            return 0;
        // Only the low byte travels, so field numbers must stay below 256.
        record[count++] = static_cast<uint8_t>(number);
        record[count++] = static_cast<uint8_t>(dataLength);
        if (!requestForm) {
            field.WriteData(record + count);
            count += static_cast<int32_t>(dataLength);
        }
    }
    record[count++] = cAmbRc3EndByte;
    // The sum includes both markers and must be complete before stuffing, which may also have to
    // escape the checksum bytes themselves.
    PutU16(record + cChecksumOffset, AmbRc3Checksum(record, static_cast<size_t>(count)));
    size_t stuffed = AmbRc3Stuff(record, static_cast<size_t>(count), buffer, static_cast<size_t>(byteCntMax));
    AssertCheck(stuffed != 0, "rByteCnt <= byteCntMax", __FILE__, __LINE__, "");
    return static_cast<int32_t>(stuffed);
}

// Fields already held are kept and win over received ones with the same number, so decode into a
// fresh message. After a false result the type and some fields may already be set.
bool CAmbRc3Message::Decode(const uint8_t* bytes, int32_t count, char* errorText)
{
    // Runs for every record: the checks are only called when they fail.
    bool ok = true;
    if (bytes == nullptr)
        ok = AssertCheck(false, "aDataByte != NULL", __FILE__, __LINE__, "");
    if (count > cMaxRecordBytes)
        ok = AssertCheck(false, "dataByteCnt <= cIoPortBufferSize", __FILE__, __LINE__, "");
    if (!ok || count < 0)
        return false;
    if (count < cMinRecordBytes) {
        SetTimerErrorText(errorText, "AMBrc3 message is too small");
        return false;
    }
    // Unstuffing and clearing the checksum change the bytes, so they work on a copy.
    uint8_t record[cMaxRecordBytes];
    std::memcpy(record, bytes, static_cast<size_t>(count));
    size_t length = static_cast<size_t>(count);
    uint8_t badByte = 0;
    if (AmbRc3Unstuff(record, length, badByte) != AmbRc3UnstuffResult::Ok) {
        SetTimerErrorText(errorText, "Invalid escaped character %c", badByte);
        return false;
    }
    // Unstuffing only shrinks; a record now shorter than its header cannot be read.
    if (length < static_cast<size_t>(cMinRecordBytes)) {
        SetTimerErrorText(errorText, "AMBrc3 message is too small");
        return false;
    }
    // Read before the two bytes are cleared; the sender computed its sum with zeros there.
    uint16_t received = GetU16(record + cChecksumOffset);
    record[cChecksumOffset] = 0;
    record[cChecksumOffset + 1] = 0;
    uint16_t calculated = AmbRc3Checksum(record, length);
    if (received != calculated) {
        SetTimerErrorText(errorText, "Incorrect CRC. Received %hu. Calculated %hu", received, calculated);
        return false;
    }
    uint16_t type = GetU16(record + 8);
    // 0xFFFF is the enum's -1 in 16 bits. An unknown type becomes None, which has no table rows,
    // so its fields are all skipped and decoding still succeeds.
    m_type = type == 1        ? EAmbRc3MessageType_Passing
             : type == 36     ? EAmbRc3MessageType_GetTime
             : type == 0xFFFF ? EAmbRc3MessageType_Error
                              : EAmbRc3MessageType_None;
    // With 4-byte lengths a field may claim nearly 4 GB; 64-bit arithmetic keeps the offsets below
    // from wrapping past the end test.
    uint64_t lengthSize = (GetU16(record + 6) & 1) ? 4 : 1;
    uint64_t last = length - 1;
    uint64_t offset = cHeaderBytes;
    // last is the end marker's index. A get-time reply with one QWord has 21 bytes, so last is 20:
    // the field at 10 has its data at 12 to 19 and the next offset, 20, ends the loop. A field
    // without data directly before the marker is not read.
    while (offset + 1 + lengthSize < last) {
        uint32_t fieldNumber = record[offset];
        uint64_t dataLength = 0;
        for (uint64_t i = 0; i < lengthSize; ++i)
            dataLength |= static_cast<uint64_t>(record[offset + 1 + i]) << (8 * i);
        uint64_t dataStart = offset + 1 + lengthSize;
        uint8_t dataType = LookUpDataType(m_type, fieldNumber);
        if (dataType != EAmbRc3MessageFieldDataType_None) {
            CAmbRc3MessageField field(fieldNumber);
            // The end test comes first, so SetData is not handed a range that reaches into the
            // marker or beyond.
            if (dataStart + dataLength > last ||
                !field.SetData(dataType, record + dataStart, static_cast<uint32_t>(dataLength))) {
                SetTimerErrorText(errorText,
                                  "Invalid AMBrc3 field. Message Type %i. Field UID %i. Data Type %i. Data Size %i",
                                  m_type, static_cast<int>(fieldNumber), dataType, static_cast<int>(dataLength));
                return false;
            }
            AddField(fieldNumber, field);
        }
        // A skipped field's length is not checked; if it points past the end, the loop simply
        // stops.
        offset = dataStart + dataLength;
    }
    return true;
}
