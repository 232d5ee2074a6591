#pragma once
// The one race meeting the program works on: its own settings, 20 class records and class
// groups, the booked drivers, the race table, the race sort settings, the race sequencers, the
// results of unknown transponders and the timetable, with the meeting position (round type,
// round, race) and the race that is running. Every other part reaches the meeting through these
// operations. Setters validate before they store (a refused change leaves the meeting as it
// was) and mark the document modified; the screens hear of the document state through the
// installed hooks. While a race runs, most changes are refused with code 28.
#include "Archive/DocumentState.h"
#include "Debugging/Mutex.h"
#include "Model/BasicRaceSequencer.h"
#include "Model/ClassGroup.h"
#include "Model/ClassRecord.h"
#include "Model/DetailedRaceSequencer.h"
#include "Model/Driver.h"
#include "Model/DriverFilter.h"
#include "Model/DriverList.h"
#include "Model/DriverSorter.h"
#include "Model/IDriverMeetingQueries.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/MeetingHooks.h"
#include "Model/RaceDuration.h"
#include "Model/RaceSortInfo.h"
#include "Model/RaceTable.h"
#include "Model/ResultOutputNote.h"
#include "Model/ResultType.h"
#include "Model/Timetable.h"
#include "Model/UnknownResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ArchiveMember;
class Graph;
class BinaryReader;
class BinaryWriter;

enum RoundType : uint8_t
{
    ePracticeRound = 0,
    eQualifyingRound = 1,
    eFinalRound = 3
};

// What the drivers screen's race sort does next.
enum SortStage : uint8_t
{
    eSortStagePracticeHeats = 0,
    eSortStageQualifyingHeats = 1,
    eSortStageFinals = 2,
    eSortStagePracticeUnderWay = 3,
    eSortStageQualifyingUnderWay = 4,
    eSortStageFinalsUnderWay = 5,
    eSortStageStraightToFinals = 6, // no qualifying rounds
    eSortStageNothingToSort = 7
};

// A race and car slot; 255 = none.
struct CarPosition
{
    uint8_t race = 255;
    uint8_t slot = 255;
};

// "Practice", "Qualifying" or the regional word for finals; code 74 for other types.
std::string GetRoundTypeName(uint8_t roundType);
// Tie-breaks decided on laps and times.
bool IsLapsAndTimeTieBreak(uint8_t tieBreak);

class Meeting : public IRaceOrganisationMeetingQueries, public IDriverMeetingQueries
{
public:
    static constexpr size_t cDateSize = 11;
    static constexpr size_t cDescriptionSize = 65;
    static constexpr size_t cFileNameSize = 1025;
    static constexpr size_t cMeetingCodeSize = 256;
    static constexpr size_t cTextSize = 1000;
    static constexpr uint8_t cMaxClasses = 20;
    static constexpr uint8_t cMaxClassGroups = 20;
    static constexpr uint8_t cMaxRaces = 20;
    static constexpr uint8_t cMaxTracks = 30;
    static constexpr uint16_t cMemberCount = 4096;
    static constexpr uint16_t cNotBooked = 0xFFFF;
    static constexpr uint8_t cNone = 255;
    static constexpr const char* cUnknownName = "???????????????";

    Meeting();
    ~Meeting() override;
    Meeting(const Meeting&) = delete;
    Meeting& operator=(const Meeting&) = delete;

    // ---- Lifecycle and document state ------------------------------------------------------
    void Reset(bool keepFiles);
    // Code 28 while racing; asks to save a modified meeting, resets the championship and the
    // archive unless keepFiles, then Reset.
    void New(bool keepFiles);
    void NewMeeting(bool keepFiles);
    void SetModified();
    void SetSaved();
    DocumentState GetState() const { return m_state; }
    bool IsLoaded() const { return m_state != eDocumentNotLoaded; }
    bool IsModified() const { return m_state == eDocumentModified; }
    bool IsRaceRunning() const { return m_runningRace != cNone; }
    uint8_t GetRunningRace() const { return m_runningRace; }

    // Null or unchanged names are ignored; longer than 1024 characters: code 21. Not a change
    // of the meeting itself.
    void SetFileName(const char* name);
    const char* GetFileName() const { return m_fileName; }
    bool HasFileName() const { return m_fileName[0] != '\0'; }
    Mutex& GetFileMutex() { return m_fileMutex; }

