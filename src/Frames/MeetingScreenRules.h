#pragma once
// The Meeting screen's rules without widgets: reading typed numbers and the stored date,
// which practice and qualifying controls are usable, and the tie-break box's item.
#include <cstdint>
#include <string>

// A whole number of the text, or the fallback when the text is not one.
int ReadWholeNumber(const std::string& text, int fallback);
// Values past the setter's field width reach the setter as the largest value, so it refuses
// them instead of storing a wrapped-around one.
uint8_t ClampToByte(int value);
uint16_t ClampToWord(int value);

// The stored date (at most 10 characters; "-" read as "/") in the short date format
// ("dd/mm/yyyy" or "mm/dd/yyyy"); false when it is empty or cannot be read.
bool ReadMeetingDate(const char* stored, const char* shortDateFormat, int& day, int& month, int& year);
// Qt's picture of the short date format ("mm" is the month there, "MM" here).
std::string ToQtDateFormat(const char* shortDateFormat);

struct PracticeControlStates
{
    bool overalls = false;   // the overall box, the From Class boxes and the labels
    bool consecLaps = false; // the laps edit, "Best" and "Laps"
    bool raceLength = false;
    bool raceGap = false;
    bool lastLap = false;
    bool startType = false;
};
PracticeControlStates GetPracticeControlStates(bool hasPracticeRounds, uint8_t overallType, bool lengthFromClass,
                                               bool gapFromClass, bool lastLapFromClass, bool startTypeFromClass);

struct QualifyingControlStates
{
    bool typeBox = false;
    bool dataLabel = false;
    bool countRounds = false;
    bool consecLaps = false;
    bool showCountRounds = false;
    bool showConsecLaps = false;
};
QualifyingControlStates GetQualifyingControlStates(bool hasQualifyingRounds, uint8_t qualifyingType);

// The first tie-break's item, or "Other..." for a kind the box does not list or a second
// tie-break that is set.
int GetTieBreakBoxIndex(uint8_t tieBreak1, uint8_t tieBreak2, int otherIndex);

// Ctrl+Tab from the lengths grid: the next class row, the first after the last.
int NextClassRow(int row, int classCount);
