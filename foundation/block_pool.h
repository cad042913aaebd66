// A pool of fixed-size blocks for small records that are allocated often.
// Blocks come from chunks taken from the heap; Compact gives back chunks
// when many blocks are free, moving the live blocks of a chunk elsewhere
// through a relocate callback so their owner can fix its pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object.h"

namespace tsl {

class BlockPool final : public Object<Interface> {
public:
    // Blocks are at least 16 bytes; blocks per chunk of 0 means
    // 2000 / block size + 1, and never more than 2147483647 / block size.
    static Ref<BlockPool> Create(std::size_t block_size, std::size_t blocks_per_chunk);

    // A zeroed block (its first 16 bytes cleared), or nullptr when the heap
    // is exhausted.
    void* Allocate();
    // Null is ignored.
    void Free(void* block);
    // The pool copies each live block of a chunk it gives back into a free
    // block and then calls relocate(context, old, new) so the owner can
    // repoint its references.
    using Relocate = void (*)(void* context, void* old_block, void* new_block);
    void Compact(Relocate relocate, void* context);

    std::size_t BlockSize() const { return block_size_; }
    std::size_t BlocksPerChunk() const { return per_chunk_; }
    std::size_t BlocksInUse() const { return in_use_; }
    std::size_t BlocksFree() const { return free_count_; }
    std::size_t ChunkCount() const;

private:
    BlockPool(std::size_t block_size, std::size_t per_chunk);
    ~BlockPool() override;

    struct Chunk {
        Chunk* next;
    };
    bool Grow();
    unsigned char* FirstBlock(Chunk* chunk) const { return reinterpret_cast<unsigned char*>(chunk) + 8; }
    static void* NextFree(void* block);
    static void SetNextFree(void* block, void* next);
    void MarkFree(void* block);

    Chunk* chunks_ = nullptr;  // newest first
    void* free_list_ = nullptr;
    std::size_t in_use_ = 0;
    std::size_t free_count_ = 0;
    std::size_t block_size_;
    std::size_t per_chunk_;
};

}  // namespace tsl
