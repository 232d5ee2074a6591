/*
 * Keeps the meeting's own settings and document state, and clears or replaces the whole meeting on
 * request. A setter drops null or unchanged input, checks the rest, stores it and calls
 * SetModified, which tells the save-state hook only when the state really changes. Drivers,
 * classes, groups, race table, sort settings and timetable report their edits through callbacks
 * that end in the same SetModified. New checks for a running race and asks about saving before
 * Reset wipes everything. The installed hooks and the flag that silences the save-state hook are
 * global, and hooks are copied under a mutex and called after it is released.
 */
#include "Model/Meeting.h"
#include "Model/ShortDateFormat.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr uint8_t cRaceRunningCode = 28;
constexpr uint8_t cFinalsSortedCode = 29;
constexpr const char* cRoundsBelowCurrent = "number of rounds,\nbecause this is less than the current round number";

// Shared by every meeting object, as the screens install them once.
std::mutex g_hookMutex;
// Called with 0 when the meeting becomes modified and with 1 when it is saved or freshly reset.
MeetingSaveStateHook g_saveStateHook;
MeetingAskToSaveHook g_askToSaveHook;
MeetingAction g_championshipResetHook;
MeetingFileLoadHook g_championshipLoadHook;
// Starts off, so changes made before the constructor finishes its Reset do not reach the screens.
std::atomic<bool> g_saveStateEnabled{false};
// The meeting whose drivers report changes (Driver's hook is a plain function).
std::atomic<Meeting*> g_driverOwner{nullptr};

// Returns a copy so the caller runs the hook without holding g_hookMutex; a hook that installs
// another hook would otherwise lock the same non-recursive mutex twice.
MeetingSaveStateHook CopySaveStateHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_saveStateHook;
}

} // namespace

Meeting& GetMeeting()
{
    // Built on the first call, and C++ makes concurrent first calls wait. Nothing the constructor
    // reaches may call GetMeeting(), because re-entering a static's initialisation is undefined.
    static Meeting meeting;
    return meeting;
}

// ---- Lifecycle ------------------------------------------------------------------------------

Meeting::Meeting()
{
    // The array has no initialiser in the class, so it holds garbage until this fill.
    std::fill(std::begin(m_memberIndex), std::end(m_memberIndex), cNotBooked);
    m_raceTable.SetMeetingQueries(this);
    Driver::SetMeetingQueries(this);
    g_driverOwner = this;
    m_runningRace = cNone;
    // Runs before the change callbacks below are installed, so clearing the parts is not reported
    // back as edits.
    Reset(false);
    Driver::SetChangeHook(&Meeting::OnDriverChanged);
    Driver::EnableChangeCallbacks();
    // This callback and the ClassGroup one belong to the class, not to one object, and capture
    // this; the destructor has to remove them.
    ClassRecord::SetChangeCallback([this](uint8_t what) { OnMemberChanged(what); });
    ClassGroup::SetChangeCallback([this](uint8_t what) { OnMemberChanged(what); });
    m_raceSortInfo.SetChangeCallback([this](uint8_t what) { OnMemberChanged(what); });
    m_raceTable.SetChangeCallback([this](uint8_t what) { OnMemberChanged(what); });
    m_timetable.SetChangeCallback([this](uint8_t what) { OnMemberChanged(what); });
    EnableSaveStateHook(true);
}

Meeting::~Meeting()
{
    // compare_exchange_strong overwrites its first argument when it fails, so it gets a copy of
    // this. Only the meeting that still owns the driver hook removes the shared callbacks; a later
    // meeting that took over keeps its own.
    Meeting* self = this;
    if (g_driverOwner.compare_exchange_strong(self, nullptr)) {
        Driver::SetChangeHook(nullptr);
        Driver::SetMeetingQueries(nullptr);
        ClassRecord::SetChangeCallback(nullptr);
        ClassGroup::SetChangeCallback(nullptr);
    }
}

void Meeting::OnMemberChanged(uint8_t what)
{
    // Only code 0 counts as a change to the document; other codes are ignored.
    if (what == 0)
        SetModified();
}

void Meeting::OnDriverChanged(uint8_t what)
{
    // The owner is loaded once, so the null check and the call use the same pointer.
    if (Meeting* meeting = g_driverOwner.load(); meeting && what == 0)
        meeting->SetModified();
}

