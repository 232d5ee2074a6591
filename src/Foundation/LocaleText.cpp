#include "Foundation/LocaleText.h"

#include <cstring>
#include <cwchar>

namespace {
// Windows-1252 bytes 0x80-0x9F; 0 where the byte is unassigned.
constexpr char32_t cHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (cHighControls[i] != 0 && cHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}
} // namespace

std::string LocaleTextToWindows1252(const char* text)
{
    std::string out;
    if (!text)
        return out;
    std::mbstate_t state{};
    size_t remaining = std::strlen(text);
    while (remaining > 0) {
        wchar_t wide = 0;
        size_t used = std::mbrtowc(&wide, text, remaining, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            out += '?';
            state = std::mbstate_t{};
            used = 1;
        } else {
            if (used == 0)
                break;
            out += ToWindows1252(static_cast<char32_t>(wide));
        }
        text += used;
        remaining -= used;
    }
    return out;
}
