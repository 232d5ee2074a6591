#pragma once
// The compare types that every ranking of results and drivers is asked in, and the limits of
// their lap counts.
#include <cstdint>

enum DriverCompareType : uint8_t
{
    eSortOnLapsAndTime = 0,
    eSortOnPoints = 1,
    eSortOnFastestLap = 2,
    eSortOnBestConsecLaps = 3,
    eSortOnAverageLaps = 4,
    eSortNone = 5,
    eSortOnFinalRankThenPoints = 6,
    eSortOnAbility = 7,
    eSortOnName = 8,
    eSortOnCarNo = 9,
    eSortOnClass = 10,
    eSortOnMemberNo = 11,
    eSortRandom = 12,
    eSortOnFormula = 13
};

constexpr uint8_t cMaxNoLapsToCountForConsecLapQualifying = 100;
constexpr uint8_t cMaxNoLapsToAverage = 100;

// Answers of every comparison of results and drivers.
constexpr uint8_t cCompareSecondAhead = 0;
constexpr uint8_t cCompareFirstAhead = 1;
constexpr uint8_t cCompareLevel = 2;
