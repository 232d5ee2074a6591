#pragma once
// Case-insensitive comparison of the model's single-byte texts. Only ASCII letters fold, the
// same in every locale (the GUI library changes the process locale).
#include <cstddef>

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// <0, 0 or >0 as strcmp, ignoring case; bytes compare unsigned.
inline int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(ToLowerAscii(*a));
        unsigned char cb = static_cast<unsigned char>(ToLowerAscii(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

inline bool EqualsNoCase(const char* a, const char* b)
{
    return CompareNoCase(a, b) == 0;
}
