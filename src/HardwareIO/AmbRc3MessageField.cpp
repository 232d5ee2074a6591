/*
 * Keeps one field's value in one of two stores, a 64-bit integer for the sized types or a string
 * for text, and the data type tells which one counts. SetData and SetQWord fill one store and
 * reset the other, so no stale value stays behind a new type. WriteData takes no length, so its
 * caller must provide at least GetDataSize bytes.
 */
#include "HardwareIO/AmbRc3MessageField.h"

#include <cstring>

#include "Debugging/AssertCheck.h"

namespace {
// Also serves as the validity test in SetData: 0 means the type has no fixed size.
uint32_t ValueSize(uint8_t dataType)
{
    switch (dataType) {
    case EAmbRc3MessageFieldDataType_Byte:
    case EAmbRc3MessageFieldDataType_Byte2:
        return 1;
    case EAmbRc3MessageFieldDataType_Word:
    case EAmbRc3MessageFieldDataType_Word2:
        return 2;
    case EAmbRc3MessageFieldDataType_DWord:
    case EAmbRc3MessageFieldDataType_DWord2:
        return 4;
    case EAmbRc3MessageFieldDataType_QWord:
        return 8;
    default:
        return 0;
    }
}
} // namespace

bool CAmbRc3MessageField::SetData(uint8_t dataType, const uint8_t* bytes, uint32_t size)
{
    if (!bytes)
        return false;
    if (dataType == EAmbRc3MessageFieldDataType_Text) {
        if (size == 0)
            return false;
        // The copy ends at a zero byte inside the data, as a zero-terminated text does.
        m_text.assign(reinterpret_cast<const char*>(bytes), size);
        // Bytes 'A', 'B', 0, 'C' leave "AB", so GetDataSize then gives 2, not 4.
        m_text = m_text.c_str();
        m_value = 0;
        m_dataType = dataType;
        return true;
    }
    uint32_t expected = ValueSize(dataType);
    // Without the test for 0, an unknown type with size 0 would be accepted.
    if (expected == 0 || size != expected)
        return false;
    // Independent of the host's byte order: 0x34, 0x12 gives 0x1234. The cast comes before the
    // shift because a QWord shifts by up to 56 bits.
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    m_value = value;
    m_text.clear();
    m_dataType = dataType;
    return true;
}

void CAmbRc3MessageField::SetQWord(uint64_t value)
{
    m_value = value;
    m_text.clear();
    m_dataType = EAmbRc3MessageFieldDataType_QWord;
}

uint16_t CAmbRc3MessageField::GetWord() const
{
    AssertCheck(m_dataType == EAmbRc3MessageFieldDataType_Word, "m_dataType == EAmbRc3MessageFieldDataType_Word",
                __FILE__, __LINE__, "");
    return static_cast<uint16_t>(m_value);
}

uint32_t CAmbRc3MessageField::GetDWord() const
{
    AssertCheck(m_dataType == EAmbRc3MessageFieldDataType_DWord, "m_dataType == EAmbRc3MessageFieldDataType_DWord",
                __FILE__, __LINE__, "");
    return static_cast<uint32_t>(m_value);
}

uint64_t CAmbRc3MessageField::GetQWord() const
{
    AssertCheck(m_dataType == EAmbRc3MessageFieldDataType_QWord, "m_dataType == EAmbRc3MessageFieldDataType_QWord",
                __FILE__, __LINE__, "");
    return m_value;
}

uint32_t CAmbRc3MessageField::GetDataSize() const
{
    if (m_dataType == EAmbRc3MessageFieldDataType_Text)
        return static_cast<uint32_t>(m_text.size());
    return ValueSize(m_dataType);
}

void CAmbRc3MessageField::WriteData(uint8_t* destination) const
{
    if (!destination)
        return;
    if (m_dataType == EAmbRc3MessageFieldDataType_Text) {
        // No terminating zero is written.
        std::memcpy(destination, m_text.data(), m_text.size());
        return;
    }
    uint32_t size = ValueSize(m_dataType);
    for (uint32_t i = 0; i < size; ++i)
        destination[i] = static_cast<uint8_t>(m_value >> (8 * i));
}
