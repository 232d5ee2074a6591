#pragma once
// Race lengths for tests: a time limit in seconds or a number of laps.
#include "Model/RaceDuration.h"

#include <cstdint>

inline RaceDuration Seconds(uint32_t seconds)
{
    RaceDuration length;
    length.SetSeconds(seconds);
    return length;
}

inline RaceDuration Laps(uint16_t laps)
{
    RaceDuration length;
    length.SetLaps(laps);
    return length;
}
