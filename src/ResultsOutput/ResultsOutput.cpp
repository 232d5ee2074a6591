/*
 * Turns ranked driver lists into tables on a printer, an HTML or CSV file, or memory. SelectOutput
 * points m_current at one of these, the heading setters fill m_headings, StartJob hands them over,
 * and WriteDriverTable writes a heading row and the drivers' rows. An output must therefore be
 * selected before a job is started or a cell written. Each cell's field is offered to the result
 * figures, then to the archive member's details, then to the row's own number, and the first that
 * knows it writes it. Best rounds are kept between tables, so a longer range continues an earlier
 * scan.
 */
#include "ResultsOutput/ResultsOutput.h"
#include "ResultsOutput/ResultsOutputJob.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Driver.h"
#include "Model/LapChart.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"
#include "ResultsOutput/CSVOutput.h"
#include "ResultsOutput/CellText.h"
#include "ResultsOutput/DCOutput.h"
#include "ResultsOutput/HTMLOutput.h"
#include "ResultsOutput/MemoryOutput.h"
#include "ResultsOutput/PrinterFactory.h"

#include <cstring>

namespace {
constexpr uint8_t cPrintingUnsuccessfulCode = 47;
// Stands for "no round" in an option's first and last round; code that reads a round's result has
// to test for it first.
constexpr uint8_t cNoRound = 255;

// Field numbers shared with the outputs and the print field lists. They are compared with what
// GetPrintFieldByOrder returns, so a value changed here alone would part a figure from its
// heading.
enum Field : uint8_t
{
    fPos = 1,
    fCar = 2,
    fName = 3,
    fBestN7 = 7,
    fBestN11 = 11,
    fResult = 13,
    fLapTime = 14,
    fBest16 = 16,
    fBestN17 = 17,
    fBestN18 = 18,
    fAve = 19,
    fImpr = 21,
    fPoints = 22,
    fRoundPoints = 23,
    fRoundPointsList = 24,
    fBestToWorst = 25,
    fBestResult = 26,
    fTieBreak = 28,
    fArc = 31,
    fClass = 32,
    fClassNo = 33,
    fForm = 34,
    fFormNo = 35,
    fAbil = 36,
    fTrNo = 37,
    fTrNo2 = 38,
    fCarMake = 39,
    fAssociation = 40,
    fMemberType = 41,
    fMemberTypeNo = 42,
    fRaceNo = 43,
    fPaid = 44,
    fDate = 49,
    fCar2 = 50,
    // The first of eight numbers, 51 to 58, that WriteRowNumberCell fills with a line to write on.
    fWriteIn1 = 51,
};

HundredthsText Hundredths(uint32_t time)
{
    return HundredthsText(static_cast<int>(time));
}

NumberText Int(long long value)
{
    return NumberText(value);
}

// Formatted only when a field is missed: the check runs for every cell.
void CheckFieldPrinted(bool fieldPrinted, uint8_t field)
{
    if (!fieldPrinted)
        KVT_ASSERT_MSG(fieldPrinted, FormatString("Failed to print field %i", field).c_str());
}

bool IsHeatRoundType(uint8_t roundType)
{
    return roundType == ePracticeRound || roundType == eQualifyingRound;
}
} // namespace

// Holds references to the meeting and the archive, so both must outlive this object.
ResultsOutput::ResultsOutput(Meeting& meeting, Archive& archive)
    : m_meeting(meeting), m_archive(archive), m_html(std::make_unique<HTMLOutput>()),
      m_csv(std::make_unique<CSVOutput>()), m_memory(std::make_unique<MemoryOutput>()),
      m_gate(std::make_unique<JobGate>())
{
}

// The unique pointers delete their outputs here, which needs the complete types that the includes
// above provide.
ResultsOutput::~ResultsOutput() = default;

// Holds the gate for the session's lifetime: the destructor leaves it on every way out of the
// scope, an exception included.
ResultsOutput::Session::Session(ResultsOutput& output) : m_output(output)
{
    m_output.m_gate->Enter();
}

ResultsOutput::Session::~Session()
{
    m_output.m_gate->Leave();
}

// ---- Frame ---------------------------------------------------------------------------------------

