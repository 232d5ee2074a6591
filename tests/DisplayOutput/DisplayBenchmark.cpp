// The time to draw a full race page (20 cars, every column of the racing set, 1280 x 1024) from
// Draw to the finished page shown: on the Qt page of an offscreen screen and on the recording page.
#include <benchmark/benchmark.h>

#include "Components/QtSpectatorDisplays.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayTestSupport.h"
#include "Model/Settings.h"

#include <QApplication>
#include <QtGlobal>

namespace {
void DrawRacePages(benchmark::State& state, std::shared_ptr<DisplayDevices> devices)
{
    SetDisplayDevices(devices);
    Settings::Get().SetRaceDisplayDevice("Track");
    auto* source = new FakeRaceSource;
    for (int i = 0; i < 20; ++i)
        source->cars.push_back(
            MakeCar(0, static_cast<uint8_t>(i), 100 + i, static_cast<uint16_t>(20 - i / 3), 1800 + 7 * i));
    RaceDisplayController race(Settings::Get(), std::unique_ptr<RaceDisplaySource>(source));
    race.LiveRaceSwitched(4);
    race.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    race.LiveResultsChanged(5, 105);
    for (auto _ : state) {
        race.Draw();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    SetDisplayDevices(nullptr);
}

void BM_RacePageQt(benchmark::State& state)
{
    auto displays = std::make_shared<QtSpectatorDisplays>();
    DrawRacePages(state, displays);
    displays->CloseWindows();
}
BENCHMARK(BM_RacePageQt)->Unit(benchmark::kMillisecond);

void BM_RacePageRecording(benchmark::State& state)
{
    auto displays = std::make_shared<RecordingDisplays>();
    displays->Add("Track", 1280, 1024);
    DrawRacePages(state, displays);
}
BENCHMARK(BM_RacePageRecording)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZORVEL_TEST_DATA_DIR "/DisplayOutput/TwoScreens.json");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
