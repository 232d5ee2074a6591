/*
 * Keeps a broadcast session with the results service and turns meeting, race and listing events
 * into queued requests. ConnectMeeting sets the endpoint, logs in, creates the meeting and queues
 * its configuration; from then on a token and a meeting code must both be present, which the
 * queueing methods check. Login and meeting creation call the library and wait for its answer,
 * while the other requests go to AddRequest. The session and live race values are guarded by a
 * re-entrant mutex, and standings are fetched before it is taken. Live events without a session
 * return quietly; other failures are raised as exceptions.
 */
#include "ResultsOutput/VantorManager.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"
#include "Model/Meeting.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "Platform/Text.h"
#include "ResultsOutput/VantorListing.h"
#include "Timing/DriverRaceData.h"
#include "Timing/LapCounter.h"
#include "Timing/RaceTimer.h"

#include <atomic>
#include <cmath>
#include <mutex>

using namespace VantorDll;

namespace {
constexpr const char* cEndpointPath = "/writer140/Vantor.Writer.Service.svc";
constexpr size_t cVersionLength = 16;
constexpr size_t cMeetingDateLength = 32;
constexpr size_t cNameLength = 50;
constexpr size_t cRaceTitleLength = 255;

// Null until the first Get() has built the manager; nothing in this file deletes it.
std::atomic<VantorManager*> g_program{nullptr};

// Serves as both of the library's trace callbacks. The fixed "%s" keeps percent signs in the
// traced text from being read as format codes.
void TraceLine(const char* text)
{
    DebugLog("%s", text ? text : "");
}

// Times are held in hundredths of a second and sent in seconds: 1234 becomes 12.34.
double Seconds(int64_t hundredths)
{
    return static_cast<double>(hundredths) * 0.01;
}

// The bound counts characters without the terminator, hence the + 1, and N caps it to the array. A
// bound of 50 lets at most 50 characters through, or fewer in a smaller array. Null is copied as
// an empty text.
template <size_t N> void CopyText(char (&destination)[N], const char* text, size_t bound = N - 1)
{
    SafeStringCopy(destination, text ? text : "", std::min(N, bound + 1));
}

// The result is also the index of the segment's entry in QueueConfigureMeeting, so the two must
// keep the same order.
int8_t SegmentOf(uint8_t roundType)
{
    switch (roundType) {
    case ePracticeRound:
        return 0;
    case eQualifyingRound:
        return 1;
    case eFinalRound:
        return 2;
    default:
        throw VantorException("Current Zorvel round type is unsupported");
    }
}

// Covers display states 1 to 4 only. The finished state has no display value here;
// LiveRaceFinished sets it.
uint8_t RaceStateOf(uint8_t raceDisplayState)
{
    switch (raceDisplayState) {
    case 1:
        return eVantorNotStarted;
    case 2:
        return eVantorCountingDown;
    case 3:
        return eVantorInProgress;
    case 4:
        return eVantorFinishing;
    default:
        throw VantorException("Current Zorvel race state is unsupported");
    }
}

// Maps by name because the numbers sent, 0, 1 and 3, are not consecutive; an unlisted state raises
// instead of being sent as something else.
int8_t DriverStateOf(uint8_t state)
{
    switch (state) {
    case DriverRaceState_NotStarted:
        return 0;
    case DriverRaceState_Running:
        return 1;
    case DriverRaceState_Finished:
        return 3;
    default:
        throw VantorException("Zorvel driver state is unsupported");
    }
}

// Zero-based indexes go out counted from 1, in 32 bits: "none" (255) becomes 256.
int32_t Number(uint8_t index)
{
    return static_cast<int32_t>(index) + 1;
}

// The function table is copied at this moment, so it must be installed before the first Get(). The
// host, the racing flag and the standings are callbacks instead and are asked afresh on each use.
VantorManager::Dependencies ProgramDependencies()
{
    VantorManager::Dependencies deps;
    deps.meeting = &GetMeeting();
    deps.archive = &GetArchive();
    deps.settings = &Settings::Get();
    deps.championship = &GetChampionship();
    deps.library = GetVantorLibrary();
    deps.serviceHost = [] { return PlatformSettings::Get().GetResultsServiceHost(); };
    deps.isRacing = [] { return RaceTimer::Get().IsRacing(); };
    deps.standings = [](std::vector<DriverRaceData>& out) { LapCounter::Get().GetStandings(out); };
    return deps;
}
} // namespace