void ResultsOutput::SelectOutput(uint8_t outputType)
{
    switch (outputType) {
    case ePrinterOutput: {
        // Made on first use: the factory is installed at start-up, after this object may exist.
        if (!m_printer)
            m_printer = CreatePrinter();
        const Settings& settings = Settings::Get();
        // The printer object is kept, but its margins are set at each selection, so changed
        // settings reach the next job.
        m_printer->SetMargins(settings.GetPrintTopMargin(), settings.GetPrintLeftMargin());
        m_current = m_printer.get();
        return;
    }
    case eHtmlFileOutput:
        m_current = m_html.get();
        return;
    case eCsvFileOutput:
        m_current = m_csv.get();
        return;
    case eMemoryOutput:
        m_current = m_memory.get();
        return;
    // A refused type throws before m_current is touched, so the output selected earlier stays
    // selected.
    case eBroadcastOutput:
        throw VantorException("Cannot broadcast this type of result");
    default:
        throw KVTException(cPrintingUnsuccessfulCode);
    }
}

void ResultsOutput::ClearHeadings()
{
    // Blanks all the lines, or a job that sets fewer headings than the one before would still show
    // the old ones.
    std::memset(m_headings, 0, sizeof m_headings);
}

void ResultsOutput::SetHeading(int line, const char* text)
{
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand
    // and a longer text is cut there. A null text blanks the line. The line number is not checked:
    // it must be a row of m_headings.
    std::strncpy(m_headings[line], text ? text : "", cHeadingLineSize - 1);
    m_headings[line][cHeadingLineSize - 1] = '\0';
}

void ResultsOutput::SetMeetingTitleHeading()
{
    // The extra zeroed byte ends the text even if the getter fills all cTextSize bytes.
    char title[Meeting::cTextSize + 1] = {};
    m_meeting.GetTitle(title);
    SetHeading(0, title);
}

void ResultsOutput::SetRaceHeadings(uint8_t race, uint8_t round)
{
    SetMeetingTitleHeading();
    char title[Meeting::cTextSize + 1] = {};
    char className[Meeting::cTextSize + 1] = {};
    m_meeting.GetRaceTitles(race, round, title, className);
    SetHeading(1, title);
    SetHeading(2, className);
}

bool ResultsOutput::StartJob(const OutputDestination& destination, const std::vector<const char*>* listTitles)
{
    // The headings go out as they stand now, so they must be set before this call. The closing 1
    // is the footer argument.
    return m_current->StartJob(m_headings, listTitles, destination.fileName, destination.copies, 1);
}

// Adds the columns switched on in the settings to those the caller has chosen. The paid and
// transponder flags let a list leave out its column whatever the setting says. The order of the
// calls has no effect on the page, since the heading row goes by the output's own field order.
void ResultsOutput::AddSettingsColumns(PrintFieldList& fields, bool paid, bool transponder) const
{
    const Settings& settings = Settings::Get();
    if (settings.GetPrintArchiveNumbers())
        AddPrintField(fields, fArc);
    if (settings.GetPrintFormulas())
        AddPrintField(fields, fForm);
    if (settings.GetPrintCarMakes())
        AddPrintField(fields, fCarMake);
    if (settings.GetPrintAssociationNumbers())
        AddPrintField(fields, fAssociation);
    if (settings.GetPrintMemberTypes())
        AddPrintField(fields, fMemberType);
    if (paid && settings.GetPrintPaid())
        AddPrintField(fields, fPaid);
    if (transponder && settings.UsesPersonalTransponders())
        AddPrintField(fields, fTrNo);
}

void ResultsOutput::Cell(uint8_t field, const char* text, bool greyed)
{
    m_current->WriteCell(field, text, false, greyed, false);
}

void ResultsOutput::Cell(uint8_t field, const CellText& text, bool greyed)
{
    // WriteFigureCell takes no greyed flag, so a greyed figure is written as ordinary text
    // instead.
    if (greyed)
        m_current->WriteCell(field, text.c_str(), false, true, false);
    else
        m_current->WriteFigureCell(field, text);
}

