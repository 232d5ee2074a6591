/*
 * Turns a results listing into a create-listing request by rendering it through a ResultsOutput
 * into memory tables and then translating those tables. Each Build method renders first, sets the
 * meeting code, listing type and sub-index, adds the titles or rules its kind has, and ends in
 * FillListingFromMemoryOutput. There the columns are picked by a fixed lookup from print field to
 * service field type, and the same picks filter both headings and cells, so the two stay in step.
 * Errors leave as exceptions with the request possibly half filled, so a caller must then drop it.
 */
#include "ResultsOutput/VantorListing.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Platform/Text.h"
#include "ResultsOutput/MemoryOutput.h"
#include "ResultsOutput/ResultsOutput.h"

#include <cstring>
#include <string>

using namespace VantorDll;

namespace {
constexpr uint8_t cUnknownRoundTypeCode = 74;
constexpr const char* cUntitled = "????????";

// These numbers go out in the request as they are, so they must not be renumbered. Several print
// fields may share one value.
enum FieldType : int8_t
{
    ePosition = 1,
    eCarNumber = 2,
    eDriverName = 3,
    eRaceResult = 4,
    eLapTime = 5,
    eTransponderNumber = 6,
    eMemberType = 7,
    eFormula = 8,
    eRoundPoints = 9,
    eCountingPoints = 10,
    eAbility = 11,
    eDate = 12,
    eCarMake = 13,
    eClass = 14
};

// Sent with each cell: one that the memory table marks as greyed goes out as eDroppedScore, any
// other as eStandard.
enum FieldState : int8_t
{
    eStandard = 1,
    eDroppedScore = 2
};

// Pairs a column number of the memory tables with the service type it is sent as, and says whether
// the table's own heading goes along. Print fields 16 to 19 all become eLapTime, so only the
// heading tells them apart.
struct ListingColumn
{
    uint8_t printField;
    int8_t fieldType;
    bool customTitle;
};

// The print fields that become listing columns; every other column is left out.
constexpr ListingColumn cListingColumns[] = {{1, ePosition, false},
                                             {2, eCarNumber, false},
                                             {3, eDriverName, false},
                                             {13, eRaceResult, false},
                                             {16, eLapTime, true},
                                             {17, eLapTime, true},
                                             {18, eLapTime, true},
                                             {19, eLapTime, true},
                                             {22, eCountingPoints, false},
                                             {23, eRoundPoints, true},
                                             {25, eRoundPoints, true},
                                             {26, eRaceResult, true},
                                             {28, eRaceResult, true},
                                             {32, eClass, false},
                                             {34, eFormula, false},
                                             {36, eAbility, false},
                                             {37, eTransponderNumber, false},
                                             {39, eCarMake, false},
                                             {41, eMemberType, false},
                                             {49, eDate, false}};

// Returns a pointer into the constant table, or null for a print field without an entry. Field 16
// gives eLapTime with a custom title; field 5 gives null, which makes the caller drop the column.
const ListingColumn* FindColumn(uint8_t printField)
{
    for (const ListingColumn& column : cListingColumns)
        if (column.printField == printField)
            return &column;
    return nullptr;
}

// Texts longer than the record's field are cut to it: the field's size is the service's bound
// plus the terminator.
template <size_t N> void CopyBounded(char (&destination)[N], const std::string& text)
{
    SafeStringCopy(destination, text.c_str(), N);
}

// C++ lets only one thread construct a local static, and the object is const afterwards, so
// listings built on different threads can share it.
const OutputDestination& MemoryDestination()
{
    static const OutputDestination destination(eMemoryOutput, nullptr, 1);
    return destination;
}
} // namespace

// Only references are kept: the meeting, archive and championship must outlive the builder.
VantorListingBuilder::VantorListingBuilder(Meeting& meeting, Archive& archive, Championship& championship)
    : m_meeting(meeting), m_archive(archive), m_championship(championship)
{
}

void VantorListingBuilder::SetMeetingCode(CreateListingRequest& request)
{
    CopyBounded(request.MeetingCode, m_meeting.GetMeetingCode());
}

