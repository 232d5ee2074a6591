// Plays a scripted race as a decoder, for demonstrations:
//   decoder_simulator amb20|ambrc|vostok|ambrc3 [cars] [laps]
// Serial protocols print the pseudo-terminal to point a COM port at; AMBrc3 listens on
// 127.0.0.1:5403. Passings follow the scripted lap times in real time.
//   decoder_simulator record amb20|ambrc|vostok|ambrc3 file [cars] [laps]
// writes the bytes such a race sends (status lines included) to a file instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "SerialDecoderSimulator.h"
#include "TcpDecoderSimulator.h"

using namespace decsim;

namespace {
// Works with either simulator, as it needs just SendPassing. Script times are hundredths of a
// second: 1234 is sent 12340 ms after the start and printed as 12.34.
template <typename Simulator> void PlayInRealTime(Simulator& simulator, const RaceScript& script)
{
    auto start = std::chrono::steady_clock::now();
    for (const ScriptedPassing& passing : script.Passings()) {
        // Waiting for a point measured from the start, rather than for a gap between passings,
        // keeps sending and printing delays from adding up.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(passing.time * 10));
        simulator.SendPassing(passing);
        std::printf("passing %d at %u.%02u s\n", passing.transponder, passing.time / 100, passing.time % 100);
        std::fflush(stdout);
    }
}
// Encodes the script straight to the file, with no simulator and no waiting. Names other than
// amb20 and ambrc3, vostok included, take the EncodeAmbRcPassing branch.
int Record(const char* protocol, const char* path, int cars, int laps)
{
    bool amb20 = std::strcmp(protocol, "amb20") == 0;
    bool ambrc3 = std::strcmp(protocol, "ambrc3") == 0;
    // For amb20 the cars are capped at 20, so 30 becomes 20; the other protocols keep 30.
    RaceScript script = RaceScript::MakeDemo(amb20 ? (cars > 20 ? 20 : cars) : cars, laps, amb20 ? 1 : 1000001,
                                             amb20    ? 50
                                             : ambrc3 ? 151
                                                      : 150);
    std::ofstream file(path, std::ios::binary);
    int count = 0;
    for (const ScriptedPassing& passing : script.Passings()) {
        Bytes bytes;
        if (ambrc3) {
            // The ULL factor makes the product 64-bit: time 500000 gives 5000000000, too large for
            // 32 bits.
            bytes = EncodeAmbRc3Passing(static_cast<uint32_t>(passing.transponder), passing.time * 10000ULL,
                                        static_cast<uint16_t>(passing.strength));
        } else if (amb20) {
            bytes = EncodeAmb20Passing(passing.transponder, 43200000 + passing.time, passing.strength);
            // Counts before testing, so a status follows the 10th, 20th and 30th passing, and a
            // race of nine has none.
            if (++count % 10 == 0) {
                Bytes status = EncodeAmb20Status();
                bytes.insert(bytes.end(), status.begin(), status.end());
            }
        } else {
            // Dividing by 100.0 keeps the fraction: time 150 becomes 1001.5, where integer
            // division would give 1001.
            bytes =
                EncodeAmbRcPassing(1, passing.transponder, 1000 + passing.time / 100.0, passing.strength, passing.hits);
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A failed open or write leaves the stream's error state set, so one test after the loop
    // covers them.
    return file ? 0 : 1;
}
} // namespace

// Exits with 2 when no protocol is given, and with 1 when the port cannot be opened or recording
// fails.
int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "record") == 0)
        return Record(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 20, argc > 5 ? std::atoi(argv[5]) : 50);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s amb20|ambrc|vostok|ambrc3 [cars] [laps]\n", argv[0]);
        return 2;
    }
    const char* protocol = argv[1];
    int cars = argc > 2 ? std::atoi(argv[2]) : 6;
    int laps = argc > 3 ? std::atoi(argv[3]) : 10;
    bool amb20 = std::strcmp(protocol, "amb20") == 0;
    if (std::strcmp(protocol, "ambrc3") == 0) {
        TcpDecoderSimulator simulator;
        if (!simulator.IsListening()) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:5403\n");
            return 1;
        }
        std::printf("AMBrc3 decoder on 127.0.0.1:5403; waiting for the link\n");
        std::fflush(stdout);
        // Holds the race back, without limit, until one get-time answer has gone out, so the
        // client has been sent the clock that the passing stamps build on.
        while (!simulator.WaitForGetTimeAnswered(1, 1000)) {
        }
        PlayInRealTime(simulator, RaceScript::MakeDemo(cars, laps, 1000001, 151));
        return 0;
    }
    // Any name other than amb20 and vostok selects AmbRc here, as ambrc3 has already returned.
    SerialProtocol serial = amb20                                  ? SerialProtocol::Amb20
                            : std::strcmp(protocol, "vostok") == 0 ? SerialProtocol::Vostok
                                                                   : SerialProtocol::AmbRc;
    SerialDecoderSimulator simulator(serial);
    std::printf("decoder on %s; press Enter to start the race\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    // Gives the user time to attach to the printed path before the race clock starts in
    // PlayInRealTime.
    std::getchar();
    PlayInRealTime(simulator, RaceScript::MakeDemo(amb20 ? (cars > 20 ? 20 : cars) : cars, laps, amb20 ? 1 : 1000001,
                                                   amb20 ? 50 : 150));
    return 0;
}
