#pragma once
// Fixed rings of recent events that diagnostic reports print. Each log has its own plain
// mutex (not a traced Mutex), so logging never produces lock events and may be used inside
// the mutex code. Adding copies into preallocated storage: no allocation.
//
// Threads: any thread adds; the diagnostic report copies the ring out under the same lock,
// waiting at most 3000 ms like every lock.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "Platform/PlatformTime.h"
#include "Platform/TimedMutex.h"

// Reports a failed wait on a log's lock (defined with the assertion report).
void ReportEventLogWaitFailure(const void* log, int result);

template <typename T, int N> class EventLog
{
public:
    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Add(const T& record)
    {
        if (!m_mutex.TryLockFor(std::chrono::milliseconds(3000))) {
            ReportEventLogWaitFailure(this, 258);
            return;
        }
        if (m_writeIndex >= 0 && m_writeIndex < N)
            m_records[m_writeIndex] = record;
        m_writeIndex = (m_writeIndex + 1 >= N || m_writeIndex < 0) ? 0 : m_writeIndex + 1;
        m_mutex.Unlock();
    }

    // Fills the destination with all N records, oldest first, cleared ones included.
    bool CopyOut(T* destination, int length)
    {
        if (length < N)
            return false;
        if (!m_mutex.TryLockFor(std::chrono::milliseconds(3000))) {
            ReportEventLogWaitFailure(this, 258);
            return false;
        }
        int out = 0;
        for (int i = m_writeIndex; i < N; ++i)
            destination[out++] = m_records[i];
        for (int i = 0; i < m_writeIndex; ++i)
            destination[out++] = m_records[i];
        m_mutex.Unlock();
        return true;
    }

    static constexpr int GetCapacity() { return N; }

private:
    T m_records[N] = {};
    int32_t m_writeIndex = 0;
    TimedMutex m_mutex;
};

struct StringEventLogEntry
{
    uint32_t time = 0;
    char text[512] = {};
};

// Formats into the 512-character field of an entry (defined with the assertion report).
void FormatStringEventLogEntry(StringEventLogEntry& entry, const char* format, va_list args);

template <int N> class StringEventLog
{
public:
    explicit StringEventLog(const char* name) : m_name(name) {}

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        StringEventLogEntry entry;
        entry.time = GetTickMs();
        va_list args;
        va_start(args, format);
        FormatStringEventLogEntry(entry, format, args);
        va_end(args);
        m_log.Add(entry);
    }

    void Dump(FILE* file)
    {
        if (!file)
            return;
        std::fprintf(file, "\n---- %s Event Log ----\n\n", m_name);
        std::fprintf(file, "   Time        Event\n");
        static thread_local StringEventLogEntry entries[N];
        if (m_log.CopyOut(entries, N)) {
            for (int i = 0; i < N; ++i)
                if (entries[i].time != 0)
                    std::fprintf(file, "   %8i    %s\n", static_cast<int>(entries[i].time), entries[i].text);
            std::fprintf(file, "\n");
        }
    }

    const char* GetName() const { return m_name; }
    EventLog<StringEventLogEntry, N>& GetLog() { return m_log; }

private:
    const char* m_name;
    EventLog<StringEventLogEntry, N> m_log;
};
