#pragma once
// The spectator display's controllers as the display manager's sinks, and the practice page's
// source over the practice timer.
#include "Timing/DisplayManager.h"

#include <memory>

class PracticeDisplayController;
class PracticeDisplaySource;
class PracticeTimer;
class RaceDisplayController;

// The controllers must outlive the sinks' use (the program-wide ones live to the end).
std::shared_ptr<IRaceDisplaySink> MakeRaceDisplaySink(RaceDisplayController& controller);
std::shared_ptr<IPracticeDisplaySink> MakePracticeDisplaySink(PracticeDisplayController& controller);
std::unique_ptr<PracticeDisplaySource> MakePracticeTimerSource(PracticeTimer& timer);

// Registers the program-wide race and practice controllers with the display manager and gives
// the practice page the program-wide practice timer.
void RegisterDisplayControllers(DisplayManager& manager);
