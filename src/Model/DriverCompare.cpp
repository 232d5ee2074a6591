// The ranking half of Driver: the comparison by compare type, the tie-breaks, the tie marks
// and the round-range results they are built from.
#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Model/Driver.h"

#include <algorithm>

namespace {

// Shared by all sorts, which never overlap.
uint16_t g_tieCounter = 0;

uint8_t CompareLower(uint32_t a, uint32_t b)
{
    if (a < b)
        return cCompareFirstAhead;
    if (a > b)
        return cCompareSecondAhead;
    return cCompareLevel;
}

// A round's points rank, then its result key and number (6 bits), as one value: lower ahead.
// Every round's value differs from every other's by its number.
__extension__ typedef unsigned __int128 CountedValue;

CountedValue MakeCountedValue(uint16_t pointsRank, uint64_t key, size_t round)
{
    return (static_cast<CountedValue>(pointsRank) << 64) | (key << 6) | round;
}

uint64_t KeyOfCountedValue(CountedValue value)
{
    return static_cast<uint64_t>(value) >> 6;
}

constexpr size_t cFewRounds = 8;

// The k-th least of the values (k counted from 1; at most cFewRounds), or the k-th greatest, from
// a short sorted list kept as the values pass: one pass where a sort of every round would do
// more.
CountedValue FindFew(const CountedValue* values, size_t count, size_t k, bool greatest)
{
    // The greatest are found as the least of the values turned over.
    const CountedValue flip = greatest ? ~CountedValue{0} : CountedValue{0};
    CountedValue few[cFewRounds];
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        CountedValue value = values[i] ^ flip;
        if (size == k && value >= few[k - 1])
            continue;
        size_t at = size < k ? size++ : k - 1;
        while (at > 0 && value < few[at - 1]) {
            few[at] = few[at - 1];
            --at;
        }
        few[at] = value;
    }
    return few[k - 1] ^ flip;
}

// Counted rounds when the points order is one of the rules': each round ranks on (points rank,
// result key, round number), which is the order the general sort below gives; only the set of
// counted rounds and the last best result among them are needed, and those follow from the keys
// (laps and time) and the fastest laps. Round i's key is at keys[i * keyStride], its fastest lap
// at fastestLaps[i].
BasicResult CountRankedRounds(const uint64_t* keys, size_t keyStride, const uint32_t* fastestLaps,
                              const std::vector<uint16_t>& points, ComparePointsFunction compare, size_t count,
                              uint8_t countRounds, bool sumMode)
{
    if (!sumMode && countRounds >= count && count > 0) {
        // Every round counts: the best key, and among rounds of that key the last best by points.
        size_t best = 0;
        uint16_t bestPoints = 0;
        GetPointsRank(compare, points[0], bestPoints);
        for (size_t i = 1; i < count; ++i) {
            uint64_t key = keys[i * keyStride];
            uint64_t bestKey = keys[best * keyStride];
            if (key > bestKey)
                continue;
            uint16_t pointsRank = 0;
            GetPointsRank(compare, points[i], pointsRank);
            if (key < bestKey || pointsRank >= bestPoints) {
                best = i;
                bestPoints = pointsRank;
            }
        }
        BasicResult answer;
        uint64_t key = keys[best * keyStride];
        answer.SetValues(BasicResult::TimeOfRankKey(key), BasicResult::LapsOfRankKey(key), fastestLaps[best]);
        return answer;
    }
    // Left unset: only the first count are written and read.
    CountedValue values[cMaxNoOfMeetingRounds];
    uint16_t noPointsRank = 0;
    GetPointsRank(compare, 0, noPointsRank);
    // The rank is the value, or the value turned over.
    const uint16_t turn = noPointsRank == 0 ? 0 : 0xFFFF;
    for (size_t i = 0; i < count; ++i)
        values[i] = MakeCountedValue(static_cast<uint16_t>(points[i] ^ turn), keys[i * keyStride], i);
    const size_t counted = std::min<size_t>(countRounds, count);
    // The rounds below the first left out count: that one is the (counted + 1)-th least value,
    // found among a few least or greatest in one pass where it is near either end.
    CountedValue limit = ~CountedValue{0};
    if (counted < count) {
        if (count - counted <= cFewRounds) {
            limit = FindFew(values, count, count - counted, true);
        } else if (counted < cFewRounds) {
            limit = FindFew(values, count, counted + 1, false);
        } else {
            CountedValue split[cMaxNoOfMeetingRounds];
            std::copy(values, values + count, split);
            std::nth_element(split, split + counted, split + count);
            limit = split[counted];
        }
    }
    BasicResult answer;
    if (sumMode) {
        // The sum wraps (as BasicResult::Add), so it does not depend on the order of adding.
        uint32_t time = 0;
        uint16_t laps = 0;
        for (size_t i = 0; i < count; ++i) {
            if (values[i] >= limit)
                continue;
            uint64_t key = KeyOfCountedValue(values[i]);
            time += BasicResult::TimeOfRankKey(key);
            laps = static_cast<uint16_t>(laps + BasicResult::LapsOfRankKey(key));
        }
        answer.SetValues(time, laps, 0);
        return answer;
    }
    // Of the counted rounds, the best key; among rounds of that key the last in the ranking, the
    // one of the greatest points rank, then number. As one value, the least: the key, then the
    // points rank and the number turned over.
    CountedValue best = ~CountedValue{0};
    for (size_t i = 0; i < count; ++i) {
        const CountedValue value = values[i];
        const auto pointsRank = static_cast<uint16_t>(value >> 64);
        const CountedValue order = (static_cast<CountedValue>(KeyOfCountedValue(value)) << 22) |
                                   (static_cast<CountedValue>(0xFFFFu - pointsRank) << 6) | (63 - (value & 63));
        best = value < limit && order < best ? order : best;
    }
    if (best != ~CountedValue{0}) {
        uint64_t key = static_cast<uint64_t>(best >> 22);
        answer.SetValues(BasicResult::TimeOfRankKey(key), BasicResult::LapsOfRankKey(key),
                         fastestLaps[63 - static_cast<size_t>(best & 63)]);
    }
    return answer;
}

} // namespace