void Meeting::Reset(bool keepFiles)
{
    // SetDate and the other setters below call SetModified, which would report a modified meeting
    // halfway through the wipe. The hook stays silent until the end, where one call reports the
    // result.
    EnableSaveStateHook(false);
    // Nothing kept can be asked for again: the drivers are all new.
    GetRankingCache().Clear();
    // keepFiles spares only the archive and championship names; the meeting's own file name is
    // cleared either way.
    if (!keepFiles) {
        SetArchiveFile("");
        SetChampionshipFile("");
    }
    SetFileName("");
    char today[cDateSize] = {};
    FormatToday(today, sizeof(today));
    SetDate(today);
    SetDescription("");
    SetMeetingCode("");

    // Assigned directly, because the setters check against the old position and could refuse:
    // SetPracticeRounds, for example, throws while the current round type is a final.
    m_currentRoundType = eQualifyingRound;
    m_qualifyingType = 0;
    m_rulesType = Settings::Get().GetDefaultRulesType();
    m_track = 0;
    m_interRoundGap = 0;
    m_currentRace = 0;
    m_currentRound = 0;
    m_practiceRounds = 0;
    m_qualifyingRounds = 0;
    m_finalRounds = 0;
    m_qualifyingCountRounds = 0;
    m_finalCountRounds = 0;
    m_qualifyingConsecLaps = 3;
    m_finalTieBreak = DriverTieBreak_QualifyingPos;
    m_finalTieBreak2 = DriverTieBreak_None;
    m_finalSequencerType = 0;
    m_pFinalSequencer = &m_basicSequencer;
    m_practiceOverallType = 0;
    m_practiceCountRounds = 0;
    m_practiceConsecLaps = 3;
    m_practiceLengthFromClass = true;
    m_practiceGapFromClass = true;
    m_practiceLastLapFromClass = true;
    m_practiceStartTypeFromClass = true;
    m_practiceRaceGap = 0;
    m_practiceLastLap = 0;
    m_practiceStartType = 0;

    for (auto& driver : m_drivers) {
        driver->SetRace(Driver::cNoRace);
        driver->SetCarNo(Driver::cNoSlot);
    }
    m_raceTable.Clear();
    std::fill(std::begin(m_memberIndex), std::end(m_memberIndex), cNotBooked);
    for (auto& record : m_classes)
        record.Reset();
    // The vector owns the drivers, so this destroys them, and pointers or references to them taken
    // earlier are dead. Their race and slot, the race table and the member index were cleared
    // first.
    m_drivers.clear();
    m_unknownResults.clear();
    ClearNotes();
    m_raceSortInfo.SetDefaults();
    m_practiceRaceLength.Clear();
    m_timetable.SetDefaults();

    // Gives each class a group of its own: group 4 holds class 4, takes its times from class 4 and
    // has running order 4. This relies on there being as many groups as classes.
    for (uint8_t i = 0; i < cMaxClassGroups; ++i) {
        ClassGroup& group = m_classGroups[i];
        group.Reset();
        group.AddClass(i);
        group.SetTimesFromClass(i, true);
        group.SetRunningOrder(i);
    }

    // Must follow the setters above, since they leave the state modified. m_runningRace is not
    // touched here; New refuses a running race before it gets this far.
    m_state = eDocumentNotLoaded;
    EnableSaveStateHook(true);
    // Calls the hook directly, because SetSaved would change the state to saved and the meeting
    // would then count as loaded.
    if (auto hook = CopySaveStateHook())
        hook(1);
}

void Meeting::New(bool keepFiles)
{
    // Refusals come before any clearing, so a running race or a declined save leaves meeting,
    // championship and archive as they were.
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    if (IsModified()) {
        MeetingAskToSaveHook ask;
        {
            // The inner scope releases the mutex before the question is asked.
            std::lock_guard<std::mutex> lock(g_hookMutex);
            ask = g_askToSaveHook;
        }
        // The official asked for the save: without it nothing may be cleared.
        if (ask && !ask())
            throw SaveNotDoneException();
    }
    if (!keepFiles) {
        MeetingAction resetChampionship;
        {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            resetChampionship = g_championshipResetHook;
        }
        // Comes before the archive is reset, so an exception from the championship leaves archive
        // and meeting untouched.
        if (resetChampionship)
            resetChampionship();
        GetArchive().Reset(false);
    }
    Reset(keepFiles);
}

