#pragma once
// The running order of the race on the track, as the track-side outputs read it. The lap counter
// provides it; until one is installed there is no car to show.
#include <cstdint>
#include <functional>

struct RaceStanding
{
    uint8_t carSlot; // 0-based
    uint16_t laps;
    uint8_t improved; // 0 or 1
};

class RaceStandingsSource
{
public:
    virtual ~RaceStandingsSource() = default;
    // Hands the cars to add in running order until add returns false. May raise an exception of
    // the program's family part-way; what was handed over until then stands.
    virtual void ReadStandings(const std::function<bool(const RaceStanding&)>& add) = 0;
};
