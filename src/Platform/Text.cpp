/*
 * Keeps text within fixed arrays and converts it between Windows-1252 and UTF-8. One table of 32
 * characters serves both directions, searched by value on the way back to bytes. A second table,
 * computed at compile time, answers the letter and case questions. UTF-8 input goes through one
 * strict decoder, which both the conversion and the well-formedness test step through. Nothing
 * here changes shared state.
 */
#include "Platform/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void SafeStringCopy(char* destination, const char* source, size_t size)
{
    if (!destination || !source || size == 0)
        return;
    size_t length = 0;
    // One byte is kept for the terminator: size 4 takes "abc" from "abcdef". The source is not
    // read beyond that limit.
    while (length + 1 < size && source[length])
        ++length;
    // memmove, so source and destination may overlap.
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

void SafeStringAppend(char* destination, const char* source, size_t size)
{
    if (!destination || !source || size == 0)
        return;
    // An array without a terminator gives length == size and is left alone. With size 8 and
    // "abcde" in place, two more characters fit.
    size_t length = strnlen(destination, size);
    if (length + 1 >= size)
        return;
    SafeStringCopy(destination + length, source, size - length);
}

void CopyZeroFilled(char* destination, const char* source, size_t size)
{
    // Clearing comes before the copy, so source must not point into destination, and destination
    // must not be null.
    std::memset(destination, 0, size);
    SafeStringCopy(destination, source ? source : "", size);
}

std::string FormatString(const char* format, ...)
{
    if (!format)
        return std::string();
    char buffer[1025];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return std::string(buffer);
}

namespace {
// 0x80-0x9F; the rest of the upper half equals Latin-1.
constexpr char16_t cHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

enum : unsigned char
{
    cLower = 1,
    cUpper = 2,
    cUncased = 3
};

// Both arrays are indexed by byte value; kind 0 marks a byte that is no letter.
struct CaseTable
{
    unsigned char kind[256] = {};
    unsigned char other[256] = {}; // the other case, or the byte itself
};

constexpr CaseTable MakeCaseTable()
{
    CaseTable table;
    // Every byte starts as its own other case, so those without a pair convert to themselves.
    for (int i = 0; i < 256; ++i)
        table.other[i] = static_cast<unsigned char>(i);
    auto pair = [&table](int upper, int lower) {
        table.kind[upper] = cUpper;
        table.kind[lower] = cLower;
        table.other[upper] = static_cast<unsigned char>(lower);
        table.other[lower] = static_cast<unsigned char>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 32);
    // Capitals 0xC0-0xDE lie 32 below their small letters, as in ASCII: 0xC9 pairs with 0xE9.
    // Skipping 0xD7 also keeps 0xF7 from becoming a letter.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            pair(c, c + 32);
    pair(0x8A, 0x9A); // S caron
    pair(0x8C, 0x9C); // OE
    pair(0x8E, 0x9E); // Z caron
    pair(0x9F, 0xFF); // Y diaeresis
    for (int single : {0x83, 0xAA, 0xB5, 0xBA, 0xDF})
        table.kind[single] = cLower;
    table.kind[0x88] = cUncased; // the modifier circumflex
    return table;
}

constexpr CaseTable cCase = MakeCaseTable();

unsigned char Byte(char c)
{
    // Where char is signed, a byte such as 0xE9 would be a negative table index without this cast.
    return static_cast<unsigned char>(c);
}

// Length of the well-formed UTF-8 sequence at text[pos] and its character; 0 when malformed
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& character)
{
    // pos must be below text.size(). Lead bytes 0x80-0xC1 and those above 0xF4 start no valid
    // sequence and are refused.
    unsigned char lead = Byte(text[pos]);
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = Byte(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that needs three
    // bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    character = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Three bytes are enough because the characters passed in come from Windows1252ToUnicode, all
    // below 0x10000.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

char32_t Windows1252ToUnicode(char byte)
{
    unsigned char value = Byte(byte);
    return value >= 0x80 && value < 0xA0 ? cHighControls[value - 0x80] : value;
}

char UnicodeToWindows1252(char32_t character, size_t* replaced)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    // Finds the unassigned bytes too, since the table maps them to themselves; U+0080 is not in it
    // and becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (cHighControls[i] == character)
            return static_cast<char>(0x80 + i);
    if (replaced)
        ++*replaced;
    return '?';
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Windows1252ToUnicode(c));
    return out;
}

std::string Utf8ToWindows1252(std::string_view text, size_t* replaced)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t character = 0;
        size_t length = DecodeUtf8(text, pos, character);
        if (length == 0) {
            out += '?';
            if (replaced)
                ++*replaced;
            // Only one byte is skipped, so decoding picks up again at the next possible lead byte.
            // A sequence cut to E2 82 therefore gives two '?'.
            ++pos;
            continue;
        }
        out += UnicodeToWindows1252(character, replaced);
        pos += length;
    }
    return out;
}

bool IsMultiByteUtf8(std::string_view text)
{
    bool multiByte = false;
    for (size_t pos = 0; pos < text.size();) {
        char32_t character = 0;
        size_t length = DecodeUtf8(text, pos, character);
        if (length == 0)
            return false;
        // Plain ASCII is well-formed but leaves this false, and so does empty text.
        multiByte = multiByte || length > 1;
        pos += length;
    }
    return multiByte;
}

std::string FileNameToWindows1252(const char* fileName)
{
    std::string_view name = fileName ? fileName : "";
    return IsMultiByteUtf8(name) ? Utf8ToWindows1252(name) : std::string(name);
}

bool IsWindows1252Letter(char c)
{
    return cCase.kind[Byte(c)] != 0;
}

bool IsWindows1252Upper(char c)
{
    return cCase.kind[Byte(c)] == cUpper;
}

bool IsWindows1252Lower(char c)
{
    return cCase.kind[Byte(c)] == cLower;
}

char ToWindows1252Upper(char c)
{
    // The test leaves capitals alone, since other would turn them into small letters. 0xDF passes
    // it but has itself as other, so it stays.
    return IsWindows1252Lower(c) ? static_cast<char>(cCase.other[Byte(c)]) : c;
}

char ToWindows1252Lower(char c)
{
    return IsWindows1252Upper(c) ? static_cast<char>(cCase.other[Byte(c)]) : c;
}
