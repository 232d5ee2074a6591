#pragma once
// Bounded copies into fixed character arrays, printf-style texts and the Windows-1252 character
// set: the few text helpers that every layer needs, the diagnostics included, so they live below
// them.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Copies at most size - 1 characters and always terminates; nothing when a pointer is null.
void SafeStringCopy(char* destination, const char* source, size_t size);
// Appends into the room left; nothing when the destination is full or a pointer is null.
void SafeStringAppend(char* destination, const char* source, size_t size);
// Fills the whole array with the text (null as empty) and zeros after it: fixed arrays are written
// to files as they stand, so no tail of an older text may stay in them.
void CopyZeroFilled(char* destination, const char* source, size_t size);
// CopyZeroFilled into a fixed array, answering whether its text changed; an unchanged array is
// left as it was.
template <size_t N> bool ReplaceZeroFilled(char (&field)[N], const char* text)
{
    char value[N];
    CopyZeroFilled(value, text, N);
    if (std::strcmp(value, field) == 0)
        return false;
    std::memcpy(field, value, N);
    return true;
}

// printf-style text of at most 1024 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Windows-1252 ----
// Stored text is Windows-1252, one byte a character (the files' format); this one table converts
// it for every layer. The five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the C1 controls of the same value, as Windows converts them, so no stored byte is lost
// on its way through a screen and back. A character without a byte becomes '?'.
char32_t Windows1252ToUnicode(char byte);
// Adds one to *replaced (when given) for each character that became '?'.
char UnicodeToWindows1252(char32_t character, size_t* replaced = nullptr);
std::string Windows1252ToUtf8(std::string_view text);
// A byte that is not part of a well-formed UTF-8 sequence also becomes '?'.
std::string Utf8ToWindows1252(std::string_view text, size_t* replaced = nullptr);
// A file name (the file system's bytes, UTF-8 on this desktop) as model text for a message; a name
// that is not UTF-8 is kept as it is.
std::string FileNameToWindows1252(const char* fileName);
// True when the text holds at least one multi-byte character and every sequence is well-formed
// UTF-8: Windows-1252 text with accents almost never passes.
bool IsMultiByteUtf8(std::string_view text);

// Letters are the Windows-1252 letters, as Windows' own letter tests had them for that code page.
// Case pairs are those of one byte: 0xDF, 0x83, 0xAA, 0xB5 and 0xBA are lower case without a
// capital, 0x88 (the modifier circumflex) is a letter without case; 0xD7 and 0xF7 are signs.
bool IsWindows1252Letter(char c);
bool IsWindows1252Upper(char c);
bool IsWindows1252Lower(char c);
char ToWindows1252Upper(char c);
char ToWindows1252Lower(char c);
