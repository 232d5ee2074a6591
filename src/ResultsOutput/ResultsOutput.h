#pragma once
// Turns the meeting's listings and results, the club records and practice data into output on
// a writer chosen by the destination: the printer, an HTML or CSV file, or in-memory tables.
// Each operation selects the writer, opens one job headed by up to four lines, writes its
// tables through the shared driver table and closes the job.
//
// Threads: what reads the meeting or the archive publishes on the GUI thread, their owner, the
// end-of-race outputs included. Jobs are serialised all the same: a job waits (bounded) until one
// running on another thread has ended, so two jobs never interleave on the shared writers.
#include "Foundation/Bitmap.h"
#include "ResultsOutput/BasicOutput.h"
#include "ResultsOutput/IResultsOutput.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class Archive;
class ArchiveMember;
class CPersonalBestResultList;
class CSVOutput;
class CellText;
class DCOutput;
class Driver;
class DriverPracticeData;
class DriversPoints;
class HTMLOutput;
class Meeting;
class MemoryOutput;
class RaceResult;
class UnknownResult;
struct PrintableChampTable;

// One table for the shared driver table.
struct ListPrintOptions
{
    PrintFieldList fields;
    uint8_t firstRound = 255;
    uint8_t lastRound = 255; // 255: no round, positions are plain row numbers
    std::string title;
    std::string subTitle;
    uint8_t rule = 0; // a rule under the header row and under each row
    // Cars are the drivers' heat slots: a heat listed after the finals sort, when their car
    // numbers are those of the finals.
    bool heatSlots = false;
};

// A section of the web export: the page's file name (relative to the index) and its link text.
struct CWebResultIndexFileEntry
{
    std::string title;
    std::string fileName;
};

class ResultsOutput : public IResultsOutput
{
public:
    // How long a job waits for the job of another thread before it gives up with code 47.
    static constexpr uint32_t cJobWaitMs = 120000;

    // Holds the output for one publishing step of this thread: building the lists (which sorts
    // the meeting's drivers and leaves tie marks and overall results on them) and writing them.
    // Another thread's step waits (bounded; code 47 when it gives up). A thread may nest them.
    class Session
    {
    public:
        explicit Session(ResultsOutput& output);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

    private:
        ResultsOutput& m_output;
    };

    ResultsOutput(Meeting& meeting, Archive& archive);
    ~ResultsOutput() override;
    ResultsOutput(const ResultsOutput&) = delete;
    ResultsOutput& operator=(const ResultsOutput&) = delete;

    // ---- The publishing interface ------------------------------------------------------------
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

    // ---- Further operations: each answers whether the job was completed ----------------------
    bool OutputScrutineeringList(const OutputDestination& destination, const DriverLists& lists, uint8_t roundType,
                                 uint8_t rounds);
    bool OutputDriverList(const OutputDestination& destination, const std::vector<Driver*>& drivers,
                          const PrintFieldList& extraFields);
    bool OutputArchiveMembers(const OutputDestination& destination, const std::vector<ArchiveMember*>& members);
    bool OutputArchiveDriverList(const OutputDestination& destination, const std::vector<ArchiveMember*>& members);
    bool OutputFinalStandings(const OutputDestination& destination, const DriverList& list, uint8_t lastRound,
                              bool tieBreak);
    // The lap-times flag also starts each race on a new page. With unrunAsRaceList a race that
    // has no results in its round is written as its race list, not as a result of level drivers.
    bool OutputRaceResults(const OutputDestination& destination, const RaceDriverLists& lists, bool lapTimes,
                           uint8_t lapChartKind, bool unrunAsRaceList = false);
    bool OutputUnregisteredTransponders(const OutputDestination& destination, uint8_t race, uint8_t round,
                                        const std::vector<UnknownResult*>& results, bool rule);
    bool OutputPracticeSession(const OutputDestination& destination, const std::vector<DriverPracticeData>& drivers);
    bool OutputPracticeDriver(const OutputDestination& destination, const DriverPracticeData& driver);
    bool OutputChampionship(const OutputDestination& destination, const std::vector<PrintableChampTable>& tables,
                            uint8_t roundsToCount, uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak);
    bool OutputPersonalBests(const OutputDestination& destination, const std::vector<CPersonalBestResultList>& lists);
    // The index page of a web export, through the HTML writer whatever was selected before.
    bool OutputWebIndex(const char* fileName, const std::vector<CWebResultIndexFileEntry>& entries);

    // The writer the last selection made current; null before the first.
    BasicOutput* GetCurrentOutput() const { return m_current; }
    MemoryOutput& GetMemoryOutput() { return *m_memory; }

private:
    class JobGate;
    struct Job;
    struct PositionState;

