#pragma once
#include <cstdint>

// Monotonic millisecond tick in 32 bits, wrapping after about 49.7 days (take differences unsigned).
// Read from the installed clock (Platform/Clock.h).
uint32_t GetTickMs();
// The tick for trace and event-log records: may lag GetTickMs by a few milliseconds on the
// system clock, equal to it under a test's clock.
uint32_t GetTraceTickMs();

// Kernel id of the calling thread, as printed in traces and reports.
uint32_t GetCurrentThreadId();

// Sleeps on the installed clock.
void SleepMs(uint32_t milliseconds);
// Sleeps in real time whatever clock is installed: only to pace a loop that polls a device or a
// queue, never for a time the program keeps.
void PauseMs(uint32_t milliseconds);
