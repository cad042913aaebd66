// Paged stream benchmarks, each measured against a plain baseline in the same
// run and reported as a ratio:
//   Load        - 1 GiB appended in 16 KiB chunks with line-feed counting,
//                 against memcpy of the same chunks into one buffer; and the
//                 resident memory after the load.
//   Edit        - random single-byte inserts and deletes in a 100 MiB stream,
//                 against std::string insert/erase at random offsets.
//   LineLookup  - LineEnd / LineOf at random lines of 1 GiB with ~20 million
//                 lines, and walking neighbouring lines in order, against
//                 binary search in a sorted vector of line starts.
// Run: build/bench/paged_stream_bench (needs a few GiB of memory).
#include "text/paged_stream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace tsl {
namespace {

using bench::Clock;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;

using bench::Seconds;

// The state belongs to the caller and moves on by a fixed odd step, so a given seed yields the
// same sequence in each run, and the state takes on all 2^64 values before it repeats.
std::uint64_t Next(std::uint64_t& state)
{
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Resident set size in bytes, from /proc/self/status.
double ResidentBytes()
{
    // If the file cannot be opened, the first getline fails and the result is 0, as it is when no
    // VmRSS line turns up.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 matches only at the start of the line. strtod skips the blanks
        // after the colon and stops at the unit, so "VmRSS:  2048 kB" gives 2048 * 1024 = 2097152
        // bytes.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    }
    return 0;
}

// Text with lines of 0 to 107 bytes (54 on average): 1 GiB has ~20 million.
std::vector<char> MakeText(std::size_t size, std::uint64_t seed)
{
    std::vector<char> text(size);
    std::uint64_t state = seed;
    std::size_t i = 0;
    while (i < size) {
        // 0 to 107 letters average 53.5, and the line feed makes it 54.5 bytes a line: 1 GiB /
        // 54.5 is about 19.7 million lines. A length of 0 gives an empty line.
        std::size_t line = Next(state) % 108;
        for (std::size_t k = 0; k < line && i < size; ++k, ++i)
            text[i] = static_cast<char>('a' + (i * 7 + k) % 26);
        // When the size runs out in the middle of a line, the text ends without a line feed.
        if (i < size)
            text[i++] = '\n';
    }
    return text;
}

// The index is asked for while the stream is still empty, so that the writes the callers make
// afterwards are made with line feeds counted. The index reference itself is dropped on return.
Ref<PagedStream> CountedStream()
{
    Ref<PagedStream> stream = PagedStream::Create();
    Ref<Interface> index = Ref<Interface>::Adopt(stream->Query(kLineFeedIndexName));
    return stream;
}

void BM_Load(benchmark::State& state)
{
    constexpr std::size_t kChunk = 16 * kKiB;
    constexpr std::uint64_t kTotal = kGiB;
    // The chunks cycle through 4 MiB of text, as a file read would bring
    // fresh bytes into the same small buffer.
    std::vector<char> source = MakeText(4 * kMiB, 1);
    // Both 4 MiB and 1 GiB are multiples of 16 KiB, so done % source.size() is at most 4 MiB - 16
    // KiB and a whole chunk can be read from there. The text repeats after 256 chunks.
    auto chunk_at = [&](std::uint64_t done) { return source.data() + done % source.size(); };

    for (auto _ : state) {
        // The stream first: the baselines' freed buffer would leave memory
        // fragmented for it.
        double rss_before = ResidentBytes();
        Ref<PagedStream> stream = CountedStream();
        auto start = Clock::now();
        // Each write starts where the last one ended, so the stream only ever grows at its end.
        for (std::uint64_t done = 0; done < kTotal; done += kChunk) {
            if (!stream->Write(done, chunk_at(done), kChunk)) {
                state.SkipWithError("write failed");
                return;
            }
        }
        double load = Seconds(start);
        // Read while the stream is still alive, before Reset and before the baseline buffer
        // exists, so that the figure covers the loaded text.
        double rss = ResidentBytes();
        double line_feeds = static_cast<double>(stream->LineFeedCount());
        double page_count = static_cast<double>(stream->PageCount());
        stream.Reset();

        // Baseline 1: memcpy into a buffer allocated beforehand (its pages
        // are faulted in by the copy, as the stream's are).
        char* buffer = static_cast<char*>(std::malloc(kTotal));
        start = Clock::now();
        for (std::uint64_t done = 0; done < kTotal; done += kChunk)
            std::memcpy(buffer + done, chunk_at(done), kChunk);
        // Nothing reads the copied bytes. These two calls make the compiler treat them as used, or
        // it could drop the memcpy loop being timed.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        double copy = Seconds(start);
        // Baseline 2: the same into the now resident buffer.
        start = Clock::now();
        // Shifted by one chunk, so each place receives other text than the first pass left there.
        // The last chunk wraps round to the start of the source.
        for (std::uint64_t done = 0; done < kTotal; done += kChunk)
            std::memcpy(buffer + done, chunk_at(done + kChunk), kChunk);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        double copy_resident = Seconds(start);
        std::free(buffer);

        // Only the load counts as the benchmark's time; making the text and the two copies appear
        // in the counters alone.
        state.SetIterationTime(load);
        state.counters["load_s"] = load;
        state.counters["memcpy_s"] = copy;
        state.counters["memcpy_resident_s"] = copy_resident;
        state.counters["ratio_vs_memcpy"] = load / copy;          // target <= 3
        state.counters["ratio_vs_resident"] = load / copy_resident;
        state.counters["rss_MiB"] = rss / kMiB;
        // 1.03 * 1024 + 32 = 1086.72 MiB. It is reported next to rss_MiB for the reader to
        // compare; the run does not fail on it.
        state.counters["rss_limit_MiB"] = (1.03 * kTotal + 32.0 * kMiB) / kMiB;
        state.counters["rss_growth_MiB"] = (rss - rss_before) / kMiB;
        state.counters["line_feeds_M"] = line_feeds / 1e6;
        state.counters["pages"] = page_count;
    }
}
BENCHMARK(BM_Load)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Edit(benchmark::State& state)
{
    constexpr std::uint64_t kSize = 100 * kMiB;
    // A string edit shifts about half of the 100 MiB on average, so 400 of them have to do against
    // a million stream edits. Both totals are divided down to the time per edit.
    constexpr int kOps = 1000000;
    constexpr int kStringOps = 400;
    std::vector<char> text = MakeText(kSize, 2);

    for (auto _ : state) {
        Ref<PagedStream> stream = CountedStream();
        for (std::uint64_t done = 0; done < kSize; done += 64 * kKiB)
            stream->Write(done, text.data() + done, std::min<std::uint64_t>(64 * kKiB, kSize - done));
        std::uint64_t rng = 3;
        // Two numbers per edit, drawn before the clock starts: the even one gives the offset and
        // the letter, the low bit of the odd one chooses insert or delete. The string loop reads
        // the same pairs from the start, so its 400 edits equal the stream's first 400.
        std::vector<std::uint64_t> random(2 * kOps);
        for (auto& r : random)
            r = Next(rng);

        auto start = Clock::now();
        for (int i = 0; i < kOps; ++i) {
            std::uint64_t r = random[2 * i];
            // Each edit changes the size, so it is read again each time. An insert may land at the
            // very end, hence size + 1; a delete needs an existing byte. The size cannot reach 0,
            // since a million deletes would take only 1000000 of 104857600 bytes.
            std::uint64_t size = stream->Size();
            if (random[2 * i + 1] & 1) {
                char byte = static_cast<char>('a' + (r & 15));
                stream->Write(r % (size + 1), &byte, 1);
            } else {
                stream->Delete(r % size, 1);
            }
        }
        double paged = Seconds(start) / kOps;

        std::string s(text.data(), text.size());
        start = Clock::now();
        for (int i = 0; i < kStringOps; ++i) {
            std::uint64_t r = random[2 * i];
            if (random[2 * i + 1] & 1)
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(r % (s.size() + 1)), static_cast<char>('a' + (r & 15)));
            else
                s.erase(r % s.size(), 1);
        }
        benchmark::DoNotOptimize(s.data());
        double string = Seconds(start) / kStringOps;

        state.SetIterationTime(paged * kOps);
        state.counters["stream_ns_per_op"] = paged * 1e9;
        state.counters["string_ns_per_op"] = string * 1e9;
        state.counters["speedup"] = string / paged;  // target >= 100
        state.counters["pages"] = static_cast<double>(stream->PageCount());
    }
}
BENCHMARK(BM_Edit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LineLookup(benchmark::State& state)
{
    constexpr std::uint64_t kTotal = kGiB;
    constexpr int kRandom = 2000000;
    constexpr int kWalk = 4000000;

    for (auto _ : state) {
        Ref<PagedStream> stream = CountedStream();
        std::vector<std::uint64_t> starts{0};
        {
            std::vector<char> part = MakeText(64 * kMiB, 4);
            for (std::uint64_t done = 0; done < kTotal; done += part.size()) {
                // Shift the line pattern a little from part to part.
                std::size_t skew = (done / part.size()) % 97;
                for (std::size_t at = 0; at < part.size(); at += 16 * kKiB) {
                    // The modulus keeps a full 16 KiB readable after the chosen place. The last
                    // step of a part would reach the end and wraps to the part's beginning
                    // instead.
                    const char* chunk = part.data() + (at + skew) % (part.size() - 16 * kKiB);
                    stream->Write(done + at, chunk, 16 * kKiB);
                    // Taken from the bytes just written, not from the stream, so the vector can
                    // check the stream's answers.
                    for (std::size_t k = 0; k < 16 * kKiB; ++k)
                        if (chunk[k] == '\n')
                            starts.push_back(done + at + k + 1);
                }
            }
        }
        std::uint64_t lines = starts.size();  // the last line may be empty
        std::uint64_t rng = 5;
        std::vector<std::uint64_t> line_q(kRandom), offset_q(kRandom);
        for (int i = 0; i < kRandom; ++i) {
            // The last line is left out because starts[line + 1] is read for it. A line's length
            // includes its line feed, so it is at least 1 and the modulus below is never 0.
            line_q[i] = Next(rng) % (lines - 1);
            offset_q[i] = starts[line_q[i]] + Next(rng) % (starts[line_q[i] + 1] - starts[line_q[i]]);
        }
        auto line_of_vector = [&](std::uint64_t offset) {
            return static_cast<std::uint64_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
        };

        std::uint64_t check = 0;
        auto start = Clock::now();
        for (int i = 0; i < kRandom; ++i)
            check += line_of_vector(offset_q[i]);
        double vector_random = Seconds(start) / kRandom;
        benchmark::DoNotOptimize(check);

        std::uint64_t sum_end = 0;
        start = Clock::now();
        for (int i = 0; i < kRandom; ++i)
            sum_end += stream->LineEnd(line_q[i]);
        double line_end_random = Seconds(start) / kRandom;

        std::uint64_t sum_of = 0;
        start = Clock::now();
        for (int i = 0; i < kRandom; ++i)
            sum_of += stream->LineOf(offset_q[i], nullptr);
        double line_of_random = Seconds(start) / kRandom;
        // Comparing sums keeps the check out of the timed loops.
        if (sum_of != check) {
            state.SkipWithError("LineOf disagrees with the vector");
            return;
        }
        std::uint64_t expect_end = 0;
        // LineEnd is expected to give the offset of the line feed itself, one before the next
        // line's start.
        for (int i = 0; i < kRandom; ++i)
            expect_end += starts[line_q[i] + 1] - 1;
        if (sum_end != expect_end) {
            state.SkipWithError("LineEnd disagrees with the vector");
            return;
        }

        // Walking neighbouring lines from a random place.
        std::uint64_t first = lines / 3;
        check = 0;
        start = Clock::now();
        for (int i = 0; i < kWalk; ++i)
            check += line_of_vector(starts[first + i]);
        double vector_walk = Seconds(start) / kWalk;
        benchmark::DoNotOptimize(check);

        sum_end = 0;
        start = Clock::now();
        for (int i = 0; i < kWalk; ++i)
            sum_end += stream->LineEnd(first + i);
        double line_end_walk = Seconds(start) / kWalk;
        sum_of = 0;
        start = Clock::now();
        for (int i = 0; i < kWalk; ++i)
            sum_of += stream->LineOf(starts[first + i], nullptr);
        double line_of_walk = Seconds(start) / kWalk;
        if (sum_of != check) {
            state.SkipWithError("walking LineOf disagrees with the vector");
            return;
        }
        // The sum of the walked LineEnd calls is not compared with anything, so this is what keeps
        // their loop from being optimized away.
        benchmark::DoNotOptimize(sum_end);

        // Turns the times per call back into totals. The walks are left out and show only in the
        // counters.
        state.SetIterationTime(line_end_random * kRandom + line_of_random * kRandom);
        state.counters["lines_M"] = static_cast<double>(lines) / 1e6;
        state.counters["vector_random_ns"] = vector_random * 1e9;
        state.counters["LineEnd_random_ns"] = line_end_random * 1e9;
        state.counters["LineOf_random_ns"] = line_of_random * 1e9;
        state.counters["LineEnd_random_ratio"] = line_end_random / vector_random;  // target <= 3
        state.counters["LineOf_random_ratio"] = line_of_random / vector_random;    // target <= 3
        state.counters["vector_walk_ns"] = vector_walk * 1e9;
        state.counters["LineEnd_walk_ns"] = line_end_walk * 1e9;
        state.counters["LineOf_walk_ns"] = line_of_walk * 1e9;
        state.counters["LineEnd_walk_ratio"] = line_end_walk / vector_walk;  // target <= 1.5
        state.counters["LineOf_walk_ratio"] = line_of_walk / vector_walk;    // target <= 1.5
    }
}
// The counters are assigned, not added up, so they describe a single pass.
BENCHMARK(BM_LineLookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

// Stands outside the namespaces because it defines main.
BENCHMARK_MAIN();
