/*
 * Turns the kernel's running idle counter into a load percentage and prints it beside the
 * machine's memory figures. Initialise has to run first: it picks the reader and tries it once,
 * and the result sets the source that Sample and Dump test. A sample needs two readings, so the
 * first call only stores a base and later calls add a record to the ring of 100. Dump reads that
 * ring but takes the memory figures fresh from the system.
 */
#include "Debugging/PerformanceInfo.h"

#include "Debugging/AssertCheck.h"
#include "Platform/PlatformTime.h"
#include "Platform/Text.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {
// The first processor's idle time, the figure the history keeps.
PerformanceInfo::Reading ReadProcStat()
{
    PerformanceInfo::Reading reading;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        // The trailing space ends the name, so neither the "cpu " line that sums the processors
        // nor a longer name matches.
        if (line.rfind("cpu0 ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(5));
        uint64_t user, nice, system, idle;
        // An unreadable line gives a reading with ok still false, which Initialise turns into
        // source 0.
        if (!(fields >> user >> nice >> system >> idle))
            return reading;
        long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        if (ticksPerSecond <= 0)
            return reading;
        // Clock ticks become 100-ns units: at 100 ticks per second, 250 idle ticks are 2.5 s, or
        // 25000000 units. Multiplying before dividing keeps the fraction of a second.
        reading.idleTime = idle * 10000000ULL / static_cast<uint64_t>(ticksPerSecond);
        // Real time whatever clock is installed: it is set against the kernel's idle counter.
        reading.wallTime = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count() *
            10);
        reading.ok = true;
        return reading;
    }
    return reading;
}
}

PerformanceInfo& PerformanceInfo::Get()
{
    static PerformanceInfo info;
    return info;
}

void PerformanceInfo::Initialise(uint8_t)
{
    // The version code has no say: /proc gives the figures on every system this runs on.
    if (!m_reader)
        m_reader = ReadProcStat;
    // This trial reading only settles the source; it is not kept as the base for the first sample.
    m_source = m_reader().ok ? 1 : 0;
}

void PerformanceInfo::ResetForTesting()
{
    // Without this the next sample would be measured against a reading from before the reset. The
    // source and the reader stay as they are.
    m_havePrevious = false;
    m_previous = Reading();
    // The dump skips empty records: a ring full of them is an empty history.
    for (int i = 0; i < m_history.GetCapacity(); ++i)
        m_history.Add(PerformanceRecord{});
}

void PerformanceInfo::Sample()
{
    // Reached with source 0 when Initialise has not run or its trial reading failed; nothing is
    // recorded then.
    if (m_source != 1) {
        AssertCheck(false, "false", __FILE__, __LINE__, FormatString("performanceInfoSource is %i", m_source).c_str());
        return;
    }
    Reading current = m_reader ? m_reader() : Reading();
    if (m_havePrevious) {
        // The unsigned difference is read as signed, so a clock that went back gives a negative
        // value, not a huge one, and the test below drops it.
        int64_t elapsed = static_cast<int64_t>(current.wallTime - m_previous.wallTime);
        int64_t idle = static_cast<int64_t>(current.idleTime - m_previous.idleTime);
        if (elapsed > 0) {
            // The share of time not spent idle: 7500000 idle units in 10000000 elapsed give 25
            // percent. The cast to int32_t cuts off the fraction.
            float usage = (1.0f - static_cast<float>(idle) / static_cast<float>(elapsed)) * 100.0f;
            m_history.Add({static_cast<int32_t>(usage), GetTickMs()});
        }
    }
    // The new reading becomes the base even when no record was added, so each record covers just
    // the time since the previous call.
    m_previous = current;
    m_havePrevious = true;
}

void PerformanceInfo::Dump(FILE* file)
{
    if (!file)
        return;
    struct sysinfo info;
    std::fprintf(file, "\n---- Memory Status ----\n\n");
    if (::sysinfo(&info) == 0) {
        // sysinfo counts memory in blocks of mem_unit bytes; a zero is taken as 1 so that the
        // figures are not wiped out.
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        const uint64_t total = info.totalram * unit;
        // Buffer memory counts as free here, which lowers the percentage used.
        const uint64_t free = (info.freeram + info.bufferram) * unit;
        // With 8000 MB in total and 2000 MB free this gives 75; a total of 0 gives 0 instead of a
        // division by zero.
        const int load = total ? static_cast<int>((total - free) * 100 / total) : 0;
        auto mb = [](uint64_t bytes) { return static_cast<int>(bytes >> 20); };
        std::fprintf(file, "   Percentage Used          %i%%\n", load);
        std::fprintf(file, "   Physical memory (total)  %iMb\n", mb(total));
        std::fprintf(file, "   Physical memory (free)   %iMb\n", mb(free));
        std::fprintf(file, "   Swap memory     (total)  %iMb\n", mb(info.totalswap * unit));
        std::fprintf(file, "   Swap memory     (free)   %iMb\n", mb(info.freeswap * unit));
        // Linux has no fixed figure for a process's user address space; the report leaves it out.
    }
    std::fprintf(file, "\n");
    std::fprintf(file, "\n---- Performance History ----\n\n");
    std::fprintf(file, "   Time        CPU_Usage\n");
    if (m_source == 0) {
        std::fprintf(file, "No performance info available\n");
    } else {
        PerformanceRecord records[100];
        // The array is as large as the ring. If the copy fails, the report ends after the table
        // heading.
        if (!m_history.CopyOut(records, 100))
            return;
        for (const PerformanceRecord& record : records)
            if (record.time != 0)
                std::fprintf(file, "   %8i    %3i\n", static_cast<int>(record.time), record.usage);
    }
    std::fprintf(file, "\n");
}
