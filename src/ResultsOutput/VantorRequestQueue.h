#pragma once
// Carries the broadcast requests from the threads that build them to the client library: one
// named worker sends them one at a time in the order they were added, each through the export of
// its kind, and drops a request whose call fails after tracing the failure. At most 400 wait; a
// new live-state or live-results request replaces the waiting one of the same race; a meeting
// configuration equal to the last one the service accepted is not sent again.
//
// Threads: producers (the GUI thread, the display manager's worker, the end-of-race processing)
// add from any thread, usually holding the broadcast manager's mutex, which always comes before
// the worker's queue lock ("VantorRequestQueueMutex"); the worker never takes the manager's
// mutex. The last accepted configuration is touched only by the worker. The count and EmptyQueue
// are for the GUI thread's progress dialog and close query.
#include "Foundation/Fibre.h"
#include "ResultsOutput/VantorLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

class VantorRequestQueue;

enum VantorRequestKind : uint8_t
{
    eVantorConfigureMeeting = 0,
    eVantorConfigureLiveRace = 1,
    eVantorSetLiveRaceState = 2,
    eVantorSetLiveRaceResults = 3,
    eVantorSetRaceResults = 4,
    eVantorCreateListing = 5
};

// One waiting request. The entry does not own its request: whoever deletes an entry deletes its
// request first.
class VantorRequestQueueEntry : public Fibre
{
public:
    VantorRequestQueueEntry(VantorRequestQueue* queue, uint8_t kind, VantorDll::Request* request);

    VantorRequestQueue* queue;
    uint8_t kind;
    VantorDll::Request* request;
};

class VantorRequestQueue
{
public:
    static constexpr size_t cMaxPending = 400;

    explicit VantorRequestQueue(const VantorLibrary& library);
    // Drops what still waits, then stops the worker after the request it is sending.
    virtual ~VantorRequestQueue();
    VantorRequestQueue(const VantorRequestQueue&) = delete;
    VantorRequestQueue& operator=(const VantorRequestQueue&) = delete;

    // Each takes the request over. A full queue raises VantorException "Vantor upload queue
    // full"; the request is then deleted and nothing waiting is touched.
    void AddRequest(std::unique_ptr<VantorDll::ConfigureMeetingRequest> request);
    void AddRequest(std::unique_ptr<VantorDll::ConfigureLiveRaceRequest> request);
    void AddRequest(std::unique_ptr<VantorDll::SetLiveRaceStateRequest> request);
    void AddRequest(std::unique_ptr<VantorDll::SetLiveRaceResultsRequest> request);
    void AddRequest(std::unique_ptr<VantorDll::SetRaceResultsRequest> request);
    void AddRequest(std::unique_ptr<VantorDll::CreateListingRequest> request);

    // Drops every waiting request; the one being sent goes on.
    void EmptyQueue();
    // At close: drops what waits and ends the worker after the request it is sending. Requests
    // added later are kept, never sent.
    void StopQueue();
    // Requests not yet taken by the worker.
    int GetPendingCount();
    // The waiting requests in sending order, for inspection only.
    std::vector<const VantorDll::Request*> GetPendingRequests();
    // For tests: true once nothing waits and nothing is being sent.
    bool WaitUntilIdle(uint32_t timeoutMs) { return m_worker->WaitUntilIdle(timeoutMs); }

    const VantorLibrary& GetLibrary() const { return m_library; }

private:
    void Add(uint8_t kind, std::unique_ptr<VantorDll::Request> request);
    static void ExecuteEntry(Fibre* fibre);
    void ExecuteRequest(VantorRequestQueueEntry* entry);
    // The kind's export, or a failed result when the table has none.
    void Send(uint8_t kind, const VantorDll::Request& request, VantorDll::Response& response);

    VantorLibrary m_library;
    VantorDll::ConfigureMeetingRequest m_lastAcceptedConfiguration;
    std::unique_ptr<FibreThread> m_worker;
};

// Field by field, as the service would see them.
bool SameConfiguration(const VantorDll::ConfigureMeetingRequest& a, const VantorDll::ConfigureMeetingRequest& b);
