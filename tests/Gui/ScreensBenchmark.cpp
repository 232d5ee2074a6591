// The cost of building the screens at start: the whole main window as the program makes it (its
// nine screens and their hooks), each screen alone on a hidden host, and one grid as the screens
// set one up. The counter heapKB is what the heap holds more after one build (mallinfo2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <malloc.h>
#include <memory>

#include "Championship/Championship.h"
#include "Components/KVTStringGrid.h"
#include "Forms/MainForm.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/MeetingFrame.h"
#include "Frames/PersonalBestFrame.h"
#include "Frames/PracticeFrame.h"
#include "Frames/RaceFrame.h"
#include "Frames/ResultsFrame.h"
#include "Frames/SettingsFrame.h"
#include "Model/Settings.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

namespace {
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Runs make for each iteration, timed; what it returns is destroyed untimed, after settle and
// with the events it posted.
template <typename Make> void Build(benchmark::State& state, Make make, const std::function<void()>& settle = {})
{
    double heap = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto made = make();
        state.PauseTiming();
        heap += static_cast<double>(HeapInUse()) - static_cast<double>(before);
        if (settle)
            settle();
        made.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["heapKB"] = benchmark::Counter(heap / 1024.0, benchmark::Counter::kAvgIterations);
}

void BM_MainWindow(benchmark::State& state)
{
    TestGuiRunner gui;
    // The window's threads hand work to the GUI thread: it is run before the window goes, as
    // the window tests do.
    Build(
        state, [] { return MakeTestMainWindow(); }, [&gui] { gui.Pump(100000, std::chrono::milliseconds(20)); });
}
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMillisecond);

template <typename Screen> void BM_Screen(benchmark::State& state)
{
    Build(state, [] {
        auto host = std::make_unique<QWidget>();
        host->resize(956, 608);
        new Screen(host.get());
        return host;
    });
}
BENCHMARK(BM_Screen<TMeetingScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TDriversScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TPracticeScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TRaceScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TResultsScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TArchiveScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TChampScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TPersonalBestScr>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen<TSettingsScr>)->Unit(benchmark::kMillisecond);

// One grid as a screen sets it up before it is ever shown: size, fixed row and column, widths,
// headings, each step refreshing it.
void BM_Grid(benchmark::State& state)
{
    Build(state, [] {
        auto host = std::make_unique<QWidget>();
        auto* grid = new TKVTStringGrid(host.get(), "BenchGrid");
        grid->SetColCount(8);
        grid->SetRowCount(30);
        grid->SetFixedRows(1);
        grid->SetFixedCols(1);
        for (int col = 0; col < 8; ++col) {
            grid->SetColWidth(col, 40 + 5 * col);
            grid->SetCell(col, 0, "Heading " + std::to_string(col));
        }
        for (int row = 1; row < 30; ++row)
            grid->SetCell(0, row, std::to_string(row));
        grid->Refresh();
        return host;
    });
}
BENCHMARK(BM_Grid)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Zorvel");
    // As the program starts: the window takes the data folder, on default settings, with the
    // championship hooks installed.
    UseDataFolderAsProgramFolder();
    RemoveSettingsFiles();
    Settings::Get().SetDefaults();
    Championship::InstallHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
