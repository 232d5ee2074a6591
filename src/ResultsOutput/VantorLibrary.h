#pragma once
// The exports of the results-broadcast client library as a table of functions. The program
// fills it from libVantorWriterClient.so, which the executable binds at load time; tests fill
// it with fakes. The core never links the library (the ThreadSanitizer build has none).
//
// Threads: installed once at start-up, before the broadcast manager is built; read from any
// thread after that.
#include "VantorDll.h"

#include <cstdint>

using VantorTraceFunction = void (*)(const char* text);

struct VantorLibrary
{
    void (*Authenticate)(const VantorDll::AuthenticateRequest*, VantorDll::AuthenticateResponse*) = nullptr;
    void (*CreateMeeting)(const VantorDll::CreateMeetingRequest*, VantorDll::CreateMeetingResponse*) = nullptr;
    void (*ConfigureMeeting)(const VantorDll::ConfigureMeetingRequest*, VantorDll::Response*) = nullptr;
    void (*ConfigureLiveRace)(const VantorDll::ConfigureLiveRaceRequest*, VantorDll::Response*) = nullptr;
    void (*SetLiveRaceResults)(const VantorDll::SetLiveRaceResultsRequest*, VantorDll::Response*) = nullptr;
    void (*Configure)(const char* endpointUrl, int32_t connectTimeoutMs, int32_t sendTimeoutMs,
                      int32_t receiveTimeoutMs) = nullptr;
    void (*SetLiveRaceState)(const VantorDll::SetLiveRaceStateRequest*, VantorDll::Response*) = nullptr;
    int64_t (*DateStringToDateTime)(const char* dateText) = nullptr;
    void (*CreateListing)(const VantorDll::CreateListingRequest*, VantorDll::Response*) = nullptr;
    void (*SetRaceResults)(const VantorDll::SetRaceResultsRequest*, VantorDll::Response*) = nullptr;
    void (*SetTraceFunctions)(VantorTraceFunction beginEndTrace, VantorTraceFunction detailTrace) = nullptr;
};

// The program's table; every entry empty until one is installed. A request whose export is
// missing fails like a call the library could not make (Code 4).
void InstallVantorLibrary(const VantorLibrary& library);
VantorLibrary GetVantorLibrary();

// Fills a result record as the library does for a failed call.
void SetVantorCallFailed(VantorDll::Response& response, const char* message);