// Makes one label for each round of the range, appends them to labels and returns them joined with
// commas. Rounds are numbered from the start of the range, not of the meeting: a range of 4 to 6
// gets the numbers 1, 2 and 3. Without a first or last round, or with the last before the first,
// there are no labels and the joined text is empty.
std::string ResultsOutput::RoundLabels(uint8_t field, const ListPrintOptions& options, std::vector<std::string>& labels)
{
    // The list column borrows the pattern of the single-round column, as it joins the same labels.
    // The pattern is used as a format string with one integer.
    const char* pattern = m_current->GetPrintFieldName(field == fRoundPointsList ? uint8_t{fRoundPoints} : field);
    std::string joined;
    if (options.firstRound != cNoRound && options.lastRound != cNoRound) {
        for (int r = options.firstRound; r <= options.lastRound; ++r) {
            std::string label = FormatString(pattern, r - options.firstRound + 1);
            if (!joined.empty())
                joined += ",";
            joined += label;
            labels.push_back(label);
        }
    }
    return joined;
}

void ResultsOutput::WriteHeaderCell(uint8_t field, const ListPrintOptions& options, bool underline)
{
    const Settings& settings = Settings::Get();
    switch (field) {
    // The heading carries the number of laps averaged, taken from the settings: 5 gives "Best5".
    case fBestN7:
    case fBestN11:
    case fBestN18:
        m_current->WriteCell(field, FormatString("Best%i", settings.GetLapCntToAveForBestNLaps()).c_str(), true, false,
                             underline);
        return;
    case fBestN17: {
        // The number of consecutive laps depends on the type of the last round; with no last round
        // it is 0 and the heading reads "Best0".
        uint8_t laps =
            options.lastRound == cNoRound ? 0 : m_meeting.GetConsecLaps(m_meeting.GetRoundType(options.lastRound));
        m_current->WriteCell(field, FormatString("Best%i", laps).c_str(), true, false, underline);
        return;
    }
    case fRoundPoints:
    case fBestToWorst: {
        m_current->SetWrapPosition();
        std::vector<std::string> labels;
        RoundLabels(field, options, labels);
        // One heading cell for each round, so a row must write as many cells for this field or the
        // columns after it shift.
        for (const std::string& label : labels)
            m_current->WriteCell(field, label.c_str(), true, false, underline);
        return;
    }
    case fRoundPointsList: {
        m_current->SetWrapPosition();
        std::vector<std::string> labels;
        m_current->WriteCell(field, RoundLabels(field, options, labels).c_str(), true, false, underline);
        return;
    }
    default:
        m_current->WriteCell(field, m_current->GetPrintFieldName(field), true, false, underline);
    }
}

void ResultsOutput::WriteHeaderRow(const ListPrintOptions& options)
{
    m_current->StartHeaderRow();
    // The columns come in the output's own order, and places whose field is 0 are passed over. The
    // rows take their order from GetOrderedPrintFields, which has to agree with this one for
    // figures to stand under their headings.
    for (uint8_t pos = 0; pos < ePrintFieldCount; ++pos) {
        uint8_t field = m_current->GetPrintFieldByOrder(pos);
        if (field != 0 && options.fields.IsSet(field))
            WriteHeaderCell(field, options, false);
    }
    m_current->EndHeaderRow(options.rule);
}

// A row reads its driver's last result and round points, which lie far apart in memory: asked
// for a few rows ahead, they arrive while the rows between are written.
void ResultsOutput::PrefetchRow(const Driver* driver, uint8_t lastRound) const
{
    if (!driver)
        return;
    // A result's figures may straddle two cache lines.
    auto prefetchFigures = [](const BasicResult& result) {
        const char* at = reinterpret_cast<const char*>(&result);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(BasicResult) - 1);
    };
    // Even a prefetch has to index the result to find its address, so only a round within the
    // meeting is asked for.
    if (lastRound < cMaxNoOfMeetingRounds)
        prefetchFigures(driver->GetRaceResult(lastRound));
    __builtin_prefetch(driver->GetRoundPointsRecord().GetUnsortedPointsList().data());
    const auto slot = static_cast<uint16_t>(driver->GetMemberNo());
    // The best round kept from an earlier table is only a guess at what this row will read. Its
    // stamp is not checked here, since GetBestRound does that before using it: a stale entry
    // merely fetches a result that is not needed.
    if (slot < m_bestRounds.size() && m_bestRounds[slot].driver == driver)
        prefetchFigures(driver->GetRaceResult(m_bestRounds[slot].best));
}

