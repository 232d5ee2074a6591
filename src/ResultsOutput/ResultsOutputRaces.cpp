// Race listings, scrutineering sheets, driver lists and race results.
#include "ResultsOutput/ResultsOutput.h"
#include "ResultsOutput/ResultsOutputJob.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Foundation/Graph.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Driver.h"
#include "Model/LapChart.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Model/UnknownResult.h"
#include "Platform/Text.h"
#include "ResultsOutput/CellText.h"

namespace {
constexpr uint8_t cPrintingUnsuccessfulCode = 47;
// Caps the write-in columns of the scrutineering list, which take the consecutive field numbers 51
// to 58.
constexpr uint8_t cMaxWriteInRounds = 8;

// Collects bare pointers in list order without copying the text, so the lists must stay alive and
// unchanged until the job has been started with them.
std::vector<const char*> TitlesOf(const DriverLists& lists)
{
    std::vector<const char*> titles;
    for (const DriverList* list : lists)
        titles.push_back(list->GetTitle());
    return titles;
}

// Any round type other than practice and qualifying is titled as a final, with the word for it
// taken from the region's strings.
std::string ListingTitle(uint8_t roundType)
{
    if (roundType == ePracticeRound)
        return "Practice Listing";
    if (roundType == eQualifyingRound)
        return "Heat Listing";
    return FormatString("%s Listing", Region::GetString(eRegionFinal));
}

HundredthsText Hundredths(uint32_t time, const char* prefix = "")
{
    return HundredthsText(static_cast<int>(time), prefix);
}
} // namespace

// Has no return value, so a job that fails to start or to end is reported by throwing code 47,
// where the scrutineering and driver lists answer false.
void ResultsOutput::OutputRaceListing(const OutputDestination& destination, const DriverLists& lists,
                                      const std::vector<ResultOutputNote>& notes, uint8_t roundType)
{
    // Taken before anything else because the current writer and the heading lines are members that
    // every job overwrites. The destructor gives the gate back on each way out, the throws below
    // included.
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    SetHeading(1, ListingTitle(roundType).c_str());
    std::vector<const char*> titles = TitlesOf(lists);
    if (!StartJob(destination, &titles))
        throw KVTException(cPrintingUnsuccessfulCode);
    m_current->WriteNotes(notes);
    for (const DriverList* list : lists)
        WriteRaceListTable(*list);
    if (!m_current->EndJob())
        throw KVTException(cPrintingUnsuccessfulCode);
}

// Needs a job that is already open, since it only writes a table to the current writer. The round
// range in the options stays at 255, so the table is tied to no round's results.
void ResultsOutput::WriteRaceListTable(const DriverList& list, bool heatSlots)
{
    ListPrintOptions options;
    options.heatSlots = heatSlots;
    AddPrintField(options.fields, 3);
    AddPrintField(options.fields, 2);
    AddSettingsColumns(options.fields, false, true);
    AddPrintFields(options.fields, list.GetPrintFields());
    options.title = list.GetTitle();
    options.subTitle = list.GetSecondText();
    WriteDriverTable(list.GetDrivers(), options, 2);
}

bool ResultsOutput::OutputScrutineeringList(const OutputDestination& destination, const DriverLists& lists,
                                            uint8_t roundType, uint8_t rounds)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    SetHeading(1, ListingTitle(roundType).c_str());
    std::vector<const char*> titles = TitlesOf(lists);
    if (!StartJob(destination, &titles))
        return false;
    const Settings& settings = Settings::Get();
    for (const DriverList* list : lists) {
        ListPrintOptions options;
        AddPrintField(options.fields, 3);
        AddPrintField(options.fields, 2);
        if (settings.GetPrintArchiveNumbers())
            AddPrintField(options.fields, 31);
        if (settings.GetPrintAssociationNumbers())
            AddPrintField(options.fields, 40);
        AddPrintField(options.fields, 50);
        // With 3 rounds this adds fields 51, 52 and 53; with 10 it stops after 58, because higher
        // numbers are outside the write-in range.
        for (uint8_t r = 0; r < rounds && r < cMaxWriteInRounds; ++r)
            AddPrintField(options.fields, 51 + r);
        AddPrintFields(options.fields, list->GetPrintFields());
        options.title = list->GetTitle();
        options.subTitle = list->GetSecondText();
        WriteDriverTable(list->GetDrivers(), options, 2);
    }
    return m_current->EndJob();
}

