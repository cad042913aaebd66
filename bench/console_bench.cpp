// Terminal output and input costs of the console driver, each against a
// baseline measured in the same run.
//
// Counters:
// - typed_vs_full_80x25: bytes sent for one typed character (the cell and
//   the cursor) over the bytes of a full redraw of the same screen;
//   typed_200x60_vs_80x25: the typed character's bytes at 200x60 over those
//   at 80x25 (no growth with width).
// - encode_vs_copy: time to encode a full 200x60 redraw in mixed colours
//   over a loop that only copies each cell's glyph bytes.
// - paste_vs_memchr: decoding throughput of a 10 MB bracketed paste over
//   memchr for Esc plus memcpy of the same bytes (higher is better);
//   keys_vs_memchr: decoding 1 M mixed key sequences over memchr.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "console/cp437.h"
#include "console/input_decoder.h"
#include "console/screen_encoder.h"
#include "foundation/heap.h"

namespace tsl {
namespace {

using bench::Seconds;

std::vector<ConsoleCell> MixedGrid(int w, int h)
{
    std::vector<ConsoleCell> grid(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid[static_cast<std::size_t>(y) * w + x] =
                ByteCell(static_cast<std::uint8_t>(32 + (x * 7 + y) % 200), static_cast<std::uint16_t>(0x17 + (x / 8 + y) % 5 * 0x10));
    return grid;
}

// Bytes of a full redraw and of one typed character after it.
void TypedCost(int w, int h, std::size_t* full, std::size_t* typed)
{
    std::vector<ConsoleCell> grid = MixedGrid(w, h);
    ScreenEncoder encoder;
    encoder.Resize(w, h);
    Ref<DirtyRegion> dirty = DirtyRegion::Create();
    GrowBuffer out;
    (void)encoder.Encode(grid.data(), dirty.Get(), 10, 5, 1, &out);  // a failure shows as a short count
    *full = out.Size();
    // Typing in the middle of a line: the cell and the cursor one further.
    grid[static_cast<std::size_t>(5) * w + 10].character = 'x';
    dirty->AddRect(10, 5, 11, 6);
    out.Clear();
    (void)encoder.Encode(grid.data(), dirty.Get(), 11, 5, 1, &out);
    *typed = out.Size();
}

void BM_TypedCharacterBytes(benchmark::State& state)
{
    std::size_t full80 = 0, typed80 = 0, full200 = 0, typed200 = 0;
    for (auto _ : state) {
        TypedCost(80, 25, &full80, &typed80);
        TypedCost(200, 60, &full200, &typed200);
    }
    state.counters["typed_bytes_80x25"] = static_cast<double>(typed80);
    state.counters["typed_vs_full_80x25"] = static_cast<double>(typed80) / static_cast<double>(full80);
    state.counters["typed_200x60_vs_80x25"] = static_cast<double>(typed200) / static_cast<double>(typed80);
}
BENCHMARK(BM_TypedCharacterBytes)->Iterations(20);

void BM_FullRedraw200x60(benchmark::State& state)
{
    const int w = 200, h = 60;
    std::vector<ConsoleCell> grid = MixedGrid(w, h);
    ScreenEncoder encoder;
    encoder.Resize(w, h);
    Ref<DirtyRegion> dirty = DirtyRegion::Create();
    GrowBuffer out;
    double encode = 0, copy = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        out.Clear();
        encoder.Invalidate();
        benchmark::DoNotOptimize(encoder.Encode(grid.data(), dirty.Get(), -1, -1, 0, &out));
        benchmark::DoNotOptimize(out.Data());
        encode += Seconds(start);
        start = std::chrono::steady_clock::now();
        out.Clear();
        for (const ConsoleCell& cell : grid) {
            const Cp437Glyph& g = kCp437Utf8[cell.character];
            benchmark::DoNotOptimize(out.Append(g.bytes, g.size));
        }
        benchmark::DoNotOptimize(out.Data());
        copy += Seconds(start);
    }
    state.counters["encode_vs_copy"] = encode / copy;
}
BENCHMARK(BM_FullRedraw200x60)->Iterations(300);

class NullSink final : public DecoderSink {
public:
    void Event(const ConsoleEvent& e) override { events += e.kind; }
    void Paste(const std::uint8_t*, std::uint32_t size, bool, bool) override { pasted += size; }
    void Reply(const TerminalReply&) override {}
    std::uint64_t events = 0;
    std::uint64_t pasted = 0;
};

// memchr for Esc and memcpy of every byte: the floor of any decoder.
double Baseline(const std::string& bytes, std::vector<char>* target)
{
    auto start = std::chrono::steady_clock::now();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    std::size_t copied = 0;
    while (p < end) {
        const void* esc = std::memchr(p, 0x1B, static_cast<std::size_t>(end - p));
        const char* stop = esc ? static_cast<const char*>(esc) + 1 : end;
        std::memcpy(target->data() + copied, p, static_cast<std::size_t>(stop - p));
        copied += static_cast<std::size_t>(stop - p);
        p = stop;
    }
    benchmark::DoNotOptimize(target->data());
    return Seconds(start);
}

void BM_DecodePaste10MB(benchmark::State& state)
{
    std::string text(10u << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 61)
        text[i] = '\n';
    for (std::size_t i = 30; i < text.size(); i += 997)
        text[i] = '\r';
    const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
    std::vector<char> target(bytes.size());
    double decode = 0, base = 0;
    NullSink sink;
    InputDecoder decoder(&sink);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Reads as the terminal gives them, 64 KiB at a time.
        for (std::size_t at = 0; at < bytes.size(); at += 65536)
            decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                         std::min<std::size_t>(65536, bytes.size() - at), 0);
        decode += Seconds(start);
        base += Baseline(bytes, &target);
    }
    state.counters["paste_vs_memchr"] = base / decode;
    state.counters["pasted_bytes"] = static_cast<double>(sink.pasted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodePaste10MB)->Iterations(5);

void BM_DecodeKeys1M(benchmark::State& state)
{
    static const char* const kKeys[] = {"a", "\x1b[A", "\x1b[1;5C", "\x1b[3~", "\x1bOP", "\x1b[97;5u", "Z",
                                        "\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[27;5;99~", "\x03", "\r"};
    std::string bytes;
    for (int i = 0; i < 1000000; ++i)
        bytes += kKeys[i % (sizeof kKeys / sizeof kKeys[0])];
    std::vector<char> target(bytes.size());
    double decode = 0, base = 0;
    NullSink sink;
    InputDecoder decoder(&sink);
    decoder.SetReleasesReported(true);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                         std::min<std::size_t>(4096, bytes.size() - at), 0);
        decode += Seconds(start);
        base += Baseline(bytes, &target);
    }
    state.counters["keys_vs_memchr"] = base / decode;
}
BENCHMARK(BM_DecodeKeys1M)->Iterations(5);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