    static void SetSaveStateHook(MeetingSaveStateHook hook);
    static void SetAskToSaveHook(MeetingAskToSaveHook hook);
    static void EnableSaveStateHook(bool enable);
    static bool IsSaveStateHookEnabled();
    void AddObserver(std::function<void()> observer);
    void NotifyObservers();
    void SetSortFinalsAction(MeetingAction action) { m_sortFinalsAction = std::move(action); }
    void SetUpdateChampionshipAction(MeetingAction action) { m_updateChampionshipAction = std::move(action); }
    const MeetingAction& GetSortFinalsAction() const { return m_sortFinalsAction; }
    const MeetingAction& GetUpdateChampionshipAction() const { return m_updateChampionshipAction; }
    // The championship resets itself (with its own save question) through this when a new
    // meeting replaces the loaded files.
    static void SetChampionshipResetHook(MeetingAction hook);
    // Loading a meeting file loads the championship it names through this; the championship
    // brings its own archive.
    static void SetChampionshipLoadHook(MeetingFileLoadHook hook);
    static void SetRebroadcastHook(MeetingRebroadcastHook hook);
    // Sends a corrected round's results again through the installed hook; nothing without one.
    void RebroadcastResults(uint8_t overallRound, uint8_t race);

    // ---- The meeting's own settings ------------------------------------------------------
    void SetDate(const char* text);
    void SetDescription(const char* text);
    void SetMeetingCode(const char* text);
    void SetArchiveFile(const char* path);
    void SetChampionshipFile(const char* path);
    void SetTrack(uint8_t track);
    void SetInterRoundGap(uint8_t minutes);
    void SetRulesType(uint8_t rulesType);
    void SetQualifyingType(uint8_t type);
    void SetFinalTieBreak(uint8_t tieBreak);
    void SetFinalTieBreak2(uint8_t tieBreak);
    void SetQualifyingRounds(uint8_t rounds);
    void SetQualifyingCountRounds(uint8_t rounds);
    void SetFinalRounds(uint8_t rounds);
    void SetFinalCountRounds(uint8_t rounds);
    void SetQualifyingConsecLaps(uint8_t laps);
    void SetPracticeRounds(uint8_t rounds);
    void SetPracticeOverallType(uint8_t type);
    void SetPracticeConsecLaps(uint8_t laps);
    void SetPracticeRaceLengthFromClass(bool fromClass);
    void SetPracticeRaceLength(const RaceDuration& length);
    void SetPracticeRaceGapFromClass(bool fromClass);
    void SetPracticeRaceGap(uint16_t seconds);
    void SetPracticeLastLapFromClass(bool fromClass);
    void SetPracticeLastLap(uint8_t seconds);
    void SetPracticeStartTypeFromClass(bool fromClass);
    void SetPracticeStartType(uint8_t startType);
    void SetDefaultFinalTieBreaks();
    void UpdateClassGroupRunningOrder();

