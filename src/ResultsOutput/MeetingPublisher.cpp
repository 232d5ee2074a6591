/*
 * Collects drivers, standings and titles from the meeting and hands them to a results output as
 * finished lists. The plain round, heat and final operations run through Mirrored, which writes to
 * the requested destination and then repeats the write for the results service while the meeting
 * is broadcast. Other operations go straight to the program's own output. The Write methods do the
 * checking and list building and take the output as a parameter, so manual, automatic, broadcast
 * and web paths share them. Rounds, legs and races are counted from zero within their type here,
 * and are turned into overall round numbers just before a list is output. Sessions on the output
 * are opened at nearly every level and therefore nest.
 */
#include "ResultsOutput/MeetingPublisher.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/Text.h"
#include "ResultsOutput/ResultsOutput.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t cPrintingUnsuccessfulCode = 47;
constexpr uint8_t cRaceRunningCode = 28;
constexpr uint8_t cFinalsNotRunCode = 30;
constexpr uint8_t cNoRacesCode = 9;
constexpr uint8_t cNoPracticeRoundsCode = 73;
// Takes the place of a race or round index when a call is not about one particular race, so a real
// index has to stay below 255.
constexpr uint8_t cNone = 255;
constexpr int cClassPrintField = 32;

// The broadcast needs neither a file name nor more than one copy, whatever the destination it
// mirrors asked for.
OutputDestination BroadcastDestination()
{
    return OutputDestination(eBroadcastOutput, nullptr, 1);
}

// The pointers refer to the elements of the caller's vector, so that vector must stay alive and
// unchanged until the output call has returned.
std::vector<const DriverListForRace*> RacePointers(const std::vector<DriverListForRace>& lists)
{
    return MakeListPointers(lists);
}
// A print after a race runs while the meeting goes on: no box waits for an answer, the message
// the Results screen's print would show goes to the status line.
void ReportAutomaticPrintFailure(const char* step, KVTException& failure)
{
    const std::string message = failure.GetMessage();
    DebugLog("%s after a race failed: %s", step, message.c_str());
    StatusMessageHook::Post(message);
}
} // namespace

// Both are kept by reference and not owned, so the meeting and the output have to outlive the
// publisher.
MeetingPublisher::MeetingPublisher(Meeting& meeting, ResultsOutput& output) : m_meeting(meeting), m_output(output)
{
}

std::shared_ptr<IResultsOutput> MeetingPublisher::OutputFor(uint8_t outputType)
{
    switch (outputType) {
    case ePrinterOutput:
    case eHtmlFileOutput:
    case eCsvFileOutput:
    case eMemoryOutput:
        // This shared pointer shares ownership with nothing: it points at m_output but has no
        // owner to count or delete, so dropping it leaves the output untouched. It lets callers
        // treat the member like the broadcast output, but it does not keep m_output alive.
        return std::shared_ptr<IResultsOutput>(std::shared_ptr<IResultsOutput>(), &m_output);
    case eBroadcastOutput:
        // The reference is taken once and then tested and returned, so an output that is
        // uninstalled from another thread between the two steps still exists for the caller.
        if (auto output = GetBroadcastResultsOutput())
            return output;
        throw KVTException(cPrintingUnsuccessfulCode);
    default:
        throw KVTException(cPrintingUnsuccessfulCode);
    }
}

// Runs write once for the requested destination and a second time for the broadcast. A request
// that already is the broadcast is not repeated, and an exception from the first write leaves the
// second undone. The session spans both, and the pointer returned by OutputFor lives until its
// write has finished. Since write may run twice, it must not use up what it captures.
template <typename Write> void MeetingPublisher::Mirrored(const OutputDestination& destination, Write write)
{
    ResultsOutput::Session session(m_output);
    write(*OutputFor(destination.outputType), destination);
    if (destination.outputType != eBroadcastOutput && IsMeetingBroadcast())
        write(*OutputFor(eBroadcastOutput), BroadcastDestination());
}

// Callers open their session before this check, so that the check and the reading that follows
// fall within the same session.
void MeetingPublisher::TestLoaded() const
{
    if (!m_meeting.IsLoaded())
        throw NoMeetingException();
}

// Decides whether the overall-result column is shown. Practice and qualifying need a laps-and-time
// tie-break as first or second choice and also at least one driver in the lists with an overall
// result. Finals are decided by the tie-break settings alone and never look at the lists, which is
// why a caller with a finals round may pass an empty vector.
bool MeetingPublisher::ShowOverall(uint8_t roundType, const std::vector<DriverList>& lists) const
{
    uint8_t first;
    uint8_t second;
    if (roundType == ePracticeRound) {
        first = m_meeting.GetPracticeTieBreak();
        second = m_meeting.GetPracticeTieBreak2();
    } else if (roundType == eQualifyingRound) {
        first = m_meeting.GetQualifyingTieBreak();
        second = m_meeting.GetQualifyingTieBreak2();
    } else {
        return IsLapsAndTimeTieBreak(m_meeting.GetFinalTieBreak()) ||
               IsLapsAndTimeTieBreak(m_meeting.GetFinalTieBreak2());
    }
    return (IsLapsAndTimeTieBreak(first) || IsLapsAndTimeTieBreak(second)) && DriverList::AnyHasOverallResult(lists);
}

