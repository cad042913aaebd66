// tslw's editor window with a large file, offscreen: time from creating the
// window to the first screen of text painted, to the end of the load, and
// from Ctrl+End to the last lines painted; the window thread's longest wait
// for the run token meanwhile, and the peak resident memory. The file is
// TSL_BENCH_FILE, else short lines of TSL_BENCH_BYTES (1 GiB) made once in
// /tmp/tsl-bench.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "config/config.h"
#include "editor/key_codes.h"
#include "foundation/run_token.h"
#include "windowed/qt_view.h"
#include "windowed/window_thread.h"

namespace {

using namespace tsl;

WindowApplication* App()
{
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    static WindowApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new WindowApplication(argc, argv);
    }();
    return app;
}

std::string BenchFile()
{
    if (const char* given = std::getenv("TSL_BENCH_FILE"); given && *given)
        return given;
    const std::uint64_t bytes = bench::BenchBytes(std::uint64_t{1} << 30);
    std::filesystem::create_directories("/tmp/tsl-bench");
    const std::string path = "/tmp/tsl-bench/window-" + std::to_string(bytes) + ".txt";
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= bytes)
        return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path;
    char line[64];
    std::uint64_t written = 0;
    for (std::uint64_t i = 0; written < bytes; ++i) {
        const int n = std::snprintf(line, sizeof line, "line %09llu abcdefghij\n", static_cast<unsigned long long>(i));
        std::fwrite(line, 1, static_cast<std::size_t>(n), f);
        written += static_cast<std::uint64_t>(n);
    }
    std::fclose(f);
    return path;
}

bool Idle(QtView* view)
{
    EditView* edit = view->Edit();
    return !edit || (edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle());
}

double PeakRssMiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char text[256];
    double kib = 0;
    while (std::fgets(text, sizeof text, f))
        if (std::strncmp(text, "VmHWM:", 6) == 0)
            kib = std::strtod(text + 6, nullptr);
    std::fclose(f);
    return kib / 1024;
}

void BM_LargeFileWindow(benchmark::State& state)
{
    if (!App()->Ok()) {
        state.SkipWithError("no Qt application");
        return;
    }
    const std::string path = BenchFile();
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
    double first_ms = 0, load_ms = 0, end_ms = 0, wait_ms = 0;
    for (auto _ : state) {
        ResetTokenWaitStatistics();
        const auto start = bench::Clock::now();
        Ref<QtView> made = QtView::Create(config.Get());
        if (!made) {
            state.SkipWithError("no window");
            return;
        }
        const char* names[] = {path.c_str()};
        made->OpenFiles(names, 1);
        // As at start-up, the window and its EditView keep the view; it
        // goes once its window is closed.
        QtView* view = made.Get();
        made.Reset();
        // The window thread's own loop runs; a timer watches the window
        // as a user would, and closing the window ends the loop.
        int phase = 0;
        std::uint64_t runs = 0;
        auto end_start = start;
        QTimer watch;
        // A watcher that asked for the token every millisecond would slow
        // the load it measures.
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (phase == 0 && view->State().Shown() && view->RunsDrawn() > 0) {
                first_ms = bench::MsSince(start);
                phase = 1;
            }
            if (phase == 1 && Idle(view)) {
                load_ms = bench::MsSince(start);
                wait_ms = static_cast<double>(LongestTokenWaitUs()) / 1000.0;
                runs = view->RunsDrawn();
                end_start = bench::Clock::now();
                (void)view->Edit()->KeyEvent(KeyStroke{kVkEnd, kKeyControl, 0, 0});
                phase = 2;
            } else if (phase == 2 && Idle(view) &&
                       view->State().Cursor().line.Get() + 1 == view->State().LineCount().Get() &&
                       view->RunsDrawn() > runs) {
                end_ms = bench::MsSince(end_start);
                phase = 3;
                watch.stop();
                view->Close();
            } else if (bench::Seconds(start) > 300) {
                watch.stop();
                view->Close();
            }
        });
        watch.start();
        App()->Run();
        QtView::ReleaseRetired();
        if (phase != 3) {
            state.SkipWithError("the window did not show the file and its end within 300 s");
            return;
        }
    }
    state.counters["first_screen_ms"] = first_ms;
    state.counters["load_ms"] = load_ms;
    state.counters["ctrl_end_ms"] = end_ms;
    state.counters["longest_token_wait_ms"] = wait_ms;
    state.counters["peak_rss_mib"] = PeakRssMiB();
}
BENCHMARK(BM_LargeFileWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
