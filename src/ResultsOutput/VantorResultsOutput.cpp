#include "ResultsOutput/VantorResultsOutput.h"

#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "Model/OutputServices.h"
#include "Platform/MessageBoxService.h"
#include "ResultsOutput/VantorManager.h"
#include "Timing/DisplayManager.h"

#include <atomic>

namespace {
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

class VantorBroadcastSink : public IRaceBroadcastSink
{
public:
    explicit VantorBroadcastSink(VantorManager& manager) : m_manager(manager) {}

    void LiveRaceSwitched(uint8_t race, uint8_t round) override
    {
        Guard("LiveRaceSwitched", [&] { m_manager.LiveRaceSwitched(race, round); });
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        // A countdown's seconds are never negative; a stray one goes out as 0.
        const uint32_t clock = seconds < 0 ? 0u : static_cast<uint32_t>(seconds);
        Guard("LiveRaceStateOrTimeChanged", [&] { m_manager.LiveRaceStateOrTimeChanged(state, clock); });
    }
    void LiveResultsChanged() override
    {
        Guard("LiveResultsChanged", [&] { m_manager.LiveResultsChanged(); });
    }
    void LiveRaceFinished() override
    {
        Guard("LiveRaceFinished", [&] { m_manager.LiveRaceFinished(); });
    }

private:
    template <typename Event> static void Guard(const char* name, Event event)
    {
        try {
            event();
        } catch (KVTException& e) {
            DebugLog("VantorManager::%s - %s", name, e.GetMessage().c_str());
        }
    }

    VantorManager& m_manager;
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
    return true;
}

bool VantorResultsOutput::OutputRaceResult(const OutputDestination&, const DriverList& list, uint8_t race,
                                           uint8_t round, uint8_t, bool, bool, const DriverList*)
{
    m_manager.SendRaceResult(list, round, race);
    return true;
}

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
    return std::make_shared<VantorBroadcastSink>(manager);
}