    const char* GetDate() const { return m_date; }
    const char* GetDescription() const { return m_description; }
    const char* GetMeetingCode() const { return m_meetingCode; }
    bool HasMeetingCode() const { return m_meetingCode[0] != '\0'; }
    const char* GetArchiveFile() const { return m_archiveFile; }
    const char* GetChampionshipFile() const { return m_championshipFile; }
    bool HasArchiveFile() const { return m_archiveFile[0] != '\0'; }
    bool HasChampionshipFile() const { return m_championshipFile[0] != '\0'; }
    uint8_t GetTrackNumber() const { return m_track; }
    uint8_t GetInterRoundGap() const { return m_interRoundGap; }
    uint8_t GetRulesType() const { return m_rulesType; }
    uint8_t GetQualifyingType() const { return m_qualifyingType; }
    uint8_t GetReserved() const { return m_reserved; }
    void SetReserved(uint8_t value) { m_reserved = value; }
    uint8_t GetQualifyingRounds() const { return m_qualifyingRounds; }
    uint8_t GetFinalRounds() const { return m_finalRounds; }
    uint8_t GetPracticeRounds() const { return m_practiceRounds; }
    bool HasPracticeRounds() const { return m_practiceRounds != 0; }
    bool HasQualifyingRounds() const { return m_qualifyingRounds != 0; }
    bool HasFinalRounds() const override { return m_finalRounds != 0; }
    uint8_t GetQualifyingCountRounds() const { return m_qualifyingCountRounds; }
    uint8_t GetFinalCountRounds() const { return m_finalCountRounds; }
    uint8_t GetPracticeCountRounds() const { return m_practiceCountRounds; }
    uint8_t GetQualifyingConsecLaps() const { return m_qualifyingConsecLaps; }
    uint8_t GetPracticeOverallType() const { return m_practiceOverallType; }
    uint8_t GetPracticeConsecLaps() const { return m_practiceConsecLaps; }
    bool GetPracticeRaceLengthFromClass() const { return m_practiceLengthFromClass; }
    RaceDuration GetPracticeRaceLength() const { return m_practiceRaceLength; }
    bool GetPracticeRaceGapFromClass() const { return m_practiceGapFromClass; }
    uint16_t GetPracticeRaceGap() const { return m_practiceRaceGap; }
    bool GetPracticeLastLapFromClass() const { return m_practiceLastLapFromClass; }
    uint8_t GetPracticeLastLap() const { return m_practiceLastLap; }
    bool GetPracticeStartTypeFromClass() const { return m_practiceStartTypeFromClass; }
    uint8_t GetPracticeStartType() const { return m_practiceStartType; }
    // With at most one final round: 1 "Qualifying Pos" and 0 "None", whatever is stored.
    uint8_t GetFinalTieBreak() const;
    uint8_t GetFinalTieBreak2() const;
    uint8_t GetStoredFinalTieBreak() const { return m_finalTieBreak; }
    uint8_t GetStoredFinalTieBreak2() const { return m_finalTieBreak2; }
    Timetable& GetTimetable() { return m_timetable; }
    RaceSortInfo& GetRaceSortInfo() { return m_raceSortInfo; }
    uint8_t GetFinalSequencerType() const { return m_finalSequencerType; }

    // ---- Rounds and position -----------------------------------------------------------------
    uint8_t GetOverallRoundNo(uint8_t roundType, uint8_t round) const;
    uint8_t GetCurrentOverallRoundNo() const;
    uint8_t GetTotalRounds() const;
    uint8_t GetRoundType(uint8_t overallRound) const;
    uint8_t GetRoundNo(uint8_t overallRound) const;
    uint8_t GetPracticeRoundNo(uint8_t round) const;
    uint8_t GetQualifyingRoundNo(uint8_t round) const;
    uint8_t GetFinalRoundNo(uint8_t round) const;
    uint8_t GetFirstPracticeRoundNo() const;
    uint8_t GetFirstQualifyingRoundNo() const;
    uint8_t GetLastQualifyingRoundNo() const;
    uint8_t GetFirstFinalRoundNo() const;
    uint8_t GetLastFinalRoundNo() const;
    uint8_t GetFirstRacingRoundNo() const;
    uint8_t GetRoundCount(uint8_t roundType) const override;
    uint8_t GetCurrentRoundCount() const override;
    uint8_t GetConsecLaps(uint8_t roundType) const;
    uint8_t GetCurrentConsecLaps() const;
    bool IsHeatRoundAfterFinalsSort(uint8_t roundType) const;

    uint8_t GetNoOfRaces() const override { return m_raceTable.GetRaceCount(); }
    uint8_t GetHeatCount() const { return CountHeatRaces(); }
    uint8_t CountHeatRaces() const;
    uint8_t GetFinalRaceCount() const;

    uint8_t GetCurrentRaceNo() const override { return m_currentRace; }
    uint8_t GetCurrentRound() const { return m_currentRound; }
    uint8_t GetCurrentRoundType() const override { return m_currentRoundType; }
    void SetCurrentRace(uint8_t race);
    void CheckRaceAndRound(uint8_t race, uint8_t round) const;
    void SetCurrentRaceAndRound(uint8_t race, uint8_t round);
    void SetPosition(uint8_t roundType, uint8_t race, uint8_t round);
    void CheckCurrentPosition() const;
    void SetCurrentRaceAndRoundUnchecked(uint8_t race, uint8_t round);
    void SetCurrentRoundType(uint8_t roundType);
    void SetCurrentRoundTypeOnly(uint8_t roundType);
    void GoToFirstRace();
    void FindNextRaceToRun(uint8_t roundType, uint8_t& race, uint8_t& round);
    bool IsAtFirstRace();
    uint8_t GetMarshalRace();

