// UTF-8 mode against 8-bit mode on the same UTF-8 bytes: a program-like
// text whose words and comments hold letters beyond ASCII, CJK and emoji
// (64 MiB by default; TSL_BENCH_BYTES changes it), and long lines.
//
//   BM_Utf8Load                 writing the bytes into a text and laying out
//                               every line once;
//   BM_CellsAllLines            Cells of every line (UTF-8) against
//                               DisplayText of every line (8-bit);
//   BM_Utf8DisplayTextAllLines  DisplayText of every line in both modes;
//   BM_Utf8Moves                a character step right over the first
//                               columns of many lines;
//   BM_Utf8Typing               typing a character at column 10 of lines;
//   BM_Utf8SearchAbsentWord     a search for a word the text lacks;
//   BM_LongLineFirstVisit       the width of a 100 MiB line, Latin or CJK
//                               (range 0/1), right after loading;
//   BM_TypingLongLine           typing at column 10 and at the end of that
//                               line after the first visit.
//
// Counters: ratio = UTF-8 time / 8-bit time; utf8_ms and bytes_ms per pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "config/config_section.h"
#include "config/config_store.h"
#include "editor/edit_text.h"

namespace tsl {
namespace {

std::uint64_t TextBytes() { return bench::BenchBytes(std::uint64_t{64} << 20); }

// Lines of C-like code whose names, strings and comments hold UTF-8.
std::string MakeUtf8Program(std::uint64_t size)
{
    static const char* const kWords[] = {
        "int",    "return", "if",        "else",           "for",  "count",
        "index",  "buffer", "caf\xC3\xA9", "na\xC3\xAFve", "=",    "(",
        ")",      "{",      "}",         ";",              "0",    "//",
        "\"\xE4\xB8\xAD\xE6\x96\x87\"", "\xD0\xBF\xD1\x80\xD0\xB8", "\xF0\x9F\x98\x80",
        "e\xCC\x81", "size", "const"};
    std::string out;
    out.reserve(size + 200);
    bench::XorShift next;
    while (out.size() < size) {
        const std::uint64_t r = next();
        const int depth = static_cast<int>((r >> 8) % 4);
        for (int i = 0; i < depth; ++i)
            out += '\t';
        const int words = 6 + static_cast<int>((r >> 16) % 9);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                out += ' ';
            out += kWords[next() % (sizeof kWords / sizeof kWords[0])];
        }
        out += '\n';
    }
    out.resize(size);
    return out;
}

Ref<EditText> MakeText(const std::string& bytes, bool utf8)
{
    Ref<EditText> text = EditText::Create();
    if (!text)
        return nullptr;
    text->BeginLoad();
    constexpr std::uint64_t kChunk = 1 << 20;
    for (std::uint64_t at = 0; at < bytes.size(); at += kChunk) {
        const std::uint64_t n = std::min<std::uint64_t>(kChunk, bytes.size() - at);
        if (!text->Write(at, bytes.data() + at, n))
            return nullptr;
    }
    text->EndLoad();
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    store->SetString(nullptr, "TextEncoding", nullptr, utf8 ? "utf8" : "8bit");
    Ref<ConfigSection> view = MakeConfigSection(store.Get(), nullptr);
    text->ApplySettings(view.Get());
    return text;
}

struct Corpus {
    std::string raw;
    Ref<EditText> bytes, cells;
};

Corpus& TheCorpus()
{
    static Corpus corpus = [] {
        Corpus c;
        c.raw = MakeUtf8Program(TextBytes());
        c.bytes = MakeText(c.raw, false);
        c.cells = MakeText(c.raw, true);
        return c;
    }();
    return corpus;
}

using bench::Clock;
using bench::Seconds;

void Report(benchmark::State& state, double bytes, double cells)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = cells / bytes;
    state.counters["bytes_ms"] = bytes / n * 1e3;
    state.counters["utf8_ms"] = cells / n * 1e3;
}

// Runs `work` on the 8-bit text and then on the UTF-8 one each iteration.
template <class Work>
void Compare(benchmark::State& state, Work work)
{
    Corpus& corpus = TheCorpus();
    if (!corpus.bytes || !corpus.cells) {
        state.SkipWithError("the texts could not be made");
        return;
    }
    double bytes = 0, cells = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work(*corpus.bytes, false);
        const auto t1 = Clock::now();
        work(*corpus.cells, true);
        const auto t2 = Clock::now();
        bytes += Seconds(t0, t1);
        cells += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    Report(state, bytes, cells);
}

