/*
 * Keeps a race result together with its lap times, saves and loads both as nested blocks, and
 * derives ranking figures and gaps from them. Total time, lap total and fastest lap are stored
 * beside the list and are not recalculated when laps are added or marked as uncounted;
 * RemoveFastestLap updates the fastest lap alone. The best-run and average figures share one
 * filter that leans on the stored fastest lap, so that value has to fit the list before results
 * are compared. A figure of 0 stands for none available.
 */
#include "Model/DetailedResult.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"

#include <algorithm>
#include <limits>

namespace {

// Caps a 64-bit sum at the largest 32-bit value, so an excessive total ranks as very slow instead
// of wrapping round to a small, fast-looking time.
uint32_t ClampToU32(uint64_t value)
{
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}

} // namespace

void CDetailedResultLaptime::Save(BinaryWriter& writer) const
{
    writer.BeginBlock(true);
    writer.WriteU32(m_time);
    writer.WriteU8(m_counted);
    writer.EndBlock();
}

// Writes the block by hand in little-endian order: bytes 0 to 3 the block size, 4 to 7 the time, 8
// the counted flag. The caller provides cSaveBytes bytes. The layout must stay in step with Save
// and with the offsets used in CDetailedResult::Load.
void CDetailedResultLaptime::SaveInto(uint8_t* block) const
{
    const uint32_t fields[2] = {cSaveBytes, m_time};
    for (int field = 0; field < 2; ++field)
        for (int i = 0; i < 4; ++i)
            block[4 * field + i] = static_cast<uint8_t>(fields[field] >> (8 * i));
    block[8] = m_counted;
}

uint32_t CDetailedResultLaptime::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    block.Read(m_time);
    block.Read(m_counted);
    return block.Finish();
}

CDetailedResult::CDetailedResult()
{
    CDetailedResult::Clear();
}

void CDetailedResult::Clear()
{
    BasicResult::Clear();
    m_lapTimes.clear();
}

bool CDetailedResult::IsEmpty() const
{
    return m_lapTimes.empty() && IsZero();
}

void CDetailedResult::SetLapTimes(const LapTimeList& lapTimes)
{
    m_lapTimes = lapTimes;
}

// The three totals are taken as given; nothing here checks them against the laps.
void CDetailedResult::Set(uint32_t time, uint16_t laps, uint32_t fastestLap, const LapTimeList& lapTimes)
{
    SetTime(time);
    SetLaps(laps);
    SetFastestLap(fastestLap);
    SetLapTimes(lapTimes);
}

// The two lap-based orders compare figures worked out from the lap list, and a missing opponent
// puts this result ahead. Other compare types go to the base class, null included.
uint8_t CDetailedResult::CompareDetailed(const CDetailedResult* other, uint8_t compareType, uint8_t lapCount) const
{
    if (compareType == eSortOnBestConsecLaps) {
        AssertCheck(lapCount > 0, "aveLapCnt > 0", "DetailedResult", __LINE__, "");
        AssertCheck(lapCount <= cMaxNoLapsToCountForConsecLapQualifying,
                    "aveLapCnt <= cMaxNoLapsToCountForConsecLapQualifying", "DetailedResult", __LINE__, "");
        if (!other)
            return cCompareFirstAhead;
        return CompareLowerTime(GetBestConsecutiveLapsTime(lapCount), other->GetBestConsecutiveLapsTime(lapCount));
    }
    if (compareType == eSortOnAverageLaps) {
        AssertCheck(lapCount > 0, "aveLapCnt > 0", "DetailedResult", __LINE__, "");
        AssertCheck(lapCount <= cMaxNoLapsToAverage, "aveLapCnt <= cMaxNoLapsToAverage", "DetailedResult", __LINE__,
                    "");
        if (!other)
            return cCompareFirstAhead;
        return CompareLowerTime(GetAverageOfFastestLaps(lapCount), other->GetAverageOfFastestLaps(lapCount));
    }
    return Compare(other, compareType);
}

void CDetailedResult::Save(BinaryWriter& writer) const
{
    writer.BeginBlock(true);
    writer.WriteU32(m_time);
    writer.WriteU32(m_fastestLap);
    writer.WriteU16(m_laps);
    writer.WriteU16(static_cast<uint16_t>(m_lapTimes.size()));
    // The laps' blocks are of one fixed size: written in one run rather than block by block.
    uint8_t* blocks = writer.AppendSpace(m_lapTimes.size() * CDetailedResultLaptime::cSaveBytes);
    for (const auto& lap : m_lapTimes) {
        lap.SaveInto(blocks);
        blocks += CDetailedResultLaptime::cSaveBytes;
    }
    writer.EndBlock();
}