VantorManager::VantorManager(const Dependencies& dependencies)
    : VantorRequestQueue(dependencies.library), m_deps(dependencies)
{
    // Done first so that the library has its endpoint, if a host is known, before a request can be
    // queued through this object.
    ConfigureEndpoint();
    if (m_deps.library.SetTraceFunctions)
        m_deps.library.SetTraceFunctions(TraceLine, TraceLine);
}

VantorManager::~VantorManager() = default;

VantorManager& VantorManager::Get()
{
    static std::once_flag once;
    // If the constructor throws, call_once does not count the attempt and the next Get() tries
    // again.
    std::call_once(once, [] { g_program = new VantorManager(ProgramDependencies()); });
    return *g_program.load();
}

// The host is inserted unchanged and the path begins with a slash, so the host must come without a
// scheme or a trailing slash.
std::string VantorManager::MakeEndpoint(const std::string& host)
{
    return "http://" + host + cEndpointPath;
}

void VantorManager::ConfigureEndpoint()
{
    // Asked before the mutex is taken, so the callback does not run under this method's hold.
    const std::string host = m_deps.serviceHost ? m_deps.serviceHost() : std::string();
    // Without a host there is no service to name: the library is left unconfigured (its calls fail
    // before sending), or, once a host was in use, given no endpoint so nothing reaches that host.
    const std::string endpoint = host.empty() ? std::string() : MakeEndpoint(host);
    MutexLock lock(m_mutex);
    // Each connect comes through here, and an unchanged endpoint ends at this test. Connecting
    // with host A, again with A and then with no host configures A, does nothing, and then
    // configures an empty endpoint.
    if (m_endpointConfigured && endpoint == m_configuredEndpoint)
        return;
    if (endpoint.empty() && m_configuredEndpoint.empty()) {
        if (!m_endpointConfigured)
            DebugLog("VantorManager::ConfigureEndpoint - no results-service host is set");
        m_endpointConfigured = true;
        return;
    }
    if (m_deps.library.Configure)
        m_deps.library.Configure(endpoint.c_str(), cConnectTimeoutMs, cSendTimeoutMs, cReceiveTimeoutMs);
    m_configuredEndpoint = endpoint;
    m_endpointConfigured = true;
    DebugLog("VantorManager::ConfigureEndpoint - %s", endpoint.c_str());
}

// ---- Session -----------------------------------------------------------------------------------

void VantorManager::EnsureSession()
{
    // Held over the test and the login together, so two threads that both find no token do not
    // both log in: the second waits and then finds the first one's token.
    MutexLock lock(m_mutex);
    if (m_token.empty()) {
        Authenticate();
        return;
    }
    CalendarDate today;
    today.Today();
    // A login exactly at the age limit is still used; one day more renews it. A renewal that fails
    // raises before the token and date are replaced, so the old pair stays.
    if (today.DaysBetween(m_loginDate).GetDays() > cLoginAgeLimitDays)
        Authenticate();
}

namespace {
// Calls the library with this operation's hold on the mutex given back for the call; a failed
// answer is traced and raised.
template <typename Call, typename Request, typename Response>
void CallWithoutLock(MutexLock& lock, const Call& call, Request& request, Response& response, const char* operation)
{
    // While the lock is given back other threads may change the manager, so a caller must not rely
    // on members it read before the call. The request and response are the caller's own locals and
    // are not affected.
    lock.Unlock();
    // A missing export produces an ordinary failed answer, so it takes the same path through the
    // trace and the exception as a refusal by the service.
    if (call)
        call(&request, &response);
    else
        SetVantorCallFailed(response, "Results broadcast library not available");
    // Taken again before the answer is examined, so the caller's guard holds the mutex both when
    // it stores the result and when an exception unwinds it.
    lock.Lock();
    if (response.Code != Success) {
        DebugLog("VantorManager::%s - %s", operation, response.Detail);
        throw VantorException(response.Message);
    }
}
} // namespace

