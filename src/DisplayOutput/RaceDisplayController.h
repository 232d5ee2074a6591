#pragma once
// The race page of the spectator display: the race clock and number in the title, the live
// standings with the car that passed last marked, and the next race at the bottom. The columns
// follow the round's kind and the race's phase (stopped, racing, finishing, finished).
//
// Threads: the display manager's requests and the refresher call it; every operation takes the
// controller's mutex, so the stored race state is read and written by one thread at a time. The
// race's parameters come with the switch, and the next-up text is worked out on the GUI thread
// (through the installed GUI poster), so no display thread reads the meeting.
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
    // Copies of the live race data of every car in standings order. Any thread.
    virtual void GetStandings(std::vector<DriverRaceData>& cars) = 0;
    // The meeting's next race; only called where the poster runs work (the GUI thread). May raise
    // KVTException.
    virtual void GetNextRace(uint8_t& race, uint8_t& round) = 0;
    virtual uint8_t GetCurrentRoundCount() = 0;
    virtual std::string GetRaceNameString(uint8_t race) = 0;
};

// The lap counter and the program's meeting.
std::unique_ptr<RaceDisplaySource> MakeProgramRaceDisplaySource();

class RaceDisplayController : public DisplayController
{
public:
    static constexpr uint8_t cNoRace = 255;
    static constexpr uint8_t cNoCar = 255;
    static constexpr size_t cNextUpSize = 81;

    // Runs work where the meeting may be read; queued, never waited for.
    using GuiPoster = std::function<void(std::function<void()>)>;

    // Without a poster the work runs on the calling thread (tests).
    RaceDisplayController(Settings& settings, std::unique_ptr<RaceDisplaySource> source,
                          std::function<void()> frameBegun = {}, GuiPoster guiPoster = {});
    // Its poster hands work to the GUI thread's queue.
    static RaceDisplayController& Get();

    // Opens the configured display (a failure goes to the status line) and shows the race, stopped.
    void LiveRaceSwitched(uint8_t race, const LiveRaceParameters& parameters = {});
    void LiveRaceStateOrTimeChanged(uint8_t state, int32_t seconds);
    void LiveResultsChanged(uint8_t carIndex, uint32_t transponder);
    void LiveRaceFinished();
    void Draw() override;

    std::string GetNextUpText();
    // The text for race; dropped when another race has been switched to since it was asked for.
    void SetNextUpText(uint8_t race, const std::string& text);
    // "Next Up:  Race n - name" for the source's next race, or empty at the end of the round.
    static std::string MakeNextUpText(RaceDisplaySource& source);
    // The display mode of the current round for a phase: 0 stopped, 1 racing, 2 finishing, 3 finished.
    uint8_t GetMode(uint8_t phase);

private:
    void RequestNextUpText();
    void DrawRow(const std::vector<DriverRaceData>& cars, size_t r);

    std::shared_ptr<RaceDisplaySource> m_source;
    GuiPoster m_guiPoster;
    uint8_t m_state = 0;
    uint8_t m_race = cNoRace;
    LiveRaceParameters m_parameters;
    int32_t m_seconds = 0;
    uint8_t m_highlightedCar = cNoCar;
    uint32_t m_highlightedTransponder = 0;
    char m_nextUp[cNextUpSize] = {};
};
