#pragma once
// One typed field of an AMBrc3 record. Data types 1-7 hold a little-endian value of 1, 2, 4 or
// 8 bytes; type 8 holds a text. A field without data has data type 0.
#include <cstdint>
#include <string>

enum EAmbRc3MessageFieldDataType : uint8_t
{
    EAmbRc3MessageFieldDataType_None = 0,
    EAmbRc3MessageFieldDataType_Byte = 1,
    EAmbRc3MessageFieldDataType_Byte2 = 2,
    EAmbRc3MessageFieldDataType_Word = 3,
    EAmbRc3MessageFieldDataType_DWord = 4,
    EAmbRc3MessageFieldDataType_QWord = 5,
    EAmbRc3MessageFieldDataType_Word2 = 6,
    EAmbRc3MessageFieldDataType_DWord2 = 7,
    EAmbRc3MessageFieldDataType_Text = 8
};

class CAmbRc3MessageField
{
public:
    CAmbRc3MessageField() = default;
    explicit CAmbRc3MessageField(uint32_t fieldNumber) : m_fieldNumber(fieldNumber) {}

    // False (and nothing changed) when the size does not suit the data type.
    bool SetData(uint8_t dataType, const uint8_t* bytes, uint32_t size);
    void SetQWord(uint64_t value);

    uint32_t GetFieldNumber() const { return m_fieldNumber; }
    uint8_t GetDataType() const { return m_dataType; }
    uint16_t GetWord() const;
    uint32_t GetDWord() const;
    uint64_t GetQWord() const;
    const std::string& GetText() const { return m_text; }
    // Data bytes on the wire: 0 without data, 1, 2, 4, 8 or the text's length.
    uint32_t GetDataSize() const;
    // The value's bytes, little-endian; the text for type 8.
    void WriteData(uint8_t* destination) const;

private:
    uint32_t m_fieldNumber = 0;
    uint8_t m_dataType = EAmbRc3MessageFieldDataType_None;
    uint64_t m_value = 0;
    std::string m_text;
};