bool ResultsOutput::OutputDriverList(const OutputDestination& destination, const std::vector<Driver*>& drivers,
                                     const PrintFieldList& extraFields)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    if (!StartJob(destination, nullptr))
        return false;
    ListPrintOptions options;
    AddPrintField(options.fields, 3);
    AddPrintField(options.fields, 32);
    AddSettingsColumns(options.fields, true, true);
    AddPrintFields(options.fields, extraFields);
    WriteDriverTable(drivers, options, 0);
    return m_current->EndJob();
}

// A job that cannot start throws code 47, while one that fails at its end returns false, so a
// caller has to be ready for both.
bool ResultsOutput::OutputRaceResult(const OutputDestination& destination, const DriverList& list, uint8_t race,
                                     uint8_t round, uint8_t lapChartKind, bool lapTimes, bool improvements,
                                     const DriverList* finalList)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetRaceHeadings(race, round);
    if (!StartJob(destination, nullptr))
        throw KVTException(cPrintingUnsuccessfulCode);
    WriteRaceResultBody(list, race, round, lapChartKind, lapTimes, improvements, finalList);
    return m_current->EndJob();
}

// Writes one race into an open job and neither starts nor ends it, which lets a single-race job
// and a job of many races share it. The order is the result table, then the optional lap times,
// lap chart and final standings.
void ResultsOutput::WriteRaceResultBody(const DriverList& list, uint8_t race, uint8_t round, uint8_t lapChartKind,
                                        bool lapTimes, bool improvements, const DriverList* finalList)
{
    const Settings& settings = Settings::Get();
    ListPrintOptions options;
    for (int field : {3, 1, 2, 19, 16, 13})
        AddPrintField(options.fields, field);
    AddSettingsColumns(options.fields, false, false);
    AddPrintFields(options.fields, list.GetPrintFields());
    if (improvements)
        AddPrintField(options.fields, 21);
    if (!list.IsSingleClassList())
        AddPrintField(options.fields, 32);
    uint8_t roundType = m_meeting.GetRoundType(round);
    // Practice and qualifying each have their own sorting setting, so the round's type decides
    // which one is asked. A final never gets column 17 from this test, though the list's own print
    // fields are added independently of it.
    if ((roundType == ePracticeRound && m_meeting.GetPracticeOverallType() == eSortOnBestConsecLaps) ||
        (roundType == eQualifyingRound && m_meeting.GetQualifyingType() == eSortOnBestConsecLaps))
        AddPrintField(options.fields, 17);
    if (settings.GetLapCntToAveForBestNLaps() != 0)
        AddPrintField(options.fields, 18);
    // The same round at both ends limits the table to the results of this one race.
    options.firstRound = round;
    options.lastRound = round;
    options.rule = lapTimes ? 1 : 0;
    options.title = list.GetTitle();
    options.subTitle = list.GetSecondText();
    WriteDriverTable(list.GetDrivers(), options, 0);
    if (lapTimes)
        WriteLapTimesTable(list, race, round, options.rule);
    if (lapChartKind != cNoLapChart)
        WriteLapChart(lapChartKind, race, round);
    // The standings are ranked up to and including this round, with the tie break on, so they
    // match the state after the race just written.
    if (finalList)
        WriteFinalStandingsTable(RankFinalList(*finalList, round), round, true);
}

