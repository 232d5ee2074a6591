/*
 * Keeps one process-wide list of the named threads, and holds small helpers for shutdown, file
 * tests and one-time calls. CreateNamedThread starts a thread, makes the registry if needed and
 * then adds the entry. Readers of the list take the same mutex as AddThread, so they see whole
 * entries only.
 */
#include "Debugging/ThreadDatabase.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/Mutex.h"
#include "Platform/Text.h"

#include <mutex>
#include <sys/stat.h>

namespace {
std::atomic<ThreadDatabase*> g_threadDatabase{nullptr};
std::mutex g_creationMutex;
}

ThreadDatabase* ThreadDatabase::Get()
{
    return g_threadDatabase.load();
}

ThreadDatabase* ThreadDatabase::GetOrCreate()
{
    if (ThreadDatabase* database = g_threadDatabase.load())
        return database;
    std::lock_guard<std::mutex> lock(g_creationMutex);
    // Tested again under the lock: two threads may both have found null above, and only the first
    // may create the registry.
    if (!g_threadDatabase.load())
        g_threadDatabase = new ThreadDatabase();
    return g_threadDatabase.load();
}

ThreadDatabase::ThreadDatabase() : m_pMutex(NewMutex("ThreadDatabaseMutex", true))
{
}

void ThreadDatabase::AddThread(const char* name, ThreadHandle handle, uint32_t id)
{
    MutexLock lock(*m_pMutex);
    int newThreadNo = m_count;
    // With 20 entries in use newThreadNo is 20 and the check fails; the thread is then left out of
    // the list, though it may already be running.
    if (!AssertCheck(newThreadNo < cMaxNoThreads, "newThreadNo < cMaxNoThreads", __FILE__, __LINE__, ""))
        return;
    Entry& entry = m_entries[newThreadNo];
    SafeStringCopy(entry.name, name, sizeof(entry.name));
    entry.handle = std::move(handle);
    entry.id = id;
    // Counted last, once the entry is filled in.
    ++m_count;
}

int ThreadDatabase::GetThreadHandles(ThreadHandle* destination)
{
    // The caller's array must hold as many handles as are registered; cMaxNoThreads is enough.
    MutexLock lock(*m_pMutex);
    for (int i = 0; i < m_count; ++i)
        destination[i] = m_entries[i].handle;
    return m_count;
}

void ThreadDatabase::ClearForTesting()
{
    MutexLock lock(*m_pMutex);
    for (Entry& entry : m_entries)
        entry = Entry();
    m_count = 0;
}

int ThreadDatabase::GetCount()
{
    MutexLock lock(*m_pMutex);
    return m_count;
}

void ThreadDatabase::Dump(FILE* file)
{
    if (!file)
        return;
    MutexLock lock(*m_pMutex);
    std::fprintf(file, "\n---- Thread Database ----\n\n");
    for (int i = 0; i < m_count; ++i)
        std::fprintf(file, "   Thread ID 0x%08X. %s.\n", m_entries[i].id, m_entries[i].name);
    std::fprintf(file, "\n");
}

ThreadHandle CreateNamedThread(const char* name, std::function<void()> body)
{
    // The body may already be running before its thread appears in the registry.
    ThreadHandle handle = StartPlatformThread(name ? name : "", std::move(body));
    ThreadDatabase::GetOrCreate()->AddThread(name, handle, handle ? handle->GetId() : 0);
    return handle;
}

void SuspendAllThreads()
{
    // POSIX cannot suspend a thread: the workers see the flag before their next item and
    // stop taking work; the program ends right after this.
    RequestShutdown();
}

bool FileExists(const char* path)
{
    struct stat st;
    // A null path gives false; a directory counts as existing too.
    return path && ::stat(path, &st) == 0;
}

void RunOnce::Run()
{
    // The counter starts at -1, so the first call brings it to 0 and runs the function; the second
    // gets 1 and returns, even if the first is still at work.
    if (++m_counter == 0 && m_function)
        m_function();
}