void VantorManager::Authenticate()
{
    MutexLock lock(m_mutex);
    AuthenticateRequest request;
    CopyText(request.ZorvelVersion, ApplicationInfo::Get().GetVersionString(false).c_str(), cVersionLength);
    AuthenticateResponse response;
    // Only this operation's hold is given back: an enclosing one keeps the mutex for the login.
    CallWithoutLock(lock, m_deps.library.Authenticate, request, response, "Authenticate");
    // The token and its date are stored together, because EnsureSession judges the token's age by
    // that date.
    m_token = response.Token;
    m_loginDate.Today();
}

void VantorManager::CreateMeeting()
{
    MutexLock lock(m_mutex);
    Meeting& meeting = *m_deps.meeting;
    // The code lives in the meeting, not in the manager, and outlasts Disconnect. Connecting again
    // therefore finds it here and does not create the meeting a second time.
    if (meeting.HasMeetingCode())
        return;
    if (m_token.empty())
        throw VantorException("Meeting is not being Broadcast");
    if (!meeting.IsLoaded())
        throw VantorException("No meeting created");
    if (meeting.GetDescription()[0] == '\0')
        throw VantorException("Meeting needs a description");
    if (meeting.GetDate()[0] == '\0')
        throw VantorException("Meeting needs a date");
    CreateMeetingRequest request;
    CopyText(request.Token, m_token.c_str());
    CopyText(request.MeetingTitle, meeting.GetDescription());
    CopyText(request.MeetingDate, meeting.GetDate(), cMeetingDateLength);
    CreateMeetingResponse response;
    // Live events go on while the service creates the meeting.
    CallWithoutLock(lock, m_deps.library.CreateMeeting, request, response, "CreateMeeting");
    meeting.SetMeetingCode(response.MeetingCode);
}

void VantorManager::ConnectMeeting()
{
    // Each step needs the one before: the login uses the endpoint, creation needs the token, and
    // the configuration needs both token and code. An exception stops the sequence but undoes
    // nothing, so a new attempt reuses a token or code already obtained.
    DebugLog("VantorManager::ConnectMeeting - Begin");
    ConfigureEndpoint();
    EnsureSession();
    CreateMeeting();
    QueueConfigureMeeting();
    // Asked without the manager's mutex: the race timer's lock comes before it.
    if (m_deps.isRacing && m_deps.isRacing())
        QueueConfigureLiveRace();
    DebugLog("VantorManager::ConnectMeeting - Complete");
}

// A null pointer becomes an empty function, which the other overload treats as no question to ask,
// so it connects straight away.
bool VantorManager::ConnectIfPossible(bool (*ask)())
{
    return ConnectIfPossible(ask ? std::function<bool()>(ask) : std::function<bool()>());
}

// False means only that the question was answered with no. A connection that fails raises an
// exception instead.
bool VantorManager::ConnectIfPossible(const std::function<bool()>& ask)
{
    if (IsConnected())
        return true;
    if (ask && !ask())
        return false;
    ConnectMeeting();
    return true;
}

// Ends the session only: the meeting code and the live race values stay, and the queue is not
// touched here. With the token gone, IsConnected turns false and later live events are ignored.
void VantorManager::Disconnect()
{
    DebugLog("VantorManager::Disconnect");
    MutexLock lock(m_mutex);
    m_token.clear();
    m_loginDate.Clear();
}

bool VantorManager::IsConnected()
{
    MutexLock lock(m_mutex);
    return !m_token.empty() && m_deps.meeting->HasMeetingCode();
}

// ---- Queued requests -----------------------------------------------------------------------------

