/*
 * Turns the passings of one car into lap times and derives its practice figures from them. AddHit
 * and RemoveFastestLap change the lap list, correct the fastest lap and then rebuild both runs
 * through UpdateRuns, so the stored runs reflect the gap and window length last passed in.
 * GetBestRunAverage and Compare work from the laps on each call and store nothing. Names come
 * either from the copy made by ResolveMember or straight from the archive.
 */
#include "Model/DriverPracticeData.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"

#include <algorithm>
#include <cstdio>

namespace {

const ArchiveMember* FindMember(int16_t memberNo)
{
    if (memberNo == 0)
        return nullptr;
    Archive& archive = GetArchive();
    // The number is reinterpreted as unsigned, so -1 looks up 65535.
    auto number = static_cast<uint16_t>(memberNo);
    return archive.MemberExists(number) ? &archive.GetMember(number) : nullptr;
}

} // namespace

void DriverPracticeData::ResolveMember(int16_t memberNo)
{
    m_memberNo = memberNo;
    const ArchiveMember* member = FindMember(memberNo);
    m_memberName = member ? member->GetName() : "";
    m_memberClass = member ? member->GetClass() : 255;
    // Set even when no member was found, so later reads answer "none" from the copy and stay away
    // from the archive.
    m_memberResolved = true;
}

const char* DriverPracticeData::GetMemberName() const
{
    // The pointer returned here points into this object's own string and is good only until the
    // name changes.
    if (m_memberResolved)
        return m_memberNo != 0 && !m_memberName.empty() ? m_memberName.c_str() : nullptr;
    const ArchiveMember* member = FindMember(m_memberNo);
    return member ? member->GetName() : nullptr;
}

uint8_t DriverPracticeData::GetMemberClass() const
{
    if (m_memberResolved)
        return m_memberNo != 0 ? m_memberClass : 255;
    const ArchiveMember* member = FindMember(m_memberNo);
    return member ? member->GetClass() : 255;
}

void DriverPracticeData::GetName(char* text) const
{
    if (!text)
        return;
    if (const char* name = GetMemberName())
        std::snprintf(text, cNameTextSize, "%s", name);
    else
        std::snprintf(text, cNameTextSize, "Tr: %u", m_transponder);
}

void DriverPracticeData::GetNameAndTransponder(char* text) const
{
    if (!text)
        return;
    if (const char* name = GetMemberName())
        std::snprintf(text, cNameTextSize, "%s - %u", name, m_transponder);
    else
        std::snprintf(text, cNameTextSize, "Tr: %u", m_transponder);
}

uint32_t DriverPracticeData::GetLapTime(uint16_t lapNo) const
{
    // The second test uses the full size, so the read stays in range whatever the assert answers.
    if (!AssertCheck(lapNo < static_cast<uint16_t>(m_lapTimes.size()), "lapNo < (uint16)lapTimes.size()",
                     "DriverPracticeData", __LINE__, "") ||
        lapNo >= m_lapTimes.size())
        return 0;
    return m_lapTimes[lapNo];
}

bool DriverPracticeData::AddHit(uint32_t hitTime, uint8_t signalStrength, uint8_t minLap, uint32_t runGap,
                                uint32_t bestRunTime)
{
    m_signalStrength = signalStrength;
    // A last hit time of 0 stands for a car that has not started.
    if (m_lastHitTime == 0) {
        m_lastHitTime = hitTime;
        return true;
    }
    // The signed difference makes a hit earlier than the last one negative, which the minimum
    // below rejects.
    auto lap = static_cast<int32_t>(hitTime - m_lastHitTime);
    // Moved on even for a rejected passing: with minLap 5, hits at 1000, 1400 and 3000 reject 400
    // and then count 1600, not 2000.
    m_lastHitTime = hitTime;
    if (lap < static_cast<int32_t>(minLap) * 100)
        return false;
    auto lapTime = static_cast<uint32_t>(lap);
    m_lapTimes.push_back(lapTime);
    if (m_fastestLap == 0 || lapTime < m_fastestLap)
        m_fastestLap = lapTime;
    UpdateRuns(runGap, bestRunTime);
    return true;
}

void DriverPracticeData::RemoveFastestLap(uint32_t runGap, uint32_t bestRunTime)
{
    // Erases one occurrence only, so a second lap of the same time stays the fastest.
    auto docked = std::find(m_lapTimes.begin(), m_lapTimes.end(), m_fastestLap);
    if (docked != m_lapTimes.end())
        m_lapTimes.erase(docked);
    m_fastestLap = m_lapTimes.empty() ? 0 : *std::min_element(m_lapTimes.begin(), m_lapTimes.end());
    UpdateRuns(runGap, bestRunTime);
}

void DriverPracticeData::UpdateRuns(uint32_t runGap, uint32_t bestRunTime)
{
    // The two calls take these values in opposite order and both are uint32_t, so the compiler
    // won't catch a swap.
    UpdateLastRun(bestRunTime, runGap);
    UpdateBestRun(bestRunTime);
}