// The row's prefetch itself reads the driver (its member number, where its points lie); those
// fields are asked for further ahead still, or that read stalls the row before it.
void ResultsOutput::PrefetchDriver(const Driver* driver)
{
    if (!driver)
        return;
    __builtin_prefetch(driver);
    const char* points = reinterpret_cast<const char*>(&driver->GetRoundPointsRecord());
    __builtin_prefetch(points);
    // The tie marks follow the points record.
    __builtin_prefetch(points + sizeof(RoundPoints));
}

void ResultsOutput::WriteDriverTable(const std::vector<Driver*>& drivers, const ListPrintOptions& options, uint8_t mode)
{
    int rows = 0;
    // The zero-based slot that orders the cars, either the heat's own or the car number. A driver
    // at cNoSlot takes no part in filling the gaps.
    auto slotOf = [&options](const Driver* driver) {
        return options.heatSlots ? driver->GetHeatSlot() : driver->GetCarNo();
    };
    // Mode 2 lists the cars by number with a blank row for each number missing, and StartTable
    // wants the total beforehand. For cars 1, 2 and 5, the three drivers count 3; at car 5 the
    // next number expected is 3, so 5 - 3 = 2 more rows make 5. The writing loop below fills the
    // gaps by the same steps, so the two must be changed together.
    if (mode == 2) {
        int nextCar = 1;
        for (const Driver* driver : drivers) {
            if (!driver)
                continue;
            ++rows;
            if (slotOf(driver) != Driver::cNoSlot) {
                int car = slotOf(driver) + 1;
                if (car > nextCar)
                    rows += car - nextCar;
                // The maximum keeps the expected number from going back when a car number repeats
                // or comes out of order, which would write some gaps twice.
                nextCar = std::max(nextCar, car + 1);
            }
        }
    } else {
        // Counts the list's entries, null ones included, though WriteDriverRow writes no row for
        // those.
        rows = static_cast<int>(drivers.size());
    }

    m_current->StartTable(rows, options.title.c_str(), options.subTitle.c_str());
    WriteHeaderRow(options);

    std::vector<uint8_t> fields = GetOrderedPrintFields(options.fields);
    // Carries the ranking state from one row to the next, so it must live outside the loop and see
    // the rows in list order.
    PositionState positions;
    int nextCar = 1;
    for (size_t i = 0; i < drivers.size(); ++i) {
        const Driver* driver = drivers[i];
        if (i + 2 * cRowsAhead < drivers.size())
            PrefetchDriver(drivers[i + 2 * cRowsAhead]);
        if (i + cRowsAhead < drivers.size())
            PrefetchRow(drivers[i + cRowsAhead], options.lastRound);
        if (mode == 2 && driver && slotOf(driver) != Driver::cNoSlot) {
            int car = slotOf(driver) + 1;
            for (; nextCar < car; ++nextCar) {
                // A gap's row belongs to no member, hence index 0. Every field still gets a cell,
                // empty but for the car number, so the columns stay aligned.
                m_current->StartRow(0);
                // Hides the outer car inside the loop body: this is the text of the missing
                // number, while the loop's condition still tests the next driver's number.
                const NumberText car(nextCar);
                for (uint8_t field : fields)
                    Cell(field, field == fCar ? car.c_str() : "");
                m_current->EndRow(options.rule);
            }
            nextCar = std::max(nextCar, car + 1);
        }
        // Without a last round there is no tie mark to read, and the row's place is simply its
        // index in the list. Otherwise Next may change both position and tied. The callback
        // dereferences the driver, so it may be called only when the second argument is true.
        int position = static_cast<int>(i);
        bool tied = false;
        if (options.lastRound != cNoRound)
            positions.Next(
                static_cast<int>(i), driver != nullptr, [&] { return driver->GetTieMark(options.lastRound); }, position,
                tied);
        WriteDriverRow(driver, position, tied, options, fields);
    }
    m_current->EndTable();
}

