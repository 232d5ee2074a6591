/*
 * Implements a recursive mutex that records each try, success, failure and release in two rings:
 * its own 25-entry trace and a 400-entry trace shared by all mutexes. The first mutex built
 * creates the registry, which lists registered mutexes for the report and has a mutex of its own.
 * Lock tries once without waiting, then waits up to the timeout; Unlock releases only for the
 * recorded owner. Events carry raw return addresses, which the dump functions turn into code
 * offsets. MutexLock wraps a mutex and counts the locks it holds, so its destructor releases
 * exactly those.
 */
#include "Debugging/Mutex.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Platform/PlatformTime.h"
#include "Platform/Text.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <span>

namespace {
std::atomic<MutexDatabase*> g_mutexDatabase{nullptr};
// Handles rise by 4. The first mutex takes 0x100 before it creates the registry, whose own mutex
// takes 0x104, so the next one gets 0x108.
std::atomic<uint32_t> g_nextHandle{0x100};

// The code location that used the lock, as an offset in the program's code; 0 when unknown.
uint32_t LookUpCallingFunction(const void* returnAddress)
{
    // GetSectionOffset also fills in a module name; it is not used here.
    char module[8];
    uint32_t section = 0;
    uint32_t offset = 0;
    const void* entry = StackTrace::Get().FindFunctionStart(returnAddress);
    if (!StackTrace::Get().GetSectionOffset(entry, module, sizeof(module), section, offset))
        return 0;
    return offset;
}

// The look-up walks the loaded modules; the answer for one return address stays the same while
// the program runs (it loads and unloads no modules), so locks keep only the address, the
// report looks it up, and each thread keeps the answers for the places it asked about.
uint32_t CallingFunction(const void* returnAddress)
{
    struct Slot
    {
        const void* address;
        uint32_t offset;
    };
    constexpr size_t cSlotCount = 64;
    // One table per thread needs no lock.
    thread_local Slot slots[cSlotCount] = {};
    const auto bits = reinterpret_cast<uintptr_t>(returnAddress);
    // Folds higher address bits into the index: 0x401234 gives 0x34 ^ 0x08 ^ 0x01 = 0x3D, slot 61.
    // An address that lands on a used slot simply replaces its entry.
    Slot& slot = slots[(bits ^ (bits >> 6) ^ (bits >> 12)) % cSlotCount];
    // An untouched slot also holds a null address, so null is looked up each time instead of being
    // taken for a stored answer.
    if (slot.address != returnAddress || !returnAddress)
        slot = {returnAddress, LookUpCallingFunction(returnAddress)};
    return slot.offset;
}

// Fills the fields both event types share. The handle of a MutexDatabaseEvent stays 0 until the
// caller sets it.
template <typename Event>
Event MakeEvent(uint8_t kind, uint32_t threadId, uint32_t callingFunction, const void* caller, uint32_t time)
{
    Event record;
    record.kind = kind;
    record.threadId = threadId;
    record.callingFunction = callingFunction;
    record.caller = caller;
    record.time = time;
    return record;
}

// A try and its success in the same millisecond, as one write to the trace.
template <typename Event, int N> void AddTakenAtOnce(EventLog<Event, N>& trace, const Event& tried)
{
    Event taken = tried;
    taken.kind = eMutexLockOk;
    // One hold of the ring's lock keeps events of other threads from falling between the two
    // records.
    trace.Add(tried, taken);
}

// Every lock and unlock passes through here: the check is only called when it fails.
MutexDatabase* DatabaseOrReport()
{
    MutexDatabase* database = g_mutexDatabase.load();
    if (!database)
        AssertCheck(false, "mutexDatabase != NULL", __FILE__, __LINE__, "");
    return database;
}

// Lock and Unlock store an address and leave callingFunction 0; events from Mutex::Trace have a
// null caller and bring their offset with them.
template <typename Event> uint32_t CallingFunctionOf(const Event& record)
{
    return record.caller ? CallingFunction(record.caller) : record.callingFunction;
}

// Runs once, on the first mutex ever built; the database's own mutex is built from inside
// this step and finds the guard already spent.
RunOnce& DatabaseCreation()
{
    static RunOnce once([] {
        AssertCheck(g_mutexDatabase.load() == nullptr, "mutexDatabase == NULL", __FILE__, __LINE__, "");
        g_mutexDatabase = new MutexDatabase();
    });
    return once;
}
}

