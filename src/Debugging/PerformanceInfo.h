#pragma once
// Processor-load history while races run, so a report shows whether the timing PC was
// overloaded. On Linux the idle time comes from /proc/stat (the "system information" source).
#include <cstdint>
#include <cstdio>

#include "Debugging/EventLog.h"

struct PerformanceRecord
{
    int32_t usage = 0;
    uint32_t time = 0;
};

class PerformanceInfo
{
public:
    static PerformanceInfo& Get();
    // Source 1 (idle-time counters) where /proc/stat can be read, else 0.
    void Initialise(uint8_t osVersionCode);
    void Sample();
    void Dump(FILE* file);
    uint8_t GetSource() const { return m_source; }

    // Idle and wall-clock times in 100-ns units; tests replace the reader.
    struct Reading
    {
        uint64_t idleTime = 0;
        uint64_t wallTime = 0;
        bool ok = false;
    };
    using Reader = Reading (*)();
    void SetReaderForTesting(Reader reader) { m_reader = reader; }
    // Forgets the previous reading and the history.
    void ResetForTesting();

private:
    uint8_t m_source = 0;
    Reader m_reader = nullptr;
    bool m_havePrevious = false;
    Reading m_previous;
    EventLog<PerformanceRecord, 100> m_history;
};