void ResultsOutput::WriteDriverRow(const Driver* driver, int position, bool tied, const ListPrintOptions& options,
                                   const std::vector<uint8_t>& fields)
{
    // A driver whose archive member is gone gets no row, as every row needs the member's details.
    if (!driver || !m_archive.MemberExists(static_cast<uint16_t>(driver->GetMemberNo())))
        return;
    const ArchiveMember& member = m_archive.GetMember(static_cast<uint16_t>(driver->GetMemberNo()));
    uint8_t first = options.firstRound;
    uint8_t last = options.lastRound;
    bool started = false;
    try {
        uint8_t consecLaps = last == cNoRound ? 0 : m_meeting.GetConsecLaps(m_meeting.GetRoundType(last));
        // The single result the row is about, if a result column is shown: the last round's for
        // fResult, which wins when both are set, or the best round's for fBestResult. Best lap and
        // consecutive laps are then that result's own, so the row's figures belong together. With
        // neither column, they are the best over the whole range, each perhaps from a different
        // round.
        const RaceResult* chosen = nullptr;
        uint32_t bestLap = 0;
        uint32_t bestN = 0;
        if (options.fields.IsSet(fResult) && last != cNoRound)
            chosen = &driver->GetRaceResult(last);
        else if (options.fields.IsSet(fBestResult) && first != cNoRound && last != cNoRound)
            chosen = &driver->GetRaceResult(GetBestRound(*driver, first, last));
        // Each figure only for the column that shows it: the consecutive laps cost a pass over
        // the laps.
        if (chosen) {
            bestLap = chosen->GetFastestLap();
            if (options.fields.IsSet(fBestN17))
                bestN = chosen->GetBestConsecutiveLapsTime(consecLaps);
        } else if (first != cNoRound && last != cNoRound) {
            if (options.fields.IsSet(fBest16))
                bestLap = driver->GetBestFastestLap(first, last);
            if (options.fields.IsSet(fBestN17))
                bestN = driver->GetBestConsecutiveLapsTime(first, last, consecLaps);
        }
        bool hasTieBreak = false;
        // A placeholder: it is handed on only once hasTieBreak is set, so a driver without overall
        // laps gets an empty cell, not a zero result.
        ResultText tieBreak(0, 0, false);
        if (options.fields.IsSet(fTieBreak)) {
            BasicResult overall = driver->GetOverallResult();
            if (overall.GetLaps() != 0) {
                // Laps and time only: the overall figure is never shown as corrected.
                tieBreak = ResultText(overall.GetLaps(), overall.GetTime(), false);
                hasTieBreak = true;
            }
        }

        // Opened only after the figures above are worked out, so an exception raised there leaves
        // no half-written row behind.
        m_current->StartRow(driver->GetMemberNo());
        // Tells the handler below that a row is open and has to be closed, or the next driver's
        // row would start inside it.
        started = true;
        for (uint8_t field : fields) {
            // The first writer to return true ends the chain, so a field is written once. The
            // order matters for fTrNo, which the first two both know: the meeting's transponder
            // goes before the archive's.
            bool fieldPrinted =
                WriteResultCell(field, *driver, options, chosen, bestLap, bestN, hasTieBreak ? &tieBreak : nullptr) ||
                WriteMemberCell(field, member) || WriteRowNumberCell(field, position, tied);
            CheckFieldPrinted(fieldPrinted, field);
        }
        m_current->EndRow(options.rule);
    } catch (KVTException&) {
        // One unreadable driver costs its row, not the table.
        if (started)
            m_current->EndRow(options.rule);
    }
}

