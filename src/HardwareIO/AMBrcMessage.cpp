/*
 * Holds one decoder message as a type character and a short list of numeric fields, and converts
 * it to and from the line on the wire. Parse fills the object from received bytes and finds its
 * kind in cKindTable; Init starts a command of a given kind, the Add methods append to it and
 * Format writes it out. Broken input and wrong field access raise a KVTException, while Format
 * reports failure by returning 0. The reply handler travels with the message and is handed out
 * once.
 */
#include "HardwareIO/AMBrcMessage.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Foundation/KVTException.h"

namespace {
constexpr uint8_t cInvalidAmbMessage = 35;

// The index is the message kind. Each entry starts with the type character, the most fields
// AddField allows and the command number. Init uses up three of the fields, so a count of 4 leaves
// room for one argument. The '?' kinds share their type and are told apart by the command number
// alone.
const AMBrcMessage::KindInfo cKindTable[AMBrcMessage::eKindCount] = {
    {'@', 7, 0, false}, {'#', 3, 0, false}, {'?', 3, 0, false},  {'?', 4, 2, false},  {'?', 4, 13, false},
    {'?', 3, 1, false}, {'?', 3, 12, true}, {'?', 3, 33, false}, {'?', 3, 11, true},  {'?', 4, 5, true},
    {'?', 4, 9, true},  {'?', 3, 10, true}, {'?', 5, 14, true},  {'?', 6, 15, false}, {'?', 4, 37, true},
    {'?', 4, 24, true}, {'$', 5, 0, false},
};

[[noreturn]] void Refuse()
{
    throw KVTException(cInvalidAmbMessage);
}

bool IsSeparator(uint8_t c)
{
    return c == ',' || c == ';' || c == '\t';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Above the largest base, 16, so that any other character ends the number.
    return 99;
}

// Integer with automatic base, read up to the first character that does not belong to it (as the
// C library's strtol with base 0, without its locale). A value beyond 32 bits is refused rather
// than cut, so a long garbage number never turns into a plausible one.
int32_t ParseInteger(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < length && text[i] == '0') {
        // A leading zero means octal: "017" is 15, and "08" stops at the 8 and gives 0. "0x1F" is
        // 31, but "0x" without a hex digit after it reads as 0.
        base = 8;
        if (i + 2 < length && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        }
    }
    int64_t value = 0;
    for (; i < length; ++i) {
        int digit = DigitValue(text[i]);
        if (digit >= base)
            break;
        value = value * base + digit;
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // The one extra unit lets -2147483648 through; the test below refuses it when positive.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            Refuse();
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        Refuse();
    return static_cast<int32_t>(value);
}

// A decimal real up to the first character that does not belong to it; no digits read as 0.
double ParseReal(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped by
    // hand.
    if (i < length && text[i] == '+')
        ++i;
    double value = 0;
    std::from_chars(text + i, text + length, value, std::chars_format::general);
    return value;
}
} // namespace

uint32_t SecondsToHundredths(double seconds)
{
    // The small addition makes up for binary rounding: 0.29 * 100 comes out just under 29 and
    // would otherwise be cut to 28.
    return static_cast<uint32_t>(std::floor(seconds * 100.0 + 1e-6));
}

const AMBrcMessage::KindInfo& AMBrcMessage::GetKindInfo(uint8_t kind)
{
    return cKindTable[kind < eKindCount ? kind : 0];
}

// Byte 0 is the start byte, byte 1 the type, byte 2 is skipped unread and the fields begin at byte
// 3. The old contents are overwritten as reading goes on, so after an exception the message must
// not be used.
void AMBrcMessage::Parse(const uint8_t* bytes, int32_t length)
{
    if (!bytes || length <= 4 || bytes[0] != cStartByte)
        Refuse();
    uint8_t type = bytes[1];
    if (type != '@' && type != '#' && type != '$' && type != '?')
        Refuse();
    m_type = static_cast<char>(type);
    m_fieldCount = 0;
    m_resent = false;
    m_completed = false;
    m_replyHandler = nullptr;
    int32_t last = length - 1;
    int32_t position = 3;
    while (position <= last) {
        int32_t separator = position;
        while (separator <= last && !IsSeparator(bytes[separator]))
            ++separator;
        // Text after the last separator is not a field. This is how the line end is passed over,
        // and why a separator as the very last byte is refused.
        if (separator > last)
            break;
        if (separator == last)
            Refuse();
        size_t fieldLength = static_cast<size_t>(separator - position);
        if (fieldLength == 0 || fieldLength > cMaxFieldChars || m_fieldCount >= cMaxFields)
            Refuse();
        const char* text = reinterpret_cast<const char*>(bytes + position);
        Field field;
        // Only the fourth field of an '@' message is a real; GetInt and GetReal later insist on
        // the matching type.
        if (m_type == '@' && m_fieldCount == 3) {
            field.valueType = eValueReal;
            field.realValue = ParseReal(text, fieldLength);
        } else {
            field.valueType = eValueInteger;
            field.intValue = ParseInteger(text, fieldLength);
        }
        m_fields[m_fieldCount++] = field;
        position = separator + 1;
    }
    for (uint8_t kind = 0; kind < eKindCount; ++kind) {
        const KindInfo& info = cKindTable[kind];
        if (info.type != m_type)
            continue;
        // A '?' message with fewer than three fields is refused inside GetInt, as is a command
        // number outside 0 to 255.
        if (m_type == '?' && GetInt(2, 255, 0) != info.command)
            continue;
        m_kind = kind;
        return;
    }
    Refuse();
}

