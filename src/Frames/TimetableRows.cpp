/*
 * Describes the timetable sheet as a fixed table of rows indexed by TimetableRowId, and converts
 * between timetable values and cell text. A caller takes the row ids that BuildTimetableRows gives
 * for the round counts, then uses each id to look up its caption and format, to fetch its text or
 * to read an edit. The two reading functions check the row's kind and format in that same table
 * before they look at the text. Nothing here keeps state between calls, and refused input leaves
 * as an exception.
 */
#include "Frames/TimetableRows.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"

#include <algorithm>
#include <cctype>

namespace {
using R = TimetableRowConfig;
constexpr uint32_t cPracticeColour = 0xFBFAD4;
constexpr uint32_t cQualifyingColour = 0xD9E1F2;
constexpr uint32_t cFinalsColour = 0xEAFFF4;
constexpr uint32_t cBreakColour = 0xF2F2F2;

// Indexed directly by TimetableRowId, so the entries must stand in the enum's order: eTtStartTime
// is 13 and finds "Start Time". An entry added to only one of the two would shift the captions,
// kinds and formats of the rows after it.
const TimetableRowConfig cRows[eTtRowCount] = {
    {R::eHeading, "Practice", cPracticeColour, R::eNoFormat},
    {R::eEditable, "Round Gap (mins)", cPracticeColour, R::eMinutes},
    {R::eCalculated, "Round Length", cPracticeColour, R::eDuration},
    {R::eBlank, "", 0, R::eNoFormat},
    {R::eHeading, "Qualifying", cQualifyingColour, R::eNoFormat},
    {R::eEditable, "Round Gap (mins)", cQualifyingColour, R::eMinutes},
    {R::eCalculated, "Round Length", cQualifyingColour, R::eDuration},
    {R::eBlank, "", 0, R::eNoFormat},
    {R::eHeading, "Finals", cFinalsColour, R::eNoFormat},
    {R::eEditable, "Round Gap (mins)", cFinalsColour, R::eMinutes},
    {R::eCalculated, "Round Length", cFinalsColour, R::eDuration},
    {R::eBlank, "", 0, R::eNoFormat},
    {R::eHeading, "Summary", 0xF4B084, R::eNoFormat},
    {R::eEditable, "Start Time", 0xFCE4D6, R::eTimeOfDay},
    {R::eCalculated, "Practice Ends", cPracticeColour, R::eTimeOfDay},
    {R::eEditable, "Break (mins)", cBreakColour, R::eMinutes},
    {R::eCalculated, "Quali Starts", cQualifyingColour, R::eTimeOfDay},
    {R::eCalculated, "Quali Ends", cQualifyingColour, R::eTimeOfDay},
    {R::eEditable, "Break (mins)", cBreakColour, R::eMinutes},
    {R::eCalculated, "Finals Start", cFinalsColour, R::eTimeOfDay},
    {R::eCalculated, "Finals End", cFinalsColour, R::eTimeOfDay},
};

// Relies on the four ids of a section being consecutive: heading, gap, length, blank. A single
// round has no gap to set, so heading 8 gives 8, 10, 11; with two or more rounds it gives 8, 9,
// 10, 11.
void AddSection(std::vector<int>& rows, uint8_t rounds, int heading)
{
    if (rounds == 0)
        return;
    rows.push_back(heading);
    if (rounds > 1)
        rows.push_back(heading + 1);
    rows.push_back(heading + 2);
    rows.push_back(heading + 3);
}

// False for empty text, so callers can go on to std::stoi without testing for it. The character is
// taken as unsigned because std::isdigit is undefined for negative values other than EOF.
bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A gap that was set is shown in whole minutes, cut down: 90 seconds gives "1". The watermark is
// written only for a default gap and is otherwise left as it was.
std::string GapText(const TimetableDuration& gap, uint8_t interRoundGap, std::string& watermark)
{
    if (gap.IsDefault()) {
        watermark = std::to_string(interRoundGap);
        return "";
    }
    return std::to_string(gap.GetSeconds() / 60);
}

std::string BreakText(const TimetableDuration& breakLength)
{
    return breakLength.IsDefault() ? "" : std::to_string(breakLength.GetSeconds() / 60);
}
} // namespace

const TimetableRowConfig& GetTimetableRowConfig(int row)
{
    KVT_ASSERT(row >= 0 && row < eTtRowCount);
    // The clamp keeps the index inside the table if the assertion returns: -1 gives row 0 and 21
    // gives row 20.
    return cRows[std::clamp(row, 0, eTtRowCount - 1)];
}

bool IsEditableTimetableRow(int row)
{
    // Tests the range itself, so a row outside the table is answered with false and raises no
    // assertion.
    return row >= 0 && row < eTtRowCount && cRows[row].kind == TimetableRowConfig::eEditable;
}

// For 3 practice, 0 qualifying and 1 final round the result is 0, 1, 2, 3, then 8, 10, 11, then
// 12, 13, 14, 15, 19, 20. A break row appears only when a later section has rounds, and the first
// section held gets no start row because the start-time row stands for it.
std::vector<int> BuildTimetableRows(uint8_t practiceRounds, uint8_t qualifyingRounds, uint8_t finalRounds)
{
    std::vector<int> rows;
    AddSection(rows, practiceRounds, eTtPracticeHeading);
    AddSection(rows, qualifyingRounds, eTtQualifyingHeading);
    AddSection(rows, finalRounds, eTtFinalsHeading);
    rows.push_back(eTtSummaryHeading);
    rows.push_back(eTtStartTime);
    if (practiceRounds) {
        rows.push_back(eTtPracticeEnds);
        if (qualifyingRounds || finalRounds)
            rows.push_back(eTtPracticeBreak);
    }
    if (qualifyingRounds) {
        if (practiceRounds)
            rows.push_back(eTtQualiStarts);
        rows.push_back(eTtQualiEnds);
        if (finalRounds)
            rows.push_back(eTtQualifyingBreak);
    }
    if (finalRounds) {
        if (practiceRounds || qualifyingRounds)
            rows.push_back(eTtFinalsStart);
        rows.push_back(eTtFinalsEnd);
    }
    return rows;
}

