// Standings over several rounds, practice, archive, championship and personal-best tables, and
// the web index.
#include "ResultsOutput/ResultsOutput.h"
#include "ResultsOutput/ResultsOutputJob.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Championship/ChampTable.h"
#include "Championship/Championship.h"
#include "Championship/DriversPoints.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"
#include "Model/DriverPracticeData.h"
#include "Model/DriverSorter.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "PersonalBests/PersonalBestRecords.h"
#include "Platform/Text.h"
#include "ResultsOutput/CellText.h"
#include "ResultsOutput/HTMLOutput.h"

#include <algorithm>
#include <cstring>

namespace {
// Functions here that return nothing throw this code when a job can't be started or ended; those
// returning bool report false instead.
constexpr uint8_t cPrintingUnsuccessfulCode = 47;
// Lap numbers and lap times are both written under this field, so the number of fields that fit on
// a line is measured with it too.
constexpr uint8_t cLapTimeField = 14;

HundredthsText Hundredths(uint32_t time)
{
    return HundredthsText(static_cast<int>(time));
}

// The vector holds borrowed pointers into the lists, so the lists must stay alive and keep their
// titles while it is in use.
std::vector<const char*> TitlesOf(const DriverLists& lists)
{
    std::vector<const char*> titles;
    for (const DriverList* list : lists)
        titles.push_back(list->GetTitle());
    return titles;
}

// The fastest total of lapCount consecutive laps, none of them a pause (as long as the gap).
uint32_t BestConsecutiveInRuns(const std::vector<uint32_t>& laps, uint16_t lapCount, uint32_t gap)
{
    // Zero stands for "no result": it comes back for a lap count of zero, for too few laps and
    // when each window contains a pause.
    if (lapCount == 0 || laps.size() < lapCount)
        return 0;
    uint32_t best = 0;
    // Slides a window over the laps. With laps 3000, 2900, 9000, 2800, 2850, a count of 2 and a
    // gap of 6000, the first window gives 5900, the next two contain the pause, and the last gives
    // 5650, which is returned.
    for (size_t start = 0; start + lapCount <= laps.size(); ++start) {
        uint32_t total = 0;
        bool valid = true;
        for (size_t i = start; i < start + lapCount; ++i) {
            // A lap exactly as long as the gap already counts as a pause, so a gap of zero rejects
            // every lap.
            if (laps[i] >= gap) {
                valid = false;
                break;
            }
            total += laps[i];
        }
        // A best of zero means that no valid window has been found yet, so the first valid total
        // is taken without comparison.
        if (valid && (best == 0 || total < best))
            best = total;
    }
    return best;
}
} // namespace

// ---- Standings over rounds -------------------------------------------------------------------

void ResultsOutput::OutputPracticeOverall(const OutputDestination& destination, const DriverLists& lists,
                                          uint8_t lastRound, bool tieBreak)
{
    WriteOverallStandings(destination, lists, 0, m_meeting.GetFirstPracticeRoundNo(), lastRound,
                          m_meeting.GetPracticeOverallType(), tieBreak);
}

void ResultsOutput::OutputQualifyingOverall(const OutputDestination& destination, const DriverLists& lists,
                                            uint8_t lastRound, bool tieBreak)
{
    WriteOverallStandings(destination, lists, 1, m_meeting.GetFirstQualifyingRoundNo(), lastRound,
                          m_meeting.GetQualifyingType(), tieBreak);
}

