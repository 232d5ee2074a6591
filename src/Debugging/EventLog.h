#pragma once
// Fixed rings of recent events that diagnostic reports print. Each log has its own plain
// lock (not a traced Mutex), so logging never produces lock events and may be used inside
// the mutex code. Adding copies into preallocated storage: no allocation.
//
// Threads: any thread adds; the diagnostic report copies the ring out under the same lock,
// waiting at most 3000 ms like every lock.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "Platform/PlatformTime.h"

// Reports a failed wait on a log's lock (defined with the assertion report).
void ReportEventLogWaitFailure(const void* log, int result);

// The lock of one ring. It is held only to copy a record in or the ring out, so a free lock
// is taken by one atomic exchange, and a taken one is waited for by yielding, on the real
// clock and for at most 3000 ms (like every lock), not by sleeping.
class EventLogLock
{
public:
    bool Lock()
    {
        if (TryLock())
            return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
        do {
            std::this_thread::yield();
            if (TryLock())
                return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    void Unlock() { m_taken.store(false, std::memory_order_release); }

private:
    bool TryLock()
    {
        return !m_taken.load(std::memory_order_relaxed) && !m_taken.exchange(true, std::memory_order_acquire);
    }

    std::atomic<bool> m_taken{false};
};

template <typename T, int N> class EventLog
{
public:
    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Add(const T& record)
    {
        if (!m_lock.Lock()) {
            ReportEventLogWaitFailure(this, 258);
            return;
        }
        Put(record);
        m_lock.Unlock();
    }

    // Two records that happened together, written under one hold of the ring's lock.
    void Add(const T& first, const T& second)
    {
        if (!m_lock.Lock()) {
            ReportEventLogWaitFailure(this, 258);
            return;
        }
        Put(first);
        Put(second);
        m_lock.Unlock();
    }

    // Fills the destination with all N records, oldest first, cleared ones included.
    bool CopyOut(T* destination, int length)
    {
        if (length < N)
            return false;
        if (!m_lock.Lock()) {
            ReportEventLogWaitFailure(this, 258);
            return false;
        }
        int out = 0;
        for (int i = m_writeIndex; i < N; ++i)
            destination[out++] = m_records[i];
        for (int i = 0; i < m_writeIndex; ++i)
            destination[out++] = m_records[i];
        m_lock.Unlock();
        return true;
    }

    static constexpr int GetCapacity() { return N; }

private:
    void Put(const T& record)
    {
        if (m_writeIndex >= 0 && m_writeIndex < N)
            m_records[m_writeIndex] = record;
        m_writeIndex = (m_writeIndex + 1 >= N || m_writeIndex < 0) ? 0 : m_writeIndex + 1;
    }

    T m_records[N] = {};
    int32_t m_writeIndex = 0;
    EventLogLock m_lock;
};

struct StringEventLogEntry
{
    uint32_t time = 0;
    char text[512] = {};
};

// Formats into the 512-character field of an entry (defined with the assertion report).
void FormatStringEventLogEntry(StringEventLogEntry& entry, const char* format, va_list args);
constexpr int cStringEventLogNumbers = 6;
// The same, for a format whose arguments are the given ints; surplus ones are not printed.
void FormatStringEventLogNumbers(StringEventLogEntry& entry, const char* format,
                                 const int32_t (&numbers)[cStringEventLogNumbers]);

// A ring of texts. Add formats at once; AddNumbers, for logs written on every lap or record,
// keeps the format and its numbers and formats them only when the log is read, giving the
// same text.
template <int N> class StringEventLog
{
public:
    explicit StringEventLog(const char* name) : m_name(name) {}
    StringEventLog(const StringEventLog&) = delete;
    StringEventLog& operator=(const StringEventLog&) = delete;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        StringEventLogEntry entry;
        entry.time = GetTraceTickMs();
        va_list args;
        va_start(args, format);
        FormatStringEventLogEntry(entry, format, args);
        va_end(args);
        Add(entry);
    }

    void Add(const StringEventLogEntry& entry)
    {
        if (Slot* slot = Begin()) {
            slot->time = entry.time;
            slot->format = nullptr;
            std::memcpy(slot->text, entry.text, sizeof(slot->text));
            End();
        }
    }

    // format is a literal whose every conversion takes an int.
    template <typename... Numbers> void AddNumbers(const char* format, Numbers... numbers)
    {
        AddNumbersAt(GetTraceTickMs(), format, numbers...);
    }
    // The same, at a time the caller read (entries of one moment share it).
    template <typename... Numbers> void AddNumbersAt(uint32_t time, const char* format, Numbers... numbers)
    {
        static_assert(sizeof...(Numbers) <= cStringEventLogNumbers, "too many numbers for one entry");
        static_assert((std::is_same_v<Numbers, int> && ...), "only ints are kept for later formatting");
        if (Slot* slot = Begin()) {
            slot->time = time;
            slot->format = format;
            int i = 0;
            ((slot->numbers[i++] = numbers), ...);
            End();
        }
    }

    // Fills the destination with all N entries, oldest first, unused ones included.
    bool CopyOut(StringEventLogEntry* destination, int length)
    {
        if (length < N)
            return false;
        if (!m_lock.Lock()) {
            ReportEventLogWaitFailure(this, 258);
            return false;
        }
        int out = 0;
        for (int i = m_writeIndex; i < N; ++i)
            Format(m_slots[i], destination[out++]);
        for (int i = 0; i < m_writeIndex; ++i)
            Format(m_slots[i], destination[out++]);
        m_lock.Unlock();
        return true;
    }

    void Dump(FILE* file)
    {
        if (!file)
            return;
        std::fprintf(file, "\n---- %s Event Log ----\n\n", m_name);
        std::fprintf(file, "   Time        Event\n");
        // On the heap for the dump only: a static thread_local copy would sit in the static TLS
        // block that every thread of the program, Qt's own included, gets and clears at start.
        std::unique_ptr<StringEventLogEntry[]> entries(new (std::nothrow) StringEventLogEntry[N]);
        if (!entries) {
            std::fprintf(file, "   (no memory to copy the log)\n\n");
            return;
        }
        if (CopyOut(entries.get(), N)) {
            for (int i = 0; i < N; ++i)
                if (entries[i].time != 0)
                    std::fprintf(file, "   %8i    %s\n", static_cast<int>(entries[i].time), entries[i].text);
            std::fprintf(file, "\n");
        }
    }

    const char* GetName() const { return m_name; }
    // The ring itself, for readers that copy its entries out.
    StringEventLog& GetLog() { return *this; }
    static constexpr int GetCapacity() { return N; }

private:
    struct Slot
    {
        uint32_t time = 0;
        const char* format = nullptr; // set: the text is still to be formatted from the numbers
        int32_t numbers[cStringEventLogNumbers] = {};
        char text[512] = {};
    };

    // The slot to write under the log's lock, or null when the lock could not be had.
    Slot* Begin()
    {
        if (!m_lock.Lock()) {
            ReportEventLogWaitFailure(this, 258);
            return nullptr;
        }
        if (m_writeIndex < 0 || m_writeIndex >= N)
            m_writeIndex = 0;
        return &m_slots[m_writeIndex];
    }
    void End()
    {
        m_writeIndex = m_writeIndex + 1 >= N ? 0 : m_writeIndex + 1;
        m_lock.Unlock();
    }

    static void Format(const Slot& slot, StringEventLogEntry& entry)
    {
        entry.time = slot.time;
        if (slot.format)
            FormatStringEventLogNumbers(entry, slot.format, slot.numbers);
        else
            std::memcpy(entry.text, slot.text, sizeof(entry.text));
    }

    const char* m_name;
    Slot m_slots[N] = {};
    int32_t m_writeIndex = 0;
    EventLogLock m_lock;
};
