/*
 * Places laps in the laps grid, reads the rule boxes and writes the clipboard text, with plain
 * functions that keep no state.
 */
#include "Frames/PracticeScreenRules.h"

#include "Components/KvtGridData.h"
#include "Foundation/Helpers.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int cLapPairs = 7;
constexpr int cColsPerPair = 3;
} // namespace

int PracticeLapRows(int lapCount, int visibleRows)
{
    // Rounds up: 71 laps over seven pairs give (71 + 6) / 7 = 11 rows.
    const int needed = (lapCount + cLapPairs - 1) / cLapPairs;
    return std::max(visibleRows, needed);
}

PracticeLapCell GetPracticeLapCell(int lap, int rows)
{
    // Guards the divisions below against zero rows. With 10 rows, lap 11 lands in column 3, row 1.
    rows = std::max(rows, 1);
    return {((lap - 1) / rows) * cColsPerPair, (lap - 1) % rows + 1};
}

int ParsePracticeRule(PracticeRuleBox box, const std::string& text)
{
    switch (box) {
    case PracticeRuleBox::MinLap:
        return ParseDuration(text.c_str(), 0, 0);
    case PracticeRuleBox::BestRun:
        return ParseDuration(text.c_str(), 240, 4);
    case PracticeRuleBox::RunGap:
        return ParseDuration(text.c_str(), 30, 1);
    }
    return 0;
}

std::string PracticeTimeText(uint32_t hundredths)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%u.%02u", hundredths / 100, hundredths % 100);
    return text;
}

std::string PracticeLapTimesText(const KvtGridData& lapsGrid)
{
    std::string text;
    // Column 1 is the first "Time" column, then 4, 7 and on.
    for (int col = 1; col < lapsGrid.ColCount(); col += cColsPerPair) {
        for (int row = lapsGrid.FixedRows(); row < lapsGrid.RowCount(); ++row) {
            std::string cell = lapsGrid.Cell(col, row);
            if (!cell.empty())
                text += cell + "\r\n";
        }
    }
    return text;
}
