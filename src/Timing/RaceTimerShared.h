/*
 * Gives the race timer's sources one common set of includes, light codes and small tests on
 * countdown and race seconds; everything sits in an unnamed namespace, so each source that
 * includes it gets its own copy.
 */
#pragma once
// Signal codes and helpers that the race timer's source files share.
#include "Timing/RaceTimer.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/PerformanceInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/RaceResultPredictor.h"
#include "Model/ResultType.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PlatformTime.h"
#include "Platform/PowerStatus.h"
#include "Platform/Text.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {
constexpr uint8_t cLightStartOrder = 2;
constexpr uint8_t cLightThirtySeconds = 3;
constexpr uint8_t cLightCountdownBeep = 4;
constexpr uint8_t cLightStaggeredStart = 5;
constexpr uint8_t cLightStart = 6;
constexpr uint8_t cLightEndOfRace = 14;
// The wait before a grid start is this plus a random number modulo the next value: 1000 to 2499
// ms. A random 4200 gives 4200 % 1500 = 1200, so 2200 ms.
constexpr uint32_t cGridDelayMs = 1000;
constexpr uint32_t cGridDelayRandomMs = 1500;
constexpr const char* cResultsNotSavedText = "Couldn't save the results!";

inline bool IsWarningSecond(int32_t countdown)
{
    switch (countdown) {
    case 60:
    case 120:
    case 180:
    case 300:
    case 600:
    case 900:
    case 1200:
        return true;
    default:
        return false;
    }
}

// True at 120, 240, 360 and so on up to 1200; 0, 60 and 1320 are not announced.
inline bool IsRunningOrderSecond(int32_t seconds)
{
    return seconds >= 120 && seconds <= 1200 && seconds % 120 == 0;
}

// Only a state-table mistake lands here; it must not stop the race.
inline void ReportFalse(const char* message = "")
{
    AssertCheck(false, "false", __FILE__, __LINE__, message);
}
} // namespace
