// PageTree against a vector of entries: random inserts, removals and count
// changes over thousands of pages (so that inner nodes split and merge), the
// lookups by counter and by page, and insertions that fail part-way.
#include "text/page_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace tsl {
namespace {

// Page callbacks that hand out numbers and remember which are live; they
// can be told to fail after a number of pages.
struct FakePages {
    // Static, so every test shares it. ExpectSame compares its size with one model, so only one
    // tree may hold pages at a time.
    static inline std::set<pages::Handle> live;
    // Starts at 1 because 0 is the result of a failed allocation. Numbers are handed out in
    // sequence and not reused, so a stale handle cannot pass for a live one.
    static inline pages::Handle next = 1;
    static inline long budget = -1;  // pages still allowed, -1 unlimited
    static pages::Handle Allocate()
    {
        // Once the budget is used up, each further call fails until a test sets it again. A
        // negative budget skips both checks.
        if (budget == 0)
            return 0;
        if (budget > 0)
            --budget;
        live.insert(next);
        return next++;
    }
    // A handle already freed, or never handed out, erases nothing and fails here.
    static void Free(pages::Handle h) { EXPECT_EQ(live.erase(h), 1u) << "freed twice: " << h; }
};

// The starts in before are valid only after Index has run. A change to pages leaves them stale
// until the next call.
struct Model {
    struct Page {
        pages::Handle handle;
        std::uint64_t gap, bytes, line_feeds;
    };
    std::vector<Page> pages;
    // Sums over the pages before each page, made by Index.
    std::vector<std::uint64_t> before[2];
    // Bytes of 10, 0 and 5 give 0, 10, 10, 15. The extra last element is the total, and lets
    // Start(page + 1) serve as the end of the last page.
    void Index()
    {
        for (int c = 0; c < 2; ++c) {
            before[c].assign(pages.size() + 1, 0);
            for (std::size_t i = 0; i < pages.size(); ++i)
                before[c][i + 1] = before[c][i] + (c == 0 ? pages[i].bytes : pages[i].line_feeds);
        }
    }
    std::uint64_t Start(std::size_t page, int counter) const { return before[counter][page]; }
};

// A failed ASSERT leaves only this function, so a caller that loops has to check HasFatalFailure
// itself.
void ExpectSame(PageTree& tree, const Model& m)
{
    ASSERT_TRUE(tree.Verify());
    ASSERT_EQ(tree.PageCount(), m.pages.size());
    std::uint64_t s0 = 0, s1 = 0;
    for (std::size_t i = 0; i < m.pages.size(); ++i) {
        // The sums do not yet include page i here, so they are its start.
        if (i % 97 == 0) {
            ASSERT_EQ(tree.StartOf(i, 0), s0);
            ASSERT_EQ(tree.StartOf(i, 1), s1);
        }
        const PageTree::Entry& e = tree.At(i);
        ASSERT_EQ(e.handle, m.pages[i].handle) << i;
        ASSERT_EQ(e.gap, m.pages[i].gap) << i;
        ASSERT_EQ(e.count[0], m.pages[i].bytes) << i;
        ASSERT_EQ(e.count[1], m.pages[i].line_feeds) << i;
        s0 += m.pages[i].bytes;
        s1 += m.pages[i].line_feeds;
    }
    ASSERT_EQ(tree.Total(0), s0);
    ASSERT_EQ(tree.Total(1), s1);
    // Catches pages the tree dropped without freeing, or took without using.
    ASSERT_EQ(FakePages::live.size(), m.pages.size());
}

TEST(PageTreeTest, RandomChangesMatchAVector)
{
    std::mt19937 rng(21);
    Ref<PageTree> tree = PageTree::Create(FakePages::Allocate, FakePages::Free);
    ASSERT_TRUE(tree);
    Model m;
    int max_height = 0;
    for (int step = 0; step < 3000; ++step) {
        std::size_t n = m.pages.size();
        // While growing, 0 to 3 insert, 4 removes and 5 to 7 change a page. While shrinking, 0 to
        // 4 all remove. Steps 1000 to 1999 are the shrinking ones.
        int op = static_cast<int>(rng() % 8);
        // Grow to thousands of pages, shrink, grow again.
        bool shrinking = (step / 1000) % 2 == 1;
        // An empty tree has no page to pick, so it gets an insertion whatever the draw.
        if (op < (shrinking ? 0 : 4) || n == 0) {
            std::size_t at = rng() % (n + 1);
            std::size_t count = rng() % 4 == 0 ? 1 + rng() % 200 : 1 + rng() % 3;
            // Read before the insertion: the model expects new page at + k to carry handle first +
            // k, so pages must be allocated in page order.
            pages::Handle first = FakePages::next;
            ASSERT_TRUE(tree->InsertPages(at, count));
            for (std::size_t k = 0; k < count; ++k)
                m.pages.insert(m.pages.begin() + static_cast<std::ptrdiff_t>(at + k),
                               Model::Page{first + k, 0, 0, 0});
        } else if (op < 5 && n > 0) {
            std::size_t at = rng() % n;
            std::size_t count = std::min<std::size_t>(n - at, rng() % 4 == 0 ? 1 + rng() % 80 : 1);
            tree->RemovePages(at, count);
            m.pages.erase(m.pages.begin() + static_cast<std::ptrdiff_t>(at),
                          m.pages.begin() + static_cast<std::ptrdiff_t>(at + count));
        } else if (n > 0) {
            std::size_t at = rng() % n;
            std::uint64_t bytes = rng() % 32769, line_feeds = rng() % 100;
            switch (rng() % 4) {
            case 0:
                tree->SetCounts(at, bytes, line_feeds);
                m.pages[at].bytes = bytes;
                m.pages[at].line_feeds = line_feeds;
                break;
            case 1:
                // Takes away at most two line feeds, so the unsigned count stops at 0: 5 becomes
                // 3, 1 becomes 0. The model is changed afterwards because the amount is computed
                // from its old value.
                tree->AddCounts(at, 5, -static_cast<std::int64_t>(std::min<std::uint64_t>(m.pages[at].line_feeds, 2)));
                m.pages[at].bytes += 5;
                m.pages[at].line_feeds -= std::min<std::uint64_t>(m.pages[at].line_feeds, 2);
                break;
            case 2:
                tree->SetCount(at, 1, line_feeds);
                m.pages[at].line_feeds = line_feeds;
                break;
            default:
                tree->SetGap(at, bytes);
                m.pages[at].gap = bytes;
                // Writes the same handle back, which must change nothing, so the model has no
                // matching step.
                tree->SetPageHandle(at, tree->PageHandle(at));
            }
        }
        // Recorded at each step, since later removals may lower the tree again.
        max_height = std::max(max_height, tree->Height());

        // Lookups by page and by each counter, near the last one and far.
        n = m.pages.size();
        m.Index();
        for (int q = 0; q < 4 && n > 0; ++q) {
            // Even q takes one of the first three pages, odd q any page. The first two rounds use
            // counter 0, the last two counter 1.
            std::size_t page = q % 2 ? rng() % n : std::min(n - 1, static_cast<std::size_t>(rng() % 3));
            int counter = q / 2;
            ASSERT_EQ(tree->StartOf(page, counter), m.Start(page, counter)) << "step " << step;
            ASSERT_EQ(tree->EndOf(page, counter), m.Start(page + 1, counter));
            std::uint64_t total = m.Start(n, counter);
            // With nothing counted there is no value to look up, and the modulo below would divide
            // by zero.
            if (total == 0)
                continue;
            std::uint64_t value = rng() % total;
            std::uint64_t found, offset, count;
            ASSERT_TRUE(tree->Find(counter, value, &found, &offset, &count));
            // The strict upper bound rules out pages with a count of 0, so just one page can
            // satisfy both checks.
            std::uint64_t start = m.Start(found, counter);
            std::uint64_t own = counter == 0 ? m.pages[found].bytes : m.pages[found].line_feeds;
            ASSERT_LE(start, value) << "step " << step;
            ASSERT_LT(value, start + own) << "step " << step;
            ASSERT_EQ(offset, value - start);
            ASSERT_EQ(count, own);
            // Valid values end at total - 1, so the total itself must not be found.
            ASSERT_FALSE(tree->Find(counter, total, &found, &offset, &count));
        }
        if (step % 50 == 0)
            ExpectSame(*tree, m);
        if (HasFatalFailure())
            return;
    }
    ExpectSame(*tree, m);
    EXPECT_GE(max_height, 4);  // inner nodes below the root did split
    tree->Clear();
    EXPECT_EQ(tree->PageCount(), 0u);
    EXPECT_TRUE(FakePages::live.empty());
    EXPECT_TRUE(tree->Verify());
}

// Walking pages one after another, forwards and backwards, through the
// cached leaf.
TEST(PageTreeTest, NeighbouringLookups)
{
    Ref<PageTree> tree = PageTree::Create(FakePages::Allocate, FakePages::Free);
    ASSERT_TRUE(tree->InsertPages(0, 500));
    // Every seventh page holds no bytes and every third no line feeds, so lookups have empty pages
    // to pass over.
    for (std::uint64_t p = 0; p < 500; ++p)
        tree->SetCounts(p, p % 7 == 0 ? 0 : 100 + p, p % 3);
    std::uint64_t start = 0;
    for (std::uint64_t p = 0; p < 500; ++p) {
        ASSERT_EQ(tree->StartOf(p, 0), start);
        start += tree->Count(p, 0);
    }
    // The test comes before the decrement, so the unsigned p runs from 499 to 0 without wrapping
    // in the body.
    for (std::uint64_t p = 500; p-- > 0;) {
        start -= tree->Count(p, 0);
        ASSERT_EQ(tree->StartOf(p, 0), start);
        // An empty page starts where the next one does: page 7 shares its start with page 8, and a
        // lookup there cannot answer 7.
        if (tree->Count(p, 0) > 0) {
            std::uint64_t found, offset, count;
            ASSERT_TRUE(tree->Find(0, start, &found, &offset, &count));
            ASSERT_EQ(found, p);
            ASSERT_EQ(offset, 0u);
        }
    }
    // Line feed k lies in the page whose counter-1 range holds it; pages
    // without any are passed over.
    std::uint64_t k = 0;
    // Page 0 has none, so k = 0 is in page 1, k = 1 and 2 in page 2 at offsets 0 and 1, and k = 3
    // in page 4.
    for (std::uint64_t p = 0; p < 500; ++p) {
        for (std::uint64_t j = 0; j < p % 3; ++j, ++k) {
            std::uint64_t found, offset, count;
            ASSERT_TRUE(tree->Find(1, k, &found, &offset, &count));
            ASSERT_EQ(found, p);
            ASSERT_EQ(offset, j);
        }
    }
    // Count changes on the cached leaf are seen by the next lookup.
    std::vector<std::uint64_t> line_feeds(500);
    for (std::uint64_t p = 0; p < 500; ++p)
        line_feeds[p] = p % 3;
    for (std::uint64_t p = 0; p < 500; ++p) {
        tree->AddCount(p, 1, 2);
        line_feeds[p] += 2;
        std::uint64_t before = 0;
        for (std::uint64_t i = 0; i < p; ++i)
            before += line_feeds[i];
        std::uint64_t found, offset, count;
        // Looks up the last line feed of page p, which is found there only if the added two are
        // counted. For page 0 that is value 1.
        ASSERT_TRUE(tree->Find(1, before + line_feeds[p] - 1, &found, &offset, &count));
        ASSERT_EQ(found, p);
        ASSERT_EQ(count, line_feeds[p]);
        if (p + 1 < 500) {
            // The next line feed need not be in page p + 1: after page 2 comes page 3, still
            // without any, so page 4 answers.
            ASSERT_TRUE(tree->Find(1, before + line_feeds[p], &found, &offset, &count));
            ASSERT_GT(found, p);
        }
    }
    tree.Reset();
    EXPECT_TRUE(FakePages::live.empty());
}

TEST(PageTreeTest, FailedInsertionLeavesTheTreeAsItWas)
{
    Ref<PageTree> tree = PageTree::Create(FakePages::Allocate, FakePages::Free);
    ASSERT_TRUE(tree->InsertPages(0, 100));
    for (std::uint64_t p = 0; p < 100; ++p)
        tree->SetCounts(p, p + 1, 1);
    Model m;
    for (std::uint64_t p = 0; p < 100; ++p)
        m.pages.push_back({tree->PageHandle(p), 0, p + 1, 1});
    // The 31st of the 50 pages fails. The 30 already taken must be freed again, or ExpectSame
    // would see 130 live pages instead of 100.
    FakePages::budget = 30;
    EXPECT_FALSE(tree->InsertPages(40, 50));
    // The budget is static, so leaving it at 0 would also fail later insertions.
    FakePages::budget = -1;
    ExpectSame(*tree, m);
    // Position 100 would append. With the budget lifted, the refusal comes from the position
    // alone.
    EXPECT_FALSE(tree->InsertPages(101, 1));  // beyond the end
    ExpectSame(*tree, m);
}

}  // namespace
}  // namespace tsl