// Shared by the practice and qualifying standings. A kind of 0 picks the practice title and rules
// and any other value the qualifying ones, while the first round and results type come from the
// caller and must belong to the same kind.
void ResultsOutput::WriteOverallStandings(const OutputDestination& destination, const DriverLists& lists, uint8_t kind,
                                          uint8_t firstRound, uint8_t lastRound, uint8_t resultsType, bool tieBreak)
{
    // Lives until the function returns or throws, so it spans heading setup, the tables and the
    // end of the job.
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    char text[Meeting::cTextSize + 1] = {};
    if (kind == 0)
        m_meeting.GetPracticeResultsTitle(text, lastRound);
    else
        m_meeting.GetQualifyingResultsTitle(text, lastRound);
    SetHeading(1, text);
    // The buffer is reused for the rules, so it is cleared first to keep the title from lingering
    // in it.
    std::memset(text, 0, sizeof text);
    if (kind == 0)
        m_meeting.GetPracticeRulesText(text);
    else
        m_meeting.GetQualifyingRulesText(text);
    SetHeading(2, text);
    std::vector<const char*> titles = TitlesOf(lists);
    if (!StartJob(destination, &titles))
        throw KVTException(cPrintingUnsuccessfulCode);
    // Holds the columns and round range common to all the tables; each list adds its own fields to
    // a copy further down.
    ListPrintOptions base;
    base.firstRound = firstRound;
    base.lastRound = lastRound;
    AddPrintField(base.fields, 3);
    AddPrintField(base.fields, 1);
    AddSettingsColumns(base.fields, false, false);
    // The results type decides which result columns follow the common ones. An unlisted type adds
    // none, and the table is still written with the common columns.
    switch (resultsType) {
    case 0:
        for (int field : {19, 16, 26})
            AddPrintField(base.fields, field);
        break;
    case 1:
        for (int field : {26, 23, 22})
            AddPrintField(base.fields, field);
        break;
    case 2:
        AddPrintField(base.fields, 16);
        break;
    case 3:
        AddPrintField(base.fields, 16);
        AddPrintField(base.fields, 17);
        break;
    default:
        break;
    }
    if (tieBreak)
        AddPrintField(base.fields, 28);
    for (const DriverList* list : lists) {
        // A fresh copy for each list keeps the extra print fields and titles of one table from
        // leaking into the next.
        ListPrintOptions options = base;
        AddPrintFields(options.fields, list->GetPrintFields());
        options.title = list->GetTitle();
        options.subTitle = list->GetSecondText();
        WriteDriverTable(list->GetDrivers(), options, 0);
    }
    if (!m_current->EndJob())
        throw KVTException(cPrintingUnsuccessfulCode);
}

// Returns a reordered copy and leaves the caller's list alone. If the sorter yields C, A, B, D and
// the list holds A and C, the result is C, A. A driver of the list that the sorter doesn't yield
// is left out.
DriverList ResultsOutput::RankFinalList(const DriverList& list, uint8_t lastRound)
{
    // The meeting ranks every driver of the finals at once; the list keeps its own in that order.
    DriverList ranked(list);
    // Copying the list first and then emptying its drivers keeps its titles and print fields for
    // the table.
    ranked.GetDrivers().clear();
    // The sorter takes the number the meeting derives from lastRound, whereas the table's round
    // range uses lastRound itself.
    uint8_t leg = m_meeting.GetRoundNo(lastRound);
    DriverSorter sorter = m_meeting.SortDrivers(eResultTypeFinalStandings, leg, true);
    std::vector<Driver*> all;
    sorter.Sort(all);
    const std::vector<Driver*>& mine = list.GetDrivers();
    // Walking the sorter's order on the outside is what gives the ranking; looping over the list's
    // own drivers would keep their old order.
    for (Driver* driver : all)
        if (std::find(mine.begin(), mine.end(), driver) != mine.end())
            ranked.GetDrivers().push_back(driver);
    return ranked;
}

// Hands the drivers over in the order they arrive, so callers must pass a list that has been
// through RankFinalList. Used for both the combined finals output and the single-list one, which
// keeps their columns the same.
void ResultsOutput::WriteFinalStandingsTable(const DriverList& ranked, uint8_t lastRound, bool tieBreak)
{
    ListPrintOptions options;
    for (int field : {3, 1, 2, 23, 22})
        AddPrintField(options.fields, field);
    AddSettingsColumns(options.fields, false, false);
    AddPrintFields(options.fields, ranked.GetPrintFields());
    if (tieBreak)
        AddPrintField(options.fields, 28);
    options.title = ranked.GetTitle();
    options.subTitle = ranked.GetSecondText();
    options.firstRound = m_meeting.GetFirstFinalRoundNo();
    options.lastRound = lastRound;
    WriteDriverTable(ranked.GetDrivers(), options, 0);
}

