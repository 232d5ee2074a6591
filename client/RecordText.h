// Copies between the records' fixed single-byte text fields and the message strings.
#pragma once

#include <cstring>
#include <string>

namespace VantorDll {

// The producer always ends a field with a NUL; reading stops at the field's end all the same.
template <size_t N> std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// At most N-1 characters, the rest of the field NUL; a missing text leaves the field all NUL.
template <size_t N> void CopyToField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, strnlen(text, N - 1));
}

template <size_t N> void CopyToField(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    text.copy(field, N - 1);
}

} // namespace VantorDll