void VantorManager::QueueConfigureMeeting()
{
    // Held from the checks to AddRequest, so the token cannot be cleared by Disconnect while the
    // request is being filled.
    MutexLock lock(m_mutex);
    Meeting& meeting = *m_deps.meeting;
    if (m_token.empty())
        throw VantorException("Meeting is not being Broadcast");
    if (!meeting.HasMeetingCode())
        throw VantorException("Vantor meeting not created");
    std::vector<uint8_t> classes;
    // Only classes with at least one driver are sent. If just classes 0 and 4 are in use, the
    // request has two entries, numbered 1 and 5.
    for (uint8_t c = 0; c < 20; ++c)
        if (meeting.CountDriversInClass(c) != 0)
            classes.push_back(c);
    std::vector<ArchiveMember*> members;
    meeting.GetArchiveMembers(members);

    auto request = std::make_unique<ConfigureMeetingRequest>();
    request->MeetingSegments.SetSize(3);
    request->CarClasses.SetSize(static_cast<int32_t>(classes.size()));
    request->Drivers.SetSize(static_cast<int32_t>(members.size()));
    CopyText(request->Token, m_token.c_str());
    CopyText(request->MeetingCode, meeting.GetMeetingCode());
    CopyText(request->MeetingTitle, meeting.GetDescription());
    CopyText(request->MeetingDate, meeting.GetDate(), cMeetingDateLength);
    // One row per segment, rounds first and races second, in the order practice, qualifying,
    // finals. The row number is sent as the segment type, so it must agree with SegmentOf.
    const uint8_t counts[3][2] = {{meeting.GetPracticeRounds(), meeting.GetHeatCount()},
                                  {meeting.GetQualifyingRounds(), meeting.CountHeatRaces()},
                                  {meeting.GetFinalRounds(), meeting.GetFinalRaceCount()}};
    for (int32_t s = 0; s < 3; ++s) {
        request->MeetingSegments[s].SegmentType = static_cast<int8_t>(s);
        request->MeetingSegments[s].PlannedRoundCount = counts[s][0];
        request->MeetingSegments[s].PlannedRaceCount = counts[s][1];
    }
    for (size_t i = 0; i < classes.size(); ++i) {
        CarClass& carClass = request->CarClasses[static_cast<int32_t>(i)];
        carClass.ClassNumber = Number(classes[i]);
        CopyText(carClass.Name, m_deps.archive->GetClassName(classes[i]), cNameLength);
    }
    for (size_t i = 0; i < members.size(); ++i) {
        VantorDll::Driver& driver = request->Drivers[static_cast<int32_t>(i)];
        // Archive numbers go out as they are, while class indexes are counted from 1.
        driver.ArchiveNumber = members[i]->GetNumber();
        driver.ClassNumber = Number(members[i]->GetClass());
        CopyText(driver.Name, members[i]->GetName(), cNameLength);
    }
    AddRequest(std::move(request));
}

// Takes no lock itself: the caller must hold the mutex over this check and the use of the values
// it has checked.
void VantorManager::CheckLiveRace()
{
    if (m_token.empty())
        throw VantorException("Meeting is not being Broadcast");
    if (!m_deps.meeting->HasMeetingCode())
        throw VantorException("Vantor meeting not created");
    if (m_liveRace == cNone || m_liveRound == cNone)
        throw VantorException("Current live race not set");
}

void VantorManager::QueueConfigureLiveRace()
{
    MutexLock lock(m_mutex);
    CheckLiveRace();
    Meeting& meeting = *m_deps.meeting;
    // Both lap counts are remembered as well as sent. QueueSetLiveRaceResults works from these
    // copies, so its averages match the configuration last queued even if the setting has changed
    // since.
    m_bestNLapCount = m_deps.settings->GetLapCntToAveForBestNLaps();
    m_consecLapCount = meeting.GetCurrentConsecLaps();
    const uint8_t roundType = meeting.GetCurrentRoundType();
    std::vector<::Driver*> drivers;
    meeting.GetDriversOfRace(drivers, m_liveRace);

    auto request = std::make_unique<ConfigureLiveRaceRequest>();
    CopyText(request->Token, m_token.c_str());
    CopyText(request->MeetingCode, meeting.GetMeetingCode());
    RaceConfig& config = request->RaceConfig;
    config.MeetingSegment = SegmentOf(roundType);
    config.RoundNumber = Number(m_liveRound);
    config.RaceNumber = Number(m_liveRace);
    CopyText(config.RaceTitle, meeting.GetRaceNameString(m_liveRace, roundType).c_str(), cRaceTitleLength);
    config.Duration = meeting.GetCurrentRaceLength().GetSeconds();
    config.BestNLapCount = m_bestNLapCount;
    config.ConsecNLapCount = m_consecLapCount;
    config.RaceSlots.SetSize(static_cast<int32_t>(drivers.size()));
    for (size_t i = 0; i < drivers.size(); ++i) {
        RaceSlot& slot = config.RaceSlots[static_cast<int32_t>(i)];
        slot.CarNumber = Number(drivers[i]->GetCarNo());
        slot.ArchiveNumber = drivers[i]->GetMemberNo();
    }
    AddRequest(std::move(request));
}

