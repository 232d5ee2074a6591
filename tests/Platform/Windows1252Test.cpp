// The one Windows-1252 table: its characters checked against glibc's own "CP1252" converter, its
// letters and case pairs against the C library's wide-character classes, and the UTF-8 edge.
#include "Platform/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <iconv.h>
#include <locale.h>

namespace {
// glibc's answer for one byte; 0 when it has no character for it.
char32_t IconvCharacter(unsigned char byte)
{
    iconv_t codec = iconv_open("UTF-32LE", "CP1252");
    EXPECT_NE(codec, reinterpret_cast<iconv_t>(-1));
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof(out);
    size_t result = iconv(codec, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(codec);
    if (result == static_cast<size_t>(-1))
        return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
}

// A Windows-1252 text written readably as UTF-8.
std::string W(const char* utf8)
{
    return Utf8ToWindows1252(utf8);
}
} // namespace

TEST(Windows1252Test, TableAgreesWithGlibcAndTheUnassignedBytesRoundTrip)
{
    for (int byte = 1; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        char32_t unicode = Windows1252ToUnicode(c);
        char32_t expected = IconvCharacter(static_cast<unsigned char>(byte));
        if (expected == 0) // the five unassigned bytes: the C1 control of the same value
            EXPECT_EQ(unicode, char32_t(byte)) << byte;
        else
            EXPECT_EQ(unicode, expected) << byte;
        size_t replaced = 0;
        EXPECT_EQ(UnicodeToWindows1252(unicode, &replaced), c) << byte;
        EXPECT_EQ(replaced, 0u);
        EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(std::string(1, c))), std::string(1, c)) << byte;
    }
    EXPECT_EQ(Windows1252ToUtf8("\x80 \x81 \xE9"), "\u20AC \u0081 \u00E9");
}

TEST(Windows1252Test, Utf8InputIsConvertedAndWhatHasNoByteIsCounted)
{
    struct Case
    {
        const char* utf8;
        const char* expected;
        size_t replaced;
    };
    const Case cases[] = {
        {"Zo\xC3\xAB Bront\xC3\xAB", "Zo\xEB Bront\xEB", 0},
        {"\xE2\x82\xAC 5 \xE2\x80\x93 \xC5\xA0", "\x80 5 \x96 \x8A", 0},
        {"Li \xE4\xB8\xAD", "Li ?", 1},   // a character Windows-1252 lacks
        {"x\xF0\x9F\x98\x80y", "x?y", 1}, // outside the basic plane: one '?'
        {"cut \xC3", "cut ?", 1},         // a sequence cut short
        {"\xC0\xAF", "??", 2},            // an overlong form is two bad bytes
        {"\xED\xA0\x80", "???", 3},       // a surrogate is no character
        {"\xF4\x90\x80\x80", "????", 4},  // past U+10FFFF
        {"plain", "plain", 0},
    };
    for (const Case& c : cases) {
        size_t replaced = 0;
        EXPECT_EQ(Utf8ToWindows1252(c.utf8, &replaced), c.expected) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
    }
}

TEST(Windows1252Test, OnlyWellFormedMultiByteTextCountsAsUtf8)
{
    EXPECT_TRUE(IsMultiByteUtf8("Zo\xC3\xAB"));
    EXPECT_TRUE(IsMultiByteUtf8("\xE2\x82\xAC"));
    EXPECT_FALSE(IsMultiByteUtf8("plain ASCII"));
    EXPECT_FALSE(IsMultiByteUtf8(""));
    EXPECT_FALSE(IsMultiByteUtf8("Zo\xEB Bront\xEB")); // Windows-1252 accents
    EXPECT_FALSE(IsMultiByteUtf8("Zo\xC3\xAB and Zo\xEB"));
    EXPECT_FALSE(IsMultiByteUtf8("\xC3\xA9\xC3"));
    // Windows-1252 pairs that happen to form UTF-8 ("Ã©" is C3 A9) are the rare exception.
    EXPECT_TRUE(IsMultiByteUtf8("\xC3\xA9"));
}

TEST(Windows1252Test, LettersAndCasePairsAreThoseOfTheWideCharacterClasses)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(utf8, static_cast<locale_t>(0));
    for (int byte = 1; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        auto wide = static_cast<wint_t>(Windows1252ToUnicode(c));
        EXPECT_EQ(IsWindows1252Letter(c), iswalpha_l(wide, utf8) != 0) << byte;
        // The other case when Windows-1252 holds it, else the byte itself.
        auto pairOf = [c](wint_t other) {
            char mapped = UnicodeToWindows1252(static_cast<char32_t>(other));
            return mapped == '?' ? c : mapped;
        };
        EXPECT_EQ(ToWindows1252Upper(c), pairOf(towupper_l(wide, utf8))) << byte;
        EXPECT_EQ(ToWindows1252Lower(c), pairOf(towlower_l(wide, utf8))) << byte;
        if (iswupper_l(wide, utf8)) {
            EXPECT_TRUE(IsWindows1252Upper(c)) << byte;
        }
        if (iswlower_l(wide, utf8)) {
            EXPECT_TRUE(IsWindows1252Lower(c)) << byte;
        }
    }
    freelocale(utf8);

    // The pairs that lie apart, and the letters without a capital in one byte.
    EXPECT_EQ(ToWindows1252Upper(W("š")[0]), W("Š")[0]);
    EXPECT_EQ(ToWindows1252Lower(W("Œ")[0]), W("œ")[0]);
    EXPECT_EQ(ToWindows1252Upper(W("ÿ")[0]), W("Ÿ")[0]);
    for (const char* single : {"ß", "µ", "ª", "º", "ƒ"}) {
        EXPECT_TRUE(IsWindows1252Lower(W(single)[0])) << single;
        EXPECT_EQ(ToWindows1252Upper(W(single)[0]), W(single)[0]) << single;
    }
    for (const char* sign : {"×", "÷", "€", "1", "'"})
        EXPECT_FALSE(IsWindows1252Letter(W(sign)[0])) << sign;
}