// Puts one table per list into a single job. The list titles go to the job start as well as to
// their tables, and a failed start or end is thrown as an exception.
void ResultsOutput::OutputFinalsOverall(const OutputDestination& destination, const DriverLists& lists,
                                        uint8_t lastRound, bool tieBreak)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    char text[Meeting::cTextSize + 1] = {};
    char tieBreakText[Meeting::cTextSize + 1] = {};
    m_meeting.GetOverallFinalResultsTitle(text);
    SetHeading(1, text);
    std::memset(text, 0, sizeof text);
    // One call fills both buffers, the rules for heading 2 and the tie-break text for heading 3.
    m_meeting.GetFinalRulesText(text, tieBreakText, true);
    SetHeading(2, text);
    SetHeading(3, tieBreakText);
    std::vector<const char*> titles = TitlesOf(lists);
    if (!StartJob(destination, &titles))
        throw KVTException(cPrintingUnsuccessfulCode);
    for (const DriverList* list : lists)
        WriteFinalStandingsTable(RankFinalList(*list, lastRound), lastRound, tieBreak);
    if (!m_current->EndJob())
        throw KVTException(cPrintingUnsuccessfulCode);
}

// Prints a single list, whose title becomes heading 1 for the whole job. Unlike the combined
// finals output, it returns false when the job can't be started or ended.
bool ResultsOutput::OutputFinalStandings(const OutputDestination& destination, const DriverList& list,
                                         uint8_t lastRound, bool tieBreak)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    SetHeading(1, list.GetTitle());
    char rules[Meeting::cTextSize + 1] = {};
    char tieBreakText[Meeting::cTextSize + 1] = {};
    m_meeting.GetFinalRulesText(rules, tieBreakText, true);
    SetHeading(2, rules);
    SetHeading(3, tieBreakText);
    if (!StartJob(destination, nullptr))
        return false;
    DriverList ranked = RankFinalList(list, lastRound);
    // The title is already in heading 1. Only the copy made by RankFinalList is changed here, so
    // the caller's list keeps its own.
    ranked.SetTitle("");
    WriteFinalStandingsTable(ranked, lastRound, tieBreak);
    return m_current->EndJob();
}

// ---- Archive members -------------------------------------------------------------------------

void ResultsOutput::WriteMemberTable(const std::vector<ArchiveMember*>& members, const ListPrintOptions& options)
{
    // Temporary drivers carry only the member number; constructing one notifies nobody.
    std::vector<Driver> drivers;
    // Storage for all members is set aside up front, so drivers aren't moved while the vector
    // fills.
    drivers.reserve(members.size());
    for (const ArchiveMember* member : members)
        drivers.emplace_back(static_cast<int16_t>(member->GetNumber()));
    // Pointers are taken only once the vector is complete, since a later reallocation would leave
    // them dangling. The drivers are local, so the pointers are valid only until this function
    // returns.
    std::vector<Driver*> pointers;
    for (Driver& driver : drivers)
        pointers.push_back(&driver);
    WriteDriverTable(pointers, options, 0);
}

// Starts from four fixed columns and lets the settings add the rest, unlike
// OutputArchiveDriverList, whose columns are the same whatever the settings say.
bool ResultsOutput::OutputArchiveMembers(const OutputDestination& destination,
                                         const std::vector<ArchiveMember*>& members)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetHeading(0, "Archive Members");
    if (!StartJob(destination, nullptr))
        return false;
    const Settings& settings = Settings::Get();
    ListPrintOptions options;
    for (int field : {31, 3, 32, 36})
        AddPrintField(options.fields, field);
    if (settings.GetPrintFormulas())
        AddPrintField(options.fields, 34);
    if (settings.GetPrintCarMakes())
        AddPrintField(options.fields, 39);
    if (settings.GetPrintAssociationNumbers())
        AddPrintField(options.fields, 40);
    if (settings.GetPrintMemberTypes())
        AddPrintField(options.fields, 41);
    if (settings.UsesPersonalTransponders())
        AddPrintField(options.fields, 37);
    WriteMemberTable(members, options);
    return m_current->EndJob();
}

