#pragma once
// How far a result is behind another: whole laps, or the time on the same lap; -1 = not set.
#include <cstddef>
#include <cstdint>

constexpr size_t cRaceGapTextSize = 20;

struct RaceGap
{
    int16_t laps = -1;
    int32_t time = -1; // hundredths of a second

    RaceGap() = default;
    RaceGap(int16_t laps, int32_t time) : laps(laps), time(time) {}

    // "+ 2 Laps", "+ 12.34" or " - "; the destination holds cRaceGapTextSize characters.
    void GetText(char* destination) const;
};