void Meeting::NewMeeting(bool keepFiles)
{
    New(keepFiles);
    // Reset leaves the meeting not loaded; this makes it loaded and modified at once. The
    // save-state hook therefore hears 1 from Reset and then 0 from here, before the observers run.
    SetModified();
    NotifyObservers();
}

void Meeting::SetModified()
{
    // Only the first edit after a save or reset calls the hook. The state is stored even while the
    // hook is disabled, so a change made then is not reported later by the next edit. Calling this
    // on a meeting that is not loaded makes it loaded.
    if (m_state == eDocumentModified)
        return;
    m_state = eDocumentModified;
    if (g_saveStateEnabled.load())
        if (auto hook = CopySaveStateHook())
            hook(0);
}

void Meeting::SetSaved()
{
    if (m_state == eDocumentSaved)
        return;
    m_state = eDocumentSaved;
    if (g_saveStateEnabled.load())
        if (auto hook = CopySaveStateHook())
            hook(1);
}

void Meeting::SetFileName(const char* name)
{
    if (!name || std::strcmp(name, m_fileName) == 0)
        return;
    // Refused before the lock and the copy, so a name that is too long leaves the old one in
    // place.
    RefuseLongFileName(name);
    MutexLock lock(m_fileMutex);
    SafeStringCopy(m_fileName, name, sizeof(m_fileName));
}

// Passing an empty function uninstalls the hook, as callers test it before calling. The same holds
// for the other hook setters here.
void Meeting::SetSaveStateHook(MeetingSaveStateHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_saveStateHook = std::move(hook);
}

void Meeting::SetAskToSaveHook(MeetingAskToSaveHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_askToSaveHook = std::move(hook);
}

void Meeting::SetChampionshipResetHook(MeetingAction hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_championshipResetHook = std::move(hook);
}

void Meeting::SetChampionshipLoadHook(MeetingFileLoadHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_championshipLoadHook = std::move(hook);
}

MeetingFileLoadHook Meeting::GetChampionshipLoadHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_championshipLoadHook;
}

void Meeting::EnableSaveStateHook(bool enable)
{
    // The flag is shared by all meeting objects, and Reset ends by switching it on. Code that
    // wants silence across a Reset must disable it again afterwards.
    g_saveStateEnabled = enable;
}

bool Meeting::IsSaveStateHookEnabled()
{
    return g_saveStateEnabled.load();
}

void Meeting::AddObserver(std::function<void()> observer)
{
    m_observers.push_back(std::move(observer));
}

void Meeting::NotifyObservers()
{
    // An observer must not add another one from inside its call: growing the vector would
    // invalidate this loop's iterators.
    for (auto& observer : m_observers)
        if (observer)
            observer();
}

// ---- Checks shared by the setters -----------------------------------------------------------

void Meeting::TestNotRacingIn(uint8_t roundType) const
{
    // Only a running race of the given type blocks the change, so practice settings stay editable
    // during a qualifying race.
    if (IsRaceRunning() && m_currentRoundType == roundType)
        throw KVTException(cRaceRunningCode);
}

void Meeting::TestLoaded() const
{
    if (!IsLoaded())
        throw NoMeetingException();
}

void Meeting::ApplyCountRule(uint8_t& count, uint8_t rounds)
{
    // Keeps a count that still fits and replaces 0 or a too large one by half the rounds, rounded
    // up. With 5 rounds, 0 becomes 3 and 2 stays 2; with 3 rounds, 4 becomes 2; with no rounds the
    // result is 0.
    if (count == 0 || count > rounds)
        count = static_cast<uint8_t>((rounds + 1) / 2);
}

// ---- Settings -------------------------------------------------------------------------------

void Meeting::SetDate(const char* text)
{
    // Compares only the 10 characters the field can hold, so a longer text with the same first 10
    // counts as unchanged and does not mark the meeting modified.
    if (!text || std::strncmp(text, m_date, sizeof(m_date) - 1) == 0)
        return;
    SafeStringCopy(m_date, text, sizeof(m_date));
    SetModified();
}

void Meeting::SetDescription(const char* text)
{
    if (!text || std::strncmp(text, m_description, sizeof(m_description) - 1) == 0)
        return;
    SafeStringCopy(m_description, text, sizeof(m_description));
    SetModified();
}

