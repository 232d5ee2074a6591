#pragma once
#include <cstdint>

// Monotonic millisecond tick, wrapping after about 49.7 days like the Windows tick it replaces.
uint32_t GetTickMs();

// Kernel id of the calling thread, as printed in traces and reports.
uint32_t GetCurrentThreadId();

void SleepMs(uint32_t milliseconds);