// Fills drivers for one race and round in the order that resultType asks for. The round is the one
// within its type, not the overall number, and cNone for both race and round asks for no
// particular race.
void MeetingPublisher::SortedRaceDrivers(uint8_t resultType, uint8_t race, uint8_t round, std::vector<Driver*>& drivers)
{
    Bitmap everyClass(64);
    m_meeting.GetSortedDrivers(resultType, drivers, race, round, everyClass, cNone);
}

// Needs a list built with the overall round number, because the round is read back from the list
// itself. A title "Heat 3" with class name "Stock" becomes "Heat 3 (Stock)"; with an empty class
// name it stays "Heat 3". The buffers start zeroed, so one that is not filled reads as empty text.
void MeetingPublisher::TitleRaceList(DriverListForRace& list)
{
    char title[Meeting::cTextSize + 1] = {};
    char className[Meeting::cTextSize + 1] = {};
    m_meeting.GetRaceTitles(list.GetRace(), list.GetRound(), title, className);
    std::string text = title;
    if (className[0] != '\0')
        text += FormatString(" (%s)", className);
    list.SetTitle(text.c_str());
}

// Builds the standings of one final as of the given leg, titled with the name of the race. The
// drivers are filled in before NeedsClassColumn is asked, since it is given the list to judge. The
// pointers in the list belong to the meeting, so the returned list is for use at once.
DriverList MeetingPublisher::FinalList(uint8_t race, uint8_t leg)
{
    DriverList list;
    SortedRaceDrivers(eResultTypeFinalStandings, race, leg, list.GetDrivers());
    char name[Meeting::cTextSize + 1] = {};
    m_meeting.GetRaceName(name, race, eFinalRound);
    list.SetTitle(name);
    if (m_meeting.NeedsClassColumn(list, race))
        AddPrintField(list.GetPrintFields(), cClassPrintField);
    return list;
}

// ---- Mirrored outputs ------------------------------------------------------------------------

void MeetingPublisher::OutputRaceListings(const OutputDestination& destination)
{
    Mirrored(destination, [this](IResultsOutput& out, const OutputDestination& d) { WriteRaceListings(out, d); });
}

void MeetingPublisher::OutputPracticeRoundResults(const OutputDestination& destination, uint8_t round)
{
    // Mode 0 is the one WriteRoundResults uses for a complete round, so a round asked for by hand
    // is written the same way whether or not all its races have been run.
    Mirrored(destination,
             [&](IResultsOutput& out, const OutputDestination& d) { WritePracticeRoundResults(out, d, round, 0); });
}

void MeetingPublisher::OutputQualifyingRoundResults(const OutputDestination& destination, uint8_t round)
{
    Mirrored(destination,
             [&](IResultsOutput& out, const OutputDestination& d) { WriteQualifyingRoundResults(out, d, round, 0); });
}

void MeetingPublisher::OutputFinalOverallResults(const OutputDestination& destination)
{
    // False keeps finals without results in the output, unlike the automatic broadcast, which
    // leaves them out until the round is complete.
    Mirrored(destination,
             [&](IResultsOutput& out, const OutputDestination& d) { WriteFinalOverallResults(out, d, false); });
}

void MeetingPublisher::OutputFinalLegResults(const OutputDestination& destination, uint8_t leg)
{
    Mirrored(destination, [&](IResultsOutput& out, const OutputDestination& d) { WriteFinalLegResults(out, d, leg); });
}

void MeetingPublisher::OutputPracticeHeat(const OutputDestination& destination, uint8_t race, uint8_t round,
                                          bool lapTimes)
{
    Mirrored(destination, [&](IResultsOutput& out, const OutputDestination& d) {
        WritePracticeHeat(out, d, race, round, lapTimes);
    });
}

void MeetingPublisher::OutputQualifyingHeat(const OutputDestination& destination, uint8_t race, uint8_t round,
                                            bool lapTimes, bool lapChart)
{
    Mirrored(destination, [&](IResultsOutput& out, const OutputDestination& d) {
        WriteQualifyingHeat(out, d, race, round, lapTimes, lapChart);
    });
}

void MeetingPublisher::OutputFinal(const OutputDestination& destination, uint8_t race, uint8_t leg, bool lapTimes,
                                   bool lapChart)
{
    Mirrored(destination, [&](IResultsOutput& out, const OutputDestination& d) {
        WriteFinal(out, d, race, leg, lapTimes, lapChart);
    });
}

// ---- Content ---------------------------------------------------------------------------------

void MeetingPublisher::GetRaceListing(std::vector<DriverListForRace>& lists, DriverLists& pointers)
{
    if (m_meeting.GetNoOfRaces() == 0)
        throw InvalidRaceException(0);
    // Both vectors belong to the caller because the pointers lead into lists. The pointers are
    // gathered only after lists is full, as a later insertion could move the elements and leave
    // them dangling.
    m_meeting.GetRaceListingLists(lists);
    for (const DriverListForRace& list : lists)
        pointers.push_back(&list);
}

