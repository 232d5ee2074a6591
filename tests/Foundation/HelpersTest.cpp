/*
 * Checks free helper functions for C strings, number and time texts, capitalised names, file
 * paths, small file operations and key filtering. Most tests walk a table of inputs and expected
 * results and print the input when a case fails. Tests of functions that fill a buffer often put
 * other text in it first, so a missing terminator or a leftover tail becomes visible. File tests
 * work in a scratch folder, and the test with exact clock texts sets the clock itself.
 */
#include "Foundation/Helpers.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Foundation/KeyFilter.h"
#include "support/ManualClock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

// A scratch folder that takes text files.
class TextFolder : public TempFolder
{
public:
    // Opened as binary so that "\r\n" reaches the disk as given. The stream is a temporary and
    // closes at the end of the statement, so the file is complete when this returns.
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(File(name), std::ios::binary) << content;
    }
};

TEST(SafeStringTest, CopyKeepsRoomForTerminator)
{
    // 21 bytes hold 20 characters and the terminator, so the 30-character source is cut after its
    // second '0'.
    char text[21];
    std::memset(text, 'x', sizeof(text));
    SafeStringCopy(text, "123456789012345678901234567890", sizeof(text));
    EXPECT_STREQ("12345678901234567890", text);

    // A size of 1 has room for the terminator alone, so the result is an empty text.
    char one[1] = {'x'};
    SafeStringCopy(one, "abc", 1);
    EXPECT_EQ('\0', one[0]);

    // A null source leaves the destination as it was; it does not clear it.
    SafeStringCopy(text, nullptr, sizeof(text));
    EXPECT_STREQ("12345678901234567890", text);
    SafeStringCopy(nullptr, "abc", 4); // tolerated
}

TEST(SafeStringTest, AppendFillsOnlyTheRoomLeft)
{
    char text[8] = "abc";
    // The size is that of the whole buffer, not of the room left: 8 bytes minus "abc" and the
    // terminator leave four characters, "defg".
    SafeStringAppend(text, "defghijk", sizeof(text));
    EXPECT_STREQ("abcdefg", text);
    SafeStringAppend(text, "z", sizeof(text)); // already full
    EXPECT_STREQ("abcdefg", text);
    SafeStringAppend(text, nullptr, sizeof(text));
    EXPECT_STREQ("abcdefg", text);
}

TEST(SafeStringTest, ZeroFilledCopyLeavesNoOlderTail)
{
    char text[8];
    std::memset(text, 'x', sizeof(text));
    CopyZeroFilled(text, "abcdefghij", sizeof(text));
    // Compares all 8 bytes, because a string comparison would stop at the first terminator and
    // miss anything behind it.
    EXPECT_EQ(0, std::memcmp("abcdefg\0", text, sizeof(text)));
    // The shorter text must overwrite the whole buffer: "ab" and six zeros, with nothing left of
    // "cdefg".
    CopyZeroFilled(text, "ab", sizeof(text));
    EXPECT_EQ(0, std::memcmp("ab\0\0\0\0\0\0", text, sizeof(text)));
    std::memset(text, 'x', sizeof(text));
    // Unlike SafeStringCopy, a null source clears the buffer.
    CopyZeroFilled(text, nullptr, sizeof(text));
    EXPECT_EQ(0, std::memcmp("\0\0\0\0\0\0\0\0", text, sizeof(text)));
}

// The setters mark their document modified only on a real change.
TEST(SafeStringTest, ReplaceZeroFilledAnswersWhetherTheTextChanged)
{
    char field[6] = "abc";
    EXPECT_FALSE(ReplaceZeroFilled(field, "abc"));
    // The 6-byte field keeps five characters, "abcde".
    EXPECT_TRUE(ReplaceZeroFilled(field, "abcdefgh"));
    EXPECT_STREQ("abcde", field);
    EXPECT_FALSE(ReplaceZeroFilled(field, "abcdeXYZ")); // the same once cut to the field
    // Null counts as an empty text, which differs from "abcde", so this is a change.
    EXPECT_TRUE(ReplaceZeroFilled(field, nullptr));
    EXPECT_EQ(0, std::memcmp("\0\0\0\0\0\0", field, sizeof(field)));
}