    bool HasRaceResults(uint8_t roundType, uint8_t race, uint8_t round) const;
    bool HasRoundResults(uint8_t roundType, uint8_t round) const;
    bool HasQualifyingStarted() const;
    bool HaveFinalsStarted() const;
    static bool AnyResults(const std::vector<const RaceResult*>& results);
    bool IsRoundComplete(uint8_t roundType, uint8_t round);
    bool IsClassRoundComplete(uint8_t classIndex, uint8_t roundType, uint8_t round);
    bool IsClassGroupRoundComplete(uint8_t classGroup, uint8_t roundType, uint8_t round);

    IRaceSequencer* GetRaceSequencer(uint8_t roundType);
    IRaceSequencer* GetCurrentRaceSequencer() { return GetRaceSequencer(m_currentRoundType); }
    BasicRaceSequencer& GetBasicSequencer() { return m_basicSequencer; }
    DetailedRaceSequencer& GetDetailedSequencer() { return m_detailedSequencer; }
    void SetFinalSequencerType(uint8_t type);
    void GetFinalSequenceConfig(RaceSequenceConfig& config) const;
    void SetFinalSequenceConfig(const RaceSequenceConfig& config);
    void ValidateRaceSequence();

    // Race numbers to race ids and back, over the current stage's sequencer.
    RaceSequenceRaceId GetRaceId(uint8_t race, uint8_t round) const;
    RaceSequenceRaceId GetCurrentRaceId() const;
    void GetNextRace(uint8_t& race, uint8_t& round);
    // Code 77 when the race table does not hold the id's race.
    uint8_t GetRaceNo(const RaceSequenceRaceId& id) const;
    // As GetRaceNo, 255 in place of an exception.
    uint8_t FindRaceNo(const RaceSequenceRaceId& id) const;
    uint8_t GetMarshalRaceNo();

    // The race timer locks the current race when it starts it and unlocks it when it stops.
    void LockCurrentRace();
    void UnlockRunningRace();

    // ---- End of race and stage progression (MeetingProgression.cpp) ---------------------------
    // After a race's results are stored: moves to the next race, saves, runs the automatic
    // outputs and, at the end of a stage, raises its question (KVTQuestion 75, 39 or 40) or
    // MeetingOverException. A failed save or personal-best step is reported on the status line
    // and in the trace, and the meeting stays modified. Runs on the thread that ended the race.
    void RaceFinished();
    // The action of question 75.
    void MoveToQualifying();
    // Today as the date every booked driver's archive member last raced; unknown members skipped.
    void UpdateMembersLastRaced();
    // The personal-best store adds the meeting's results, saves and broadcasts them; raises the
    // family's exceptions. Installed by the records above the model; none: nothing is added.
    static void SetPersonalBestsHook(MeetingAction hook);
    // Whether a championship is loaded (question 40); none installed: not loaded.
    static void SetChampionshipLoadedQuery(std::function<bool()> query);
    // Runs the meeting-end work (last raced dates and personal bests), which touches the archive
    // and the store the GUI thread owns. The program hands it to the GUI thread without waiting;
    // none installed runs it in place.
    static void SetMeetingEndRunner(std::function<void(MeetingAction work)> runner);

