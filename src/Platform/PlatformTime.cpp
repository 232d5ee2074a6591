/*
 * Forwards the program's tick and sleep calls to the clock classes and asks the kernel for thread
 * ids. PauseMs alone goes to the system clock, past the installed one.
 */
#include "Platform/PlatformTime.h"

#include "Platform/Clock.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t GetTickMs()
{
    return Clock::Get().GetTickMs();
}

uint32_t GetTraceTickMs()
{
    return static_cast<uint32_t>(Clock::GetTraceNowMsOfInstalled());
}

uint32_t GetCurrentThreadId()
{
    // Thread-local, so each thread makes the system call once.
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

void SleepMs(uint32_t milliseconds)
{
    Clock::Get().SleepMs(milliseconds);
}

void PauseMs(uint32_t milliseconds)
{
    Clock::System().SleepMs(milliseconds);
}
