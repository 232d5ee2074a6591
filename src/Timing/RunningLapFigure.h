#pragma once
// A car's best-n-consecutive or average-of-n-fastest figure, kept up to date as its laps come in,
// so that ranking the car on every passing reads a number instead of going over all its laps.
// It answers as CDetailedResult::GetBestConsecutiveLapsTime and GetAverageOfFastestLaps do for a
// result with counted laps: the laps that count are the counted ones not below the fastest lap.
// An append is taken in at once; anything else (a lap below the fastest lap coming back into
// the figure, the fastest lap rising, a list that is not the one seen plus a lap) rebuilds it
// from the whole list.
#include "Model/DriverCompareType.h"
#include "Model/LapTimeList.h"

#include <cstddef>
#include <cstdint>

class RunningLapFigure
{
public:
    // Over the whole list for eSortOnBestConsecLaps or eSortOnAverageLaps and n laps (1 to the
    // type's maximum); any other type or n keeps no figure and matches nothing.
    void Rebuild(const LapTimeList& laps, uint32_t fastestLap, uint8_t compareType, uint8_t n);
    // laps has gained one lap at its end; the fastest lap was fastestBefore and is now fastestLap.
    void Append(const LapTimeList& laps, uint32_t fastestBefore, uint32_t fastestLap, uint8_t compareType, uint8_t n);
    // Whether Get is the figure of a list of lapCount laps with that fastest lap.
    bool Matches(size_t lapCount, uint32_t fastestLap, uint8_t compareType, uint8_t n) const
    {
        return m_type == compareType && m_n == n && m_lapsSeen == lapCount && m_fastestSeen == fastestLap;
    }
    // 0 with fewer than n laps that count.
    uint32_t Get() const;

private:
    static constexpr uint8_t cNoType = 255;
    static constexpr size_t cMaxLaps = cMaxNoLapsToCountForConsecLapQualifying > cMaxNoLapsToAverage
                                           ? cMaxNoLapsToCountForConsecLapQualifying
                                           : cMaxNoLapsToAverage;
    void Take(uint32_t time);

    uint8_t m_type = cNoType;
    uint8_t m_n = 0;
    size_t m_lapsSeen = 0;
    uint32_t m_fastestSeen = 0;
    // Laps that count, and counted laps below the fastest lap with the slowest of them.
    size_t m_counting = 0;
    size_t m_below = 0;
    uint32_t m_slowestBelow = 0;
    // Consecutive: the sum of the last n laps that count, the lowest such sum, and those laps in a
    // ring. Average: the sum of the n fastest, and those laps in ascending order.
    uint64_t m_sum = 0;
    uint64_t m_best = 0;
    uint32_t m_times[cMaxLaps] = {};
};
