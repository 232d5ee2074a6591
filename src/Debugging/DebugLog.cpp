#include "Debugging/DebugLog.h"

#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Platform/AtomicFile.h"
#include "Platform/PlatformTime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex g_openMutex; // guards the opened-once step only; lines are guarded by DebugFileMutex
bool g_opened = false;
std::atomic<FILE*> g_file{nullptr};
std::atomic<Mutex*> g_pMutex{nullptr};

std::mutex g_hookMutex;
StatusMessageHook::Function g_hook;

// One event, one line: messages shown in boxes carry blank lines, and the results-service library
// passes its texts on as they come, so every run of line breaks becomes " | ".
std::string FormatEvent(const char* format, va_list args)
{
    char stack[512];
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(stack, sizeof(stack), format, copy);
    va_end(copy);
    if (length < 0)
        return format;
    std::string text;
    if (static_cast<size_t>(length) < sizeof(stack)) {
        text.assign(stack, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    if (text.find_first_of("\r\n") == std::string::npos)
        return text;
    std::string line;
    line.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i++];
            continue;
        }
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (!line.empty() && i < text.size())
            line += " | ";
    }
    return line;
}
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
    // A new file, not the old one truncated: a link under the name (planted, or a hard link that
    // a kept old trace shares) is replaced rather than written through.
    FILE* file = CreateFileAfresh(GetDebugLogPath());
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
    va_list args;
    va_start(args, format);
    std::string event = FormatEvent(format, args);
    va_end(args);
    std::fprintf(file, "%8u   0x%08X   %s\n", GetTickMs(), GetCurrentThreadId(), event.c_str());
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
