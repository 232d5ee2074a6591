/*
 * Wraps each typed request in an entry tagged with its kind, lets one worker hand it to the
 * matching library function, and frees both afterwards. The AddRequest overloads set the kind from
 * the request's static type, and the later casts back from the base type rely on that pairing.
 * Add, EmptyQueue and GetPendingRequests touch the waiting list only between LockQueue and
 * UnlockQueue. An entry's destructor does not free its request, so code that drops a waiting entry
 * must delete both.
 */
#include "ResultsOutput/VantorRequestQueue.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"

#include <cstring>

using namespace VantorDll;

namespace {
// Indexed by VantorRequestKind, so the names must stay in the enum's order. A new kind needs a
// name here and a higher cKindCount, which ExecuteRequest checks before it indexes.
const char* const cOperationNames[] = {"ConfigureMeeting",   "ConfigureLiveRace", "SetLiveRaceState",
                                       "SetLiveRaceResults", "SetRaceResults",    "CreateListing"};
constexpr uint8_t cKindCount = 6;

// The race a live request is for: meeting code, segment, round and race.
struct LiveRaceKey
{
    // Borrowed from the request, not copied: a key is usable only while its request lives. Add
    // deletes a waiting request only after its key has been compared.
    const char* meetingCode;
    int8_t segment;
    int32_t round;
    int32_t race;

    bool operator==(const LiveRaceKey& other) const
    {
        return std::strcmp(meetingCode, other.meetingCode) == 0 && segment == other.segment && round == other.round &&
               race == other.race;
    }
};

// Treats every kind other than the live state as live results, so it may be called for those two
// kinds only; another kind would be cast to the wrong record.
LiveRaceKey KeyOf(uint8_t kind, const Request& request)
{
    if (kind == eVantorSetLiveRaceState) {
        const auto& state = static_cast<const SetLiveRaceStateRequest&>(request);
        return {state.MeetingCode, state.MeetingSegment, state.RoundNumber, state.RaceNumber};
    }
    const auto& results = static_cast<const SetLiveRaceResultsRequest&>(request);
    return {results.MeetingCode, results.MeetingSegment, results.RoundNumber, results.RaceNumber};
}
} // namespace

VantorRequestQueueEntry::VantorRequestQueueEntry(VantorRequestQueue* queue, uint8_t kind, Request* request)
    : Fibre(nullptr), queue(queue), kind(kind), request(request)
{
}

VantorRequestQueue::VantorRequestQueue(const VantorLibrary& library)
    : m_library(library), m_worker(std::make_unique<FibreThread>("VantorRequestQueue"))
{
}

// The worker is ended here, while the library table and the last accepted configuration still
// exist, because a request being sent may still use both.
VantorRequestQueue::~VantorRequestQueue()
{
    EmptyQueue();
    m_worker.reset();
}

void VantorRequestQueue::AddRequest(std::unique_ptr<ConfigureMeetingRequest> request)
{
    Add(eVantorConfigureMeeting, std::move(request));
}

void VantorRequestQueue::AddRequest(std::unique_ptr<ConfigureLiveRaceRequest> request)
{
    Add(eVantorConfigureLiveRace, std::move(request));
}

void VantorRequestQueue::AddRequest(std::unique_ptr<SetLiveRaceStateRequest> request)
{
    Add(eVantorSetLiveRaceState, std::move(request));
}

void VantorRequestQueue::AddRequest(std::unique_ptr<SetLiveRaceResultsRequest> request)
{
    Add(eVantorSetLiveRaceResults, std::move(request));
}

void VantorRequestQueue::AddRequest(std::unique_ptr<SetRaceResultsRequest> request)
{
    Add(eVantorSetRaceResults, std::move(request));
}

void VantorRequestQueue::AddRequest(std::unique_ptr<CreateListingRequest> request)
{
    Add(eVantorCreateListing, std::move(request));
}