void MeetingPublisher::WriteRaceListings(IResultsOutput& output, const OutputDestination& destination)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    std::vector<DriverListForRace> lists;
    DriverLists pointers;
    GetRaceListing(lists, pointers);
    // Read once, so that the notes and the round type passed along with them cannot disagree.
    uint8_t roundType = m_meeting.GetCurrentRoundType();
    output.OutputRaceListing(destination, pointers, m_meeting.GetNotes(roundType), roundType);
}

// Goes to the program's output directly and not through Mirrored, so this list is not repeated to
// the broadcast. The alphabetical driver list works the same way, as neither operation exists in
// the interface that the broadcast implements.
bool MeetingPublisher::OutputScrutineeringList(const OutputDestination& destination)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    std::vector<DriverListForRace> lists;
    DriverLists pointers;
    GetRaceListing(lists, pointers);
    uint8_t roundType = m_meeting.GetCurrentRoundType();
    return m_output.OutputScrutineeringList(destination, pointers, roundType, m_meeting.GetRoundCount(roundType));
}

bool MeetingPublisher::OutputAlphabeticalDriverList(const OutputDestination& destination, const PrintFieldList& fields)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    std::vector<Driver*> drivers;
    SortedRaceDrivers(eResultTypeName, cNone, cNone, drivers);
    return m_output.OutputDriverList(destination, drivers, fields);
}

void MeetingPublisher::WritePracticeRoundResults(IResultsOutput& output, const OutputDestination& destination,
                                                 uint8_t round, uint8_t mode)
{
    WriteHeatRoundResults(output, destination, ePracticeRound, round, mode);
}

void MeetingPublisher::WriteQualifyingRoundResults(IResultsOutput& output, const OutputDestination& destination,
                                                   uint8_t round, uint8_t mode)
{
    WriteHeatRoundResults(output, destination, eQualifyingRound, round, mode);
}

// Shared by practice and qualifying, which differ in their round limit, their tie-break settings
// and the output operation called. The round counts from zero while the exception reports it from
// one: with three practice rounds, round 2 is the last accepted and round 3 is refused as 4.
void MeetingPublisher::WriteHeatRoundResults(IResultsOutput& output, const OutputDestination& destination,
                                             uint8_t roundType, uint8_t round, uint8_t mode)
{
    const bool practice = roundType == ePracticeRound;
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (round >= (practice ? m_meeting.GetPracticeRounds() : m_meeting.GetQualifyingRounds()))
        throw InvalidValueException(practice ? "practice round" : "qualifying round", round + 1);
    std::vector<DriverList> lists;
    m_meeting.GetRoundStandingsLists(roundType, round, mode, lists);
    // No standings is not an error: nothing is output and the caller is not told. ShowOverall and
    // the output call below can therefore count on at least one list.
    if (lists.empty())
        return;
    const DriverLists pointers = MakeListPointers(lists);
    const uint8_t lastRound = m_meeting.GetOverallRoundNo(roundType, round);
    const bool tieBreak = ShowOverall(roundType, lists);
    if (practice)
        output.OutputPracticeOverall(destination, pointers, lastRound, tieBreak);
    else
        output.OutputQualifyingOverall(destination, pointers, lastRound, tieBreak);
}

// Gives the standings of a single final on the program's output only. It demands that the finals
// are the current round type, because before that the race table holds the heats and a race index
// would pick one of those.
bool MeetingPublisher::OutputFinalRaceOverall(const OutputDestination& destination, uint8_t race, uint8_t leg)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.GetCurrentRoundType() != eFinalRound)
        throw KVTException(cFinalsNotRunCode);
    if (race >= m_meeting.GetNoOfRaces())
        throw InvalidValueException("race number", race + 1);
    if (leg >= m_meeting.GetFinalRounds())
        throw InvalidValueException("round number", leg + 1);
    DriverList list = FinalList(race, leg);
    // The empty list is enough here, since ShowOverall judges a finals round by the tie-break
    // settings alone.
    return m_output.OutputFinalStandings(destination, list, m_meeting.GetOverallRoundNo(eFinalRound, leg),
                                         ShowOverall(eFinalRound, {}));
}

void MeetingPublisher::WriteFinalLegResults(IResultsOutput& output, const OutputDestination& destination, uint8_t leg)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.GetCurrentRoundType() != eFinalRound)
        throw KVTException(cFinalsNotRunCode);
    if (leg >= m_meeting.GetFinalRounds())
        throw InvalidValueException("round number", leg + 1);
    // A final with no results in any leg so far is left out: ranked, its drivers would stand
    // level on no points as though it had been run.
    std::vector<DriverList> lists;
    // The inner loop stops at the first leg with results. For leg 2 and a final run only in leg 1,
    // leg 0 gives false, leg 1 gives true, leg 2 is not asked, and the final is included. Its
    // standings are still those as of the requested leg.
    for (uint8_t race = 0; race < m_meeting.GetNoOfRaces(); ++race) {
        bool run = false;
        for (uint8_t l = 0; l <= leg && !run; ++l)
            run = m_meeting.HasRaceResults(eFinalRound, race, l);
        if (run)
            lists.push_back(FinalList(race, leg));
    }
    // Called even when no final has been run, then with no lists at all. The heat rounds differ:
    // they return without calling the output when they have no standings.
    output.OutputFinalsOverall(destination, MakeListPointers(lists), m_meeting.GetOverallRoundNo(eFinalRound, leg),
                               ShowOverall(eFinalRound, lists));
}

