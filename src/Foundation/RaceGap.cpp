/*
 * Turns a gap into short display text; a null destination is left alone.
 */
#include "Foundation/RaceGap.h"

#include "Foundation/Helpers.h"

#include <cstdio>
#include <string>

void RaceGap::GetText(char* destination) const
{
    if (!destination)
        return;
    // Whole laps hide the time; laps of 0 or -1 fall through to it.
    if (laps >= 1) {
        std::snprintf(destination, cRaceGapTextSize, "+ %i Lap%s", laps, laps > 1 ? "s" : "");
    } else if (time < 0) {
        SafeStringCopy(destination, " - ", cRaceGapTextSize);
    } else {
        char seconds[32];
        FormatFixedPoint(seconds, time, 2, 2);
        SafeStringCopy(destination, (std::string("+ ") + seconds).c_str(), cRaceGapTextSize);
    }
}
