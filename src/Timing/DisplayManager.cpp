/*
 * Carries race and practice events from the threads that notice them to the screens, displays,
 * heat board and broadcast. Each Post method packs its event into a request and queues it on one
 * worker, so posters do not wait for drawing. The worker enters through Execute, which takes
 * ownership of the request, and Run passes it to whichever outputs are installed at that moment.
 * The mutex guards the worker pointer, which Shutdown removes; requests posted after that are
 * deleted unrun.
 */
#include "Timing/DisplayManager.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/Mutex.h"
#include "Foundation/KVTException.h"
#include "Timing/DriverRaceData.h"
#include "Timing/HeatBoard.h"

#include <cstring>

namespace {
// Adapts a HeatBoard to the sink interface by plain forwarding. It holds only a reference, so the
// board must outlive each shared pointer to the sink.
class HeatBoardSink : public IHeatBoardSink
{
public:
    explicit HeatBoardSink(HeatBoard& board) : m_board(board) {}
    void ShowRace(uint8_t race, uint8_t round) override { m_board.ShowRace(race, round); }
    void SetClock(int32_t seconds) override { m_board.SetClock(seconds); }
    void UpdateStandings() override { m_board.UpdateStandings(); }

private:
    HeatBoard& m_board;
};
} // namespace

std::shared_ptr<IHeatBoardSink> MakeHeatBoardSink(HeatBoard& board)
{
    return std::make_shared<HeatBoardSink>(board);
}

// Each request names Execute as its entry point and carries its manager, because that function has
// no object of its own.
DisplayManagerRequest::DisplayManagerRequest(DisplayManager& owner, uint8_t requestKind)
    : Fibre(&DisplayManager::Execute), manager(owner), kind(requestKind)
{
    // A start order that is not supplied therefore reads as 255 in every byte.
    std::memset(startOrder, 255, sizeof(startOrder));
}

DisplayManager::DisplayManager()
    : m_pMutex(NewMutex("DisplayManagerMutex", true)),
      m_pFibreThread(std::make_shared<FibreThread>("DisplayManagerFibreThread"))
{
}

DisplayManager::~DisplayManager()
{
    // Shutdown locks the mutex, so it has to run before the mutex is deleted.
    Shutdown();
    DeleteMutex(m_pMutex);
}

DisplayManager& DisplayManager::Get()
{
    // The instance is never deleted, so a thread that still posts while the program exits does not
    // meet a destroyed manager.
    static DisplayManager* const instance = new DisplayManager();
    return *instance;
}

// Takes ownership of the request in every case: it is queued, or deleted when there is no worker
// or the mutex could not be locked. The caller must not touch it afterwards.
void DisplayManager::Post(DisplayManagerRequest* request, FibreThread::ReplacesFunction replaces)
{
    if (request == nullptr)
        return;
    {
        // Held while queuing, so Shutdown never strands a request in a worker it is removing.
        MutexLock lock(*m_pMutex);
        if (lock.IsLocked() && m_pFibreThread) {
            // Whatever PostReplacing hands back has left the queue and belongs to this method;
            // deleting null does nothing.
            delete m_pFibreThread->PostReplacing(request, replaces);
            return;
        }
    }
    delete request;
}

// startOrder may be null; otherwise it must provide as many bytes as the request's own array,
// since that many are copied.
void DisplayManager::PostLiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder,
                                          const LiveRaceParameters& parameters)
{
    auto* request = new DisplayManagerRequest(*this, DisplayManagerRequestType_LiveRaceSwitched);
    request->firstByte = race;
    request->secondByte = round;
    request->parameters = parameters;
    if (startOrder != nullptr)
        std::memcpy(request->startOrder, startOrder, sizeof(request->startOrder));
    Post(request);
}

void DisplayManager::PostRaceStateOrTime(RaceDisplayState state, int32_t seconds)
{
    // The generic fields are shared by all kinds: here firstByte carries the state and value the
    // seconds, and Run has to read them back the same way.
    auto* request = new DisplayManagerRequest(*this, DisplayManagerRequestType_RaceStateOrTime);
    request->firstByte = state;
    request->value = seconds;
    Post(request);
}

// Only the kind is compared, not the car, so a waiting results change can give way to a newer one
// for another car. This keeps a burst of laps from filling the queue with redraws.
void DisplayManager::PostLiveResultsChanged(uint8_t carIndex, uint32_t transponder)
{
    auto* request = new DisplayManagerRequest(*this, DisplayManagerRequestType_LiveResultsChanged);
    request->firstByte = carIndex;
    // The transponder travels through a signed field and Run casts it back without loss:
    // 3000000000 is held as -1294967296 and becomes 3000000000 again.
    request->value = static_cast<int32_t>(transponder);
    // Every item of this queue is a request.
    Post(request, [](const Fibre& queued, const Fibre&) {
        return static_cast<const DisplayManagerRequest&>(queued).kind == DisplayManagerRequestType_LiveResultsChanged;
    });
}

