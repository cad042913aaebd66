// Line-feed scans (16 or 32 bytes at a time where SSE2 or AVX2 is available) and the
// process-wide block cache of per-page Fenwick trees.
#include "text/line_feed_index.h"

#include "foundation/run_token.h"

#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TSL_COUNT_AVX2 1
#endif

namespace tsl {

namespace line_feeds {

namespace {

#if defined(TSL_COUNT_AVX2)
// 128 bytes a round; built for AVX2 whatever the target, and used only where
// the processor has it. Loading a large file spends much of its time here.
__attribute__((target("avx2"))) std::size_t CountAvx2(const std::uint8_t* bytes,
                                                       std::size_t length, std::size_t* done)
{
    std::size_t total = 0;
    std::size_t i = 0;
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLineFeed));
    const __m256i zero = _mm256_setzero_si256();
    while (length - i >= 128) {
        // Each round adds up to 4 to a byte counter: 63 rounds stay below 256.
        std::size_t rounds = (length - i) / 128;
        if (rounds > 63)
            rounds = 63;
        __m256i acc = zero;
        for (std::size_t r = 0; r < rounds; ++r, i += 128) {
            const __m256i* p = reinterpret_cast<const __m256i*>(bytes + i);
            __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(p), lf);
            __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), lf);
            __m256i c = _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 2), lf);
            __m256i d = _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 3), lf);
            acc = _mm256_sub_epi8(acc, _mm256_add_epi8(_mm256_add_epi8(a, b), _mm256_add_epi8(c, d)));
        }
        __m256i sums = _mm256_sad_epu8(acc, zero);
        total += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
    }
    *done = i;
    return total;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

std::size_t Count(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t total = 0;
    std::size_t i = 0;
#if defined(TSL_COUNT_AVX2)
    if (length >= 128 && HasAvx2())
        total = CountAvx2(bytes, length, &i);
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
    const __m128i zero = _mm_setzero_si128();
    while (length - i >= 64) {
        // Byte counters would overflow after 255 rounds of one each.
        std::size_t rounds = (length - i) / 64;
        if (rounds > 63)
            rounds = 63;
        __m128i acc = zero;
        for (std::size_t r = 0; r < rounds; ++r, i += 64) {
            __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), lf);
            __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16)), lf);
            __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 32)), lf);
            __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 48)), lf);
            acc = _mm_sub_epi8(acc, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
        }
        __m128i sums = _mm_sad_epu8(acc, zero);
        total += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    // Short ranges (a block of the cache, the rest of a line) are common:
    // 16 bytes at a time through a bit mask.
    for (; length - i >= 16; i += 16) {
        __m128i hits = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), lf);
        total += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(hits))));
    }
#endif
    for (; i < length; ++i)
        total += bytes[i] == kLineFeed;
    return total;
}

namespace {

#if defined(__SSE2__)
// Bit k set when byte k of the 64 bytes at p is a line feed.
inline std::uint64_t Mask64(const std::uint8_t* p)
{
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLineFeed));
    auto m = [&](int o) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o)), lf))));
    };
    return m(0) | (m(16) << 16) | (m(32) << 32) | (m(48) << 48);
}
#endif

// Asks for the bytes a long scan reaches soon; the address may lie outside
// the range (prefetching never faults), so it is formed as an integer.
inline void Prefetch(const std::uint8_t* bytes, std::ptrdiff_t at)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(bytes) + at));
}

// Bits set in a mask, without relying on a popcount instruction (which the
// baseline x86-64 target lacks and would turn into a library call).
inline std::size_t Bits(std::uint64_t m)
{
    m = m - ((m >> 1) & 0x5555555555555555ull);
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::size_t>((m * 0x0101010101010101ull) >> 56);
}

// Index of the n-th (n >= 1) set bit of a mask that has at least n.
inline int NthBit(std::uint64_t mask, std::size_t n)
{
    for (std::size_t k = 1; k < n; ++k)
        mask &= mask - 1;
    return std::countr_zero(mask);
}

// Index of the n-th set bit counted from the top.
inline int NthBitFromTop(std::uint64_t mask, std::size_t n)
{
    for (std::size_t k = 1; k < n; ++k)
        mask &= ~(std::uint64_t{1} << (63 - std::countl_zero(mask)));
    return 63 - std::countl_zero(mask);
}

}  // namespace

