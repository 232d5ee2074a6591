/*
 * Turns a tie-break kind into its display text by indexing a fixed table after a range check.
 */
#include "Model/DriverTieBreak.h"

#include "Debugging/AssertCheck.h"

namespace {

// Entries follow the enum's values, so 3 gives "Countback"; leaving out the last one would still
// compile and return null.
const char* const cTieBreakNames[DriverTieBreak_Count] = {
    "None",
    "Qualifying Pos",
    "Best Points",
    "Countback",
    "Total Laps and Time (All Rounds)",
    "Total Laps and Time (Counting Rounds)",
    "Laps and Time (Best Round)",
    "Single Best Points",
    "Name",
    "FTD",
    "Countback Laps/Times",
    "Laps and Time (Counting Rounds)",
};

} // namespace

const char* GetTieBreakName(uint8_t tieBreak)
{
    if (!AssertCheck(tieBreak < DriverTieBreak_Count, "tieBreak < DriverTieBreak_Count", "DriverTieBreak", __LINE__,
                     ""))
        return "";
    return cTieBreakNames[tieBreak];
}