void Driver::ResetTieCounter()
{
    g_tieCounter = 0;
}

uint8_t Driver::NextTieMark()
{
    // A mark is the counter's low byte; a low byte of 0 would read as "not tied", so the
    // counter steps over it.
    ++g_tieCounter;
    if ((g_tieCounter & 0xFF) == 0)
        ++g_tieCounter;
    return static_cast<uint8_t>(g_tieCounter);
}

uint8_t Driver::Compare(Driver* other, uint8_t compareType, uint8_t tieBreak1, uint8_t tieBreak2, uint8_t firstRound,
                        uint8_t lastRound, uint8_t countRounds)
{
    if (!other)
        return cCompareFirstAhead;
    uint8_t answer = cCompareLevel;
    switch (compareType) {
    case eSortOnLapsAndTime:
    case eSortOnFastestLap: {
        const RaceResult& mine = GetBestRaceResult(compareType, firstRound, lastRound, 0);
        const RaceResult& theirs = other->GetBestRaceResult(compareType, firstRound, lastRound, 0);
        answer = mine.CompareDetailed(&theirs, compareType, 0);
        break;
    }
    case eSortOnPoints:
        answer = m_roundPoints.CompareCounted(other->m_roundPoints);
        break;
    case eSortOnBestConsecLaps:
        answer = CompareLowerTime(m_bestConsecLapsTime, other->m_bestConsecLapsTime);
        break;
    case eSortOnAverageLaps:
        AssertCheck(false, "false", "Driver", __LINE__, "");
        break;
    case eSortOnFinalRankThenPoints:
        answer = CompareFinalRank(other);
        if (answer == cCompareLevel)
            answer = m_roundPoints.CompareCounted(other->m_roundPoints);
        break;
    case eSortOnAbility:
        answer = CompareAbility(other);
        break;
    case eSortOnName:
        answer = CompareName(other);
        break;
    case eSortOnCarNo:
        answer = CompareCarNo(other);
        break;
    case eSortOnClass:
        answer = CompareLower(GetClass(), other->GetClass());
        break;
    case eSortOnMemberNo:
        answer = CompareLower(static_cast<uint16_t>(m_memberNo), static_cast<uint16_t>(other->m_memberNo));
        break;
    case eSortOnFormula:
        answer = CompareFormula(other);
        break;
    default:
        break;
    }
    if (answer != cCompareLevel)
        return answer;
    answer = CompareByTieBreak(other, tieBreak1, firstRound, lastRound, countRounds);
    if (answer == cCompareLevel)
        answer = CompareByTieBreak(other, tieBreak2, firstRound, lastRound, countRounds);
    if (answer == cCompareLevel)
        MarkTied(other, firstRound, lastRound);
    return answer;
}

