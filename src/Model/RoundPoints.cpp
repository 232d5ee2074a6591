#include "Model/RoundPoints.h"

#include "Debugging/AssertCheck.h"
#include "Model/Driver.h"
#include "Model/DriverCompareType.h"

#include <algorithm>
#include <functional>

uint8_t CompareFewerPointsAhead(uint16_t first, uint16_t second)
{
    if (first == second)
        return cCompareLevel;
    return first < second ? cCompareFirstAhead : cCompareSecondAhead;
}

uint8_t CompareMorePointsAhead(uint16_t first, uint16_t second)
{
    if (first == second)
        return cCompareLevel;
    return first > second ? cCompareFirstAhead : cCompareSecondAhead;
}

void RoundPoints::Clear()
{
    m_unsortedPoints.clear();
    m_sortedPoints.clear();
    m_countedTotal = 0;
    m_total = 0;
}

void RoundPoints::SetCountRounds(uint8_t countRounds, ComparePointsFunction comparePoints)
{
    m_pfComparePoints = comparePoints;
    m_countedTotal = 0;
    m_total = 0;
    SortPoints();
    for (size_t i = 0; i < m_sortedPoints.size(); ++i) {
        m_total = static_cast<uint16_t>(m_total + m_sortedPoints[i]);
        if (i < countRounds)
            m_countedTotal = m_total;
    }
}

void RoundPoints::TakeScored(const uint16_t* points, const uint16_t* sorted, size_t count, uint8_t countRounds,
                             ComparePointsFunction comparePoints)
{
    m_pfComparePoints = comparePoints;
    ReserveRounds(count);
    m_unsortedPoints.assign(points, points + count);
    m_sortedPoints.assign(sorted, sorted + count);
    // The totals wrap at 16 bits: added wider, then cut.
    const size_t counted = std::min<size_t>(countRounds, count);
    uint32_t countedTotal = 0;
    for (size_t i = 0; i < counted; ++i)
        countedTotal += sorted[i];
    uint32_t total = countedTotal;
    for (size_t i = counted; i < count; ++i)
        total += sorted[i];
    m_countedTotal = static_cast<uint16_t>(countedTotal);
    m_total = static_cast<uint16_t>(total);
}

void RoundPoints::ReserveRounds(size_t count)
{
    // Standings of one round after another score one round more each time: room for a whole
    // meeting's rounds at once, rather than two new lists for every standing.
    if (count > m_unsortedPoints.capacity() || count > m_sortedPoints.capacity()) {
        const size_t rounds = std::max<size_t>(count, cMaxNoOfMeetingRounds);
        m_unsortedPoints.reserve(rounds);
        m_sortedPoints.reserve(rounds);
    }
}

bool RoundPoints::HasCompareFunction() const
{
    // Every points comparison passes through here: the check is only called when it fails.
    if (m_pfComparePoints != nullptr)
        return true;
    AssertCheck(false, "pfComparePoints != NULL", "RoundPoints", __LINE__, "");
    return false;
}

void RoundPoints::SortPoints()
{
    if (!HasCompareFunction())
        return;
    ComparePointsFunction compare = m_pfComparePoints;
    // In the rules' orders equal values are level and alike: any sort gives the same list.
    if (compare == &CompareFewerPointsAhead || compare == &CompareMorePointsAhead) {
        SortInRulesOrder(compare == &CompareFewerPointsAhead);
        return;
    }
    // Each value goes before the first it is strictly ahead of, found by halving as the list
    // is in order: the order of a stable sort.
    m_sortedPoints.clear();
    m_sortedPoints.reserve(m_unsortedPoints.size());
    for (uint16_t value : m_unsortedPoints) {
        auto position =
            std::upper_bound(m_sortedPoints.begin(), m_sortedPoints.end(), value,
                             [compare](uint16_t a, uint16_t b) { return compare(a, b) == cCompareFirstAhead; });
        m_sortedPoints.insert(position, value);
    }
}

