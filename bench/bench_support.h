// Helpers the benchmarks share: the clock and elapsed times, the size of the
// large texts (TSL_BENCH_BYTES), and a fast deterministic random sequence
// for generated texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace tsl::bench {

using Clock = std::chrono::steady_clock;

// Seconds from `from` to `to` (now when left out).
inline double Seconds(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double>(to - from).count();
}

// Milliseconds since `start`.
inline double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The size of a benchmark's large text: TSL_BENCH_BYTES when set, else
// `fallback`.
inline std::uint64_t BenchBytes(std::uint64_t fallback)
{
    const char* value = std::getenv("TSL_BENCH_BYTES");
    if (value && *value)
        return std::strtoull(value, nullptr, 10);
    return fallback;
}

// xorshift64: the same sequence in every run, so generated texts repeat.
class XorShift {
public:
    std::uint64_t operator()()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;  // never 0
};

}  // namespace tsl::bench