void DisplayManager::PostRaceRefresh()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_RaceRefresh));
}

void DisplayManager::PostRaceFinished()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_RaceFinished));
}

void DisplayManager::PostPracticeStarted()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_PracticeStarted));
}

// Unlike live results, practice laps pass no replacing function, so each passing stays a request
// of its own.
void DisplayManager::PostPracticeLap(uint32_t transponder)
{
    auto* request = new DisplayManagerRequest(*this, DisplayManagerRequestType_PracticeLap);
    request->value = static_cast<int32_t>(transponder);
    Post(request);
}

void DisplayManager::PostPracticeRefresh()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_PracticeRefresh));
}

void DisplayManager::PostPracticeCleared()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_PracticeCleared));
}

void DisplayManager::PostPracticeStopped()
{
    Post(new DisplayManagerRequest(*this, DisplayManagerRequestType_PracticeStopped));
}

void DisplayManager::SetClearStatusTexts(std::function<void()> clear)
{
    // An empty function is stored as null, so Run needs to test only the pointer. Calling an empty
    // std::function would throw an exception that Execute does not catch.
    m_clearStatusTexts.Set(clear ? std::make_shared<std::function<void()>>(std::move(clear)) : nullptr);
}

void DisplayManager::SetPracticeRunningQuery(std::function<bool()> query)
{
    // The query is called on the worker, not on the thread that installs it. With none installed,
    // practice counts as not running.
    m_practiceRunning.Set(query ? std::make_shared<std::function<bool()>>(std::move(query)) : nullptr);
}

void DisplayManager::Execute(Fibre* fibre)
{
    if (!AssertCheck(fibre != nullptr, "pFibre != NULL", __FILE__, __LINE__, ""))
        return;
    auto* item = dynamic_cast<DisplayManagerRequest*>(fibre);
    if (!AssertCheck(item != nullptr, "pRequest != NULL", __FILE__, __LINE__, ""))
        return;
    // From here the request is freed on every way out, including an exception from an output.
    std::unique_ptr<DisplayManagerRequest> request(item);
    try {
        request->manager.Run(*request);
    } catch (KVTException&) {
        // One output's failure drops the rest of this request only; the poster never hears of it.
    }
}

