#pragma once
// The race page of the spectator display: the race clock and number in the title, the live
// standings with the car that passed last marked, and the next race at the bottom. The columns
// follow the round's kind and the race's phase (stopped, racing, finishing, finished).
//
// Threads: the display manager's requests and the refresher call it; every operation takes the
// controller's mutex, so the stored race state is read and written by one thread at a time.
#include "DisplayOutput/DisplayController.h"
#include "Timing/DisplayManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DriverRaceData;

// What the race page reads of the running race and the meeting.
class RaceDisplaySource
{
public:
    virtual ~RaceDisplaySource() = default;
    // Copies of the live race data of every car in standings order.
    virtual void GetStandings(std::vector<DriverRaceData>& cars) = 0;
    // The race after the current one; may raise KVTException.
    virtual void GetNextRace(uint8_t& race, uint8_t& round) = 0;
    virtual uint8_t GetCurrentRoundCount() = 0;
    virtual std::string GetRaceNameString(uint8_t race) = 0;
    virtual uint8_t GetCurrentRoundType() = 0;
    virtual uint8_t GetCurrentCompareType() = 0;
    virtual uint8_t GetCurrentConsecLaps() = 0;
};

// The lap counter and the program's meeting.
std::unique_ptr<RaceDisplaySource> MakeProgramRaceDisplaySource();

class RaceDisplayController : public DisplayController
{
public:
    static constexpr uint8_t cNoRace = 255;
    static constexpr uint8_t cNoCar = 255;
    static constexpr size_t cNextUpSize = 81;

    RaceDisplayController(Settings& settings, std::unique_ptr<RaceDisplaySource> source,
                          std::function<void()> frameBegun = {});
    static RaceDisplayController& Get();

    // Opens the configured display (a failure goes to the status line) and shows the race, stopped.
    void LiveRaceSwitched(uint8_t race);
    void LiveRaceStateOrTimeChanged(uint8_t state, int32_t seconds);
    void LiveResultsChanged(uint8_t carIndex, uint32_t transponder);
    void LiveRaceFinished();
    void Draw() override;

    std::string GetNextUpText();
    // The display mode of the current round for a phase: 0 stopped, 1 racing, 2 finishing, 3 finished.
    uint8_t GetMode(uint8_t phase);

private:
    void MakeNextUpText();
    void DrawRow(const std::vector<DriverRaceData>& cars, size_t r);

    std::unique_ptr<RaceDisplaySource> m_source;
    uint8_t m_state = 0;
    uint8_t m_race = cNoRace;
    int32_t m_seconds = 0;
    uint8_t m_highlightedCar = cNoCar;
    uint32_t m_highlightedTransponder = 0;
    char m_nextUp[cNextUpSize] = {};
};
