// Block pool allocation, the free marks, and compaction moving live blocks.
#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace tsl {
namespace {

TEST(BlockPoolTest, SizesFollowTheCreationRules)
{
    Ref<BlockPool> small = BlockPool::Create(10, 0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->BlockSize(), 16u);
    EXPECT_EQ(small->BlocksPerChunk(), 126u);

    Ref<BlockPool> nodes = BlockPool::Create(872, 12);
    EXPECT_EQ(nodes->BlockSize(), 872u);
    EXPECT_EQ(nodes->BlocksPerChunk(), 12u);

    Ref<BlockPool> huge = BlockPool::Create(1 << 20, 1 << 20);
    EXPECT_EQ(huge->BlocksPerChunk(), 2147483647u / (1 << 20));

    // Sizes that no chunk can hold are refused, also where rounding up to a
    // multiple of 8 would wrap around.
    for (std::size_t size : {std::size_t{2147483648u}, SIZE_MAX - 6, SIZE_MAX})
        for (std::size_t per_chunk : {std::size_t{0}, std::size_t{5}})
            EXPECT_FALSE(BlockPool::Create(size, per_chunk)) << size << " " << per_chunk;
}

TEST(BlockPoolTest, AllocateGivesZeroedDistinctBlocksAndFreeMarksThem)
{
    Ref<BlockPool> pool = BlockPool::Create(32, 4);
    std::set<void*> blocks;
    for (int i = 0; i < 9; ++i) {
        auto* b = static_cast<unsigned char*>(pool->Allocate());
        ASSERT_NE(b, nullptr);
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(b[j], 0);
        std::memset(b, 0xAB, 32);
        blocks.insert(b);
    }
    EXPECT_EQ(blocks.size(), 9u);
    EXPECT_EQ(pool->BlocksInUse(), 9u);
    EXPECT_EQ(pool->ChunkCount(), 3u);
    EXPECT_EQ(pool->BlocksFree(), 3u);

    auto* first = static_cast<unsigned char*>(*blocks.begin());
    pool->Free(first);
    EXPECT_EQ(std::memcmp(first, "free", 4), 0);
    for (int j = 16; j < 32; ++j)
        EXPECT_EQ(first[j], 0);
    pool->Free(nullptr);
    EXPECT_EQ(pool->BlocksInUse(), 8u);
    EXPECT_EQ(pool->BlocksFree(), 4u);
    // The block freed last is handed out first.
    EXPECT_EQ(pool->Allocate(), first);
}

// Owners keep pointers to their blocks; relocation must repoint them and the
// data must survive the move.
TEST(BlockPoolTest, CompactMovesLiveBlocksAndReturnsChunks)
{
    Ref<BlockPool> pool = BlockPool::Create(24, 4);
    std::vector<void*> owned;
    for (int i = 0; i < 16; ++i)
        owned.push_back(pool->Allocate());
    ASSERT_EQ(pool->ChunkCount(), 4u);
    // Keep one block in each chunk alive, each holding its index, with
    // contents that start with "free" to show marks are not trusted.
    std::map<void*, int> value;
    std::vector<void*> live;
    for (int i = 0; i < 16; ++i) {
        if (i % 4 == 1) {
            std::memcpy(owned[i], "free", 4);
            std::memcpy(static_cast<char*>(owned[i]) + 4, &i, sizeof i);
            live.push_back(owned[i]);
        } else {
            pool->Free(owned[i]);
        }
    }
    ASSERT_EQ(pool->BlocksFree(), 12u);

    struct Context {
        std::vector<void*>* live;
        int moves = 0;
    } ctx{&live};
    pool->Compact(
        [](void* c, void* from, void* to) {
            auto* context = static_cast<Context*>(c);
            for (void*& p : *context->live)
                if (p == from)
                    p = to;
            ++context->moves;
        },
        &ctx);

    // 12 free of 4 per chunk: chunks go while at least 8 blocks are free.
    EXPECT_LT(pool->ChunkCount(), 4u);
    EXPECT_GT(ctx.moves, 0);
    EXPECT_EQ(pool->BlocksInUse(), 4u);
    EXPECT_EQ(pool->BlocksFree() + pool->BlocksInUse(), pool->ChunkCount() * 4);
    EXPECT_LT(pool->BlocksFree(), 8u);
    std::set<void*> distinct(live.begin(), live.end());
    EXPECT_EQ(distinct.size(), 4u);
    for (std::size_t k = 0; k < live.size(); ++k) {
        int stored;
        std::memcpy(&stored, static_cast<char*>(live[k]) + 4, sizeof stored);
        EXPECT_EQ(stored, static_cast<int>(4 * k + 1));
        EXPECT_EQ(std::memcmp(live[k], "free", 4), 0);
    }
    // The pool stays usable: every remaining free block can be taken.
    std::size_t more = pool->BlocksFree();
    for (std::size_t i = 0; i < more; ++i)
        EXPECT_NE(pool->Allocate(), nullptr);
    for (void* p : live)
        pool->Free(p);
}

}  // namespace
}  // namespace tsl