// The round type is mapped after rendering, so an unknown one raises only once the output has run
// and the meeting code is in the request. No title or rules are set for a race listing.
void VantorListingBuilder::BuildRaceListing(const DriverLists& lists, const std::vector<ResultOutputNote>& notes,
                                            uint8_t roundType, CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputRaceListing(MemoryDestination(), lists, notes, roundType);
    SetMeetingCode(request);
    switch (roundType) {
    case ePracticeRound:
        request.ListingType = eVantorPracticeList;
        break;
    case eQualifyingRound:
        request.ListingType = eVantorHeatList;
        break;
    case eFinalRound:
        request.ListingType = eVantorFinalList;
        break;
    default:
        throw CustomException(cUnknownRoundTypeCode, "Unknown round type");
    }
    request.OrderSubIndex = 0;
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

// The tieBreak flag only steers the rendering; the request's TieBreak text is set by
// BuildFinalsOverallListing alone.
void VantorListingBuilder::BuildPracticeOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                                       CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputPracticeOverall(MemoryDestination(), lists, lastRound, tieBreak);
    // Room for the longest text and its terminator, zeroed so that it reads as an empty string if
    // nothing is written.
    char rules[Meeting::cTextSize + 1] = {};
    m_meeting.GetPracticeRulesText(rules);
    FillRoundsOverallListing(output, eVantorPracticeOverall, "Practice", lastRound, rules, request);
}

// Follows the practice overall step by step; only the output operation, the rules, the listing
// type and the title word differ.
void VantorListingBuilder::BuildQualifyingOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                                         CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputQualifyingOverall(MemoryDestination(), lists, lastRound, tieBreak);
    char rules[Meeting::cTextSize + 1] = {};
    m_meeting.GetQualifyingRulesText(rules);
    FillRoundsOverallListing(output, eVantorQualifyingOverall, "Qualifying", lastRound, rules, request);
}