// Writes a fixed, wider set of columns and sets no heading of its own after clearing the old ones.
bool ResultsOutput::OutputArchiveDriverList(const OutputDestination& destination,
                                            const std::vector<ArchiveMember*>& members)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    if (!StartJob(destination, nullptr))
        return false;
    ListPrintOptions options;
    for (int field : {31, 3, 33, 40, 42, 36, 37, 38, 35, 39})
        AddPrintField(options.fields, field);
    WriteMemberTable(members, options);
    return m_current->EndJob();
}

// ---- Practice --------------------------------------------------------------------------------

void ResultsOutput::WritePracticeTable(const std::vector<const DriverPracticeData*>& entries,
                                       const ListPrintOptions& options)
{
    const Settings& settings = Settings::Get();
    m_current->StartTable(static_cast<int>(entries.size()), options.title.c_str(), options.subTitle.c_str());
    // The column matching the practice sort setting is marked in the header. Nothing is sorted
    // here: the entries must arrive in the order in which they are to be numbered.
    uint8_t sortField = GetPrintFieldForSortType(settings.GetPracticeSortType(), true);
    std::vector<uint8_t> fields = GetOrderedPrintFields(options.fields);
    m_current->StartHeaderRow();
    for (uint8_t field : fields)
        WriteHeaderCell(field, options, field == sortField);
    m_current->EndHeaderRow(options.rule);
    uint16_t lapCount = settings.GetLapCntToAveForBestNLaps();
    // Lap times are in hundredths, so the gap setting is scaled to match: a setting of 60 becomes
    // 6000. The cast comes before the multiplication to keep the arithmetic in 32 unsigned bits.
    uint32_t gap = static_cast<uint32_t>(settings.GetPracticeMinRunGap()) * 100;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DriverPracticeData& entry = *entries[i];
        m_current->StartRow(entry.GetMemberNo());
        for (uint8_t field : fields) {
            switch (field) {
            case 1:
                // The position is just the row index plus one, so entries with equal times still
                // get different numbers.
                Cell(field, NumberText(static_cast<unsigned long long>(i + 1)));
                break;
            case 3: {
                char name[DriverPracticeData::cNameTextSize] = {};
                entry.GetName(name);
                Cell(field, name);
                break;
            }
            case 4:
                Cell(field, NumberText(entry.GetLapCount()));
                break;
            case 5: {
                char text[cResultTextSize] = {};
                entry.FormatBestRun(text);
                Cell(field, text);
                break;
            }
            // Both fields show the best run of consecutive laps, worked out afresh from the lap
            // times with the lap count and gap read above.
            case 7:
            case 18:
                Cell(field, Hundredths(BestConsecutiveInRuns(entry.GetLapTimes(), lapCount, gap)));
                break;
            case 8:
            case 16:
                Cell(field, Hundredths(entry.GetFastestLap()));
                break;
            case 32: {
                uint16_t memberNo = static_cast<uint16_t>(entry.GetMemberNo());
                const char* className = "";
                // The archive is asked whether the member exists before the member is fetched.
                // Number 0 and unknown numbers keep the default class text.
                if (memberNo != 0 && m_archive.MemberExists(memberNo)) {
                    uint8_t classIndex = m_archive.GetMember(memberNo).GetClass();
                    // A class index of 255 means that no class is set, so it must not be used to
                    // look up a name.
                    if (classIndex != 255)
                        className = m_archive.GetClassName(classIndex);
                }
                Cell(field, className);
                break;
            }
            // A field without a case trips the assertion but still writes a cell, so later values
            // in the row stay under their own headers.
            default:
                KVT_ASSERT(false);
                Cell(field, "");
            }
        }
        m_current->EndRow(0);
    }
    m_current->EndTable();
}

