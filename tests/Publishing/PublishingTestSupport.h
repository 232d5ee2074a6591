/*
 * Tests publish through the fixture's output or publisher, then compare plain strings: tables read
 * back from the memory output, events in the print log, or calls kept by the broadcast recorder.
 * The printers share one log, which both records their events and steers their answers, so a test
 * sets its fields before publishing. The output, publisher and broadcast recorder live in the
 * fixture, while the printer factory and broadcast hooks are set through free functions and must
 * be cleared before the fixture goes.
 */
#pragma once
// A printer that records what the results output writes, a recording broadcast output, and a
// fresh meeting with every print setting off.
#include "Foundation/KVTException.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "Platform/PrinterInfo.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/MemoryOutput.h"
#include "ResultsOutput/PrinterFactory.h"
#include "ResultsOutput/ResultsOutput.h"
#include "support/FreshMeeting.h"
#include "support/TimedResult.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Shared by the printers a factory makes; guarded, as jobs of two threads write to it.
struct PrintLog
{
    // Guards events, starts and otherReady. The printers read fieldsPerLine, linesRemaining,
    // failStart and noPrinter without it, so set those before a second thread prints.
    std::mutex mutex;
    std::vector<std::string> events;
    int fieldsPerLine = 15;
    // A fixed answer that does not shrink as rows are logged; a test lowers it to make the page
    // look full.
    int linesRemaining = 500;
    bool failStart = false;
    bool noPrinter = false; // the job start finds no printer chosen
    // With holdFirstJob the first job, once started, waits for otherReady (another thread about
    // to publish), then gives that thread a bounded chance to start a job of its own inside it.
    bool holdFirstJob = false;
    // Stays true once set, so a call to SetOtherReady before the first job starts is not lost.
    bool otherReady = false;
    int starts = 0;
    std::condition_variable changed;

    void SetOtherReady()
    {
        // The flag changes under the lock, so a job between testing it and going to sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex);
        otherReady = true;
        changed.notify_all();
    }
    void OnStart()
    {
        // Must be a unique_lock: the waits below release the mutex, which lets the other thread
        // log events and raise starts meanwhile.
        std::unique_lock<std::mutex> lock(mutex);
        ++starts;
        changed.notify_all();
        // Only the job that makes starts 1 is held. If the other thread's job gets in, starts
        // becomes 2 and the second wait ends at once; if jobs are kept apart, it runs out after
        // 300 ms. Neither outcome is checked here: the order of the events shows which happened.
        if (holdFirstJob && starts == 1) {
            changed.wait_for(lock, std::chrono::seconds(5), [this] { return otherReady; });
            changed.wait_for(lock, std::chrono::milliseconds(300), [this] { return starts > 1; });
        }
    }

    void Add(std::string event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }
    // Returns a copy, so a test can search it while another thread still logs.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    size_t Count(const std::string& event)
    {
        // Events takes the mutex itself, so it must not be held here. The match is on the whole
        // string: "text Foo" is found, "Foo" alone is not.
        auto all = Events();
        return static_cast<size_t>(std::count(all.begin(), all.end(), event));
    }
    bool Has(const std::string& event) { return Count(event) != 0; }
};