    // ---- Classes, race settings and titles ---------------------------------------------------
    ClassRecord& GetClass(uint8_t classIndex);
    const ClassRecord& GetClass(uint8_t classIndex) const;
    ClassGroup& GetClassGroup(uint8_t classGroup);
    const ClassGroup& GetClassGroup(uint8_t classGroup) const;
    uint8_t GetClassGroupOfClass(uint8_t classIndex) const override;
    uint8_t GetRaceTimesClass(uint8_t race) const;
    uint8_t GetRaceClass(uint8_t race, uint8_t roundType) const;
    uint8_t GetHeatRaceClass(uint8_t race) const;
    uint8_t GetRaceClassGroup(uint8_t race) const;
    void GetClassGroupsInRunningOrder(uint8_t order[cMaxClassGroups]) const;
    void GetClassesInRunningOrder(std::vector<uint8_t>& classes) const;
    std::string GetClassGroupName(uint8_t classGroup) const override;
    std::string GetRaceClassName(uint8_t race, uint8_t roundType) const;
    uint8_t GetDriverRaceInRound(const Driver& driver, uint8_t overallRound) const;

    const RaceTableEntry* GetRace(uint8_t race) const override;
    RaceTableEntry& GetRaceEntry(uint8_t race);
    const RaceTableEntry& GetCurrentRace() const;
    uint8_t FindFinalRace(uint8_t classGroup, uint8_t finalRank) const override;
    uint16_t GetRaceTableCar(uint8_t race, uint8_t slot) const;
    int GetCurrentRaceCarCount() const;
    int GetRaceCarCount(uint8_t race, uint8_t roundType) const;
    uint8_t GetRaceFinalRank(uint8_t race) const override;

    RaceDuration GetRaceLength(uint8_t race, uint8_t roundType) const;
    RaceDuration GetCurrentRaceLength() const;
    uint16_t GetRaceGap(uint8_t race, uint8_t roundType) const;
    uint32_t GetGapBeforeRace(uint8_t race);
    uint32_t GetCurrentGapBeforeRace();
    uint8_t GetMinLap(uint8_t race, uint8_t roundType) const;
    uint8_t GetLastLap(uint8_t race, uint8_t roundType) const;
    uint8_t GetStartType(uint8_t race, uint8_t roundType) const;
    uint8_t GetCurrentMinLap() const;
    uint8_t GetCurrentLastLap() const;
    uint8_t GetCurrentStartType() const;
    void CheckRaceTimesConfigured(uint8_t race);
    void CheckCurrentRaceTimesConfigured();
    void CheckAllRaceTimesConfigured();

    // Text outputs write at most cTextSize characters; a null buffer writes nothing.
    void GetTitle(char* text) const;
    std::string GetRaceLabel(uint8_t race, uint8_t roundType) const override;
    std::string GetFinalRaceLabel(uint8_t race, uint8_t leg, bool addLeg) const override;
    void GetRaceTitles(uint8_t race, uint8_t overallRound, char* title, char* className) const;
    void GetRaceName(char* text, uint8_t race, uint8_t roundType) const;
    std::string GetRaceNameString(uint8_t race, uint8_t roundType) const;
    std::string GetRaceNameString(uint8_t race) const override;
    void GetPracticeResultsTitle(char* text, uint8_t overallRound) const;
    void GetQualifyingResultsTitle(char* text, uint8_t overallRound) const;
    void GetOverallFinalResultsTitle(char* text) const;
    void GetPracticeRulesText(char* text) const;
    void GetQualifyingRulesText(char* text) const;
    void GetFinalRulesText(char* rules, char* tieBreak, bool withLabel) const;
    // Fills the lap chart of a race and overall round; nothing when the race does not exist.
    void GetRaceLapChart(Graph& graph, uint8_t race, uint8_t round);

    // ---- Drivers, transponders and race sorting ----------------------------------------------
    Driver& GetDriver(uint16_t memberNo) override;
    const Driver& GetDriver(uint16_t memberNo) const;
    ArchiveMember& GetArchiveMember(uint16_t memberNo) override;
    bool IsDriverBooked(uint16_t memberNo) const;
    size_t GetDriverCount() const { return m_drivers.size(); }
    // Booking order; the drivers stay owned by the meeting.
    Driver& GetDriverAt(size_t index) { return *m_drivers.at(index); }
    uint16_t GetMemberIndexEntry(uint16_t memberNo) const;
    void GetArchiveMembers(std::vector<ArchiveMember*>& members) const;
    int CountDriversInClass(uint8_t classIndex) const;
    int CountDriversInClassGroup(uint8_t classGroup) const;