// Lays the laps out in pairs of number and time columns, reading down and then across, within the
// space left on the page. Nothing is written when there isn't room for one pair or for a header
// and a row.
void ResultsOutput::WritePracticeLapTimes(const DriverPracticeData& entry)
{
    int fieldsPerLine = m_current->GetFieldsPerLine(cLapTimeField);
    int linesRemaining = m_current->GetLinesRemaining();
    if (fieldsPerLine < 2 || linesRemaining < 2)
        return;
    m_current->StartLapTimesTable();
    int pairs = fieldsPerLine / 2;
    // One line is kept for the header and the rest is rounded down to a multiple of ten: 38 lines
    // left give 37, then 30 rows. With fewer than 11 lines the result is 0 and the table stays
    // empty.
    int rowsPerColumn = (linesRemaining - 1) / 10 * 10;
    int laps = entry.GetLapCount();
    if (rowsPerColumn > 0) {
        // Rounds up to the columns needed, then limits them to the pairs that fit. With 30 rows
        // per column, 70 laps need 3 columns; if only 2 pairs fit, the first 60 laps are printed.
        int columns = std::min((laps + rowsPerColumn - 1) / rowsPerColumn, pairs);
        // A short session uses only as many rows as it has laps, so 12 laps make one column of 12.
        int rows = std::min(laps, rowsPerColumn);
        m_current->StartHeaderRow();
        for (int k = 0; k < columns; ++k) {
            m_current->WriteCell(cLapTimeField, "Lap", true, false, false);
            m_current->WriteCell(cLapTimeField, "Time", true, false, false);
        }
        m_current->EndHeaderRow(0);
        for (int j = 0; j < rows; ++j) {
            m_current->StartRow(entry.GetMemberNo());
            for (int k = 0; k < columns; ++k) {
                // Columns are filled top to bottom: with 30 rows, column 1 and row 4 give index
                // 34, printed as lap 35.
                int lap = k * rows + j;
                // The last column may be shorter than the others. Columns further right would have
                // even higher indexes, so the row can end here.
                if (lap >= laps)
                    break;
                Cell(cLapTimeField, NumberText(lap + 1));
                Cell(cLapTimeField, Hundredths(entry.GetLapTime(static_cast<uint16_t>(lap))));
            }
            m_current->EndRow(0);
        }
    }
    m_current->EndLapTimesTable();
}

// The entries keep the order of the vector passed in, and the table works on pointers to them, so
// that vector must not change during the call.
bool ResultsOutput::OutputPracticeSession(const OutputDestination& destination,
                                          const std::vector<DriverPracticeData>& drivers)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetHeading(1, "Practice Results");
    if (!StartJob(destination, nullptr))
        return false;
    ListPrintOptions options;
    for (int field : {1, 3, 32, 4, 5, 8, 7})
        AddPrintField(options.fields, field);
    WritePracticeTable(MakeListPointers(drivers), options);
    return m_current->EndJob();
}

bool ResultsOutput::OutputPracticeDriver(const OutputDestination& destination, const DriverPracticeData& driver)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetHeading(0, "Practice Results");
    char name[DriverPracticeData::cNameTextSize] = {};
    driver.GetName(name);
    SetHeading(2, name);
    if (!StartJob(destination, nullptr))
        return false;
    ListPrintOptions options;
    // The driver's name is in heading 2 and there is only one entry, so the name and position
    // columns are left out.
    for (int field : {4, 5, 8})
        AddPrintField(options.fields, field);
    WritePracticeTable({&driver}, options);
    // Comes after the summary table because the lap layout is sized from the lines still remaining
    // on the page.
    WritePracticeLapTimes(driver);
    return m_current->EndJob();
}

// ---- Championship ----------------------------------------------------------------------------

