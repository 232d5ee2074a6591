#pragma once
// The Practice screen's rules, kept apart from the widgets: the laps grid's layout, the rule
// boxes' readings, the lap-times text for the clipboard and the signal-strength bar.
#include <cstdint>
#include <string>

class KvtGridData;

// Rows per lap/time column pair for lapCount laps: the visible rows, or more when seven pairs
// of them cannot hold every lap.
int PracticeLapRows(int lapCount, int visibleRows);

// Where lap k (from 1) stands with rows per pair: the "Lap" column (the "Time" column is the
// next) and the data row (from 1).
struct PracticeLapCell
{
    int lapCol;
    int row;
};
PracticeLapCell GetPracticeLapCell(int lap, int rows);

// The three rule boxes and how a bare number in each is read.
enum class PracticeRuleBox
{
    MinLap,  // seconds
    BestRun, // hours below 4, minutes from 4 to 239, seconds from 240
    RunGap   // 0 hours, minutes from 1 to 29, seconds from 30
};
// Seconds; 0 for an empty or misordered text.
int ParsePracticeRule(PracticeRuleBox box, const std::string& text);

// Hundredths as seconds with two decimals ("31.25").
std::string PracticeTimeText(uint32_t hundredths);

// Every non-empty "Time" cell of the laps grid, column pair by pair and row by row, each
// followed by "\r\n".
std::string PracticeLapTimesText(const KvtGridData& lapsGrid);