// Answers whether a lap count was obtained; on false, Load reads no laps. The offsets 0, 4, 8 and
// 10 follow the order in which Save writes the fields, and the field-by-field path serves blocks
// too short for all twelve bytes.
bool CDetailedResult::ReadHead(BlockReader& block, uint16_t& lapCount)
{
    // In one piece when the count covers all four fields, as in every block this program writes.
    if (const uint8_t* head = block.ReadRun(12)) {
        m_time = BinaryReader::LittleEndianU32(head);
        m_fastestLap = BinaryReader::LittleEndianU32(head + 4);
        m_laps = BinaryReader::LittleEndianU16(head + 8);
        lapCount = BinaryReader::LittleEndianU16(head + 10);
        return true;
    }
    block.Read(m_time);
    block.Read(m_fastestLap);
    block.Read(m_laps);
    return block.Read(lapCount);
}

// Loaded laps are appended to those already held, so an object being reused needs Clear first.
uint32_t CDetailedResult::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    uint16_t lapCount = 0;
    if (ReadHead(block, lapCount)) {
        // Room for the laps the file can still hold, so a damaged count allocates no more.
        m_lapTimes.reserve(m_lapTimes.size() +
                           std::min<size_t>(lapCount, reader.GetRemaining() / CDetailedResultLaptime::cSaveBytes));
        // CDetailedResultLaptime::Load, written out: a meeting file holds laps by the hundred
        // thousand. The leading run of blocks of the usual count is read in place at once; from
        // the first other count on, block by block.
        constexpr uint32_t cLapBytes = CDetailedResultLaptime::cSaveBytes;
        uint16_t i = 0;
        if (const uint8_t* run = reader.Peek(size_t{lapCount} * cLapBytes)) {
            // The index test comes first so that no size is read beyond the peeked bytes. With
            // five laps of which the third has another size, i stops at 2: two laps are taken in
            // place and the loop below resumes at the third.
            while (i < lapCount && BinaryReader::LittleEndianU32(run + size_t{i} * cLapBytes) == cLapBytes)
                ++i;
            const size_t first = m_lapTimes.size();
            m_lapTimes.resize(first + i);
            CDetailedResultLaptime* laps = m_lapTimes.data() + first;
            for (uint16_t k = 0; k < i; ++k, run += cLapBytes)
                laps[k] = CDetailedResultLaptime(BinaryReader::LittleEndianU32(run + 4), run[8]);
            // The peeked bytes have to be both skipped in the reader and counted in the block, or
            // the next read and the block's end would be out of place.
            reader.Skip(size_t{i} * cLapBytes);
            block.AddConsumed(uint32_t{i} * cLapBytes);
        }
        // Also takes every lap when Peek returned no run, as i is then still 0.
        for (; i < lapCount; ++i) {
            BlockReader lapBlock(reader, true);
            uint32_t time = 0;
            uint8_t counted = 1;
            lapBlock.Read(time);
            lapBlock.Read(counted);
            block.AddConsumed(lapBlock.Finish());
            m_lapTimes.emplace_back(time, counted);
        }
    }
    return block.Finish();
}

void CDetailedResult::AddLap(uint32_t lapTime, bool counted)
{
    m_lapTimes.emplace_back(lapTime, counted ? 1 : 0);
}

// Lap numbers start at 0. The accessors below rely on this check: outside the list they return 0
// or false, or change nothing.
bool CDetailedResult::LapInList(uint16_t lapNo) const
{
    return AssertCheck(lapNo < static_cast<uint16_t>(m_lapTimes.size()), "lapNo < (uint16)m_lapTimes.size()",
                       "DetailedResult", __LINE__, "") &&
           lapNo < m_lapTimes.size();
}

uint32_t CDetailedResult::GetLapTime(uint16_t lapNo) const
{
    return LapInList(lapNo) ? m_lapTimes[lapNo].GetTime() : 0;
}

bool CDetailedResult::IsLapCounted(uint16_t lapNo) const
{
    return LapInList(lapNo) && m_lapTimes[lapNo].IsCounted();
}

void CDetailedResult::SetLapCounted(uint16_t lapNo, bool counted)
{
    if (LapInList(lapNo))
        m_lapTimes[lapNo].SetCounted(counted);
}

