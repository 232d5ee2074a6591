#include "Model/OutputServices.h"

#include <mutex>

namespace {
std::mutex g_servicesMutex;
std::shared_ptr<IRecordsResultsOutput> g_recordsOutput;
std::shared_ptr<IRecordsBroadcast> g_recordsBroadcast;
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