// Sends the state and clock as they are stored, so a caller must update the members first.
void VantorManager::QueueSetLiveRaceState()
{
    MutexLock lock(m_mutex);
    CheckLiveRace();
    Meeting& meeting = *m_deps.meeting;
    auto request = std::make_unique<SetLiveRaceStateRequest>();
    CopyText(request->Token, m_token.c_str());
    CopyText(request->MeetingCode, meeting.GetMeetingCode());
    request->MeetingSegment = SegmentOf(meeting.GetCurrentRoundType());
    request->RoundNumber = Number(m_liveRound);
    request->RaceNumber = Number(m_liveRace);
    request->RaceState = static_cast<int8_t>(m_liveRaceState);
    request->ClockTime = m_liveClockTime;
    AddRequest(std::move(request));
}

// Takes no mutex; the live events call it before they lock. Without a standings callback the list
// is empty, and the results request then carries no drivers.
std::vector<DriverRaceData> VantorManager::TakeStandings()
{
    std::vector<DriverRaceData> standings;
    if (m_deps.standings)
        m_deps.standings(standings);
    return standings;
}

// The list must be in running order, since an entry's place in it becomes the position. Entries
// without a member number are removed first, from the end so that no unchecked entry shifts.
// Members 12, 0 and 7 thus give 12 position 1 and 7 position 2, with the gap of 7 measured to 12.
void VantorManager::QueueSetLiveRaceResults(bool lapTimes, std::vector<DriverRaceData> standings)
{
    MutexLock lock(m_mutex);
    CheckLiveRace();
    Meeting& meeting = *m_deps.meeting;
    // A transponder booked to nobody is not sent.
    for (size_t i = standings.size(); i-- > 0;)
        if (standings[i].GetMemberNo() == 0)
            standings.erase(standings.begin() + static_cast<std::ptrdiff_t>(i));

    auto request = std::make_unique<SetLiveRaceResultsRequest>();
    CopyText(request->Token, m_token.c_str());
    CopyText(request->MeetingCode, meeting.GetMeetingCode());
    request->MeetingSegment = SegmentOf(meeting.GetCurrentRoundType());
    request->RoundNumber = Number(m_liveRound);
    request->RaceNumber = Number(m_liveRace);
    request->LapTimesAreProvided = lapTimes;
    // Sized only after the removal above, so every record in the request belongs to a driver.
    request->DriverRaceResults.SetSize(static_cast<int32_t>(standings.size()));
    for (size_t i = 0; i < standings.size(); ++i) {
        const DriverRaceData& entry = standings[i];
        DriverLiveRaceResult& result = request->DriverRaceResults[static_cast<int32_t>(i)];
        result.ArchiveNumber = entry.GetMemberNo();
        result.Position = static_cast<int32_t>(i) + 1;
        FillDriverRaceResult(result, entry, m_bestNLapCount, m_consecLapCount, lapTimes,
                             i == 0 ? nullptr : &standings[i - 1]);
        result.DriverState = DriverStateOf(entry.GetState());
        result.LastLapTime = Seconds(entry.GetLastCountedLapTime());
        result.PredictedLaps = entry.GetPredictedResult().GetLaps();
        result.PredictedTime = Seconds(entry.GetPredictedResult().GetTime());
        result.ImprovementState = entry.HasImproved() ? 2 : 1;
    }
    AddRequest(std::move(request));
}

