#pragma once
// Bounded copies into fixed character arrays and printf-style texts: the few text helpers that
// every layer needs, the diagnostics included, so they live below them.
#include <cstddef>
#include <cstring>
#include <string>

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