// Covers the first leg only, which is the whole result when the finals have a single leg. With
// onlyRun set, finals without results are skipped; otherwise every race in the table gets a list,
// run or not.
void MeetingPublisher::WriteFinalOverallResults(IResultsOutput& output, const OutputDestination& destination,
                                                bool onlyRun)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.GetFinalRounds() == 0)
        throw InvalidRoundException(0);
    if (m_meeting.GetNoOfRaces() == 0)
        throw InvalidRaceException(0);
    uint8_t firstLeg = m_meeting.GetOverallRoundNo(eFinalRound, 0);
    std::vector<DriverListForRace> lists;
    for (uint8_t race = 0; race < m_meeting.GetNoOfRaces(); ++race) {
        if (onlyRun && !m_meeting.HasRaceResults(eFinalRound, race, 0))
            continue;
        DriverListForRace list(race, firstLeg);
        SortedRaceDrivers(eResultTypeFinalRace, race, 0, list.GetDrivers());
        TitleRaceList(list);
        lists.push_back(std::move(list));
    }
    output.OutputFinalsResults(destination, RacePointers(lists));
}

void MeetingPublisher::WritePracticeHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t race,
                                         uint8_t round, bool lapTimes)
{
    WriteHeat(output, destination, ePracticeRound, race, round, lapTimes, false);
}

void MeetingPublisher::WriteQualifyingHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t race,
                                           uint8_t round, bool lapTimes, bool lapChart)
{
    WriteHeat(output, destination, eQualifyingRound, race, round, lapTimes, lapChart);
}

// Writes one practice or qualifying heat. Each type has its own source for the number of heats as
// well as for the number of rounds, so both limits must be chosen by round type. The race and
// round are checked before the drivers are fetched.
void MeetingPublisher::WriteHeat(IResultsOutput& output, const OutputDestination& destination, uint8_t roundType,
                                 uint8_t race, uint8_t round, bool lapTimes, bool lapChart)
{
    const bool practice = roundType == ePracticeRound;
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (round >= (practice ? m_meeting.GetPracticeRounds() : m_meeting.GetQualifyingRounds()))
        throw InvalidValueException(practice ? "practice round" : "qualifying round", round + 1);
    if (race >= (practice ? m_meeting.GetHeatCount() : m_meeting.CountHeatRaces()))
        throw InvalidValueException("race number", race + 1);
    DriverList list;
    SortedRaceDrivers(practice ? eResultTypePracticeHeat : eResultTypeQualifyingHeat, race, round, list.GetDrivers());
    uint8_t overall = m_meeting.GetOverallRoundNo(roundType, round);
    // Practice heats never carry a lap chart.
    uint8_t chart = !practice && lapChart ? Settings::Get().GetQualifyingGraphType() : cNoLapChart;
    // Improvements are asked for from the second round on, as in the first round there is no
    // earlier one to compare with. The last argument is null because a heat has no standings to
    // follow it.
    output.OutputRaceResult(destination, list, race, overall, chart, lapTimes, round != 0, nullptr);
    // The test looks at the destination of this very write. When a print is mirrored, the page of
    // unknown transponders follows the printed copy, and the broadcast copy goes without.
    if (destination.outputType == ePrinterOutput)
        OutputUnknownTransponders(destination, race, overall, lapTimes);
}

void MeetingPublisher::WriteFinal(IResultsOutput& output, const OutputDestination& destination, uint8_t race,
                                  uint8_t leg, bool lapTimes, bool lapChart)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (leg >= m_meeting.GetFinalRounds())
        throw InvalidValueException("leg", leg + 1);
    if (race >= m_meeting.GetFinalRaceCount())
        throw InvalidValueException("race number", race + 1);
    DriverList list;
    SortedRaceDrivers(eResultTypeFinalRace, race, leg, list.GetDrivers());
    uint8_t overall = m_meeting.GetOverallRoundNo(eFinalRound, leg);
    uint8_t chart = lapChart ? Settings::Get().GetFinalsGraphType() : cNoLapChart;
    // Declared outside the block that fills it because extra may point to it, and it has to exist
    // until OutputRaceResult returns.
    DriverList overallList;
    const DriverList* extra = nullptr;
    // Printing the last leg of a final with several legs adds the standings to the page and gives
    // up the lap chart. With three legs, leg 2 meets the test (2 + 1 = 3) and leg 1 does not. A
    // final with one leg has no separate standings, and other destinations get the leg's result
    // with its chart.
    if (destination.outputType == ePrinterOutput && m_meeting.GetFinalRounds() > 1 &&
        leg + 1 == m_meeting.GetFinalRounds()) {
        SortedRaceDrivers(eResultTypeFinalStandings, race, leg, overallList.GetDrivers());
        overallList.SetTitle("Overall Results");
        extra = &overallList;
        chart = cNoLapChart;
    }
    output.OutputRaceResult(destination, list, race, overall, chart, lapTimes, false, extra);
    if (destination.outputType == ePrinterOutput)
        OutputUnknownTransponders(destination, race, overall, lapTimes);
}

