#pragma once
// The publishing interface the meeting writes its results through: the program's results
// output for the printer, HTML and CSV files and in-memory tables, the broadcast output for the
// results service. Each operation takes the destination first.
#include "Foundation/OutputDestination.h"
#include "Model/DriverList.h"
#include "Model/ResultOutputNote.h"

#include <cstdint>
#include <memory>
#include <vector>

// Sections handed to an output are only read, and only for the call.
using DriverLists = std::vector<const DriverList*>;
using RaceDriverLists = std::vector<const DriverListForRace*>;

template <typename T> std::vector<const T*> MakeListPointers(const std::vector<T>& lists)
{
    std::vector<const T*> pointers;
    pointers.reserve(lists.size());
    for (const T& list : lists)
        pointers.push_back(&list);
    return pointers;
}

// Lap-chart kinds of a race result; 0 draws none.
constexpr uint8_t cNoLapChart = 0;

class IResultsOutput
{
public:
    virtual ~IResultsOutput() = default;

    // One table per race; the notes are those of the round type.
    virtual void OutputRaceListing(const OutputDestination& destination, const DriverLists& lists,
                                   const std::vector<ResultOutputNote>& notes, uint8_t roundType) = 0;
    // Standings after an overall round; tieBreak adds the overall-result column.
    virtual void OutputPracticeOverall(const OutputDestination& destination, const DriverLists& lists,
                                       uint8_t lastRound, bool tieBreak) = 0;
    virtual void OutputQualifyingOverall(const OutputDestination& destination, const DriverLists& lists,
                                         uint8_t lastRound, bool tieBreak) = 0;
    // One list per final, after the leg of that overall round.
    virtual void OutputFinalsOverall(const OutputDestination& destination, const DriverLists& lists, uint8_t lastRound,
                                     bool tieBreak) = 0;
    virtual bool OutputFinalsResults(const OutputDestination& destination, const RaceDriverLists& lists) = 0;
    // finalList (may be null) follows the race under its own title.
    virtual bool OutputRaceResult(const OutputDestination& destination, const DriverList& list, uint8_t race,
                                  uint8_t round, uint8_t lapChartKind, bool lapTimes, bool improvements,
                                  const DriverList* finalList) = 0;
};

// The results-service side: whether the loaded meeting is being broadcast, and connecting it.
class IBroadcastConnection
{
public:
    virtual ~IBroadcastConnection() = default;
    virtual bool IsConnected() = 0;
    // Raises VantorException with the service's message when it cannot connect.
    virtual void ConnectMeeting() = 0;
};

class ResultsOutput;

// Types 0, 2, 3 and 4: the program's results output; 5: the installed broadcast output;
// anything else, or 5 with none installed, KVTException code 47. The reference keeps a broadcast
// output alive while another thread installs a new one.
std::shared_ptr<IResultsOutput> GetResultsOutput(uint8_t outputType);
// The program's results output, built on first use over the program's meeting and archive.
ResultsOutput& GetProgramResultsOutput();

// Installed by the broadcast manager; null uninstalls. Callers keep the reference they got.
void SetBroadcastResultsOutput(std::shared_ptr<IResultsOutput> output);
std::shared_ptr<IResultsOutput> GetBroadcastResultsOutput();
void SetBroadcastConnection(std::shared_ptr<IBroadcastConnection> connection);
std::shared_ptr<IBroadcastConnection> GetBroadcastConnection();
// An installed connection that answers connected.
bool IsMeetingBroadcast();
