#include "Model/OutputServices.h"

#include <mutex>

namespace {
std::mutex g_servicesMutex;
std::shared_ptr<IRecordsResultsOutput> g_recordsOutput;
std::shared_ptr<IRecordsBroadcast> g_recordsBroadcast;
std::shared_ptr<IRaceResultsPublishing> g_racePublishing;
std::shared_ptr<IMeetingBroadcast> g_meetingBroadcast;
}

void SetRecordsResultsOutput(std::shared_ptr<IRecordsResultsOutput> output)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_recordsOutput = std::move(output);
}

std::shared_ptr<IRecordsResultsOutput> GetRecordsResultsOutput()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    return g_recordsOutput;
}

void SetRecordsBroadcast(std::shared_ptr<IRecordsBroadcast> broadcast)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_recordsBroadcast = std::move(broadcast);
}

std::shared_ptr<IRecordsBroadcast> GetRecordsBroadcast()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    return g_recordsBroadcast;
}

void SetRaceResultsPublishing(std::shared_ptr<IRaceResultsPublishing> publishing)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_racePublishing = std::move(publishing);
}

std::shared_ptr<IRaceResultsPublishing> GetRaceResultsPublishing()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    return g_racePublishing;
}

namespace {
std::shared_ptr<ISpectatorDisplay> g_spectatorDisplay;
}

void SetSpectatorDisplay(std::shared_ptr<ISpectatorDisplay> display)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_spectatorDisplay = std::move(display);
}

std::shared_ptr<ISpectatorDisplay> GetSpectatorDisplay()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    return g_spectatorDisplay;
}

void SetMeetingBroadcast(std::shared_ptr<IMeetingBroadcast> broadcast)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_meetingBroadcast = std::move(broadcast);
}

std::shared_ptr<IMeetingBroadcast> GetMeetingBroadcast()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    return g_meetingBroadcast;
}