bool MeetingPublisher::OutputUnknownTransponders(const OutputDestination& destination, uint8_t race,
                                                 uint8_t overallRound, bool lapTimes)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    std::vector<UnknownResult*> all;
    m_meeting.GetUnknownResultsOfRace(race, all);
    std::vector<UnknownResult*> results;
    // The meeting hands over the unknown results of the race for whatever round, so they are
    // narrowed down here. The comparison is with the overall round number; an index within the
    // round type would select the wrong round.
    for (UnknownResult* result : all)
        if (result->GetRound() == overallRound)
            results.push_back(result);
    // Having nothing to report counts as success, and no page is started for it.
    if (results.empty())
        return true;
    return m_output.OutputUnregisteredTransponders(destination, race, overallRound, results, lapTimes);
}

// ---- All races -------------------------------------------------------------------------------

bool MeetingPublisher::WriteAllRaces(const OutputDestination& destination, uint8_t roundType, uint8_t resultType,
                                     bool lapTimes, uint8_t chart, bool unrunAsRaceList)
{
    // Callers must have opened the session and checked that a meeting is loaded and has rounds and
    // races; nothing here repeats those checks. The number of races depends on the round type,
    // with practice replacing the qualifying count just below. Lists are gathered round by round,
    // with all races of one round before the next.
    uint8_t races = roundType == eFinalRound ? m_meeting.GetFinalRaceCount() : m_meeting.CountHeatRaces();
    if (roundType == ePracticeRound)
        races = m_meeting.GetHeatCount();
    std::vector<DriverListForRace> lists;
    for (uint8_t round = 0; round < m_meeting.GetRoundCount(roundType); ++round) {
        for (uint8_t race = 0; race < races; ++race) {
            DriverListForRace list(race, m_meeting.GetOverallRoundNo(roundType, round));
            const bool raceList = unrunAsRaceList && !m_meeting.HasRaceResults(roundType, race, round);
            // The result type picks the race's drivers: after the finals sort a heat's drivers are
            // found by their heat race, not by the race table, which then holds the finals.
            SortedRaceDrivers(resultType, race, round, list.GetDrivers());
            if (raceList) {
                const bool heat = m_meeting.IsHeatRoundAfterFinalsSort(roundType);
                // Replaces the result order by starting order, since a race without results has
                // nothing to rank. After the finals sort a heat is ordered by heat slot, otherwise
                // by car number: cars 3, 1 and 2 come out as 1, 2, 3. Drivers with equal numbers
                // keep the order they were fetched in.
                std::stable_sort(
                    list.GetDrivers().begin(), list.GetDrivers().end(), [heat](const Driver* a, const Driver* b) {
                        return (heat ? a->GetHeatSlot() : a->GetCarNo()) < (heat ? b->GetHeatSlot() : b->GetCarNo());
                    });
                // As in the race listing; a result adds the column by itself. The race table's
                // class group is the heat's only before the finals sort.
                if (m_meeting.NeedsClassColumn(list, heat ? uint8_t{cNone} : race))
                    AddPrintField(list.GetPrintFields(), cClassPrintField);
            }
            TitleRaceList(list);
            lists.push_back(std::move(list));
        }
    }
    return m_output.OutputRaceResults(destination, RacePointers(lists), lapTimes, chart, unrunAsRaceList);
}

// Passes false, so a race that has not been run still appears as a result. Only the web export
// asks for such races as plain driver lists.
bool MeetingPublisher::OutputAllPracticeHeats(const OutputDestination& destination, bool pageBreaks)
{
    return WriteAllPracticeHeats(destination, pageBreaks, false);
}

bool MeetingPublisher::WriteAllPracticeHeats(const OutputDestination& destination, bool pageBreaks,
                                             bool unrunAsRaceList)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.GetPracticeRounds() == 0)
        throw KVTException(cNoPracticeRoundsCode);
    if (m_meeting.GetHeatCount() == 0)
        throw KVTException(cNoRacesCode);
    return WriteAllRaces(destination, ePracticeRound, eResultTypePracticeHeat, pageBreaks, cNoLapChart,
                         unrunAsRaceList);
}

bool MeetingPublisher::OutputAllQualifyingHeats(const OutputDestination& destination, bool pageBreaks, bool lapChart)
{
    return WriteAllQualifyingHeats(destination, pageBreaks, lapChart, false);
}

bool MeetingPublisher::WriteAllQualifyingHeats(const OutputDestination& destination, bool pageBreaks, bool lapChart,
                                               bool unrunAsRaceList)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.GetQualifyingRounds() == 0)
        throw InvalidRoundException(0);
    if (m_meeting.CountHeatRaces() == 0)
        throw InvalidRaceException(0);
    return WriteAllRaces(destination, eQualifyingRound, eResultTypeQualifyingHeat, pageBreaks,
                         lapChart ? Settings::Get().GetQualifyingGraphType() : cNoLapChart, unrunAsRaceList);
}

