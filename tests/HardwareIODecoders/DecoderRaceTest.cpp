// Races played by the decoder simulator through the real ports: a pseudo-terminal for the serial
// decoders, loopback TCP for the AMBrc3. Every passing reaches the registered client with the
// right transponder, time and strength; none before the start or after the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "DecoderTestSupport.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TcpIpClient.h"
#include "TcpDecoderSimulator.h"
#include "support/ControllerRig.h"

using decsim::RaceScript;
using decsim::ScriptedCar;
using decsim::ScriptedPassing;
using decsim::SerialProtocol;

namespace {
constexpr uint8_t cRace = TimingHardwareControllerClient_Race;

struct StrengthCase
{
    int raw;
    int percent;
};

// Five cars, four laps each, every car with its own signal strength (raw value -> percent).
RaceScript MakeRace(int32_t firstTransponder, const std::vector<StrengthCase>& strengths)
{
    RaceScript script;
    for (size_t car = 0; car < strengths.size(); ++car) {
        ScriptedCar scripted{
            firstTransponder + static_cast<int32_t>(car), strengths[car].raw, static_cast<int>(car), {}};
        for (int lap = 0; lap < 4; ++lap)
            scripted.lapTimes.push_back(1229 + static_cast<uint32_t>(car * 37 + lap * 11));
        script.AddCar(scripted);
    }
    return script;
}

int PercentOf(const std::vector<StrengthCase>& strengths, int raw)
{
    for (const StrengthCase& c : strengths)
        if (c.raw == raw)
            return c.percent;
    return -1;
}

// Compares the hits with the script. withOffset: the decoder's clock is moved onto the link's
// time base by the first passing, so only differences are fixed.
void CheckHits(const std::vector<Hit>& hits, const RaceScript& script, const std::vector<StrengthCase>& strengths,
               bool flagsFromHits, bool withOffset)
{
    std::vector<ScriptedPassing> passings = script.Passings();
    ASSERT_EQ(passings.size(), hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const ScriptedPassing& p = passings[i];
        EXPECT_EQ(2, hits[i].source);
        EXPECT_EQ(p.transponder, hits[i].transponder) << i;
        if (withOffset) {
            EXPECT_EQ(p.time - passings[0].time, hits[i].time - hits[0].time) << i;
        } else {
            EXPECT_EQ(p.time, hits[i].time) << i;
        }
        EXPECT_EQ(PercentOf(strengths, p.strength), hits[i].strengthAndFlags & 0xFF) << i;
        EXPECT_EQ(flagsFromHits ? (p.hits & 1) : 255, hits[i].strengthAndFlags >> 8) << i;
    }
    if (withOffset) {
        EXPECT_LT(hits[0].time, 300u) << "the first passing came right after the link opened";
    }
}

void RefuseSecondClient(TimingHardwareController& controller)
{
    HitLog other;
    try {
        controller.Connect(TimingHardwareControllerClient_Practice, other.Callback());
        ADD_FAILURE() << "a second client was let in";
    } catch (KVTException& e) {
        EXPECT_EQ("Timing hardware is already in use.", e.GetMessage());
    }
}

struct SerialRace
{
    SerialProtocol protocol;
    uint8_t decoderType;
    int32_t firstTransponder;
    std::vector<StrengthCase> strengths;
    bool flagsFromHits;
    bool withOffset;
    uint32_t clockAtRaceStart;
};

void PlaySerialRace(const SerialRace& race)
{
    decsim::SerialOptions options;
    options.clockAtRaceStart = race.clockAtRaceStart;
    ControllerRig rig(race.protocol, options);
    rig.controller->SelectHardware(race.decoderType, 1);
    RaceScript script = MakeRace(race.firstTransponder, race.strengths);
    HitLog hits;
    rig.controller->Connect(cRace, hits.Callback());

    if (race.protocol == SerialProtocol::AmbRc) {
        // Reception runs from the initialise command on: passings now reach the parser but nobody.
        ASSERT_GE(rig.simulator->ReceivedCommands().size(), 1u);
        for (const ScriptedPassing& p : script.Passings())
            rig.simulator->SendPassing(p);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (rig.CountLog("Data received from AMB: 0x01 0x40 0x2C") == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GE(rig.CountLog("Data received from AMB: 0x01 0x40 0x2C"), 1) << "the early passings were read";
        EXPECT_EQ(0u, hits.Count());
    }

    rig.controller->Start(cRace);
    RefuseSecondClient(*rig.controller);
    rig.simulator->PlayRace(script, 2);
    ASSERT_TRUE(hits.WaitFor(script.Passings().size(), 5000)) << hits.Count();
    rig.controller->Stop(cRace);

    // Reception goes on after the stop; those passings reach nobody.
    rig.simulator->PlayRace(script, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CheckHits(hits.Hits(), script, race.strengths, race.flagsFromHits, race.withOffset);
    EXPECT_EQ(0, rig.CountLog("Invalid message"));

    if (race.withOffset) {
        // A restart while passings keep arriving: Start opens a new time base on this thread while
        // the port's receive thread converts them.
        std::atomic<bool> playing{true};
        std::thread decoder([&] {
            while (playing)
                rig.simulator->PlayRace(script, 1);
        });
        size_t before = hits.Count();
        rig.controller->Start(cRace);
        EXPECT_TRUE(hits.WaitFor(before + 1, 5000)) << "passings after the restart reach the client";
        rig.controller->Stop(cRace);
        playing = false;
        decoder.join();
    }
    rig.controller->Disconnect(cRace);
    EXPECT_TRUE(rig.controller->IsFree());
}
} // namespace

TEST(DecoderRace, AmbRcOverAPseudoTerminal)
{
    PlaySerialRace({SerialProtocol::AmbRc,
                    eDecoderAmbRc,
                    2000001,
                    {{0, 0}, {75, 50}, {149, 99}, {150, 100}, {255, 100}},
                    true,
                    false,
                    0});
}

TEST(DecoderRace, VostokOverAPseudoTerminal)
{
    PlaySerialRace({SerialProtocol::Vostok,
                    eDecoderVostok,
                    3000001,
                    {{0, 0}, {25, 50}, {49, 98}, {50, 100}, {255, 100}},
                    true,
                    true,
                    5000});
}

TEST(DecoderRace, Amb20OverAPseudoTerminal)
{
    // Cars 1 to 5; the decoder's clock reads a few seconds before its midnight at the start.
    PlaySerialRace({SerialProtocol::Amb20,
                    eDecoderAmb20,
                    1,
                    {{0, 0}, {25, 50}, {49, 98}, {50, 100}, {99, 100}},
                    false,
                    true,
                    24 * 360000 - 2000});
}

TEST(DecoderRace, AmbRc3OverLoopbackTcp)
{
    // A loopback address of its own: the decoder port is fixed, and tests run in parallel.
    decsim::TcpDecoderSimulator decoder("127.0.53.2", CAmbRc3Interface::cDecoderTcpPort, 987654321000ULL);
    ASSERT_TRUE(decoder.IsListening());
    ControllerRig rig(SerialProtocol::Vostok);
    rig.settings.SetLapCounterIpAddress("127.0.53.2");
    rig.controller->SelectHardware(eDecoderAmbRc3, cPortCodeTcpIp);
    std::vector<StrengthCase> strengths{{0, 0}, {100, 66}, {151, 99}, {152, 100}, {1000, 100}};
    RaceScript script = MakeRace(4000001, strengths);
    HitLog hits;
    rig.controller->Connect(cRace, hits.Callback());
    EXPECT_FALSE(decoder.HasClient()) << "the link opens with the start";
    rig.controller->Start(cRace);
    EXPECT_EQ(1, decoder.GetTimeRequestCount());
    RefuseSecondClient(*rig.controller);
    decoder.PlayRace(script, 2);
    ASSERT_TRUE(hits.WaitFor(script.Passings().size(), 5000)) << hits.Count();

    // The decoder going away during the race: shown once, with the alarm.
    // Both hooks run on the link's receive thread.
    std::mutex hookMutex;
    std::vector<std::string> shown;
    StatusMessageHook::Install([&](const std::string& text) {
        std::lock_guard<std::mutex> lock(hookMutex);
        shown.push_back(text);
    });
    std::vector<uint8_t> sounds;
    rig.controller->SetSoundHook([&](uint8_t kind) {
        std::lock_guard<std::mutex> lock(hookMutex);
        sounds.push_back(kind);
    });
    decoder.DropClient();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto noSound = [&] {
        std::lock_guard<std::mutex> lock(hookMutex);
        return sounds.empty();
    };
    while (noSound() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.controller->Stop(cRace);
    rig.controller->Disconnect(cRace);
    StatusMessageHook::Install(nullptr);
    rig.controller->SetSoundHook(nullptr);
    std::lock_guard<std::mutex> lock(hookMutex);
    EXPECT_EQ(std::vector<std::string>{"!!! AMB DISCONNECTED !!!"}, shown);
    EXPECT_EQ(std::vector<uint8_t>{17}, sounds);
    EXPECT_EQ(1, rig.CountLog("TCP-IP Server (AMBrc3 box) disconnected unexpectedly"));

    CheckHits(hits.Hits(), script, strengths, false, false);
    EXPECT_EQ(0, rig.CountLog("Invalid message"));
    EXPECT_FALSE(rig.controller->GetTcpIpClient().IsConnected());

    // A second race on the same controller opens a new link with a new clock reading.
    HitLog second;
    rig.controller->Connect(cRace, second.Callback());
    rig.controller->Start(cRace);
    ASSERT_TRUE(decoder.WaitForClient(2000));
    decoder.SendPassing({4000009, 250, 152, 0});
    ASSERT_TRUE(second.WaitFor(1, 3000));
    EXPECT_EQ((Hit{2, 4000009, 250, 255 * 256 + 100}), second.Hits()[0]);
    rig.controller->Stop(cRace);
    rig.controller->Disconnect(cRace);
    // After the stop the link is closed: the decoder cannot reach the program.
    EXPECT_TRUE(decoder.WaitForNoClient(2000));
    EXPECT_FALSE(decoder.SendPassing({4000010, 300, 152, 0}) && second.WaitFor(2, 300));
    EXPECT_EQ(1u, second.Count());
}
