/*
 * Holds the process-wide slots through which lower layers reach the output and broadcast services.
 * A subsystem passes its implementation to a setter, which moves it into the slot for that
 * interface, and callers fetch it again with the matching getter. The slots are independent of
 * each other, so any one service may be installed or replaced alone.
 */
#include "Model/OutputServices.h"

#include "Platform/ServiceSlot.h"

namespace {
ServiceSlot<IRecordsResultsOutput> g_recordsOutput;
ServiceSlot<IRecordsBroadcast> g_recordsBroadcast;
ServiceSlot<IRaceResultsPublishing> g_racePublishing;
ServiceSlot<ISpectatorDisplay> g_spectatorDisplay;
ServiceSlot<IMeetingBroadcast> g_meetingBroadcast;
} // namespace

void SetRecordsResultsOutput(std::shared_ptr<IRecordsResultsOutput> output)
{
    g_recordsOutput.Set(std::move(output));
}

std::shared_ptr<IRecordsResultsOutput> GetRecordsResultsOutput()
{
    // The caller should keep this pointer in a local and test it once: a second Get could answer
    // differently if another thread has installed or removed the service meanwhile.
    return g_recordsOutput.Get();
}

void SetRecordsBroadcast(std::shared_ptr<IRecordsBroadcast> broadcast)
{
    g_recordsBroadcast.Set(std::move(broadcast));
}

std::shared_ptr<IRecordsBroadcast> GetRecordsBroadcast()
{
    return g_recordsBroadcast.Get();
}

void SetRaceResultsPublishing(std::shared_ptr<IRaceResultsPublishing> publishing)
{
    g_racePublishing.Set(std::move(publishing));
}

std::shared_ptr<IRaceResultsPublishing> GetRaceResultsPublishing()
{
    return g_racePublishing.Get();
}

void SetSpectatorDisplay(std::shared_ptr<ISpectatorDisplay> display)
{
    g_spectatorDisplay.Set(std::move(display));
}

std::shared_ptr<ISpectatorDisplay> GetSpectatorDisplay()
{
    return g_spectatorDisplay.Get();
}

void SetMeetingBroadcast(std::shared_ptr<IMeetingBroadcast> broadcast)
{
    g_meetingBroadcast.Set(std::move(broadcast));
}

std::shared_ptr<IMeetingBroadcast> GetMeetingBroadcast()
{
    return g_meetingBroadcast.Get();
}

namespace {
ServiceSlot<IPracticeResultsOutput> g_practiceOutput;
} // namespace

void SetPracticeResultsOutput(std::shared_ptr<IPracticeResultsOutput> output)
{
    g_practiceOutput.Set(std::move(output));
}

std::shared_ptr<IPracticeResultsOutput> GetPracticeResultsOutput()
{
    return g_practiceOutput.Get();
}
