// Movement, selection, typing and replace-all over a large program-like text
// (1 GiB by default; set TSL_BENCH_BYTES to change it), each figure measured
// against a baseline in the same run:
//
//   BM_Moves        Ctrl+End, Ctrl+Home, Go To the middle line and SelectAll
//                   on the large text, against the same on a 1 MiB text;
//   BM_LongLine     End and two word moves at column 10^7 of a 10 MiB line,
//                   against the same at column 40 of an 80-column line;
//   BM_Typing       one typed character (checkpoint, insert, cursor) in the
//                   middle of the large text, against a 1 KiB text;
//   BM_TypingLongLine  the same at the end of a 100 MiB line (at most the
//                   large size), against a 1 KiB text;
//   BM_ReplaceAll   "value" -> "amount" over the large text forward and
//                   backward, and the Undo of the forward run, against a
//                   plain copy of the raw bytes with the same replacements;
//   BM_DeleteAll    SelectAll + Delete of the large text, and its Undo,
//                   against a memcpy of the same bytes;
//   BM_IndentAll    Indent of every line (a line selection over the text),
//                   against a plain copy that puts a tab before each line.
//
// Counters: ratio = measured time / baseline time; baseline_ms and
// measured_ms are the times of one pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "editor/edit_text.h"
#include "editor/editing.h"
#include "editor/movement.h"
#include "editor/searching.h"
#include "editor/selection.h"

