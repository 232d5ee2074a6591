/*
 * Builds the fixed-size heading lines that a writer's StartJob takes, and reads and writes whole
 * files as raw bytes so that pages can be compared exactly.
 */
#pragma once
// Small helpers shared by the writer tests: heading lines and whole-file reads.
#include "ResultsOutput/BasicOutput.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

struct Headings
{
    HeadingLines lines = {};
    Headings(const char* line0 = "", const char* line1 = "", const char* line2 = "", const char* line3 = "")
    {
        const char* given[] = {line0, line1, line2, line3};
        // The array starts zeroed and the last byte is left alone, so a text that is too long is
        // cut but still terminated.
        for (int i = 0; i < cHeadingLineCount; ++i)
            std::strncpy(lines[i], given[i], cHeadingLineSize - 1);
    }
};

inline std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}
