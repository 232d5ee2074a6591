#pragma once
// The debug trace of one test in a folder of its own, and request records made in one line.
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "ResultsOutput/VantorRequestQueue.h"
#include "support/Bytes.h"
#include "support/TempFolder.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

class TraceFile
{
public:
    // Each test's queue worker is a new thread; the registry keeps only 20.
    TraceFile()
    {
        ThreadDatabase::GetOrCreate()->ClearForTesting();
        m_previous = ApplicationInfo::Get().GetDirectory();
        ApplicationInfo::Get().SetDirectory(m_folder.Path().c_str());
        ResetDebugLogForTesting();
        OpenDebugLog();
    }
    ~TraceFile()
    {
        CloseDebugLog();
        ApplicationInfo::Get().SetDirectory(m_previous.c_str());
    }
    std::string Text()
    {
        Bytes bytes = ReadFileBytes(GetDebugLogPath());
        return std::string(bytes.begin(), bytes.end());
    }
    size_t Count(const std::string& line)
    {
        std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

private:
    TempFolder m_folder;
    std::string m_previous;
};

// The client library keeps each thread's first endpoint for good, and each test's scripted service
// listens on a port of its own: a test's own calls into the library go through a thread that has
// never made one, whichever tests ran before it in this program.
template <typename Function> void OnFreshThread(Function function)
{
    std::exception_ptr error;
    std::thread([&] {
        try {
            function();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    if (error)
        std::rethrow_exception(error);
}

inline std::unique_ptr<VantorDll::SetLiveRaceResultsRequest> LiveResults(const char* code, int32_t race,
                                                                         int32_t round = 1)
{
    auto request = std::make_unique<VantorDll::SetLiveRaceResultsRequest>();
    std::strcpy(request->MeetingCode, code);
    request->MeetingSegment = 1;
    request->RoundNumber = round;
    request->RaceNumber = race;
    return request;
}

inline std::unique_ptr<VantorDll::SetLiveRaceStateRequest> LiveState(const char* code, int32_t race, int32_t round = 1)
{
    auto request = std::make_unique<VantorDll::SetLiveRaceStateRequest>();
    std::strcpy(request->MeetingCode, code);
    request->MeetingSegment = 1;
    request->RoundNumber = round;
    request->RaceNumber = race;
    return request;
}

inline std::unique_ptr<VantorDll::ConfigureMeetingRequest> Configuration(const char* token)
{
    auto request = std::make_unique<VantorDll::ConfigureMeetingRequest>();
    std::strcpy(request->Token, token);
    std::strcpy(request->MeetingCode, "M1");
    request->MeetingSegments.SetSize(3);
    request->Drivers.SetSize(1);
    request->Drivers[0].ArchiveNumber = 7;
    std::strcpy(request->Drivers[0].Name, "Ann");
    return request;
}
