// PagedStream: random edit sequences against a std::string, the page layout
// after inserts, splits, merges and whole-page deletes, the shared transfers
// with progress, cancellation and undo, low memory, and bad input.
#include "text/paged_stream.h"

#include "foundation/page_store.h"
#include "foundation/progress.h"
#include "stream_model.h"
#include "tests/support/faulty_stream.h"
#include "text/buffered_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tsl {
namespace {

using test::Contents;
using test::ExpectLines;
using test::ExpectSoundPages;
using test::RecordingTracker;
using test::MirrorObserver;

constexpr std::uint64_t P = pages::kPageSize;

Ref<LineFeedIndex> IndexOf(PagedStream* stream)
{
    return QueryAs<LineFeedIndex>(static_cast<ByteStream*>(stream), kLineFeedIndexName);
}

std::string Text(std::mt19937& rng, std::size_t size, int line_feed_one_in)
{
    std::string text(size, '\0');
    for (char& c : text)
        c = rng() % line_feed_one_in == 0 ? '\n' : static_cast<char>('a' + rng() % 26);
    return text;
}

std::string Pattern(std::size_t size, std::size_t seed = 0)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('A' + (i * 7 + seed) % 61);
    return text;
}

// Drives one stream (with line-feed counting and an observer) and a second
// stream used as copy source through random edits, checking the text, the
// page layout, the observer's view and every line query after each step.
class RandomEdits {
public:
    RandomEdits(unsigned seed, bool source_buffered)
        : rng_(seed), stream_(PagedStream::Create()), index_(IndexOf(stream_.Get())),
          observer_(stream_.Get())
    {
        if (source_buffered)
            source_ = BufferedStream::Create(3000);
        else
            source_ = PagedStream::Create();
        index_->SetObserver(&observer_);
    }

    void Run(int steps)
    {
        ASSERT_TRUE(index_);
        for (int step = 0; step < steps; ++step) {
            Step();
            ASSERT_EQ(Contents(stream_.Get()), text_) << "step " << step;
            ASSERT_EQ(observer_.mirror, text_) << "step " << step;
            ASSERT_EQ(Contents(source_.Get()), source_text_) << "step " << step;
            ExpectSoundPages(stream_.Get(), text_);
            ExpectLines(index_.Get(), text_);
            if (HasFatalFailure())
                return;
        }
    }

private:
    static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

    std::uint64_t Size()
    {
        // Sizes around page boundaries and the transfer chunk.
        static const std::uint64_t kSizes[] = {1,      2,      31,     32,    33,    299,
                                               300,    301,    4000,   P - 1, P,     P + 1,
                                               2 * P,  65000,  65001,  3 * P + 77};
        switch (rng_() % 4) {
        case 0:
            return kSizes[rng_() % std::size(kSizes)];
        case 1:
            return 1 + rng_() % (2 * P);
        default:
            return 1 + rng_() % 64;
        }
    }

    // Runs of line feeds in small writes; big writes keep the line count
    // (and so the cost of checking every line) moderate.
    int Density(std::uint64_t size)
    {
        static const int kSmall[] = {2, 24, 100};
        static const int kLarge[] = {24, 100, 1000};
        return size > 500 ? kLarge[rng_() % 3] : kSmall[rng_() % 3];
    }

    // Offsets at the ends, at page starts and gaps (and next to them), or
    // anywhere.
    std::uint64_t Offset(std::uint64_t size)
    {
        std::uint64_t at = 0;
        std::uint64_t pages = stream_->PageCount();
        switch (rng_() % 5) {
        case 0:
            at = rng_() % 2 ? 0 : size;
            break;
        case 1:
            if (pages)
                at = stream_->Tree()->StartOf(rng_() % pages, 0);
            break;
        case 2:
            if (pages) {
                std::uint64_t p = rng_() % pages;
                at = stream_->Tree()->StartOf(p, 0) + stream_->PageGap(p);
            }
            break;
        default:
            at = size ? rng_() % (size + 1) : 0;
        }
        if (rng_() % 3 == 0)
            at += rng_() % 3;
        if (at >= 1 && rng_() % 3 == 0)
            at -= 1;
        return std::min(at, size);
    }