TEST(TrimTest, OnlyBlanksAreRemoved)
{
    // Only the space character counts as a blank. The last space goes, but the tab before it stops
    // the trimming, and the space in front of the tab stays as well.
    char both[] = "  a b \t ";
    Trim(both);
    EXPECT_STREQ("a b \t", both);
    char left[] = "   left ";
    TrimLeft(left);
    EXPECT_STREQ("left ", left);
    char right[] = " right   ";
    TrimRight(right);
    EXPECT_STREQ(" right", right);
    char blanks[] = "    ";
    Trim(blanks);
    EXPECT_STREQ("", blanks);
    Trim(nullptr);
}

TEST(FormatTest, NumbersAndTexts)
{
    char text[64];
    // The last argument is the least width, filled with blanks on the left: "-42" gets two to make
    // five. A width of 0 adds none.
    FormatInt(text, -42, 5);
    EXPECT_STREQ("  -42", text);
    // The largest 64-bit value, which would come out as -1 if it were treated as signed.
    FormatUInt64(text, 18446744073709551615ULL, 0);
    EXPECT_STREQ("18446744073709551615", text);
    EXPECT_EQ("7-x", FormatString("%i-%s", 7, "x"));
    // The result is limited to 1024 characters; the rest of the 3000 is cut off.
    EXPECT_EQ(1024u, FormatString("%s", std::string(3000, 'a').c_str()).size());

    std::string s = "a.b.c";
    // Returns how many characters were replaced and changes the string in place.
    EXPECT_EQ(2, ReplaceChar(s, '.', '/'));
    EXPECT_EQ("a/b/c", s);
}

TEST(FormatTest, HexDumpStopsWhereTheTerminatorStillFits)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    char text[16];
    std::memset(text, 'x', sizeof(text));
    // Each byte takes five characters, "0x01 " with its blank. Two bytes and the terminator need
    // 11, three need 16, so a size of 11 stops after the second and the full 16 bytes just hold
    // all three.
    HexDump(bytes, 3, text, 11); // room for two bytes
    EXPECT_STREQ("0x01 0xAB ", text);
    HexDump(bytes, 3, text, sizeof(text));
    EXPECT_STREQ("0x01 0xAB 0xFF ", text);
}