// Fills the figures that live and published results have in common; archive number and position
// are left to the caller. What does not apply keeps the record's initial value: a lap count of 0,
// no driver ahead, or lap times not asked for.
void VantorManager::FillDriverRaceResult(DriverRaceResult& out, const CDetailedResult& result, uint16_t bestN,
                                         uint8_t consecutive, bool lapTimes, const CDetailedResult* ahead)
{
    out.LapCount = result.GetLaps();
    out.ElapsedTime = Seconds(result.GetTime());
    // The average is cut to whole hundredths before conversion, not rounded: 1234.7 is sent as
    // 12.34.
    out.AverageLapTime = Seconds(static_cast<int64_t>(std::trunc(result.GetAverageLap())));
    out.BestLapTime = Seconds(result.GetFastestLap());
    if (bestN != 0)
        out.BestNLapTime = Seconds(result.GetAverageOfFastestLaps(static_cast<uint8_t>(bestN)));
    if (consecutive != 0)
        out.ConsecNLaptime = Seconds(result.GetBestConsecutiveLapsTime(consecutive));
    if (ahead) {
        const RaceGap gap = result.GetGap(*ahead);
        // A gap part of -1 means there is none, so that field is not written; sending it would
        // give -1 laps or -0.01 seconds.
        if (gap.laps != -1)
            out.LapsToCarAhead = gap.laps;
        if (gap.time != -1)
            out.TimeToCarAhead = Seconds(gap.time);
    }
    if (lapTimes) {
        std::vector<uint32_t> times;
        result.GetCountedLapTimes(times);
        out.LapTimes.SetSize(static_cast<int32_t>(times.size()));
        for (size_t i = 0; i < times.size(); ++i)
            out.LapTimes[static_cast<int32_t>(i)] = Seconds(times[i]);
    }
}

// ---- Live race events ---------------------------------------------------------------------------

void VantorManager::LiveRaceSwitched(uint8_t race, uint8_t round)
{
    // The standings are fetched while the argument is evaluated, before the other overload takes
    // the mutex.
    LiveRaceSwitched(race, round, TakeStandings());
}

void VantorManager::LiveRaceSwitched(uint8_t race, uint8_t round, std::vector<DriverRaceData> standings)
{
    DebugLog("VantorManager::LiveRaceSwitched - Begin");
    MutexLock lock(m_mutex);
    // Recorded even without a session, so that a ConnectMeeting later in the race can still
    // configure it.
    m_liveRace = race;
    m_liveRound = round;
    m_liveRaceState = eVantorNotStarted;
    if (!IsConnected()) {
        DebugLog("VantorManager::LiveRaceSwitched - Not Connected");
        return;
    }
    // The order matters: the configuration of the meeting comes before that of the race, and
    // QueueConfigureLiveRace sets the lap counts that the results request then uses. Holding the
    // mutex throughout keeps the live race values the same in all four.
    QueueConfigureMeeting();
    QueueConfigureLiveRace();
    QueueSetLiveRaceState();
    QueueSetLiveRaceResults(false, std::move(standings));
    DebugLog("VantorManager::LiveRaceSwitched - Complete");
}

void VantorManager::LiveRaceStateOrTimeChanged(uint8_t raceDisplayState, uint32_t seconds)
{
    DebugLog("VantorManager::LiveRaceStateOrTimeChanged - Begin");
    MutexLock lock(m_mutex);
    if (!IsConnected()) {
        DebugLog("VantorManager::LiveRaceStateOrTimeChanged - Not Connected");
        return;
    }
    // Once finished, the state stays so until LiveRaceSwitched resets it: a late display update
    // still sends its clock time but cannot put the race back in progress.
    if (m_liveRaceState != eVantorFinished)
        m_liveRaceState = RaceStateOf(raceDisplayState);
    m_liveClockTime = seconds;
    QueueSetLiveRaceState();
    DebugLog("VantorManager::LiveRaceStateOrTimeChanged - Complete");
}

void VantorManager::LiveResultsChanged()
{
    LiveResultsChanged(TakeStandings());
}

void VantorManager::LiveResultsChanged(std::vector<DriverRaceData> standings)
{
    DebugLog("VantorManager::LiveResultsChanged - Begin");
    MutexLock lock(m_mutex);
    if (!IsConnected()) {
        DebugLog("VantorManager::LiveResultsChanged - Not Connected");
        return;
    }
    // Running updates leave out the lap times; LiveRaceFinished sends them.
    QueueSetLiveRaceResults(false, std::move(standings));
    DebugLog("VantorManager::LiveResultsChanged - Done");
}

void VantorManager::LiveRaceFinished()
{
    LiveRaceFinished(TakeStandings());
}

void VantorManager::LiveRaceFinished(std::vector<DriverRaceData> standings)
{
    DebugLog("VantorManager::LiveRaceFinished - Begin");
    MutexLock lock(m_mutex);
    if (!IsConnected()) {
        DebugLog("VantorManager::LiveRaceFinished - Not Connected");
        return;
    }
    // Only stored here, as no state request is queued by this method. The next
    // LiveRaceStateOrTimeChanged sends it.
    m_liveRaceState = eVantorFinished;
    QueueSetLiveRaceResults(true, std::move(standings));
    DebugLog("VantorManager::LiveRaceFinished - Done");
}

