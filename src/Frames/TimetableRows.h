#pragma once
// The rows of the timetable sheet and the reading of a typed value, without widgets: which
// rows a meeting's rounds give, what each row shows, and how a typed gap, break or start time
// becomes a timetable value.
#include "Model/Timetable.h"

#include <cstdint>
#include <string>
#include <vector>

// One row of the sheet; its index in the program's table is its identity.
struct TimetableRowConfig
{
    enum Kind : uint8_t
    {
        eBlank = 0,
        eHeading = 1,
        eCalculated = 2,
        eEditable = 3
    };
    enum Format : uint8_t
    {
        eNoFormat = 0,
        eDuration = 1,
        eTimeOfDay = 2,
        eMinutes = 3
    };
    uint8_t kind;
    const char* caption;
    uint32_t colour; // RGB; 0 = the dialog face colour
    uint8_t format;
};

enum TimetableRowId : int
{
    eTtPracticeHeading,
    eTtPracticeGap,
    eTtPracticeLength,
    eTtPracticeBlank,
    eTtQualifyingHeading,
    eTtQualifyingGap,
    eTtQualifyingLength,
    eTtQualifyingBlank,
    eTtFinalsHeading,
    eTtFinalsGap,
    eTtFinalsLength,
    eTtFinalsBlank,
    eTtSummaryHeading,
    eTtStartTime,
    eTtPracticeEnds,
    eTtPracticeBreak,
    eTtQualiStarts,
    eTtQualiEnds,
    eTtQualifyingBreak,
    eTtFinalsStart,
    eTtFinalsEnd,
    eTtRowCount
};

const TimetableRowConfig& GetTimetableRowConfig(int row);
bool IsEditableTimetableRow(int row);

// The table rows shown, top to bottom, for a meeting with these numbers of rounds.
std::vector<int> BuildTimetableRows(uint8_t practiceRounds, uint8_t qualifyingRounds, uint8_t finalRounds);

// What a value cell shows; a default round gap shows nothing and the watermark instead.
struct TimetableCellText
{
    std::string text;
    std::string watermark;
    bool bold = false;
};
TimetableCellText GetTimetableCellText(int row, const Timetable& timetable, uint8_t practiceRounds,
                                       uint8_t qualifyingRounds, uint8_t finalRounds, uint8_t interRoundGapMinutes);

// A round gap or break typed in whole minutes; empty is the default gap or no break. Anything
// else raises InvalidValueException naming the text and the row's caption.
TimetableDuration ReadTimetableMinutes(int row, const std::string& text);
// A start time: blanks around it are dropped and '.', ';' and ',' read as ':'; then H (0-23)
// or H:MM (H 0-23, MM two digits 00-59). Empty is refused as "<Blank>", anything else as the
// changed text.
TimetableTime ReadTimetableTime(int row, const std::string& text);
