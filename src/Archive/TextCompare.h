#pragma once
// Case-insensitive comparison of the model's Windows-1252 texts: every Windows-1252 letter folds to
// its lower case by the one table of the core, the same in every locale (the GUI library changes
// the process locale). Folded bytes compare unsigned, so the order stays that of the bytes.
#include "Platform/Text.h"

#include <cstddef>

inline char FoldCase(char c)
{
    return ToWindows1252Lower(c);
}

// <0, 0 or >0 as strcmp, ignoring case.
inline int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(FoldCase(*a));
        unsigned char cb = static_cast<unsigned char>(FoldCase(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

inline bool EqualsNoCase(const char* a, const char* b)
{
    return CompareNoCase(a, b) == 0;
}
