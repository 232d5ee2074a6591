#include "DisplayOutput/DisplaySinks.h"

#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "Model/DriverPracticeData.h"
#include "Timing/PracticeTimer.h"

namespace {
class RaceDisplaySink : public IRaceDisplaySink
{
public:
    explicit RaceDisplaySink(RaceDisplayController& controller) : m_controller(controller) {}
    void OpenConfiguredDisplay() override { m_controller.OpenConfiguredDisplay(); }
    void LiveRaceSwitched(uint8_t race, const LiveRaceParameters& parameters) override
    {
        m_controller.LiveRaceSwitched(race, parameters);
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        m_controller.LiveRaceStateOrTimeChanged(state, seconds);
    }
    void LiveResultsChanged(uint8_t carIndex, uint32_t transponder) override
    {
        m_controller.LiveResultsChanged(carIndex, transponder);
    }
    void Draw() override { m_controller.Draw(); }
    void LiveRaceFinished() override { m_controller.LiveRaceFinished(); }
    void Close() override { m_controller.Close(); }

private:
    RaceDisplayController& m_controller;
};

class PracticeDisplaySink : public IPracticeDisplaySink
{
public:
    explicit PracticeDisplaySink(PracticeDisplayController& controller) : m_controller(controller) {}
    void Start() override { m_controller.Start(); }
    void DriverPassed(uint32_t transponder) override { m_controller.DriverPassed(transponder); }
    void Draw() override { m_controller.Draw(); }
    void Clear() override { m_controller.Clear(); }
    void Stop() override { m_controller.Stop(); }

private:
    PracticeDisplayController& m_controller;
};

class PracticeTimerSource : public PracticeDisplaySource
{
public:
    explicit PracticeTimerSource(PracticeTimer& timer) : m_timer(timer) {}
    void GetSortedTable(std::vector<DriverPracticeData>& table) override { m_timer.GetSortedTable(table); }
    uint8_t GetSortType() override { return m_timer.GetSortType(); }
    uint32_t GetMinRunGap() override { return m_timer.GetMinRunGap(); }

private:
    PracticeTimer& m_timer;
};
} // namespace

std::shared_ptr<IRaceDisplaySink> MakeRaceDisplaySink(RaceDisplayController& controller)
{
    return std::make_shared<RaceDisplaySink>(controller);
}

std::shared_ptr<IPracticeDisplaySink> MakePracticeDisplaySink(PracticeDisplayController& controller)
{
    return std::make_shared<PracticeDisplaySink>(controller);
}

std::unique_ptr<PracticeDisplaySource> MakePracticeTimerSource(PracticeTimer& timer)
{
    return std::make_unique<PracticeTimerSource>(timer);
}

void RegisterDisplayControllers(DisplayManager& manager)
{
    PracticeDisplayController& practice = PracticeDisplayController::Get();
    practice.SetSource(MakePracticeTimerSource(PracticeTimer::Get()));
    manager.SetRaceDisplaySink(MakeRaceDisplaySink(RaceDisplayController::Get()));
    manager.SetPracticeDisplaySink(MakePracticeDisplaySink(practice));
}
