// Test helpers shared by the stream tests: a mirror of the stream's text kept
// by a change observer, a progress tracker that fails after a number of
// checks, and checks of a paged stream's page layout against its text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/page_store.h"
#include "foundation/progress.h"
#include "foundation/byte_stream.h"
#include "text/stream_transfer.h"
#include "text/paged_stream.h"
#include "tests/support/recording_tracker.h"

namespace tsl::test {

inline std::string Contents(ByteStream* stream)
{
    std::string text(stream->Size(), '\0');
    stream->Read(0, text.data(), text.size());
    return text;
}

inline std::uint64_t LineFeeds(const std::string& text, std::size_t from, std::size_t to)
{
    return static_cast<std::uint64_t>(std::count(text.begin() + from, text.begin() + to, '\n'));
}

// Follows every Inserted and Deleted by reading the inserted bytes back, and
// checks the reported line numbers and line-feed counts on the way.
class MirrorObserver final : public ChangeObserver {
public:
    explicit MirrorObserver(ByteStream* stream) : stream_(stream) {}

    void Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                  std::uint64_t line_feeds) override
    {
        ASSERT_LE(offset, mirror.size());
        std::string data(count, '\0');
        stream_->Read(offset, data.data(), count);
        EXPECT_EQ(line, LineFeeds(mirror, 0, offset)) << "Inserted at " << offset;
        EXPECT_EQ(line_feeds, LineFeeds(data, 0, data.size())) << "Inserted at " << offset;
        mirror.insert(offset, data);
        ++calls;
    }
    void Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                 std::uint64_t line_feeds) override
    {
        ASSERT_LE(offset + count, mirror.size());
        EXPECT_EQ(line, LineFeeds(mirror, 0, offset)) << "Deleted at " << offset;
        EXPECT_EQ(line_feeds, LineFeeds(mirror, offset, offset + count)) << "Deleted at " << offset;
        mirror.erase(offset, count);
        ++calls;
    }

    std::string mirror;
    int calls = 0;

private:
    ByteStream* stream_;
};

// Every page holds 1 to 32768 bytes with its gap inside the text, its
// counters match its part of the text, no two pages share a handle, and
// no page is left locked.
inline void ExpectSoundPages(PagedStream* stream, const std::string& text)
{
    ASSERT_TRUE(stream->Tree()->Verify());
    std::vector<pages::Handle> handles;
    std::uint64_t start = 0;
    for (std::uint64_t p = 0; p < stream->PageCount(); ++p) {
        std::uint64_t n = stream->PageBytes(p);
        ASSERT_GE(n, 1u) << "page " << p;
        ASSERT_LE(n, pages::kPageSize) << "page " << p;
        ASSERT_LE(stream->PageGap(p), n) << "page " << p;
        ASSERT_LE(start + n, text.size());
        std::uint64_t expected = stream->CountsLineFeeds() ? LineFeeds(text, start, start + n) : 0;
        ASSERT_EQ(stream->PageLineFeeds(p), expected) << "page " << p;
        handles.push_back(stream->PageHandle(p));
        start += n;
    }
    ASSERT_EQ(start, text.size());
    std::sort(handles.begin(), handles.end());
    ASSERT_TRUE(std::adjacent_find(handles.begin(), handles.end()) == handles.end());
    ASSERT_EQ(pages::LockedPages(), 0u);
}

// Every line's end, the line of every line's first and last byte and of its
// line feed, and the line of the end of the text. Lines are visited in order
// (as a view walks them) and then backwards, so that each query is answered
// both from the line before and by a search of its own.
inline void ExpectLines(LineFeedIndex* index, const std::string& text)
{
    std::vector<std::uint64_t> ends;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            ends.push_back(i);
    ends.push_back(text.size());
    ASSERT_EQ(index->LineFeedCount(), ends.size() - 1);
    auto start_of = [&](std::size_t line) { return line == 0 ? 0 : ends[line - 1] + 1; };
    for (std::size_t line = 0; line < ends.size(); ++line) {
        std::uint64_t start = start_of(line), end = ends[line];
        ASSERT_EQ(index->LineEnd(line), end) << "line " << line;
        std::uint64_t probes[] = {start, end, start + (end - start) / 2};
        for (std::uint64_t at : std::span(probes, line % 8 == 0 ? 3 : 2)) {
            std::uint64_t got_end = ~std::uint64_t{0};
            ASSERT_EQ(index->LineOf(at, &got_end), line) << "offset " << at;
            ASSERT_EQ(got_end, end) << "offset " << at;
        }
    }
    for (std::size_t line = ends.size(); line-- > 0;) {
        std::uint64_t start = start_of(line), end = ends[line];
        ASSERT_EQ(index->LineEnd(line), end) << "line " << line;
        std::uint64_t got_end = ~std::uint64_t{0};
        ASSERT_EQ(index->LineOf(start + (end - start) / 2, &got_end), line) << "line " << line;
        ASSERT_EQ(got_end, end) << "line " << line;
    }
    ASSERT_EQ(index->LineEnd(ends.size() + 6), text.size());
    ASSERT_EQ(index->LineOf(text.size() + 3, nullptr), ends.size() - 1);
}

}  // namespace tsl::test
