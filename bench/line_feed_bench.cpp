// Line-feed counting over 64 MiB of program-like text (a line feed every 40
// bytes or so), the scan that loading and line look-ups lean on. Reported as
// bytes per second. Run: build/bench/line_feed_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "text/line_feed_index.h"

namespace {

std::vector<std::uint8_t> MakeText(std::size_t size)
{
    std::vector<std::uint8_t> text(size, 'x');
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < size; i += 20 + rng() % 40)
        text[i] = '\n';
    return text;
}

void BM_CountLineFeeds(benchmark::State& state)
{
    std::vector<std::uint8_t> text = MakeText(64u << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(tsl::line_feeds::Count(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
