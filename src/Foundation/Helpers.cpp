/*
 * Holds helpers for text, numbers, paths, files and the local time. Path work is purely lexical:
 * SplitPath breaks a path into a root and parts, resolving "." and ".." on the way, and JoinPath
 * writes the parts out again, without asking the filesystem. ReadNumber does the digit reading for
 * ParseFixedPoint and ParseDuration and saturates at INT_MAX. FormatInt, FormatUInt64,
 * FormatFixedPoint and SecondsToText take no buffer size, so their callers must provide the room.
 */
#include "Foundation/Helpers.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <glob.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Counts characters without the terminator, so buffers built on it are one longer.
constexpr size_t cMaxPathLength = 1024;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Plain ranges, here and in the next functions, do not depend on the locale and accept negative
// char values, which the <cctype> functions do not.
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

char ToAsciiUpper(char c)
{
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

char ToAsciiLower(char c)
{
    return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes either separator as the last one and returns null when there is none.
const char* FindLastSeparator(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p))
            last = p;
    return last;
}

// A path split lexically: its root ("", "/", "C:\" or "\\server\share\") and its components.
// Windows roots (drive letters, UNC) compare without regard to case and keep '\' as separator.
struct LexicalPath
{
    // Holds its own closing separator, so JoinPath adds the first part straight after it. A drive
    // without one, as in "C:dir", keeps the root "C:" and is joined again as "C:dir".
    std::string root;
    bool windowsRoot = false;
    bool trailingSeparator = false;
    // Never holds an empty or "." part; ".." stands only at the front, and only when the root is
    // empty.
    std::vector<std::string> parts;
};

// With backslashSeparates false only '/' separates, as in a path of this system, whose names
// may hold '\'.
LexicalPath SplitPath(const std::string& path, bool backslashSeparates = true)
{
    // For example, "c:/a/./b/../d/" becomes the root "C:\", the parts "a" and "d", and a trailing
    // separator.
    auto isSeparator = [backslashSeparates](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
    LexicalPath result;
    size_t pos = 0;
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        result.windowsRoot = true;
        result.root = std::string(1, ToAsciiUpper(path[0])) + ":";
        pos = 2;
        if (pos < path.size() && isSeparator(path[pos])) {
            result.root += '\\';
            ++pos;
        }
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share counts as the root, as on Windows.
        result.windowsRoot = true;
        pos = 2;
        std::string root = "\\\\";
        // Takes the server and then the share: "//srv/data/x" gives the root "\\srv\data\" and the
        // part "x". A path that starts with two slashes is read this way even if it was written
        // with '/'.
        for (int field = 0; field < 2 && pos < path.size(); ++field) {
            size_t end = pos;
            while (end < path.size() && !isSeparator(path[end]))
                ++end;
            root += path.substr(pos, end - pos);
            root += '\\';
            pos = end < path.size() ? end + 1 : end;
        }
        result.root = root;
    } else if (!path.empty() && isSeparator(path[0])) {
        result.root = "/";
        pos = 1;
    }
    // Worked out while pos still marks the end of the root, so a root alone, such as "/" or "C:\",
    // does not count as having a trailing separator.
    result.trailingSeparator = !path.empty() && isSeparator(path.back()) && pos < path.size();
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string part = path.substr(pos, end - pos);
        if (part.empty() || part == ".") {
            // Repeated separators and "." steps say nothing.
        } else if (part == "..") {
            // "a/../../b" first drops "a", then keeps the second ".." because nothing is left to
            // drop, giving "../b".
            if (!result.parts.empty() && result.parts.back() != "..")
                result.parts.pop_back();
            else if (result.root.empty())
                result.parts.push_back(part); // a relative path may climb above its start
            // At a root ".." stays at the root.
        } else {
            result.parts.push_back(part);
        }
        pos = end + 1;
    }
    return result;
}

