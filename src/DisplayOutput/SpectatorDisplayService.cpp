/*
 * Routes the settings screen's display requests to the page controllers it holds by reference.
 * Opening asks the two predicates given at construction, race first and practice second, while
 * closing goes to both pages without asking either. The factory binds the service to the
 * program-wide controllers and to the live state of the lap counter and practice timer.
 */
#include "DisplayOutput/SpectatorDisplayService.h"

#include "DisplayOutput/DisplayController.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "Timing/LapCounter.h"
#include "Timing/PracticeTimer.h"

SpectatorDisplayService::SpectatorDisplayService(DisplayController& race, DisplayController& practice,
                                                 TestDisplayController& test, std::function<bool()> isRacing,
                                                 std::function<bool()> isPracticeRunning)
    : m_race(race), m_practice(practice), m_test(test), m_isRacing(std::move(isRacing)),
      m_isPracticeRunning(std::move(isPracticeRunning))
{
}

void SpectatorDisplayService::OpenOnDevice(const char* deviceName)
{
    // An empty predicate counts as not running, because calling an empty std::function throws.
    // When neither runs, the device name is dropped and nothing opens.
    if (m_isRacing && m_isRacing())
        m_race.Open(deviceName);
    else if (m_isPracticeRunning && m_isPracticeRunning())
        m_practice.Open(deviceName);
}

void SpectatorDisplayService::CloseDisplays()
{
    m_race.Close();
    m_practice.Close();
}

void SpectatorDisplayService::ShowTest()
{
    m_test.Show();
}

std::shared_ptr<ISpectatorDisplay> MakeProgramSpectatorDisplay()
{
    return std::make_shared<SpectatorDisplayService>(
        RaceDisplayController::Get(), PracticeDisplayController::Get(), TestDisplayController::Get(),
        [] { return LapCounter::Get().IsStarted(); }, [] { return PracticeTimer::Get().IsRunning(); });
}