uint8_t Driver::CompareByTieBreak(Driver* other, uint8_t tieBreak, uint8_t firstRound, uint8_t lastRound,
                                  uint8_t countRounds)
{
    if (!AssertCheck(other != nullptr, "pDriver != NULL", "Driver", __LINE__, "") || !other)
        return cCompareFirstAhead;
    switch (tieBreak) {
    case DriverTieBreak_QualifyingPos:
        return CompareCarNo(other);
    case DriverTieBreak_BestPoints:
        return m_roundPoints.CompareSortedRange(other->m_roundPoints, 0, countRounds);
    case DriverTieBreak_Countback:
        return m_roundPoints.CompareSortedRange(other->m_roundPoints, countRounds, lastRound - firstRound + 1);
    case DriverTieBreak_TotalLapsAndTimeAllRounds:
    case DriverTieBreak_TotalLapsAndTimeCountingRounds:
    case DriverTieBreak_LapsAndTimeBestRound:
    case DriverTieBreak_LapsAndTimeCountingRounds: {
        BasicResult mine;
        BasicResult theirs;
        if (tieBreak == DriverTieBreak_TotalLapsAndTimeAllRounds) {
            mine = GetTotalResult(firstRound, lastRound);
            theirs = other->GetTotalResult(firstRound, lastRound);
        } else if (tieBreak == DriverTieBreak_LapsAndTimeBestRound) {
            mine = GetBestRoundResult(firstRound);
            theirs = other->GetBestRoundResult(firstRound);
        } else {
            bool sumMode = tieBreak == DriverTieBreak_TotalLapsAndTimeCountingRounds;
            mine = GetCountedRoundsResult(firstRound, countRounds, sumMode);
            theirs = other->GetCountedRoundsResult(firstRound, countRounds, sumMode);
        }
        SetOverallResult(mine.GetTime(), mine.GetLaps(), mine.GetFastestLap());
        other->SetOverallResult(theirs.GetTime(), theirs.GetLaps(), theirs.GetFastestLap());
        return mine.CompareLapsAndTime(&theirs);
    }
    case DriverTieBreak_SingleBestPoints:
        return m_roundPoints.CompareAtSortedPos(other->m_roundPoints, 0);
    case DriverTieBreak_Name:
        return CompareName(other);
    case DriverTieBreak_Ftd: {
        const RaceResult& mine = GetBestRaceResult(eSortOnLapsAndTime, firstRound, lastRound, 0);
        const RaceResult& theirs = other->GetBestRaceResult(eSortOnLapsAndTime, firstRound, lastRound, 0);
        SetOverallResult(mine.GetTime(), mine.GetLaps(), mine.GetFastestLap());
        other->SetOverallResult(theirs.GetTime(), theirs.GetLaps(), theirs.GetFastestLap());
        return mine.CompareDetailed(&theirs, eSortOnLapsAndTime, 0);
    }
    case DriverTieBreak_CountbackLapsTimes: {
        std::vector<const RaceResult*> mine;
        std::vector<const RaceResult*> theirs;
        GetSortedRaceResults(eSortOnLapsAndTime, firstRound, lastRound, 0, mine);
        other->GetSortedRaceResults(eSortOnLapsAndTime, firstRound, lastRound, 0, theirs);
        for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
            uint8_t answer = mine[i]->CompareDetailed(theirs[i], eSortOnLapsAndTime, 0);
            if (answer != cCompareLevel) {
                SetOverallResult(mine[i]->GetTime(), mine[i]->GetLaps(), mine[i]->GetFastestLap());
                other->SetOverallResult(theirs[i]->GetTime(), theirs[i]->GetLaps(), theirs[i]->GetFastestLap());
                return answer;
            }
        }
        return cCompareLevel;
    }
    default:
        return cCompareLevel;
    }
}

void Driver::MarkTied(Driver* other, uint8_t firstRound, uint8_t lastRound)
{
    if (!other)
        return;
    if (lastRound < cMaxNoOfMeetingRounds) {
        for (int round = firstRound; round <= lastRound; ++round) {
            uint8_t mark = other->m_tieMarks[round];
            if (mark == 0)
                mark = NextTieMark();
            m_tieMarks[round] = mark;
            other->m_tieMarks[round] = mark;
        }
        return;
    }
    for (int round = firstRound; round <= lastRound; ++round) {
        auto r = static_cast<uint8_t>(round);
        uint8_t mark = other->GetTieMark(r);
        if (mark == 0)
            mark = NextTieMark();
        SetTieMark(r, mark);
        other->SetTieMark(r, mark);
    }
}

uint8_t Driver::CompareFinalRank(const Driver* other) const
{
    if (!other)
        return cCompareFirstAhead;
    return CompareLower(GetFinalRank(), other->GetFinalRank());
}