// The output must already hold the rendered tables, because this method only reads them.
void VantorListingBuilder::FillRoundsOverallListing(ResultsOutput& output, VantorListingType listingType,
                                                    const char* kind, uint8_t lastRound, const char* rules,
                                                    CreateListingRequest& request)
{
    SetMeetingCode(request);
    request.ListingType = listingType;
    // The sub-index counts from 0 and the title from 1: when GetRoundNo gives 2, the sub-index is
    // 2 and the title reads "Qualifying - Round 3".
    request.OrderSubIndex = m_meeting.GetRoundNo(lastRound);
    CopyBounded(request.Title, FormatString("%s - Round %i", kind, request.OrderSubIndex + 1));
    CopyBounded(request.Rules, rules);
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

// Here lastRound only reaches the rendering: the sub-index stays 0 whatever the round, unlike the
// practice and qualifying overalls, and no title is set.
void VantorListingBuilder::BuildFinalsOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                                     CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputFinalsOverall(MemoryDestination(), lists, lastRound, tieBreak);
    SetMeetingCode(request);
    request.ListingType = eVantorFinalsOverall;
    request.OrderSubIndex = 0;
    char rules[Meeting::cTextSize + 1] = {};
    char tieBreakText[Meeting::cTextSize + 1] = {};
    m_meeting.GetFinalRulesText(rules, tieBreakText, false);
    CopyBounded(request.Rules, rules);
    CopyBounded(request.TieBreak, tieBreakText);
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

// Goes out under the same type and sub-index as the finals overall, but without rules or tie-break
// text.
void VantorListingBuilder::BuildFinalsResultsListing(const RaceDriverLists& lists, CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputFinalsResults(MemoryDestination(), lists);
    SetMeetingCode(request);
    request.ListingType = eVantorFinalsOverall;
    request.OrderSubIndex = 0;
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

// The plain and the formulas listing share one type and are told apart by sub-index, 0 or 1, and
// by title. The flag is not passed to the rendering, so the tables must already be the matching
// ones.
void VantorListingBuilder::BuildChampionshipListing(const std::vector<PrintableChampTable>& tables, bool formulas,
                                                    CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputChampionship(MemoryDestination(), tables, m_championship.GetRoundsToCount(),
                              m_championship.GetNumberOfRounds(), false, m_championship.GetTieBreak());
    SetMeetingCode(request);
    request.ListingType = eVantorChampionship;
    request.OrderSubIndex = formulas ? 1 : 0;
    CopyBounded(request.Title, formulas ? "Championship - Formulas" : "Championship");
    CopyBounded(request.SubTitle, m_championship.GetDescription());
    CopyBounded(request.Rules, m_championship.GetRulesText());
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

void VantorListingBuilder::BuildPersonalBestsListing(const std::vector<CPersonalBestResultList>& lists,
                                                     CreateListingRequest& request)
{
    ResultsOutput output(m_meeting, m_archive);
    output.OutputPersonalBests(MemoryDestination(), lists);
    SetMeetingCode(request);
    request.ListingType = eVantorPersonalBests;
    request.OrderSubIndex = 0;
    FillListingFromMemoryOutput(output.GetMemoryOutput(), request);
}

// Every array is sized before its elements are written. For a table with print fields 1, 5 and 16
// the columns are position, null and lap time, so kept is 2, and a row of "1", "x" and "15.32"
// sends just "1" and "15.32".
void VantorListingBuilder::FillListingFromMemoryOutput(const MemoryOutput& memory, CreateListingRequest& request)
{
    const std::vector<ResultOutputNote>& notes = memory.GetNotes();
    request.Notes.SetSize(static_cast<int32_t>(notes.size()));
    for (size_t i = 0; i < notes.size(); ++i) {
        ListingNote& note = request.Notes[static_cast<int32_t>(i)];
        CopyBounded(note.Title, notes[i].GetTitle());
        CopyBounded(note.Text, notes[i].GetText());
    }

    const std::list<MemoryOutputList>& tables = memory.GetLists();
    request.Sections.SetSize(static_cast<int32_t>(tables.size()));
    int32_t sectionIndex = 0;
    for (const MemoryOutputList& table : tables) {
        ListingSection& section = request.Sections[sectionIndex++];
        CopyBounded(section.Title, table.title.empty() ? std::string(cUntitled) : table.title);
        CopyBounded(section.SubTitle, table.subTitle);

        // Which memory columns are kept, in order.
        std::vector<const ListingColumn*> columns;
        for (const MemoryOutputListField& field : table.fields)
            columns.push_back(FindColumn(field.field));
        int32_t kept = 0;
        for (const ListingColumn* column : columns)
            kept += column ? 1 : 0;
        // Sized by the kept columns, not the table's width: fieldIndex moves on only for a kept
        // column while i follows the table, so dropped columns leave no gaps.
        section.Fields.SetSize(kept);
        int32_t fieldIndex = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i])
                continue;
            ListingSectionField& field = section.Fields[fieldIndex++];
            field.FieldType = columns[i]->fieldType;
            if (columns[i]->customTitle)
                CopyBounded(field.CustomTitle, table.fields[i].name);
        }

        section.Drivers.SetSize(static_cast<int32_t>(table.rows.size()));
        int32_t driverIndex = 0;
        for (const MemoryOutputListRow& row : table.rows) {
            // The columns vector has one entry per table field, so equal sizes are what keep
            // columns[i] in range in the cell loop below.
            if (row.cells.size() != table.fields.size())
                throw VantorException("Mismatch between MemoryOutputList Cells and Fields");
            ListingSectionDriver& driver = section.Drivers[driverIndex++];
            // The sign is tested before the cast, which would turn -1 into 65535. A row whose
            // number is not booked in to the meeting is still sent, with archive number 0.
            const bool booked = row.index > 0 && m_meeting.IsDriverBooked(static_cast<uint16_t>(row.index));
            driver.ArchiveNumber = booked ? row.index : 0;
            driver.Fields.SetSize(kept);
            int32_t valueIndex = 0;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                if (!columns[i])
                    continue;
                if (valueIndex >= kept)
                    throw VantorException("Mismatch between Cells and Fields (too many cell values)");
                ListingSectionDriverField& value = driver.Fields[valueIndex++];
                CopyBounded(value.Value, row.cells[i].text);
                value.FieldState = row.cells[i].greyed ? eDroppedScore : eStandard;
            }
            if (valueIndex < kept)
                throw VantorException("Mismatch between Cells and Fields (not enough cell values)");
        }
    }
}