    Driver& AddDriver(const Driver& driver);
    void RemoveDriver(uint16_t memberNo);
    void PutDriverInRace(uint8_t race, uint8_t slot, uint16_t memberNo, CarPosition& previous);
    void ClearCarSlot(uint8_t race, uint8_t slot);

    size_t GetUnknownResultCount() const { return m_unknownResults.size(); }
    UnknownResult& GetUnknownResultAt(size_t index) { return *m_unknownResults.at(index); }
    void GetUnknownResultsOfRace(uint8_t race, std::vector<UnknownResult*>& results);
    // The first unknown result of that transponder, race and round; a new one when none.
    UnknownResult& GetUnknownResult(uint32_t transponder, uint8_t race, uint8_t round);
    void AssignUnknownResults(uint16_t memberNo, uint32_t transponder);

    void CheckTransponderFree(int32_t transponder, uint8_t race, uint16_t memberNo);
    void CheckDuplicateTransponders();
    // Member numbers; 0 when no driver matches.
    uint16_t FindDriverByTransponder(uint32_t transponder) const;
    uint16_t FindDriverByTransponderInClass(uint32_t transponder, uint8_t classIndex) const;
    uint16_t FindDriverByLoanTransponder(uint32_t transponder) const;
    bool AnyDriverHasTransponder() const;

    // All or nothing: a class group that does not fit the race table leaves everything as it was.
    void SortRaces();
    void GenerateRaces(uint8_t classGroup, uint8_t raceSize, uint8_t sortType, bool consistent, bool include);
    uint8_t PlanRaceSizes(uint8_t classGroup, uint8_t raceSize, bool consistent, bool include, uint8_t sortType,
                          uint8_t roundType, std::vector<Driver*>& drivers, uint8_t sizes[cMaxRaces]);
    void ClearRaces();
    void ReorderRaces(const uint8_t list[cMaxRaces]);

    // ---- Driver selections -------------------------------------------------------------------
    // race 255: every driver in booking order; else the drivers of that race in car-slot order.
    void GetDriversOfRace(std::vector<Driver*>& drivers, uint8_t race) const;
    void GetDriversOfRaceInRoundType(uint8_t roundType, uint8_t race, std::vector<Driver*>& drivers) const;
    // The drivers whose race (or heat race) is race below cMaxRaces, in booking order.
    const std::vector<Driver*>& GetDriversInRace(uint8_t race, bool heatRace) const;
    // round is the round within its type.
    void GetRaceResults(uint8_t roundType, uint8_t race, uint8_t round, std::vector<const RaceResult*>& results) const;
    void GetFilteredDrivers(const DriverFilter& filter, std::vector<Driver*>& drivers) const;
    // A sorter over every driver carrying the settings of a result type.
    DriverSorter SortDrivers(uint8_t resultType, uint8_t round, bool includeWithoutResult);
    void GetSortedDrivers(uint8_t resultType, std::vector<Driver*>& drivers, uint8_t race, uint8_t round,
                          const Bitmap& classes, uint8_t formula, const uint8_t* memberTypes = nullptr,
                          bool exclude = false, bool includeWithoutResult = false);
    void GetSortedDrivers(uint8_t resultType, std::vector<Driver*>& drivers, uint8_t race, uint8_t round,
                          uint8_t classIndex, uint8_t formula, const uint8_t* memberTypes = nullptr,
                          bool exclude = false, bool includeWithoutResult = false);
    void GetSortedClassGroupDrivers(uint8_t classGroup, bool include, uint8_t resultType,
                                    std::vector<Driver*>& drivers);
    size_t GetClassGroupRanking(uint8_t classGroup, bool include, uint8_t resultType, uint8_t roundType,
                                std::vector<Driver*>& drivers);
    uint8_t GetClassGroupRaceSize(uint8_t classGroup) const { return m_raceSortInfo.GetRaceSize(classGroup); }
    void GetRoundTieBreaks(uint8_t overallType, uint8_t& tieBreak1, uint8_t& tieBreak2) const;

