// The program's results output and the choice of output by destination type.
#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Platform/ServiceSlot.h"
#include "ResultsOutput/IResultsOutput.h"
#include "ResultsOutput/ResultsOutput.h"

namespace {
constexpr uint8_t cPrintingUnsuccessfulCode = 47;

ServiceSlot<IResultsOutput> g_broadcastOutput;
ServiceSlot<IBroadcastConnection> g_broadcastConnection;
} // namespace

ResultsOutput& GetProgramResultsOutput()
{
    // Built on the first call, so the meeting and the archive are fetched then and not during
    // static initialisation; later calls return the same object.
    static ResultsOutput output(GetMeeting(), GetArchive());
    return output;
}

// Never returns null: a broadcast request with no output set throws code 47, as an unknown type
// does. The four local types share one object, which selects the writer itself from each job's
// destination.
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
        // The reference tested is the one returned, so clearing the slot in between cannot turn
        // the answer into null.
        if (auto output = GetBroadcastResultsOutput())
            return output;
        throw KVTException(cPrintingUnsuccessfulCode);
    default:
        throw KVTException(cPrintingUnsuccessfulCode);
    }
}

void SetBroadcastResultsOutput(std::shared_ptr<IResultsOutput> output)
{
    g_broadcastOutput.Set(std::move(output));
}

std::shared_ptr<IResultsOutput> GetBroadcastResultsOutput()
{
    return g_broadcastOutput.Get();
}

void SetBroadcastConnection(std::shared_ptr<IBroadcastConnection> connection)
{
    g_broadcastConnection.Set(std::move(connection));
}

std::shared_ptr<IBroadcastConnection> GetBroadcastConnection()
{
    return g_broadcastConnection.Get();
}

bool IsMeetingBroadcast()
{
    // The local copy keeps the connection alive between the null test and the call, even if
    // another is set meanwhile.
    auto connection = GetBroadcastConnection();
    return connection && connection->IsConnected();
}