std::size_t FindNth(const std::uint8_t* bytes, std::size_t length, std::size_t n,
                    std::size_t* found)
{
    std::size_t left = n;
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; length - i >= 64; i += 64) {
        Prefetch(bytes, static_cast<std::ptrdiff_t>(i) + 1024);
        std::uint64_t mask = Mask64(bytes + i);
        std::size_t c = Bits(mask);
        if (c >= left) {
            *found = n;
            return i + static_cast<std::size_t>(NthBit(mask, left));
        }
        left -= c;
    }
#endif
    for (; i < length; ++i) {
        if (bytes[i] == kLineFeed && --left == 0) {
            *found = n;
            return i;
        }
    }
    *found = n - left;
    return length;
}

std::size_t FindNthFromEnd(const std::uint8_t* bytes, std::size_t length, std::size_t n,
                           std::size_t* found)
{
    std::size_t left = n;
    std::size_t end = length;
#if defined(__SSE2__)
    for (; end >= 64; end -= 64) {
        Prefetch(bytes, static_cast<std::ptrdiff_t>(end) - 1024);
        std::uint64_t mask = Mask64(bytes + end - 64);
        std::size_t c = Bits(mask);
        if (c >= left) {
            *found = n;
            return end - 64 + static_cast<std::size_t>(NthBitFromTop(mask, left));
        }
        left -= c;
    }
#endif
    while (end > 0) {
        --end;
        if (bytes[end] == kLineFeed && --left == 0) {
            *found = n;
            return end;
        }
    }
    *found = n - left;
    return length;
}

}  // namespace line_feeds

namespace line_feed_cache {

namespace {

// One cache entry: 8208 bytes, the five of them one 41040-byte block.
struct Entry {
    Entry* next;
    std::uint64_t handle;
    // Fenwick tree over the blocks: counter i covers blocks (i & (i + 1)) to
    // i, so the last counter holds the page total.
    std::uint64_t counter[kBlocks];
};
static_assert(sizeof(Entry) == 8208);

// Taken from the heap on first use and kept for the life of the process.
constinit Entry* entries = nullptr;  // the block
constinit Entry* head = nullptr;     // most recently used first
constinit pages::Handle last_miss = 0;

std::uint64_t BlockCount(const std::uint8_t* bytes, std::size_t block)
{
    return line_feeds::Count(bytes + block * kBlockBytes, kBlockBytes);
}

void Build(Entry* e, const std::uint8_t* bytes)
{
    for (std::size_t b = 0; b < kBlocks; ++b)
        e->counter[b] = BlockCount(bytes, b);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        std::size_t parent = i | (i + 1);
        if (parent < kBlocks)
            e->counter[parent] += e->counter[i];
    }
}

// Line feeds in blocks [0, block).
std::uint64_t Prefix(const Entry* e, std::size_t block)
{
    std::uint64_t sum = 0;
    for (std::size_t i = block; i > 0; i &= i - 1)
        sum += e->counter[i - 1];
    return sum;
}

// The block that holds the target-th line feed (target >= 1, at most the
// page total) and how many line feeds of that block come before and
// including it.
std::size_t Descend(const Entry* e, std::uint64_t target, std::uint64_t* rest)
{
    std::size_t pos = 0;
    for (std::size_t step = kBlocks / 2; step > 0; step /= 2) {
        if (e->counter[pos + step - 1] < target) {
            pos += step;
            target -= e->counter[pos - 1];
        }
    }
    *rest = target;
    return pos;
}

Entry* FindEntry(pages::Handle page, Entry** before)
{
    Entry* prev = nullptr;
    for (Entry* e = head; e; prev = e, e = e->next) {
        if (e->handle == page) {
            *before = prev;
            return e;
        }
    }
    return nullptr;
}

void MoveToFront(Entry* e, Entry* before)
{
    if (before) {
        before->next = e->next;
        e->next = head;
        head = e;
    }
}

Entry* Front(pages::Handle page) { return head && head->handle == page ? head : nullptr; }

}  // namespace

bool Acquire()
{
    AssertTokenHeld("line-feed cache");
    if (entries)
        return true;
    entries = new (std::nothrow) Entry[kEntries];
    if (!entries)
        return false;
    std::memset(static_cast<void*>(entries), 0, sizeof(Entry) * kEntries);
    for (int i = 0; i < kEntries; ++i)
        entries[i].next = i + 1 < kEntries ? &entries[i + 1] : nullptr;
    head = entries;
    return true;
}

bool Use(pages::Handle page, const std::uint8_t* bytes)
{
    AssertTokenHeld("line-feed cache");
    if (!head || page == 0)
        return false;
    Entry* before = nullptr;
    if (Entry* e = FindEntry(page, &before)) {
        MoveToFront(e, before);
        return true;
    }
    // A page asked about once is scanned directly; one asked about again is
    // worth counting whole.
    if (page != last_miss) {
        last_miss = page;
        return false;
    }
    Entry* last = head;
    before = nullptr;
    while (last->next) {
        before = last;
        last = last->next;
    }
    MoveToFront(last, before);
    last->handle = page;
    Build(last, bytes);
    return true;
}