// The pruning, the limit and the hand-over happen under one hold of the queue lock, so two
// producers cannot both pass the limit.
void VantorRequestQueue::Add(uint8_t kind, std::unique_ptr<Request> request)
{
    // The entry gets a plain pointer while the request stays with its unique_ptr. If the limit
    // below raises the exception, both are freed on the way out.
    auto entry = std::make_unique<VantorRequestQueueEntry>(this, kind, request.get());
    entry->pfExecuteFibre = ExecuteEntry;
    std::deque<Fibre*>& queue = m_worker->LockQueue();
    if (kind == eVantorSetLiveRaceState || kind == eVantorSetLiveRaceResults) {
        const LiveRaceKey key = KeyOf(kind, *request);
        // Walks from the newest entry to the oldest. erase returns the position after the removed
        // entry, so the decrement at the top of the next pass lands on the neighbour not yet
        // visited. State and results never replace each other, as the kinds must match too.
        for (auto it = queue.end(); it != queue.begin();) {
            --it;
            auto* waiting = dynamic_cast<VantorRequestQueueEntry*>(*it);
            if (!waiting || waiting->kind != kind || !waiting->request || !(KeyOf(kind, *waiting->request) == key))
                continue;
            DebugLog("VantorRequestQueue::AddRequest - Removed %s from queue, as new request is for the same race",
                     kind == eVantorSetLiveRaceState ? "SetLiveRaceStateRequest" : "SetLiveRaceResultsRequest");
            delete waiting->request;
            delete waiting;
            it = queue.erase(it);
        }
    }
    // Checked after the pruning, so a replacement fits even into a full queue: with 400 waiting,
    // one of them for the same race, 399 remain and the new one is added. With no match the size
    // is still 400 and the request is refused. The lock is given back by hand before the throw.
    if (queue.size() >= cMaxPending) {
        m_worker->UnlockQueue();
        throw VantorException("Vantor upload queue full");
    }
    // From here the queue holds both objects, and the worker or EmptyQueue deletes them.
    m_worker->Post(entry.release());
    request.release();
    m_worker->UnlockQueue();
}

void VantorRequestQueue::EmptyQueue()
{
    std::deque<Fibre*>& queue = m_worker->LockQueue();
    for (Fibre* fibre : queue) {
        auto* entry = dynamic_cast<VantorRequestQueueEntry*>(fibre);
        if (!KVT_ASSERT(entry != nullptr && entry->request != nullptr))
            continue;
        delete entry->request;
        delete entry;
    }
    queue.clear();
    m_worker->UnlockQueue();
}

void VantorRequestQueue::StopQueue()
{
    EmptyQueue();
    m_worker->Stop();
}

int VantorRequestQueue::GetPendingCount()
{
    return static_cast<int>(m_worker->GetQueueSize());
}

// The pointers stay owned by the queue and the lock is released before they are returned. One
// becomes invalid as soon as its request is sent, replaced or emptied out, so use the result only
// while none of that can happen.
std::vector<const Request*> VantorRequestQueue::GetPendingRequests()
{
    std::vector<const Request*> requests;
    std::deque<Fibre*>& queue = m_worker->LockQueue();
    for (Fibre* fibre : queue)
        if (auto* entry = dynamic_cast<VantorRequestQueueEntry*>(fibre))
            requests.push_back(entry->request);
    m_worker->UnlockQueue();
    return requests;
}

// Static because the fibre calls it through a plain function pointer; the entry's own queue
// pointer leads back to the object.
void VantorRequestQueue::ExecuteEntry(Fibre* fibre)
{
    auto* entry = dynamic_cast<VantorRequestQueueEntry*>(fibre);
    if (!KVT_ASSERT(entry != nullptr && entry->queue != nullptr))
        return;
    entry->queue->ExecuteRequest(entry);
}