// Competes with what result already holds, so callers clear it first. With bestRunTime 60 the
// length is 6000: laps 2500, 2400, 2600, 2300 give 3 laps in 7500 from the first and 3 in 7300
// from the second. The lap that reaches the length is included, and windows cut short by the end
// of the list still compete.
void DriverPracticeData::FindBestWindow(size_t firstLap, uint32_t bestRunTime, CDetailedResult& result) const
{
    const uint64_t windowLength = static_cast<uint64_t>(bestRunTime) * 100;
    for (size_t start = firstLap; start < m_lapTimes.size(); ++start) {
        CDetailedResult window;
        uint64_t sum = 0;
        LapTimeList laps;
        for (size_t i = start; i < m_lapTimes.size(); ++i) {
            sum += m_lapTimes[i];
            laps.emplace_back(m_lapTimes[i], 1);
            if (sum >= windowLength)
                break;
        }
        window.Set(sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum), static_cast<uint16_t>(laps.size()), 0,
                   laps);
        // A level window does not replace the result, so the earliest one stays.
        if (window.CompareDetailed(&result, eSortOnLapsAndTime, 0) == cCompareFirstAhead)
            result.Set(window.GetTime(), window.GetLaps(), 0, window.GetLapTimes());
    }
}

void DriverPracticeData::UpdateLastRun(uint32_t bestRunTime, uint32_t runGap)
{
    m_lastRun.Clear();
    const uint64_t pause = static_cast<uint64_t>(runGap) * 100;
    size_t runStart = 0;
    // Searches backwards for the latest pause. With runGap 60, laps 2000, 7000, 2100, 2200 start
    // the run at index 2; if the last lap is itself a pause, the run is empty and its fastest lap
    // is 0.
    for (size_t i = m_lapTimes.size(); i > 0; --i) {
        if (m_lapTimes[i - 1] >= pause) {
            runStart = i;
            break;
        }
    }
    FindBestWindow(runStart, bestRunTime, m_lastRun);
    uint32_t fastest = 0;
    if (runStart < m_lapTimes.size())
        fastest = *std::min_element(m_lapTimes.begin() + static_cast<std::ptrdiff_t>(runStart), m_lapTimes.end());
    m_lastRun.SetFastestLap(fastest);
}

void DriverPracticeData::UpdateBestRun(uint32_t bestRunTime)
{
    m_bestRun.Clear();
    // Starts at lap 0 without looking for pauses, so a window may contain one.
    FindBestWindow(0, bestRunTime, m_bestRun);
}

uint32_t DriverPracticeData::GetBestRunAverage(uint8_t lapCount, uint32_t runGap) const
{
    const uint64_t pause = static_cast<uint64_t>(runGap) * 100;
    CDetailedResult best;
    bool found = false;
    size_t runStart = 0;
    // Goes one step past the last lap to close the final run; the size test comes first so that
    // step reads no lap.
    for (size_t i = 0; i <= m_lapTimes.size(); ++i) {
        bool runEnds = i == m_lapTimes.size() || m_lapTimes[i] >= pause;
        if (!runEnds)
            continue;
        size_t runLaps = i - runStart;
        if (runLaps >= lapCount && runLaps > 0) {
            CDetailedResult run;
            uint64_t sum = 0;
            for (size_t j = runStart; j < i; ++j) {
                run.AddLap(m_lapTimes[j], true);
                sum += m_lapTimes[j];
            }
            run.SetValues(sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum), static_cast<uint16_t>(runLaps),
                          0);
            // The first run long enough is taken without comparing it to the empty best.
            if (!found || run.CompareDetailed(&best, eSortOnAverageLaps, lapCount) == cCompareFirstAhead) {
                best = run;
                found = true;
            }
        }
        // The pause lap belongs to neither run.
        runStart = i + 1;
    }
    return found ? best.GetAverageOfFastestLaps(lapCount) : 0;
}

uint8_t DriverPracticeData::Compare(const DriverPracticeData* other, uint8_t sortType, uint8_t lapCount,
                                    uint32_t runGap) const
{
    if (!other)
        return cCompareFirstAhead;
    if (sortType == eSortOnAverageLaps) {
        uint32_t mine = GetBestRunAverage(lapCount, runGap);
        uint32_t theirs = other->GetBestRunAverage(lapCount, runGap);
        // An average of 0 means no run was long enough, so it loses to any other.
        if (mine != 0 && (mine < theirs || theirs == 0))
            return cCompareFirstAhead;
        // Also reached when both have no average; the second call takes the fastest-lap path and
        // goes no deeper.
        if (mine == theirs)
            return Compare(other, eSortOnFastestLap, lapCount, runGap);
        return cCompareSecondAhead;
    }
    AssertCheck(sortType == eSortOnFastestLap, "driverCompareType == eSortOnFastestLap", "DriverPracticeData", __LINE__,
                "");
    return CompareLowerTime(m_fastestLap, other->m_fastestLap);
}
