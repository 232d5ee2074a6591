#pragma once
// The program's one contact with the online results service. It holds the login (token and
// day), creates the meeting on the service, and turns the meeting, the live race events and the
// published results into request records for its own queue (the base class). The login and the
// meeting creation are the two calls made on the caller's thread; they wait for the service.
//
// Threads: the manager reads the meeting and the archive, which belong to the GUI thread, so every
// call but TakeStandings runs there: the GUI connects, disconnects and publishes, and the display
// manager's broadcast sink hands the live race events over to it (MakeVantorBroadcastSink) with
// the standings read on the worker. The request queue's worker only sends. "VantorManager" guards
// the token, the login day and the live fields, and is held by every request build from its checks
// to the queue (the listing senders only while making the request). It is recursive per thread and
// is given back by the caller's own hold around the two blocking calls. It always comes before the
// queue's lock, and after the race timer's and the lap counter's locks, so the manager reads the
// standings and asks whether a race runs before it takes its own mutex.
#include "Debugging/Mutex.h"
#include "Foundation/CalendarDate.h"
#include "ResultsOutput/IResultsOutput.h"
#include "ResultsOutput/VantorRequestQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Timing/DriverRaceData.h"

class Archive;
class CDetailedResult;
class CPersonalBestResultList;
class Championship;
class DriverRaceData;
class Meeting;
class Settings;
struct PrintableChampTable;

// The service's race states.
enum VantorRaceState : uint8_t
{
    eVantorNotStarted = 0,
    eVantorCountingDown = 1,
    eVantorInProgress = 2,
    eVantorFinishing = 3,
    eVantorFinished = 4
};

class VantorManager : public VantorRequestQueue
{
public:
    static constexpr int32_t cConnectTimeoutMs = 15000;
    static constexpr int32_t cSendTimeoutMs = 10000;
    static constexpr int32_t cReceiveTimeoutMs = 30000;
    static constexpr int32_t cLoginAgeLimitDays = 2;
    static constexpr uint8_t cNone = 255;

    // What the manager works with; the program uses the program-wide objects.
    struct Dependencies
    {
        Meeting* meeting = nullptr;
        Archive* archive = nullptr;
        Settings* settings = nullptr;
        Championship* championship = nullptr;
        VantorLibrary library;
        std::function<std::string()> serviceHost;
        // True from the countdown to the end of the finishing state.
        std::function<bool()> isRacing;
        // The running race's cars in standing order.
        std::function<void(std::vector<DriverRaceData>&)> standings;
    };

    explicit VantorManager(const Dependencies& dependencies);
    ~VantorManager() override;

    // The program-wide manager, built on first use from the installed library table and the
    // results-service host; it lives as long as the process.
    static VantorManager& Get();

    // The endpoint from the host; the library is configured again when the host has changed
    // since the last time.
    static std::string MakeEndpoint(const std::string& host);
    void ConfigureEndpoint();

    void ConnectMeeting();
    // True when connected afterwards; a question answered No makes no call.
    bool ConnectIfPossible(bool (*ask)());
    bool ConnectIfPossible(const std::function<bool()>& ask);
    void Disconnect();
    bool IsConnected();

    // The live race events; each only queues. GUI thread. Those without standings read them first.
    void LiveRaceSwitched(uint8_t race, uint8_t round);
    void LiveRaceSwitched(uint8_t race, uint8_t round, std::vector<DriverRaceData> standings);
    void LiveRaceStateOrTimeChanged(uint8_t raceDisplayState, uint32_t seconds);
    void LiveResultsChanged();
    void LiveResultsChanged(std::vector<DriverRaceData> standings);
    void LiveRaceFinished();
    void LiveRaceFinished(std::vector<DriverRaceData> standings);
    // The running race's cars in standing order, from the lap counter's copies: any thread, and
    // never under the manager's mutex (the lap counter's lock comes before it).
    std::vector<DriverRaceData> TakeStandings();

    void SendRaceResult(const DriverList& drivers, uint8_t overallRound, uint8_t race);
    void SendRaceListing(const DriverLists& lists, const std::vector<ResultOutputNote>& notes, uint8_t roundType);
    void SendPracticeOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak);
    void SendQualifyingOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak);
    void SendFinalsOverall(const DriverLists& lists, uint8_t lastRound, bool tieBreak);
    void SendFinalsResults(const RaceDriverLists& lists);
    void SendChampionship(const std::vector<PrintableChampTable>& tables, bool formulas);
    void SendPersonalBests(const std::vector<CPersonalBestResultList>& lists);

    // For tests and the trace.
    std::string GetToken();
    CalendarDate GetLoginDate();
    uint8_t GetLiveRace();
    uint8_t GetLiveRound();
    uint8_t GetLiveRaceState();
    uint32_t GetLiveClockTime();
    const Mutex& GetMutex() const { return m_mutex; }

private:
    void EnsureSession();
    void Authenticate();
    void CreateMeeting();
    void QueueConfigureMeeting();
    void QueueConfigureLiveRace();
    void QueueSetLiveRaceState();
    void QueueSetLiveRaceResults(bool lapTimes, std::vector<DriverRaceData> standings);
    // The three checks of every live request, under the mutex.
    void CheckLiveRace();
    std::unique_ptr<VantorDll::CreateListingRequest> NewCreateListingRequest();
    // Fills the request by the builder (without the mutex) and queues it.
    template <typename Build> void SendListing(Build build);
    void FillDriverRaceResult(VantorDll::DriverRaceResult& out, const CDetailedResult& result, uint16_t bestN,
                              uint8_t consecutive, bool lapTimes, const CDetailedResult* ahead);

    Dependencies m_deps;
    Mutex m_mutex{"VantorManager", true};
    std::string m_token;
    CalendarDate m_loginDate;
    uint8_t m_liveRace = 0;
    uint8_t m_liveRound = 0;
    uint8_t m_liveRaceState = eVantorNotStarted;
    uint32_t m_liveClockTime = 0;
    uint16_t m_bestNLapCount = 0;
    uint8_t m_consecLapCount = 0;
    std::string m_configuredEndpoint;
    bool m_endpointConfigured = false;
};