    void Step()
    {
        std::uint64_t size = text_.size();
        int op = static_cast<int>(rng_() % 10);
        if (size > 3 * P)
            op = 4;  // keep the text small enough to check whole
        switch (op) {
        case 0:
        case 1:
        case 2: {
            std::uint64_t at = Offset(size);
            std::uint64_t n = Size();
            std::string data = Text(rng_, n, Density(n));
            ASSERT_TRUE(stream_->Write(at, data.data(), data.size()));
            text_.insert(at, data);
            break;
        }
        case 3:
        case 4: {
            if (size == 0)
                return;
            std::uint64_t at = Offset(size - 1);
            std::uint64_t count = std::min(Size(), size - at);
            ASSERT_TRUE(stream_->Delete(at, count));
            text_.erase(at, count);
            break;
        }
        case 5: {
            std::uint64_t at = Offset(size);
            std::uint64_t count = Size();
            char byte = rng_() % 2 ? '\n' : 'f';
            ASSERT_TRUE(stream_->InsertFill(at, static_cast<std::uint8_t>(byte), count, true));
            text_.insert(at, count, byte);
            break;
        }
        case 6:
        case 7: {
            if (source_text_.empty())
                return;
            std::uint64_t from = rng_() % source_text_.size();
            std::uint64_t count = std::min(Size(), source_text_.size() - from);
            std::uint64_t at = Offset(size);
            ASSERT_TRUE(stream_->InsertCopy(at, source_.Get(), from, count, true));
            text_.insert(at, source_text_.substr(from, count));
            break;
        }
        case 8: {
            if (size == 0)
                return;
            // A copy within the stream, also into its own source range.
            std::uint64_t from = rng_() % size;
            std::uint64_t count = std::min(Size(), size - from);
            std::uint64_t at = Offset(size);
            ASSERT_TRUE(stream_->InsertCopy(at, stream_.Get(), from, count, true));
            text_.insert(at, text_.substr(from, count));
            break;
        }
        default: {
            // Edit the source stream.
            if (source_text_.size() > 3 * P || (rng_() % 3 == 0 && !source_text_.empty())) {
                std::uint64_t at = rng_() % source_text_.size();
                std::uint64_t count = std::min(Size(), source_text_.size() - at);
                ASSERT_TRUE(source_->Delete(at, count));
                source_text_.erase(at, count);
            } else {
                std::uint64_t at = rng_() % (source_text_.size() + 1);
                std::uint64_t n = Size();
            std::string data = Text(rng_, n, Density(n));
                ASSERT_TRUE(source_->Write(at, data.data(), data.size()));
                source_text_.insert(at, data);
            }
        }
        }
    }

    std::mt19937 rng_;
    Ref<PagedStream> stream_;
    Ref<LineFeedIndex> index_;
    MirrorObserver observer_;
    Ref<ByteStream> source_;
    std::string text_;
    std::string source_text_;
};

TEST(PagedStreamTest, RandomEditsMatchAString)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RandomEdits edits(seed, seed % 2 == 0);
        edits.Run(120);
        if (HasFatalFailure())
            return;
    }
}

struct LayoutCase {
    const char* name;
    std::uint64_t prefill;  // bytes written into the empty stream first
    std::uint64_t offset;
    std::uint64_t count;
    std::vector<std::uint64_t> bytes;  // per page afterwards
    std::vector<std::uint64_t> gaps;
    int original_at;  // page that keeps the prefilled page's handle, or -1
};