// Writes a row for each lap and a column for each car, as far as the writer's line width and the
// lap limit in the settings allow.
void ResultsOutput::WriteLapTimesTable(const DriverList& list, uint8_t race, uint8_t round, uint8_t rule)
{
    constexpr uint8_t cLapTimeField = 14;
    m_current->StartLapTimesTable();
    int fitting = m_current->GetFieldsPerLine(cLapTimeField);
    if (fitting == 0)
        return;
    // Once the meeting is in its finals, the drivers' car numbers are those of the finals, so a
    // practice or qualifying round has to be looked up by heat slot. The same flag must go to
    // GetLastPosition and FindDriverAt, or the column count and the drivers would follow different
    // numberings.
    bool byGrid = m_meeting.GetCurrentRoundType() == eFinalRound && IsHeatRoundTypeOf(round);
    uint8_t lastSlot = list.GetLastPosition(byGrid);
    // Slots count from 0 and 255 stands for none: a last slot of 9 gives 10 columns, and 255 gives
    // 0 where adding one would give 256.
    int columns = lastSlot == 255 ? 0 : lastSlot + 1;
    // One field of the line is taken by the lap number: if 8 fields fit, at most 7 cars are shown
    // and those in higher slots are left out.
    columns = std::min(columns, fitting - 1);

    m_current->StartHeaderRow();
    m_current->WriteCell(cLapTimeField, "Lap", true, false, false);
    for (int c = 0; c < columns; ++c)
        m_current->WriteCell(cLapTimeField, FormatString("Car %i", c + 1).c_str(), true, false, false);
    m_current->EndHeaderRow(rule);

    // The setting is an upper limit, and the loop also ends after the first row without a time. If
    // the longest run is 12 laps and the limit is 30, rows 1 to 12 hold times, row 13 is written
    // with its number only, and nothing follows.
    int lines = Settings::Get().GetPrintNoLapTimes();
    for (int lap = 1; lap <= lines; ++lap) {
        m_current->StartRow(0);
        Cell(cLapTimeField, NumberText(lap));
        bool anyTime = false;
        for (int c = 0; c < columns; ++c) {
            const Driver* driver = list.FindDriverAt(race, static_cast<uint8_t>(c), byGrid);
            const RaceResult* result = driver ? &driver->GetRaceResult(round) : nullptr;
            // Rows count laps from 1 but the result's laps are indexed from 0, so a driver with 12
            // laps fills row 12 from index 11. An asterisk marks a lap that is not counted.
            if (result && result->GetLapCount() >= lap) {
                uint16_t lapNo = static_cast<uint16_t>(lap - 1);
                Cell(cLapTimeField, Hundredths(result->GetLapTime(lapNo), result->IsLapCounted(lapNo) ? "" : "*"));
                anyTime = true;
            } else {
                // A free slot or a driver with fewer laps still gets a cell, otherwise the times
                // of the cars to the right would move under the wrong heading.
                Cell(cLapTimeField, "");
            }
        }
        m_current->EndRow(0);
        if (!anyTime)
            break;
    }
    m_current->EndLapTimesTable();
}

bool ResultsOutput::IsHeatRoundTypeOf(uint8_t round) const
{
    uint8_t roundType = m_meeting.GetRoundType(round);
    return roundType == ePracticeRound || roundType == eQualifyingRound;
}

// The chart is optional: when there is nothing drawable or the writer declines the graph, it is
// left out and the job carries on without an error.
void ResultsOutput::WriteLapChart(uint8_t kind, uint8_t race, uint8_t round)
{
    Graph graph(kind);
    m_meeting.GetRaceLapChart(graph, race, round);
    if (!graph.IsDrawable())
        return;
    if (!m_current->StartGraph(static_cast<uint16_t>(graph.GetXMin()), static_cast<uint16_t>(graph.GetXMax()),
                               static_cast<uint16_t>(graph.GetYMin()), static_cast<uint16_t>(graph.GetYMax()),
                               static_cast<uint16_t>(graph.GetLineCount()), 1, graph.GetYLabelFormat(),
                               graph.GetXAxisTitle(), graph.GetYAxisTitle()))
        return;
    for (size_t i = 0; i < graph.GetLineCount(); ++i)
        m_current->DrawGraphLine(graph.GetLine(i));
    m_current->EndGraph();
}

bool ResultsOutput::OutputRaceResults(const OutputDestination& destination, const RaceDriverLists& lists, bool lapTimes,
                                      uint8_t lapChartKind, bool unrunAsRaceList)
{
    Job job(*m_gate);
    return RunRaceResults(destination, lists, lapTimes, lapChartKind, unrunAsRaceList);
}

