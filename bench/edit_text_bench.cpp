// The edit text over a large program-like text (1 GiB by default; set
// TSL_BENCH_BYTES to change it), each figure measured against a baseline on
// the same bytes in the same run:
//
//   BM_DisplayTextAllLines  DisplayText of every line, against a memchr scan
//                           for the line feeds of the raw bytes;
//   BM_SearchAbsentWord     Search forward from the top for a word the text
//                           does not hold (case-sensitive and ignoring case;
//                           word 0 has a letter the text never uses, word 1
//                           only common ones), against std::search over the
//                           raw bytes.
//
// Counters: ratio = the edit text's time / the baseline's time;
// baseline_ms and text_ms are the times of one pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "editor/edit_text.h"

namespace tsl {
namespace {

// Two words the text does not hold: one with a letter the text never uses,
// and one whose every letter is common in it.
constexpr const char* kAbsent[] = {"jumpquick", "bufferx"};

std::uint64_t TextBytes() { return bench::BenchBytes(std::uint64_t{1} << 30); }

// Lines of C-like code: indented with tabs or spaces, some blank, some with
// trailing blanks; about 54 bytes a line (20 million lines in 1 GiB).
std::string MakeProgram(std::uint64_t size)
{
    static const char* const kWords[] = {
        "int",    "return", "if",     "else",  "for",    "while", "count",  "index",
        "buffer", "length", "result", "value", "offset", "line",  "column", "text",
        "=",      "+",      "(",      ")",     "{",      "}",     ";",      "0",
        "1",      "==",     "->",     "size",  "static", "const", "char",   "//"};
    std::string out;
    out.reserve(size + 200);
    bench::XorShift next;
    while (out.size() < size) {
        std::uint64_t r = next();
        if (r % 11 == 0) {
            out += '\n';
            continue;
        }
        int depth = static_cast<int>((r >> 8) % 5);
        bool tabs = (r >> 12) % 3 != 0;
        for (int i = 0; i < depth; ++i)
            out += tabs ? "\t" : "    ";
        int words = 7 + static_cast<int>((r >> 16) % 10);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                out += ' ';
            out += kWords[next() % (sizeof kWords / sizeof kWords[0])];
        }
        if ((r >> 24) % 17 == 0)
            out += "   ";
        out += '\n';
    }
    out.resize(size);
    return out;
}

struct Corpus {
    std::string raw;
    Ref<EditText> text;
    bool ok = false;
};

Corpus& TheCorpus()
{
    static Corpus corpus = [] {
        Corpus c;
        c.raw = MakeProgram(TextBytes());
        c.text = EditText::Create();
        if (!c.text)
            return c;
        c.text->BeginLoad();
        constexpr std::uint64_t kChunk = 1 << 20;
        for (std::uint64_t at = 0; at < c.raw.size(); at += kChunk) {
            std::uint64_t n = std::min<std::uint64_t>(kChunk, c.raw.size() - at);
            if (!c.text->Write(at, c.raw.data() + at, n))
                return c;
        }
        c.text->EndLoad();
        c.text->ApplySettings(nullptr);
        c.ok = true;
        return c;
    }();
    return corpus;
}

using bench::Seconds;

// The figure of a run: the edit text's time over the baseline's, both summed
// over the iterations, and the mean of each in milliseconds.
void ReportRatio(benchmark::State& state, double baseline, double measured)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = measured / baseline;
    state.counters["baseline_ms"] = baseline / n * 1e3;
    state.counters["text_ms"] = measured / n * 1e3;
}

void BM_DisplayTextAllLines(benchmark::State& state)
{
    Corpus& corpus = TheCorpus();
    if (!corpus.ok) {
        state.SkipWithError("the text could not be made");
        return;
    }
    double baseline = 0, measured = 0;
    std::uint64_t lines = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const char* p = corpus.raw.data();
        const char* end = p + corpus.raw.size();
        std::uint64_t feeds = 0;
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++feeds;
            p = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(feeds);
        const auto t1 = std::chrono::steady_clock::now();
        lines = corpus.text->LineCount().Get();
        char buffer[EditText::kExpandColumns];
        std::uint64_t shown = 0;
        for (std::uint64_t line = 0; line < lines; ++line)
            shown += corpus.text->DisplayText(Line{line}, Column{0}, buffer, sizeof buffer, nullptr);
        benchmark::DoNotOptimize(shown);
        const auto t2 = std::chrono::steady_clock::now();
        if (feeds + 1 != lines) {
            state.SkipWithError("line counts differ");
            return;
        }
        baseline += Seconds(t0, t1);
        measured += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    ReportRatio(state, baseline, measured);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_DisplayTextAllLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchAbsentWord(benchmark::State& state)
{
    Corpus& corpus = TheCorpus();
    if (!corpus.ok) {
        state.SkipWithError("the text could not be made");
        return;
    }
    const std::uint32_t options = static_cast<std::uint32_t>(state.range(0));
    const char* word = kAbsent[state.range(1)];
    const std::size_t length = std::strlen(word);
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto hit = std::search(corpus.raw.begin(), corpus.raw.end(), word, word + length);
        benchmark::DoNotOptimize(hit);
        const auto t1 = std::chrono::steady_clock::now();
        Range match;
        bool found = corpus.text->Search({}, word, options, &match);
        const auto t2 = std::chrono::steady_clock::now();
        if (hit != corpus.raw.end() || found) {
            state.SkipWithError("the word was found");
            return;
        }
        baseline += Seconds(t0, t1);
        measured += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_SearchAbsentWord)
    ->ArgsProduct({{0, kSearchIgnoreCase}, {0, 1}})
    ->ArgNames({"options", "word"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