TEST(PagedStreamTest, InsertionsLayOutPages)
{
    const LayoutCase cases[] = {
        {"one byte into empty", 0, 0, 1, {1}, {1}, -1},
        {"three pages and a bit into empty", 0, 0, 3 * P + 100, {P, P, P, 100}, {P, P, P, 100}, -1},
        {"exactly two pages into empty", 0, 0, 2 * P, {P, P}, {P, P}, -1},
        {"fits into a page", 100, 50, 1000, {1100}, {1050}, 0},
        {"full page, short head", P, 100, 1, {101, P - 100}, {101, 0}, 1},
        {"full page, long head", P, 30000, 1, {30001, P - 30000}, {30001, 0}, 0},
        {"appended behind a full page", P, P, 5, {P, 5}, {P, 5}, 0},
        {"rest in front of the tail", P, 10, 2 * P, {P, P, P}, {P, P, 10}, 2},
        {"rest on a page of its own", P, 1000, P - 1000 + 2000, {P, 2000, P - 1000},
         {P, 2000, 0}, 2},
        {"long head keeps the page", P, 20000, P + 20000, {P, P, 20000},
         {P, P, 7232}, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PagedStream> stream = PagedStream::Create();
        std::string text = Pattern(c.prefill, 3);
        if (c.prefill) {
            ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
        }
        pages::Handle original = c.prefill ? stream->PageHandle(0) : 0;
        std::string data = Pattern(c.count, 11);
        ASSERT_TRUE(stream->Write(c.offset, data.data(), data.size()));
        text.insert(c.offset, data);
        EXPECT_EQ(Contents(stream.Get()), text);
        ASSERT_EQ(stream->PageCount(), c.bytes.size());
        for (std::size_t p = 0; p < c.bytes.size(); ++p) {
            EXPECT_EQ(stream->PageBytes(p), c.bytes[p]) << "page " << p;
            EXPECT_EQ(stream->PageGap(p), c.gaps[p]) << "page " << p;
        }
        if (c.original_at >= 0) {
            EXPECT_EQ(stream->PageHandle(c.original_at), original);
        }
        ExpectSoundPages(stream.Get(), text);
    }
}

// Five full pages; most of pages 1 and 2 deleted; then an edit far away
// merges the two remainders.
TEST(PagedStreamTest, SmallNeighboursMergeWhenEditingMovesAway)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(5 * P);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    ASSERT_TRUE(stream->Delete(P + 10, P - 20));
    text.erase(P + 10, P - 20);
    ASSERT_TRUE(stream->Delete(P + 20 + 10, P - 20));
    text.erase(P + 20 + 10, P - 20);
    ASSERT_EQ(stream->PageCount(), 5u);
    EXPECT_EQ(stream->PageBytes(1), 20u);
    EXPECT_EQ(stream->PageBytes(2), 20u);
    pages::Handle kept = stream->PageHandle(1);

    ASSERT_TRUE(stream->Write(text.size(), "xyz", 3));
    text += "xyz";
    ASSERT_EQ(stream->PageCount(), 5u);  // merged, and one more at the end
    EXPECT_EQ(stream->PageBytes(1), 40u);
    EXPECT_EQ(stream->PageHandle(1), kept);
    EXPECT_EQ(stream->PageBytes(4), 3u);
    EXPECT_EQ(Contents(stream.Get()), text);
    ExpectSoundPages(stream.Get(), text);
}

// Pages next to the page being edited are left alone, so an edit that keeps
// working on one spot does not shuffle bytes back and forth.
TEST(PagedStreamTest, NoMergeNextToTheEditedPage)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(3 * P);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    ASSERT_TRUE(stream->Delete(10, P - 20));  // page 0 keeps 20 bytes
    text.erase(10, P - 20);
    ASSERT_TRUE(stream->Delete(20 + 5, P - 10));  // page 1 keeps 10 bytes
    text.erase(20 + 5, P - 10);
    ASSERT_EQ(stream->PageCount(), 3u);
    // The next edit is on page 0, a neighbour of the last page (1): no merge.
    ASSERT_TRUE(stream->Write(3, "ab", 2));
    text.insert(3, "ab");
    EXPECT_EQ(stream->PageCount(), 3u);
    // Editing page 2 now merges page 0 (last) with page 1; the full page 2
    // splits.
    ASSERT_TRUE(stream->Write(text.size() - 1, "c", 1));
    text.insert(text.size() - 1, "c");
    ASSERT_EQ(stream->PageCount(), 3u);
    EXPECT_EQ(stream->PageBytes(0), 32u);
    EXPECT_EQ(stream->PageBytes(1), P);
    EXPECT_EQ(stream->PageBytes(2), 1u);
    EXPECT_EQ(Contents(stream.Get()), text);
    ExpectSoundPages(stream.Get(), text);
}

