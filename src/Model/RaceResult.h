#pragma once
// The stored outcome of one driver in one meeting round: the used result, which officials may
// correct, beside the result exactly as timed, so that every correction can be undone. Owners
// that must hear of changes (a driver's results, the meeting's unknown results) turn notify on;
// changes then reach the one process-wide change hook.
#include "Model/DetailedResult.h"

#include <cstdint>
#include <string>

class RaceResult : public CDetailedResult
{
public:
    // 0 = a result changed, 1 = a result was saved or loaded.
    using ChangeHook = void (*)(uint8_t what);
    // The highest finishing time that may be typed: 86520.00 seconds.
    static constexpr uint32_t cMaxTypedFinishingTime = 8652000;

    // Every construction, copy and change takes a new change stamp (below).
    RaceResult() { Touch(); }
    RaceResult(const RaceResult& other);
    RaceResult& operator=(const RaceResult& other);

    // The base text, then "c" when corrected.
    void Format(char* text) const override;
    std::string ToString() const override;
    bool SetLaps(uint16_t laps) override;
    bool SetTime(uint32_t time) override;
    bool SetFastestLap(uint32_t fastestLap) override;
    void AddTime(uint32_t n) override;
    void AddLaps(uint16_t n) override;
    void SubtractLaps(uint16_t n) override;
    // Clears the used part only; the timed original stays.
    void Clear() override;
    void SetLapTimes(const LapTimeList& lapTimes) override;
    // A fresh timed result: the used and the original part both take the values, unmodified.
    void Set(uint32_t time, uint16_t laps, uint32_t fastestLap, const LapTimeList& lapTimes) override;
    // Block: u32 count of every byte after it (its own four bytes not included), u32 time,
    // u32 fastest lap, u16 laps, u16 n, n u32 lap times, u8 modified, n u8 counted flags, then
    // the original as a detailed-result block.
    void Save(BinaryWriter& writer) const override;
    uint32_t Load(BinaryReader& reader) override;
    // Undoes every correction.
    virtual void RestoreOriginal();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);
    void SetNotify(bool notify) { m_notify = notify; }
    bool GetNotify() const { return m_notify; }
    const CDetailedResult& GetOriginal() const { return m_original; }
    uint16_t GetLapCount() const { return static_cast<uint16_t>(m_lapTimes.size()); }
    bool RemoveFastestLap();
    // Seconds with up to two decimals. Text that is not a plain non-negative number, or above
    // 86520.00 seconds, raises InvalidValueException ("finishing time") and changes nothing.
    // Answers whether the time changed.
    bool SetTimeFromText(const char* text);
    uint32_t GetSaveSize() const
    {
        return 13 + 5 * static_cast<uint32_t>(m_lapTimes.size()) + m_original.GetSaveSize();
    }

    // The plain base setters, here so that a change through them takes a new stamp too.
    void SetValues(uint32_t time, uint16_t laps, uint32_t fastestLap);
    void AddLap(uint32_t lapTime, bool counted);
    void SetLapCounted(uint16_t lapNo, bool counted);
    void ProjectToRaceLength(float averageLap, uint32_t raceLength, uint32_t fastestLap);

    // Results are changed in place through many paths, some of them quiet (loading, the race
    // timer's store): each construction and change takes the next value of one process-wide
    // count, so that a ranking kept from before can tell whether any result it read changed.
    uint64_t GetChangeStamp() const { return m_changeStamp; }
    static uint64_t GetChangeCount();
    // Where the owner (a driver) keeps the latest stamp of all its results; never copied.
    void SetOwnerStamp(uint64_t* latest) { m_ownerStamp = latest; }

    void Notify() const;
    void NotifyLoaded() const;
    static void SetChangeHook(ChangeHook hook);
    static ChangeHook GetChangeHook();

    // Takes the used part, the original part and the modified flag of another result; the
    // notify flag stays this result's own.
    void TakeResultOf(const RaceResult& other);

private:
    void Touch();

    uint64_t m_changeStamp = 0;
    uint64_t* m_ownerStamp = nullptr;
    bool m_notify = false;
    bool m_modified = false;
    CDetailedResult m_original;
};