void Meeting::SetMeetingCode(const char* text)
{
    if (!text || std::strncmp(text, m_meetingCode, sizeof(m_meetingCode) - 1) == 0)
        return;
    SafeStringCopy(m_meetingCode, text, sizeof(m_meetingCode));
    SetModified();
}

void Meeting::StoreFilePath(char* target, const char* path)
{
    RefuseLongFileName(path);
    // target is a bare pointer, so its size cannot be taken here; it must be a buffer of
    // cFileNameSize.
    SafeStringCopy(target, path, cFileNameSize);
    SetModified();
}

void Meeting::SetArchiveFile(const char* path)
{
    if (!path || std::strcmp(path, m_archiveFile) == 0)
        return;
    StoreFilePath(m_archiveFile, path);
    // StoreFilePath has just marked the meeting modified, and therefore loaded, which the update
    // requires. The running orders come from the archive as it stands in memory; the path is not
    // opened here.
    if (m_archiveFile[0] != '\0')
        UpdateClassGroupRunningOrder();
}

void Meeting::SetChampionshipFile(const char* path)
{
    if (!path || std::strcmp(path, m_championshipFile) == 0)
        return;
    StoreFilePath(m_championshipFile, path);
}

void Meeting::SetTrack(uint8_t track)
{
    // Tracks count from 0, so 0 to 29 are accepted.
    if (track >= cMaxTracks)
        throw InvalidValueException("Track Number", track);
    if (track == m_track)
        return;
    m_track = track;
    SetModified();
}

void Meeting::SetInterRoundGap(uint8_t minutes)
{
    if (minutes > 60)
        throw InvalidValueException("Inter-Round Gap", minutes);
    if (minutes == m_interRoundGap)
        return;
    m_interRoundGap = minutes;
    SetModified();
}

void Meeting::SetRulesType(uint8_t rulesType)
{
    if (rulesType == m_rulesType)
        return;
    m_rulesType = rulesType;
    SetModified();
    // Reads the rules type stored just above and can overwrite tie-breaks chosen by hand, so set
    // custom tie-breaks after the rules type and the final rounds.
    SetDefaultFinalTieBreaks();
}

void Meeting::SetQualifyingType(uint8_t type)
{
    // Tested before the race check, so setting the value already in force never fails, even during
    // a race. The other setters follow the same order.
    if (type == m_qualifyingType)
        return;
    TestNotRacingIn(eQualifyingRound);
    m_qualifyingType = type;
    SetModified();
}

void Meeting::SetFinalTieBreak(uint8_t tieBreak)
{
    if (tieBreak == m_finalTieBreak)
        return;
    m_finalTieBreak = tieBreak;
    SetModified();
}

void Meeting::SetFinalTieBreak2(uint8_t tieBreak)
{
    if (tieBreak == m_finalTieBreak2)
        return;
    m_finalTieBreak2 = tieBreak;
    SetModified();
}

uint8_t Meeting::GetFinalTieBreak() const
{
    return m_finalRounds <= 1 ? static_cast<uint8_t>(DriverTieBreak_QualifyingPos) : m_finalTieBreak;
}

uint8_t Meeting::GetFinalTieBreak2() const
{
    return m_finalRounds <= 1 ? static_cast<uint8_t>(DriverTieBreak_None) : m_finalTieBreak2;
}

// Under any other rules type with two or more final rounds the stored pair stays as it is. Going
// from 1 to 3 finals there keeps the qualifying position and no second tie-break, if those were
// stored.
void Meeting::SetDefaultFinalTieBreaks()
{
    if (m_finalRounds <= 1) {
        SetFinalTieBreak(DriverTieBreak_QualifyingPos);
        SetFinalTieBreak2(DriverTieBreak_None);
    } else if (m_rulesType == RulesType_BrcaOnRoad) {
        SetFinalTieBreak(DriverTieBreak_BestPoints);
        SetFinalTieBreak2(DriverTieBreak_LapsAndTimeCountingRounds);
    } else if (m_rulesType == RulesType_BrcaOffRoad) {
        SetFinalTieBreak(DriverTieBreak_BestPoints);
        SetFinalTieBreak2(DriverTieBreak_LapsAndTimeBestRound);
    }
}