// ---- Published results --------------------------------------------------------------------------

void VantorManager::SendRaceResult(const DriverList& drivers, uint8_t overallRound, uint8_t race)
{
    DebugLog("VantorManager::SendRaceResult - Begin");
    MutexLock lock(m_mutex);
    Meeting& meeting = *m_deps.meeting;
    if (m_token.empty())
        throw VantorException("Meeting is not being Broadcast");
    if (!meeting.HasMeetingCode())
        throw VantorException("Vantor meeting not created");
    // Both values are indexes, and cNone marks one that is not set; counted from 1 it would go out
    // as a number that looks real.
    if (overallRound == cNone || race == cNone)
        throw VantorException("Invalid race or round");
    try {
        DebugLog("VantorManager::SendRaceResult - ConfigureMeeting");
        // Queued ahead of the result, so the classes and drivers are sent before results that
        // refer to them. If building the result raises after this, the configuration stays queued.
        QueueConfigureMeeting();
        DebugLog("VantorManager::SendRaceResult - Build request");
        const uint8_t roundType = meeting.GetRoundType(overallRound);
        // The lap counts are read for the round being sent, not taken from the live race's
        // remembered ones, because a published race need not be the live one.
        const uint8_t consecutive = meeting.GetConsecLaps(roundType);
        const uint16_t bestN = m_deps.settings->GetLapCntToAveForBestNLaps();
        // Decides which number goes out as the car number below: the final grid position when this
        // is true, the driver's own car number otherwise.
        const bool afterSort = meeting.IsHeatRoundAfterFinalsSort(roundType);
        const std::vector<::Driver*>& list = drivers.GetDrivers();

        auto request = std::make_unique<SetRaceResultsRequest>();
        CopyText(request->Token, m_token.c_str());
        CopyText(request->MeetingCode, meeting.GetMeetingCode());
        RaceConfig& config = request->RaceConfig;
        config.MeetingSegment = SegmentOf(roundType);
        config.RoundNumber = Number(meeting.GetRoundNo(overallRound));
        config.RaceNumber = Number(race);
        CopyText(config.RaceTitle, meeting.GetRaceNameString(race, roundType).c_str(), cRaceTitleLength);
        config.Duration = meeting.GetRaceLength(race, roundType).GetSeconds();
        config.BestNLapCount = bestN;
        config.ConsecNLapCount = consecutive;
        config.RaceSlots.SetSize(static_cast<int32_t>(list.size()));
        request->DriverRaceResults.SetSize(static_cast<int32_t>(list.size()));
        // Points to the last driver actually filled in, so a null entry does not break the gaps.
        // For a list of A, null and B, the middle record keeps its initial values, and B gets
        // position 3 with the gap measured to A.
        const CDetailedResult* ahead = nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            const ::Driver* driver = list[i];
            if (!driver)
                continue;
            const auto index = static_cast<int32_t>(i);
            config.RaceSlots[index].ArchiveNumber = driver->GetMemberNo();
            config.RaceSlots[index].CarNumber = Number(afterSort ? driver->GetFinalGridPos() : driver->GetCarNo());
            DriverRaceResult& result = request->DriverRaceResults[index];
            result.ArchiveNumber = driver->GetMemberNo();
            result.Position = index + 1;
            const CDetailedResult& own = driver->GetRaceResult(overallRound);
            FillDriverRaceResult(result, own, bestN, consecutive, true, ahead);
            ahead = &own;
        }
        DebugLog("VantorManager::SendRaceResult - AddRequest");
        AddRequest(std::move(request));
        DebugLog("VantorManager::SendRaceResult - Done");
    } catch (KVTException&) {
        // Only traced here; the bare throw passes on the same exception with its original type.
        DebugLog("VantorManager::SendRaceResult - Exception");
        throw;
    }
}

// Checks the session before any rendering is done and puts in the token; the meeting code follows
// from the builder. Type 1 and sub-index 0 are starting values that each Build method replaces.
std::unique_ptr<CreateListingRequest> VantorManager::NewCreateListingRequest()
{
    MutexLock lock(m_mutex);
    if (m_token.empty())
        throw VantorException("Meeting is not being Broadcast");
    if (!m_deps.meeting->HasMeetingCode())
        throw VantorException("Vantor meeting not created");
    auto request = std::make_unique<CreateListingRequest>();
    CopyText(request->Token, m_token.c_str());
    request->ListingType = 1;
    request->OrderSubIndex = 0;
    return request;
}