TimetableCellText GetTimetableCellText(int row, const Timetable& timetable, uint8_t practiceRounds,
                                       uint8_t qualifyingRounds, uint8_t finalRounds, uint8_t interRoundGapMinutes)
{
    TimetableCellText cell;
    switch (row) {
    case eTtPracticeHeading:
    case eTtQualifyingHeading:
    case eTtFinalsHeading: {
        uint8_t rounds = row == eTtPracticeHeading     ? practiceRounds
                         : row == eTtQualifyingHeading ? qualifyingRounds
                                                       : finalRounds;
        cell.text = std::to_string(rounds) + " rounds";
        cell.bold = true;
        break;
    }
    case eTtPracticeGap:
        cell.text = GapText(timetable.GetPracticeRoundGap(), interRoundGapMinutes, cell.watermark);
        break;
    case eTtQualifyingGap:
        cell.text = GapText(timetable.GetQualifyingRoundGap(), interRoundGapMinutes, cell.watermark);
        break;
    case eTtFinalsGap:
        cell.text = GapText(timetable.GetFinalsRoundGap(), interRoundGapMinutes, cell.watermark);
        break;
    case eTtPracticeLength:
        cell.text = timetable.GetPracticeRoundLength().ToString();
        break;
    case eTtQualifyingLength:
        cell.text = timetable.GetQualifyingRoundLength().ToString();
        break;
    case eTtFinalsLength:
        cell.text = timetable.GetFinalsRoundLength().ToString();
        break;
    case eTtStartTime:
        cell.text = timetable.GetStartTime().ToString();
        break;
    case eTtPracticeEnds:
        cell.text = timetable.GetPracticeEnd().ToString();
        break;
    case eTtQualiStarts:
        cell.text = timetable.GetQualifyingStart().ToString();
        break;
    case eTtQualiEnds:
        cell.text = timetable.GetQualifyingEnd().ToString();
        break;
    case eTtFinalsStart:
        cell.text = timetable.GetFinalsStart().ToString();
        break;
    case eTtFinalsEnd:
        cell.text = timetable.GetFinalsEnd().ToString();
        break;
    case eTtPracticeBreak:
        cell.text = BreakText(timetable.GetPracticeBreak());
        break;
    case eTtQualifyingBreak:
        cell.text = BreakText(timetable.GetQualifyingBreak());
        break;
    default:
        break;
    }
    return cell;
}

TimetableDuration ReadTimetableMinutes(int row, const std::string& text)
{
    // An id outside the table is clamped to the Practice heading or to Finals End. Neither is
    // editable, so the check below refuses it too.
    const TimetableRowConfig& config = GetTimetableRowConfig(row);
    if (!KVT_ASSERT(config.kind == TimetableRowConfig::eEditable && config.format == TimetableRowConfig::eMinutes))
        throw CustomException(0, "Timetable bug; not an editable duration");
    if (text.empty()) {
        TimetableDuration duration;
        if (row == eTtPracticeBreak || row == eTtQualifyingBreak)
            duration.SetSeconds(0);
        else
            duration.SetDefault();
        return duration;
    }
    // Seven digits at most keep minutes * 60 inside the range of the seconds.
    if (!AllDigits(text) || text.size() > 7)
        throw InvalidValueException(config.caption, text.c_str());
    // The largest accepted text, 9999999, gives 599999940 seconds. Leading zeros do not change the
    // base: "010" is 10 minutes, so 600 seconds.
    return TimetableDuration(std::stoi(text) * 60);
}

TimetableTime ReadTimetableTime(int row, const std::string& text)
{
    const TimetableRowConfig& config = GetTimetableRowConfig(row);
    if (!KVT_ASSERT(config.kind == TimetableRowConfig::eEditable && config.format == TimetableRowConfig::eTimeOfDay))
        throw CustomException(0, "Timetable bug; not an editable time");
    // Text of spaces alone must be caught here, as substr would throw on npos. Other white space
    // is not trimmed and later fails the digit test.
    size_t first = text.find_first_not_of(' ');
    std::string changed = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::replace_if(
        changed.begin(), changed.end(), [](char c) { return c == '.' || c == ';' || c == ','; }, ':');
    if (changed.empty())
        throw InvalidValueException(config.caption, "<Blank>");
    size_t colon = changed.find(':');
    std::string hours = changed.substr(0, colon);
    // Without a colon the whole text is the hour, so "9" means 9:00. A second colon stays in the
    // minutes, and "9:30:00" is refused by the digit test.
    std::string minutes = colon == std::string::npos ? "00" : changed.substr(colon + 1);
    if (!AllDigits(hours) || hours.size() > 2 || !AllDigits(minutes) || minutes.size() != 2)
        throw InvalidValueException(config.caption, changed.c_str());
    int h = std::stoi(hours);
    int m = std::stoi(minutes);
    if (h > 23 || m > 59)
        throw InvalidValueException(config.caption, changed.c_str());
    // The text " 9.30 " arrives here as 9 and 30 and gives 32400 + 1800 = 34200 seconds.
    return TimetableTime(h * 3600 + m * 60);
}
