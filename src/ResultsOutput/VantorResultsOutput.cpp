/*
 * Connects the program's output, connection and race-start interfaces to the manager, and carries
 * live race events from the display worker to the GUI thread. InstallVantorBroadcast registers the
 * adapters, which forward their calls directly on the caller's thread. The sink instead takes the
 * standings first, then posts a closure that calls the manager later. Its mutex keeps the events
 * in order and guards the batch of results changes that is still open. The adapters, the sink and
 * its closures refer to the manager without owning it, so it must outlive them.
 */
#include "ResultsOutput/VantorResultsOutput.h"

#include "Debugging/DebugLog.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Model/OutputServices.h"
#include "Platform/MessageBoxService.h"
#include "ResultsOutput/VantorManager.h"
#include "Timing/DisplayManager.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {
// Set by a No in AskBroadcastMeeting and cleared only by the test reset, so the answer holds for
// the rest of the run.
std::atomic<bool> g_broadcastDeclined{false};

// The manager as the seams below the results output see it.
class VantorBroadcastServices : public IBroadcastConnection, public IRecordsBroadcast, public IMeetingBroadcast
{
public:
    explicit VantorBroadcastServices(VantorManager& manager) : m_manager(manager) {}

    bool IsConnected() override { return m_manager.IsConnected(); }
    void ConnectMeeting() override { m_manager.ConnectMeeting(); }
    void Disconnect() override { m_manager.Disconnect(); }
    void SendChampionship(const std::vector<PrintableChampTable>& tables, bool formulas) override
    {
        m_manager.SendChampionship(tables, formulas);
    }
    void SendPersonalBests(const std::vector<CPersonalBestResultList>& lists) override
    {
        m_manager.SendPersonalBests(lists);
    }

private:
    VantorManager& m_manager;
};

// The race start's connection: asks once per run and never raises, so a failed connection does
// not stop the race; the failure is traced and shown in the status line.
class VantorRaceStartBroadcast : public IRaceStartBroadcast
{
public:
    explicit VantorRaceStartBroadcast(VantorManager& manager) : m_manager(manager) {}

    bool IsConnected() override { return m_manager.IsConnected(); }
    void ConnectIfPossible() override
    {
        try {
            // The returned bool is ignored on purpose: the race starts whether or not a connection
            // was made.
            m_manager.ConnectIfPossible(AskBroadcastMeeting);
        } catch (KVTException& e) {
            const std::string text = e.GetMessage();
            DebugLog("VantorManager::ConnectIfPossible - %s", text.c_str());
            StatusMessageHook::Post(text);
        }
    }

private:
    VantorManager& m_manager;
};

// The display manager's worker reads the standings (the lap counter's copies) and hands each event
// to the GUI thread, where the manager reads the meeting; the worker never waits for it. Results
// changes that follow one another while none of them has run are sent once, with the latest
// standings: a slow GUI thread then costs one request, not one a passing.
class VantorBroadcastSink : public IRaceBroadcastSink
{
public:
    VantorBroadcastSink(VantorManager& manager, BroadcastPoster toGui) : m_manager(manager), m_toGui(std::move(toGui))
    {
    }

    void LiveRaceSwitched(uint8_t race, uint8_t round) override
    {
        // Read before m_lock is taken, so the lap counter's lock is never requested under it. The
        // shared pointer keeps the closure copyable and cheap to copy; the standings are moved out
        // when the event runs.
        auto standings = std::make_shared<std::vector<DriverRaceData>>(m_manager.TakeStandings());
        Post("LiveRaceSwitched", [race, round, standings](VantorManager& manager) {
            manager.LiveRaceSwitched(race, round, std::move(*standings));
        });
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        // A countdown's seconds are never negative; a stray one goes out as 0.
        const uint32_t clock = seconds < 0 ? 0u : static_cast<uint32_t>(seconds);
        Post("LiveRaceStateOrTimeChanged",
             [state, clock](VantorManager& manager) { manager.LiveRaceStateOrTimeChanged(state, clock); });
    }
    void LiveResultsChanged() override
    {
        std::vector<DriverRaceData> standings = m_manager.TakeStandings();
        std::lock_guard<std::mutex> lock(m_lock);
        // Example: the first passing posts an event, and two more arrive before the GUI thread
        // runs it. Each overwrites the standings in the open batch and returns, so one request
        // goes out with the third set. Once taken is set, the next change starts a new batch and
        // posts again.
        if (m_openResults) {
            std::lock_guard<std::mutex> batch(m_openResults->lock);
            if (!m_openResults->taken) {
                m_openResults->standings = std::move(standings);
                return;
            }
        }
        auto results = std::make_shared<PendingResults>();
        results->standings = std::move(standings);
        m_openResults = results;
        PostLocked("LiveResultsChanged", [results](VantorManager& manager) {
            std::vector<DriverRaceData> latest;
            {
                // Setting taken and moving the standings out under one lock means a change either
                // gets into this batch or sees it closed, and is not lost between the two. The
                // lock is released before the manager is called, so the worker does not wait for
                // the request to be built.
                std::lock_guard<std::mutex> batch(results->lock);
                results->taken = true;
                latest = std::move(results->standings);
            }
            manager.LiveResultsChanged(std::move(latest));
        });
    }
    void LiveRaceFinished() override
    {
        auto standings = std::make_shared<std::vector<DriverRaceData>>(m_manager.TakeStandings());
        Post("LiveRaceFinished",
             [standings](VantorManager& manager) { manager.LiveRaceFinished(std::move(*standings)); });
    }

private:
    // Shared by the sink and the posted closure, so it survives whichever lets go first. Where
    // both locks are needed, m_lock is taken before this one; the closure itself takes only this
    // one.
    struct PendingResults
    {
        std::mutex lock;
        std::vector<DriverRaceData> standings;
        bool taken = false;
    };

