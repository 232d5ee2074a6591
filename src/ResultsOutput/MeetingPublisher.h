#pragma once
// What the meeting publishes and how: which drivers, in which lists and order, under which
// titles and for which round, handed to a results output chosen by the destination. Mirrored
// outputs write to the destination and, while the meeting is being broadcast, the same content
// to the broadcast output. The automatic outputs at the end of a race and the re-broadcast after
// a correction swallow every error of the program's family, so the race goes on; a failed print
// is told in the main window's status line.
//
// Threads: only the GUI thread, which owns the meeting read here: the automatic outputs run there
// with the rest of a race's end, and the re-broadcast with the correction that asks for it. Each
// step holds a session of the results output, so the lists ranked are not re-ranked by another
// step before they are written.
#include "Foundation/Bitmap.h"
#include "ResultsOutput/IResultsOutput.h"

#include <cstdint>
#include <memory>
#include <string>

class Meeting;
class ResultsOutput;

class MeetingPublisher
{
public:
    MeetingPublisher(Meeting& meeting, ResultsOutput& output);

    // ---- Mirrored outputs --------------------------------------------------------------------
    void OutputRaceListings(const OutputDestination& destination);
    void OutputPracticeRoundResults(const OutputDestination& destination, uint8_t round);
    void OutputQualifyingRoundResults(const OutputDestination& destination, uint8_t round);
    void OutputFinalOverallResults(const OutputDestination& destination);
    void OutputFinalLegResults(const OutputDestination& destination, uint8_t leg);
    void OutputPracticeHeat(const OutputDestination& destination, uint8_t race, uint8_t round, bool lapTimes);
    void OutputQualifyingHeat(const OutputDestination& destination, uint8_t race, uint8_t round, bool lapTimes,
                              bool lapChart);
    void OutputFinal(const OutputDestination& destination, uint8_t race, uint8_t leg, bool lapTimes, bool lapChart);

    // ---- Outputs on the results output only (a broadcast destination is refused there) -------
    bool OutputScrutineeringList(const OutputDestination& destination);
    bool OutputAlphabeticalDriverList(const OutputDestination& destination, const PrintFieldList& fields);
    bool OutputFinalRaceOverall(const OutputDestination& destination, uint8_t race, uint8_t leg);
    // The page-break flag also asks for lap times (the Results screen's "lap times" box).
    bool OutputAllPracticeHeats(const OutputDestination& destination, bool pageBreaks);
    bool OutputAllQualifyingHeats(const OutputDestination& destination, bool pageBreaks, bool lapChart);
    bool OutputAllFinals(const OutputDestination& destination, bool pageBreaks, bool lapChart);
    // True when the race has no unknown transponders.
    bool OutputUnknownTransponders(const OutputDestination& destination, uint8_t race, uint8_t overallRound,
                                   bool lapTimes);

    // ---- Automatic, re-broadcast, broadcast-all and web export -------------------------------
    void AutoPrintRaceResult(uint8_t roundType, uint8_t race, uint8_t round);
    void AutoOutputRoundResults(uint8_t roundType, uint8_t round);
    void RebroadcastResults(uint8_t overallRound, uint8_t race);
    // Code 28 while a race runs; connects the meeting first when it is not being broadcast.
    void BroadcastAllResults();
    // False when an all-races section failed: the export stops there and writes no index.
    bool SaveWebResults(const char* indexFileName, bool classTables, bool formulaTables);

    // ---- The content, on a given output --------------------------------------------------------
    void WriteRaceListings(IResultsOutput& output, const OutputDestination& destination);
    // mode: 0 every list, 1 incomplete ones marked " (Incomplete)", 2 incomplete ones left out.
    void WritePracticeRoundResults(IResultsOutput& output, const OutputDestination& destination, uint8_t round,
                                   uint8_t mode);
    void WriteQualifyingRoundResults(IResultsOutput& output, const OutputDestination& destination, uint8_t round,
                                     uint8_t mode);
    void WriteFinalOverallResults(IResultsOutput& output, const OutputDestination& destination, bool onlyRun);
    void WriteFinalLegResults(IResultsOutput& output, const OutputDestination& destination, uint8_t leg);
    void WritePracticeHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t race, uint8_t round,
                           bool lapTimes);
    void WriteQualifyingHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t race, uint8_t round,
                             bool lapTimes, bool lapChart);
    void WriteFinal(IResultsOutput& output, const OutputDestination& destination, uint8_t race, uint8_t leg,
                    bool lapTimes, bool lapChart);
    void WriteRaceResult(IResultsOutput& output, uint8_t outputType, uint8_t copies, uint8_t roundType, uint8_t race,
                         uint8_t round);
    void WriteRoundResults(IResultsOutput& output, uint8_t outputType, uint8_t copies, uint8_t roundType, uint8_t round,
                           bool onlyWhenComplete);

private:
    template <typename Write> void Mirrored(const OutputDestination& destination, Write write);
    std::shared_ptr<IResultsOutput> OutputFor(uint8_t outputType);
    void TestLoaded() const;
    bool ShowOverall(uint8_t roundType, const std::vector<DriverList>& lists) const;
    DriverList FinalList(uint8_t race, uint8_t leg);
    void SortedRaceDrivers(uint8_t resultType, uint8_t race, uint8_t round, std::vector<Driver*>& drivers);
    void TitleRaceList(DriverListForRace& list);
    // The current round's race lists (code for no races) and pointers into them.
    void GetRaceListing(std::vector<DriverListForRace>& lists, DriverLists& pointers);
    // Practice or qualifying only: the two differ in their limits, result type and lap chart.
    void WriteHeatRoundResults(IResultsOutput& output, const OutputDestination& destination, uint8_t roundType,
                               uint8_t round, uint8_t mode);
    void WriteHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t roundType, uint8_t race,
                   uint8_t round, bool lapTimes, bool lapChart);
    // With unrunAsRaceList a race without results in a round is listed by car number, as its race
    // list, rather than ranked as a result in which every driver is level.
    bool WriteAllRaces(const OutputDestination& destination, uint8_t roundType, uint8_t resultType, bool lapTimes,
                       uint8_t chart, bool unrunAsRaceList = false);
    bool WriteAllPracticeHeats(const OutputDestination& destination, bool pageBreaks, bool unrunAsRaceList);
    bool WriteAllQualifyingHeats(const OutputDestination& destination, bool pageBreaks, bool lapChart,
                                 bool unrunAsRaceList);
    bool WriteAllFinals(const OutputDestination& destination, bool pageBreaks, bool lapChart, bool unrunAsRaceList);

    Meeting& m_meeting;
    ResultsOutput& m_output;
};

// The program's publisher over the program's meeting and results output, built on first use.
MeetingPublisher& GetMeetingPublisher();
// Connects the model, the archive and the club records to the results output: the archive's
// member lists, the re-broadcast after a correction, the automatic outputs of the race timer and
// the championship and personal-best tables.
void InstallResultsPublishing();