bool MeetingPublisher::OutputAllFinals(const OutputDestination& destination, bool pageBreaks, bool lapChart)
{
    return WriteAllFinals(destination, pageBreaks, lapChart, false);
}

bool MeetingPublisher::WriteAllFinals(const OutputDestination& destination, bool pageBreaks, bool lapChart,
                                      bool unrunAsRaceList)
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    // A single-leg meeting is broadcast as one finals result. This comes before the checks below
    // because WriteFinalOverallResults makes its own, and the destination passed on is already the
    // broadcast, so Mirrored does not send it twice.
    if (destination.outputType == eBroadcastOutput && m_meeting.GetFinalRounds() == 1) {
        OutputFinalOverallResults(destination);
        return true;
    }
    if (m_meeting.GetFinalRounds() == 0)
        throw InvalidRoundException(0);
    if (m_meeting.GetNoOfRaces() == 0)
        throw InvalidRaceException(0);
    return WriteAllRaces(destination, eFinalRound, eResultTypeFinalRace, pageBreaks,
                         lapChart ? Settings::Get().GetFinalsGraphType() : cNoLapChart, unrunAsRaceList);
}

// ---- Automatic outputs -----------------------------------------------------------------------

void MeetingPublisher::WriteRaceResult(IResultsOutput& output, uint8_t outputType, uint8_t copies, uint8_t roundType,
                                       uint8_t race, uint8_t round)
{
    ResultsOutput::Session session(m_output);
    // Zero copies is how the settings switch an automatic print off, so it ends quietly before a
    // destination is built or the race is checked.
    if (copies == 0)
        return;
    OutputDestination destination(static_cast<OutputType>(outputType), nullptr, copies);
    bool lapTimes = Settings::Get().GetPrintLapTimes() != 0;
    if (roundType == ePracticeRound)
        WritePracticeHeat(output, destination, race, round, lapTimes);
    else if (roundType == eQualifyingRound)
        WriteQualifyingHeat(output, destination, race, round, lapTimes, true);
    else
        WriteFinal(output, destination, race, round, lapTimes, true);
}

// Writes the standings of a round as they are now, or nothing if the round is incomplete and
// onlyWhenComplete is set. Finals are written for the broadcast only: with a printer destination
// the last branch is not entered and nothing comes out.
void MeetingPublisher::WriteRoundResults(IResultsOutput& output, uint8_t outputType, uint8_t copies, uint8_t roundType,
                                         uint8_t round, bool onlyWhenComplete)
{
    ResultsOutput::Session session(m_output);
    if (copies == 0)
        return;
    bool complete = m_meeting.IsRoundComplete(roundType, round);
    if (!complete && onlyWhenComplete)
        return;
    uint8_t overallType =
        roundType == ePracticeRound ? m_meeting.GetPracticeOverallType() : m_meeting.GetQualifyingType();
    // A complete round gives mode 0. An incomplete one gives 2 if the overall is sorted on points
    // and 1 otherwise. The finals branch does not use the mode, so it does no harm that the
    // qualifying type is read for them.
    uint8_t mode = complete ? 0 : (overallType == eSortOnPoints ? 2 : 1);
    OutputDestination destination(static_cast<OutputType>(outputType), nullptr, copies);
    if (roundType == ePracticeRound) {
        WritePracticeRoundResults(output, destination, round, mode);
    } else if (roundType == eQualifyingRound) {
        WriteQualifyingRoundResults(output, destination, round, mode);
    } else if (outputType == eBroadcastOutput) {
        // With one leg the results themselves are the outcome. Of four finals with two run, the
        // round is incomplete, so only those two are sent; once it is complete all four are. With
        // more legs the standings after this leg are sent instead.
        if (m_meeting.GetFinalRounds() == 1)
            WriteFinalOverallResults(output, destination, !complete);
        else
            WriteFinalLegResults(output, destination, round);
    }
}

void MeetingPublisher::AutoPrintRaceResult(uint8_t roundType, uint8_t race, uint8_t round)
{
    try {
        // Opened inside the try block, so it has been closed again by the time the failure is
        // reported, and a KVTException from opening it is handled as well.
        ResultsOutput::Session session(m_output);
        const Settings& settings = Settings::Get();
        uint8_t copies = roundType == eFinalRound ? settings.GetFinalsPrintCopies() : settings.GetHeatsPrintCopies();
        WriteRaceResult(m_output, ePrinterOutput, copies, roundType, race, round);
    } catch (KVTException& failure) {
        // The race goes on; the official reads why in the status line and can print the result
        // again from the Results screen.
        ReportAutomaticPrintFailure("Printing a race result", failure);
    }
}

