// The program's results output and the choice of output by destination type.
#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "ResultsOutput/IResultsOutput.h"
#include "ResultsOutput/ResultsOutput.h"

#include <mutex>

namespace {
constexpr uint8_t cPrintingUnsuccessfulCode = 47;

std::mutex g_broadcastMutex;
std::shared_ptr<IResultsOutput> g_broadcastOutput;
std::shared_ptr<IBroadcastConnection> g_broadcastConnection;
} // namespace

ResultsOutput& GetProgramResultsOutput()
{
    static ResultsOutput output(GetMeeting(), GetArchive());
    return output;
}

std::shared_ptr<IResultsOutput> GetResultsOutput(uint8_t outputType)
{
    switch (outputType) {
    case ePrinterOutput:
    case eHtmlFileOutput:
    case eCsvFileOutput:
    case eMemoryOutput:
        // The program's output lives to the end of the program: the reference owns nothing.
        return std::shared_ptr<IResultsOutput>(std::shared_ptr<IResultsOutput>(), &GetProgramResultsOutput());
    case eBroadcastOutput:
        if (auto output = GetBroadcastResultsOutput())
            return output;
        throw KVTException(cPrintingUnsuccessfulCode);
    default:
        throw KVTException(cPrintingUnsuccessfulCode);
    }
}

void SetBroadcastResultsOutput(std::shared_ptr<IResultsOutput> output)
{
    std::lock_guard<std::mutex> lock(g_broadcastMutex);
    g_broadcastOutput = std::move(output);
}

std::shared_ptr<IResultsOutput> GetBroadcastResultsOutput()
{
    std::lock_guard<std::mutex> lock(g_broadcastMutex);
    return g_broadcastOutput;
}

void SetBroadcastConnection(std::shared_ptr<IBroadcastConnection> connection)
{
    std::lock_guard<std::mutex> lock(g_broadcastMutex);
    g_broadcastConnection = std::move(connection);
}

std::shared_ptr<IBroadcastConnection> GetBroadcastConnection()
{
    std::lock_guard<std::mutex> lock(g_broadcastMutex);
    return g_broadcastConnection;
}

bool IsMeetingBroadcast()
{
    auto connection = GetBroadcastConnection();
    return connection && connection->IsConnected();
}
