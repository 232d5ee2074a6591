#pragma once
// Every worker thread starts through CreateNamedThread and is listed in the thread registry
// (20 entries at most), which the diagnostic report prints.
//
// Threads: any thread starts named threads; "ThreadDatabaseMutex" guards the entries and their
// count, and the report reads them under it. The shutdown flag is atomic.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Platform/PlatformThread.h"

constexpr int cMaxNoThreads = 20;

class Mutex;

class ThreadDatabase
{
public:
    static ThreadDatabase* Get(); // null until the first named thread
    static ThreadDatabase* GetOrCreate();
    void AddThread(const char* name, ThreadHandle handle, uint32_t id);
    int GetThreadHandles(ThreadHandle* destination);
    int GetCount();
    void Dump(FILE* file);
    // Only for tests that start and end many threaded objects in one program: forgets every
    // entry, so the registry's limit counts what one test starts.
    void ClearForTesting();

private:
    ThreadDatabase();
    struct Entry
    {
        char name[20] = {};
        ThreadHandle handle;
        uint32_t id = 0;
    };
    Mutex* m_pMutex;
    int m_count = 0;
    Entry m_entries[cMaxNoThreads];
};

// Starts the thread and registers it; null when the thread could not be created.
ThreadHandle CreateNamedThread(const char* name, std::function<void()> body);
// Sets the shutdown flag that every registered worker checks before its next item.
void SuspendAllThreads();
bool FileExists(const char* path);

class RunOnce
{
public:
    explicit RunOnce(std::function<void()> function) : m_function(std::move(function)) {}
    void Run();

private:
    std::atomic<int32_t> m_counter{-1};
    std::function<void()> m_function;
};
