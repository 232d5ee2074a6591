/*
 * Pure functions that parse typed numbers and stored dates, and work out control states and list
 * positions from plain values. They hold no state and touch no widget, so a result depends on the
 * arguments alone. Bad input is answered with a fallback, a clamped value or false, not with an
 * exception.
 */
#include "Frames/MeetingScreenRules.h"

#include <algorithm>
#include <charconv>
#include <cstring>

int ReadWholeNumber(const std::string& text, int fallback)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12a" stops before the end and a number too big for int sets
    // ec, so both give the fallback. Leading spaces and "+" are refused as well, while "-5" is
    // read as -5.
    if (text.empty() || ec != std::errc() || ptr != end)
        return fallback;
    return value;
}

uint8_t ClampToByte(int value)
{
    // A bare cast would turn 300 into 44; clamping first gives 255, and -5 becomes 0.
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

uint16_t ClampToWord(int value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
}

bool ReadMeetingDate(const char* stored, const char* shortDateFormat, int& day, int& month, int& year)
{
    // The length is capped at 10, so the stored text need not be terminated within those
    // characters.
    std::string text(stored ? stored : "", stored ? strnlen(stored, 10) : 0);
    std::replace(text.begin(), text.end(), '-', '/');
    if (text.empty())
        return false;
    int parts[3] = {};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t slash = text.find('/', start);
        // The first two parts must end in a slash and the third must not, so both "1/2" and
        // "1/2/3/4" fail.
        if ((i < 2) != (slash != std::string::npos))
            return false;
        std::string part = text.substr(start, i < 2 ? slash - start : std::string::npos);
        if (part.empty() || part.size() > 4)
            return false;
        parts[i] = ReadWholeNumber(part, -1);
        if (parts[i] < 0)
            return false;
        // After the third part slash is npos and this wraps to 0, but the loop ends there and
        // start is not read again.
        start = slash + 1;
    }
    // "12-05-2024" gives parts 12, 5 and 2024: with "mm/dd/yyyy" that is day 5 of month 12,
    // otherwise day 12 of month 5. A null format counts as day first, as in ToQtDateFormat.
    bool monthFirst = shortDateFormat && std::strncmp(shortDateFormat, "mm", 2) == 0;
    day = monthFirst ? parts[1] : parts[0];
    month = monthFirst ? parts[0] : parts[1];
    year = parts[2];
    // The day is held to 31 whatever the month. The outputs are already written when this range
    // check fails.
    return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1;
}

std::string ToQtDateFormat(const char* shortDateFormat)
{
    std::string format = shortDateFormat ? shortDateFormat : "dd/mm/yyyy";
    size_t month = format.find("mm");
    if (month != std::string::npos)
        format.replace(month, 2, "MM");
    return format;
}

PracticeControlStates GetPracticeControlStates(bool hasPracticeRounds, uint8_t overallType, bool lengthFromClass,
                                               bool gapFromClass, bool lastLapFromClass, bool startTypeFromClass)
{
    PracticeControlStates states;
    // Every state defaults to false, so without practice rounds all the controls are off.
    if (!hasPracticeRounds)
        return states;
    states.overalls = true;
    states.consecLaps = overallType == 3;
    states.raceLength = !lengthFromClass;
    states.raceGap = !gapFromClass;
    states.lastLap = !lastLapFromClass;
    states.startType = !startTypeFromClass;
    return states;
}

QualifyingControlStates GetQualifyingControlStates(bool hasQualifyingRounds, uint8_t qualifyingType)
{
    QualifyingControlStates states;
    if (!hasQualifyingRounds)
        return states;
    states.typeBox = true;
    if (qualifyingType == 1) {
        states.dataLabel = states.countRounds = states.showCountRounds = true;
    } else if (qualifyingType == 3) {
        states.dataLabel = states.consecLaps = states.showConsecLaps = true;
    }
    return states;
}

int GetTieBreakBoxIndex(uint8_t tieBreak1, uint8_t tieBreak2, int otherIndex)
{
    // Kinds 0 to 3 are their own item positions, so (2, 0) gives 2, while (2, 1) and (4, 0) both
    // give otherIndex.
    if (tieBreak1 > 3 || tieBreak2 != 0)
        return otherIndex;
    return tieBreak1;
}

int NextClassRow(int row, int classCount)
{
    // Row 0 is not a class row, so wrapping goes to 1: with 5 classes, row 4 leads to 5 and row 5
    // to 1.
    return row >= classCount ? 1 : row + 1;
}
