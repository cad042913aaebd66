// The line-feed index: the scans, line queries at page and gap edges, the
// block cache (use order, eviction, recounting after edits, freed pages),
// and random edits with queries against a std::string.
#include "text/line_feed_index.h"

#include "stream_model.h"
#include "text/paged_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tsl {
namespace {

using test::Contents;
using test::ExpectLines;
using test::ExpectSoundPages;

constexpr std::uint64_t P = pages::kPageSize;

struct Counted {
    Ref<PagedStream> stream;
    Ref<LineFeedIndex> index;
};

Counted MakeCounted(const std::string& text)
{
    Counted c;
    c.stream = PagedStream::Create();
    c.index = QueryAs<LineFeedIndex>(static_cast<ByteStream*>(c.stream.Get()), kLineFeedIndexName);
    if (!text.empty())
        c.stream->Write(0, text.data(), text.size());
    return c;
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

TEST(LineFeedScanTest, CountAndFindAgreeWithAPlainScan)
{
    std::mt19937 rng(7);
    for (std::size_t length : {0u, 1u, 15u, 63u, 64u, 65u, 130u, 1000u}) {
        for (int one_in : {1, 3, 50}) {
            std::string s(length, 'x');
            for (char& c : s)
                if (rng() % one_in == 0)
                    c = '\n';
            std::vector<std::size_t> at;
            for (std::size_t i = 0; i < length; ++i)
                if (s[i] == '\n')
                    at.push_back(i);
            SCOPED_TRACE(testing::Message() << "length " << length << " one in " << one_in);
            EXPECT_EQ(line_feeds::Count(Bytes(s), length), at.size());
            for (std::size_t n = 1; n <= at.size() + 1; ++n) {
                std::size_t found = 99;
                std::size_t pos = line_feeds::FindNth(Bytes(s), length, n, &found);
                EXPECT_EQ(found, std::min(n, at.size()));
                EXPECT_EQ(pos, n <= at.size() ? at[n - 1] : length) << "n " << n;
                pos = line_feeds::FindNthFromEnd(Bytes(s), length, n, &found);
                EXPECT_EQ(found, std::min(n, at.size()));
                EXPECT_EQ(pos, n <= at.size() ? at[at.size() - n] : length) << "n " << n;
            }
        }
    }
}

TEST(LineFeedScanTest, CountOfLongRunsAgreesWithAPlainScan)
{
    // Lengths around the vector step and the point where byte counters
    // would overflow, dense and sparse, starting at odd alignments.
    std::mt19937 rng(11);
    for (std::size_t length : {127u, 128u, 129u, 8063u, 8064u, 8065u, 16129u, 32768u, 100003u}) {
        for (int one_in : {1, 2, 97}) {
            std::string s(length + 3, 'x');
            for (char& c : s)
                if (rng() % one_in == 0)
                    c = '\n';
            for (std::size_t skew : {0u, 3u}) {
                std::size_t n = std::min(length, s.size() - skew);
                std::size_t expected = 0;
                for (std::size_t i = 0; i < n; ++i)
                    expected += s[skew + i] == '\n';
                EXPECT_EQ(line_feeds::Count(Bytes(s) + skew, n), expected)
                    << "length " << n << " one in " << one_in << " skew " << skew;
            }
        }
    }
}

TEST(LineFeedIndexTest, SmallTexts)
{
    struct Case {
        std::string text;
        std::vector<std::uint64_t> line_ends;  // LineEnd of each line, the last included
    };
    const Case cases[] = {
        {"", {0}},
        {"a\nb", {1, 3}},
        {"\n", {0, 1}},
        {"\n\n\nxy\n", {0, 1, 2, 5, 6}},
        {"abc", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Counted s = MakeCounted(c.text);
        ASSERT_TRUE(s.index);
        EXPECT_EQ(s.index->LineFeedCount(), c.line_ends.size() - 1);
        for (std::size_t line = 0; line < c.line_ends.size(); ++line)
            EXPECT_EQ(s.index->LineEnd(line), c.line_ends[line]);
        ExpectLines(s.index.Get(), c.text);
    }
    Counted ab = MakeCounted("a\nb");
    std::uint64_t end = 0;
    EXPECT_EQ(ab.index->LineOf(2, &end), 1u);
    EXPECT_EQ(end, 3u);
    Counted empty = MakeCounted("");
    EXPECT_EQ(empty.index->LineOf(0, &end), 0u);
    EXPECT_EQ(end, 0u);
}

// A line feed as the last byte of a page, and one as the first byte after a
// page's gap, asked about with and without the page in the cache.
TEST(LineFeedIndexTest, LineFeedsAtPageAndGapEdges)
{
    std::string text(2 * P + 100, 'x');
    text[P - 1] = '\n';
    text[P + 500] = '\n';
    text[P + 30000] = '\n';
    Counted s = MakeCounted(text);
    ASSERT_EQ(s.stream->PageBytes(0), P);
    // Open a gap in page 1 that ends right before its line feed at 500.
    ASSERT_TRUE(s.stream->Delete(P + 400, 100));
    text.erase(P + 400, 100);
    ASSERT_EQ(s.stream->PageGap(1), 400u);
    ASSERT_EQ(text[P + 400], '\n');
    struct Query {
        bool line_of;
        std::uint64_t arg;  // line for LineEnd, offset for LineOf
        std::uint64_t line, end;
    };
    const std::vector<Query> queries = {
        {false, 0, 0, P - 1},          {true, P - 1, 0, P - 1},
        {true, P, 1, P + 400},         {false, 1, 1, P + 400},
        {true, P + 399, 1, P + 400},   {true, P + 400, 1, P + 400},
        {true, P + 401, 2, P + 29900}, {false, 2, 2, P + 29900},
    };
    // In order (each answer found from the one before), then backwards twice
    // (each searched for: once scanned, then through the cached page).
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const Query& q = queries[round == 0 ? i : queries.size() - 1 - i];
            if (q.line_of) {
                std::uint64_t end = 0;
                EXPECT_EQ(s.index->LineOf(q.arg, &end), q.line) << q.arg;
                EXPECT_EQ(end, q.end) << q.arg;
            } else {
                EXPECT_EQ(s.index->LineEnd(q.arg), q.end) << q.arg;
            }
        }
    }
    EXPECT_TRUE(line_feed_cache::Holds(s.stream->PageHandle(1)));
    ExpectLines(s.index.Get(), text);
}

// Pages asked about twice get a cache entry; the sixth page evicts the one
// used longest ago; edits of cached pages are recounted and freed pages
// leave the cache.
TEST(LineFeedIndexTest, CacheKeepsTheFivePagesUsedLast)
{
    std::mt19937 rng(3);
    std::string text(7 * P, 'y');
    for (char& c : text)
        if (rng() % 20 == 0)
            c = '\n';
    Counted s = MakeCounted(text);
    ASSERT_EQ(s.stream->PageCount(), 7u);
    std::vector<pages::Handle> handle;
    for (std::uint64_t p = 0; p < 7; ++p)
        handle.push_back(s.stream->PageHandle(p));

    // Two lines of the page that are not neighbours, so that the second is
    // searched for rather than found from the first.
    auto use = [&](std::uint64_t page) {
        std::uint64_t line = s.stream->Tree()->StartOf(page, 1);
        std::uint64_t at = text.find('\n', s.stream->Tree()->StartOf(page, 0));
        std::uint64_t first = at;
        for (std::uint64_t k = 0; k < 5; ++k)
            at = text.find('\n', at + 1);
        EXPECT_EQ(s.index->LineEnd(line + 5), at);
        EXPECT_EQ(s.index->LineEnd(line), first);
    };
    for (std::uint64_t p = 0; p < 6; ++p)
        use(p);
    pages::Handle order[line_feed_cache::kEntries];
    line_feed_cache::Contents(order);
    EXPECT_EQ(std::vector<pages::Handle>(order, order + 5),
              (std::vector<pages::Handle>{handle[5], handle[4], handle[3], handle[2], handle[1]}));
    EXPECT_FALSE(line_feed_cache::Holds(handle[0]));

    // Edit each cached page: a delete makes room, then an insert moves the
    // gap back over line feeds and writes new ones.
    for (std::uint64_t p = 1; p < 6; ++p) {
        std::uint64_t at = s.stream->Tree()->StartOf(p, 0) + 1000 + p * 37;
        ASSERT_TRUE(s.stream->Delete(at, 5));
        text.erase(at, 5);
        ASSERT_TRUE(s.stream->Write(at - 700, "\n\n", 2));
        text.insert(at - 700, "\n\n");
        EXPECT_TRUE(line_feed_cache::Holds(handle[p]));
        use(p);
    }
    EXPECT_EQ(Contents(s.stream.Get()), text);
    ExpectSoundPages(s.stream.Get(), text);
    ExpectLines(s.index.Get(), text);

    // A whole page deleted: its entry is emptied and goes to the back.
    use(3);
    ASSERT_TRUE(line_feed_cache::Holds(handle[3]));
    std::uint64_t start = s.stream->Tree()->StartOf(3, 0);
    std::uint64_t bytes = s.stream->PageBytes(3);
    ASSERT_TRUE(s.stream->Delete(start, bytes));
    text.erase(start, bytes);
    EXPECT_FALSE(line_feed_cache::Holds(handle[3]));
    line_feed_cache::Contents(order);
    EXPECT_EQ(order[line_feed_cache::kEntries - 1], 0u);
    EXPECT_EQ(Contents(s.stream.Get()), text);
    ExpectLines(s.index.Get(), text);
}

// The line-feed positions of a text, kept up to date by hand for the
// random test below.
class LineModel {
public:
    explicit LineModel(const std::string& text) : text_(text)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                at_.push_back(i);
    }
    void Insert(std::uint64_t offset, char byte)
    {
        auto it = std::lower_bound(at_.begin(), at_.end(), offset);
        for (auto j = it; j != at_.end(); ++j)
            ++*j;
        if (byte == '\n')
            at_.insert(it, offset);
        text_.insert(text_.begin() + offset, byte);
    }
    void Erase(std::uint64_t offset, std::uint64_t count)
    {
        auto from = std::lower_bound(at_.begin(), at_.end(), offset);
        auto to = std::lower_bound(at_.begin(), at_.end(), offset + count);
        for (auto j = to; j != at_.end(); ++j)
            *j -= count;
        at_.erase(from, to);
        text_.erase(offset, count);
    }
    std::uint64_t LineEnd(std::uint64_t line) const { return line < at_.size() ? at_[line] : text_.size(); }
    std::uint64_t LineOf(std::uint64_t offset) const
    {
        return static_cast<std::uint64_t>(std::lower_bound(at_.begin(), at_.end(), offset) - at_.begin());
    }
    std::uint64_t Lines() const { return at_.size(); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::vector<std::uint64_t> at_;
};

// Single-byte edits around a few spots with queries in between: pages get
// cached, edited, evicted and cached again, and every answer must follow.
TEST(LineFeedIndexTest, RandomEditsAndQueries)
{
    std::mt19937 rng(11);
    std::string initial(5 * P + 123, 'z');
    for (char& c : initial)
        if (rng() % 30 == 0)
            c = '\n';
    LineModel model(initial);
    Counted s = MakeCounted(initial);
    std::uint64_t spots[7];
    for (std::uint64_t& spot : spots)
        spot = rng() % initial.size();
    for (int step = 0; step < 6000; ++step) {
        std::uint64_t size = model.Text().size();
        std::uint64_t& spot = spots[rng() % 7];
        if (rng() % 50 == 0)
            spot = rng() % (size + 1);
        std::uint64_t at = std::min<std::uint64_t>(spot + rng() % 300, size);
        switch (rng() % 4) {
        case 0: {
            char byte = rng() % 3 == 0 ? '\n' : 'k';
            ASSERT_TRUE(s.stream->Write(at, &byte, 1));
            model.Insert(at, byte);
            break;
        }
        case 1: {
            std::uint64_t count = std::min<std::uint64_t>(1 + rng() % 3, size - at);
            ASSERT_TRUE(s.stream->Delete(at, count));
            model.Erase(at, count);
            break;
        }
        default: {
            std::uint64_t end = 0;
            std::uint64_t line = model.LineOf(at);
            ASSERT_EQ(s.index->LineOf(at, &end), line) << "step " << step;
            ASSERT_EQ(end, model.LineEnd(line)) << "step " << step;
            std::uint64_t other = line + rng() % 5 - 2;
            ASSERT_EQ(s.index->LineEnd(other), model.LineEnd(other)) << "step " << step;
        }
        }
        ASSERT_EQ(s.index->LineFeedCount(), model.Lines());
    }
    EXPECT_EQ(Contents(s.stream.Get()), model.Text());
    ExpectSoundPages(s.stream.Get(), model.Text());
    ExpectLines(s.index.Get(), model.Text());
}

}  // namespace
}  // namespace tsl
