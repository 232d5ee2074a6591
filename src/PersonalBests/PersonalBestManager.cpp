/*
 * Holds classes, meetings and results in three lists tied together by ids, fills them from a file
 * or from a meeting, and answers ranked queries on them. AddMeetingResults goes through
 * GetOrAddMeeting, DeleteMeetingResults, GetOrAddClass and AddResult in that order, because a
 * result needs both ids. Ranking happens at query time in InsertRanked, so the result list itself
 * stays in filing order. Load remembers the path of a damaged file, which makes the next Save to
 * that path copy the file first.
 */
#include "PersonalBests/PersonalBestManager.h"

#include "Archive/Archive.h"
#include "Archive/TextCompare.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

// Far above what the format holds for any club, low enough that a hostile file cannot exhaust memory.
constexpr size_t cMaxPersonalBestFileSize = 64 * 1024 * 1024;

namespace {
constexpr uint8_t cNoArchiveCode = 17;
constexpr uint8_t cNoMeetingCode = 31;
// The same mode picks a driver's best race in the meeting and ranks results here, so both must
// stay in step.
constexpr uint8_t cLapsAndTime = 0;

// Ahead of or level with: the later of two equal results wins, and ties go in front.
bool BeatsOrTies(const CPersonalBestResult& result, const CPersonalBestResult& other)
{
    uint8_t answer = result.Compare(&other, cLapsAndTime);
    return answer == 1 || answer == 2;
}

// Inserts before the first result that this one beats or ties, else at the end.
void InsertRanked(std::vector<PersonalBestResultRef>& results, PersonalBestResultRef result)
{
    // The search stops at the first hit, so the list must already be ranked. If A is placed and B
    // compares level with it, the search stops at A and the list becomes B, A.
    auto position = std::find_if(results.begin(), results.end(),
                                 [&](const PersonalBestResultRef& placed) { return BeatsOrTies(*result, *placed); });
    results.insert(position, std::move(result));
}
}

CPersonalBestManager& GetPersonalBestManager()
{
    static CPersonalBestManager manager;
    return manager;
}

// Methods that hold this lock call others that take it again, such as Save, then Write, then
// GetSavedSize, so one thread must be able to lock it repeatedly.
CPersonalBestManager::CPersonalBestManager() : m_mutex("PersonalBestManagerMutex", true)
{
}

// ---- Store-wide -------------------------------------------------------------------------------------

void CPersonalBestManager::Init(const char* path)
{
    Load(path);
}

void CPersonalBestManager::Clear()
{
    MutexLock lock(m_mutex);
    ClearUnlocked();
}

// The caller holds the lock. The damaged path is left alone, so clearing the store and then saving
// over a damaged file still keeps the copy.
void CPersonalBestManager::ClearUnlocked()
{
    m_classes.clear();
    m_meetings.clear();
    m_results.clear();
}

void CPersonalBestManager::Load(const char* path)
{
    const std::string name = path ? path : "";
    MutexLock lock(m_mutex);
    ClearUnlocked();
    m_damagedPath.clear();
    // Opened outside the try block: a failure here, such as a missing file, leaves the store empty
    // and marks nothing as damaged.
    BinaryReader reader = BinaryReader::FromFile(name, ePersonalBestFile, cMaxPersonalBestFileSize);
    try {
        Read(reader);
    } catch (const FileLoadException&) {
        DropDanglingResults();
        m_damagedPath = name;
        // Thrown anew so that the error names this path; the other exceptions below are passed on
        // unchanged.
        throw FileLoadException(name.c_str(), ePersonalBestFile);
    } catch (const KVTException&) {
        DropDanglingResults();
        m_damagedPath = name;
        throw;
    }
}

// Keeps a result only when both of its ids are in the lists. With classes 1 and 2 and meeting 5
// loaded, a result of class 3 in meeting 5 is removed.
void CPersonalBestManager::DropDanglingResults()
{
    std::set<uint16_t> classes;
    std::set<uint16_t> meetings;
    for (const auto& record : m_classes)
        classes.insert(record.GetId());
    for (const auto& record : m_meetings)
        meetings.insert(record.GetId());
    std::erase_if(m_results, [&](const std::shared_ptr<CPersonalBestResult>& result) {
        return !classes.count(result->GetClassId()) || !meetings.count(result->GetMeetingId());
    });
}

