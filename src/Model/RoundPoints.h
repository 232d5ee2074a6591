#pragma once
// A driver's points per round in the order the rounds were scored, the same values best
// first, and the totals the points comparisons use. Not stored in files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// 1 first better, 0 second better, 2 equal.
using ComparePointsFunction = uint8_t (*)(uint16_t first, uint16_t second);
// Points for a 0-based finishing position.
using QueryPointsForPosFunction = uint16_t (*)(uint16_t position);

using RoundPointsEntry = uint16_t;

// The two points orders the rules use: fewer points ahead, or more points ahead. Lists in either
// order are sorted and ranked on the values themselves, without a call per comparison.
uint8_t CompareFewerPointsAhead(uint16_t first, uint16_t second);
uint8_t CompareMorePointsAhead(uint16_t first, uint16_t second);
// For those two orders: true, and the value's rank (lower ranks ahead, equal ranks level).
inline bool GetPointsRank(ComparePointsFunction compare, uint16_t points, uint16_t& rank)
{
    if (compare == &CompareFewerPointsAhead)
        rank = points;
    else if (compare == &CompareMorePointsAhead)
        rank = static_cast<uint16_t>(0xFFFFu - points);
    else
        return false;
    return true;
}

class RoundPoints
{
public:
    // Both lists empty, totals 0; the compare function is kept.
    void Clear();
    void AddRoundPoints(uint16_t points) { m_unsortedPoints.push_back(points); }
    // Sorts with the function and adds up the best n values (counted) and all values (total).
    void SetCountRounds(uint8_t countRounds, ComparePointsFunction comparePoints);
    void SortPoints();
    // A whole scoring at once, for a record without points: the points in round order, and the
    // same values best first exactly as SetCountRounds sorts them with the function.
    void TakeScored(const uint16_t* points, const uint16_t* sorted, size_t count, uint8_t countRounds,
                    ComparePointsFunction comparePoints);
    // Every field at once, as a copy of another record would set them; the lists keep their
    // room, so a record filled again of the same size allocates nothing. Values of 8 or 16 bits.
    template <typename Value>
    void Assign(const Value* unsorted, size_t unsortedCount, const Value* sorted, size_t sortedCount,
                uint16_t countedTotal, uint16_t total, ComparePointsFunction comparePoints)
    {
        ReserveRounds(std::max(unsortedCount, sortedCount));
        m_unsortedPoints.assign(unsorted, unsorted + unsortedCount);
        m_sortedPoints.assign(sorted, sorted + sortedCount);
        m_countedTotal = countedTotal;
        m_total = total;
        m_pfComparePoints = comparePoints;
    }
    // Without a compare function, or for a position beyond a sorted list, the failed check is
    // reported and the answer is level.
    uint8_t CompareCounted(const RoundPoints& other) const
    {
        return m_pfComparePoints ? m_pfComparePoints(m_countedTotal, other.m_countedTotal) : ReportNoCompare();
    }
    uint8_t ComparePoints(uint16_t a, uint16_t b) const
    {
        return m_pfComparePoints ? m_pfComparePoints(a, b) : ReportNoCompare();
    }
    uint8_t CompareAtSortedPos(const RoundPoints& other, uint8_t sortedPointsPos) const
    {
        // The byte-wide size checks decide as the failed checks below them do.
        if (m_pfComparePoints && sortedPointsPos < static_cast<uint8_t>(m_sortedPoints.size()) &&
            sortedPointsPos < static_cast<uint8_t>(other.m_sortedPoints.size()))
            return m_pfComparePoints(m_sortedPoints[sortedPointsPos], other.m_sortedPoints[sortedPointsPos]);
        return CompareAtSortedPosChecked(other, sortedPointsPos);
    }
    // CompareAtSortedPos at each position from first up to (not including) last, until one is
    // not level.
    uint8_t CompareSortedRange(const RoundPoints& other, int first, int last) const;
    void GetUnsortedPoints(std::vector<uint16_t>& points) const;
    const std::vector<RoundPointsEntry>& GetSortedPoints() const { return m_sortedPoints; }
    const std::vector<RoundPointsEntry>& GetUnsortedPointsList() const { return m_unsortedPoints; }
    size_t GetRoundCount() const { return m_unsortedPoints.size(); }
    uint16_t GetCountedTotal() const { return m_countedTotal; }
    uint16_t GetTotal() const { return m_total; }
    ComparePointsFunction GetCompareFunction() const { return m_pfComparePoints; }

private:
    bool HasCompareFunction() const;
    void ReserveRounds(size_t count);
    uint8_t ReportNoCompare() const;
    void SortInRulesOrder(bool fewerAhead);
    static constexpr size_t cCountedRange = 256;
    uint8_t CompareAtSortedPosChecked(const RoundPoints& other, uint8_t sortedPointsPos) const;

    std::vector<RoundPointsEntry> m_unsortedPoints;
    std::vector<RoundPointsEntry> m_sortedPoints;
    uint16_t m_countedTotal = 0;
    uint16_t m_total = 0;
    ComparePointsFunction m_pfComparePoints = nullptr;
};
