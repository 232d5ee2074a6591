#include "Components/TextCodec.h"

#include <cstring>

namespace {
// 0x80-0x9F; the rest of the upper half equals Latin-1.
constexpr char16_t cHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToByte(char16_t unicode)
{
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<char>(unicode);
    for (int i = 0; i < 32; ++i) {
        if (cHighControls[i] == unicode)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}
} // namespace

QString FromWindows1252(const char* text)
{
    if (!text)
        return QString();
    return FromWindows1252(std::string(text, std::strlen(text)));
}

QString FromWindows1252(const std::string& text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        result.append(QChar(byte >= 0x80 && byte < 0xA0 ? cHighControls[byte - 0x80] : char16_t(byte)));
    }
    return result;
}

std::string ToWindows1252(const QString& text)
{
    std::string result;
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // A character outside the basic plane takes two units but is one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        result.push_back(ToByte(c.unicode()));
    }
    return result;
}