// Each output is fetched just before its call and skipped when none is installed. The order
// matters when one fails: if the race display throws, the heat board and the broadcast do not get
// that event, though the race screen already has it.
void DisplayManager::Run(DisplayManagerRequest& request)
{
    // Both values are decoded for every kind but mean something only where the poster filled those
    // fields.
    const auto state = static_cast<RaceDisplayState>(request.firstByte);
    const auto transponder = static_cast<uint32_t>(request.value);
    switch (request.kind) {
    case DisplayManagerRequestType_LiveRaceSwitched: {
        if (auto clear = m_clearStatusTexts.Get())
            (*clear)();
        if (auto screen = m_raceScreen.Get())
            screen->LiveRaceSwitched(request.firstByte, request.secondByte, request.startOrder);
        auto practiceRunning = m_practiceRunning.Get();
        // While practice runs, the race display stays closed; the race screen, heat board and
        // broadcast still learn of the new race.
        if (!practiceRunning || !(*practiceRunning)()) {
            if (auto display = m_raceDisplay.Get()) {
                // Starting practice closes the race display, so it is opened again before it is
                // told about the race.
                display->OpenConfiguredDisplay();
                display->LiveRaceSwitched(request.firstByte, request.parameters);
            }
        }
        if (auto board = m_heatBoard.Get())
            board->ShowRace(request.firstByte, request.secondByte);
        if (auto broadcast = m_broadcast.Get())
            broadcast->LiveRaceSwitched(request.firstByte, request.secondByte);
        break;
    }
    case DisplayManagerRequestType_RaceStateOrTime:
        if (auto screen = m_raceScreen.Get())
            screen->LiveRaceStateOrTimeChanged(state, request.value);
        if (auto display = m_raceDisplay.Get())
            display->LiveRaceStateOrTimeChanged(state, request.value);
        if (auto board = m_heatBoard.Get())
            board->SetClock(request.value);
        if (auto broadcast = m_broadcast.Get())
            broadcast->LiveRaceStateOrTimeChanged(state, request.value);
        break;
    case DisplayManagerRequestType_LiveResultsChanged:
        if (auto screen = m_raceScreen.Get())
            screen->LiveResultsChanged(request.firstByte, transponder);
        if (auto display = m_raceDisplay.Get())
            display->LiveResultsChanged(request.firstByte, transponder);
        // The heat board and the broadcast are not told which car changed, only that the standings
        // did.
        if (auto board = m_heatBoard.Get())
            board->UpdateStandings();
        if (auto broadcast = m_broadcast.Get())
            broadcast->LiveResultsChanged();
        break;
    case DisplayManagerRequestType_RaceRefresh:
        if (auto screen = m_raceScreen.Get())
            screen->RequestRefresh();
        if (auto display = m_raceDisplay.Get())
            display->Draw();
        break;
    case DisplayManagerRequestType_RaceFinished:
        if (auto screen = m_raceScreen.Get())
            screen->LiveRaceFinished();
        if (auto display = m_raceDisplay.Get())
            display->LiveRaceFinished();
        if (auto broadcast = m_broadcast.Get())
            broadcast->LiveRaceFinished();
        break;
    case DisplayManagerRequestType_PracticeStarted:
        // The race display is closed before the practice display starts, so the two are not open
        // together through this path.
        if (auto display = m_raceDisplay.Get())
            display->Close();
        if (auto display = m_practiceDisplay.Get())
            display->Start();
        break;
    case DisplayManagerRequestType_PracticeLap:
        if (auto screen = m_practiceScreen.Get())
            screen->DriverPassed(transponder);
        if (auto display = m_practiceDisplay.Get())
            display->DriverPassed(transponder);
        break;
    case DisplayManagerRequestType_PracticeRefresh:
        if (auto screen = m_practiceScreen.Get())
            screen->RequestRefresh();
        if (auto display = m_practiceDisplay.Get())
            display->Draw();
        break;
    case DisplayManagerRequestType_PracticeCleared:
        if (auto screen = m_practiceScreen.Get())
            screen->RequestClear();
        if (auto display = m_practiceDisplay.Get())
            display->Clear();
        break;
    case DisplayManagerRequestType_PracticeStopped:
        if (auto display = m_practiceDisplay.Get())
            display->Stop();
        break;
    // Reached only by a kind without a case above; the request is reported and then dropped.
    default:
        AssertCheck(false, "false", __FILE__, __LINE__, "");
        break;
    }
}

// Returns a shared reference, so callers can wait on the worker without holding the mutex, which
// would block every Post, and the worker stays alive if Shutdown runs meanwhile.
std::shared_ptr<FibreThread> DisplayManager::GetWorker()
{
    MutexLock lock(*m_pMutex);
    return lock.IsLocked() ? m_pFibreThread : nullptr;
}

void DisplayManager::Shutdown()
{
    std::shared_ptr<FibreThread> worker;
    {
        MutexLock lock(*m_pMutex);
        if (!lock.IsLocked())
            return;
        // Moving the pointer out leaves the member null, so later posts delete their requests and
        // a second Shutdown finds nothing to do.
        worker = std::move(m_pFibreThread);
    }
    if (!worker)
        return;
    // The queue does not own what it drops: delete the requests that will never run.
    std::deque<Fibre*>& queue = worker->LockQueue();
    for (Fibre* fibre : queue)
        delete fibre;
    // Emptied before the queue is unlocked, so the worker cannot pick up a pointer that was just
    // deleted.
    queue.clear();
    worker->UnlockQueue();
}

// Without a worker nothing can be pending, so the answer is true at once.
bool DisplayManager::WaitUntilIdle(uint32_t timeoutMs)
{
    auto worker = GetWorker();
    return !worker || worker->WaitUntilIdle(timeoutMs);
}

uint32_t DisplayManager::GetThreadId()
{
    auto worker = GetWorker();
    // Zero stands for no worker, as it does after Shutdown.
    return worker ? worker->GetThreadId() : 0;
}

size_t DisplayManager::GetQueueSize()
{
    auto worker = GetWorker();
    return worker ? worker->GetQueueSize() : 0;
}

void OnRaceLapOccurred(const DriverRaceData& entry)
{
    // Only the car index and the transponder are taken, so the entry need not outlive this call.
    DisplayManager::Get().PostLiveResultsChanged(entry.GetCarIndex(), entry.GetTransponder());
}

void OnPracticeLapOccurred(uint32_t transponder)
{
    DisplayManager::Get().PostPracticeLap(transponder);
}