std::string JoinPath(const LexicalPath& path)
{
    char separator = path.windowsRoot ? '\\' : '/';
    std::string text = path.root;
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += path.parts[i];
    }
    // Without parts the root already ends as it should, and a relative path must not turn into
    // "/".
    if (path.trailingSeparator && !path.parts.empty())
        text += separator;
    // A relative path whose steps cancel out, such as "a/..", names the current folder.
    if (text.empty())
        text = ".";
    return text;
}

// Ignoring case covers ASCII letters only; accented letters that differ in case count as
// different.
bool SamePart(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToAsciiLower(a[i]) != ToAsciiLower(b[i]))
            return false;
    return true;
}

// Drops the last folder of a folder path that ends with '/'. A root stays a root; a relative
// path with no folder left climbs further with "../".
void ClimbOut(std::string& folder)
{
    size_t end = folder.size();
    while (end > 0 && folder[end - 1] == '/')
        --end;
    // Nothing but slashes is the root and stays as it is; an empty folder is the starting point,
    // and the only way up from there is "../".
    if (end == 0) {
        if (folder.empty())
            folder = "../";
        return;
    }
    // Searches from the last character of the last name: in "a/b/" it finds the slash after "a",
    // so "b/" is erased and "a/" remains.
    size_t slash = folder.rfind('/', end - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string last = folder.substr(start, end - start);
    if (last == "..") {
        // A ".." cannot be cancelled without knowing the folder it leads to, so one more step is
        // added.
        folder += "../";
        return;
    }
    folder.erase(start);
    // A "." is no folder of its own, so removing it has not climbed yet: "a/./" becomes "a/" and
    // then empty.
    if (last == ".")
        ClimbOut(folder);
}

// A relative path against a base of this system: the base's folder is kept byte for byte ('\'
// is part of a name there), and only the stored part, which may use either separator, is
// taken apart.
void GetAbsolutePathOfOwnBase(const char* path, const char* base, bool baseIsFolder, char* destination, size_t size)
{
    // With the base file "/data/meet/list.txt" and the path "..\img\a.png", the folder
    // "/data/meet/" climbs to "/data/" and the result is "/data/img/a.png".
    std::string folder;
    if (baseIsFolder) {
        folder = base;
    } else if (const char* slash = std::strrchr(base, '/')) {
        folder.assign(base, static_cast<size_t>(slash - base) + 1);
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Measured before ".." steps shorten the text, so the length limit applies to the joined path
    // and not to its result.
    const size_t joinedLength = folder.size() + std::strlen(path);
    LexicalPath relative = SplitPath(path);
    std::string result = folder;
    for (const std::string& part : relative.parts) {
        if (part == "..") {
            ClimbOut(result);
        } else {
            result += part;
            result += '/';
        }
    }
    // Each added part brought a '/', so the last one is removed unless the stored path ended in a
    // name plus a separator. "img/" keeps its slash, "../" does not, and a lone "/" is left as the
    // root.
    const bool endsInName = !relative.parts.empty() && relative.parts.back() != "..";
    if (result.size() > 1 && result.back() == '/' && !(endsInName && relative.trailingSeparator))
        result.pop_back();
    if (result.empty())
        result = ".";
    // The result needs one byte more for its terminator, hence ">=". On failure the destination
    // gets the stored path unresolved.
    if (joinedLength > cMaxPathLength || result.size() >= size) {
        AssertCheck(false, "PathCanonicalize(destination, combined)", __FILE__, __LINE__, path);
        SafeStringCopy(destination, path, size);
        return;
    }
    SafeStringCopy(destination, result.c_str(), size);
}

bool IsRelativePath(const char* path)
{
    if (IsSeparator(path[0]))
        return false;
    // A drive letter makes a path non-relative even without a separator, as in "C:dir". Reading
    // path[1] is valid because path[0] is then a letter and not the terminator.
    return !(IsAsciiLetter(path[0]) && path[1] == ':');
}

void CopyOrEmpty(char* destination, const char* source, size_t size)
{
    if (!destination || size == 0)
        return;
    if (source)
        SafeStringCopy(destination, source, size);
    else
        destination[0] = '\0';
}

// Digits after optional leading blanks; the value saturates instead of overflowing.
int ReadNumber(const char* text)
{
    // Reading stops at the first other character, and text without a digit at its start gives 0; a
    // sign is not read, so callers that allow one take it off first.
    while (*text == ' ' || *text == '\t')
        ++text;
    long long value = 0;
    while (IsAsciiDigit(*text)) {
        value = value * 10 + (*text - '0');
        // Clamping after each digit keeps the next multiplication far inside long long, however
        // long the text is.
        if (value > INT_MAX)
            value = INT_MAX;
        ++text;
    }
    return static_cast<int>(value);
}

} // namespace

// Removes blanks only; tabs and line ends stay.
void TrimRight(char* text)
{
    if (!text)
        return;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
}

void TrimLeft(char* text)
{
    if (!text)
        return;
    size_t start = 0;
    while (text[start] == ' ')
        ++start;
    // The two ranges overlap, which memmove allows and memcpy does not; the extra byte moves the
    // terminator too.
    if (start > 0)
        std::memmove(text, text + start, std::strlen(text + start) + 1);
}

void Trim(char* text)
{
    TrimLeft(text);
    TrimRight(text);
}

// The width is a minimum, filled with blanks on the left: 7 at width 3 gives "  7", while a longer
// number is written in full. The buffer must hold the longer of the two and a terminator.
void FormatInt(char* destination, int value, int width)
{
    if (destination)
        std::sprintf(destination, "%*i", width, value);
}

void FormatUInt64(char* destination, uint64_t value, int width)
{
    if (destination)
        std::sprintf(destination, "%*llu", width, static_cast<unsigned long long>(value));
}

int ReplaceChar(std::string& text, char oldChar, char newChar)
{
    int count = 0;
    for (char& c : text) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

// Splits the text into tokens, each a whole word or one other character, so "a b" makes three.
// Text after the fortieth token is not part of the result.
std::string CapitaliseWords(const std::string& text)
{
    constexpr size_t cMaxTokens = 40;
    // Accented letters are letters: "renée" is one word, not "ren", "é" and "e".
    // A "?" touching a letter stands for a letter that has no Windows-1252 byte ("š?astná" from
    // "šťastná"): it belongs to its word and does not start a new one.
    auto isWordChar = [&text](size_t i) {
        auto isLetter = [&text](size_t j) { return j < text.size() && IsWindows1252Letter(text[j]); };
        const char c = text[i];
        if (c == '?')
            return (i > 0 && isLetter(i - 1)) || isLetter(i + 1);
        return IsWindows1252Letter(c) || IsAsciiDigit(c) || c == '\'';
    };
    std::string result;
    size_t tokens = 0;
    size_t pos = 0;
    while (pos < text.size() && tokens < cMaxTokens) {
        if (!isWordChar(pos)) {
            result += text[pos++];
            ++tokens;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && isWordChar(end))
            ++end;
        std::string word = text.substr(pos, end - pos);
        bool hasAlnum = false;
        bool hasLower = false;
        for (char c : word) {
            hasAlnum = hasAlnum || IsWindows1252Letter(c) || IsAsciiDigit(c);
            hasLower = hasLower || IsWindows1252Lower(c);
        }
        // A capital followed by a small letter marks a word as already written with care, so
        // "McDonald" keeps its inner capital.
        bool alreadyCapitalised = word.size() > 1 && IsWindows1252Upper(word[0]) && IsWindows1252Lower(word[1]);
        // A word without small letters, such as "BMW", is kept as an abbreviation, while "bMW"
        // becomes "Bmw". As an apostrophe belongs to the word, "o'neil" becomes "O'neil".
        if (hasAlnum && hasLower && (word.size() == 1 || !alreadyCapitalised)) {
            word[0] = ToWindows1252Upper(word[0]);
            for (size_t i = 1; i < word.size(); ++i)
                word[i] = ToWindows1252Lower(word[i]);
        }
        result += word;
        ++tokens;
        pos = end;
    }
    return result;
}

void HexDump(const uint8_t* bytes, size_t count, char* destination, size_t size)
{
    if (!destination || size == 0)
        return;
    destination[0] = '\0';
    if (!bytes)
        return;
    // Each byte takes five characters, as in "0x0A ", and one is kept for the terminator: a size
    // of 16 fits three bytes. Bytes beyond that are left out.
    size_t fit = (size - 1) / 5;
    if (count > fit)
        count = fit;
    // The limit of 6 includes a terminator, which the next byte's text overwrites; the last one
    // ends the string after a blank.
    for (size_t i = 0; i < count; ++i)
        std::snprintf(destination + i * 5, 6, "0x%02X ", bytes[i]);
}

// The result points into the given path and lives only as long as it does. "name." gives an empty
// text and "name" gives null.
const char* GetFileExtension(const char* path)
{
    if (!path || !path[0])
        return nullptr;
    // Only a point in the file name counts: Linux folders often hold one (".local").
    const char* separator = FindLastSeparator(path);
    const char* dot = std::strrchr(separator ? separator + 1 : path, '.');
    return dot ? dot + 1 : nullptr;
}

const char* RemoveFileExtension(const char* path)
{
    // Shared by all calls: the returned text holds only until the next call, so a caller that
    // needs it longer must copy it, and threads must not call this at the same time.
    static char buffer[cMaxPathLength + 1];
    if (!path)
        return nullptr;
    SafeStringCopy(buffer, path, sizeof(buffer));
    const char* separator = FindLastSeparator(buffer);
    char* dot = std::strrchr(separator ? const_cast<char*>(separator) + 1 : buffer, '.');
    if (dot)
        *dot = '\0';
    return buffer;
}

void GetFolderPart(const char* path, char* destination, size_t size)
{
    if (!path || !destination || size == 0)
        return;
    const char* separator = FindLastSeparator(path);
    // A path without a separator leaves the destination as it was, so the caller has to initialise
    // it.
    if (!separator)
        return;
    // The separator is kept: "/a/b.txt" gives "/a/".
    size_t length = static_cast<size_t>(separator - path) + 1;
    SafeStringCopy(destination, std::string(path, length).c_str(), size);
}

void GetFileNamePart(const char* path, char* destination, size_t size)
{
    if (!destination || size == 0)
        return;
    if (!path) {
        destination[0] = '\0';
        return;
    }
    const char* separator = FindLastSeparator(path);
    SafeStringCopy(destination, separator ? separator + 1 : path, size);
}

void GetRelativePath(const char* target, const char* base, bool targetIsFolder, bool baseIsFolder, char* destination,
                     size_t size)
{
    (void)targetIsFolder; // a folder or a file name is the last step alike
    if (!destination || size == 0)
        return;
    if (!target || !base) {
        CopyOrEmpty(destination, target, size);
        return;
    }
    // This first split only has to show whether a drive or share is involved. For the target
    // "/a/b/x.png" and the base file "/a/c/list.txt" the outcome is "../b/x.png".
    LexicalPath to = SplitPath(target);
    LexicalPath from = SplitPath(base);
    bool ignoreCase = to.windowsRoot || from.windowsRoot;
    // In paths of this system a '\' belongs to a name.
    const bool ownPaths = !ignoreCase;
    if (ownPaths) {
        to = SplitPath(target, false);
        from = SplitPath(base, false);
    }
    // Different roots (another drive, or absolute against relative): no relative form.
    if (to.root.empty() != from.root.empty() || !SamePart(to.root, from.root, ignoreCase)) {
        SafeStringCopy(destination, target, size);
        return;
    }
    // Steps are counted from the folder that holds the base file, so its name is dropped.
    if (!baseIsFolder && !from.parts.empty())
        from.parts.pop_back();
    size_t common = 0;
    while (common < to.parts.size() && common < from.parts.size() &&
           SamePart(to.parts[common], from.parts[common], ignoreCase))
        ++common;
    LexicalPath relative;
    // Only selects '\' for JoinPath; the root itself stays empty, which makes the result relative.
    // If no parts are added either, JoinPath answers ".".
    relative.windowsRoot = to.windowsRoot;
    for (size_t i = common; i < from.parts.size(); ++i) {
        if (from.parts[i] == "..") {
            // The base climbs above its start: its place is unknown without the filesystem.
            SafeStringCopy(destination, target, size);
            return;
        }
        // One step up for each base folder that the target does not share.
        relative.parts.push_back("..");
    }
    for (size_t i = common; i < to.parts.size(); ++i) {
        // Stored relative paths are read back with '\' as a separator: such a name only
        // survives in the whole path.
        if (ownPaths && to.parts[i].find('\\') != std::string::npos) {
            SafeStringCopy(destination, target, size);
            return;
        }
        relative.parts.push_back(to.parts[i]);
    }
    relative.trailingSeparator = to.trailingSeparator;
    SafeStringCopy(destination, JoinPath(relative).c_str(), size);
}

void GetAbsolutePath(const char* path, const char* base, bool baseIsFolder, char* destination, size_t size)
{
    if (!destination || size == 0)
        return;
    if (!path || !base) {
        destination[0] = '\0';
        return;
    }
    // A path that is already absolute, or has nothing to be joined to, is passed on unchanged.
    if (!path[0] || !base[0] || !IsRelativePath(path)) {
        SafeStringCopy(destination, path, size);
        return;
    }
    // Only a base with a drive or share may have its separators rewritten; other bases keep their
    // folder as written.
    if (!SplitPath(base).windowsRoot) {
        GetAbsolutePathOfOwnBase(path, base, baseIsFolder, destination, size);
        return;
    }
    // Zeroed because GetFolderPart writes nothing for a base such as "C:list.txt".
    char folder[cMaxPathLength + 1] = {};
    if (baseIsFolder)
        SafeStringCopy(folder, base, sizeof(folder));
    else
        GetFolderPart(base, folder, sizeof(folder));
    std::string joined = folder;
    if (!joined.empty() && !IsSeparator(joined.back()))
        joined += '/';
    joined += path;
    // The base file "C:\data\list.txt" and the path "../img/a.png" give "C:\img\a.png".
    std::string canonical = JoinPath(SplitPath(joined));
    if (joined.size() > cMaxPathLength || canonical.size() >= size) {
        AssertCheck(false, "PathCanonicalize(destination, combined)", __FILE__, __LINE__, path);
        SafeStringCopy(destination, path, size);
        return;
    }
    SafeStringCopy(destination, canonical.c_str(), size);
}

// Returns true for a line that fits and also at the end of the file, where the text is empty if
// nothing was left, so the caller must detect the end by other means. False means the arguments
// were unusable or the buffer filled up before a line end was read.
bool ReadTextLine(FILE* file, char* destination, size_t size)
{
    if (!file || !destination || size == 0)
        return false;
    size_t stored = 0;
    while (stored < size) {
        int c = std::fgetc(file);
        if (c == EOF)
            break;
        if (c == '\r' || c == '\n') {
            // Line ends before the first character are skipped, which swallows the second half of
            // "\r\n" from the line before, and blank lines with it.
            if (stored == 0)
                continue;
            break;
        }
        destination[stored++] = static_cast<char>(c);
    }
    if (stored < size) {
        destination[stored] = '\0';
        return true;
    }
    destination[size - 1] = '\0';
    return false;
}

long GetFileLength(FILE* file)
{
    if (!file)
        return -1;
    long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(file);
    // Puts the reading position back, so callers can measure a file in the middle of reading it.
    std::fseek(file, position, SEEK_SET);
    return length;
}

bool SkipFileBytes(uint32_t count, FILE* file)
{
    if (!file)
        return false;
    long position = std::ftell(file);
    long length = GetFileLength(file);
    // fseek can move past the end without an error, so the remaining length is checked first. At
    // position 90 of 100 bytes, skipping 10 succeeds and skipping 11 fails without moving.
    if (position < 0 || length < 0 || static_cast<long long>(count) > length - position)
        return false;
    return std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0;
}

// Appends to the list without clearing it. Finding nothing counts as success; false means a null
// path or a failed search.
bool ListMatchingFiles(const char* wildcardPath, std::list<std::string>& names)
{
    if (!wildcardPath)
        return false;
    std::string pattern = wildcardPath;
    for (char& c : pattern)
        if (c == '\\')
            c = '/';
    glob_t found{};
    // GLOB_ERR makes an unreadable folder fail the search instead of shortening its result.
    int result = ::glob(pattern.c_str(), GLOB_ERR | GLOB_NOESCAPE, nullptr, &found);
    if (result == GLOB_NOMATCH) {
        ::globfree(&found);
        return true;
    }
    if (result != 0) {
        ::globfree(&found);
        return false;
    }
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const char* match = found.gl_pathv[i];
        struct stat info;
        // Folders and other special entries are left out; stat follows symbolic links, so a link
        // to a regular file is listed.
        if (::stat(match, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const char* separator = std::strrchr(match, '/');
        names.emplace_back(separator ? separator + 1 : match);
    }
    ::globfree(&found);
    return true;
}

// Reads exactly count characters, so the text needs no terminator: "042" with a count of 3 gives
// 42. A blank or sign throws like any other non-digit. Up to nine digits are sure to fit an int.
int ParseDigits(const char* characters, int count)
{
    int value = 0;
    if (!characters)
        return 0;
    for (int i = 0; i < count; ++i) {
        char c = characters[i];
        if (!IsAsciiDigit(c))
            throw InvalidValueException("number", static_cast<unsigned char>(c));
        value = value * 10 + (c - '0');
    }
    return value;
}

void FormatFixedPoint(char* destination, int value, int scale, int decimals)
{
    if (!destination)
        return;
    // Scale is both the power of ten to divide by and the minimum width: 1250 with scale 2 and one
    // decimal gives "12.5". The detour through float keeps about seven significant digits.
    float number = static_cast<float>(value / std::pow(10.0, scale));
    std::sprintf(destination, "%*.*f", scale, decimals, static_cast<double>(number));
}

int ParseFixedPoint(const char* text, int decimals)
{
    if (!text)
        return 0;
    std::string digits;
    const char* point = std::strchr(text, '.');
    digits.assign(text, point ? static_cast<size_t>(point - text) : std::strlen(text));
    const char* fraction = point ? point + 1 : "";
    // Appends exactly the wanted decimals to the whole part: with two, "1.5" becomes "150" and
    // "1.239" becomes "123", cut and not rounded. At the first non-digit the pointer stays put and
    // zeros fill the rest.
    for (int i = 0; i < decimals; ++i) {
        if (IsAsciiDigit(*fraction))
            digits += *fraction++;
        else
            digits += '0';
    }
    // Read like atoi (leading blanks and a sign), but without overflow.
    const char* p = digits.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    // Remembered apart from the digits, so "-0.5" with one decimal gives -5. Negating is within
    // range because ReadNumber returns at most INT_MAX.
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int value = ReadNumber(p);
    return negative ? -value : value;
}

int ScaleToInt(double number, int decimals)
{
    // Cuts toward zero, so 1.239 with two decimals gives 123 and -1.239 gives -123.
    return static_cast<int>(std::trunc(number * std::pow(10.0, decimals)));
}

int64_t HmsToUnits(int hours, int minutes, int seconds, int fraction, int unitsPerSecond)
{
    // Widened first so that each product is computed in 64 bits. With 100 units per second, 1 h 2
    // min 3 s and a fraction of 4 give 372304.
    int64_t u = unitsPerSecond;
    return hours * u * 3600 + minutes * u * 60 + seconds * u + fraction;
}

void SecondsToText(char* destination, int seconds, int width, bool withUnits)
{
    if (!destination)
        return;
    // At width 2, 3725 seconds become "1h 2m 5s" with units and "1:02:05" without. Hours are not
    // wrapped at 24.
    int s = seconds % 60;
    int m = (seconds / 60) % 60;
    int h = seconds / 3600;
    std::string text;
    if (withUnits) {
        if (h > 0)
            text += FormatString("%i%s", h, "h");
        if (m > 0)
            text += FormatString("%*i%s", width, m, "m");
        // Zero parts are omitted, so 3600 is just "1h"; a duration of zero still needs something
        // to show and gets its seconds.
        if (s > 0 || (h == 0 && m == 0))
            text += FormatString("%*i%s", width, s, "s");
    } else {
        if (h > 0)
            text += FormatString("%i%s", h, ":");
        text += FormatString("%0*i%s", width, m, ":");
        text += FormatString("%0*i%s", width, s, "");
    }
    // The destination must have 80 bytes, as the buffer in SecondsToString does.
    SafeStringCopy(destination, text.c_str(), 80);
}

std::string SecondsToString(int seconds, int width, bool withUnits)
{
    char text[80];
    SecondsToText(text, seconds, width, withUnits);
    return text;
}

int ParseDuration(const char* text, int minutesLimit, int hoursLimit)
{
    if (!text || !text[0])
        return 0;
    const char* h = std::strchr(text, 'h');
    const char* m = std::strchr(text, 'm');
    const char* s = std::strchr(text, 's');
    // Units must come in the order h, m, s; any other order gives 0.
    if ((h && m && m < h) || (m && s && s < m) || (h && s && s < h))
        return 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    if (h || m || s) {
        const char* p = text;
        if (h) {
            hours = ReadNumber(p);
            p = h + 1;
        }
        // A number after "h" counts as minutes unless only "s" follows: "1h30" is 5400 seconds,
        // "1h30s" is 3630.
        if (m || !s) {
            minutes = ReadNumber(p);
            if (m)
                p = m + 1;
        }
        // Without "m" and "s" the number after "h" was the minutes.
        if (m || s)
            seconds = ReadNumber(p);
    } else {
        int n = ReadNumber(text);
        // A bare number gets its unit from its size. With a minutes limit of 100 and an hours
        // limit of 10, 5 means hours, 45 minutes and 300 seconds.
        if (n < minutesLimit) {
            if (n < hoursLimit)
                hours = n;
            else
                minutes = n;
        } else {
            seconds = n;
        }
    }
    // Each part is at most INT_MAX, so the sum fits 64 bits and can be capped afterwards.
    int64_t total = hours * 3600 + minutes * 60 + seconds;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int RoundToInt(double number)
{
    // Halves go upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(number + 0.5));
}

namespace {
// The local time for a text; without one the destination is left empty and false answered.
bool GetLocalNowForText(char* destination, size_t size, std::tm& local)
{
    if (!destination || size == 0)
        return false;
    if (!Clock::Get().GetLocalNow(local)) {
        destination[0] = '\0';
        return false;
    }
    return true;
}
} // namespace

void GetLocalTimeText(char* destination, size_t size)
{
    std::tm local{};
    if (!GetLocalNowForText(destination, size, local))
        return;
    // A 12-hour clock has no hour 0: hours 0 and 12 both show as 12, told apart by AM and PM, and
    // 13 shows as 1.
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    std::snprintf(destination, size, "%i:%02i %s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
}

void GetLocalDateText(char* destination, size_t size)
{
    // These names stay English whatever the locale is, unlike those of strftime.
    static const char* const cMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!GetLocalNowForText(destination, size, local))
        return;
    // tm_mon counts from 0 and so indexes the table directly, while tm_year counts from 1900.
    std::snprintf(destination, size, "%02i %s %04i", local.tm_mday, cMonths[local.tm_mon], local.tm_year + 1900);
}
