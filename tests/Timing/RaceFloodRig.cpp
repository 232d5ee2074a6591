// A decoder flood through the race path as the program wires it, in real time: an AMBrc3 decoder
// on loopback TCP sends passings of 20 cars at a set rate; the lap counter counts them on the
// link's receive thread and posts each results change to a display manager whose outputs read the
// live standings: a race screen redrawn on a GUI thread (this one) through the GUI-thread queue,
// a spectator page drawn on the display worker and the heat board.
//   RaceFloodRig [passings a second] [seconds]      (1000 and 5 when not given)
// Prints the passings sent and counted, the laps of every car against those sent, the largest
// display and GUI queues seen and the internal-check reports written; exits 1 when a passing
// was lost, a lap miscounted or a report written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Foundation/Fibre.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "TcpDecoderSimulator.h"
#include "Timing/DisplayManager.h"
#include "Timing/HeatBoard.h"
#include "support/LapCounterBench.h"
#include "support/TestGuiRunner.h"

namespace {

using bench::cCars;
using bench::Transponder;

// What a standings page does with a change: the live standings, a line of text a car.
size_t DrawStandings(LapCounter& counter, std::vector<DriverRaceData>& standings)
{
    counter.GetStandings(standings);
    size_t drawn = 0;
    char text[64];
    for (const DriverRaceData& car : standings) {
        car.GetDriverName(text, sizeof(text));
        drawn += std::snprintf(text, sizeof(text), "%u %u %u", car.GetLaps(), car.GetTime(),
                               car.GetLastCountedLapTime()) > 0;
    }
    return drawn;
}

class ScreenSink : public IRaceScreenSink
{
public:
    ScreenSink(LapCounter& counter, VisualThread& gui) : m_counter(counter), m_gui(gui) {}
    void LiveRaceSwitched(uint8_t, uint8_t, const uint8_t*) override {}
    void LiveRaceStateOrTimeChanged(RaceDisplayState, int32_t) override {}
    void LiveResultsChanged(uint8_t, uint32_t) override
    {
        m_gui.PostReplacing(this, [this] { draws += DrawStandings(m_counter, m_standings) != 0; });
    }
    void RequestRefresh() override {}
    void LiveRaceFinished() override {}
    std::atomic<size_t> draws{0};

private:
    LapCounter& m_counter;
    VisualThread& m_gui;
    std::vector<DriverRaceData> m_standings; // the GUI thread's
};

class PageSink : public IRaceDisplaySink
{
public:
    explicit PageSink(LapCounter& counter) : m_counter(counter) {}
    void OpenConfiguredDisplay() override {}
    void LiveRaceSwitched(uint8_t, const LiveRaceParameters&) override {}
    void LiveRaceStateOrTimeChanged(RaceDisplayState, int32_t) override {}
    void LiveResultsChanged(uint8_t, uint32_t) override { draws += DrawStandings(m_counter, m_standings) != 0; }
    void Draw() override {}
    void LiveRaceFinished() override {}
    void Close() override {}
    std::atomic<size_t> draws{0};

private:
    LapCounter& m_counter;
    std::vector<DriverRaceData> m_standings; // the display worker's
};

struct AmbRc3Settings : Settings
{
    AmbRc3Settings() { SetLapCounterType(eDecoderAmbRc3); }
};

} // namespace

