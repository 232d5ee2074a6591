/*
 * Turns laps into a figure that a single new lap can update. Rebuild clears the state and passes
 * the laps that count to Take in list order. Append first checks that the state describes the list
 * without its last lap, then passes on that one lap, or falls back to Rebuild. Get works from the
 * sums alone.
 */
#include "Timing/RunningLapFigure.h"

#include <algorithm>
#include <limits>

namespace {

uint32_t ClampToU32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

} // namespace

void RunningLapFigure::Rebuild(const LapTimeList& laps, uint32_t fastestLap, uint8_t compareType, uint8_t n)
{
    const bool kept = (compareType == eSortOnBestConsecLaps && n <= cMaxNoLapsToCountForConsecLapQualifying) ||
                      (compareType == eSortOnAverageLaps && n <= cMaxNoLapsToAverage);
    // A kept type means n is at least 1 and fits m_times; Take's modulus and Get's division rely
    // on it.
    m_type = kept && n > 0 ? compareType : cNoType;
    m_n = n;
    m_lapsSeen = laps.size();
    m_fastestSeen = fastestLap;
    m_counting = m_below = 0;
    m_slowestBelow = 0;
    m_sum = m_best = 0;
    if (m_type == cNoType)
        return;
    for (const auto& lap : laps) {
        if (!lap.IsCounted())
            continue;
        if (lap.GetTime() >= fastestLap) {
            Take(lap.GetTime());
        } else {
            ++m_below;
            m_slowestBelow = std::max(m_slowestBelow, lap.GetTime());
        }
    }
}

void RunningLapFigure::Append(const LapTimeList& laps, uint32_t fastestBefore, uint32_t fastestLap, uint8_t compareType,
                              uint8_t n)
{
    // The empty list is ruled out first, as size() - 1 would wrap round.
    if (laps.size() == 0 || !Matches(laps.size() - 1, fastestBefore, compareType, n) ||
        // A higher fastest lap drops laps from the middle of the run; a lower one may let in a
        // lap once below it (the first lap of a grid start beyond the loop, say).
        fastestLap > fastestBefore || (fastestLap < fastestBefore && m_below > 0 && m_slowestBelow >= fastestLap) ||
        (fastestLap != fastestBefore && !laps.back().IsCounted())) {
        Rebuild(laps, fastestLap, compareType, n);
        return;
    }
    m_lapsSeen = laps.size();
    m_fastestSeen = fastestLap;
    const auto& lap = laps.back();
    if (!lap.IsCounted())
        return;
    if (lap.GetTime() >= fastestLap) {
        Take(lap.GetTime());
    } else {
        ++m_below;
        m_slowestBelow = std::max(m_slowestBelow, lap.GetTime());
    }
}

void RunningLapFigure::Take(uint32_t time)
{
    if (m_type == eSortOnBestConsecLaps) {
        // Once n laps are in, this slot holds the oldest. With n = 3, laps 20, 21, 19, 18 sum to
        // 60, then 58 as 18 replaces 20.
        uint32_t& slot = m_times[m_counting % m_n];
        if (m_counting >= m_n)
            m_sum -= slot;
        slot = time;
        m_sum += time;
        ++m_counting;
        if (m_counting == m_n || (m_counting > m_n && m_sum < m_best))
            m_best = m_sum;
        return;
    }
    size_t kept = std::min<size_t>(m_counting, m_n);
    ++m_counting;
    // With all n places taken, only a lap faster than the slowest kept gets in: with 18 and 20
    // kept, 19 replaces 20 and the sum becomes 37.
    if (kept == m_n) {
        if (time >= m_times[kept - 1])
            return;
        m_sum -= m_times[--kept];
    }
    for (; kept > 0 && m_times[kept - 1] > time; --kept)
        m_times[kept] = m_times[kept - 1];
    m_times[kept] = time;
    m_sum += time;
}

uint32_t RunningLapFigure::Get() const
{
    if (m_type == cNoType || m_counting < m_n)
        return 0;
    // The average drops its fraction: 37 / 2 gives 18.
    return ClampToU32(m_type == eSortOnBestConsecLaps ? m_best : m_sum / m_n);
}
