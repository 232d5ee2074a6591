#pragma once
// The race settings of one class index of the meeting: race lengths for heats and finals, gap
// before a race, minimum lap, last-lap allowance and heat start type. Locked while a race
// using it runs. All class records share one change callback.
#include "Model/RaceDuration.h"

#include <cstdint>
#include <functional>

class BinaryReader;
class BinaryWriter;

class ClassRecord
{
public:
    static constexpr size_t cClassNameSize = 21;
    // 0 = changed by an edit, 1 = written to or read from a file.
    using ChangeCallback = std::function<void(uint8_t what)>;

    ClassRecord();

    static void SetChangeCallback(ChangeCallback callback);

    // Code 28 while locked.
    void Reset();
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }
    bool HasOwnFinalLengths() const;

    uint16_t GetRaceGap() const { return m_raceGap; }
    uint8_t GetMinLap() const { return m_minLap; }
    uint8_t GetLastLap() const { return m_lastLap; }
    uint8_t GetStartType() const { return m_startType; }
    RaceDuration GetHeatLength() const { return m_heatLength; }
    RaceDuration GetFinalALength() const { return m_finalALength; }
    RaceDuration GetFinalBLength() const { return m_finalBLength; }
    RaceDuration GetFinalCLength() const { return m_finalCLength; }
    RaceDuration GetOtherFinalLength() const { return m_otherFinalLength; }

    // Unchanged values are ignored. Every setter but SetRaceGap refuses with code 28 while
    // locked; the race gap may be changed during a race.
    void SetRaceGap(uint16_t seconds); // 0 or 45..7200
    void SetMinLap(uint8_t seconds);   // 0..60
    void SetLastLap(uint8_t seconds);  // 0 or 10..120
    void SetStartType(uint8_t startType);
    // Finals that still follow the heat length (or are unset) take the new heat length too.
    void SetHeatLength(const RaceDuration& length);
    void SetFinalALength(const RaceDuration& length);
    void SetFinalBLength(const RaceDuration& length);
    void SetFinalCLength(const RaceDuration& length);
    void SetOtherFinalLength(const RaceDuration& length);

    // Block: u32 count of what follows (46), class name char[21], heat length, u16 race gap,
    // min lap, last lap, A, B, C and lower final lengths, heat start type.
    static uint32_t GetSaveSize() { return 26 + 5 * RaceDuration::GetSaveSize(); }
    void Save(BinaryWriter& writer, const char* className) const;
    // Code 28 while locked; returns the stored count. The stored name is not kept: a record
    // belongs to its class index.
    uint32_t Load(BinaryReader& reader);

private:
    void TestNotLocked() const;
    void Notify(uint8_t what) const;
    void SetFinalLength(RaceDuration& target, const RaceDuration& length);

    uint16_t m_raceGap = 0;
    uint8_t m_minLap = 0;
    uint8_t m_lastLap = 0;
    RaceDuration m_heatLength;
    RaceDuration m_finalALength;
    RaceDuration m_finalBLength;
    RaceDuration m_finalCLength;
    RaceDuration m_otherFinalLength;
    uint8_t m_startType = 0;
    bool m_locked = false;
    bool m_notify = false;
};