void CPersonalBestManager::KeepDamagedFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // With no file at the path there is nothing to preserve, so the save goes ahead without a
        // copy.
        m_damagedPath.clear();
        return;
    }
    // Without the copy the save would overwrite the only full record of the damaged file.
    std::filesystem::copy_file(path, path + ".damaged", std::filesystem::copy_options::overwrite_existing, error);
    // Thrown before the mark is cleared and before Save replaces the file, so the damaged file
    // stays in place and the next save tries the copy again.
    if (error)
        throw FileSaveException(path.c_str(), ePersonalBestFile);
    m_damagedPath.clear();
}

void CPersonalBestManager::Save(const char* path)
{
    const std::string name = path ? path : "";
    MutexLock lock(m_mutex);
    BinaryWriter writer(name, ePersonalBestFile);
    Write(writer);
    // The paths are compared as text. Saving under another name makes no copy and keeps the mark
    // for a later save to the damaged path.
    if (!m_damagedPath.empty() && m_damagedPath == name)
        KeepDamagedFile(name);
    writer.SaveToFile();
}

uint32_t CPersonalBestManager::GetSavedSize() const
{
    MutexLock lock(m_mutex);
    // Two bytes for the class count, two for the meeting count and four for the result count, plus
    // the records, so an empty store gives 8. The leading length itself is not included.
    return static_cast<uint32_t>(2 + CPersonalBestClass::GetSavedSize() * m_classes.size() + 2 +
                                 CPersonalBestMeeting::GetSavedSize() * m_meetings.size() + 4 +
                                 CPersonalBestResult::GetSavedSize() * m_results.size());
}

void CPersonalBestManager::Write(BinaryWriter& writer) const
{
    // Held from the length to the last record, so that another thread cannot change a list in
    // between and make the length or a count disagree with what follows.
    MutexLock lock(m_mutex);
    writer.WriteU32(GetSavedSize());
    writer.WriteU16(static_cast<uint16_t>(m_classes.size()));
    for (const auto& record : m_classes)
        record.Save(writer);
    writer.WriteU16(static_cast<uint16_t>(m_meetings.size()));
    for (const auto& record : m_meetings)
        record.Save(writer);
    writer.WriteU32(static_cast<uint32_t>(m_results.size()));
    for (const auto& record : m_results)
        record->Save(writer);
}

// Appends to the lists without emptying them, which is why Load clears the store first. The
// sections must be read in the order in which Write puts them out.
void CPersonalBestManager::Read(BinaryReader& reader)
{
    MutexLock lock(m_mutex);
    BlockReader block(reader, false);
    // A record joins the store only once it is read whole.
    uint16_t classCount = 0;
    // When the count cannot be read from the block, it stays 0 and the section adds no records.
    if (block.Read(classCount)) {
        for (uint16_t i = 0; i < classCount; ++i) {
            CPersonalBestClass record;
            // The record reads from the reader directly, so its size has to be reported to the
            // block to keep the block's own count right.
            block.AddConsumed(record.Load(reader));
            m_classes.push_back(record);
        }
    }
    uint16_t meetingCount = 0;
    if (block.Read(meetingCount)) {
        for (uint16_t i = 0; i < meetingCount; ++i) {
            CPersonalBestMeeting record;
            block.AddConsumed(record.Load(reader));
            m_meetings.push_back(record);
        }
    }
    uint32_t resultCount = 0;
    if (block.Read(resultCount)) {
        for (uint32_t i = 0; i < resultCount; ++i) {
            auto record = std::make_shared<CPersonalBestResult>();
            block.AddConsumed(record->Load(reader));
            m_results.push_back(std::move(record));
        }
    }
    block.Finish();
}