const char* GetMutexEventName(uint8_t kind)
{
    // Indexed by MutexEventType, so the order must follow the enum: 3 gives "LK FAIL".
    static const char* const names[] = {"UNUSED", "LK TRY", "LK OK", "LK FAIL", "UN SKIP", "UN OK", "UN FAIL"};
    return kind < 7 ? names[kind] : "UNUSED";
}

MutexDatabase* MutexDatabase::Get()
{
    return g_mutexDatabase.load();
}

// This mutex must stay unregistered: its constructor runs before g_mutexDatabase is set, so
// registering would find no database.
MutexDatabase::MutexDatabase() : m_pDatabaseMutex(new Mutex("MutexDatabaseMutex", false))
{
}

Mutex::Mutex(const char* label, bool registerInDatabase)
    : m_handle(g_nextHandle.fetch_add(4)), m_registered(registerInDatabase)
{
    SafeStringCopy(m_label, label, sizeof(m_label));
    DatabaseCreation().Run();
    if (m_registered) {
        MutexDatabase* database = g_mutexDatabase.load();
        if (AssertCheck(database != nullptr, "mutexDatabase != NULL", __FILE__, __LINE__, ""))
            database->Register(this);
    }
}

// Unregistering comes before the members are destroyed, so the registry holds no pointer to a dead
// mutex.
Mutex::~Mutex()
{
    if (m_registered) {
        MutexDatabase* database = g_mutexDatabase.load();
        if (AssertCheck(database != nullptr, "mutexDatabase != NULL", __FILE__, __LINE__, ""))
            database->Unregister(this);
    }
}

