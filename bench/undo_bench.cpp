// Typing a million characters through the undo layer in runs of 20 with a
// checkpoint in front of each run, and undoing all of it again.
//
// Counters: log_bytes_per_char is the undo log's size per typed character,
// budget_bytes_per_char what 4 bytes a character plus 8 a checkpoint allow;
// undo_vs_typing is the time of the undo divided by the time of the typing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "editor/undo_layer.h"
#include "text/paged_stream.h"

namespace tsl {
namespace {

constexpr std::uint64_t kCharacters = 1000000;
constexpr std::uint64_t kRun = 20;
constexpr std::uint64_t kLineWidth = 80;

// The worker's checkpoint before every command: cursor on a line of 80
// columns, no selection.
void Checkpoint(UndoLayer& layer, std::uint64_t offset)
{
    const std::uint64_t line = offset / kLineWidth;
    const std::uint64_t column = offset % kLineWidth;
    const Position cursor{Line{line}, Column{column}};
    layer.AddCheckpoint(true, {0, cursor, cursor});
}

bool TypeAll(UndoLayer& layer)
{
    for (std::uint64_t offset = 0; offset < kCharacters; ++offset) {
        if (offset % kRun == 0)
            Checkpoint(layer, offset);
        const char c = static_cast<char>('a' + offset % 26);
        if (!layer.Write(offset, &c, 1))
            return false;
    }
    return true;
}

bool UndoAll(UndoLayer& layer)
{
    std::uint64_t steps = 0;
    for (;;) {
        Checkpoint(layer, layer.Size());
        bool applied = false;
        CursorRecord before;
        if (!layer.Undo(nullptr, &applied, &before))
            return false;
        if (!applied)
            break;
        ++steps;
    }
    return steps == kCharacters / kRun && layer.Size() == 0;
}

void BM_Typing(benchmark::State& state)
{
    double log_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<PagedStream> text = PagedStream::Create();
        Ref<UndoLayer> layer = UndoLayer::Create(text.Get());
        state.ResumeTiming();
        if (!layer || !TypeAll(*layer)) {
            state.SkipWithError("typing failed");
            return;
        }
        log_bytes = static_cast<double>(layer->LogSize(UndoLayer::LogKind::kUndo));
        state.PauseTiming();
        layer.Reset();
        text.Reset();
        state.ResumeTiming();
    }
    state.counters["log_bytes_per_char"] = log_bytes / kCharacters;
    state.counters["budget_bytes_per_char"] =
        (4.0 * kCharacters + 8.0 * (kCharacters / kRun)) / kCharacters;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCharacters));
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond);

void BM_UndoAll(benchmark::State& state)
{
    double typing_seconds = 0;
    double undo_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<PagedStream> text = PagedStream::Create();
        Ref<UndoLayer> layer = UndoLayer::Create(text.Get());
        const auto t0 = std::chrono::steady_clock::now();
        const bool typed = layer && TypeAll(*layer);
        const auto t1 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const bool undone = typed && UndoAll(*layer);
        state.PauseTiming();
        const auto t2 = std::chrono::steady_clock::now();
        if (!undone) {
            state.SkipWithError("undo failed");
            return;
        }
        typing_seconds += std::chrono::duration<double>(t1 - t0).count();
        undo_seconds += std::chrono::duration<double>(t2 - t1).count();
        layer.Reset();
        text.Reset();
        state.ResumeTiming();
    }
    state.counters["undo_vs_typing"] = undo_seconds / typing_seconds;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCharacters));
}
BENCHMARK(BM_UndoAll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