void VantorRequestQueue::ExecuteRequest(VantorRequestQueueEntry* entry)
{
    if (KVT_ASSERT(entry->kind < cKindCount && entry->request != nullptr)) {
        const char* name = cOperationNames[entry->kind];
        DebugLog("VantorRequestQueue::ExecuteRequest - %s - Begin", name);
        // Null for every other kind, so below it also serves as the test for a meeting
        // configuration.
        const auto* configuration = entry->kind == eVantorConfigureMeeting
                                        ? static_cast<const ConfigureMeetingRequest*>(entry->request)
                                        : nullptr;
        // The token is part of the comparison, so an unchanged meeting is still sent again after a
        // login that brought a new token.
        if (configuration && SameConfiguration(*configuration, m_lastAcceptedConfiguration)) {
            DebugLog("VantorRequestQueue::ExecuteRequest - ConfigureMeeting - Skipping as same as last successful "
                     "request");
        } else {
            Response response;
            Send(entry->kind, *entry->request, response);
            // Only a success is remembered. A configuration that failed is therefore not skipped
            // when the same one is queued again.
            if (response.Code == Success) {
                if (configuration)
                    m_lastAcceptedConfiguration = *configuration;
            } else {
                DebugLog("VantorRequestQueue::ExecuteRequest - %s - ERROR - %s", name, response.Detail);
            }
        }
        DebugLog("VantorRequestQueue::ExecuteRequest - %s - Done", name);
    }
    // Reached after a send, a skip, a failure and a failed check alike, so an entry is never
    // retried; a null request is harmless to delete.
    delete entry->request;
    delete entry;
}

void VantorRequestQueue::Send(uint8_t kind, const Request& request, Response& response)
{
    // A function absent from the library table becomes a failed response, which ExecuteRequest
    // traces like a failure reported by the service.
    auto call = [&](auto function, const auto& record) {
        if (function)
            function(&record, &response);
        else
            SetVantorCallFailed(response, "Results broadcast library not available");
    };
    switch (kind) {
    case eVantorConfigureMeeting:
        call(m_library.ConfigureMeeting, static_cast<const ConfigureMeetingRequest&>(request));
        break;
    case eVantorConfigureLiveRace:
        call(m_library.ConfigureLiveRace, static_cast<const ConfigureLiveRaceRequest&>(request));
        break;
    case eVantorSetLiveRaceState:
        call(m_library.SetLiveRaceState, static_cast<const SetLiveRaceStateRequest&>(request));
        break;
    case eVantorSetLiveRaceResults:
        call(m_library.SetLiveRaceResults, static_cast<const SetLiveRaceResultsRequest&>(request));
        break;
    case eVantorSetRaceResults:
        call(m_library.SetRaceResults, static_cast<const SetRaceResultsRequest&>(request));
        break;
    // Stands for eVantorCreateListing, as ExecuteRequest lets no kind above it through.
    default:
        call(m_library.CreateListing, static_cast<const CreateListingRequest&>(request));
        break;
    }
}

// List order counts: the same two drivers in swapped places make the configurations different, and
// the request is sent again.
bool SameConfiguration(const ConfigureMeetingRequest& a, const ConfigureMeetingRequest& b)
{
    if (std::strcmp(a.Token, b.Token) != 0 || std::strcmp(a.MeetingCode, b.MeetingCode) != 0 ||
        std::strcmp(a.MeetingTitle, b.MeetingTitle) != 0 || std::strcmp(a.MeetingDate, b.MeetingDate) != 0)
        return false;
    // Equal sizes must be established first, since the loops below use the index of one list for
    // both.
    if (a.MeetingSegments.GetSize() != b.MeetingSegments.GetSize() ||
        a.CarClasses.GetSize() != b.CarClasses.GetSize() || a.Drivers.GetSize() != b.Drivers.GetSize())
        return false;
    for (int32_t i = 0; i < a.MeetingSegments.GetSize(); ++i) {
        const MeetingSegment& x = a.MeetingSegments[i];
        const MeetingSegment& y = b.MeetingSegments[i];
        if (x.SegmentType != y.SegmentType || x.PlannedRoundCount != y.PlannedRoundCount ||
            x.PlannedRaceCount != y.PlannedRaceCount)
            return false;
    }
    for (int32_t i = 0; i < a.CarClasses.GetSize(); ++i)
        if (a.CarClasses[i].ClassNumber != b.CarClasses[i].ClassNumber ||
            std::strcmp(a.CarClasses[i].Name, b.CarClasses[i].Name) != 0)
            return false;
    for (int32_t i = 0; i < a.Drivers.GetSize(); ++i)
        if (a.Drivers[i].ArchiveNumber != b.Drivers[i].ArchiveNumber ||
            a.Drivers[i].ClassNumber != b.Drivers[i].ClassNumber ||
            std::strcmp(a.Drivers[i].Name, b.Drivers[i].Name) != 0)
            return false;
    return true;
}