bool ResultsOutput::OutputChampionship(const OutputDestination& destination,
                                       const std::vector<PrintableChampTable>& tables, uint8_t roundsToCount,
                                       uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    Championship& championship = GetChampionship();
    SetHeading(1, championship.GetDescription());
    SetHeading(2, championship.GetRulesText().c_str());
    // All titles are gathered before the job starts because StartJob takes the complete set; the
    // pointers still belong to the tables.
    std::vector<const char*> titles;
    for (const PrintableChampTable& table : tables)
        titles.push_back(table.title);
    if (!StartJob(destination, &titles))
        return false;
    const Settings& settings = Settings::Get();
    for (const PrintableChampTable& table : tables) {
        ListPrintOptions options;
        for (int field : {3, 1, 22})
            AddPrintField(options.fields, field);
        if (settings.GetPrintArchiveNumbers())
            AddPrintField(options.fields, 31);
        if (settings.GetPrintCarMakes())
            AddPrintField(options.fields, 39);
        if (settings.GetPrintAssociationNumbers())
            AddPrintField(options.fields, 40);
        if (settings.GetPrintMemberTypes())
            AddPrintField(options.fields, 41);
        // Fields 36 and 34 are added only to tables that aren't tied to a formula, and 34 also
        // depends on the settings.
        if (!table.formula) {
            AddPrintField(options.fields, 36);
            if (settings.GetPrintFormulas())
                AddPrintField(options.fields, 34);
        }
        // The flag picks one field or the other for the round columns; the row code handles both
        // alike and uses the flag again to choose the points for each column.
        AddPrintField(options.fields, bestToWorst ? 25 : 23);
        options.firstRound = 0;
        // Rounds count from zero, so 6 rounds end at 5. With no rounds the value is 255, and the
        // rows get no round cells.
        options.lastRound = numberOfRounds == 0 ? 255 : static_cast<uint8_t>(numberOfRounds - 1);
        options.title = table.title;
        WriteChampTable(table, options, roundsToCount, numberOfRounds, bestToWorst, tieBreak);
    }
    return m_current->EndJob();
}

// Writes one table with the drivers in the order returned by GetSortedDrivers. A failure on one
// driver costs only the rest of that row, so the remaining drivers are still printed.
void ResultsOutput::WriteChampTable(const PrintableChampTable& table, const ListPrintOptions& options,
                                    uint8_t roundsToCount, uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak)
{
    // Without a championship table this stays empty, and the output is a header with no rows.
    std::vector<DriversPoints*> entries;
    if (table.table)
        table.table->GetSortedDrivers(entries, roundsToCount, tieBreak);
    m_current->StartTable(static_cast<int>(entries.size()), options.title.c_str(), options.subTitle.c_str());
    WriteHeaderRow(options);
    std::vector<uint8_t> fields = GetOrderedPrintFields(options.fields);
    Championship& championship = GetChampionship();
    PositionState positions;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DriversPoints& entry = *entries[i];
        int position = 0;
        bool tied = false;
        // Called for each entry, even those skipped just below, because the position state carries
        // over from one entry to the next. The tie mark is supplied through a callback.
        positions.Next(
            static_cast<int>(i), true, [&] { return entry.GetTieMark(); }, position, tied);
        uint16_t memberNo = static_cast<uint16_t>(entry.GetMemberNumber());
        // Entries without a member number get no row, although they have already taken part in the
        // position count.
        if (memberNo == 0)
            continue;
        // Null when the number isn't in the archive. The row is still attempted, since points and
        // position don't need the member record.
        const ArchiveMember* member = m_archive.MemberExists(memberNo) ? &m_archive.GetMember(memberNo) : nullptr;
        // Tells the handler whether the row was opened, so that a failure in StartRow itself isn't
        // followed by an unmatched EndRow.
        bool started = false;
        try {
            m_current->StartRow(static_cast<int16_t>(memberNo));
            started = true;
            for (uint8_t field : fields) {
                bool fieldPrinted = true;
                if (field == 22) {
                    Cell(field, NumberText(entry.GetCountedPoints(roundsToCount)));
                } else if (field == 23 || field == 25) {
                    // One field expands into a cell per round, so a 6-round championship writes 6
                    // cells here. Rounds that don't count towards the total are flagged through
                    // the last argument.
                    for (uint8_t n = 0; n < numberOfRounds; ++n)
                        Cell(field, NumberText(entry.GetPoints(n, bestToWorst)),
                             !entry.IsRoundCounted(n, roundsToCount, bestToWorst));
                } else if (field == 36 && table.table) {
                    Cell(field, std::string(NumberText(championship.GetAbility(*table.table, memberNo)).c_str()) + "%");
                } else {
                    // Member details are tried first, then position values. The null check comes
                    // first so that an unknown member is never dereferenced.
                    fieldPrinted =
                        (member && WriteMemberCell(field, *member)) || WriteRowNumberCell(field, position, tied);
                    // A missing member explains why a field can't be filled, so the row is given
                    // up with an exception. For a known member the same failure trips the
                    // assertion below instead.
                    if (!fieldPrinted && !member)
                        throw UnknownMemberException(memberNo, 0);
                }
                if (!fieldPrinted)
                    KVT_ASSERT_MSG(fieldPrinted, FormatString("Failed to print field %i", field).c_str());
            }
            m_current->EndRow(0);
        } catch (KVTException&) {
            // Closes the half-written row so the next driver starts on a new one; the exception
            // goes no further.
            if (started)
                m_current->EndRow(0);
        }
    }
    m_current->EndTable();
}