int32_t Mutex::Lock()
{
    // Level 0 means the return address of the function that asks, so it is read here and passed
    // down; inside Record it would point back into this function.
    const void* caller = __builtin_return_address(0);
    const uint32_t thread = GetCurrentThreadId();
    const uint32_t tried = GetTraceTickMs();
    // A free mutex is taken without waiting, in the millisecond of the try: one clock read, and
    // the try and its success go into the traces together.
    if (m_kernelMutex.TryLock()) {
        // Only the holder writes these, under the lock: no ordering of their own is needed.
        m_owner.store(thread, std::memory_order_relaxed);
        m_lockCount.store(m_lockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        RecordTakenAtOnce(caller, thread, tried);
        return 0;
    }
    // Recorded before the wait, so a thread still waiting shows in a report as a try with no
    // result after it.
    Record(eMutexLockTry, caller, 0, thread, tried);
    if (m_kernelMutex.TryLockFor(std::chrono::milliseconds(cMutexTimeoutMs))) {
        m_owner.store(thread, std::memory_order_relaxed);
        m_lockCount.store(m_lockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        // The clock is read again, so the two records show the wait: a try at 5000 and a success
        // at 5120 mean 120 ms.
        Record(eMutexLockOk, caller, 0, thread, GetTraceTickMs());
        return 0;
    }
    // Owner and count belong to the thread that still holds the mutex and stay untouched. The
    // caller owns nothing and must not unlock.
    Record(eMutexLockFail, caller, 0, thread, GetTraceTickMs());
    AssertCheck(false, "false", __FILE__, __LINE__,
                FormatString("Wait on mutex 0x%08X returned %i", m_handle, cWaitTimeout).c_str());
    return cWaitTimeout;
}

bool Mutex::Unlock()
{
    const void* caller = __builtin_return_address(0);
    const uint32_t thread = GetCurrentThreadId();
    // No lock is needed for this test: only this thread stores its own id here, so a stale value
    // from another thread cannot match.
    if (m_owner.load(std::memory_order_relaxed) == thread) {
        const int32_t count = m_lockCount.load(std::memory_order_relaxed);
        if (count <= 0)
            AssertCheck(false, "lockCount > 0", __FILE__, __LINE__, "");
        // After two nested locks the first unlock leaves count 1 and the owner; the second clears
        // both. This comes before the release, since afterwards another thread may already have
        // stored its own id.
        if (count - 1 <= 0) {
            m_lockCount.store(0, std::memory_order_relaxed);
            m_owner.store(0, std::memory_order_relaxed);
        } else {
            m_lockCount.store(count - 1, std::memory_order_relaxed);
        }
        if (m_kernelMutex.Unlock()) {
            // The mutex is already free here, so another thread's success may enter the trace
            // before this record.
            Record(eMutexUnlockOk, caller, 0, thread, GetTraceTickMs());
            return true;
        }
        Record(eMutexUnlockFail, caller, 0, thread, GetTraceTickMs());
        AssertCheck(false, "false", __FILE__, __LINE__,
                    FormatString("Release on mutex 0x%08X returned false", m_handle).c_str());
        return false;
    }
    // Not the owner, for example after a timed-out Lock: nothing is released and the holder's
    // state stays as it is.
    Record(eMutexUnlockSkip, caller, 0, thread, GetTraceTickMs());
    AssertCheck(false, "false", __FILE__, __LINE__,
                FormatString("Release on mutex 0x%08X by thread 0x%08X. Locked by thread 0x%08X. Lock Count %i",
                             m_handle, thread, m_owner.load(), m_lockCount.load())
                    .c_str());
    return false;
}

void Mutex::Trace(uint8_t kind, uint32_t callingFunction)
{
    Record(kind, nullptr, callingFunction, GetCurrentThreadId(), GetTraceTickMs());
}

void Mutex::Record(uint8_t kind, const void* caller, uint32_t callingFunction, uint32_t threadId, uint32_t time)
{
    // The rings use their own plain lock; a Mutex here would record its own locking and recurse
    // without end.
    m_trace.Add(MakeEvent<MutexEvent>(kind, threadId, callingFunction, caller, time));
    if (MutexDatabase* database = DatabaseOrReport())
        database->RecordEvent(m_handle, kind, threadId, callingFunction, time, caller);
}

void Mutex::RecordTakenAtOnce(const void* caller, uint32_t threadId, uint32_t time)
{
    AddTakenAtOnce(m_trace, MakeEvent<MutexEvent>(eMutexLockTry, threadId, 0, caller, time));
    if (MutexDatabase* database = DatabaseOrReport())
        database->RecordTakenAtOnce(m_handle, threadId, time, caller);
}

void Mutex::DumpTrace(FILE* file)
{
    if (!file)
        return;
    std::fprintf(file, "\n---- Mutex Trace (%s) ----\n\n", m_label);
    std::fprintf(file, "   Time        Event      Function    Thread\n");
    // Must be at least as long as the ring, or CopyOut refuses and only the headings are printed.
    // Printing from a copy keeps the ring free during the slow address look-ups.
    MutexEvent records[25];
    if (!m_trace.CopyOut(records, 25))
        return;
    for (const MutexEvent& record : records)
        if (record.kind != eMutexUnused)
            std::fprintf(file, "   %8i    %-7s    0x%08X    0x%08X\n", static_cast<int>(record.time),
                         GetMutexEventName(record.kind), CallingFunctionOf(record), record.threadId);
    std::fprintf(file, "\n");
}

Mutex* NewMutex(const char* label, bool registerInDatabase)
{
    return new Mutex(label, registerInDatabase);
}

void DeleteMutex(Mutex* mutex)
{
    delete mutex;
}

int32_t LockMutex(Mutex& mutex)
{
    return mutex.Lock();
}

bool UnlockMutex(Mutex& mutex)
{
    return mutex.Unlock();
}

// The result of the lock is not returned, so a caller that must know about a timeout asks
// IsLocked.
MutexLock::MutexLock(Mutex& mutex) : m_mutex(&mutex)
{
    Lock();
}

// A null mutex is reported and leaves an empty guard, on which Lock returns -1 and Unlock does
// nothing.
MutexLock::MutexLock(Mutex* mutex) : m_mutex(mutex)
{
    if (AssertCheck(m_mutex != nullptr, "hMutex != NULL", __FILE__, __LINE__, ""))
        Lock();
}

MutexLock::~MutexLock()
{
    while (m_count > 0)
        Unlock();
}

void MutexLock::Unlock()
{
    if (m_count > 0 && m_mutex) {
        m_mutex->Unlock();
        // Counted down whatever the release returned; otherwise the destructor's loop might not
        // end.
        --m_count;
    }
}

int32_t MutexLock::Lock()
{
    if (!m_mutex)
        return -1;
    int32_t result = m_mutex->Lock();
    if (result == 0)
        ++m_count;
    return result;
}

// Takes the first empty slot, so a slot freed by Unregister is used again. With all 50 taken the
// mutex still works but is reported and not listed, and its later Unregister reports too.
void MutexDatabase::Register(Mutex* mutex)
{
    if (!AssertCheck(m_pDatabaseMutex != nullptr, "pDatabaseMutex != NULL", __FILE__, __LINE__, ""))
        return;
    MutexLock lock(*m_pDatabaseMutex);
    int mutexNo = 0;
    while (mutexNo < cMaxNoMutexes && m_slots[mutexNo] != nullptr)
        ++mutexNo;
    if (AssertCheck(mutexNo < cMaxNoMutexes, "mutexNo < cMaxNoMutexes", __FILE__, __LINE__, ""))
        m_slots[mutexNo] = mutex;
}

void MutexDatabase::Unregister(Mutex* mutex)
{
    if (!AssertCheck(m_pDatabaseMutex != nullptr, "pDatabaseMutex != NULL", __FILE__, __LINE__, ""))
        return;
    MutexLock lock(*m_pDatabaseMutex);
    int mutexNo = 0;
    while (mutexNo < cMaxNoMutexes && m_slots[mutexNo] != mutex)
        ++mutexNo;
    if (AssertCheck(mutexNo < cMaxNoMutexes, "mutexNo < cMaxNoMutexes", __FILE__, __LINE__, ""))
        m_slots[mutexNo] = nullptr;
}

void MutexDatabase::RecordEvent(uint32_t handle, uint8_t kind, uint32_t threadId, uint32_t callingFunction,
                                uint32_t time, const void* caller)
{
    MutexDatabaseEvent record = MakeEvent<MutexDatabaseEvent>(kind, threadId, callingFunction, caller, time);
    record.handle = handle;
    // Must not take m_pDatabaseMutex: locking it records an event, which would lead back here.
    m_trace.Add(record);
}

void MutexDatabase::RecordTakenAtOnce(uint32_t handle, uint32_t threadId, uint32_t time, const void* caller)
{
    MutexDatabaseEvent tried = MakeEvent<MutexDatabaseEvent>(eMutexLockTry, threadId, 0, caller, time);
    // Set before the pair is made, so the success copied from this record carries the same handle.
    tried.handle = handle;
    AddTakenAtOnce(m_trace, tried);
}

void MutexDatabase::Dump(FILE* file)
{
    if (!file || !m_pDatabaseMutex)
        return;
    // Held to the end, so a mutex being destroyed waits in Unregister while its pointer is used
    // below. This lock's own try and success also appear in the shared trace.
    MutexLock lock(*m_pDatabaseMutex);
    std::fprintf(file, "\n---- Mutex Database ----\n\n");
    for (Mutex* mutex : m_slots)
        if (mutex)
            std::fprintf(file, "   Mutex Handle 0x%08X. %s.\n", mutex->GetHandle(), mutex->GetLabel());
    std::fprintf(file, "\n");

    std::fprintf(file, "\n---- Mutex Trace ----\n\n");
    std::fprintf(file, "   Time        Mutex         Event      Function    Thread\n");
    // On the heap for the dump only, not in every thread's static TLS block.
    constexpr int cRecords = 400;
    // Without memory the shared trace is replaced by a note, and the traces of the single mutexes
    // still follow.
    std::unique_ptr<MutexDatabaseEvent[]> records(new (std::nothrow) MutexDatabaseEvent[cRecords]);
    if (!records) {
        std::fprintf(file, "   (no memory to copy the trace)\n\n");
    } else if (m_trace.CopyOut(records.get(), cRecords)) {
        for (const MutexDatabaseEvent& record : std::span(records.get(), cRecords))
            if (record.kind != eMutexUnused)
                std::fprintf(file, "   %8i    0x%08X    %-7s    0x%08X    0x%08X\n", static_cast<int>(record.time),
                             record.handle, GetMutexEventName(record.kind), CallingFunctionOf(record), record.threadId);
        std::fprintf(file, "\n");
    }
    // The registry's own mutex has no slot, so its events appear only in the shared trace above.
    for (Mutex* mutex : m_slots)
        if (mutex)
            mutex->DumpTrace(file);
}