    // ---- Standings lists, start order and sort stage (MeetingStandings.cpp) ------------------
    uint8_t GetPracticeTieBreak() const;
    uint8_t GetPracticeTieBreak2() const;
    uint8_t GetQualifyingTieBreak() const;
    uint8_t GetQualifyingTieBreak2() const;
    // 2 fastest lap, 3 consecutive laps, else 0 (laps and time); finals 0.
    uint8_t GetCurrentCompareType() const;
    // One list per class group (combined) or class, in running order. Mode 0: every list;
    // 1: " (Incomplete)" after an incomplete one's title; 2: incomplete ones left out.
    void GetRoundStandingsLists(uint8_t roundType, uint8_t round, uint8_t mode, std::vector<DriverList>& lists);
    // Rankings on results are kept between calls (per thread) and replayed while nothing they
    // read has changed; off, every ranking sorts again.
    void SetRankingCacheEnabled(bool enabled) { m_rankingCacheEnabled = enabled; }
    // The rankings this thread keeps.
    static RankingCache& GetRankingCache();
    // One list per race of the current round type's listing, in car-slot order.
    void GetRaceListingLists(std::vector<DriverListForRace>& lists);
    bool NeedsClassColumn(const DriverList& list, uint8_t race) const;
    // The current race: grid position to car slot and back, 255 where none.
    void GetStartOrder(uint8_t gridToCar[100], uint8_t carToGrid[100]);
    // A SortStage.
    uint8_t GetStageSummary();

    // ---- Meeting and template files (MeetingFile.cpp) ---------------------------------------
    // The extension chooses: "kmt" meeting, "ktp" template, anything else nothing. Every load,
    // save and file-name change holds "MeetingFileMutex".
    void Load(const char* fileName);
    void Save();
    void SaveAs(const char* fileName);
    // The save after each race: first the archive, when it holds unsaved changes, has a file and
    // the meeting has drivers (they are its members: a crash must not lose them), then the meeting
    // as Save does. A failed archive save does not keep the meeting from saving; its exception
    // follows once the meeting is saved. GUI thread: it writes the archive.
    void SaveAfterRace();
    // True while the archive holds what the drivers need and it is not on the disk: the archive
    // has no file or unsaved changes, and the meeting has drivers.
    bool ArchiveNeedsSaving() const;
    // From a file already read; the meeting is cleared (after the save question) only then.
    void LoadMeetingFile(const char* fileName, BinaryReader& reader);
    void LoadTemplateFile(const char* fileName, BinaryReader& reader);
    void ReadMeetingFile(const char* fileName);
    void ReadTemplateFile(const char* fileName);
    void WriteMeetingFile(const char* fileName);
    void WriteTemplateFile(const char* fileName);
    void WriteBlock(const char* fileName, BinaryWriter& writer, bool isTemplate);
    // Returns LEN.
    uint32_t ReadBlock(const char* fileName, BinaryReader& reader, bool isTemplate);
    uint32_t GetBlockSize(bool isTemplate) const;
    // The result notes of a round type, lists 0..3.
    std::vector<ResultOutputNote>& GetNotes(uint8_t roundType);

    // ---- CSV driver import (MeetingFile.cpp) -------------------------------------------------
    // classChooser answers a class index, or 255 for cancel. replacedCharacters (when given) gets the
    // number of characters that had no Windows-1252 counterpart and became '?', also when rows
    // were rejected.
    void ImportCsv(const char* fileName, uint8_t profileNumber, std::function<uint8_t()> classChooser,
                   size_t* replacedCharacters = nullptr);

private:
    // SortDrivers and GetSortedDrivers over candidates: drivers in booking order, among them
    // every driver the sort's filter passes.
    DriverSorter SortCandidates(std::vector<Driver*> candidates, uint8_t resultType, uint8_t round,
                                bool includeWithoutResult);
    void GetSortedCandidates(std::vector<Driver*> candidates, uint8_t resultType, std::vector<Driver*>& drivers,
                             uint8_t race, uint8_t round, const Bitmap& classes, uint8_t formula,
                             const uint8_t* memberTypes, bool exclude, bool includeWithoutResult);
    static MeetingFileLoadHook GetChampionshipLoadHook();
    bool IsRoundCompleteFor(uint8_t roundType, uint8_t round,
                            const std::function<bool(Meeting&, const Driver&)>& concerns);
    static BinaryReader OpenFile(const char* fileName, bool isTemplate);
    void ReadFile(const char* fileName, BinaryReader& reader, bool isTemplate);
    void WriteFile(const char* fileName, bool isTemplate);
    void SanitiseLoadedValues();
    void ClearNotes();
    void OnMemberChanged(uint8_t what);
    static void OnDriverChanged(uint8_t what);
    void TestNotRacingIn(uint8_t roundType) const;
    void TestLoaded() const;
    static void TestRoundType(uint8_t roundType);
    uint8_t FindClassGroupOfClass(uint8_t classIndex) const;
    void StoreFilePath(char* target, const char* path);
    void ApplyCountRule(uint8_t& count, uint8_t rounds);
    static uint8_t RoundTypeOrder(uint8_t roundType);
    // A class group's races from race first on, refused when they do not fit the race table;
    // only ranks the drivers, so a refusal changes nothing. 0 when the group has no drivers.
    uint8_t PlanGroupRaces(uint8_t classGroup, uint8_t raceSize, uint8_t sortType, bool consistent, bool include,
                           uint8_t roundType, uint8_t first, std::vector<Driver*>& drivers, uint8_t sizes[cMaxRaces]);
    void DealRaces(uint8_t classGroup, uint8_t first, uint8_t races, const uint8_t sizes[cMaxRaces],
                   const std::vector<Driver*>& drivers);