    // Makes the writer of that type current; type 5 VantorException, others but 0, 2, 3, 4
    // code 47.
    void SelectOutput(uint8_t outputType);
    void ClearHeadings();
    void SetHeading(int line, const char* text);
    void SetMeetingTitleHeading();
    // The meeting title, then the race's title and class name.
    void SetRaceHeadings(uint8_t race, uint8_t round);
    bool StartJob(const OutputDestination& destination, const std::vector<const char*>* listTitles);
    void AddSettingsColumns(PrintFieldList& fields, bool paid, bool transponder) const;

    void WriteDriverTable(const std::vector<Driver*>& drivers, const ListPrintOptions& options, uint8_t mode);
    static constexpr size_t cRowsAhead = 4;
    void PrefetchRow(const Driver* driver, uint8_t lastRound) const;
    static void PrefetchDriver(const Driver* driver);
    void WriteHeaderCell(uint8_t field, const ListPrintOptions& options, bool underline);
    void WriteHeaderRow(const ListPrintOptions& options);
    // fields: the options' fields in print order.
    void WriteDriverRow(const Driver* driver, int position, bool tied, const ListPrintOptions& options,
                        const std::vector<uint8_t>& fields);
    bool WriteResultCell(uint8_t field, const Driver& driver, const ListPrintOptions& options, const RaceResult* chosen,
                         uint32_t bestLap, uint32_t bestN, const CellText* tieBreak);
    bool WriteMemberCell(uint8_t field, const ArchiveMember& member);
    bool WriteRowNumberCell(uint8_t field, int position, bool tied);
    void Cell(uint8_t field, const char* text, bool greyed = false);
    void Cell(uint8_t field, const std::string& text, bool greyed = false) { Cell(field, text.c_str(), greyed); }
    void Cell(uint8_t field, const CellText& text, bool greyed = false);
    std::string RoundLabels(uint8_t field, const ListPrintOptions& options, std::vector<std::string>& labels);
    // The driver's best round by laps and time from first to last, as Driver::GetBestRoundNo
    // has it; carried on from the range of the page before where that one ends earlier.
    uint8_t GetBestRound(const Driver& driver, uint8_t first, uint8_t last);

    void WriteRaceResultBody(const DriverList& list, uint8_t race, uint8_t round, uint8_t lapChartKind, bool lapTimes,
                             bool improvements, const DriverList* finalList);
    void WriteLapTimesTable(const DriverList& list, uint8_t race, uint8_t round, uint8_t rule);
    void WriteLapChart(uint8_t kind, uint8_t race, uint8_t round);
    bool IsHeatRoundTypeOf(uint8_t overallRound) const;
    void WriteOverallStandings(const OutputDestination& destination, const DriverLists& lists, uint8_t kind,
                               uint8_t firstRound, uint8_t lastRound, uint8_t resultsType, bool tieBreak);
    DriverList RankFinalList(const DriverList& list, uint8_t lastRound);
    void WriteFinalStandingsTable(const DriverList& ranked, uint8_t lastRound, bool tieBreak);
    void WriteMemberTable(const std::vector<ArchiveMember*>& members, const ListPrintOptions& options);
    void WritePracticeTable(const std::vector<const DriverPracticeData*>& entries, const ListPrintOptions& options);
    void WritePracticeLapTimes(const DriverPracticeData& entry);
    void WriteChampTable(const PrintableChampTable& table, const ListPrintOptions& options, uint8_t roundsToCount,
                         uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak);
    bool RunRaceResults(const OutputDestination& destination, const RaceDriverLists& lists, bool lapTimes,
                        uint8_t lapChartKind, bool unrunAsRaceList);
    // A race's drivers under its title, by car number with the free numbers shown.
    void WriteRaceListTable(const DriverList& list, bool heatSlots = false);

    Meeting& m_meeting;
    Archive& m_archive;
    std::unique_ptr<DCOutput> m_printer;
    std::unique_ptr<HTMLOutput> m_html;
    std::unique_ptr<CSVOutput> m_csv;
    std::unique_ptr<MemoryOutput> m_memory;
    BasicOutput* m_current = nullptr;
    HeadingLines m_headings = {};
    std::unique_ptr<JobGate> m_gate;
    // Per driver, the best round of the last range asked for, while the driver's results stay
    // as they were (the latest stamp of its results). Placed by member number, so that the
    // entries of a meeting's drivers lie together: a lookup costs no cache miss of its own.
    struct KeptBestRound
    {
        const Driver* driver = nullptr;
        uint64_t stamp = 0;
        uint64_t bestKey = 0; // so the best round's result is not read again
        uint8_t first = 0;
        uint8_t last = 0;
        uint8_t best = 0;
    };
    std::vector<KeptBestRound> m_bestRounds;
};
