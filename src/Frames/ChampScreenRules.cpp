/*
 * Functions without state whose results depend on their arguments alone, so they can be called in
 * any order. The points frame takes its round headings and column count from here.
 */
#include "Frames/ChampScreenRules.h"

#include <algorithm>
#include <cctype>

std::string GetMemberTypesText(const uint8_t flags[20], const std::string names[20])
{
    if (std::all_of(flags, flags + 20, [](uint8_t flag) { return flag != 0; }))
        return "All Member Types";
    std::string text;
    for (int i = 0; i < 20; ++i) {
        // A type without a name is skipped even when its flag is set.
        if (flags[i] && !names[i].empty())
            text += names[i] + ", ";
    }
    return text;
}

uint8_t ReadChampRoundNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    // The length is limited before stoi, which would throw on a number too large for an int. "007"
    // gives 6, while "0" and "256" give 255.
    if (text.size() > 3 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 255;
    int number = std::stoi(text);
    // Past a byte the number must not wrap round to a round that exists.
    if (number < 1 || number > 255)
        return 255;
    return static_cast<uint8_t>(number - 1);
}

std::string GetPointsHeading(bool bestToWorst, int n)
{
    return (bestToWorst ? "B" : "R") + std::to_string(n);
}

int GetPointsRoundColumns(uint8_t numberOfRounds)
{
    return std::max<int>(1, numberOfRounds);
}

int GetPointsForIndex(uint8_t qualifying, uint8_t finals)
{
    if (qualifying && finals)
        return 2;
    return finals ? 1 : 0;
}
