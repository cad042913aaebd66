// The line-feed index interface that a stream counting line feeds offers,
// with the observer it tells about changes; below it, the line-feed counting
// for the paged stream: fast scans over byte ranges, and
// the process-wide block cache that keeps, for the pages used most recently,
// a Fenwick tree of line-feed counts per 32-byte block of the raw page (gap
// included), so the n-th line feed of a cached page is found with a short
// descent and a scan of one block.
//
// The page's gap holds stale bytes; callers only ever ask about ranges that
// lie inside text, and whole blocks inside such a range hold text only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bytes.h"
#include "foundation/object.h"
#include "foundation/page_store.h"

namespace tsl {

// Name under which a stream answers Query with its LineFeedIndex.
inline constexpr const char kLineFeedIndexName[] = "STREAMLINEFEEDINDEX";

// Told after a stream changed. Line numbers and line-feed counts are
// meaningful only while the stream counts line feeds; otherwise 0.
class ChangeObserver {
public:
    virtual void Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                          std::uint64_t line_feeds) = 0;
    virtual void Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                         std::uint64_t line_feeds) = 0;

protected:
    ~ChangeObserver() = default;
};

// Lines end with a line feed (byte 10); the last line is the text after the
// last line feed. Lines are numbered from 0.
class LineFeedIndex : public Interface {
public:
    // The observer is not referenced.
    virtual void SetObserver(ChangeObserver* observer) = 0;
    virtual std::uint64_t LineFeedCount() = 0;
    // Offset of the line feed ending `line`; the stream's length when the
    // line has none (the last line, or a line beyond it).
    virtual std::uint64_t LineEnd(std::uint64_t line) = 0;
    // Line holding `offset`; `end` (optional) gets the offset of the line
    // feed that ends it, or the length for the last line.
    virtual std::uint64_t LineOf(std::uint64_t offset, std::uint64_t* end) = 0;

protected:
    ~LineFeedIndex() = default;
};

// Counting helpers.
namespace line_feeds {

std::size_t Count(const std::uint8_t* bytes, std::size_t length);
// Position of the n-th line feed (n >= 1) in bytes[0, length); when there
// are fewer, returns length. `found` gets how many of the n were found.
std::size_t FindNth(const std::uint8_t* bytes, std::size_t length, std::size_t n,
                    std::size_t* found);
// Position of the n-th line feed (n >= 1) counted back from the end.
std::size_t FindNthFromEnd(const std::uint8_t* bytes, std::size_t length, std::size_t n,
                           std::size_t* found);

}  // namespace line_feeds

// The block cache, shared by every stream of the process.
namespace line_feed_cache {

inline constexpr int kEntries = 5;
inline constexpr std::size_t kBlockBytes = 32;
inline constexpr std::size_t kBlocks = pages::kPageSize / kBlockBytes;

// Makes the cache on first use; false when it cannot be allocated.
bool Acquire();

// The raw bytes [start, start + length) of a page changed; a cached page
// recounts the blocks they overlap.
void PageChanged(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                 std::size_t length);
// The page goes back to the store.
void PageFreed(pages::Handle page);

// Whether the page has an entry, moving it to the front of the use order. A
// page that has none gets one when it was also the page of the previous miss:
// a page asked about once is cheaper to scan than to count whole.
bool Use(pages::Handle page, const std::uint8_t* bytes);

// Line feeds in the raw range [start, start + length) of the page (all of it
// text). `bytes` is the locked page. The tree is used when the page is the
// front entry (after Use), otherwise the range is scanned.
std::uint64_t CountRange(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                         std::size_t length);
// Raw position of the n-th line feed (n >= 1) in the range; when there are
// fewer, returns start + length. `found` gets how many were found.
std::size_t FindNth(pages::Handle page, const std::uint8_t* bytes, std::size_t start,
                    std::size_t length, std::size_t n, std::size_t* found);

// Diagnostics: whether a page has an entry, and the pages in use order.
bool Holds(pages::Handle page);
void Contents(pages::Handle out[kEntries]);

}  // namespace line_feed_cache

}  // namespace tsl
