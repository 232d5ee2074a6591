/*
 * Turns display states, clock values and dialog texts into plain values that a caller can apply to
 * its widgets. The functions keep no changing state and stand alone, except that both dialog
 * readers go through ReadWholeNumber. To paint the lamps, a caller passes the litRows from
 * GetRaceLamps to IsLampRowLit for each row. Input that cannot be used comes back as a marker or a
 * default, such as valid false, -1 or index 0.
 */
#include "Frames/RaceScreenRules.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr uint8_t cStopped = 1;
constexpr uint8_t cCountdown = 2;
constexpr uint8_t cRacing = 3;
constexpr uint8_t cFinishing = 4;
constexpr uint8_t cStateCount = 5;
constexpr uint8_t cFinalRoundType = 3;
constexpr uint8_t cPracticeRoundType = 0;
constexpr uint8_t cNoCar = 255;
constexpr uint8_t cCarRunning = 1;
constexpr uint8_t cCarFinished = 2;

// A whole decimal number with nothing else around it but blanks; false otherwise.
bool ReadWholeNumber(const std::string& text, long& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    value = std::strtol(start, &end, 10);
    // strtol leaves end at start when it finds no digits, so empty text fails here instead of
    // passing as 0.
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}
} // namespace

RaceLamps GetRaceLamps(uint8_t displayState, uint32_t seconds)
{
    static const int32_t colours[cStateCount] = {cLampGrey, cLampRed, cLampYellow, cLampGreen, cLampGreen};
    if (displayState >= cStateCount)
        return {cLampGrey, cLampRows, false};
    // Below ten seconds the countdown puts out one row every two seconds, rounding up: 9 lights 5
    // rows, 8 and 7 light 4, 1 lights 1 and 0 lights none. The other states light all rows.
    const int lit = displayState == cCountdown && seconds < 10 ? static_cast<int>((seconds + 1) / 2) : cLampRows;
    return {colours[displayState], lit, true};
}

bool IsLampRowLit(int row, int litRows)
{
    // With 2 rows lit, rows 3 and 4 pass, so the column empties from the top.
    return row >= cLampRows - litRows;
}

RaceButtonStates GetRaceButtonStates(uint8_t displayState)
{
    switch (displayState) {
    case cStopped:
        return {false, true, true, false, true};
    case cCountdown:
        return {true, true, true, false, true};
    case cRacing:
        return {true, false, false, true, true};
    case cFinishing:
        return {true, false, false, false, true};
    default:
        return {false, false, false, false, false};
    }
}

AuxColumnMode GetAutomaticAuxMode(uint8_t displayState, uint32_t seconds, uint8_t roundType)
{
    if (displayState != cRacing || seconds != 30)
        return eAuxNone;
    return roundType == cFinalRoundType ? eAuxGaps : eAuxPredictions;
}

std::string StartOrderText(const uint8_t* startOrder, int size)
{
    std::string text;
    for (int i = 0; i < size; ++i) {
        if (startOrder[i] == cNoCar)
            continue;
        if (!text.empty())
            text += " - ";
        text += std::to_string(startOrder[i] + 1);
    }
    return text;
}

std::string RaceClockText(uint32_t seconds)
{
    char text[32];
    const uint32_t hours = seconds / 3600;
    // 3723 gives "1:02:03": the hours are not padded, the minutes and seconds are.
    if (hours > 0)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", hours, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string RaceHundredthsText(uint32_t hundredths)
{
    char text[24];
    std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
    return text;
}

int32_t RaceRowColour(uint8_t carState, bool improved)
{
    if (carState == cCarRunning)
        return cRowRunning;
    if (carState == cCarFinished && improved)
        return cRowImproved;
    return cRowPlain;
}

int ManualLapCarIndex(char key)
{
    if (key < '0' || key > '9')
        return -1;
    return key == '0' ? 9 : key - '1';
}

int CountdownSecondsFromText(const std::string& text)
{
    long minutes = -1;
    if (!ReadWholeNumber(text, minutes))
        return -1;
    // Checked before multiplying, so a valid result lies between 60 and 7200.
    if (minutes <= 0 || minutes > 120)
        return -1;
    return static_cast<int>(minutes * 60);
}

uint8_t RaceSelectIndexFromText(const std::string& text)
{
    long number = 1;
    // Text that cannot be read counts as 1 and so gives index 0, while "3" gives 2.
    if (!ReadWholeNumber(text, number))
        number = 1;
    return static_cast<uint8_t>(number - 1);
}

RaceSelectEnabling GetRaceSelectEnabling(const RaceSelectFacts& facts)
{
    // Nothing can be chosen while racing. Each jump also needs rounds of its target type:
    // qualifying is reached only from practice and before any final has results, finals only once
    // qualifying has some.
    const bool free = !facts.racing;
    RaceSelectEnabling enabling{};
    enabling.roundType = free;
    enabling.returnToPractice = free && facts.practiceRounds > 0 && facts.currentRoundType != cPracticeRoundType;
    enabling.jumpToQualifying =
        free && facts.qualifyingRounds > 0 && facts.currentRoundType == cPracticeRoundType && !facts.anyFinalResults;
    enabling.jumpToFinals =
        free && facts.finalRounds > 0 && facts.currentRoundType != cFinalRoundType && facts.anyQualifyingResults;
    return enabling;
}