// The print and the broadcast have separate try blocks, so a printer that fails does not stop the
// broadcast. They also differ on an incomplete round: the print waits for the last race, while the
// broadcast sends the standings so far. A failed print is reported in the status line, a failed
// broadcast passes silently.
void MeetingPublisher::AutoOutputRoundResults(uint8_t roundType, uint8_t round)
{
    try {
        ResultsOutput::Session session(m_output);
        WriteRoundResults(m_output, ePrinterOutput, Settings::Get().GetOverallPrintCopies(), roundType, round, true);
    } catch (KVTException& failure) {
        ReportAutomaticPrintFailure("Printing round results", failure);
    }
    try {
        ResultsOutput::Session session(m_output);
        if (IsMeetingBroadcast())
            WriteRoundResults(*OutputFor(eBroadcastOutput), eBroadcastOutput, 1, roundType, round, false);
    } catch (KVTException&) {
    }
}

// Sends a race again together with the standings it affects. The overall number is first split
// into round type and round within the type, which the other methods work with. Without a
// broadcast it does nothing, and a KVTException is dropped so that the caller can carry on.
void MeetingPublisher::RebroadcastResults(uint8_t overallRound, uint8_t race)
{
    try {
        ResultsOutput::Session session(m_output);
        if (!IsMeetingBroadcast())
            return;
        std::shared_ptr<IResultsOutput> broadcast = OutputFor(eBroadcastOutput);
        uint8_t roundType = m_meeting.GetRoundType(overallRound);
        uint8_t round = m_meeting.GetRoundNo(overallRound);
        if (m_meeting.HasRaceResults(roundType, race, round))
            WriteRaceResult(*broadcast, eBroadcastOutput, 1, roundType, race, round);
        // Standings of later rounds can depend on this race, so they are sent again too. With four
        // qualifying rounds and a race in round 1, rounds 1, 2 and 3 are sent if they have
        // results, while round 0 stays as it was.
        for (uint8_t r = round; r < m_meeting.GetRoundCount(roundType); ++r)
            if (m_meeting.HasRoundResults(roundType, r))
                WriteRoundResults(*broadcast, eBroadcastOutput, 1, roundType, r, false);
    } catch (KVTException&) {
    }
}