void BM_Utf8Load(benchmark::State& state)
{
    const std::string& raw = TheCorpus().raw;
    double bytes = 0, cells = 0;
    for (auto _ : state) {
        for (const bool utf8 : {false, true}) {
            const auto t0 = Clock::now();
            Ref<EditText> text = MakeText(raw, utf8);
            std::uint64_t width = 0;
            for (std::uint64_t line = 0; line < 1000; ++line)
                width += text->LineLength(Line{line}).Get();
            benchmark::DoNotOptimize(width);
            (utf8 ? cells : bytes) += Seconds(t0, Clock::now());
        }
        state.SetIterationTime(cells / static_cast<double>(state.iterations() ? state.iterations() : 1));
    }
    Report(state, bytes, cells);
}
BENCHMARK(BM_Utf8Load)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_CellsAllLines(benchmark::State& state)
{
    Compare(state, [](EditText& text, bool utf8) {
        const std::uint64_t lines = text.LineCount().Get();
        std::uint64_t shown = 0;
        char buffer[EditText::kExpandColumns];
        EditText::Cell cells[200];
        for (std::uint64_t line = 0; line < lines; ++line)
            shown += utf8 ? text.Cells(Line{line}, Column{0}, cells, 200)
                          : text.DisplayText(Line{line}, Column{0}, buffer, 200, nullptr);
        benchmark::DoNotOptimize(shown);
    });
}
BENCHMARK(BM_CellsAllLines)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Utf8DisplayTextAllLines(benchmark::State& state)
{
    Compare(state, [](EditText& text, bool) {
        const std::uint64_t lines = text.LineCount().Get();
        std::uint64_t shown = 0;
        char buffer[EditText::kExpandColumns];
        for (std::uint64_t line = 0; line < lines; ++line)
            shown += text.DisplayText(Line{line}, Column{0}, buffer, 200, nullptr);
        benchmark::DoNotOptimize(shown);
    });
}
BENCHMARK(BM_Utf8DisplayTextAllLines)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Utf8Moves(benchmark::State& state)
{
    Compare(state, [](EditText& text, bool) {
        std::uint64_t sum = 0;
        for (std::uint64_t line = 0; line < 20000; ++line) {
            Position at{Line{line}, Column{0}};
            for (int i = 0; i < 40; ++i)
                at.column = text.CharRight(at);
            sum += at.column.Get();
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_Utf8Moves)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Utf8Typing(benchmark::State& state)
{
    Compare(state, [](EditText& text, bool) {
        for (std::uint64_t line = 0; line < 20000; line += 2) {
            const Position at{Line{line}, Column{10}};
            Position end;
            if (!text.InsertText(at, "x", 1, &end) || !text.DeleteChar(at))
                return;
        }
    });
}
BENCHMARK(BM_Utf8Typing)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Utf8SearchAbsentWord(benchmark::State& state)
{
    const std::uint32_t options = static_cast<std::uint32_t>(state.range(0));
    Compare(state, [options](EditText& text, bool) {
        Range match;
        benchmark::DoNotOptimize(text.Search({}, "jumpquick", options, &match));
    });
}
BENCHMARK(BM_Utf8SearchAbsentWord)
    ->Arg(0)
    ->Arg(kSearchIgnoreCase)
    ->ArgName("options")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

std::string LongLine(bool cjk)
{
    const std::string piece = cjk ? "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97" : "caf\xC3\xA9 na\xC3\xAFve ";
    std::string line;
    line.reserve((std::size_t{100} << 20) + piece.size());
    while (line.size() < (std::size_t{100} << 20))
        line += piece;
    return line;
}

void BM_LongLineFirstVisit(benchmark::State& state)
{
    // Loading lays out the first line (for its line feed): the first visit
    // is part of making the text, timed whole in both modes.
    const std::string line = LongLine(state.range(0) != 0);
    double bytes = 0, cells = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Ref<EditText> a = MakeText(line, false);
        benchmark::DoNotOptimize(a->LineLength(Line{0}));
        const auto t1 = Clock::now();
        Ref<EditText> b = MakeText(line, true);
        benchmark::DoNotOptimize(b->LineLength(Line{0}));
        const auto t2 = Clock::now();
        bytes += Seconds(t0, t1);
        cells += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    Report(state, bytes, cells);
    state.counters["first_visit_ms"] = (cells - bytes) / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_LongLineFirstVisit)->Arg(0)->Arg(1)->ArgName("cjk")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_TypingLongLine(benchmark::State& state)
{
    const std::string line = LongLine(state.range(0) != 0);
    Ref<EditText> texts[2] = {MakeText(line, false), MakeText(line, true)};
    for (Ref<EditText>& t : texts)
        benchmark::DoNotOptimize(t->LineLength(Line{0}));  // the first visit
    double spent[2] = {0, 0};
    for (auto _ : state) {
        for (int m = 0; m < 2; ++m) {
            EditText& text = *texts[m];
            const auto t0 = Clock::now();
            for (int i = 0; i < 50; ++i) {
                Position end;
                if (!text.InsertText({Line{0}, Column{10}}, "x", 1, &end))
                    return;
                const Position last{Line{0}, text.LineLength(Line{0})};
                if (!text.InsertText(last, "y", 1, &end))
                    return;
            }
            spent[m] += Seconds(t0, Clock::now());
        }
        state.SetIterationTime(spent[1] / static_cast<double>(state.iterations() ? state.iterations() : 1));
    }
    Report(state, spent[0], spent[1]);
}
BENCHMARK(BM_TypingLongLine)->Arg(0)->Arg(1)->ArgName("cjk")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
