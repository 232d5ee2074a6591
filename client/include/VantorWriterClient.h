// The exports of libVantorWriterClient.so. The program binds them by name at load time; the numbers beside them
// are the exports' fixed ordinals, a stable order for the list that the binding does not use.
//
// None of them raises or returns a status: every outcome of a request is in the result record. Pointers are not
// checked. DllSetTraceFunctions must be called before any request and not while one runs. DllConfigure comes before
// the first request and may come again at any time; a thread that has called before keeps its first configuration.
#pragma once

#include "VantorDll.h"

#include <cstdint>

extern "C"
{
    typedef void (*VantorTraceFunction)(const char* text);

    /* 1 */ void DllAuthenticate(const VantorDll::AuthenticateRequest* request,
                                 VantorDll::AuthenticateResponse* response);
    /* 2 */ void DllCreateMeeting(const VantorDll::CreateMeetingRequest* request,
                                  VantorDll::CreateMeetingResponse* response);
    /* 3 */ void DllConfigureMeeting(const VantorDll::ConfigureMeetingRequest* request, VantorDll::Response* response);
    /* 4 */ void DllConfigureLiveRace(const VantorDll::ConfigureLiveRaceRequest* request,
                                      VantorDll::Response* response);
    /* 5 */ void DllSetLiveRaceResults(const VantorDll::SetLiveRaceResultsRequest* request,
                                       VantorDll::Response* response);
    /* 6 */ void DllConfigure(const char* endpointUrl, int32_t connectTimeoutMs, int32_t sendTimeoutMs,
                              int32_t receiveTimeoutMs);
    /* 7 */ void DllSetLiveRaceState(const VantorDll::SetLiveRaceStateRequest* request, VantorDll::Response* response);
    /* 8 */ int64_t DllDateStringToDateTime(const char* dateText);
    /* 9 */ void DllCreateListing(const VantorDll::CreateListingRequest* request, VantorDll::Response* response);
    /* 10 */ void DllSetRaceResults(const VantorDll::SetRaceResultsRequest* request, VantorDll::Response* response);
    /* 11 */ void DllSetTraceFunctions(VantorTraceFunction beginEndTrace, VantorTraceFunction detailTrace);
}
