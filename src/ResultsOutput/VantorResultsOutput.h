#pragma once
// The results broadcast as one more results output (type 5): each publishing operation is handed
// to the broadcast manager, whatever destination it names. The manager also fills the upward
// seams the model, the records and the screens call through.
//
// Threads: the operations run on the GUI thread, which owns the meeting they publish.
#include "ResultsOutput/IResultsOutput.h"

#include <functional>
#include <memory>

class IRaceBroadcastSink;
class VantorManager;

class VantorResultsOutput : public IResultsOutput
{
public:
    explicit VantorResultsOutput(VantorManager& manager) : m_manager(manager) {}

    void OutputRaceListing(const OutputDestination& destination, const DriverLists& lists,
                           const std::vector<ResultOutputNote>& notes, uint8_t roundType) override;
    void OutputPracticeOverall(const OutputDestination& destination, const DriverLists& lists, uint8_t lastRound,
                               bool tieBreak) override;
    void OutputQualifyingOverall(const OutputDestination& destination, const DriverLists& lists, uint8_t lastRound,
                                 bool tieBreak) override;
    void OutputFinalsOverall(const OutputDestination& destination, const DriverLists& lists, uint8_t lastRound,
                             bool tieBreak) override;
    bool OutputFinalsResults(const OutputDestination& destination, const RaceDriverLists& lists) override;
    bool OutputRaceResult(const OutputDestination& destination, const DriverList& list, uint8_t race, uint8_t round,
                          uint8_t lapChartKind, bool lapTimes, bool improvements, const DriverList* finalList) override;

private:
    VantorManager& m_manager;
};

// Installs the manager as the broadcast output (type 5), the broadcast connection of the results
// output, and the broadcast seams of the records and the Meeting screen; null uninstalls them all.
void InstallVantorBroadcast(VantorManager* manager);

// The question whether to broadcast the meeting at all, passed to ConnectIfPossible: asked until
// it is answered No once; after that it answers No without asking for the rest of the run.
bool AskBroadcastMeeting();
void ResetAskBroadcastMeetingForTesting();

// Runs work on the GUI thread without waiting for it.
using BroadcastPoster = std::function<void(std::function<void()>)>;

// The manager as the display manager's broadcast sink: the worker reads the standings and the
// manager's part, which reads the meeting, runs where toGui puts it (the program's GUI-thread
// queue; on the calling thread while there is none). An event the manager refuses is traced and
// goes no further: the race and the other sinks go on.
std::shared_ptr<IRaceBroadcastSink> MakeVantorBroadcastSink(VantorManager& manager);
std::shared_ptr<IRaceBroadcastSink> MakeVantorBroadcastSink(VantorManager& manager, BroadcastPoster toGui);