uint8_t Driver::CompareCarNo(const Driver* other) const
{
    if (!other)
        return cCompareFirstAhead;
    return CompareLower(m_carNo, other->m_carNo);
}

uint8_t Driver::CompareAbility(const Driver* other) const
{
    if (!other)
        return cCompareFirstAhead;
    return CompareLower(other->GetAbility(), GetAbility());
}

uint8_t Driver::CompareFormula(const Driver* other) const
{
    if (!other)
        return cCompareFirstAhead;
    uint8_t mine = GetFormula();
    uint8_t theirs = other->GetFormula();
    if (mine != theirs) {
        // 255 = no formula, which the plain order already puts last.
        return CompareLower(mine, theirs);
    }
    return CompareAbility(other);
}

uint8_t Driver::CompareName(const Driver* other) const
{
    if (!other)
        return cCompareFirstAhead;
    const Archive& archive = GetArchive();
    const ArchiveMember& mine = archive.GetMember(static_cast<uint16_t>(m_memberNo));
    const ArchiveMember& theirs = archive.GetMember(static_cast<uint16_t>(other->m_memberNo));
    return mine.IsAlphabeticallyBefore(&theirs) ? cCompareFirstAhead : cCompareSecondAhead;
}

// ---- Round-range results --------------------------------------------------------------------

BasicResult Driver::GetTotalResult(uint8_t firstRound, uint8_t lastRound) const
{
    BasicResult total;
    for (int round = firstRound; round <= lastRound && round < cMaxNoOfMeetingRounds; ++round)
        total = BasicResult::Add(total, m_results[round]);
    return total;
}

