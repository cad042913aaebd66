// The text-window toolkit on a headless 80 x 25 console.
//
// Typing: a key that invalidates one cell of the cursor row in a full-screen
// window; counters cells_per_key (cells painted per key), full_repaint_cells
// (cells of a full repaint, for the 3/rows budget), wakes_per_key (wake-ups
// posted to the loop per key) and passes_per_key (loop passes per key).
// Idle: the loop waiting without timers for 300 ms; counter passes_per_second.
// Invalidation: 1000 random invalidations under 5 overlapping windows and
// with no overlap (compare the two times).
// List: FindItem on 100000 sorted items against a linear case-folding scan,
// and 100000 in-order inserts against appending to a std::vector of strings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/item_list.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "console/text_window.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

// Window client shared by the console benchmarks. Key marks a single cell dirty and Paint adds up
// the cells it is asked to fill, so painted tells how much repainting a batch of input really
// caused.
class Counting final : public Object<WindowClient> {
public:
    bool Created(TextWindow* window) override
    {
        // A raw pointer, valid only until Closed clears it. The reference taken here keeps the
        // client alive while the window can still call it.
        window_ = window;
        AddRef();
        return true;
    }
    void Closed() override
    {
        window_ = nullptr;
        // Gives back the reference taken in Created. It comes last because it may destroy this
        // object.
        Release();
    }
    void Key(const KeyStroke& stroke) override
    {
        // Key releases are skipped, so one press and release would invalidate one cell, not two.
        if (!(stroke.state & kKeyReleased) && window_) {
            window_->Invalidate(column_, 10, 1, 1);
            // Walks along row 10 and wraps after column 79, so the cell stays inside the 80-column
            // screen.
            column_ = (column_ + 1) % 80;
        }
    }
    void Mouse(const PointerEvent&) override {}
    void Resized(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Timer(std::uint32_t) override {}
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override
    {
        // The cast comes before the multiplication, so the area is computed in 64 bits.
        painted += static_cast<std::uint64_t>(w) * h;
        painter->Fill(x, y, w, h, 'x', 0x07);
    }
    void Activated() override {}
    void Deactivated() override {}

    TextWindow* window_ = nullptr;
    std::uint64_t painted = 0;
    std::int32_t column_ = 0;
};

// Shuts down whatever console an earlier benchmark left, since the library may also run the same
// function several times to settle the iteration count.
void OpenScreen()
{
    ConShutdown();
    ConOpenHeadless({}, 80, 25);
}

void CloseEverything()
{
    // Fetches the screen and its front child anew each round, as each Close changes the list. The
    // loop ends when there is no screen or no child left; the final RunPendingEvents handles what
    // the closes queued.
    for (Ref<TextWindow> screen = GetScreen(); screen; screen = GetScreen()) {
        Ref<TextWindow> front = screen->GetFrontChild();
        if (!front)
            break;
        front->Close();
    }
    RunPendingEvents();
}

void BM_TypingRepaint(benchmark::State& state)
{
    OpenScreen();
    Ref<Counting> client = MakeRef<Counting>();
    Ref<TextWindow> window = TextWindow::Create(nullptr, client.Get(), 0, 0, -1, -1, kWindowTakesKeys);
    // Lets the first full paint happen before counting starts. Its cell count is kept as the
    // reference: 80 x 25 gives 2000 cells, so a budget of 3/rows is 240 cells per key.
    RunPendingEvents();
    const std::uint64_t full = client->painted;
    client->painted = 0;
    std::uint64_t keys = 0;
    // Both counters run on across benchmarks, so only differences from these starting values are
    // meaningful.
    const std::uint64_t wakes_before = PostedWakeCount();
    const std::uint64_t passes_before = LoopPassCount();
    ConsoleEvent down;
    down.kind = kConEventKey;
    down.key.virtual_key = 'A';
    down.key.character = 'a';
    for (auto _ : state) {
        ConPostEvent(&down);
        // Drains the queue after each key, so keys are handled one by one and their invalidations
        // can't merge into a single repaint.
        RunPendingEvents();
        ++keys;
    }
    state.counters["cells_per_key"] = static_cast<double>(client->painted) / static_cast<double>(keys);
    state.counters["full_repaint_cells"] = static_cast<double>(full);
    state.counters["wakes_per_key"] = static_cast<double>(PostedWakeCount() - wakes_before) / static_cast<double>(keys);
    state.counters["passes_per_key"] = static_cast<double>(LoopPassCount() - passes_before) / static_cast<double>(keys);
    window = nullptr;
    CloseEverything();
}
BENCHMARK(BM_TypingRepaint);

// Handed to the closing thread by address. It lives on the benchmark's stack and holds no
// reference, so the benchmark must outlast the thread.
struct IdleRun {
    TextWindow* window;
};

void CloseLater(void* raw)
{
    // The inner braces end the BlockingCall before Close, so only the sleep runs under it.
    auto* run = static_cast<IdleRun*>(raw);
    {
        BlockingCall unlocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    run->window->Close();
}

void BM_IdleWakes(benchmark::State& state)
{
    OpenScreen();
    double passes_per_second = 0;
    for (auto _ : state) {
        Ref<Counting> client = MakeRef<Counting>();
        Ref<TextWindow> window = TextWindow::Create(nullptr, client.Get(), 0, 0, -1, -1, kWindowTakesKeys);
        RunPendingEvents();
        IdleRun run{window.Get()};
        const std::uint64_t before = LoopPassCount();
        auto start = std::chrono::steady_clock::now();
        if (!CreateThread(CloseLater, &run)) {
            state.SkipWithError("no thread");
            break;
        }
        // Returns once CloseLater has closed the window; until then no input arrives, so further
        // passes are idle wake-ups. Four passes in 0.3 s would give (4 - 1) / 0.3 = 10 per second.
        RunWindow(window.Get());
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // One pass is the close itself.
        passes_per_second = static_cast<double>(LoopPassCount() - before - 1) / seconds;
        // Waits until the closing thread is gone, because run and window go out of scope at the
        // end of this iteration. BlockingCall surrounds each short sleep so the other thread can
        // proceed.
        while (ThreadCount() > 1) {
            BlockingCall unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["passes_per_second"] = passes_per_second;
    // Also closes the window that stays open when the thread could not be created.
    CloseEverything();
}
// One iteration already takes the full 300 ms wait, so the count is fixed.
BENCHMARK(BM_IdleWakes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Invalidations(benchmark::State& state)
{
    const bool overlap = state.range(0) != 0;
    OpenScreen();
    std::vector<Ref<Counting>> clients;
    std::vector<Ref<TextWindow>> windows;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(MakeRef<Counting>());
        // Overlapping windows are 40 x 12 and step by 8 columns and 3 rows: x = 5, 13, 21, 29, 37.
        // Otherwise five 16 x 25 strips at x = 0, 16, 32, 48, 64 cover the 80 columns exactly.
        const std::int32_t x = overlap ? 5 + 8 * i : 16 * i;
        const std::int32_t y = overlap ? 2 + 3 * i : 0;
        windows.push_back(TextWindow::Create(nullptr, clients.back().Get(), x, y, overlap ? 40 : 16,
                                             overlap ? 12 : 25, 0));
    }
    RunPendingEvents();
    // A fixed seed gives both layouts the same random sequence, which keeps their times
    // comparable.
    std::mt19937 random(7);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            TextWindow* w = windows[random() % 5].Get();
            // The origin (0-15, 0-11) lies inside the window in either layout, but the rectangle
            // may reach past its edge: 15 + 8 = 23 in a strip 16 wide.
            w->Invalidate(static_cast<std::int32_t>(random() % 16), static_cast<std::int32_t>(random() % 12),
                          static_cast<std::int32_t>(1 + random() % 8), static_cast<std::int32_t>(1 + random() % 3));
        }
        // One repaint per 1000 invalidations, inside the timed part, so dirty areas don't carry
        // over into the next iteration.
        RepaintScreen();
    }
    windows.clear();
    CloseEverything();
}
BENCHMARK(BM_Invalidations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Zero padding to seven digits makes text order equal number order, so the result is sorted
// without a sort. This holds for n up to 10000000.
std::vector<std::string> SortedNames(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%07d.txt", i);
        names.push_back(name);
    }
    return names;
}

void BM_FindItem(benchmark::State& state)
{
    // Static, so the names are built once even if the library calls the function repeatedly. The
    // list is refilled on each call, outside the timed loop.
    static const std::vector<std::string> names = SortedNames(100000);
    ItemList list;
    for (const std::string& n : names)
        list.Insert(list.Count(), n.c_str());
    std::mt19937 random(3);
    for (auto _ : state) {
        // Wanted names come from the list itself, so only successful searches are measured.
        const std::string& wanted = names[random() % names.size()];
        std::size_t matched = 0;
        benchmark::DoNotOptimize(list.Find(0, list.Count(), wanted.c_str(), &matched));
    }
}
BENCHMARK(BM_FindItem);

void BM_LinearScan(benchmark::State& state)
{
    static const std::vector<std::string> names = SortedNames(100000);
    // Same seed as in BM_FindItem, so both look up the same sequence of names.
    std::mt19937 random(3);
    for (auto _ : state) {
        const std::string& wanted = names[random() % names.size()];
        std::size_t found = names.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Stops at the first name not below the wanted one, which a sorted list allows. On
            // average that is about 50000 comparisons.
            if (CompareNoCase(names[i].c_str(), wanted.c_str()) >= 0) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LinearScan);

void BM_InsertInOrder(benchmark::State& state)
{
    static const std::vector<std::string> names = SortedNames(100000);
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so the time covers freeing the items too.
        ItemList list;
        for (const std::string& n : names)
            list.Insert(list.Count(), n.c_str());
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_InsertInOrder)->Unit(benchmark::kMillisecond);

void BM_VectorAppend(benchmark::State& state)
{
    static const std::vector<std::string> names = SortedNames(100000);
    for (auto _ : state) {
        // No reserve, so the baseline also pays for regrowth. With libstdc++ the 15-character
        // names fit inside the string object and need no allocation of their own.
        std::vector<std::string> list;
        for (const std::string& n : names)
            list.push_back(n);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_VectorAppend)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
