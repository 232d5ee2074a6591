// Parsing throughput (passings per second) of each decoder protocol, from byte streams recorded
// from the decoder simulator (tests/data/HardwareIODecoders/*.bin): each stream is cut into
// 512-byte deliveries, framed with the decoder's markers and parsed, as the controller does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "DecoderProtocols.h"
#include "DecoderTestSupport.h"
#include "HardwareIO/AMB20Interface.h"
#include "HardwareIO/AMBrcInterface.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/VostokInterface.h"
#include "support/TempFolder.h"

namespace {
// A file that can't be opened yields an empty stream, not an error; the caller has to check for
// that.
Bytes LoadStream(const char* name)
{
    std::ifstream file(std::string(ZORVEL_TEST_DATA_DIR) + "/HardwareIODecoders/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The controller's framing over one delivery, without its logging; returns the unframed rest.
size_t FrameAndParse(TimerInterface& decoder, const uint8_t* data, size_t count, const HitCallback& callback)
{
    const uint8_t* position = data;
    const uint8_t* end = data + count;
    // The end marker's length differs between protocols, so it is taken from the decoder.
    size_t endLength = std::strlen(decoder.GetEndString());
    char error[cTimerErrorTextSize];
    while (position < end) {
        // Without a start marker nothing in the remaining bytes can begin a message, so they are
        // dropped and no rest is reported.
        const uint8_t* start = decoder.FindMessageStart(position, static_cast<int32_t>(end - position));
        if (!start)
            return 0;
        // A start without an end is a message cut by the delivery boundary. Everything from its
        // start marker is reported as rest, to be completed by the next delivery.
        const uint8_t* last = decoder.FindMessageEnd(start, static_cast<int32_t>(end - start));
        if (!last)
            return static_cast<size_t>(end - start);
        error[0] = '\0';
        // The end pointer marks the first byte of the end marker, so the marker's length is added.
        // A two-byte marker starting at offset 9 gives a length of 11.
        int16_t length = static_cast<int16_t>(last + endLength - start);
        // An accepted message is skipped whole. After a refusal the search moves on by a single
        // byte, so a real message starting inside the refused stretch is still found. Either way
        // the position advances and the loop ends.
        position = decoder.HandleMessage(start, length, callback, error) ? start + length : start + 1;
    }
    return 0;
}

void RunStream(benchmark::State& state, TimerInterface& decoder, const char* name)
{
    Bytes stream = LoadStream(name);
    // Checked before timing starts, so a missing recording shows as an error and not as a
    // meaningless rate.
    if (stream.empty()) {
        state.SkipWithError("recorded stream missing");
        return;
    }
    int64_t passings = 0;
    HitCallback count = [&passings](uint8_t, int32_t, uint32_t, uint16_t) { ++passings; };
    // Holds one 512-byte delivery behind an unfinished message of up to 512 bytes.
    uint8_t work[1024];
    for (auto _ : state) {
        // Each pass starts with nothing carried over, so the tail of the stream is not joined to
        // its beginning.
        size_t kept = 0;
        for (size_t at = 0; at < stream.size(); at += 512) {
            size_t chunk = std::min<size_t>(512, stream.size() - at);
            std::memcpy(work + kept, stream.data() + at, chunk);
            size_t rest = FrameAndParse(decoder, work, kept + chunk, count);
            // Moves the unfinished tail to the front, where the next delivery is appended. With
            // 512 bytes held and a rest of 12, bytes 500 to 511 go to 0 to 11. The two areas may
            // overlap, hence memmove.
            std::memmove(work, work + kept + chunk - rest, rest);
            kept = rest;
        }
    }
    // The count runs over all iterations, and the rate flag divides it by the measured time.
    state.counters["passings/s"] = benchmark::Counter(static_cast<double>(passings), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_Amb20(benchmark::State& state)
{
    // Connected first, as at the track: until then every status line of the stream is traced.
    FakePort port;
    AMB20Interface decoder(&port);
    // The status line is delivered while the port is being opened, so the decoder has already seen
    // it when its connect call goes on.
    port.onConnect = [&] {
        const char status[] = "@S0000000\r\n";
        char error[cTimerErrorTextSize] = {};
        decoder.HandleMessage(reinterpret_cast<const uint8_t*>(status), static_cast<int16_t>(std::strlen(status)),
                              nullptr, error);
    };
    if (!decoder.Connect()) {
        state.SkipWithError("decoder did not connect");
        return;
    }
    RunStream(state, decoder, "amb20_race.bin");
}

void BM_AmbRc(benchmark::State& state)
{
    FakePort port;
    AMBrcInterface decoder(&port);
    // Each command is answered from inside the write, so connecting does not depend on a second
    // thread.
    port.onWrite = [&](const Bytes&) {
        Bytes reply = decsim::EncodeAmbRcReply(1, 11);
        char error[cTimerErrorTextSize] = {};
        decoder.HandleMessage(reply.data(), static_cast<int16_t>(reply.size()), nullptr, error);
    };
    decoder.Connect();
    RunStream(state, decoder, "ambrc_race.bin");
}

void BM_Vostok(benchmark::State& state)
{
    FakePort port;
    VostokInterface decoder(&port);
    decoder.Connect();
    RunStream(state, decoder, "vostok_race.bin");
}

void BM_AmbRc3(benchmark::State& state)
{
    FakePort port;
    CAmbRc3Interface decoder(&port);
    port.onWrite = [&](const Bytes&) {
        // A clock reading of 0 puts the link's base at the very beginning. With a later base,
        // recorded passings before it would be refused and the refusal path would be measured.
        Bytes reply = decsim::EncodeAmbRc3GetTimeReply(0);
        char error[cTimerErrorTextSize] = {};
        decoder.HandleMessage(reply.data(), static_cast<int16_t>(reply.size()), nullptr, error);
    };
    decoder.Connect();
    RunStream(state, decoder, "ambrc3_race.bin");
}
} // namespace

BENCHMARK(BM_Amb20);
BENCHMARK(BM_AmbRc);
BENCHMARK(BM_Vostok);
BENCHMARK(BM_AmbRc3);

int main(int argc, char** argv)
{
    // The decoders' debug trace goes to a scratch folder, removed afterwards, not the working folder.
    TempFolder scratch;
    // Must be set before the benchmarks run, since the decoders write their trace while working.
    ApplicationInfo::Get().SetDirectory(scratch.Path().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the trace file while the scratch folder still exists; the folder is removed when main
    // returns.
    CloseDebugLog();
    return 0;
}
