#include "Debugging/DebugLog.h"

#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Platform/PlatformTime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_openMutex; // guards the opened-once step only; lines are guarded by DebugFileMutex
bool g_opened = false;
std::atomic<FILE*> g_file{nullptr};
std::atomic<Mutex*> g_pMutex{nullptr};

std::mutex g_hookMutex;
StatusMessageHook::Function g_hook;
}

std::string GetDebugLogPath()
{
    return std::string(ApplicationInfo::Get().GetDirectory()) + "Zorvel_debug.txt";
}

void OpenDebugLog()
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    if (g_opened)
        return;
    g_opened = true;
    g_pMutex = NewMutex("DebugFileMutex", true);
    FILE* file = std::fopen(GetDebugLogPath().c_str(), "w");
    if (file) {
        std::fprintf(file, "Time(ms)   ThreadID     Event\n");
        std::fflush(file);
    }
    g_file = file;
}

void DebugLog(const char* format, ...)
{
    OpenDebugLog();
    Mutex* mutex = g_pMutex.load();
    if (!g_file.load() || !mutex)
        return;
    MutexLock lock(*mutex);
    FILE* file = g_file.load();
    if (!file)
        return;
    std::fprintf(file, "%8u   0x%08X   ", GetTickMs(), GetCurrentThreadId());
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fprintf(file, "\n");
    std::fflush(file);
}

void CloseDebugLog()
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    Mutex* mutex = g_pMutex.load();
    if (mutex) {
        MutexLock guard(*mutex);
        if (FILE* file = g_file.exchange(nullptr))
            std::fclose(file);
    }
    // The mutex is kept: a thread may still be inside DebugLog and must not find it deleted;
    // with the file gone every later call writes nothing.
    if (!g_opened)
        g_opened = true;
}

void ResetDebugLogForTesting()
{
    CloseDebugLog();
    std::lock_guard<std::mutex> lock(g_openMutex);
    g_opened = false;
    DeleteMutex(g_pMutex.exchange(nullptr));
}

void StatusMessageHook::Install(Function function)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(function);
}

void StatusMessageHook::Post(const std::string& text)
{
    Function hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        hook(text);
}

void StatusMessageHook::PostConnectionState(int state)
{
    Post(state == 0 ? "!!! AMB DISCONNECTED !!!" : state == 1 ? "AMB Reconnected" : "");
}