void AMBrcMessage::Init(uint8_t kind, int32_t decoderId, int32_t secondValue, ReplyHandler handler)
{
    m_resent = false;
    m_completed = false;
    m_kind = kind < eKindCount ? kind : 0;
    m_type = cKindTable[m_kind].type;
    m_fieldCount = 0;
    for (Field& field : m_fields)
        field = Field();
    m_replyHandler = std::move(handler);
    // The kind must be set by now, because AddField takes its limit from it. The command goes in
    // third, at index 2, where Parse looks for it.
    AddInt(decoderId);
    AddInt(secondValue);
    AddInt(cKindTable[m_kind].command);
}

void AMBrcMessage::AddField(const Field& field)
{
    int limit = cKindTable[m_kind].fieldCount < cMaxFields ? cKindTable[m_kind].fieldCount : cMaxFields;
    if (m_fieldCount >= limit)
        Refuse();
    m_fields[m_fieldCount++] = field;
}

void AMBrcMessage::AddInt(int32_t value)
{
    Field field;
    field.valueType = eValueInteger;
    field.intValue = value;
    AddField(field);
}

void AMBrcMessage::AddReal(double value)
{
    Field field;
    field.valueType = eValueReal;
    field.realValue = value;
    AddField(field);
}

void AMBrcMessage::SetInt(int field, int32_t value)
{
    if (field < 0 || field >= m_fieldCount || field >= cMaxFields || m_fields[field].valueType != eValueInteger)
        Refuse();
    m_fields[field].intValue = value;
}

// The maximum comes before the minimum in the arguments, and both limits are allowed values.
int32_t AMBrcMessage::GetInt(int field, int32_t maximum, int32_t minimum) const
{
    if (field < 0 || field >= m_fieldCount || field >= cMaxFields || m_fields[field].valueType != eValueInteger)
        Refuse();
    int32_t value = m_fields[field].intValue;
    if (value > maximum || value < minimum)
        Refuse();
    return value;
}

double AMBrcMessage::GetReal(int field, double maximum) const
{
    if (field < 0 || field >= m_fieldCount || field >= cMaxFields || m_fields[field].valueType != eValueReal)
        Refuse();
    double value = m_fields[field].realValue;
    // The finite test is needed because std::from_chars also reads "inf" and "nan", and a NaN
    // would pass both comparisons.
    if (!std::isfinite(value) || value > maximum || value < 0)
        Refuse();
    return value;
}

int AMBrcMessage::Format(uint8_t* buffer, int size) const
{
    // to_chars, not printf: the user's locale must not turn the decimal point into a comma.
    char text[cMaxLength * 4];
    char* out = text;
    // Holds back two bytes for the line end. A number must finish before this point, which leaves
    // room for its comma as well.
    char* end = text + sizeof(text) - 2;
    *out++ = static_cast<char>(cStartByte);
    *out++ = m_type;
    *out++ = ',';
    for (int i = 0; i < m_fieldCount; ++i) {
        const Field& field = m_fields[i];
        std::to_chars_result result = field.valueType == eValueReal
                                          ? std::to_chars(out, end, field.realValue, std::chars_format::fixed, 6)
                                          : std::to_chars(out, end, field.intValue);
        if (result.ec != std::errc() || result.ptr >= end)
            return 0;
        out = result.ptr;
        *out++ = ',';
    }
    *out++ = '\r';
    *out++ = '\n';
    int used = static_cast<int>(out - text);
    // A null or too small buffer gives 0 and is left untouched, so a caller never gets part of a
    // line.
    if (!buffer || used > size)
        return 0;
    std::memcpy(buffer, text, static_cast<size_t>(used));
    return used;
}

void AMBrcMessage::Complete(bool ok)
{
    ReplyHandler handler = TakeCompletion();
    if (handler)
        handler(ok);
}

// The first call marks the message completed and returns the handler; later calls return an empty
// one until Init or Parse starts the message afresh. The mark belongs to this object alone, so a
// copy made before completion can still hand out its own handler.
AMBrcMessage::ReplyHandler AMBrcMessage::TakeCompletion()
{
    if (m_completed)
        return nullptr;
    m_completed = true;
    return m_replyHandler;
}
