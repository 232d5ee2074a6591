// Calls per second through the library on loopback, one thread on one keep-alive connection.
#include "VantorWriterClient.h"
#include "support/soap/TestService.h"

#include <benchmark/benchmark.h>

static void BM_SetLiveRaceStateKeepAlive(benchmark::State& state)
{
    // One service for every run: this thread's proxy keeps the endpoint it was made with.
    static TestService service;
    static const bool configured = (DllConfigure(service.Endpoint().c_str(), 1000, 1000, 1000), true);
    (void)configured;
    VantorDll::SetLiveRaceStateRequest request;
    VantorDll::Response response;
    for (auto _ : state) {
        DllSetLiveRaceState(&request, &response);
        if (response.Code != 0) {
            state.SkipWithError(response.Message);
            break;
        }
    }
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetLiveRaceStateKeepAlive)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