void RoundPoints::SortInRulesOrder(bool fewerAhead)
{
    m_sortedPoints.resize(m_unsortedPoints.size());
    if (m_unsortedPoints.empty())
        return;
    auto [low, high] = std::minmax_element(m_unsortedPoints.begin(), m_unsortedPoints.end());
    uint16_t first = *low;
    if (static_cast<size_t>(*high - first) >= cCountedRange) {
        m_sortedPoints = m_unsortedPoints;
        if (fewerAhead)
            std::sort(m_sortedPoints.begin(), m_sortedPoints.end());
        else
            std::sort(m_sortedPoints.begin(), m_sortedPoints.end(), std::greater<>());
        return;
    }
    // Points by position span a short range: counted by value, each value's first place worked
    // out from the counts, and every value put in its place.
    size_t span = static_cast<size_t>(*high - first) + 1;
    uint32_t places[cCountedRange];
    std::fill_n(places, span, 0u);
    for (uint16_t value : m_unsortedPoints)
        ++places[value - first];
    uint32_t next = 0;
    for (size_t step = 0; step < span; ++step) {
        size_t offset = fewerAhead ? step : span - 1 - step;
        uint32_t count = places[offset];
        places[offset] = next;
        next += count;
    }
    for (uint16_t value : m_unsortedPoints)
        m_sortedPoints[places[value - first]++] = value;
}

uint8_t RoundPoints::ReportNoCompare() const
{
    HasCompareFunction();
    return cCompareLevel;
}

uint8_t RoundPoints::CompareSortedRange(const RoundPoints& other, int first, int last) const
{
    // In the rules' orders only equal values are level: the first unequal position decides.
    uint16_t rank = 0;
    if (first < last && last <= UINT8_MAX && static_cast<size_t>(last) <= m_sortedPoints.size() &&
        static_cast<size_t>(last) <= other.m_sortedPoints.size() && GetPointsRank(m_pfComparePoints, 0, rank)) {
        auto from = m_sortedPoints.begin() + first;
        auto to = m_sortedPoints.begin() + last;
        auto [mine, theirs] = std::mismatch(from, to, other.m_sortedPoints.begin() + first);
        return mine == to ? cCompareLevel : m_pfComparePoints(*mine, *theirs);
    }
    for (int pos = first; pos < last; ++pos) {
        uint8_t answer = CompareAtSortedPos(other, static_cast<uint8_t>(pos));
        if (answer != cCompareLevel)
            return answer;
    }
    return cCompareLevel;
}

uint8_t RoundPoints::CompareAtSortedPosChecked(const RoundPoints& other, uint8_t sortedPointsPos) const
{
    if (!HasCompareFunction())
        return cCompareLevel;
    bool inMine = sortedPointsPos < static_cast<uint8_t>(m_sortedPoints.size());
    if (!inMine)
        AssertCheck(false, "sortedPointsPos < (uint8)sortedPoints.size()", "RoundPoints", __LINE__, "");
    bool inTheirs = sortedPointsPos < static_cast<uint8_t>(other.m_sortedPoints.size());
    if (!inTheirs)
        AssertCheck(false, "sortedPointsPos < (uint8)pRoundPoints->sortedPoints.size()", "RoundPoints", __LINE__, "");
    // The byte-wide checks can pass for a list longer than 255; the element test is exact.
    if (!inMine || !inTheirs || sortedPointsPos >= m_sortedPoints.size() ||
        sortedPointsPos >= other.m_sortedPoints.size())
        return cCompareLevel;
    return m_pfComparePoints(m_sortedPoints[sortedPointsPos], other.m_sortedPoints[sortedPointsPos]);
}

void RoundPoints::GetUnsortedPoints(std::vector<uint16_t>& points) const
{
    points.insert(points.end(), m_unsortedPoints.begin(), m_unsortedPoints.end());
}