// Two small pages right before the page last worked on are merged even
// while editing stays on that page.
TEST(PagedStreamTest, SmallPagesTwoBackMergeWhileEditingStays)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(5 * P);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    ASSERT_TRUE(stream->Delete(P + 10, P - 20));  // page 1 keeps 20 bytes
    text.erase(P + 10, P - 20);
    // From page 2 (keeps 30 bytes) into page 3 (loses 100): the page
    // worked on is now page 3.
    ASSERT_TRUE(stream->Delete(P + 20 + 30, P - 30 + 100));
    text.erase(P + 20 + 30, P - 30 + 100);
    ASSERT_EQ(stream->PageCount(), 5u);
    ASSERT_EQ(stream->LastPage(), 3u);
    EXPECT_EQ(stream->PageBytes(1), 20u);
    EXPECT_EQ(stream->PageBytes(2), 30u);

    ASSERT_TRUE(stream->Write(P + 55, "x", 1));
    text.insert(P + 55, "x");
    ASSERT_EQ(stream->PageCount(), 4u);
    EXPECT_EQ(stream->PageBytes(1), 50u);
    EXPECT_EQ(stream->PageBytes(2), P - 99);
    EXPECT_EQ(Contents(stream.Get()), text);
    ExpectSoundPages(stream.Get(), text);
}

TEST(PagedStreamTest, WholePagesAreDeletedWithoutCopying)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(5 * P);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    std::vector<pages::Handle> before;
    for (std::uint64_t p = 0; p < 5; ++p)
        before.push_back(stream->PageHandle(p));
    std::size_t allocated = pages::AllocatedPages();

    ASSERT_TRUE(stream->Delete(P - 10, 2 * P + 20));
    text.erase(P - 10, 2 * P + 20);
    ASSERT_EQ(stream->PageCount(), 3u);
    EXPECT_EQ(stream->PageHandle(0), before[0]);
    EXPECT_EQ(stream->PageHandle(1), before[3]);
    EXPECT_EQ(stream->PageHandle(2), before[4]);
    EXPECT_EQ(pages::AllocatedPages(), allocated - 2);
    // The partly deleted full page only had its gap widened: its bytes are
    // still where they were.
    {
        pages::PageLock lock(before[3], 0);
        std::string raw(reinterpret_cast<const char*>(lock.Bytes()), P);
        EXPECT_EQ(raw, Pattern(5 * P).substr(3 * P, P));
    }
    EXPECT_EQ(Contents(stream.Get()), text);
    ExpectSoundPages(stream.Get(), text);

    ASSERT_TRUE(stream->Delete(0, stream->Size()));
    EXPECT_EQ(stream->PageCount(), 0u);
    EXPECT_EQ(stream->LastPage(), PagedStream::kNoPage);
    EXPECT_EQ(pages::AllocatedPages(), allocated - 5);
}

TEST(PagedStreamTest, ReadsAcrossGapsAndPages)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(2 * P + 500);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    // Open gaps in the middle of the first two pages.
    ASSERT_TRUE(stream->Delete(P + 100, 50));
    text.erase(P + 100, 50);
    ASSERT_TRUE(stream->Delete(200, 30));
    text.erase(200, 30);
    ASSERT_NE(stream->PageGap(0), stream->PageBytes(0));
    struct Span {
        std::uint64_t offset, count;
    };
    for (Span s : {Span{190, 20}, Span{P - 40, 100}, Span{0, text.size()}, Span{text.size() - 1, 1}}) {
        std::string got(s.count, '\0');
        stream->Read(s.offset, got.data(), s.count);
        EXPECT_EQ(got, text.substr(s.offset, s.count)) << s.offset;
        EXPECT_EQ(stream->ByteAt(s.offset), static_cast<std::uint8_t>(text[s.offset]));
    }
    // Outside the text: zeros, never a crash.
    char tail[4] = {1, 1, 1, 1};
    stream->Read(text.size() - 2, tail, 4);
    EXPECT_EQ(std::string(tail, 4), text.substr(text.size() - 2) + std::string(2, '\0'));
    EXPECT_EQ(stream->ByteAt(text.size()), 0);
}

