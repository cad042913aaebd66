// The page store: handles, chunk sizes, chunks given back and reused, the
// fallback to smaller chunks, locking and page copies.
#include "foundation/page_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/run_token.h"

namespace tsl {
namespace {

using pages::Handle;

constexpr std::size_t P = pages::kPageSize;

std::size_t Slot(Handle h) { return h / 1024 - 1; }

// Heap whose chunks may be at most `limit` bytes; counts what it hands out.
struct LimitedHeap {
    static inline std::size_t limit = 0;
    static inline std::size_t live = 0;
    static void* Allocate(std::size_t bytes)
    {
        if (bytes > limit)
            return nullptr;
        ++live;
        return std::aligned_alloc(4096, bytes);
    }
    static void Release(void* memory, std::size_t)
    {
        --live;
        std::free(memory);
    }
};

class PageStoreTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (Handle h : held_)
            pages::Free(h);
    }
    Handle Take()
    {
        Handle h = pages::Allocate();
        if (h)
            held_.push_back(h);
        return h;
    }
    void Give(Handle h)
    {
        pages::Free(h);
        held_.erase(std::find(held_.begin(), held_.end(), h));
    }
    std::vector<Handle> held_;
};

// Runs first in its own process (every test does under ctest).
TEST_F(PageStoreTest, FirstAllocationsFillSmallChunksFirst)
{
    ASSERT_EQ(pages::AllocatedPages(), 0u) << "not the first user of the store";
    EXPECT_EQ(Take(), 1024u);
    EXPECT_EQ(pages::PagesInChunk(1024), 4u);
    // Eight chunks of four pages, then a chunk of 1024.
    for (int i = 1; i < 8 * 4; ++i)
        ASSERT_NE(Take(), 0u);
    EXPECT_EQ(pages::ChunkCount(), 8u);
    EXPECT_EQ(held_.back(), 8u * 1024 + 3);
    Handle big = Take();
    EXPECT_EQ(big, 9u * 1024);
    EXPECT_EQ(pages::PagesInChunk(big), 1024u);
    std::set<Handle> distinct(held_.begin(), held_.end());
    EXPECT_EQ(distinct.size(), held_.size());
}

TEST_F(PageStoreTest, LowestFreePageIsReused)
{
    std::vector<Handle> h;
    for (int i = 0; i < 6; ++i)
        h.push_back(Take());
    Give(h[1]);
    Give(h[4]);
    EXPECT_EQ(Take(), h[1]);
    EXPECT_EQ(Take(), h[4]);
}

TEST_F(PageStoreTest, EmptyChunkIsReturnedAndItsSlotReused)
{
    LimitedHeap::limit = 4 * P;
    pages::ChunkHeap previous = pages::SetChunkHeap({LimitedHeap::Allocate, LimitedHeap::Release});
    // Fill whatever chunks exist, so the next page needs a new chunk.
    std::vector<Handle> filler;
    std::size_t live = LimitedHeap::live;
    Handle h;
    while ((h = Take()) != 0 && LimitedHeap::live == live)
        filler.push_back(h);
    ASSERT_NE(h, 0u);
    std::size_t slot = Slot(h);
    std::size_t chunks = pages::ChunkCount();
    Give(h);
    EXPECT_EQ(pages::ChunkCount(), chunks - 1);
    EXPECT_EQ(LimitedHeap::live, live);
    EXPECT_EQ(pages::PagesInChunk(h), 0u);
    Handle again = Take();
    EXPECT_EQ(Slot(again), slot);
    EXPECT_EQ(again % 1024, 0u);
    for (Handle f : filler)
        Give(f);
    Give(again);
    pages::SetChunkHeap(previous);
}