// The caller must already hold the job gate, because this changes the current writer and the
// headings without taking it.
bool ResultsOutput::RunRaceResults(const OutputDestination& destination, const RaceDriverLists& lists, bool lapTimes,
                                   uint8_t lapChartKind, bool unrunAsRaceList)
{
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetMeetingTitleHeading();
    SetHeading(1, "Race Results");
    std::vector<const char*> titles;
    for (const DriverListForRace* list : lists)
        titles.push_back(list->GetTitle());
    if (!StartJob(destination, &titles))
        return false;
    for (size_t i = 0; i < lists.size(); ++i) {
        const DriverListForRace& list = *lists[i];
        const uint8_t roundType = m_meeting.GetRoundType(list.GetRound());
        // HasRaceResults takes the round as a type and a number from GetRoundNo, whereas
        // WriteRaceResultBody gets the list's round as it stands. The two forms must not be
        // swapped.
        if (unrunAsRaceList &&
            !m_meeting.HasRaceResults(roundType, list.GetRace(), m_meeting.GetRoundNo(list.GetRound())))
            WriteRaceListTable(list, m_meeting.IsHeatRoundAfterFinalsSort(roundType));
        else
            WriteRaceResultBody(list, list.GetRace(), list.GetRound(), lapChartKind, lapTimes, false, nullptr);
        // Breaks go between races only, so three races give two breaks and no empty page follows
        // the last.
        if (lapTimes && i + 1 < lists.size())
            m_current->NewPage();
    }
    return m_current->EndJob();
}

// Leaves unrunAsRaceList at its default of false, so a final that has not been run is still
// written in the form of a result.
bool ResultsOutput::OutputFinalsResults(const OutputDestination& destination, const RaceDriverLists& lists)
{
    return OutputRaceResults(destination, lists, false, cNoLapChart);
}

bool ResultsOutput::OutputUnregisteredTransponders(const OutputDestination& destination, uint8_t race, uint8_t round,
                                                   const std::vector<UnknownResult*>& results, bool rule)
{
    Job job(*m_gate);
    SelectOutput(destination.outputType);
    ClearHeadings();
    SetRaceHeadings(race, round);
    // Printed after the race's result, under the same headings: a name of its own, so that a PDF
    // of it does not propose (and replace) the result's file.
    std::string name = destination.fileName;
    // Relies on SetRaceHeadings having filled heading 1. A name given by the caller is kept, and
    // the other output types get theirs unchanged.
    if (destination.outputType == ePrinterOutput && name.empty())
        name = FormatString("%s - Unregistered Transponders", m_headings[1]);
    if (!m_current->StartJob(m_headings, nullptr, name.c_str(), destination.copies, 1))
        return false;
    bool arc = Settings::Get().GetPrintArchiveNumbers() != 0;
    // The header and the rows both walk this vector, which keeps the cells under their headings
    // whether or not column 31 is included.
    std::vector<uint8_t> fields = {37};
    if (arc)
        fields.push_back(31);
    for (uint8_t field : {3, 13, 19, 16})
        fields.push_back(field);
    m_current->StartTable(static_cast<int>(results.size()), "Unregistered Transponders:", "");
    m_current->StartHeaderRow();
    for (uint8_t field : fields)
        m_current->WriteCell(field, m_current->GetPrintFieldName(field), true, false, false);
    m_current->EndHeaderRow(rule ? 1 : 0);
    for (const UnknownResult* result : results) {
        // A transponder that is unregistered here may still belong to an archive member. The
        // number 0 and a number whose member does not exist both give null, so the row is written
        // with member number 0 and blank name and number cells.
        uint16_t memberNo = m_archive.FindMemberByTransponder(result->GetTransponder());
        const ArchiveMember* member =
            memberNo != 0 && m_archive.MemberExists(memberNo) ? &m_archive.GetMember(memberNo) : nullptr;
        m_current->StartRow(static_cast<int16_t>(member ? memberNo : 0));
        char text[cResultTextSize] = {};
        result->Format(text);
        for (uint8_t field : fields) {
            switch (field) {
            case 37:
                Cell(field, NumberText(result->GetTransponder()));
                break;
            case 31:
                if (member)
                    Cell(field, NumberText(member->GetNumber()));
                else
                    Cell(field, "");
                break;
            case 3:
                Cell(field, member ? member->GetName() : "");
                break;
            case 13:
                Cell(field, text);
                break;
            case 19:
                Cell(field, result->GetAverageLapText());
                break;
            // Serves field 16, the only one left. A field added to the vector needs a case of its
            // own, or it would show the fastest lap.
            default:
                Cell(field, Hundredths(result->GetFastestLap()));
            }
        }
        m_current->EndRow(rule ? 1 : 0);
    }
    m_current->EndTable();
    return m_current->EndJob();
}
