#pragma once
// The calls that the model, the records and the timing reach upward into the results output
// and the results-broadcast manager. Each is a small interface with an install/get pair: the
// results-output and broadcast subsystems install the real ones at start-up, tests install
// recording fakes. Nothing installed means nothing is written: an output answers false, the
// broadcast counts as not connected.
#include <cstdint>
#include <memory>
#include <vector>

struct OutputDestination;
struct PrintableChampTable;
class CPersonalBestResultList;

// The results output's printed, file and in-memory tables of the club records.
class IRecordsResultsOutput
{
public:
    virtual ~IRecordsResultsOutput() = default;
    // The championship's standings, one table per entry in list order; the success flag.
    virtual bool OutputChampionship(const OutputDestination& destination,
                                    const std::vector<PrintableChampTable>& tables, uint8_t roundsToCount,
                                    uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak) = 0;
    // "Personal Best Times": one table per list; the success flag.
    virtual bool OutputPersonalBests(const OutputDestination& destination,
                                     const std::vector<CPersonalBestResultList>& lists) = 0;
};

// The results-broadcast manager as the records use it.
class IRecordsBroadcast
{
public:
    virtual ~IRecordsBroadcast() = default;
    // A login token is held and the loaded meeting has a service meeting code.
    virtual bool IsConnected() = 0;
    // Raises VantorException when the meeting is not being broadcast.
    virtual void SendChampionship(const std::vector<PrintableChampTable>& tables, bool formulas) = 0;
    virtual void SendPersonalBests(const std::vector<CPersonalBestResultList>& lists) = 0;
};

// The outputs the race timer asks for when a race and a round have ended. Neither raises: a
// failed print or broadcast must not stop the race.
class IRaceResultsPublishing
{
public:
    virtual ~IRaceResultsPublishing() = default;
    // round is the round within its type.
    virtual void AutoPrintRaceResult(uint8_t roundType, uint8_t race, uint8_t round) = 0;
    virtual void AutoOutputRoundResults(uint8_t roundType, uint8_t round) = 0;
};

// The results-broadcast manager as the Meeting screen's Live Results group uses it.
class IMeetingBroadcast
{
public:
    virtual ~IMeetingBroadcast() = default;
    virtual bool IsConnected() = 0;
    // Signs in when needed, creates the loaded meeting on the service when it has no meeting
    // code yet and starts broadcasting; raises the family's exceptions.
    virtual void ConnectMeeting() = 0;
    // Signs out of the results service.
    virtual void Disconnect() = 0;
};

// Installing replaces the previous one; null uninstalls. The getters return a shared reference,
// so a call in progress keeps its service alive while another thread installs a new one.
void SetRecordsResultsOutput(std::shared_ptr<IRecordsResultsOutput> output);
std::shared_ptr<IRecordsResultsOutput> GetRecordsResultsOutput();
void SetRecordsBroadcast(std::shared_ptr<IRecordsBroadcast> broadcast);
std::shared_ptr<IRecordsBroadcast> GetRecordsBroadcast();
void SetRaceResultsPublishing(std::shared_ptr<IRaceResultsPublishing> publishing);
std::shared_ptr<IRaceResultsPublishing> GetRaceResultsPublishing();

// The spectator display as the Settings screen drives it; the display subsystem installs it.
// Nothing installed: no race or practice can run, so opening and closing do nothing, and the
// test page raises code 50 ("Could not open the spectator display.").
class ISpectatorDisplay
{
public:
    virtual ~ISpectatorDisplay() = default;
    // Opens the running race's display on the device, else the running practice's; nothing
    // when neither runs.
    virtual void OpenOnDevice(const char* deviceName) = 0;
    // Closes the race's and the practice's display.
    virtual void CloseDisplays() = 0;
    // The test page.
    virtual void ShowTest() = 0;
};
void SetSpectatorDisplay(std::shared_ptr<ISpectatorDisplay> display);
std::shared_ptr<ISpectatorDisplay> GetSpectatorDisplay();
void SetMeetingBroadcast(std::shared_ptr<IMeetingBroadcast> broadcast);
std::shared_ptr<IMeetingBroadcast> GetMeetingBroadcast();

// The results output's printed practice tables.
class DriverPracticeData;
class IPracticeResultsOutput
{
public:
    virtual ~IPracticeResultsOutput() = default;
    // The table in its order; the success flag.
    virtual bool OutputPracticeSession(const OutputDestination& destination,
                                       const std::vector<DriverPracticeData>& drivers) = 0;
    // One driver's lap times; the success flag.
    virtual bool OutputPracticeDriver(const OutputDestination& destination, const DriverPracticeData& driver) = 0;
};
void SetPracticeResultsOutput(std::shared_ptr<IPracticeResultsOutput> output);
std::shared_ptr<IPracticeResultsOutput> GetPracticeResultsOutput();
