// The Open File dialog on a folder of 100000 entries (all files, one in ten
// or one in two a folder), on a headless 80 x 25
// console: counters ls_ms (`ls -la` of the folder, output discarded),
// list_ms (from opening the dialog until its lister has listed every entry),
// list_vs_ls (their ratio), frame_ms (until the dialog's frame is painted)
// and esc_ms (Esc pressed while the folder is being listed, until the dialog
// is closed). The folders are made once under the temporary folder and kept.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/file_dialog.h"
#include "console/text_screen.h"
#include "console/text_window.h"
#include "foundation/run_token.h"

namespace tsl {
namespace {

constexpr int kEntries = 100000;

using bench::Clock;
using bench::MsSince;

// The folder of kEntries entries, made when missing or incomplete: empty
// files, and every `every`-th entry a folder (0: none).
std::string Folder(int every)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tsl-bench-100000-" + std::to_string(every));
    std::error_code error;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    if (count != kEntries) {
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        for (int i = 0; i < kEntries; ++i) {
            if (every && i % every == 0)
                fs::create_directory(folder / ("dir" + std::to_string(i)), error);
            else
                std::ofstream(folder / ("file" + std::to_string(i) + ".txt"));
        }
    }
    return folder.string();
}

void Sleep1()
{
    BlockingCall unlocked;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CloseEverything()
{
    for (Ref<TextWindow> screen = GetScreen(); screen; screen = GetScreen()) {
        Ref<TextWindow> front = screen->GetFrontChild();
        if (!front)
            break;
        front->Close();
    }
    RunPendingEvents();
}

void BM_OpenFileOnALargeFolder(benchmark::State& state)
{
    const std::string folder = Folder(static_cast<int>(state.range(0)));
    ConShutdown();
    ConOpenHeadless({}, 80, 25);
    Ref<TextWindow> main = TextWindow::Create(nullptr, nullptr, 0, 0, -1, -1, kWindowTakesKeys);
    RunPendingEvents();
    double ls_ms = 0, list_ms = 0, frame_ms = 0, esc_ms = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        const std::string command = "ls -la '" + folder + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ls failed");
        ls_ms = MsSince(start);

        // Listing to the end, with the loop painting as it goes.
        start = Clock::now();
        Ref<FileDialog> dialog = FileDialog::Create(nullptr, "Open File", folder.c_str(),
                                                    kFileDialogTopmost | kFileDialogEmptyName);
        if (!dialog) {
            state.SkipWithError("no dialog");
            break;
        }
        RunPendingEvents();
        frame_ms = MsSince(start);
        while (dialog->Listing()) {
            Sleep1();
            (void)ConPostEvent(nullptr);
            RunPendingEvents();
        }
        list_ms = MsSince(start);
        listed = dialog->List() ? dialog->List()->Count() : 0;
        dialog->Close();
        RunPendingEvents();

        // Esc while listing.
        dialog = FileDialog::Create(nullptr, "Open File", folder.c_str(), kFileDialogTopmost | kFileDialogEmptyName);
        RunPendingEvents();
        for (int i = 0; i < 20 && dialog->Listing(); ++i)
            Sleep1();
        if (!dialog->Listing())
            state.SkipWithError("the listing ended before Esc");
        ConsoleEvent esc;
        esc.kind = kConEventKey;
        esc.key.virtual_key = kVkEscape;
        ConsoleEvent esc_up = esc;
        esc_up.key.state = kKeyReleased;
        start = Clock::now();
        (void)ConPostEvent(&esc);
        (void)ConPostEvent(&esc_up);
        while (!dialog->IsClosed() && MsSince(start) < 5000)
            RunPendingEvents();
        esc_ms = MsSince(start);
        dialog = nullptr;
    }
    state.counters["ls_ms"] = ls_ms;
    state.counters["list_ms"] = list_ms;
    state.counters["list_vs_ls"] = ls_ms > 0 ? list_ms / ls_ms : 0;
    state.counters["frame_ms"] = frame_ms;
    state.counters["esc_ms"] = esc_ms;
    state.counters["listed"] = static_cast<double>(listed);
    main = nullptr;
    CloseEverything();
    ConShutdown();
}
// Argument: one entry in that many is a folder (0: files only).
BENCHMARK(BM_OpenFileOnALargeFolder)->Arg(0)->Arg(10)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
