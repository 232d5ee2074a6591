#pragma once
// A timed result for the file and standings tests: one equal lap time per lap, so the result
// carries its lap times as a timed race does.
#include "Model/Driver.h"

#include <cstdint>

inline void GiveResult(Driver& driver, uint8_t overallRound, uint16_t laps, uint32_t time)
{
    LapTimeList lapTimes;
    uint32_t lap = time / (laps ? laps : 1);
    for (uint16_t i = 0; i < laps; i++)
        lapTimes.emplace_back(lap, 1);
    driver.GetRaceResult(overallRound).Set(time, laps, lap, lapTimes);
}