namespace tsl {
namespace {

std::uint64_t LargeBytes() { return bench::BenchBytes(std::uint64_t{1} << 30); }

// Lines of C-like code, about 50 bytes each, with "value" now and then.
std::string MakeProgram(std::uint64_t size)
{
    static const char* const kWords[] = {"int",   "return", "if",     "value", "for",  "while",
                                         "count", "index",  "buffer", "=",     "+",    "(",
                                         ")",     "{",      "}",      ";",     "size", "const"};
    std::string out;
    out.reserve(size + 200);
    bench::XorShift next;
    while (out.size() < size) {
        const std::uint64_t r = next();
        for (int i = 0; i < static_cast<int>(r % 4); ++i)
            out += '\t';
        const int words = 6 + static_cast<int>((r >> 8) % 8);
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

Ref<EditText> Load(const std::string& bytes)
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
    text->ApplySettings(nullptr);
    return text;
}

using bench::Clock;
using bench::Seconds;

void ReportRatio(benchmark::State& state, double baseline, double measured)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = measured / baseline;
    state.counters["baseline_ms"] = baseline / n * 1e3;
    state.counters["measured_ms"] = measured / n * 1e3;
}

const ViewFrame kFrame{};

// The four moves of BM_Moves on one text; returns its time.
double Moves(EditText* text)
{
    const auto t0 = Clock::now();
    CursorState s = CursorState::At({});
    s = Move(text, s, kFrame, kRowBottom, kColumnEnd, kMovePlain).state;
    s = Move(text, s, kFrame, kRowTop, kColumnStart, kMovePlain).state;
    const Line middle{text->LineCount().Get() / 2};
    s = MoveTo(text, s, kFrame, {middle, text->Indentation(middle)}, kMovePlain).state;
    s = SelectAllState(text);
    benchmark::DoNotOptimize(s);
    return Seconds(t0, Clock::now());
}

void BM_Moves(benchmark::State& state)
{
    static Ref<EditText> large = Load(MakeProgram(LargeBytes()));
    static Ref<EditText> small = Load(MakeProgram(1 << 20));
    if (!large || !small) {
        state.SkipWithError("the texts could not be made");
        return;
    }
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        baseline += Moves(small.Get());
        measured += Moves(large.Get());
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_Moves)->Unit(benchmark::kMicrosecond);

double LineMoves(EditText* text, std::uint64_t column)
{
    const auto t0 = Clock::now();
    CursorState s = CursorState::At({Line{0}, Column{column}});
    CursorState a = Move(text, s, kFrame, 0, kColumnEnd, kMovePlain).state;
    CursorState b = Move(text, s, kFrame, 0, kColumnWordLeft, kMovePlain).state;
    CursorState c = Move(text, s, kFrame, 0, kColumnWordRight, kMovePlain).state;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
    return Seconds(t0, Clock::now());
}

void BM_LongLine(benchmark::State& state)
{
    std::string line = MakeProgram(10 << 20);
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    static Ref<EditText> long_line = Load(line);
    static Ref<EditText> short_line = Load(MakeProgram(80).substr(0, 80));
    if (!long_line || !short_line) {
        state.SkipWithError("the texts could not be made");
        return;
    }
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        baseline += LineMoves(short_line.Get(), 40);
        measured += LineMoves(long_line.Get(), 10000000);
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_LongLine)->Unit(benchmark::kMicrosecond);

// Types one character at the position and takes it back, as the worker
// does (a checkpoint before each command).
double Type(EditText* text, Position at)
{
    const auto t0 = Clock::now();
    EditCall call;
    call.text = text;
    call.state = CursorState::At(at);
    text->AddCheckpoint(true, call.state.Record());
    EditInsert(call, "x", 1);
    benchmark::DoNotOptimize(call.state);
    const double t = Seconds(t0, Clock::now());
    text->AddCheckpoint(true, call.state.Record());
    EditUndo(call);
    return t;
}

void BM_Typing(benchmark::State& state)
{
    static Ref<EditText> large = Load(MakeProgram(LargeBytes()));
    static Ref<EditText> small = Load(MakeProgram(1024));
    if (!large || !small) {
        state.SkipWithError("the texts could not be made");
        return;
    }
    const Position middle_large{Line{large->LineCount().Get() / 2}, Column{3}};
    const Position middle_small{Line{small->LineCount().Get() / 2}, Column{3}};
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        baseline += Type(small.Get(), middle_small);
        measured += Type(large.Get(), middle_large);
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMicrosecond);

void BM_TypingLongLine(benchmark::State& state)
{
    static Ref<EditText> long_line = [] {
        std::string line = MakeProgram(std::min<std::uint64_t>(LargeBytes(), 100 << 20));
        for (char& c : line)
            if (c == '\n')
                c = ' ';
        line.back() = 'x';
        return Load(line);
    }();
    static Ref<EditText> small = Load(MakeProgram(1024));
    if (!long_line || !small) {
        state.SkipWithError("the texts could not be made");
        return;
    }
    const Position end{Line{0}, long_line->LineLength(Line{0})};
    const Position middle_small{Line{small->LineCount().Get() / 2}, Column{3}};
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        baseline += Type(small.Get(), middle_small);
        measured += Type(long_line.Get(), end);
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_TypingLongLine)->Unit(benchmark::kMicrosecond);

std::string ReplaceRaw(const std::string& raw, const std::string& from, const std::string& to)
{
    std::string out;
    out.reserve(raw.size() + raw.size() / 8);
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = raw.find(from, at);
        if (found == std::string::npos)
            break;
        out.append(raw, at, found - at);
        out += to;
        at = found + from.size();
    }
    out.append(raw, at, std::string::npos);
    return out;
}

// range(0): 0 forward, 1 backward, 2 the Undo of a forward run.
void BM_ReplaceAll(benchmark::State& state)
{
    const std::string raw = MakeProgram(LargeBytes());
    double baseline = 0, measured = 0;
    std::uint64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EditText> text = Load(raw);
        if (!text) {
            state.SkipWithError("the text could not be made");
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        std::string copy = ReplaceRaw(raw, "value", "amount");
        benchmark::DoNotOptimize(copy);
        const auto t1 = Clock::now();
        CursorState s = CursorState::At({});
        if (state.range(0) == 1)
            s = SelectAllState(text.Get());
        text->AddCheckpoint(true, s.Record());
        const auto t2 = Clock::now();
        ReplaceEvery(text.Get(), &s, "value", "amount",
                     kSearchOptionBits & (state.range(0) == 1 ? kSearchReverse : 0), &count);
        auto t3 = Clock::now();
        if (state.range(0) == 2) {
            text->AddCheckpoint(true, s.Record());
            EditCall call{text.Get(), s};
            const auto u0 = Clock::now();
            EditUndo(call);
            t3 = Clock::now();
            measured += Seconds(u0, t3);
        } else {
            measured += Seconds(t2, t3);
        }
        baseline += Seconds(t0, t1);
    }
    ReportRatio(state, baseline, measured);
    state.counters["replacements"] = static_cast<double>(count);
}
BENCHMARK(BM_ReplaceAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// range(0): 0 the delete, 1 its Undo.
void BM_DeleteAll(benchmark::State& state)
{
    const std::string raw = MakeProgram(LargeBytes());
    std::string copy(raw.size(), '\0');
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EditText> text = Load(raw);
        if (!text) {
            state.SkipWithError("the text could not be made");
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        std::memcpy(copy.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(copy.data());
        const auto t1 = Clock::now();
        EditCall call{text.Get(), SelectAllState(text.Get())};
        text->AddCheckpoint(true, call.state.Record());
        EditDelete(call);
        auto t2 = Clock::now();
        if (state.range(0) == 1) {
            text->AddCheckpoint(true, call.state.Record());
            const auto u0 = Clock::now();
            EditUndo(call);
            t2 = Clock::now();
            measured += Seconds(u0, t2);
        } else {
            measured += Seconds(t1, t2);
        }
        baseline += Seconds(t0, t1);
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_DeleteAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndentAll(benchmark::State& state)
{
    const std::string raw = MakeProgram(LargeBytes());
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EditText> text = Load(raw);
        if (!text) {
            state.SkipWithError("the text could not be made");
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        std::string out;
        out.reserve(raw.size() + raw.size() / 16);
        out += '\t';
        for (char c : raw) {
            out += c;
            if (c == '\n')
                out += '\t';
        }
        benchmark::DoNotOptimize(out.data());
        const auto t1 = Clock::now();
        const Line last = text->LineCount() - 1;
        EditCall call{text.Get(), {{last, Column{0}}, {}, kSelectLine}};
        text->AddCheckpoint(true, call.state.Record());
        EditIndent(call);
        measured += Seconds(t1, Clock::now());
        baseline += Seconds(t0, t1);
    }
    ReportRatio(state, baseline, measured);
}
BENCHMARK(BM_IndentAll)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tsl

BENCHMARK_MAIN();