void PageChanged(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                 std::size_t length)
{
    AssertTokenHeld("line-feed cache");
    if (length == 0 || !head)
        return;
    Entry* before = nullptr;
    Entry* e = FindEntry(page, &before);
    if (!e)
        return;
    MoveToFront(e, before);
    std::size_t first = start / kBlockBytes;
    std::size_t last = (start + length - 1) / kBlockBytes;
    if (last - first >= 64) {
        Build(e, bytes);
        return;
    }
    for (std::size_t b = first; b <= last; ++b) {
        // The block's own count is the tree's value at b minus that of the
        // blocks before it in the same counter.
        std::uint64_t old = Prefix(e, b + 1) - Prefix(e, b);
        std::uint64_t now = BlockCount(bytes, b);
        if (now == old)
            continue;
        std::uint64_t delta = now - old;
        for (std::size_t i = b; i < kBlocks; i |= i + 1)
            e->counter[i] += delta;
    }
}

void PageFreed(pages::Handle page)
{
    AssertTokenHeld("line-feed cache");
    if (last_miss == page)
        last_miss = 0;
    if (!head)
        return;
    Entry* before = nullptr;
    Entry* e = FindEntry(page, &before);
    if (!e)
        return;
    e->handle = 0;
    if (!e->next)
        return;
    if (before)
        before->next = e->next;
    else
        head = e->next;
    Entry* last = head;
    while (last->next)
        last = last->next;
    last->next = e;
    e->next = nullptr;
}

std::uint64_t CountRange(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                         std::size_t length)
{
    Entry* e = Front(page);
    std::size_t first_whole = (start + kBlockBytes - 1) / kBlockBytes;
    std::size_t end_whole = (start + length) / kBlockBytes;
    if (!e || first_whole >= end_whole)
        return line_feeds::Count(bytes + start, length);
    std::size_t head_end = first_whole * kBlockBytes;
    std::size_t tail_start = end_whole * kBlockBytes;
    return line_feeds::Count(bytes + start, head_end - start) + Prefix(e, end_whole) -
           Prefix(e, first_whole) + line_feeds::Count(bytes + tail_start, start + length - tail_start);
}

std::size_t FindNth(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                    std::size_t length, std::size_t n, std::size_t* found)
{
    Entry* e = Front(page);
    std::size_t first_whole = (start + kBlockBytes - 1) / kBlockBytes;
    std::size_t end_whole = (start + length) / kBlockBytes;
    if (!e || first_whole >= end_whole)
        return start + line_feeds::FindNth(bytes + start, length, n, found);

    // The partial block at the start.
    std::size_t head_end = first_whole * kBlockBytes;
    std::size_t got = 0;
    std::size_t at = line_feeds::FindNth(bytes + start, head_end - start, n, &got);
    if (got == n) {
        *found = n;
        return start + at;
    }
    std::size_t left = n - got;

    // Whole blocks, through the tree.
    std::uint64_t before = Prefix(e, first_whole);
    std::uint64_t whole = Prefix(e, end_whole) - before;
    if (left <= whole) {
        std::uint64_t rest;
        std::size_t block = Descend(e, before + left, &rest);
        std::size_t in_block;
        std::size_t pos = line_feeds::FindNth(bytes + block * kBlockBytes, kBlockBytes,
                                              static_cast<std::size_t>(rest), &in_block);
        *found = n;
        return block * kBlockBytes + pos;
    }
    left -= static_cast<std::size_t>(whole);

    // The partial block at the end.
    std::size_t tail_start = end_whole * kBlockBytes;
    std::size_t tail_found = 0;
    std::size_t pos = line_feeds::FindNth(bytes + tail_start, start + length - tail_start, left,
                                          &tail_found);
    if (tail_found == left) {
        *found = n;
        return tail_start + pos;
    }
    *found = n - left + tail_found;
    return start + length;
}

bool Holds(pages::Handle page)
{
    Entry* before;
    return page != 0 && FindEntry(page, &before) != nullptr;
}

void Contents(pages::Handle out[kEntries])
{
    int i = 0;
    for (Entry* e = head; e && i < kEntries; e = e->next)
        out[i++] = e->handle;
    for (; i < kEntries; ++i)
        out[i] = 0;
}

}  // namespace line_feed_cache

}  // namespace tsl