// ---- Personal bests --------------------------------------------------------------------------

bool ResultsOutput::OutputPersonalBests(const OutputDestination& destination,
                                        const std::vector<CPersonalBestResultList>& lists)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetHeading(1, "Personal Best Times");
    if (!StartJob(destination, nullptr))
        return false;
    const Settings& settings = Settings::Get();
    CPersonalBestManager& store = GetPersonalBestManager();
    PrintFieldList fieldList;
    for (int field : {1, 3, 26, 16, 49})
        AddPrintField(fieldList, field);
    // The columns are the same for each list, so they are ordered once before the loop.
    std::vector<uint8_t> fields = GetOrderedPrintFields(fieldList);
    for (const CPersonalBestResultList& list : lists) {
        TrackInfo track{};
        settings.GetTrack(list.GetTrack(), track);
        // Track and class name are joined and cut to at most 99 characters.
        std::string title = FormatString("%s - %s", track.name, list.GetClassName()).substr(0, 99);
        m_current->StartTable(static_cast<int>(list.GetResults().size()), title.c_str(), "");
        m_current->StartHeaderRow();
        for (uint8_t field : fields)
            m_current->WriteCell(field, m_current->GetPrintFieldName(field), true, false, false);
        m_current->EndHeaderRow(0);
        // Numbering restarts for each list and follows the stored order, so results with equal
        // times still get different numbers.
        int row = 0;
        for (const PersonalBestResultRef& result : list.GetResults()) {
            m_current->StartRow(0);
            for (uint8_t field : fields) {
                switch (field) {
                case 1:
                    Cell(field, NumberText(row + 1));
                    break;
                case 3:
                    Cell(field, result->GetDriverName());
                    break;
                case 26: {
                    char text[cResultTextSize] = {};
                    // Naming the base class calls its own Format directly, bypassing any version
                    // in a derived class.
                    result->BasicResult::Format(text);
                    Cell(field, text);
                    break;
                }
                case 16:
                    Cell(field, Hundredths(result->GetFastestLap()));
                    break;
                case 49: {
                    auto meeting = store.GetMeeting(result->GetMeetingId());
                    // The meeting lookup can come back empty, in which case a cell is still
                    // written to keep the columns aligned.
                    Cell(field, meeting ? meeting->GetDate() : "");
                    break;
                }
                // The fields are fixed at the top of the function, so getting here means that a
                // field was added there without a case in this switch.
                default:
                    KVT_ASSERT(false);
                }
            }
            m_current->EndRow(0);
            ++row;
        }
        m_current->EndTable();
    }
    return m_current->EndJob();
}

// ---- Web index -------------------------------------------------------------------------------

bool ResultsOutput::OutputWebIndex(const char* fileName, const std::vector<CWebResultIndexFileEntry>& entries)
{
    Job job(*m_gate);
    HeadingLines headings = {};
    char title[Meeting::cTextSize + 1] = {};
    m_meeting.GetTitle(title);
    // Copies one character less than the line holds; the array starts zeroed, so a title that is
    // too long is cut but still terminated.
    std::strncpy(headings[0], title, cHeadingLineSize - 1);
    if (!m_html->StartJob(headings, nullptr, fileName, 1, 1))
        return false;
    for (const CWebResultIndexFileEntry& entry : entries)
        m_html->WriteLink(1, entry.fileName.c_str(), entry.title.c_str());
    return m_html->EndJob();
}
