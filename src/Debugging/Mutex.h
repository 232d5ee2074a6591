#pragma once
// A labelled recursive mutex whose lock gives up after 3000 ms with a diagnostic report, so a
// dead-lock at the track leaves the traces of every lock instead of a frozen program.
//
// Threads: any thread. A Mutex's owner and count are atomics written by its holder; its trace
// is an EventLog with its own plain lock. The registry ("MutexDatabaseMutex", itself not
// registered) guards its 50 slots and shared trace; a mutex registers and unregisters in its
// constructor and destructor, so it must not be destroyed while another thread may lock it.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "Debugging/EventLog.h"
#include "Platform/TimedMutex.h"

constexpr uint32_t cMutexTimeoutMs = 3000;
constexpr int cMaxNoMutexes = 50;
constexpr int cWaitTimeout = 258; // the wait result reported for a lock that timed out

enum MutexEventType : uint8_t
{
    eMutexUnused = 0,
    eMutexLockTry = 1,
    eMutexLockOk = 2,
    eMutexLockFail = 3,
    eMutexUnlockSkip = 4,
    eMutexUnlockOk = 5,
    eMutexUnlockFail = 6
};
const char* GetMutexEventName(uint8_t kind);

// The calling function is kept as the return address of the lock or unlock and turned into
// the code offset only when a report prints it (callingFunction is used when it is null).
struct MutexEvent
{
    uint8_t kind = 0;
    uint32_t threadId = 0;
    uint32_t callingFunction = 0;
    const void* caller = nullptr;
    uint32_t time = 0;
};

struct MutexDatabaseEvent
{
    uint32_t handle = 0;
    uint8_t kind = 0;
    uint32_t threadId = 0;
    uint32_t callingFunction = 0;
    const void* caller = nullptr;
    uint32_t time = 0;
};

class Mutex
{
public:
    Mutex(const char* label, bool registerInDatabase);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // 0 when the caller now owns the mutex; cWaitTimeout after 3000 ms.
    int32_t Lock();
    bool Unlock();
    void Trace(uint8_t kind, uint32_t callingFunction);
    void DumpTrace(FILE* file);

    const char* GetLabel() const { return m_label; }
    uint32_t GetHandle() const { return m_handle; }
    uint32_t GetOwner() const { return m_owner; }
    int32_t GetLockCount() const { return m_lockCount; }

private:
    void Record(uint8_t kind, const void* caller, uint32_t callingFunction, uint32_t threadId, uint32_t time);
    // A try and its success in the same millisecond, as one write to each trace.
    void RecordTakenAtOnce(const void* caller, uint32_t threadId, uint32_t time);

    TimedMutex m_kernelMutex;
    uint32_t m_handle;
    std::atomic<uint32_t> m_owner{0};
    std::atomic<int32_t> m_lockCount{0};
    char m_label[50] = {};
    bool m_registered;
    EventLog<MutexEvent, 25> m_trace;
};

Mutex* NewMutex(const char* label, bool registerInDatabase);
void DeleteMutex(Mutex* mutex);
int32_t LockMutex(Mutex& mutex);
bool UnlockMutex(Mutex& mutex);

// Scoped lock. Remembers how many locks it really holds, so a lock that timed out is never
// released (and reported) a second time.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex);
    explicit MutexLock(Mutex* mutex);
    ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock();
    // Returns the result of Mutex::Lock.
    int32_t Lock();
    bool IsLocked() const { return m_count > 0; }

private:
    Mutex* m_mutex;
    int32_t m_count = 0;
};

class MutexDatabase
{
public:
    static MutexDatabase* Get(); // null until the first Mutex exists
    MutexDatabase(const MutexDatabase&) = delete;
    MutexDatabase& operator=(const MutexDatabase&) = delete;
    void Register(Mutex* mutex);
    void Unregister(Mutex* mutex);
    void RecordEvent(uint32_t handle, uint8_t kind, uint32_t threadId, uint32_t callingFunction, uint32_t time,
                     const void* caller = nullptr);
    void RecordTakenAtOnce(uint32_t handle, uint32_t threadId, uint32_t time, const void* caller);
    void Dump(FILE* file);

    MutexDatabase(); // built once, by the first Mutex

private:
    Mutex* m_pDatabaseMutex;
    Mutex* m_slots[cMaxNoMutexes] = {};
    EventLog<MutexDatabaseEvent, 400> m_trace;
};