void CPersonalBestManager::AddMeetingResults(Archive& archive, Meeting& meeting, bool includeFinals)
{
    if (!archive.IsLoaded())
        throw KVTException(cNoArchiveCode);
    if (!meeting.IsLoaded())
        throw KVTException(cNoMeetingCode);

    const bool finals = includeFinals && meeting.HasFinalRounds();
    const bool qualifying = meeting.HasQualifyingRounds();
    // Without a counted round the method ends before the store is touched, and results filed
    // earlier for this meeting stay.
    if (!qualifying && !finals)
        return;
    // The two ends are chosen separately. Say qualifying is rounds 3 to 6 and the finals are 7 to
    // 9: the range is 3 to 9 with finals, 3 to 6 without them, and 7 to 9 if there is no
    // qualifying.
    uint8_t first = qualifying ? meeting.GetFirstQualifyingRoundNo() : meeting.GetFirstFinalRoundNo();
    uint8_t last = finals ? meeting.GetLastFinalRoundNo() : meeting.GetLastQualifyingRoundNo();

    // Everything read from the meeting and the archive first: a member missing from the archive
    // then leaves the store as it was, instead of half replaced.
    std::vector<PendingResult> pending;
    for (size_t i = 0; i < meeting.GetDriverCount(); ++i) {
        const Driver& driver = meeting.GetDriverAt(i);
        const ArchiveMember& member = archive.GetMember(static_cast<uint16_t>(driver.GetMemberNo()));
        const RaceResult& best = driver.GetBestRaceResult(cLapsAndTime, first, last, 0);
        PendingResult result;
        // Carried as a name because the store gives classes its own ids, which GetOrAddClass looks
        // up or assigns later.
        result.className = archive.GetClassName(member.GetClass());
        result.driverName = member.GetName();
        result.hasLaps = !best.HasNoLaps();
        if (result.hasLaps)
            result.result.SetValues(best.GetTime(), best.GetLaps(), best.GetFastestLap());
        pending.push_back(std::move(result));
    }
    const uint8_t track = meeting.GetTrackNumber();

    // Held to the end, so that no reader finds the old results gone and the new ones only partly
    // added.
    MutexLock lock(m_mutex);
    // The same date and description lead back to the same id, so adding a meeting a second time
    // replaces its results instead of doubling them.
    uint16_t meetingId = GetOrAddMeeting(meeting);
    DeleteMeetingResults(meetingId);
    for (const PendingResult& result : pending) {
        // Every booked driver's class is filed, in booking order, before the laps are looked at.
        const uint16_t classId = GetOrAddClass(result.className.c_str());
        if (result.hasLaps)
            AddResult(track, meetingId, classId, result.driverName.c_str(), result.result);
    }
}

bool CPersonalBestManager::Output(const OutputDestination& destination)
{
    // The lock is released again when the lists are complete, so a slow output does not hold up a
    // thread that adds results. The shared references keep the listed records alive meanwhile.
    std::vector<CPersonalBestResultList> lists;
    GetAllBestResults(lists);
    if (destination.outputType == eBroadcastOutput) {
        auto broadcast = GetRecordsBroadcast();
        if (!broadcast)
            return false;
        broadcast->SendPersonalBests(lists);
        return true;
    }
    auto output = GetRecordsResultsOutput();
    // An installed output's own answer is passed on, so false can also come from the output
    // itself.
    return output && output->OutputPersonalBests(destination, lists);
}

// ---- Queries ----------------------------------------------------------------------------------------

void CPersonalBestManager::GetAllBestResults(std::vector<CPersonalBestResultList>& lists) const
{
    // Lists come out by track, then in the order of the class list, and empty combinations are
    // left out. Each combination scans all results, so 10 classes mean 300 passes.
    MutexLock lock(m_mutex);
    for (uint8_t track = 0; track < cMaxPersonalBestTracks; ++track) {
        for (const auto& record : m_classes) {
            CPersonalBestResultList list;
            list.SetTrack(track);
            list.SetClassName(record.GetName());
            GetBestResults(track, record.GetId(), list.GetResults());
            if (!list.GetResults().empty())
                lists.push_back(std::move(list));
        }
    }
}

// Works in two passes: the first reduces the matching races to one per driver, the second ranks
// those drivers. The vector passed in is not emptied, so new entries are ranked among those
// already there.
void CPersonalBestManager::GetBestResults(uint8_t track, uint16_t classId,
                                          std::vector<PersonalBestResultRef>& results) const
{
    MutexLock lock(m_mutex);
    // Names in byte order, as the list shows drivers of equal results.
    std::map<std::string, PersonalBestResultRef> best;
    // Visited in filing order, so when two races of a driver are level, the one filed later is
    // held.
    for (const auto& result : m_results) {
        if (result->GetTrack() != track || result->GetClassId() != classId)
            continue;
        auto held = best.find(result->GetDriverName());
        if (held == best.end())
            best.emplace(result->GetDriverName(), result);
        else if (BeatsOrTies(*result, *held->second))
            held->second = result;
    }
    // Drivers arrive in name order and a tie goes in front, so level drivers Ann and Bob come out
    // as Bob, Ann.
    for (auto& entry : best)
        InsertRanked(results, entry.second);
}

void CPersonalBestManager::GetDriverResults(const char* driverName, uint8_t track, uint16_t classId,
                                            std::vector<PersonalBestResultRef>& results) const
{
    MutexLock lock(m_mutex);
    // Driver names must match byte for byte, unlike class names, which are compared without regard
    // to case. A null name is taken as an empty one.
    const char* name = driverName ? driverName : "";
    for (const auto& result : m_results)
        if (result->GetTrack() == track && result->GetClassId() == classId &&
            std::strcmp(result->GetDriverName(), name) == 0)
            InsertRanked(results, result);
}