// Cells are gathered in m_row and logged as one event when the row ends, so a test compares a
// whole line, such as "row:|1|20.00".
class RecordingPrinter : public DCOutput
{
public:
    explicit RecordingPrinter(std::shared_ptr<PrintLog> log) : m_log(std::move(log)) {}
    bool StartJob(const HeadingLines& headings, const std::vector<const char*>*, const char*, uint16_t copies,
                  uint8_t) override
    {
        // A refused start leaves no event at all, and it wins over noPrinter when both are set.
        if (m_log->failStart)
            return false;
        if (m_log->noPrinter)
            throw CustomException(cNoPrinterCode, cNoPrinterText);
        m_log->Add("job copies=" + std::to_string(copies));
        // Called after the job event and before the headings, so a second job that starts during
        // the hold shows its events between the two.
        m_log->OnStart();
        for (int i = 0; i < cHeadingLineCount; ++i)
            m_log->Add("heading" + std::to_string(i) + "=" + headings[i]);
        return true;
    }
    bool EndJob() override
    {
        m_log->Add("end");
        return true;
    }
    bool NewPage() override
    {
        m_log->Add("page");
        return true;
    }
    void WriteNotes(const std::vector<ResultOutputNote>&) override {}
    void StartTable(int rows, const char* title, const char*) override
    {
        // A null title is logged as empty, which leaves a trailing space: "table 3 ".
        m_log->Add("table " + std::to_string(rows) + " " + (title ? title : ""));
    }
    void EndTable() override { m_log->Add("endtable"); }
    void StartLapTimesTable() override { m_log->Add("laptimes"); }
    void EndLapTimesTable() override { m_log->Add("endlaptimes"); }
    void StartHeaderRow() override { m_row = "header:"; }
    void EndHeaderRow(uint8_t) override { m_log->Add(m_row); }
    void StartRow(int16_t) override { m_row = "row:"; }
    void EndRow(uint8_t) override { m_log->Add(m_row); }
    bool WriteCell(uint8_t, const char* text, bool, bool greyed, bool underline) override
    {
        // Marks stand before the text, grey first: a greyed and underlined 5 becomes "|~_5". The
        // text must not be null, as it is appended as a C string.
        m_row += std::string("|") + (greyed ? "~" : "") + (underline ? "_" : "") + text;
        return true;
    }
    bool WriteText(const char* text, uint8_t, bool, uint8_t, uint8_t, bool) override
    {
        m_log->Add(std::string("text ") + text);
        return true;
    }
    bool StartGraph(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, const char*,
                    const char*) override
    {
        m_log->Add("graph");
        return true;
    }
    void EndGraph() override {}
    void DrawGraphLine(const GraphLine&) override {}
    int GetFieldsPerLine(uint8_t) override { return m_log->fieldsPerLine; }
    int GetLinesRemaining() override { return m_log->linesRemaining; }

private:
    std::shared_ptr<PrintLog> m_log;
    std::string m_row;
};

// Records every call made on the broadcast side, by operation and first list title.
class RecordingBroadcast : public IResultsOutput, public IBroadcastConnection
{
public:
    std::vector<std::string> calls;
    // A test clears this to act as a lost connection; ConnectMeeting sets it again.
    bool connected = true;

    bool IsConnected() override { return connected; }
    void ConnectMeeting() override { connected = true; }
    void OutputRaceListing(const OutputDestination& d, const DriverLists&, const std::vector<ResultOutputNote>&,
                           uint8_t) override
    {
        // The empty detail still follows a space, so the recorded call is "listing " with the
        // space at its end.
        Record("listing", d, "");
    }
    void OutputPracticeOverall(const OutputDestination& d, const DriverLists& lists, uint8_t, bool) override
    {
        Record("practice", d, Titles(lists));
    }
    void OutputQualifyingOverall(const OutputDestination& d, const DriverLists& lists, uint8_t, bool) override
    {
        Record("qualifying", d, Titles(lists));
    }
    void OutputFinalsOverall(const OutputDestination& d, const DriverLists& lists, uint8_t, bool) override
    {
        Record("finalsoverall", d, Titles(lists));
    }
    bool OutputFinalsResults(const OutputDestination& d, const RaceDriverLists& lists) override
    {
        std::string titles;
        for (auto* list : lists)
            titles += std::string(list->GetTitle()) + ";";
        Record("finalsresults", d, titles);
        return true;
    }
    bool OutputRaceResult(const OutputDestination& d, const DriverList&, uint8_t race, uint8_t round, uint8_t chart,
                          bool, bool, const DriverList* finalList) override
    {
        // Race 2 of round 1 with chart 0 is recorded as "race 2/1 chart=0", with " extra" added
        // when a final list is passed.
        Record("race", d,
               std::to_string(race) + "/" + std::to_string(round) + " chart=" + std::to_string(chart) +
                   (finalList ? " extra" : ""));
        return true;
    }

private:
    static std::string Titles(const DriverLists& lists)
    {
        std::string titles;
        // Each title is closed by a semicolon, the last one too, so two lists give "A;B;".
        for (auto* list : lists)
            titles += std::string(list->GetTitle()) + ";";
        return titles;
    }
    void Record(const std::string& what, const OutputDestination& d, const std::string& detail)
    {
        // A destination of another type adds "!notbroadcast" to the operation, so an exact
        // comparison fails. Unlike the print log, calls has no lock: one thread at a time may
        // publish here.
        calls.push_back(what + (d.outputType == eBroadcastOutput ? "" : "!notbroadcast") + " " + detail);
    }
};

class PublishingTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the changes below and the base tear-down after the clean-up,
        // so this fixture's changes nest inside the base's.
        FreshMeetingTest::SetUp();
        Settings& settings = Settings::Get();
        settings.SetPrintArchiveNumbers(0);
        settings.SetPrintFormulas(0);
        settings.SetPrintCarMakes(0);
        settings.SetPrintMemberTypes(0);
        settings.SetPrintAssociationNumbers(0);
        settings.SetPrintPaid(0);
        settings.SetPrintNoLapTimes(50);
        settings.SetLapCntToAveForBestNLaps(3);
        settings.SetPrintLapTimes(0);
        settings.SetHeatsPrintCopies(1);
        settings.SetFinalsPrintCopies(1);
        settings.SetOverallPrintCopies(1);
        settings.SetQualifyingGraphType(0);
        settings.SetFinalsGraphType(0);
        // Personal transponders off: the "Tr No" column stays out of the listings.
        m_savedLapCounter = settings.GetLapCounterType();
        settings.SetLapCounterType(1);
        meeting.SetDescription("Club Meeting");
        meeting.SetDate("01/02/2026");
        // The lambda holds its own shared pointer to the log, so the factory and its printers do
        // not depend on the fixture's member.
        SetPrinterFactory([log = log] { return std::make_unique<RecordingPrinter>(log); });
    }

    void TearDown() override
    {
        // The hooks go first: the broadcast pointers refer to a member of this fixture without
        // owning it, and would dangle once the test object is destroyed.
        SetPrinterFactory(nullptr);
        SetBroadcastResultsOutput(nullptr);
        SetBroadcastConnection(nullptr);
        Settings::Get().SetLapCounterType(m_savedLapCounter);
        FreshMeetingTest::TearDown();
    }

    void InstallBroadcast()
    {
        // Sharing ownership with an empty pointer gives a shared_ptr that points at the member but
        // never deletes it. Both hooks get the same recorder, so connection state and calls stay
        // together.
        SetBroadcastResultsOutput(std::shared_ptr<IResultsOutput>(std::shared_ptr<IResultsOutput>(), &broadcast));
        SetBroadcastConnection(
            std::shared_ptr<IBroadcastConnection>(std::shared_ptr<IBroadcastConnection>(), &broadcast));
    }

    // The tables of the last memory job: per table, its header then its rows, cells joined by '|'.
    std::vector<std::vector<std::string>> MemoryTables()
    {
        std::vector<std::vector<std::string>> tables;
        for (const MemoryOutputList& list : output.GetMemoryOutput().GetLists()) {
            std::vector<std::string> lines;
            std::string header;
            // The bar depends on the text so far, so an empty first column name would get no bar
            // after it. The rows below go by index and keep a bar for an empty cell, as in
            // "2|Second||0.00".
            for (const auto& field : list.fields)
                header += (header.empty() ? "" : "|") + field.name;
            lines.push_back(header);
            for (const auto& row : list.rows) {
                std::string line;
                for (size_t i = 0; i < row.cells.size(); ++i)
                    line += (i ? "|" : "") + std::string(row.cells[i].greyed ? "~" : "") + row.cells[i].text;
                lines.push_back(line);
            }
            tables.push_back(lines);
        }
        return tables;
    }

    const OutputDestination memory{eMemoryOutput, nullptr, 1};
    const OutputDestination printer{ePrinterOutput, nullptr, 1};
    std::shared_ptr<PrintLog> log = std::make_shared<PrintLog>();
    // Must stay declared before publisher, which is built from it: members are constructed in this
    // order and destroyed in reverse.
    ResultsOutput output{GetMeeting(), GetArchive()};
    MeetingPublisher publisher{GetMeeting(), output};
    RecordingBroadcast broadcast;

private:
    uint8_t m_savedLapCounter = 0;
};