int main(int argc, char** argv)
{
    const int rate = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rate <= 0 || seconds <= 0 || static_cast<long>(rate) * seconds / cCars > 65000) {
        std::fprintf(stderr, "usage: %s [passings a second] [seconds] (at most 65,000 laps a car)\n", argv[0]);
        return 2;
    }
    ResetAssertionReportCountForTesting();
    bench::BookRace(false);

    decsim::TcpDecoderSimulator decoder("127.0.53.7", CAmbRc3Interface::cDecoderTcpPort, 1000000000ULL);
    if (!decoder.IsListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.53.7\n");
        return 1;
    }
    ControllerRig rig(decsim::SerialProtocol::Vostok);
    rig.settings.SetLapCounterIpAddress("127.0.53.7");
    rig.controller->SelectHardware(eDecoderAmbRc3, cPortCodeTcpIp);
    AmbRc3Settings settings;
    bench::SilentDevice device;
    AudioOut audio{settings, device, "/nonexistent/"};
    LightsControl lights{*rig.comm, rig.registry, settings};
    RaceResultPredictor predictor;
    bench::RaceTimer raceTimer;
    LapCounter counter{
        LapCounter::Dependencies{rig.controller.get(), &audio, &lights, &predictor, &settings, &raceTimer}};
    std::vector<Driver*> drivers;
    GetMeeting().GetDriversOfRace(drivers, 0);
    uint8_t carToGrid[LapCounter::cMaxCars];
    for (uint8_t i = 0; i < LapCounter::cMaxCars; ++i)
        carToGrid[i] = i;
    RaceDuration length;
    length.SetSeconds(1000000);
    raceTimer.Lock();
    counter.SetUpRace(0, 0, length, 0, 30, 0, 3, 2, eQualifyingRound, carToGrid, drivers);
    raceTimer.Unlock();

    TestGuiRunner guiRunner;
    VisualThread gui;
    DisplayManager display;
    auto screen = std::make_shared<ScreenSink>(counter, gui);
    auto page = std::make_shared<PageSink>(counter);
    HeatBoard board(*rig.comm, rig.registry, settings);
    board.SetStandingsSource(&counter);
    display.SetRaceScreenSink(screen);
    display.SetRaceDisplaySink(page);
    display.SetHeatBoardSink(MakeHeatBoardSink(board));

    std::atomic<size_t> counted{0};
    counter.Connect();
    counter.Start([&](const DriverRaceData& entry) {
        ++counted;
        display.PostLiveResultsChanged(entry.GetCarIndex(), entry.GetTransponder());
    });
    if (!decoder.WaitForClient(5000)) {
        std::fprintf(stderr, "the lap counter did not open the link\n");
        return 1;
    }

    // Car c's lap k at hundredth (20 k + c) / 10 + 1 of the race: every passing a counted lap.
    const long total = static_cast<long>(rate) * seconds;
    std::atomic<long> sent{0};
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < total; ++i) {
            if (i % (rate / 1000 + 1) == 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / rate));
            const int car = static_cast<int>(i % cCars);
            decoder.SendPassing({static_cast<int32_t>(Transponder(car)), static_cast<uint32_t>(i / 10 + 1), 60, 3});
            ++sent;
        }
        sending = false;
    });

    size_t largestDisplayQueue = 0;
    size_t largestGuiQueue = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 60);
    const auto start = std::chrono::steady_clock::now();
    auto sample = [&] {
        largestDisplayQueue = std::max(largestDisplayQueue, display.GetQueueSize());
        largestGuiQueue = std::max(largestGuiQueue, gui.GetQueue().GetQueueSize());
    };
    while ((sending || counted < static_cast<size_t>(total)) && std::chrono::steady_clock::now() < deadline) {
        sample();
        guiRunner.Pump(1, std::chrono::milliseconds(1));
    }
    const double countedIn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sender.join();
    const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!display.WaitUntilIdle(1) || !gui.WaitUntilIdle(0)) && std::chrono::steady_clock::now() < drained) {
        sample();
        guiRunner.Pump(1, std::chrono::milliseconds(1));
    }

    std::vector<DriverRaceData> standings;
    counter.GetStandings(standings);
    bool lapsExact = standings.size() == static_cast<size_t>(cCars);
    for (const DriverRaceData& car : standings) {
        const long expected = total / cCars + (car.GetCarIndex() < total % cCars ? 1 : 0) - 1;
        if (car.GetLaps() != expected) {
            std::printf("car %d: %u laps, %ld sent\n", car.GetCarIndex() + 1, car.GetLaps(), expected);
            lapsExact = false;
        }
    }
    counter.Stop();
    counter.Disconnect();
    const int reports = GetAssertionReportCount();
    std::printf("%d passings/s for %d s: sent %ld, counted %zu in %.1f s; laps %s; largest display queue %zu, "
                "GUI queue %zu; screen draws %zu, page draws %zu; internal-check reports %d\n",
                rate, seconds, sent.load(), counted.load(), countedIn, lapsExact ? "exact" : "WRONG",
                largestDisplayQueue, largestGuiQueue, screen->draws.load(), page->draws.load(), reports);
    return counted == static_cast<size_t>(total) && lapsExact && reports == 0 ? 0 : 1;
}