PersonalBestResultRef CPersonalBestManager::GetDriverBest(const char* driverName, uint8_t track,
                                                          const char* className) const
{
    MutexLock lock(m_mutex);
    int index = FindClassByName(className);
    if (index < 0)
        return nullptr;
    std::vector<PersonalBestResultRef> results;
    GetDriverResults(driverName, track, m_classes[index].GetId(), results);
    // The list is ranked best first, so its front is the driver's best race. An unknown class and
    // a driver without results both give null.
    return results.empty() ? nullptr : results.front();
}

// Returns a copy, since a reference into the list could become invalid as soon as the lock is
// released and another thread adds or deletes a meeting.
std::optional<CPersonalBestMeeting> CPersonalBestManager::GetMeeting(uint16_t id) const
{
    MutexLock lock(m_mutex);
    for (const auto& record : m_meetings)
        if (record.GetId() == id)
            return record;
    return std::nullopt;
}

void CPersonalBestManager::GetDriverNames(std::vector<std::string>& names) const
{
    MutexLock lock(m_mutex);
    std::set<std::string> distinct;
    for (const auto& result : m_results)
        distinct.insert(result->GetDriverName());
    // Appended to what the caller already has, each name once and in byte order; names that differ
    // only in case count as different.
    names.insert(names.end(), distinct.begin(), distinct.end());
}

size_t CPersonalBestManager::GetClassCount() const
{
    MutexLock lock(m_mutex);
    return m_classes.size();
}

std::optional<CPersonalBestClass> CPersonalBestManager::GetClassAt(size_t index) const
{
    MutexLock lock(m_mutex);
    // The list may have shrunk since the caller asked for the count, because the lock is not held
    // between the two calls. An outdated index therefore gives an empty answer.
    if (index >= m_classes.size())
        return std::nullopt;
    return m_classes[index];
}

size_t CPersonalBestManager::GetMeetingCount() const
{
    MutexLock lock(m_mutex);
    return m_meetings.size();
}

std::optional<CPersonalBestMeeting> CPersonalBestManager::GetMeetingAt(size_t index) const
{
    MutexLock lock(m_mutex);
    if (index >= m_meetings.size())
        return std::nullopt;
    return m_meetings[index];
}

size_t CPersonalBestManager::GetResultCount() const
{
    MutexLock lock(m_mutex);
    return m_results.size();
}

// Takes no lock itself: the caller must hold it for as long as it uses the index, which a change
// to the class list can make wrong.
int CPersonalBestManager::FindClassByName(const char* name) const
{
    for (size_t i = 0; i < m_classes.size(); ++i)
        if (EqualsNoCase(m_classes[i].GetName(), name ? name : ""))
            return static_cast<int>(i);
    return -1;
}

// ---- Changes ----------------------------------------------------------------------------------------

uint16_t CPersonalBestManager::GetOrAddMeeting(const Meeting& meeting)
{
    return GetOrAddMeeting(meeting.GetDate(), meeting.GetDescription());
}

uint16_t CPersonalBestManager::GetOrAddMeeting(const char* date, const char* description)
{
    MutexLock lock(m_mutex);
    // Compared as stored: the record's fields hold at most their widths.
    CPersonalBestMeeting record;
    record.SetDate(date);
    record.SetDescription(description);
    for (const auto& existing : m_meetings)
        if (EqualsNoCase(existing.GetDate(), record.GetDate()) &&
            EqualsNoCase(existing.GetDescription(), record.GetDescription()))
            return existing.GetId();
    // One above the last record's id, starting at 1: after ids 1, 2 and 5 comes 6. If 5 is
    // deleted, the next is 3, so an id can return and no result may be left pointing at a deleted
    // record.
    record.SetId(m_meetings.empty() ? 1 : static_cast<uint16_t>(m_meetings.back().GetId() + 1));
    m_meetings.push_back(record);
    return record.GetId();
}

uint16_t CPersonalBestManager::GetOrAddClass(const char* name)
{
    MutexLock lock(m_mutex);
    CPersonalBestClass record;
    record.SetName(name);
    // Searched by the name as the record holds it, so a name shortened on storing finds its
    // earlier entry instead of adding another.
    int index = FindClassByName(record.GetName());
    if (index >= 0)
        return m_classes[index].GetId();
    record.SetId(m_classes.empty() ? 1 : static_cast<uint16_t>(m_classes.back().GetId() + 1));
    m_classes.push_back(record);
    return record.GetId();
}

