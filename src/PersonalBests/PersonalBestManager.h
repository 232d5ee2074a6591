#pragma once
// The store of personal bests across meetings: for each track (0..29) and class name, every
// driver's best race of each meeting. The end of a meeting adds its results (on the thread that
// ends the last race), the Personal Best screen reads, edits and prints them (GUI thread): every
// operation takes the store's lock, and results are handed out as shared references to records
// that the store never changes afterwards, so a screen's lists stay valid while the race thread
// adds results. The store has no modified flag: callers save it after a change.
//
// The file (kpb) is L (u32, not counting the records' own length fields), the u16 class count
// and class records, the u16 meeting count and meeting records, the u32 result count and result
// records. Saving replaces the file atomically; after a load that found the file damaged, the
// first save over it keeps the damaged file as "<name>.damaged" first.
#include "Debugging/Mutex.h"
#include "PersonalBests/PersonalBestRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Archive;
class BinaryReader;
class BinaryWriter;
class Meeting;
struct OutputDestination;

constexpr uint8_t cMaxPersonalBestTracks = 30;

class CPersonalBestManager
{
public:
    CPersonalBestManager();
    CPersonalBestManager(const CPersonalBestManager&) = delete;
    CPersonalBestManager& operator=(const CPersonalBestManager&) = delete;

    // ---- Store-wide ------------------------------------------------------------------------
    // Load; the program drops its error at start-up (no file yet is the normal first start).
    void Init(const char* path);
    void Clear();
    // FileLoadException (path, 512) when the file cannot be opened (the store stays empty) or
    // is damaged: the complete records read before the damage stay, except results whose class
    // or meeting was not read.
    void Load(const char* path);
    // FileSaveException (path, 512); the old file is kept.
    void Save(const char* path);
    uint32_t GetSavedSize() const;
    void Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
    // Replaces the meeting's results with each driver's best race of the counted rounds. Code 17
    // without an archive, 31 without a meeting. Nothing changes when it fails.
    void AddMeetingResults(Archive& archive, Meeting& meeting, bool includeFinals);
    // The broadcast destination sends the best results to the results service; any other
    // writes them through the results output. False when no output is installed.
    bool Output(const OutputDestination& destination);

    // ---- Queries ---------------------------------------------------------------------------
    void GetAllBestResults(std::vector<CPersonalBestResultList>& lists) const;
    void GetBestResults(uint8_t track, uint16_t classId, std::vector<PersonalBestResultRef>& results) const;
    void GetDriverResults(const char* driverName, uint8_t track, uint16_t classId,
                          std::vector<PersonalBestResultRef>& results) const;
    PersonalBestResultRef GetDriverBest(const char* driverName, uint8_t track, const char* className) const;
    std::optional<CPersonalBestMeeting> GetMeeting(uint16_t id) const;
    void GetDriverNames(std::vector<std::string>& names) const;
    size_t GetClassCount() const;
    std::optional<CPersonalBestClass> GetClassAt(size_t index) const;
    size_t GetMeetingCount() const;
    std::optional<CPersonalBestMeeting> GetMeetingAt(size_t index) const;
    size_t GetResultCount() const;

    // ---- Changes ---------------------------------------------------------------------------
    uint16_t GetOrAddMeeting(const Meeting& meeting);
    uint16_t GetOrAddMeeting(const char* date, const char* description);
    uint16_t GetOrAddClass(const char* name);
    void AddResult(uint8_t track, uint16_t meetingId, uint16_t classId, const char* driverName,
                   const BasicResult& result);
    void MergeClasses(uint16_t sourceClassId, uint16_t targetClassId);
    void MergeDrivers(const char* sourceName, const char* targetName);
    void DeleteClass(uint16_t id);
    void DeleteMeeting(uint16_t id);
    void DeleteMeetingResults(uint16_t meetingId);
    void DeleteDriverResults(const char* driverName, uint8_t track, uint16_t classId);
    void DeleteResult(uint32_t resultId);

private:
    struct PendingResult
    {
        std::string className;
        std::string driverName;
        BasicResult result;
        bool hasLaps = false; // the class is filed even when the driver has no result
    };
    void ClearUnlocked();
    void DropDanglingResults();
    void KeepDamagedFile(const std::string& path);
    int FindClassByName(const char* name) const;

    mutable Mutex m_mutex;
    std::vector<CPersonalBestClass> m_classes;
    std::vector<CPersonalBestMeeting> m_meetings;
    std::vector<std::shared_ptr<CPersonalBestResult>> m_results;
    // The file last found damaged, until its first save has kept a copy.
    std::string m_damagedPath;
};

// The program's one store, built on first use.
CPersonalBestManager& GetPersonalBestManager();
