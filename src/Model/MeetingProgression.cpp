// End of race and stage progression.
#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/DebugLog.h"
#include "Foundation/CalendarDate.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"

#include <mutex>

namespace {
// Moves the meeting on when a race ends: the position advances, the meeting is saved, and the
// finished race's results are published, in that order. While rounds remain in the stage, that is
// all. At the end of a stage the outcome leaves by exception, either as a question carrying the
// action to take next or as the signal that the meeting is over. The hooks used on the way are
// globals behind one lock and may be left unset.
constexpr uint8_t cMoveToQualifyingCode = 75;
constexpr uint8_t cSortFinalsCode = 39;
constexpr uint8_t cUpdateChampionshipCode = 40;
constexpr const char* cResultsNotSavedText = "Couldn't save the results!";
constexpr const char* cPersonalBestsFailedText = "Exception while adding or saving Personal Bests";

std::mutex g_hooksLock;
MeetingAction g_personalBestsHook;
std::function<bool()> g_championshipLoaded;
std::function<void(MeetingAction)> g_meetingEndRunner;

template <typename T> T CopyHook(const T& hook)
{
    // The copy is made under the lock but called after it is released, so a hook may itself
    // install hooks without deadlocking.
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return hook;
}

// No box from here: the race's thread may hold the race timer's lock.
void ReportFailure(const char* statusText, const char* step, KVTException& failure)
{
    DebugLog("%s failed: %s", step, failure.GetMessage().c_str());
    StatusMessageHook::Post(statusText);
}
} // namespace

void Meeting::SetPersonalBestsHook(MeetingAction hook)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_personalBestsHook = std::move(hook);
}

void Meeting::SetChampionshipLoadedQuery(std::function<bool()> query)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_championshipLoaded = std::move(query);
}

void Meeting::SetMeetingEndRunner(std::function<void(MeetingAction work)> runner)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_meetingEndRunner = std::move(runner);
}

void Meeting::RaceFinished()
{
    // Taken before the position moves, because the publishing below needs the race just run, not
    // the next one.
    const uint8_t roundType = m_currentRoundType;
    const uint8_t race = m_currentRace;
    const uint8_t round = m_currentRound;

    uint8_t nextRace = 0;
    uint8_t nextRound = 0;
    GetNextRace(nextRace, nextRound);
    SetCurrentRaceAndRoundUnchecked(nextRace, nextRound);

    // A meeting without a file name is simply not saved.
    if (HasFileName()) {
        try {
            SaveAfterRace();
        } catch (KVTException& failure) {
            ReportFailure(cResultsNotSavedText, "Saving the meeting after a race", failure);
            SetModified();
        }
    }

    if (auto publishing = GetRaceResultsPublishing()) {
        try {
            publishing->AutoPrintRaceResult(roundType, race, round);
            publishing->AutoOutputRoundResults(roundType, round);
        } catch (KVTException&) {
            // The outputs never stop the progression.
        }
    }

    // A round equal to the count means the sequencer has gone past the stage's last round: with 3
    // rounds, 0 to 2 return here and 3 ends the stage.
    if (m_currentRound != GetCurrentRoundCount())
        return;

    if (m_currentRoundType == ePracticeRound) {
        if (HasQualifyingRounds())
            throw KVTQuestion(cMoveToQualifyingCode, [this] { MoveToQualifying(); });
        if (HasFinalRounds())
            throw KVTQuestion(cSortFinalsCode, m_sortFinalsAction);
        // A practice-only meeting ends here, without the last-raced dates, personal bests or
        // championship question.
        throw MeetingOverException();
    }
    if (m_currentRoundType == eQualifyingRound && HasFinalRounds())
        throw KVTQuestion(cSortFinalsCode, m_sortFinalsAction);

    // The work holds a plain pointer to this meeting, so a runner that defers it needs the meeting
    // to stay alive until it has run.
    MeetingAction meetingEnd = [this] {
        UpdateMembersLastRaced();
        if (MeetingAction addPersonalBests = CopyHook(g_personalBestsHook)) {
            try {
                addPersonalBests();
            } catch (KVTException& failure) {
                ReportFailure(cPersonalBestsFailedText, "Adding or saving personal bests", failure);
                // Save All and the close question still offer to save.
                SetModified();
            }
        }
    };
    if (auto runner = CopyHook(g_meetingEndRunner))
        runner(std::move(meetingEnd));
    else
        meetingEnd();

    auto championshipLoaded = CopyHook(g_championshipLoaded);
    if (championshipLoaded && championshipLoaded())
        throw KVTQuestion(cUpdateChampionshipCode, m_updateChampionshipAction);
    throw MeetingOverException();
}

void Meeting::MoveToQualifying()
{
    uint8_t race = 0;
    uint8_t round = 0;
    // Found before the type changes, so a failed search leaves the position untouched.
    FindNextRaceToRun(eQualifyingRound, race, round);
    SetCurrentRoundTypeOnly(eQualifyingRound);
    SetCurrentRaceAndRoundUnchecked(race, round);
}

void Meeting::UpdateMembersLastRaced()
{
    CalendarDate today;
    today.Today();
    Archive& archive = GetArchive();
    // Drivers whose member number is not in the archive are skipped.
    for (const auto& driver : m_drivers)
        if (archive.MemberExists(static_cast<uint16_t>(driver->GetMemberNo())))
            archive.GetMember(static_cast<uint16_t>(driver->GetMemberNo())).SetLastRaced(today);
}