template <typename Build> void VantorManager::SendListing(Build build)
{
    // The mutex is held for this step and again for the queueing, but not in between, so live
    // events can go on while the listing is rendered.
    std::unique_ptr<CreateListingRequest> request = NewCreateListingRequest();
    VantorListingBuilder builder(*m_deps.meeting, *m_deps.archive, *m_deps.championship);
    build(builder, *request);
    // The configuration goes just before the listing, so a listing that cannot be built queues
    // nothing at all.
    MutexLock lock(m_mutex);
    // Repeats the token and meeting code checks, so a Disconnect during the rendering raises here
    // and the listing is not queued.
    QueueConfigureMeeting();
    AddRequest(std::move(request));
}

void VantorManager::SendRaceListing(const DriverLists& lists, const std::vector<ResultOutputNote>& notes,
                                    uint8_t roundType)
{
    // The lambda captures by reference and has run before SendListing returns, so the lists and
    // notes need to live only as long as this call. The same holds for the other listings below.
    SendListing(
        [&](VantorListingBuilder& b, CreateListingRequest& r) { b.BuildRaceListing(lists, notes, roundType, r); });
}

void VantorManager::SendPracticeOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak)
{
    SendListing([&](VantorListingBuilder& b, CreateListingRequest& r) {
        b.BuildPracticeOverallListing(lists, lastRound, tieBreak, r);
    });
}

void VantorManager::SendQualifyingOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak)
{
    SendListing([&](VantorListingBuilder& b, CreateListingRequest& r) {
        b.BuildQualifyingOverallListing(lists, lastRound, tieBreak, r);
    });
}

// The rules and tie-break texts are read from the meeting when the listing is built, not passed in
// by the caller.
void VantorManager::SendFinalsOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak)
{
    SendListing([&](VantorListingBuilder& b, CreateListingRequest& r) {
        b.BuildFinalsOverallListing(lists, lastRound, tieBreak, r);
    });
}

void VantorManager::SendFinalsResults(const RaceDriverLists& lists)
{
    SendListing([&](VantorListingBuilder& b, CreateListingRequest& r) { b.BuildFinalsResultsListing(lists, r); });
}

void VantorManager::SendChampionship(const std::vector<PrintableChampTable>& tables, bool formulas)
{
    // The rounds to count and the tie-break come from the championship as it stands now, so they
    // should belong to the tables handed in.
    SendListing(
        [&](VantorListingBuilder& b, CreateListingRequest& r) { b.BuildChampionshipListing(tables, formulas, r); });
}

void VantorManager::SendPersonalBests(const std::vector<CPersonalBestResultList>& lists)
{
    SendListing([&](VantorListingBuilder& b, CreateListingRequest& r) { b.BuildPersonalBestsListing(lists, r); });
}

// ---- Inspection ---------------------------------------------------------------------------------

std::string VantorManager::GetToken()
{
    // The copy is made under the mutex, so a login or Disconnect on another thread cannot change
    // the text the caller holds. It is empty when there is no session.
    MutexLock lock(m_mutex);
    return m_token;
}

CalendarDate VantorManager::GetLoginDate()
{
    MutexLock lock(m_mutex);
    return m_loginDate;
}

uint8_t VantorManager::GetLiveRace()
{
    // Each getter locks for itself, so a race and a round read by two calls can come from either
    // side of a LiveRaceSwitched.
    MutexLock lock(m_mutex);
    return m_liveRace;
}

uint8_t VantorManager::GetLiveRound()
{
    MutexLock lock(m_mutex);
    return m_liveRound;
}

uint8_t VantorManager::GetLiveRaceState()
{
    MutexLock lock(m_mutex);
    return m_liveRaceState;
}

uint32_t VantorManager::GetLiveClockTime()
{
    // Holds the seconds of the last LiveRaceStateOrTimeChanged that found a session; calls without
    // one leave it as it was.
    MutexLock lock(m_mutex);
    return m_liveClockTime;
}