TEST(CapitaliseWordsTest, Cases)
{
    // A word that begins with a small letter gets a capital and the rest becomes small, as in
    // "hELLO". A word that already begins with a capital keeps its form, as "BRCA" and "McDonald"
    // do. A hyphen starts a new word, an apostrophe does not, and words that begin with a digit
    // stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"john smith", "John Smith"},
        {"BRCA nationals", "BRCA Nationals"},
        {"McDonald mcdonald", "McDonald Mcdonald"},
        {"hELLO a", "Hello A"},
        {"o'neil-jones", "O'neil-Jones"},
        {"4wd 1/10th", "4wd 1/10th"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(expected, CapitaliseWords(input)) << input;
}

TEST(CapitaliseWordsTest, AccentedLettersAreLettersOfTheirWords)
{
    // Written as UTF-8 for reading; the helper works on the stored Windows-1252 bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"renée dupré", "Renée Dupré"},
        {"Renée Dupré", "Renée Dupré"},
        {"hélène müller", "Hélène Müller"},
        {"émile zola", "Émile Zola"},
        {"ÉMILE ZOLA", "ÉMILE ZOLA"},
        {"éMILE", "Émile"},
        {"šárka œuvre ÿves", "Šárka Œuvre Ÿves"},
        {"straße", "Straße"},
        {"ßx", "ßx"}, // no capital of ß in one byte
        {"o'brién-núñez", "O'brién-Núñez"},
        {"a×b", "A×B"}, // × is a sign between two words
        // ť has no Windows-1252 byte and is stored as "?": still one word.
        {"žofia šťastná", "Žofia Š?astná"},
        {"Š?Astná ?ubomír", "Š?astná ?ubomír"},
        {"who? me ? yes", "Who? Me ? Yes"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Utf8ToWindows1252(expected), CapitaliseWords(Utf8ToWindows1252(input))) << input;
}

TEST(CapitaliseWordsTest, TokensAfterTheFortiethAreDropped)
{
    // "a b c ..." : every word and every blank is a token.
    std::string text;
    // Makes 25 words and 25 blanks, 50 tokens of one character each. Keeping the first 40 tokens
    // therefore gives exactly 40 characters.
    for (int i = 0; i < 25; ++i)
        text += "x ";
    std::string result = CapitaliseWords(text);
    EXPECT_EQ(40u, result.size());
    EXPECT_EQ("X X ", result.substr(0, 4));
}

TEST(PathTest, ExtensionsAndParts)
{
    // Only the last dot counts, so "2024" is part of the name.
    EXPECT_STREQ("kmt", GetFileExtension("C:\\Race Data\\club.2024.kmt"));
    EXPECT_STREQ("kmt", GetFileExtension("/home/u/club.2024.kmt"));
    // The dot of ".local" stands before the last separator and belongs to a folder. Without an
    // extension the answer is null, not an empty text.
    EXPECT_EQ(nullptr, GetFileExtension("/home/u/.local/share/Zorvel/dump"));
    EXPECT_EQ(nullptr, GetFileExtension(""));
    EXPECT_EQ(nullptr, GetFileExtension(nullptr));

    EXPECT_STREQ("C:\\Race Data\\club.2024", RemoveFileExtension("C:\\Race Data\\club.2024.kmt"));
    EXPECT_STREQ("/home/u/.local/file", RemoveFileExtension("/home/u/.local/file"));
    EXPECT_EQ(nullptr, RemoveFileExtension(nullptr));

    char text[64] = "unchanged";
    // Without a separator there is no folder part and the buffer is not touched, so a caller must
    // not take its content for a result.
    GetFolderPart("nofolder.kmt", text, sizeof(text));
    EXPECT_STREQ("unchanged", text);
    GetFolderPart("C:\\Race Data\\club.kmt", text, sizeof(text));
    EXPECT_STREQ("C:\\Race Data\\", text);
    // Either separator ends the folder part, whichever comes last, and it is kept in the result.
    GetFolderPart("/home/u\\mixed/club.kmt", text, sizeof(text));
    EXPECT_STREQ("/home/u\\mixed/", text);

    GetFileNamePart("C:\\Race Data\\club.kmt", text, sizeof(text));
    EXPECT_STREQ("club.kmt", text);
    // A path that ends in a separator has an empty file name, and that is written to the buffer.
    GetFileNamePart("/home/u/", text, sizeof(text));
    EXPECT_STREQ("", text);
    GetFileNamePart("club.kmt", text, sizeof(text));
    EXPECT_STREQ("club.kmt", text);
}

TEST(PathTest, RelativePaths)
{
    struct Case
    {
        const char* target;
        const char* base;
        // Tells whether the last part of the target is a folder: "/a/b" seen from "/a/b/c/d.kch"
        // is "..", one step up from c.
        bool targetIsFolder;
        // When false, the last part of the base is a file name and is dropped before the
        // comparison. When true, the whole base is the starting folder.
        bool baseIsFolder;
        const char* expected;
    };
    // "x/.." in a base is resolved before the folders are compared. Paths with a drive letter are
    // compared without regard to case and give '\\' in the result. Across two drives, C: and D:,
    // no relative path exists, so the target stays absolute. A target without a folder is passed
    // through.
    const Case cases[] = {
        {"/home/u/races/club.kar", "/home/u/races/champ.kch", false, false, "club.kar"},
        {"/home/u/archive/club.kar", "/home/u/races/champ.kch", false, false, "../archive/club.kar"},
        {"/home/u/archive/club.kar", "/home/u/races/", false, true, "../archive/club.kar"},
        {"/home/u/races/sub/club.kar", "/home/u/races/x/../champ.kch", false, false, "sub/club.kar"},
        {"/a/b", "/a/b/c/d.kch", true, false, ".."},
        {"/data/club.kar", "/home/u/champ.kch", false, false, "../../data/club.kar"},
        {"C:\\Race Data\\club.kar", "c:\\race data\\Champs\\champ.kch", false, false, "..\\club.kar"},
        {"D:\\Race Data\\club.kar", "C:\\Race Data\\champ.kch", false, false, "D:\\Race Data\\club.kar"},
        {"club.kar", "/home/u/champ.kch", false, false, "club.kar"},
        // A '\\' in a name of this system: no relative form would read back as the same file.
        {"/home/a\\b/club.kar", "/home/a\\b/meet.kmt", false, false, "club.kar"},
        {"/home/a\\b/club.kar", "/home/m/meet.kmt", false, false, "/home/a\\b/club.kar"},
        {"/home/a/club.kar", "/home/x\\y/meet.kmt", false, false, "../a/club.kar"},
    };
    for (const Case& c : cases) {
        char text[1025] = {};
        GetRelativePath(c.target, c.base, c.targetIsFolder, c.baseIsFolder, text, sizeof(text));
        EXPECT_STREQ(c.expected, text) << c.target << " from " << c.base;
    }
}

TEST(PathTest, AbsolutePaths)
{
    struct Case
    {
        const char* path;
        const char* base;
        bool baseIsFolder;
        const char* expected;
    };
    // A stored path may use either separator, and each ".." takes one folder off the base.
    // Climbing past the root stops there, so four steps up from "/home/u" give "/x.kar". A "." in
    // the base is not a folder of its own: two steps up from "/home/x/." reach the root. Absolute
    // and empty paths are returned as they are, as is a relative path whose base has no folder.
    const Case cases[] = {
        {"club.kar", "/home/u/races/champ.kch", false, "/home/u/races/club.kar"},
        {"../archive/club.kar", "/home/u/races/champ.kch", false, "/home/u/archive/club.kar"},
        {"..\\archive\\.\\club.kar", "/home/u/races/champ.kch", false, "/home/u/archive/club.kar"},
        {"sub/club.kar", "/home/u/races", true, "/home/u/races/sub/club.kar"},
        {"../../../../x.kar", "/home/u/c.kch", false, "/x.kar"},
        {"..\\club.kar", "C:\\Race Data\\Champs\\champ.kch", false, "C:\\Race Data\\club.kar"},
        {"/abs/club.kar", "/home/u/champ.kch", false, "/abs/club.kar"},
        {"C:\\abs\\club.kar", "/home/u/champ.kch", false, "C:\\abs\\club.kar"},
        {"", "/home/u/champ.kch", false, ""},
        {"club.kar", "", false, "club.kar"},
        // The base's folder stays as it is; only the stored part uses either separator.
        {"club.kar", "/home/a\\b/meet.kmt", false, "/home/a\\b/club.kar"},
        {"sub\\club.kar", "/home/a\\b/./meet.kmt", false, "/home/a\\b/./sub/club.kar"},
        {"..\\club.kar", "/home/a\\b/c/meet.kmt", false, "/home/a\\b/club.kar"},
        {"../../club.kar", "/home/x/./meet.kmt", false, "/club.kar"},
        {"../club.kar", "meet.kmt", false, "../club.kar"},
        {"..", "/home/u/c.kch", false, "/home"},
    };
    for (const Case& c : cases) {
        char text[1025] = {};
        GetAbsolutePath(c.path, c.base, c.baseIsFolder, text, sizeof(text));
        EXPECT_STREQ(c.expected, text) << c.path << " against " << c.base;
    }
    // The buffer starts with a text to show that a null path clears it.
    char text[16] = "x";
    GetAbsolutePath(nullptr, "/home", true, text, sizeof(text));
    EXPECT_STREQ("", text);
}

TEST(PathTest, OverlongJoinIsReportedAndThePathKept)
{
    TextFolder reports;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. The pointer itself is
    // later used only to tell whether the variable was set at all.
    std::string oldValue = old ? old : "";
    ::setenv("XDG_DATA_HOME", reports.Path().c_str(), 1);
    ResetAssertionReportCountForTesting();

    // The folder part has 1 + 1020 + 1 = 1022 characters. With the 8 of "club.kar" the join needs
    // 1030, but the buffer holds 1024 and the terminator, so the relative path is kept and one
    // report is made.
    std::string base = "/" + std::string(1020, 'b') + "/champ.kch";
    char text[1025] = {};
    GetAbsolutePath("club.kar", base.c_str(), false, text, sizeof(text));
    EXPECT_STREQ("club.kar", text);
    EXPECT_EQ(1, GetAssertionReportCount());

    // The count and the environment belong to the whole process, so both are put back for the
    // tests that follow.
    ResetAssertionReportCountForTesting();
    if (old)
        ::setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(PathTest, RelativeThenAbsoluteRoundTrips)
{
    const char* base = "/srv/club/champs/2024.kch";
    // The last two targets have a '\\' inside a folder name. Reading a stored path takes '\\' for
    // a separator, so these come back unchanged only if GetRelativePath avoids putting such a name
    // into a relative form.
    const char* targets[] = {"/srv/club/champs/a.kar", "/srv/club/archive/a.kar", "/other/place/a.kar",
                             "/srv/club/champs/a\\b/a.kar", "/srv/club\\2024/a.kar"};
    for (const char* target : targets) {
        char relative[1025];
        char absolute[1025];
        GetRelativePath(target, base, false, false, relative, sizeof(relative));
        GetAbsolutePath(relative, base, false, absolute, sizeof(absolute));
        EXPECT_STREQ(target, absolute) << relative;
    }
}

TEST(ReadTextLineTest, CrLfLinesAndEmptyLinesSkipped)
{
    TextFolder folder;
    folder.Write("lines.txt", "first\r\n\r\nsecond\r\nthird");
    // Opened as binary so that the '\r' characters reach ReadTextLine, which has to drop them.
    FILE* file = std::fopen(folder.File("lines.txt").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char line[32];
    EXPECT_TRUE(ReadTextLine(file, line, sizeof(line)));
    EXPECT_STREQ("first", line);
    EXPECT_TRUE(ReadTextLine(file, line, sizeof(line)));
    EXPECT_STREQ("second", line);
    EXPECT_TRUE(ReadTextLine(file, line, sizeof(line)));
    EXPECT_STREQ("third", line);
    // At the end of the file the answer is still true, with an empty line. The result tells only
    // whether a line was cut, so it cannot serve to detect the end of the file.
    EXPECT_TRUE(ReadTextLine(file, line, sizeof(line)));
    EXPECT_STREQ("", line);
    std::fclose(file);
}

TEST(ReadTextLineTest, LongLineIsCutAndReported)
{
    TextFolder folder;
    folder.Write("long.txt", "abcd\nabcde\n");
    FILE* file = std::fopen(folder.File("long.txt").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // Five bytes hold four characters and the terminator: "abcd" fits exactly, while "abcde" loses
    // its last letter and gives false.
    char line[5];
    EXPECT_TRUE(ReadTextLine(file, line, sizeof(line))); // four characters fit
    EXPECT_STREQ("abcd", line);
    EXPECT_FALSE(ReadTextLine(file, line, sizeof(line)));
    EXPECT_STREQ("abcd", line);
    std::fclose(file);
}

TEST(FileHelpersTest, LengthAndSkip)
{
    TextFolder folder;
    folder.Write("data.bin", "0123456789");
    FILE* file = std::fopen(folder.File("data.bin").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // Moves the position to 1, to show that GetFileLength measures the whole file and then returns
    // to where it was.
    std::fgetc(file);
    EXPECT_EQ(10, GetFileLength(file));
    EXPECT_EQ(1, std::ftell(file));
    // 1 + 9 = 10 ends exactly at the end of the file, which is allowed.
    EXPECT_TRUE(SkipFileBytes(9, file));
    EXPECT_EQ(10, std::ftell(file));
    std::fseek(file, 5, SEEK_SET);
    // 5 + 6 = 11 lies beyond the 10 bytes, so the skip is refused and the position stays at 5.
    EXPECT_FALSE(SkipFileBytes(6, file));
    EXPECT_EQ(5, std::ftell(file));
    EXPECT_TRUE(SkipFileBytes(0, file));
    std::fclose(file);
}

TEST(FileHelpersTest, ListMatchingFilesGivesFileNamesOnly)
{
    TextFolder folder;
    folder.Write("a.wav", "");
    folder.Write("b.wav", "");
    folder.Write("c.txt", "");
    // The folder's name matches the pattern too, but only files may be listed.
    fs::create_directory(folder.File("dir.wav"));
    // The entry already there must survive: matches are added to the list, which is not cleared
    // first.
    std::list<std::string> names{"kept"};
    EXPECT_TRUE(ListMatchingFiles((folder.Path() + "/*.wav").c_str(), names));
    EXPECT_EQ((std::list<std::string>{"kept", "a.wav", "b.wav"}), names);

    names.clear();
    // A folder without a match is a success with nothing added; only a null pattern or a missing
    // folder gives false.
    EXPECT_TRUE(ListMatchingFiles((folder.Path() + "/*.mp3").c_str(), names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(ListMatchingFiles(nullptr, names));
    EXPECT_FALSE(ListMatchingFiles((folder.Path() + "/missing/*.wav").c_str(), names));
}

TEST(ParseDigitsTest, ExactCountAndBadCharacter)
{
    // Reads exactly the given number of characters, so the '5' is ignored, and a count of 0 reads
    // nothing and gives 0.
    EXPECT_EQ(1234, ParseDigits("12345", 4));
    EXPECT_EQ(0, ParseDigits("9", 0));
    try {
        ParseDigits("12a4", 4);
        FAIL() << "no exception";
    } catch (InvalidValueException& e) {
        EXPECT_EQ(26, e.GetTypeCode());
        // The message shows the offending character by its code: 'a' is 97.
        EXPECT_EQ("97 is not a valid number.", e.GetMessage());
    }
}

TEST(FixedPointTest, FormatAndParse)
{
    char text[32];
    // The first number is the value without its point, the second how many of its digits are
    // decimals, the third how many decimals to print: 12345 with 2 is 123.45.
    FormatFixedPoint(text, 12345, 2, 2);
    EXPECT_STREQ("123.45", text);
    FormatFixedPoint(text, 5, 2, 2);
    EXPECT_STREQ("0.05", text);
    // 5 with three decimals is 0.005, of which one decimal is printed.
    FormatFixedPoint(text, 5, 3, 1);
    EXPECT_STREQ("0.0", text);

    // Missing decimals are filled up, so "12" gives 1200, and surplus ones are cut, not rounded:
    // "1.234" gives 123 and "3.7" without decimals gives 3. Reading stops at the first character
    // that does not belong to a number, as in "1.5s", and a value too large for an int becomes
    // INT_MAX.
    const std::tuple<const char*, int, int> cases[] = {
        {"1.5", 2, 150},  {"12", 2, 1200}, {"1.234", 2, 123}, {".5", 2, 50},
        {"-0.5", 2, -50}, {"3.7", 0, 3},   {"1.5s", 2, 150},  {"99999999999", 2, INT_MAX},
    };
    for (const auto& [input, decimals, expected] : cases)
        EXPECT_EQ(expected, ParseFixedPoint(input, decimals)) << input;
    EXPECT_EQ(0, ParseFixedPoint(nullptr, 2));
}

TEST(NumberTest, ScalingAndRounding)
{
    // 12.345 * 100 is about 1234.5, and the fraction is dropped towards zero for both signs.
    EXPECT_EQ(1234, ScaleToInt(12.345, 2));
    EXPECT_EQ(-1234, ScaleToInt(-12.345, 2));
    EXPECT_EQ(3, RoundToInt(2.5));
    // Halves are rounded upwards, not away from zero: 2.5 becomes 3, but -2.5 becomes -2.
    EXPECT_EQ(-2, RoundToInt(-2.5));
    EXPECT_EQ(2, RoundToInt(2.49));
    // 2h 3m 4s are 7384 seconds; at 1000 units a second, plus 5 units, that is 7384005.
    EXPECT_EQ((2 * 3600 + 3 * 60 + 4) * 1000LL + 5, HmsToUnits(2, 3, 4, 5, 1000));
    EXPECT_EQ(1000LL * 3600 * 100, HmsToUnits(1000, 0, 0, 0, 100)); // beyond 32 bits
}

TEST(SecondsToTextTest, Cases)
{
    // With units, parts that are zero are left out, so 3600 is "1h", but a total of zero still
    // prints "0s". A width of 2 fills with blanks there and with zeros in the colon form. The
    // colon form shows hours only when there are some, and minutes even when they are zero.
    const std::tuple<int, int, bool, const char*> cases[] = {
        {3725, 0, true, "1h2m5s"}, {3600, 0, true, "1h"},    {0, 0, true, "0s"},
        {61, 1, true, "1m1s"},     {125, 2, true, " 2m 5s"}, {3725, 2, false, "1:02:05"},
        {125, 2, false, "02:05"},  {59, 2, false, "00:59"},  {0, 2, false, "00:00"},
    };
    for (const auto& [seconds, width, withUnits, expected] : cases)
        EXPECT_EQ(expected, SecondsToString(seconds, width, withUnits)) << seconds;
}

TEST(ParseDurationTest, Cases)
{
    // A bare number takes its unit from the limits: with 240 and 4, "3" is below 4 and means
    // hours, "45" is below 240 and means minutes, "300" means seconds. A number after "h" without
    // a unit is minutes, and after "m" it is seconds. Units in the wrong order make the whole text
    // 0, and a result too large becomes INT_MAX.
    const std::tuple<const char*, int, int, int> cases[] = {
        {"", 240, 4, 0},         {"2h", 0, 0, 7200},      {"1h30", 0, 0, 5400},
        {"5m30", 0, 0, 330},     {"90s", 0, 0, 90},       {"1h30m15s", 0, 0, 5415},
        {"1h15s", 0, 0, 3615},   {"1m1h", 0, 0, 0},       {"10s5m", 0, 0, 0},
        {"3", 240, 4, 3 * 3600}, {"45", 240, 4, 45 * 60}, {"300", 240, 4, 300},
        {"3", 0, 0, 3},          {"30", 45, 0, 1800},     {"99999999999h", 0, 0, INT_MAX},
    };
    for (const auto& [text, minutesLimit, hoursLimit, expected] : cases)
        EXPECT_EQ(expected, ParseDuration(text, minutesLimit, hoursLimit)) << text;
    EXPECT_EQ(0, ParseDuration(nullptr, 0, 0));
}

TEST(LocalTextTest, Pictures)
{
    char text[32];
    // Uses the current time, so only the form can be checked: no leading zero in the hour, two
    // digits for the day.
    GetLocalTimeText(text, sizeof(text));
    EXPECT_TRUE(std::regex_match(text, std::regex("(1[0-2]|[1-9]):[0-5][0-9] (AM|PM)"))) << text;
    GetLocalDateText(text, sizeof(text));
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[0-9]{4}")))
        << text;
}

TEST(LocalTextTest, PinnedDateAndTime)
{
    ManualClock clock;
    struct Case
    {
        int month, day, hour, minute;
        const char* time;
        const char* date;
    };
    // Midnight and noon are both written as 12, so 0:05 is "12:05 AM" and 12:00 is "12:00 PM",
    // while 13:59 becomes "1:59 PM".
    for (const Case& c :
         {Case{4, 3, 0, 5, "12:05 AM", "03 Apr 2025"}, Case{12, 31, 12, 0, "12:00 PM", "31 Dec 2025"},
          Case{1, 9, 13, 59, "1:59 PM", "09 Jan 2025"}, Case{7, 20, 11, 30, "11:30 AM", "20 Jul 2025"}}) {
        clock.SetLocalNow(2025, c.month, c.day, c.hour, c.minute);
        char text[32];
        GetLocalTimeText(text, sizeof(text));
        EXPECT_STREQ(c.time, text);
        GetLocalDateText(text, sizeof(text));
        EXPECT_STREQ(c.date, text);
    }
}

TEST(KeyFilterTest, NumericKeys)
{
    // Backspace, Escape and Enter must pass beside the digits, or the field could not be edited or
    // left by keyboard. On failure the key is printed as a number, since control characters would
    // not be readable.
    for (char key : {'0', '9', '\b', '\x1b', '\r'})
        EXPECT_TRUE(IsNumericKey(key, false)) << int(key);
    for (char key : {'a', '.', '-', ' '})
        EXPECT_FALSE(IsNumericKey(key, false)) << int(key);
    // The second argument additionally lets 'c' through.
    EXPECT_TRUE(IsNumericKey('c', true));
}

} // namespace
