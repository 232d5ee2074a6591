#pragma once
// The spectator display as the settings screen drives it: a display chosen there is opened by the
// race page while a race runs, else by the practice page while practice runs; "<none>" closes
// both; the test button draws the test page.
//
// Threads: the GUI thread calls it; the controllers serialise the work with their own mutexes.
#include "Model/OutputServices.h"

#include <functional>

class DisplayController;
class TestDisplayController;

class SpectatorDisplayService : public ISpectatorDisplay
{
public:
    SpectatorDisplayService(DisplayController& race, DisplayController& practice, TestDisplayController& test,
                            std::function<bool()> isRacing, std::function<bool()> isPracticeRunning);

    void OpenOnDevice(const char* deviceName) override;
    void CloseDisplays() override;
    void ShowTest() override;

private:
    DisplayController& m_race;
    DisplayController& m_practice;
    TestDisplayController& m_test;
    std::function<bool()> m_isRacing;
    std::function<bool()> m_isPracticeRunning;
};

// Over the program-wide controllers; a race runs while the lap counter is started.
std::shared_ptr<ISpectatorDisplay> MakeProgramSpectatorDisplay();
