/*
 * Converts one character at a time, a byte giving one UTF-16 unit on the way in and a character,
 * not a unit, giving one byte on the way out.
 */
#include "Components/TextCodec.h"

#include "Platform/Text.h"

#include <cstring>

QString FromWindows1252(const char* text)
{
    // Null gives a null QString. Otherwise the text ends at its first zero byte, while the
    // std::string overload converts the full size.
    if (!text)
        return QString();
    return FromWindows1252(std::string(text, std::strlen(text)));
}

QString FromWindows1252(const std::string& text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text)
        result.append(QChar(static_cast<char16_t>(Windows1252ToUnicode(c))));
    return result;
}

std::string ToWindows1252(const QString& text, size_t* replaced)
{
    std::string result;
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A character outside the basic plane takes two units but is one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // A surrogate without its partner reaches the table as it stands.
        result.push_back(UnicodeToWindows1252(c, replaced));
    }
    return result;
}
