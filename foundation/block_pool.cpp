// Fixed-size block pool: chunks of blocks with a free list threaded through
// the free blocks ("free" at offset 0, the link at offset 8).
#include "foundation/block_pool.h"

#include "foundation/bit_set.h"

#include <cstdlib>
#include <cstring>

namespace tsl {

namespace {
constexpr char kFreeMark[4] = {'f', 'r', 'e', 'e'};
constexpr std::size_t kMaxChunkBytes = 2147483647;
}  // namespace

Ref<BlockPool> BlockPool::Create(std::size_t block_size, std::size_t blocks_per_chunk)
{
    // Checked before rounding, which would wrap around near SIZE_MAX.
    if (block_size > kMaxChunkBytes)
        return nullptr;
    if (block_size < 16)
        block_size = 16;
    // Keep blocks 8-byte aligned so the link word is always aligned.
    block_size = (block_size + 7) & ~std::size_t{7};
    if (block_size > kMaxChunkBytes)
        return nullptr;
    if (blocks_per_chunk == 0)
        blocks_per_chunk = 2000 / block_size + 1;
    if (blocks_per_chunk > kMaxChunkBytes / block_size)
        blocks_per_chunk = kMaxChunkBytes / block_size;
    return Ref<BlockPool>::Adopt(new (std::nothrow) BlockPool(block_size, blocks_per_chunk));
}

BlockPool::BlockPool(std::size_t block_size, std::size_t per_chunk)
    : block_size_(block_size), per_chunk_(per_chunk)
{
}

BlockPool::~BlockPool()
{
    while (chunks_) {
        Chunk* next = chunks_->next;
        std::free(chunks_);
        chunks_ = next;
    }
}

std::size_t BlockPool::ChunkCount() const
{
    std::size_t n = 0;
    for (Chunk* c = chunks_; c; c = c->next)
        ++n;
    return n;
}

void* BlockPool::NextFree(void* block)
{
    void* next;
    std::memcpy(&next, static_cast<unsigned char*>(block) + 8, sizeof next);
    return next;
}

void BlockPool::SetNextFree(void* block, void* next)
{
    std::memcpy(static_cast<unsigned char*>(block) + 8, &next, sizeof next);
}

void BlockPool::MarkFree(void* block)
{
    std::memcpy(block, kFreeMark, sizeof kFreeMark);
    SetNextFree(block, free_list_);
    free_list_ = block;
}

bool BlockPool::Grow()
{
    std::size_t bytes = block_size_ * per_chunk_ + 8;
    auto* chunk = static_cast<Chunk*>(std::calloc(1, bytes));
    if (!chunk)
        return false;
    chunk->next = chunks_;
    chunks_ = chunk;
    unsigned char* block = FirstBlock(chunk);
    for (std::size_t i = 0; i < per_chunk_; ++i, block += block_size_)
        MarkFree(block);
    free_count_ += per_chunk_;
    return true;
}

void* BlockPool::Allocate()
{
    if (!free_list_ && !Grow())
        return nullptr;
    void* block = free_list_;
    free_list_ = NextFree(block);
    std::memset(block, 0, 16);
    --free_count_;
    ++in_use_;
    return block;
}

void BlockPool::Free(void* block)
{
    if (!block)
        return;
    std::memset(block, 0, block_size_);
    MarkFree(block);
    --in_use_;
    ++free_count_;
}

void BlockPool::Compact(Relocate relocate, void* context)
{
    while (free_count_ >= 2 * per_chunk_ && chunks_) {
        // The first chunk of the list is the one given back.
        Chunk* chunk = chunks_;
        unsigned char* begin = FirstBlock(chunk);
        unsigned char* end = begin + block_size_ * per_chunk_;

        // Unlink this chunk's free blocks, remembering which they were: a
        // live block may well begin with the bytes "free".
        std::size_t words = (per_chunk_ + 63) / 64;
        auto* was_free = static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t)));
        if (!was_free)
            return;
        std::size_t taken = 0;
        void** link = &free_list_;
        while (*link) {
            auto* b = static_cast<unsigned char*>(*link);
            if (b >= begin && b < end) {
                *link = NextFree(b);
                bits::Set(was_free, static_cast<std::size_t>(b - begin) / block_size_);
                ++taken;
            } else {
                link = reinterpret_cast<void**>(b + 8);
            }
        }
        free_count_ -= taken;

        // The blocks left are in use: copy each into a free block of another
        // chunk and let the owner repoint its references.
        unsigned char* block = begin;
        for (std::size_t i = 0; i < per_chunk_; ++i, block += block_size_) {
            if (bits::Test(was_free, i))
                continue;
            void* target = free_list_;
            free_list_ = NextFree(target);
            --free_count_;
            std::memcpy(target, block, block_size_);
            if (relocate)
                relocate(context, block, target);
        }
        std::free(was_free);
        chunks_ = chunk->next;
        std::free(chunk);
    }
}

}  // namespace tsl
