#pragma once
// The ways a level comparison of two drivers may be decided.
#include <cstdint>

enum DriverTieBreak : uint8_t
{
    DriverTieBreak_None = 0,
    DriverTieBreak_QualifyingPos = 1,
    DriverTieBreak_BestPoints = 2,
    DriverTieBreak_Countback = 3,
    DriverTieBreak_TotalLapsAndTimeAllRounds = 4,
    DriverTieBreak_TotalLapsAndTimeCountingRounds = 5,
    DriverTieBreak_LapsAndTimeBestRound = 6,
    DriverTieBreak_SingleBestPoints = 7,
    DriverTieBreak_Name = 8,
    DriverTieBreak_Ftd = 9,
    DriverTieBreak_CountbackLapsTimes = 10,
    DriverTieBreak_LapsAndTimeCountingRounds = 11,
    DriverTieBreak_Count = 12
};

// The name the program shows; an empty text after a failed check for a kind beyond the list.
const char* GetTieBreakName(uint8_t tieBreak);