// Sends the whole meeting, connecting it first if necessary. Unlike the automatic outputs it lets
// exceptions through, so a failure part of the way ends the run with the earlier results already
// sent.
void MeetingPublisher::BroadcastAllResults()
{
    ResultsOutput::Session session(m_output);
    TestLoaded();
    if (m_meeting.IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    if (!IsMeetingBroadcast()) {
        auto connection = GetBroadcastConnection();
        if (!connection)
            throw VantorException("Meeting is not being Broadcast");
        connection->ConnectMeeting();
    }
    // Looked up only after connecting, so that the output installed by then is the one found.
    // Holding the pointer keeps that output alive for the entire run, even if another is installed
    // meanwhile.
    std::shared_ptr<IResultsOutput> broadcast = OutputFor(eBroadcastOutput);
    IResultsOutput& out = *broadcast;
    OutputDestination destination = BroadcastDestination();
    uint8_t practiceRounds = m_meeting.GetPracticeRounds();
    uint8_t qualifyingRounds = m_meeting.GetQualifyingRounds();
    uint8_t currentType = m_meeting.GetCurrentRoundType();
    uint8_t currentRound = m_meeting.GetCurrentRound();

    // Single races come first, then the race listing and after that the round standings. Races
    // without results are passed over, so the service is not sent empty ones.
    for (uint8_t round = 0; round < practiceRounds; ++round)
        for (uint8_t race = 0; race < m_meeting.GetHeatCount(); ++race)
            if (m_meeting.HasRaceResults(ePracticeRound, race, round))
                WritePracticeHeat(out, destination, race, round, true);
    for (uint8_t round = 0; round < qualifyingRounds; ++round)
        for (uint8_t race = 0; race < m_meeting.CountHeatRaces(); ++race)
            if (m_meeting.HasRaceResults(eQualifyingRound, race, round))
                WriteQualifyingHeat(out, destination, race, round, true, true);
    for (uint8_t leg = 0; leg < m_meeting.GetFinalRounds(); ++leg)
        for (uint8_t race = 0; race < m_meeting.GetFinalRaceCount(); ++race)
            if (m_meeting.HasRaceResults(eFinalRound, race, leg))
                WriteFinal(out, destination, race, leg, true, true);
    if (m_meeting.GetNoOfRaces() != 0)
        WriteRaceListings(out, destination);

    // Once the meeting has moved past practice, all practice rounds get standings. During practice
    // only those up to the current one do: in round 1 of four, the count is 2 and rounds 0 and 1
    // are sent. The minimum keeps the count within the rounds that exist.
    uint8_t practiceDone = currentType != ePracticeRound
                               ? practiceRounds
                               : std::min<uint8_t>(static_cast<uint8_t>(currentRound + 1), practiceRounds);
    for (uint8_t round = 0; round < practiceDone; ++round)
        WriteRoundResults(out, eBroadcastOutput, 1, ePracticeRound, round, false);
    // Works like the practice count, with one more case: while practice is still on, no qualifying
    // round has been reached and the count is 0.
    uint8_t qualifyingDone = currentType == eQualifyingRound
                                 ? std::min<uint8_t>(static_cast<uint8_t>(currentRound + 1), qualifyingRounds)
                                 : (currentType == eFinalRound ? qualifyingRounds : 0);
    for (uint8_t round = 0; round < qualifyingDone; ++round)
        WriteRoundResults(out, eBroadcastOutput, 1, eQualifyingRound, round, false);
    // One call for the last leg is enough. With a single leg it sends the finals results, with
    // several the standings as of that leg, which take in the finals run in an earlier leg.
    if (currentType == eFinalRound && m_meeting.GetFinalRounds() > 0)
        WriteRoundResults(out, eBroadcastOutput, 1, eFinalRound, static_cast<uint8_t>(m_meeting.GetFinalRounds() - 1),
                          false);
    if (GetChampionship().IsLoaded())
        GetChampionship().Broadcast();
    if (Settings::Get().GetAutoBroadcastPbs())
        GetPersonalBestManager().Output(destination);
}

// ---- Web export ------------------------------------------------------------------------------

bool MeetingPublisher::SaveWebResults(const char* indexFileName, bool classTables, bool formulaTables)
{
    // Every section below writes to the program's output and none goes through Mirrored, so saving
    // the web pages sends nothing to the broadcast.
    ResultsOutput::Session session(m_output);
    TestLoaded();
    std::string index = indexFileName ? indexFileName : "";
    std::string base = index;
    std::string extension;
    size_t dot = index.find_last_of('.');
    size_t separator = index.find_last_of("\\/");
    // A dot counts as the start of the extension only if it follows the last path separator.
    // "web/club.html" splits into "web/club" and "html". In "web.d/club" the dot belongs to the
    // folder, so the name is left whole.
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = index.substr(0, dot);
        extension = index.substr(dot + 1);
    }
    size_t baseSeparator = base.find_last_of("\\/");
    // The index links to its sections by bare name because they lie in the same folder. For
    // "web/club.html" the heats are written to "web/club_Heats.html" and linked as
    // "club_Heats.html".
    std::string shortBase = baseSeparator == std::string::npos ? base : base.substr(baseSeparator + 1);

    std::vector<CWebResultIndexFileEntry> entries;
    // Calling this both records the index entry and gives the destination for the section, so it
    // must be called once for each section, in the order the index should show them. The suffixes
    // end in the dot that goes before the extension.
    auto section = [&](const char* title, const char* suffix) {
        entries.push_back({title, shortBase + suffix + extension});
        return OutputDestination(eHtmlFileOutput, (base + suffix + extension).c_str(), 1);
    };

    // The finals sections wait for the finals sort: before it the race table holds the heats.
    bool finalsSorted = m_meeting.GetCurrentRoundType() == eFinalRound;
    if (m_meeting.GetPracticeRounds() > 0) {
        // A race not yet run is listed with its drivers, not as a result in which all are level.
        if (!WriteAllPracticeHeats(section("Practice Heats", "_PracticeHeats."), true, true))
            return false;
        // The standings as of the last round stand for the whole of practice, so one page is
        // enough. Qualifying and the finals with several legs do the same below.
        WritePracticeRoundResults(m_output, section("Practice Overall", "_PracticeOverall."),
                                  static_cast<uint8_t>(m_meeting.GetPracticeRounds() - 1), 0);
    }
    if (m_meeting.GetQualifyingRounds() > 0) {
        if (!WriteAllQualifyingHeats(section("Heats", "_Heats."), true, false, true))
            return false;
        WriteQualifyingRoundResults(m_output, section("Qualifying", "_QualifyingOverall."),
                                    static_cast<uint8_t>(m_meeting.GetQualifyingRounds() - 1), 0);
    }
    if (m_meeting.GetFinalRounds() > 0 && finalsSorted) {
        if (!WriteAllFinals(section("Finals", "_Finals."), true, false, true))
            return false;
        // With a single leg the finals page already shows the outcome, so a standings page is
        // added only from two legs on.
        if (m_meeting.GetFinalRounds() > 1)
            WriteFinalLegResults(m_output, section("Finals Overall", "_FinalsOverall."),
                                 static_cast<uint8_t>(m_meeting.GetFinalRounds() - 1));
    }
    // Straight to the results output: printing through the championship would broadcast too.
    Championship& championship = GetChampionship();
    // Fetches either the formula tables or the class tables and writes them under the given title.
    // The tables are local and live until the output call has returned.
    auto championshipSection = [&](const char* title, const char* suffix, bool formulas) {
        std::vector<PrintableChampTable> tables;
        if (formulas)
            championship.GetFormulaTablesForPrint(tables);
        else
            championship.GetClassTablesForPrint(tables);
        m_output.OutputChampionship(section(title, suffix), tables, championship.GetRoundsToCount(),
                                    championship.GetNumberOfRounds(), false, championship.GetTieBreak());
    };
    if (championship.IsLoaded() && classTables)
        championshipSection("Championship", "_ChampOverall.", false);
    if (championship.IsLoaded() && formulaTables)
        championshipSection("Championship Formulas", "_ChampFormulas.", true);
    // Written last, when the entries are complete. A section of heats or finals that fails returns
    // earlier, so no index is then written.
    return m_output.OutputWebIndex(index.c_str(), entries);
}
