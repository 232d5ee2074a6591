#pragma once
// One AMBrc3 record: a message type and typed fields keyed by field number. On the wire
// (little-endian, offsets before stuffing): 0x8E, version 0x02, length (u16, 0), checksum (u16),
// flags (u16; bit 0 set: field lengths take 4 bytes, else 1), message type (u16), the fields
// (number, length, data), 0x8F. At most 512 bytes on the wire.
#include <cstdint>
#include <utility>
#include <vector>

#include "HardwareIO/AmbRc3MessageField.h"

enum EAmbRc3MessageType : int16_t
{
    EAmbRc3MessageType_None = 0,
    EAmbRc3MessageType_Passing = 1,
    EAmbRc3MessageType_GetTime = 36,
    EAmbRc3MessageType_Error = -1
};

class CAmbRc3Message
{
public:
    static constexpr int32_t cMaxRecordBytes = 512;
    static constexpr int32_t cMinRecordBytes = 11;

    explicit CAmbRc3Message(int16_t type = EAmbRc3MessageType_None) : m_type(type) {}

    // A later field with a number already present is ignored.
    void AddField(uint32_t fieldNumber, const CAmbRc3MessageField& field);
    bool GetWord(uint32_t fieldNumber, uint16_t& value) const;
    bool GetDWord(uint32_t fieldNumber, uint32_t& value) const;
    bool GetQWord(uint32_t fieldNumber, uint64_t& value) const;
    int16_t GetType() const { return m_type; }
    size_t GetFieldCount() const { return m_fields.size(); }

    // The stuffed wire bytes; in request form each field goes without data (length 0). Returns
    // the byte count, 0 when the record does not fit into byteCntMax.
    int32_t Encode(bool requestForm, int32_t byteCntMax, uint8_t* buffer) const;
    // Fills the message from one framed record; on failure writes the reason into errorText
    // (1000 characters) and returns false.
    bool Decode(const uint8_t* bytes, int32_t count, char* errorText);

private:
    // In field-number order, as the wire form lists them; a record holds few fields.
    using Fields = std::vector<std::pair<uint32_t, CAmbRc3MessageField>>;
    Fields::const_iterator Find(uint32_t fieldNumber) const;

    int16_t m_type;
    Fields m_fields;
};