// Chunks that cannot be had whole are halved down to one page; allocation
// fails only when not even one page can be had.
TEST_F(PageStoreTest, ShortMemoryGivesSmallerChunksThenFails)
{
    pages::ChunkHeap previous = pages::SetChunkHeap({LimitedHeap::Allocate, LimitedHeap::Release});
    LimitedHeap::limit = ~std::size_t{0};
    while (pages::ChunkCount() < 8)
        ASSERT_NE(Take(), 0u);
    struct Case {
        std::size_t limit;
        std::size_t pages;  // in the next new chunk
    };
    for (Case c : {Case{1024 * P, 1024}, Case{300 * P, 256}, Case{P, 1}, Case{P - 1, 0}}) {
        SCOPED_TRACE(c.limit);
        LimitedHeap::limit = c.limit;
        std::size_t chunks = pages::ChunkCount();
        Handle h;
        while ((h = Take()) != 0 && pages::ChunkCount() == chunks) {
        }
        if (c.pages == 0) {
            EXPECT_EQ(h, 0u);
        } else {
            ASSERT_NE(h, 0u);
            EXPECT_EQ(pages::PagesInChunk(h), c.pages);
        }
    }
    for (Handle h : held_)
        pages::Free(h);
    held_.clear();
    pages::SetChunkHeap(previous);
}

TEST_F(PageStoreTest, AllSlotsUsedFails)
{
    pages::ChunkHeap previous = pages::SetChunkHeap({LimitedHeap::Allocate, LimitedHeap::Release});
    LimitedHeap::limit = P;  // one page per new chunk
    Handle h;
    while ((h = Take()) != 0) {
    }
    EXPECT_EQ(pages::ChunkCount(), pages::kChunkSlots);
    Give(held_.back());
    EXPECT_NE(Take(), 0u);
    for (Handle f : held_)
        pages::Free(f);
    held_.clear();
    EXPECT_EQ(pages::ChunkCount(), 0u);
    pages::SetChunkHeap(previous);
}

TEST_F(PageStoreTest, LockReadAndWritePages)
{
    Handle a = Take();
    Handle b = Take();
    std::vector<std::uint8_t> data(P);
    for (std::size_t i = 0; i < P; ++i)
        data[i] = static_cast<std::uint8_t>(i * 13);
    pages::WritePage(a, data.data());
    {
        pages::PageLock lock(a, 0);
        ASSERT_NE(lock.Bytes(), nullptr);
        EXPECT_EQ(std::memcmp(lock.Bytes(), data.data(), P), 0);
        EXPECT_EQ(pages::LockedPages(), 1u);
        pages::PageLock other(b, pages::kLockWrite | pages::kLockDiscard);
        std::memset(other.Bytes(), 7, P);
        EXPECT_EQ(pages::LockedPages(), 2u);
    }
    EXPECT_EQ(pages::LockedPages(), 0u);
    std::vector<std::uint8_t> out(P);
    pages::ReadPage(b, out.data());
    EXPECT_EQ(out, std::vector<std::uint8_t>(P, 7));

    // Handles that name no page.
    Give(b);
    for (Handle bad : {Handle{0}, Handle{5}, b, Handle{1024 * 1024 + 3}, ~Handle{0}})
        EXPECT_EQ(pages::Lock(bad, 0), nullptr) << bad;
    pages::Free(0);
    pages::Free(b);  // already free: ignored
    EXPECT_EQ(pages::LockedPages(), 0u);
}

}  // namespace
}  // namespace tsl

namespace tsl::pages {
namespace {

// A thread outside the thread layer reaches the store only under the token:
// inside a TokenScope it may, without one a debug build stops it.
TEST(PageStoreTokenTest, AThreadOutsideTheLayerNeedsItsTokenScope)
{
    Handle inside = 0;
    std::thread reader([&] {
        TokenScope scope;
        inside = Allocate();
        Free(inside);
    });
    {
        BlockingCall blocking;  // the reader waits for the token this thread holds
        reader.join();
    }
    EXPECT_NE(inside, 0u);
#ifdef NDEBUG
    GTEST_SKIP() << "the check without the token is a debug-build assertion";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread outside([] { Free(Allocate()); });
            outside.join();
        },
        "editor state touched without the run token: foundation.page_store");
#endif
}

}  // namespace
}  // namespace tsl::pages