// The ids are stored without a check that their records exist; AddMeetingResults gets both from
// the GetOrAdd methods first. A result with an unknown class id would be missing from
// GetAllBestResults.
void CPersonalBestManager::AddResult(uint8_t track, uint16_t meetingId, uint16_t classId, const char* driverName,
                                     const BasicResult& result)
{
    MutexLock lock(m_mutex);
    auto record = std::make_shared<CPersonalBestResult>();
    record->SetId(m_results.empty() ? 1 : m_results.back()->GetId() + 1);
    record->SetTrack(track);
    record->SetMeetingId(meetingId);
    record->SetClassId(classId);
    record->SetDriverName(driverName);
    record->SetLaps(result.GetLaps());
    record->SetTime(result.GetTime());
    record->SetFastestLap(result.GetFastestLap());
    m_results.push_back(std::move(record));
}

void CPersonalBestManager::MergeClasses(uint16_t sourceClassId, uint16_t targetClassId)
{
    MutexLock lock(m_mutex);
    // Records handed out are never changed: a changed one is a new copy.
    for (auto& result : m_results) {
        if (result->GetClassId() != sourceClassId)
            continue;
        auto moved = std::make_shared<CPersonalBestResult>(*result);
        moved->SetClassId(targetClassId);
        result = std::move(moved);
    }
    // Must follow the loop, because DeleteClass also removes every result that still carries the
    // source id.
    DeleteClass(sourceClassId);
}

// Renames across all tracks, classes and meetings. If both names have a race at one meeting, both
// records stay and GetBestResults picks the better one.
void CPersonalBestManager::MergeDrivers(const char* sourceName, const char* targetName)
{
    MutexLock lock(m_mutex);
    const char* source = sourceName ? sourceName : "";
    for (auto& result : m_results) {
        if (std::strcmp(result->GetDriverName(), source) != 0)
            continue;
        // Readers may still hold the old record, so the renamed copy takes its place in the list
        // and their view does not change.
        auto renamed = std::make_shared<CPersonalBestResult>(*result);
        renamed->SetDriverName(targetName);
        result = std::move(renamed);
    }
}

void CPersonalBestManager::DeleteClass(uint16_t id)
{
    MutexLock lock(m_mutex);
    // Results go together with their class, so none is left under an id that GetOrAddClass could
    // assign again.
    std::erase_if(m_results, [id](const auto& result) { return result->GetClassId() == id; });
    auto found = std::find_if(m_classes.begin(), m_classes.end(), [id](const auto& c) { return c.GetId() == id; });
    if (found != m_classes.end())
        m_classes.erase(found);
}

void CPersonalBestManager::DeleteMeeting(uint16_t id)
{
    MutexLock lock(m_mutex);
    // Removed first, for the same reason as in DeleteClass: the freed meeting id can be assigned
    // again.
    DeleteMeetingResults(id);
    auto found = std::find_if(m_meetings.begin(), m_meetings.end(), [id](const auto& m) { return m.GetId() == id; });
    if (found != m_meetings.end())
        m_meetings.erase(found);
}

// The meeting record itself stays, which lets AddMeetingResults refill it under the same id.
void CPersonalBestManager::DeleteMeetingResults(uint16_t meetingId)
{
    MutexLock lock(m_mutex);
    std::erase_if(m_results, [meetingId](const auto& result) { return result->GetMeetingId() == meetingId; });
}

void CPersonalBestManager::DeleteDriverResults(const char* driverName, uint8_t track, uint16_t classId)
{
    MutexLock lock(m_mutex);
    const char* name = driverName ? driverName : "";
    // Track, class and exact name must all match; the driver's races in other classes or on other
    // tracks stay, whatever the meeting.
    std::erase_if(m_results, [&](const auto& result) {
        return result->GetTrack() == track && result->GetClassId() == classId &&
               std::strcmp(result->GetDriverName(), name) == 0;
    });
}

void CPersonalBestManager::DeleteResult(uint32_t resultId)
{
    MutexLock lock(m_mutex);
    auto found = std::find_if(m_results.begin(), m_results.end(),
                              [resultId](const auto& result) { return result->GetId() == resultId; });
    // An unknown id changes nothing. Erasing gives up only the store's share of the record, so a
    // list that still refers to it stays valid, and the class and meeting remain even without
    // results.
    if (found != m_results.end())
        m_results.erase(found);
}