BasicResult Driver::GetCountedRoundsResult(uint8_t firstRound, uint8_t countRounds, bool sumMode) const
{
    const std::vector<uint16_t>& unsortedPoints = m_roundPoints.GetUnsortedPointsList();
    if (countRounds > static_cast<uint8_t>(unsortedPoints.size()))
        AssertCheck(false, "countRounds <= (uint8)unsortedPoints.size()", "Driver", __LINE__, "");

    // Rounds best first by points; equal points by the better race result, then round order:
    // each round goes before the first it is strictly ahead of, which is a stable sort.
    // A round beyond the meeting raises before anything is sorted, so at most 50 are.
    // The first round past the meeting raises, as reading it would.
    const size_t count = unsortedPoints.size();
    if (count > 0 && firstRound + count > cMaxNoOfMeetingRounds)
        CheckRound(static_cast<uint8_t>(std::max<int>(firstRound, cMaxNoOfMeetingRounds)));
    uint16_t rank = 0;
    if (count > 0 && GetPointsRank(m_roundPoints.GetCompareFunction(), 0, rank)) {
        BasicResult answer =
            CountRankedRounds(GetRankKeys() + firstRound, 1, GetRankFastestLaps() + firstRound, unsortedPoints,
                              m_roundPoints.GetCompareFunction(), count, countRounds, sumMode);
        if (countRounds > count)
            AssertCheck(false, "sortedPos < (uint8)sortedRounds.size()", "Driver", __LINE__, "");
        return answer;
    }
    const RaceResult* results[cMaxNoOfMeetingRounds];
    for (size_t i = 0; i < count; ++i)
        results[i] = &m_results[firstRound + i];
    auto ahead = [&](size_t a, size_t b) {
        uint8_t byPoints = m_roundPoints.ComparePoints(unsortedPoints[a], unsortedPoints[b]);
        return byPoints == cCompareFirstAhead ||
               (byPoints == cCompareLevel && results[a]->CompareLapsAndTime(results[b]) == cCompareFirstAhead);
    };
    uint8_t order[cMaxNoOfMeetingRounds];
    for (size_t i = 0; i < count; ++i) {
        auto at = std::upper_bound(order, order + i, static_cast<uint8_t>(i),
                                   [&](uint8_t value, uint8_t element) { return ahead(value, element); });
        std::move_backward(at, order + i, order + i + 1);
        *at = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> sortedRounds(count);
    for (size_t i = 0; i < count; ++i)
        sortedRounds[i] = static_cast<uint8_t>(firstRound + order[i]);

    BasicResult answer;
    for (int pos = 0; pos < countRounds; ++pos) {
        bool inList = pos < static_cast<uint8_t>(sortedRounds.size());
        if (!inList)
            AssertCheck(false, "sortedPos < (uint8)sortedRounds.size()", "Driver", __LINE__, "");
        if (!inList || static_cast<size_t>(pos) >= sortedRounds.size())
            break;
        uint8_t round = sortedRounds[pos];
        if (round >= cMaxNoOfMeetingRounds) {
            AssertCheck(false, "roundNo < cMaxNoOfMeetingRounds", "Driver", __LINE__, "");
            break;
        }
        const RaceResult& result = m_results[round];
        if (sumMode) {
            answer = BasicResult::Add(answer, result);
        } else if (pos == 0 || result.CompareLapsAndTime(&answer) != cCompareSecondAhead) {
            answer.Clear();
            answer.SetValues(result.GetTime(), result.GetLaps(), result.GetFastestLap());
        }
    }
    return answer;
}

BasicResult Driver::GetBestRoundResult(uint8_t firstRound) const
{
    return GetCountedRoundsResult(firstRound, 1, false);
}

uint8_t Driver::GetBestRoundNo(uint8_t compareType, uint8_t firstRound, uint8_t lastRound, uint8_t lapCount) const
{
    // The first round outside the meeting raises before any work; rounds below it are then
    // addressed directly, as this runs inside every comparison of a ranking.
    if (lastRound >= cMaxNoOfMeetingRounds)
        CheckRound(std::max<uint8_t>(firstRound, cMaxNoOfMeetingRounds));
    uint8_t best = firstRound;
    // The two plain figures as keys: a lower key is ahead, equal keys are level (a fastest lap
    // of 0 is none and ranks last), and the first of the best rounds stays.
    if (compareType == eSortOnLapsAndTime || compareType == eSortOnFastestLap) {
        bool byLaps = compareType == eSortOnLapsAndTime;
        const uint64_t* rankKeys = byLaps ? GetRankKeys() : nullptr;
        uint64_t bestKey = ~uint64_t{0};
        for (int round = firstRound; round <= lastRound; ++round) {
            uint64_t key = 0;
            if (byLaps) {
                key = rankKeys[round];
            } else {
                uint32_t fastest = m_results[round].GetFastestLap();
                key = fastest == 0 ? (uint64_t{1} << 32) : fastest;
            }
            if (key < bestKey) {
                best = static_cast<uint8_t>(round);
                bestKey = key;
            }
        }
        return best;
    }
    for (int round = firstRound; round <= lastRound; ++round) {
        if (m_results[round].CompareDetailed(&m_results[best], compareType, lapCount) == cCompareFirstAhead)
            best = static_cast<uint8_t>(round);
    }
    return best;
}

const RaceResult& Driver::GetBestRaceResult(uint8_t compareType, uint8_t firstRound, uint8_t lastRound,
                                            uint8_t lapCount) const
{
    return GetRaceResult(GetBestRoundNo(compareType, firstRound, lastRound, lapCount));
}

void Driver::GetSortedRaceResults(uint8_t compareType, uint8_t firstRound, uint8_t lastRound, uint8_t lapCount,
                                  std::vector<const RaceResult*>& results) const
{
    for (int round = firstRound; round <= lastRound; ++round) {
        const RaceResult* result = &GetRaceResult(static_cast<uint8_t>(round));
        auto pos = results.begin();
        while (pos != results.end() && result->CompareDetailed(*pos, compareType, lapCount) == cCompareSecondAhead)
            ++pos;
        results.insert(pos, result);
    }
}

uint32_t Driver::GetBestConsecutiveLapsTime(uint8_t firstRound, uint8_t lastRound, uint8_t lapCount) const
{
    AssertCheck(lastRound < cMaxNoOfMeetingRounds, "lastRoundNo < cMaxNoOfMeetingRounds", "Driver", __LINE__, "");
    uint32_t best = 0;
    for (int round = firstRound; round <= lastRound; ++round) {
        uint32_t time = GetRaceResult(static_cast<uint8_t>(round)).GetBestConsecutiveLapsTime(lapCount);
        if (time != 0 && (best == 0 || time < best))
            best = time;
    }
    return best;
}

uint32_t Driver::GetBestFastestLap(uint8_t firstRound, uint8_t lastRound) const
{
    return GetBestRaceResult(eSortOnFastestLap, firstRound, lastRound, 0).GetFastestLap();
}

bool Driver::FindFirstRoundWithResult(uint8_t firstRound, uint8_t lastRound, uint8_t& round) const
{
    const uint64_t* keys = GetRankKeys();
    for (int r = firstRound; r <= lastRound; ++r) {
        CheckRound(static_cast<uint8_t>(r));
        if (BasicResult::LapsOfRankKey(keys[r]) != 0) {
            round = static_cast<uint8_t>(r);
            return true;
        }
    }
    round = static_cast<uint8_t>(lastRound + 1);
    return false;
}