// A web export writes the standing after each round in turn, each page's rounds those of the
// page before and one more: each driver's best is carried on from there rather than found again
// from the first round (a driver's rounds lie far apart in memory, so the scan costs a cache
// miss a round). Any change to a driver's results gives it a new latest stamp, which drops what
// was kept for it; a driver made later at the same place comes with stamps of its own.
uint8_t ResultsOutput::GetBestRound(const Driver& driver, uint8_t first, uint8_t last)
{
    // A range outside the meeting raises there, and an empty one answers its first round.
    if (last >= cMaxNoOfMeetingRounds || first > last)
        return driver.GetBestRoundNo(eSortOnLapsAndTime, first, last, 0);
    const auto slot = static_cast<uint16_t>(driver.GetMemberNo());
    // Entries are indexed by member number, so the table grows to the highest number met.
    if (slot >= m_bestRounds.size())
        m_bestRounds.resize(size_t{slot} + 1);
    // Taken after the resize, which may move the entries.
    KeptBestRound& kept = m_bestRounds[slot];
    const uint64_t stamp = driver.GetLatestResultStamp();
    int round = first;
    uint8_t best = first;
    // The highest possible key, so a lower one replaces it; if no round has a lower one, the first
    // round of the range stands as the best.
    uint64_t bestKey = ~uint64_t{0};
    // A kept scan serves only a range with the same start that reaches at least as far. With
    // rounds 0 to 3 kept, a request for 0 to 4 reads round 4 alone. A request for 0 to 2 starts
    // afresh, because the kept best might be round 3, which is outside it.
    if (kept.driver == &driver && kept.stamp == stamp && kept.first == first && kept.last <= last) {
        best = kept.best;
        bestKey = kept.bestKey;
        round = kept.last + 1;
    }
    // As GetBestRoundNo ranks laps and time: the lowest key, the first of equal ones.
    for (; round <= last; ++round) {
        const uint64_t key = driver.GetRaceResult(static_cast<uint8_t>(round)).GetRankKey();
        if (key < bestKey) {
            best = static_cast<uint8_t>(round);
            bestKey = key;
        }
    }
    // One range is kept for each member, so a shorter range asked for later replaces a longer one.
    kept = KeptBestRound{&driver, stamp, bestKey, first, last, best};
    return best;
}

// Writes the columns that come from the driver's results and meeting data. False means that
// nothing was written and the next writer should try; an empty cell counts as written, since it
// keeps the columns aligned.
bool ResultsOutput::WriteResultCell(uint8_t field, const Driver& driver, const ListPrintOptions& options,
                                    const RaceResult* chosen, uint32_t bestLap, uint32_t bestN,
                                    const CellText* tieBreak)
{
    uint8_t last = options.lastRound;
    switch (field) {
    case fCar:
    case fCar2: {
        // The car column shows the place on the final's grid for lists by heat slot, and also for
        // a practice or qualifying list written once the meeting has reached its finals. The test
        // compares two rounds: the meeting's current one and the last one listed.
        bool gridPos = options.heatSlots || (last != cNoRound && m_meeting.GetCurrentRoundType() == eFinalRound &&
                                             IsHeatRoundType(m_meeting.GetRoundType(last)));
        Cell(field, gridPos ? driver.GetFinalGridPosText() : driver.GetCarNoText());
        return true;
    }
    case fResult:
    case fBestResult:
        if (chosen)
            Cell(field, ResultText(chosen->GetLaps(), chosen->GetTime(), chosen->IsModified()));
        else
            Cell(field, "");
        return true;
    case fBest16:
        Cell(field, Hundredths(bestLap));
        return true;
    case fBestN17:
        Cell(field, Hundredths(bestN));
        return true;
    case fBestN18:
        // This average is taken from one result only, so without a chosen one the cell stays
        // empty. The lap count is the setting that the heading shows.
        if (chosen)
            Cell(field, Hundredths(chosen->GetAverageOfFastestLaps(
                            static_cast<uint8_t>(Settings::Get().GetLapCntToAveForBestNLaps()))));
        else
            Cell(field, "");
        return true;
    case fAve:
        Cell(field, chosen ? chosen->GetAverageLapText() : std::string());
        return true;
    case fImpr:
        Cell(field, driver.HasImproved() ? "YES" : "");
        return true;
    case fPoints:
        Cell(field, Int(driver.GetCountedPoints()));
        return true;
    case fRoundPoints:
    case fRoundPointsList: {
        const std::vector<RoundPointsEntry>& points = driver.GetRoundPointsRecord().GetUnsortedPointsList();
        // As many cells as the heading has rounds, so the columns stay under their headings.
        size_t cells = (options.firstRound == cNoRound || last == cNoRound || last < options.firstRound)
                           ? points.size()
                           : static_cast<size_t>(last - options.firstRound + 1);
        // All rounds in one cell, such as "10,8,9". Rounds without points yet are left off the
        // end, as no columns depend on their number.
        if (field == fRoundPointsList) {
            std::string joined;
            for (size_t i = 0; i < cells && i < points.size(); ++i) {
                if (i)
                    joined += ',';
                joined += Int(points[i]).c_str();
            }
            Cell(field, joined);
        } else {
            // The points there are go out in one call, and empty cells make up the rest. With five
            // rounds in the heading and three points recorded, three numbers are followed by two
            // empty cells.
            const size_t shown = std::min(cells, points.size());
            m_current->WriteNumberCells(field, points.data(), shown);
            for (size_t i = shown; i < cells; ++i)
                Cell(field, "");
        }
        return true;
    }
    case fTieBreak:
        if (tieBreak)
            Cell(field, *tieBreak);
        else
            Cell(field, "");
        return true;
    case fTrNo:
        // Without a transponder for this meeting the field is declined, and WriteMemberCell writes
        // the archive's number instead. The brackets mark a number that comes from the meeting.
        if (driver.GetMeetingTransponder() == 0)
            return false;
        Cell(field, "(" + std::to_string(driver.GetMeetingTransponder()) + ")");
        return true;
    case fRaceNo:
        Cell(field, driver.GetRaceText());
        return true;
    case fPaid:
        Cell(field, driver.GetPaidText());
        return true;
    default:
        return false;
    }
}