TEST(PagedStreamTest, BadRangesAreRefused)
{
    Ref<PagedStream> stream = PagedStream::Create();
    ASSERT_TRUE(stream->Write(0, "abc", 3));
    EXPECT_FALSE(stream->Write(4, "x", 1));
    EXPECT_FALSE(stream->Write(0, nullptr, 1));
    EXPECT_TRUE(stream->Write(1, nullptr, 0));
    EXPECT_FALSE(stream->Delete(4, 1));
    EXPECT_TRUE(stream->Delete(2, 100));  // cut at the end
    EXPECT_FALSE(stream->InsertCopy(0, stream.Get(), 1, 5, true));
    EXPECT_FALSE(stream->InsertCopy(0, nullptr, 0, 1, true));
    EXPECT_FALSE(stream->InsertFill(3, 'x', 1, true));
    EXPECT_FALSE(stream->Write(1, "x", ~std::uint64_t{0}));  // a length no store can hold
    EXPECT_EQ(Contents(stream.Get()), "ab");
    char name[8] = "junk";
    stream->GetName(name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST(PagedStreamTest, ClearEmptiesAndFreesPages)
{
    Ref<PagedStream> stream = PagedStream::Create();
    Ref<LineFeedIndex> index = IndexOf(stream.Get());
    MirrorObserver observer(stream.Get());
    index->SetObserver(&observer);
    std::size_t allocated = pages::AllocatedPages();
    std::string text = Pattern(3 * P) + "\n\n";
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
    stream->Clear();
    EXPECT_EQ(stream->Size(), 0u);
    EXPECT_EQ(stream->PageCount(), 0u);
    EXPECT_EQ(pages::AllocatedPages(), allocated);
    EXPECT_EQ(observer.mirror, "");
    ASSERT_TRUE(stream->Write(0, "x\n", 2));
    EXPECT_EQ(index->LineFeedCount(), 1u);
}

struct TransferCase {
    const char* name;
    bool fill;
    std::uint64_t count;
    int fail_after;  // checks before IsFailed turns true; -1 never
    bool undo;
    std::uint64_t expect_inserted;
};

TEST(PagedStreamTest, TransfersReportProgressAndStopWhenCancelled)
{
    const TransferCase cases[] = {
        {"small copy, one write", false, 300, 0, true, 300},
        {"large copy", false, 200000, -1, true, 200000},
        {"cancelled copy with undo", false, 200000, 2, true, 0},
        {"cancelled copy without undo", false, 200000, 2, false, 130000},
        {"cancelled before the first chunk", false, 200000, 0, true, 0},
        {"large fill", true, 140000, -1, true, 140000},
        {"cancelled fill with undo", true, 140000, 1, true, 0},
    };
    std::string source_text = Pattern(250000, 5);
    Ref<PagedStream> source = PagedStream::Create();
    ASSERT_TRUE(source->Write(0, source_text.data(), source_text.size()));
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PagedStream> stream = PagedStream::Create();
        std::string text = Pattern(70000, 9);
        ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
        RecordingTracker tracker(c.fail_after);
        bool ok;
        {
            ScopedTracker scope(&tracker);
            ok = c.fill ? stream->InsertFill(1234, 'z', c.count, c.undo)
                        : stream->InsertCopy(1234, source.Get(), 17, c.count, c.undo);
        }
        EXPECT_EQ(ok, c.expect_inserted == c.count);
        std::string inserted = c.fill ? std::string(c.expect_inserted, 'z')
                                      : source_text.substr(17, c.expect_inserted);
        text.insert(1234, inserted);
        EXPECT_EQ(Contents(stream.Get()), text);
        EXPECT_EQ(tracker.depth, 0);
        EXPECT_FALSE(streams::TransferBufferInUse());
        if (c.count > 300) {
            EXPECT_EQ(tracker.totals, std::vector<std::uint64_t>{c.count});
            if (ok) {
                EXPECT_EQ(tracker.positions.back(), c.count);
            }
        } else {
            EXPECT_TRUE(tracker.totals.empty());
        }
        ExpectSoundPages(stream.Get(), text);
    }
}

// A fill longer than the page store can ever hold fails at once as out of
// memory, before it takes any memory or asks for progress; the tracker
// would cancel a fill that had started.
TEST(PagedStreamTest, ATransferThatCannotBeTakenBackSaysSo)
{
    // The second chunk fails and the first cannot be deleted again: the
    // stream is not as before, and the command hears of it.
    Ref<PagedStream> inner = PagedStream::Create();
    ASSERT_TRUE(inner);
    auto target = MakeRef<test::FaultyStream>(inner.Get());
    target->writes_before_failing = 1;
    target->failing_deletes = 1;
    test::RecordingTracker tracker;
    {
        ScopedTracker scope(&tracker);
        EXPECT_FALSE(streams::InsertFill(target.Get(), 0, 'x', 100000, true));
    }
    EXPECT_GT(inner->Size(), 0u);
    EXPECT_EQ(tracker.errors.size(), 1u);

    // Taken back, it stays silent.
    Ref<PagedStream> other = PagedStream::Create();
    auto kept = MakeRef<test::FaultyStream>(other.Get());
    kept->writes_before_failing = 1;
    test::RecordingTracker quiet;
    {
        ScopedTracker scope(&quiet);
        EXPECT_FALSE(streams::InsertFill(kept.Get(), 0, 'x', 100000, true));
    }
    EXPECT_EQ(other->Size(), 0u);
    EXPECT_TRUE(quiet.errors.empty());
}

TEST(PagedStreamTest, FillLongerThanAnyStoreFailsAtOnce)
{
    const std::uint64_t kHuge[] = {std::uint64_t{1} << 40, ~std::uint64_t{0}};
    for (bool buffered : {false, true}) {
        for (std::uint64_t count : kHuge) {
            SCOPED_TRACE(buffered ? "buffered" : "paged");
            SCOPED_TRACE(count);
            Ref<ByteStream> stream;
            if (buffered)
                stream = BufferedStream::Create(3000);
            else
                stream = PagedStream::Create();
            ASSERT_TRUE(stream->Write(0, "abc", 3));
            const std::size_t allocated = pages::AllocatedPages();
            RecordingTracker tracker(2);
            {
                ScopedTracker scope(&tracker);
                EXPECT_FALSE(stream->InsertFill(1, 'x', count, true));
            }
            EXPECT_EQ(tracker.low_memory, std::vector<std::string>{"editor\\xstream 1072"});
            EXPECT_TRUE(tracker.totals.empty());
            EXPECT_EQ(Contents(stream.Get()), "abc");
            EXPECT_EQ(pages::AllocatedPages(), allocated);
        }
    }
}

// Copies within one stream that take several chunks, with the insertion
// point before, inside and behind the source range.
TEST(PagedStreamTest, LargeCopyWithinOneStream)
{
    const std::uint64_t kFrom = 50000, kCount = 200000;
    for (std::uint64_t at : {std::uint64_t{10}, kFrom, kFrom + 70001, kFrom + kCount, std::uint64_t{260000}}) {
        SCOPED_TRACE(at);
        Ref<PagedStream> stream = PagedStream::Create();
        std::string text = Pattern(270000, 1);
        ASSERT_TRUE(stream->Write(0, text.data(), text.size()));
        ASSERT_TRUE(stream->InsertCopy(at, stream.Get(), kFrom, kCount, true));
        text.insert(at, text.substr(kFrom, kCount));
        EXPECT_EQ(Contents(stream.Get()), text);
    }
}

// While one transfer holds the shared buffer, another (here started by the
// observer) works through its own small buffer.
TEST(PagedStreamTest, NestedTransferUsesItsOwnBuffer)
{
    struct Nested final : ChangeObserver {
        void Inserted(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override
        {
            in_use.push_back(streams::TransferBufferInUse());
            if (in_use.size() == 1) {
                ASSERT_TRUE(other->InsertFill(0, 'q', 1000, true));
            }
        }
        void Deleted(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {}
        PagedStream* other = nullptr;
        std::vector<bool> in_use;
    } observer;
    Ref<PagedStream> stream = PagedStream::Create();
    Ref<PagedStream> other = PagedStream::Create();
    Ref<LineFeedIndex> index = IndexOf(stream.Get());
    observer.other = other.Get();
    index->SetObserver(&observer);
    ASSERT_TRUE(stream->InsertFill(0, 'a', 100000, true));
    EXPECT_EQ(observer.in_use, (std::vector<bool>{true, true}));
    EXPECT_EQ(Contents(stream.Get()), std::string(100000, 'a'));
    EXPECT_EQ(Contents(other.Get()), std::string(1000, 'q'));
    EXPECT_FALSE(streams::TransferBufferInUse());
}

// Chunk memory that cannot be had: the page store serves its free pages
// and then fails; an insertion that needs new pages reports low memory and
// leaves the stream as it was.
TEST(PagedStreamTest, OutOfPagesReportsLowMemoryAndChangesNothing)
{
    Ref<PagedStream> stream = PagedStream::Create();
    std::string text = Pattern(P - 10);
    ASSERT_TRUE(stream->Write(0, text.data(), text.size()));

    pages::ChunkHeap failing{[](std::size_t) -> void* { return nullptr; },
                             [](void*, std::size_t) {}};
    pages::ChunkHeap previous = pages::SetChunkHeap(failing);
    std::vector<pages::Handle> hoard;
    while (pages::Handle h = pages::Allocate())
        hoard.push_back(h);

    RecordingTracker tracker(-1);
    {
        ScopedTracker scope(&tracker);
        std::string data = Pattern(3 * P);
        EXPECT_FALSE(stream->Write(5, data.data(), data.size()));
        EXPECT_FALSE(stream->InsertFill(5, 'x', 100000, true));
    }
    EXPECT_EQ(tracker.low_memory.size(), 2u);
    for (const std::string& where : tracker.low_memory)
        EXPECT_EQ(where, "editor\\xstream 1072");
    EXPECT_EQ(Contents(stream.Get()), text);
    ExpectSoundPages(stream.Get(), text);
    // Fitting into the page it lands on still works.
    ASSERT_TRUE(stream->Write(5, "ok", 2));
    text.insert(5, "ok");
    EXPECT_EQ(Contents(stream.Get()), text);

    for (pages::Handle h : hoard)
        pages::Free(h);
    pages::SetChunkHeap(previous);
}

TEST(PagedStreamTest, LineFeedIndexOnlyForEmptyOrCountingStreams)
{
    Ref<PagedStream> plain = PagedStream::Create();
    ASSERT_TRUE(plain->Write(0, "a\nb", 3));
    EXPECT_FALSE(IndexOf(plain.Get()));
    EXPECT_FALSE(plain->CountsLineFeeds());
    EXPECT_EQ(QueryAs<Interface>(static_cast<ByteStream*>(plain.Get()), "TEXTSTREAM"), nullptr);

    Ref<PagedStream> counted = PagedStream::Create();
    Ref<LineFeedIndex> index = IndexOf(counted.Get());
    ASSERT_TRUE(index);
    ASSERT_TRUE(counted->Write(0, "a\nb", 3));
    Ref<LineFeedIndex> again = IndexOf(counted.Get());
    EXPECT_EQ(again.Get(), index.Get());
    // The index keeps the stream alive.
    ByteStream* raw = counted.Get();
    counted.Reset();
    again.Reset();
    EXPECT_EQ(index->LineFeedCount(), 1u);
    EXPECT_EQ(raw->Size(), 3u);
    EXPECT_FALSE(QueryAs<LineFeedIndex>(index.Get(), "STREAMLINEFEEDINDEx"));
    EXPECT_TRUE(QueryAs<LineFeedIndex>(index.Get(), kLineFeedIndexName));
}

}  // namespace
}  // namespace tsl
