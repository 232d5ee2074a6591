#pragma once
// What free practice keeps for one car: every counted lap, the fastest lap, and the best
// window of the latest run and of all laps. A lap at least as long as the run gap is a pause
// that ends a run. Changed only under the practice timer's lock.
#include "Model/DetailedResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DriverPracticeData
{
public:
    static constexpr size_t cNameTextSize = 80;

    DriverPracticeData() = default;
    DriverPracticeData(int16_t memberNo, uint32_t transponder) : m_memberNo(memberNo), m_transponder(transponder) {}

    // The member's name, else "Tr: %i" with the transponder; the buffer holds cNameTextSize.
    void GetName(char* text) const;
    // "%s - %i" (name, transponder), else "Tr: %i".
    void GetNameAndTransponder(char* text) const;

    int16_t GetMemberNo() const { return m_memberNo; }
    // Sets the member only; its name and class are read from the archive when asked for.
    void SetMemberNo(int16_t memberNo)
    {
        m_memberNo = memberNo;
        m_memberResolved = false;
    }
    // Sets the member and keeps a copy of its name and class, so a copy of the entry can be read
    // on a thread that must not touch the archive. Call it where the archive may be read (the GUI
    // thread while the program runs).
    void ResolveMember(int16_t memberNo);
    // The member's class index, 255 for none.
    uint8_t GetMemberClass() const;
    uint32_t GetTransponder() const { return m_transponder; }
    uint8_t GetSignalStrength() const { return m_signalStrength; }
    uint32_t GetLastHitTime() const { return m_lastHitTime; }
    uint16_t GetLapCount() const { return static_cast<uint16_t>(m_lapTimes.size()); }
    const std::vector<uint32_t>& GetLapTimes() const { return m_lapTimes; }
    uint32_t GetLastLapTime() const { return m_lapTimes.empty() ? 0 : m_lapTimes.back(); }
    // A lap beyond the list is reported and reads as 0.
    uint32_t GetLapTime(uint16_t lapNo) const;
    uint32_t GetFastestLap() const { return m_fastestLap; }
    const CDetailedResult& GetLastRun() const { return m_lastRun; }
    const CDetailedResult& GetBestRun() const { return m_bestRun; }
    void FormatLastRun(char* text) const { m_lastRun.Format(text); }
    void FormatBestRun(char* text) const { m_bestRun.Format(text); }
    uint32_t GetLastRunBestLap() const { return m_lastRun.GetFastestLap(); }
    uint32_t GetLastRunBestNAverage(uint8_t lapCount) const { return m_lastRun.GetAverageOfFastestLaps(lapCount); }

    // Times in hundredths, the rules in seconds. Answers whether the passing counted; the
    // first passing only starts the car.
    bool AddHit(uint32_t hitTime, uint8_t signalStrength, uint8_t minLap, uint32_t runGap, uint32_t bestRunTime);
    // Docks the fastest lap.
    void RemoveFastestLap(uint32_t runGap, uint32_t bestRunTime);
    void UpdateRuns(uint32_t runGap, uint32_t bestRunTime);
    void UpdateLastRun(uint32_t bestRunTime, uint32_t runGap);
    void UpdateBestRun(uint32_t bestRunTime);
    // The average of the n fastest laps of the best run (a stretch without pauses) that has n
    // laps; 0 when no run has.
    uint32_t GetBestRunAverage(uint8_t lapCount, uint32_t runGap) const;
    // Sort type 4 by best-run average (then fastest lap), any other type by fastest lap.
    uint8_t Compare(const DriverPracticeData* other, uint8_t sortType, uint8_t lapCount, uint32_t runGap) const;

private:
    // The best window starting at any lap from firstLap on, into result.
    void FindBestWindow(size_t firstLap, uint32_t bestRunTime, CDetailedResult& result) const;

    // The member's name and class as ResolveMember found them; before that, the archive is read.
    const char* GetMemberName() const;

    int16_t m_memberNo = 0;
    bool m_memberResolved = false;
    std::string m_memberName;
    uint8_t m_memberClass = 255;
    uint32_t m_transponder = 0;
    uint8_t m_signalStrength = 0;
    uint32_t m_lastHitTime = 0;
    uint32_t m_fastestLap = 0;
    std::vector<uint32_t> m_lapTimes;
    CDetailedResult m_lastRun;
    CDetailedResult m_bestRun;
};