// Writes the columns that come from the archive record alone, so they show the same for a member
// whatever round is listed.
bool ResultsOutput::WriteMemberCell(uint8_t field, const ArchiveMember& member)
{
    switch (field) {
    case fName:
        Cell(field, member.GetName());
        return true;
    case fArc:
        Cell(field, Int(member.GetNumber()));
        return true;
    case fClass:
        // A class of 255 means none and must not be looked up.
        Cell(field, member.GetClass() == 255 ? "" : m_archive.GetClassName(member.GetClass()));
        return true;
    case fClassNo:
        // Classes are stored from 0 and shown from 1, which leaves 0 for none: class 0 prints 1,
        // and 255 prints 0. Formulas and member types below follow the same rule.
        Cell(field, Int(member.GetClass() == 255 ? 0 : member.GetClass() + 1));
        return true;
    case fForm: {
        char text[16] = {};
        member.GetFormulaText(text);
        Cell(field, text);
        return true;
    }
    case fFormNo:
        Cell(field, Int(member.GetFormula() == 255 ? 0 : member.GetFormula() + 1));
        return true;
    case fAbil:
        Cell(field, Int(member.GetAbility()));
        return true;
    case fTrNo:
        // A member without a first transponder is shown with the second; when both are missing the
        // cell reads 0.
        Cell(field, Int(member.GetTransponder1() != 0 ? member.GetTransponder1() : member.GetTransponder2()));
        return true;
    case fTrNo2:
        Cell(field, Int(member.GetTransponder2()));
        return true;
    case fCarMake:
        // The index is checked against the table's size before the lookup; one beyond it gives an
        // empty cell.
        Cell(field, member.GetCarMake() < cMaxNoOfCarMakes ? m_archive.GetCarMake(member.GetCarMake()).GetName() : "");
        return true;
    case fAssociation:
        Cell(field, NumberText(static_cast<unsigned long long>(member.GetAssociationNumber())));
        return true;
    case fMemberType:
        Cell(field, member.GetMemberType() < cMaxNoOfMemberTypes
                        ? m_archive.GetMemberType(member.GetMemberType()).GetName()
                        : "");
        return true;
    case fMemberTypeNo:
        Cell(field, Int(member.GetMemberType() == 255 ? 0 : member.GetMemberType() + 1));
        return true;
    default:
        return false;
    }
}

bool ResultsOutput::WriteRowNumberCell(uint8_t field, int position, bool tied)
{
    if (field == fPos) {
        // Positions count from 0, so a driver at position 2 who is tied prints "3=".
        Cell(field, NumberText(position + 1, tied ? "=" : ""));
        return true;
    }
    // Covers the eight write-in columns, fWriteIn1 and the seven numbers after it, each with a
    // line to fill in by hand.
    if (field >= fWriteIn1 && field <= fWriteIn1 + 7) {
        Cell(field, "______");
        return true;
    }
    // The last writer in the chain: false here means that none knew the field, and
    // CheckFieldPrinted then raises the assertion.
    return false;
}
