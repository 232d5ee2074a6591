#pragma once
// Listings for the results service: each is rendered exactly as it would be printed, through a
// results output of its own into memory tables, and the tables are then turned into the
// request's sections, fields, drivers and notes.
//
// Threads: runs on the sender's thread without the broadcast manager's mutex; every listing uses
// its own results output, so two threads never share one.
#include "ResultsOutput/IResultsOutput.h"
#include "VantorDll.h"

#include <cstdint>
#include <vector>

class ResultsOutput;

class Archive;
class CPersonalBestResultList;
class Championship;
class Meeting;
class MemoryOutput;
struct PrintableChampTable;

// Listing types of the service.
enum VantorListingType : int8_t
{
    eVantorPracticeList = 1,
    eVantorHeatList = 2,
    eVantorFinalList = 3,
    eVantorPracticeOverall = 4,
    eVantorQualifyingOverall = 5,
    eVantorFinalsOverall = 6,
    eVantorChampionship = 7,
    eVantorPersonalBests = 8
};

class VantorListingBuilder
{
public:
    VantorListingBuilder(Meeting& meeting, Archive& archive, Championship& championship);

    // Each renders its output operation's listing and fills the request's header and sections.
    void BuildRaceListing(const DriverLists& lists, const std::vector<ResultOutputNote>& notes, uint8_t roundType,
                          VantorDll::CreateListingRequest& request);
    void BuildPracticeOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                     VantorDll::CreateListingRequest& request);
    void BuildQualifyingOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                       VantorDll::CreateListingRequest& request);
    void BuildFinalsOverallListing(const DriverLists& lists, uint8_t lastRound, bool tieBreak,
                                   VantorDll::CreateListingRequest& request);
    void BuildFinalsResultsListing(const RaceDriverLists& lists, VantorDll::CreateListingRequest& request);
    void BuildChampionshipListing(const std::vector<PrintableChampTable>& tables, bool formulas,
                                  VantorDll::CreateListingRequest& request);
    void BuildPersonalBestsListing(const std::vector<CPersonalBestResultList>& lists,
                                   VantorDll::CreateListingRequest& request);

    // Notes, then one section per table. A row whose cells do not match the table's fields
    // raises VantorException.
    void FillListingFromMemoryOutput(const MemoryOutput& memory, VantorDll::CreateListingRequest& request);

private:
    void SetMeetingCode(VantorDll::CreateListingRequest& request);
    // Practice and qualifying overall: "<kind> - Round n", the round type's rules and the table.
    void FillRoundsOverallListing(ResultsOutput& output, VantorListingType listingType, const char* kind,
                                  uint8_t lastRound, const char* rules, VantorDll::CreateListingRequest& request);

    Meeting& m_meeting;
    Archive& m_archive;
    Championship& m_championship;
};