void Meeting::SetQualifyingRounds(uint8_t rounds)
{
    if (rounds == m_qualifyingRounds)
        return;
    // The sum is computed as int, so three uint8_t values cannot wrap round and slip under the
    // limit.
    if (m_practiceRounds + rounds + m_finalRounds > cMaxNoOfMeetingRounds)
        throw TooManyRoundsException(cMaxNoOfMeetingRounds);
    if (m_currentRoundType == eFinalRound)
        throw KVTException(cFinalsSortedCode);
    if (HaveFinalsStarted())
        throw CustomException(0, "Cannot change the number of Qualifying Rounds once Finals have started");
    // m_currentRound counts from 0: while a race of the third round runs it is 2, so 3 rounds are
    // accepted and 2 are refused.
    if (IsRaceRunning() && m_currentRoundType == eQualifyingRound && m_currentRound >= rounds)
        throw InvalidValueException(cRoundsBelowCurrent, rounds);
    m_qualifyingRounds = rounds;
    SetModified();
    // Keeps the counting rounds from exceeding the new number of rounds.
    ApplyCountRule(m_qualifyingCountRounds, rounds);
}

void Meeting::SetQualifyingCountRounds(uint8_t rounds)
{
    if (rounds == m_qualifyingCountRounds)
        return;
    // 0 passes; the next change of the qualifying rounds then replaces it through ApplyCountRule.
    if (rounds > m_qualifyingRounds)
        throw InvalidValueException("number of rounds", rounds);
    m_qualifyingCountRounds = rounds;
    SetModified();
}

void Meeting::SetFinalRounds(uint8_t rounds)
{
    if (rounds == m_finalRounds)
        return;
    if (m_practiceRounds + m_qualifyingRounds + rounds > cMaxNoOfMeetingRounds)
        throw TooManyRoundsException(cMaxNoOfMeetingRounds);
    if (IsRaceRunning() && m_currentRoundType == eFinalRound && m_currentRound >= rounds)
        throw InvalidValueException(cRoundsBelowCurrent, rounds);
    m_finalRounds = rounds;
    SetModified();
    // One or two finals all count; beyond that, just over half do: 3 gives 2, 4 gives 3, 5 gives
    // 3, 6 gives 4. Unlike the qualifying count, this replaces a chosen value on every change, so
    // call SetFinalCountRounds afterwards.
    m_finalCountRounds = rounds <= 2 ? rounds : std::min<uint8_t>(rounds / 2 + 1, rounds - 1);
    SetDefaultFinalTieBreaks();
}

void Meeting::SetFinalCountRounds(uint8_t rounds)
{
    if (rounds == m_finalCountRounds)
        return;
    if (rounds > m_finalRounds)
        throw InvalidValueException("number of rounds", rounds);
    m_finalCountRounds = rounds;
    SetModified();
}

void Meeting::SetQualifyingConsecLaps(uint8_t laps)
{
    if (laps == m_qualifyingConsecLaps)
        return;
    TestNotRacingIn(eQualifyingRound);
    if (laps == 0 || laps > cMaxNoLapsToCountForConsecLapQualifying)
        throw InvalidValueException("number of laps", laps);
    m_qualifyingConsecLaps = laps;
    SetModified();
}

void Meeting::SetPracticeRounds(uint8_t rounds)
{
    if (rounds == m_practiceRounds)
        return;
    if (m_qualifyingRounds + rounds + m_finalRounds > cMaxNoOfMeetingRounds)
        throw TooManyRoundsException(cMaxNoOfMeetingRounds);
    // Practice comes before qualifying, so its length is fixed once the position has left the
    // first qualifying race or a race runs there. Resting on race 0 of round 0 still allows the
    // change.
    if ((m_currentRoundType == eQualifyingRound && (IsRaceRunning() || m_currentRound != 0 || m_currentRace != 0)) ||
        m_currentRoundType == eFinalRound)
        throw CustomException(0, "Cannot change the number of Practice Rounds once Qualifying or Finals have started");
    if (HasQualifyingStarted())
        throw CustomException(0, "Cannot change the number of Practice Rounds once Qualifying has started");
    if (HaveFinalsStarted())
        throw CustomException(0, "Cannot change the number of Practice Rounds once Finals have started");
    if (IsRaceRunning() && m_currentRoundType == ePracticeRound && m_currentRound >= rounds)
        throw InvalidValueException(cRoundsBelowCurrent, rounds);

    // With no practice left, the position would point into a stage without rounds, so it moves to
    // the start of qualifying. A running practice race cannot get here: its round number is at
    // least 0, and the check above refuses it.
    if (rounds == 0 && m_currentRoundType == ePracticeRound) {
        m_currentRoundType = eQualifyingRound;
        m_currentRace = 0;
        // The first practice rounds added to a meeting still at its start move the position to
        // practice, so that they are run first. This compares the old m_practiceRounds and so must
        // come before the store below.
        m_currentRound = 0;
    } else if (rounds != 0 && m_practiceRounds == 0 && m_currentRace == 0 && m_currentRound == 0 &&
               m_currentRoundType != ePracticeRound) {
        m_currentRoundType = ePracticeRound;
    }
    m_practiceRounds = rounds;
    SetModified();
    ApplyCountRule(m_practiceCountRounds, rounds);
}