    template <typename Event> void Post(const char* name, Event event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Any other event ends the run of results changes: a later one must not go out before it.
        m_openResults.reset();
        PostLocked(name, std::move(event));
    }
    // Posted under m_lock, so the events reach the GUI thread in the order the worker reported them.
    template <typename Event> void PostLocked(const char* name, Event event)
    {
        // The closure captures the manager rather than the sink, so an event still waiting can run
        // after the sink is gone.
        VantorManager* manager = &m_manager;
        // The poster is called with m_lock held and the mutex is not recursive, so neither the
        // poster nor work it runs at once may call back into the sink.
        m_toGui([manager, name, event = std::move(event)]() mutable {
            try {
                // A KVTException ends here with a trace and costs only this event; it does not
                // travel on into the GUI thread's own loop.
                event(*manager);
            } catch (KVTException& e) {
                DebugLog("VantorManager::%s - %s", name, e.GetMessage().c_str());
            }
        });
    }

    VantorManager& m_manager;
    BroadcastPoster m_toGui;
    std::mutex m_lock;
    std::shared_ptr<PendingResults> m_openResults;
};
} // namespace

void VantorResultsOutput::OutputRaceListing(const OutputDestination&, const DriverLists& lists,
                                            const std::vector<ResultOutputNote>& notes, uint8_t roundType)
{
    m_manager.SendRaceListing(lists, notes, roundType);
}

void VantorResultsOutput::OutputPracticeOverall(const OutputDestination&, const DriverLists& lists, uint8_t lastRound,
                                                bool tieBreak)
{
    m_manager.SendPracticeOverall(lists, lastRound, tieBreak);
}

void VantorResultsOutput::OutputQualifyingOverall(const OutputDestination&, const DriverLists& lists, uint8_t lastRound,
                                                  bool tieBreak)
{
    m_manager.SendQualifyingOverall(lists, lastRound, tieBreak);
}

void VantorResultsOutput::OutputFinalsOverall(const OutputDestination&, const DriverLists& lists, uint8_t lastRound,
                                              bool tieBreak)
{
    m_manager.SendFinalsOverall(lists, lastRound, tieBreak);
}

bool VantorResultsOutput::OutputFinalsResults(const OutputDestination&, const RaceDriverLists& lists)
{
    m_manager.SendFinalsResults(lists);
    // True means the manager took the results without raising an exception, not that the service
    // accepted them; the sending happens later on the queue's worker.
    return true;
}

bool VantorResultsOutput::OutputRaceResult(const OutputDestination&, const DriverList& list, uint8_t race,
                                           uint8_t round, uint8_t, bool, bool, const DriverList*)
{
    // The manager expects the round before the race, the reverse of this method's parameters. Both
    // are uint8_t, so the compiler would not notice a mix-up.
    m_manager.SendRaceResult(list, round, race);
    return true;
}

// Null clears all five registrations, which has to happen before the manager they refer to is
// destroyed. The connection, records and meeting interfaces share one object.
void InstallVantorBroadcast(VantorManager* manager)
{
    if (!manager) {
        SetBroadcastResultsOutput(nullptr);
        SetBroadcastConnection(nullptr);
        SetRecordsBroadcast(nullptr);
        SetMeetingBroadcast(nullptr);
        SetRaceStartBroadcast(nullptr);
        return;
    }
    SetBroadcastResultsOutput(std::make_shared<VantorResultsOutput>(*manager));
    auto services = std::make_shared<VantorBroadcastServices>(*manager);
    SetBroadcastConnection(services);
    SetRecordsBroadcast(services);
    SetMeetingBroadcast(services);
    SetRaceStartBroadcast(std::make_shared<VantorRaceStartBroadcast>(*manager));
}

// Only a No is remembered. After a Yes the question can appear again at a later call, for example
// when the connection attempt failed.
bool AskBroadcastMeeting()
{
    if (g_broadcastDeclined)
        return false;
    MessageBoxRequest request{"Broadcast the Meeting to Vantor?", "Broadcast?", MessageBoxIcon::Question,
                              MessageBoxButtons::YesNo, IDYES};
    const bool yes = ShowMessageBox(request) == IDYES;
    if (!yes)
        g_broadcastDeclined = true;
    return yes;
}

void ResetAskBroadcastMeetingForTesting()
{
    g_broadcastDeclined = false;
}

std::shared_ptr<IRaceBroadcastSink> MakeVantorBroadcastSink(VantorManager& manager)
{
    return MakeVantorBroadcastSink(manager, [](std::function<void()> work) {
        // Looked up for each event, not when the sink is made. With no GUI thread the work runs at
        // once on the reporting thread.
        if (VisualThread* gui = pVisualThread)
            gui->Post(std::move(work));
        else
            work();
    });
}

// Takes the poster from the caller. It must run the work in the order given, since the sink's
// ordering depends on it.
std::shared_ptr<IRaceBroadcastSink> MakeVantorBroadcastSink(VantorManager& manager, BroadcastPoster toGui)
{
    return std::make_shared<VantorBroadcastSink>(manager, std::move(toGui));
}
