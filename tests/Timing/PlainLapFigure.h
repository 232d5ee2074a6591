#pragma once
// The figure a best-n-consecutive or average-of-n-fastest race ranks a car on, recounted from its
// laps the plain way: the counted laps not below the fastest lap, 0 without laps or with fewer
// than n of them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Model/DriverCompareType.h"
#include "Model/LapTimeList.h"

inline uint32_t PlainLapFigure(const LapTimeList& laps, uint32_t fastestLap, uint16_t lapsCounted, uint8_t compareType,
                               size_t n)
{
    std::vector<uint64_t> counting;
    for (const CDetailedResultLaptime& lap : laps)
        if (lap.IsCounted() && lap.GetTime() >= fastestLap)
            counting.push_back(lap.GetTime());
    if (lapsCounted == 0 || counting.size() < n)
        return 0;
    uint64_t figure = UINT64_MAX;
    if (compareType == eSortOnBestConsecLaps) {
        for (size_t first = 0; first + n <= counting.size(); ++first) {
            uint64_t sum = 0;
            for (size_t i = first; i < first + n; ++i)
                sum += counting[i];
            figure = std::min(figure, sum);
        }
    } else {
        std::sort(counting.begin(), counting.end());
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += counting[i];
        figure = sum / n;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(figure, UINT32_MAX));
}