void Meeting::SetPracticeOverallType(uint8_t type)
{
    if (type == m_practiceOverallType)
        return;
    TestNotRacingIn(ePracticeRound);
    m_practiceOverallType = type;
    SetModified();
}

void Meeting::SetPracticeConsecLaps(uint8_t laps)
{
    if (laps == m_practiceConsecLaps)
        return;
    TestNotRacingIn(ePracticeRound);
    if (laps == 0 || laps > cMaxNoLapsToCountForConsecLapQualifying)
        throw InvalidValueException("number of laps", laps);
    m_practiceConsecLaps = laps;
    SetModified();
}

void Meeting::SetPracticeRaceLengthFromClass(bool fromClass)
{
    if (fromClass == m_practiceLengthFromClass)
        return;
    TestNotRacingIn(ePracticeRound);
    m_practiceLengthFromClass = fromClass;
    SetModified();
}

void Meeting::SetPracticeRaceLength(const RaceDuration& length)
{
    if (!(length != m_practiceRaceLength))
        return;
    TestNotRacingIn(ePracticeRound);
    if (!length.IsValid())
        throw InvalidRaceDurationException(length);
    m_practiceRaceLength = length;
    SetModified();
}

void Meeting::SetPracticeRaceGapFromClass(bool fromClass)
{
    if (fromClass == m_practiceGapFromClass)
        return;
    // No race check here or in SetPracticeRaceGap: the gap may change while a practice race runs,
    // unlike length, last lap and start type.
    m_practiceGapFromClass = fromClass;
    SetModified();
}

void Meeting::SetPracticeRaceGap(uint16_t seconds)
{
    if (seconds == m_practiceRaceGap)
        return;
    // 0 is accepted as well as 45 to 7200 seconds; 30 is refused.
    if (seconds != 0 && (seconds < 45 || seconds > 7200))
        throw InvalidTimeException(seconds);
    m_practiceRaceGap = seconds;
    SetModified();
}

void Meeting::SetPracticeLastLapFromClass(bool fromClass)
{
    if (fromClass == m_practiceLastLapFromClass)
        return;
    TestNotRacingIn(ePracticeRound);
    m_practiceLastLapFromClass = fromClass;
    SetModified();
}

void Meeting::SetPracticeLastLap(uint8_t seconds)
{
    if (seconds == m_practiceLastLap)
        return;
    TestNotRacingIn(ePracticeRound);
    if (seconds > 120)
        throw InvalidTimeException(seconds);
    m_practiceLastLap = seconds;
    SetModified();
}

void Meeting::SetPracticeStartTypeFromClass(bool fromClass)
{
    if (fromClass == m_practiceStartTypeFromClass)
        return;
    TestNotRacingIn(ePracticeRound);
    m_practiceStartTypeFromClass = fromClass;
    SetModified();
}

void Meeting::SetPracticeStartType(uint8_t startType)
{
    if (startType == m_practiceStartType)
        return;
    TestNotRacingIn(ePracticeRound);
    m_practiceStartType = startType;
    SetModified();
}

void Meeting::UpdateClassGroupRunningOrder()
{
    // Without a loaded meeting the groups keep the running orders Reset gave them.
    if (!IsLoaded())
        return;
    Archive& archive = GetArchive();
    for (uint8_t c = 0; c < cMaxClasses; ++c) {
        // A class taken out of every group has no running order to pass on.
        uint8_t group = FindClassGroupOfClass(c);
        // Classes are visited in ascending order, so when a group holds several, the
        // highest-numbered one passes its running order last: with classes 2 and 5 together, class
        // 5 follows class 2.
        if (group < cMaxClassGroups)
            m_classGroups[group].SetRunningOrder(archive.GetClass(c).GetRunningOrder());
    }
}
