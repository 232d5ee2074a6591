#pragma once
// A result with its individual lap times. Each lap keeps a counted flag: an uncounted crossing
// (faster than the minimum lap, say) stays in the list but takes part in no lap figure.
#include "Foundation/RaceGap.h"
#include "Model/BasicResult.h"
#include "Model/LapTimeList.h"

#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class BlockReader;

class CDetailedResult : public BasicResult
{
public:
    CDetailedResult();

    virtual void Clear();
    virtual bool IsEmpty() const;
    virtual void SetLapTimes(const LapTimeList& lapTimes);
    // SetTime, SetLaps, SetFastestLap (as overridden), then SetLapTimes.
    virtual void Set(uint32_t time, uint16_t laps, uint32_t fastestLap, const LapTimeList& lapTimes);
    // Types 3 and 4 compare the best-n-consecutive and average-of-n-fastest figures (lower
    // ahead, 0 behind any figure); every other type is Compare.
    virtual uint8_t CompareDetailed(const CDetailedResult* other, uint8_t compareType, uint8_t lapCount) const;
    // Block: u32 count 16 + 9n (its own four bytes included), u32 time, u32 fastest lap,
    // u16 laps, u16 n, then n lap blocks.
    virtual void Save(BinaryWriter& writer) const;
    // Appends the stored laps to the list; returns the count the block states.
    virtual uint32_t Load(BinaryReader& reader);

    void AddLap(uint32_t lapTime, bool counted);
    const LapTimeList& GetLapTimes() const { return m_lapTimes; }
    // Lap n counted from 0; a number beyond the list is reported and reads as 0 / not counted.
    uint32_t GetLapTime(uint16_t lapNo) const;
    bool IsLapCounted(uint16_t lapNo) const;
    void SetLapCounted(uint16_t lapNo, bool counted);
    // Docks the best counted lap; the second best becomes the fastest lap. Laps and time stay.
    bool RemoveFastestLap();
    void GetCountedLapTimes(std::vector<uint32_t>& times) const;
    // Counted laps not below the stored fastest lap (a lap below it was docked or disowned).
    void GetCountedLapsNotFasterThanBest(std::vector<uint32_t>& times) const;
    uint32_t GetLastCountedLapTime() const;
    // 0 when there are fewer than n valid laps.
    uint32_t GetBestConsecutiveLapsTime(uint8_t lapCount) const;
    uint32_t GetAverageOfFastestLaps(uint8_t lapCount) const;
    // This result is the car behind; ahead the car in front or the leader.
    RaceGap GetGap(const CDetailedResult& ahead) const;
    uint32_t GetSaveSize() const { return 16 + 9 * static_cast<uint32_t>(m_lapTimes.size()); }

protected:
    // The time, fastest lap, laps and lap count that open a result block, each while the count
    // lasts; answers whether the lap count was read.
    bool ReadHead(BlockReader& block, uint16_t& lapCount);

    LapTimeList m_lapTimes;

private:
    bool LapInList(uint16_t lapNo) const;
};
