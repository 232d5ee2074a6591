/*
 * Decodes the text one multibyte character at a time with mbrtowc; null gives an empty string.
 */
#include "Foundation/LocaleText.h"

#include "Platform/Text.h"

#include <cstring>
#include <cwchar>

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
            // An invalid or cut-off sequence costs one byte and one '?'. The state is unspecified
            // after an error, so decoding restarts afresh.
            out += '?';
            state = std::mbstate_t{};
            used = 1;
        } else {
            if (used == 0)
                break;
            out += UnicodeToWindows1252(static_cast<char32_t>(wide));
        }
        text += used;
        remaining -= used;
    }
    return out;
}