// Removes the fastest counted lap from the list and makes the second fastest the new fastest lap;
// total time and lap total stay as they are. For 21000, 20000, 20500 the second lap goes and 20500
// is stored. With a single counted lap the fastest lap becomes 0, and with none the result is
// unchanged.
bool CDetailedResult::RemoveFastestLap()
{
    bool found = false;
    uint32_t best = 0;
    uint32_t secondBest = 0;
    size_t bestPos = 0;
    for (size_t i = 0; i < m_lapTimes.size(); ++i) {
        const auto& lap = m_lapTimes[i];
        if (!lap.IsCounted())
            continue;
        found = true;
        uint32_t time = lap.GetTime();
        // A best of 0 means no time yet, so a lap of 0 never displaces a real time. Of equal times
        // the earlier lap is removed.
        if (best == 0 || (time != 0 && time < best)) {
            secondBest = best;
            best = time;
            bestPos = i;
        } else if (secondBest == 0 || (time != 0 && time < secondBest)) {
            secondBest = time;
        }
    }
    if (!found)
        return false;
    m_lapTimes.erase(m_lapTimes.begin() + static_cast<std::ptrdiff_t>(bestPos));
    m_fastestLap = secondBest;
    return true;
}

void CDetailedResult::GetCountedLapTimes(std::vector<uint32_t>& times) const
{
    for (const auto& lap : m_lapTimes)
        if (lap.IsCounted())
            times.push_back(lap.GetTime());
}

// Drops counted laps quicker than the stored fastest lap: with 20000 stored, 19000 is left out and
// 20000 stays. A stored 0 lets every counted lap through.
void CDetailedResult::GetCountedLapsNotFasterThanBest(std::vector<uint32_t>& times) const
{
    for (const auto& lap : m_lapTimes)
        if (lap.IsCounted() && lap.GetTime() >= m_fastestLap)
            times.push_back(lap.GetTime());
}

uint32_t CDetailedResult::GetLastCountedLapTime() const
{
    for (auto it = m_lapTimes.rbegin(); it != m_lapTimes.rend(); ++it)
        if (it->IsCounted())
            return it->GetTime();
    return 0;
}

uint32_t CDetailedResult::GetBestConsecutiveLapsTime(uint8_t lapCount) const
{
    AssertCheck(lapCount > 0, "consecLapCnt > 0", "DetailedResult", __LINE__, "");
    AssertCheck(lapCount <= cMaxNoLapsToCountForConsecLapQualifying,
                "consecLapCnt <= cMaxNoLapsToCountForConsecLapQualifying", "DetailedResult", __LINE__, "");
    if (m_laps == 0)
        return 0;
    // Filtering closes the gaps, so laps on either side of a dropped one are treated as
    // consecutive.
    std::vector<uint32_t> valid;
    GetCountedLapsNotFasterThanBest(valid);
    if (lapCount == 0 || valid.size() < lapCount)
        return 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < lapCount; ++i)
        sum += valid[i];
    uint64_t best = sum;
    for (size_t i = lapCount; i < valid.size(); ++i) {
        // Slides the window by one lap. For 21000, 20000, 20500, 22000 and two laps the sums are
        // 41000, 40500 and 42500, giving 40500.
        sum = sum - valid[i - lapCount] + valid[i];
        if (sum < best)
            best = sum;
    }
    return ClampToU32(best);
}

uint32_t CDetailedResult::GetAverageOfFastestLaps(uint8_t lapCount) const
{
    if (m_laps == 0)
        return 0;
    std::vector<uint32_t> valid;
    GetCountedLapsNotFasterThanBest(valid);
    if (lapCount == 0 || valid.size() < lapCount)
        return 0;
    // Just the front part needs sorting; the size check above keeps its end within the list. For
    // 22000, 20000, 21000, 20500 and three laps the sum 61500 gives 20500; a fraction is cut off.
    std::partial_sort(valid.begin(), valid.begin() + lapCount, valid.end());
    uint64_t sum = 0;
    for (size_t i = 0; i < lapCount; ++i)
        sum += valid[i];
    return ClampToU32(sum / lapCount);
}

// Gives either laps or time behind the result ahead; the field not used stays -1, and both do when
// this result has more laps.
RaceGap CDetailedResult::GetGap(const CDetailedResult& ahead) const
{
    RaceGap gap(-1, -1);
    // A lap is taken off when this result's clock stopped earlier, since the one ahead may have
    // gained it in the remaining time.
    auto lapsDown = static_cast<int16_t>(ahead.m_laps - m_laps);
    if (lapsDown >= 1 && m_time < ahead.m_time)
        --lapsDown;
    if (lapsDown > 0) {
        gap.laps = lapsDown;
    } else if (lapsDown == 0) {
        auto t = static_cast<int32_t>(m_time - ahead.m_time);
        if (t < 0)
            t = static_cast<int32_t>(m_time - (ahead.m_time - ahead.GetLastCountedLapTime()));
        gap.time = t;
    }
    return gap;
}