    char m_date[cDateSize] = {};
    char m_description[cDescriptionSize] = {};
    char m_archiveFile[cFileNameSize] = {};
    char m_championshipFile[cFileNameSize] = {};
    uint8_t m_qualifyingRounds = 0;
    uint8_t m_finalRounds = 0;
    uint8_t m_qualifyingCountRounds = 0;
    uint8_t m_finalCountRounds = 0;
    uint8_t m_qualifyingType = 0;
    uint8_t m_reserved = 0;
    uint8_t m_finalTieBreak = DriverTieBreak_QualifyingPos;
    uint8_t m_finalTieBreak2 = DriverTieBreak_None;
    uint8_t m_currentRace = 0;
    uint8_t m_currentRound = 0;
    uint8_t m_currentRoundType = eQualifyingRound;
    ClassRecord m_classes[cMaxClasses];
    std::vector<std::unique_ptr<Driver>> m_drivers;
    RaceTable m_raceTable;
    std::vector<std::unique_ptr<UnknownResult>> m_unknownResults;
    ClassGroup m_classGroups[cMaxClassGroups];
    RaceSortInfo m_raceSortInfo;
    uint8_t m_track = 0;
    uint8_t m_interRoundGap = 0;
    uint8_t m_rulesType = 0;
    uint8_t m_qualifyingConsecLaps = 3;
    char m_meetingCode[cMeetingCodeSize] = {};
    uint8_t m_practiceRounds = 0;
    uint8_t m_practiceOverallType = 0;
    uint8_t m_practiceCountRounds = 0;
    uint8_t m_practiceConsecLaps = 3;
    bool m_practiceLengthFromClass = true;
    RaceDuration m_practiceRaceLength;
    bool m_practiceGapFromClass = true;
    uint16_t m_practiceRaceGap = 0;
    bool m_practiceLastLapFromClass = true;
    uint8_t m_practiceLastLap = 0;
    bool m_practiceStartTypeFromClass = true;
    uint8_t m_practiceStartType = 0;
    Timetable m_timetable;
    std::vector<ResultOutputNote> m_notes[4];
    uint8_t m_finalSequencerType = 0;
    Mutex m_fileMutex{"MeetingFileMutex", true};
    char m_fileName[cFileNameSize] = {};
    uint8_t m_runningRace = cNone;
    DocumentState m_state = eDocumentNotLoaded;
    uint16_t m_memberIndex[cMemberCount];
    std::vector<std::function<void()>> m_observers;
    MeetingAction m_sortFinalsAction;
    MeetingAction m_updateChampionshipAction;
    BasicRaceSequencer m_basicSequencer{*this};
    DetailedRaceSequencer m_detailedSequencer{*this};
    IRaceSequencer* m_pFinalSequencer = &m_basicSequencer;
    bool m_rankingCacheEnabled = true;
};

// The program's one meeting, built on first use.
Meeting& GetMeeting();
