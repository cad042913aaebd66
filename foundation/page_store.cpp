// The process-wide page store: a table of chunks, each a run of 32768-byte
// pages with a bit set of its free pages, and two bit sets over the chunk
// slots (chunks with a free page, empty slots). Large chunks are mapped from
// the system on 2 MiB boundaries and, while a large load asks for it, to use
// huge pages, which makes faulting in and walking through gigabytes of text
// much cheaper.
#include "foundation/page_store.h"

#include "foundation/bit_set.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace tsl::pages {

namespace {

constexpr std::size_t kSmallChunkPages = 4;
constexpr std::size_t kSmallChunks = 8;

struct Chunk {
    std::size_t free_pages;
    std::size_t pages;
    std::uint8_t* base;
    void (*release)(void* memory, std::size_t bytes);  // of the heap it came from
    std::uint64_t free_set[bits::WordsFor(kMaxChunkPages)];
};

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// SetHugePages; read when a chunk is mapped, by the thread holding the token.
constinit bool huge_pages = false;

void* DefaultAllocate(std::size_t bytes)
{
    if (bytes < kHugePage)
        return std::aligned_alloc(4096, bytes);
    std::size_t span = bytes + kHugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (base + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > base)
        munmap(mapped, aligned - base);
    if (base + span > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), base + span - (aligned + bytes));
    if (huge_pages)
        madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void DefaultRelease(void* memory, std::size_t bytes)
{
    if (bytes < kHugePage)
        std::free(memory);
    else
        munmap(memory, bytes);
}

// Process-wide state with no destructor to run: pages may still be
// released by objects that outlive static destruction, and constant
// initialisation makes it ready before any code runs.
struct Store {
    constexpr Store()
    {
        // Every chunk slot starts empty.
        for (std::size_t i = 0; i < kChunkSlots; ++i)
            empty_slots[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    Chunk* chunks[kChunkSlots] = {};
    std::uint64_t has_free[bits::WordsFor(kChunkSlots)] = {};
    std::uint64_t empty_slots[bits::WordsFor(kChunkSlots)] = {};
    std::size_t chunks_in_use = 0;
    std::size_t locked = 0;
    std::size_t allocated = 0;
    ChunkHeap heap{DefaultAllocate, DefaultRelease};
};
static_assert(std::is_trivially_destructible_v<Store>);

constinit Store the_store;

// Every entry point checks that the caller may touch the store.
Store& TheStore(const char* where)
{
    AssertTokenHeld(where);
    return the_store;
}

// The chunk and page index a handle names, or nullptr.
Chunk* ChunkOf(Store& s, Handle page, std::size_t* index)
{
    if (page < kMaxChunkPages)
        return nullptr;
    std::uint64_t slot = page / kMaxChunkPages - 1;
    if (slot >= kChunkSlots)
        return nullptr;
    Chunk* chunk = s.chunks[slot];
    std::size_t i = static_cast<std::size_t>(page % kMaxChunkPages);
    if (!chunk || i >= chunk->pages || bits::Test(chunk->free_set, i))
        return nullptr;
    *index = i;
    return chunk;
}

bool MakeChunk(Store& s, std::size_t* slot_out)
{
    std::size_t slot = bits::FirstSet(s.empty_slots, kChunkSlots);
    if (slot >= kChunkSlots)
        return false;
    auto* chunk = new (std::nothrow) Chunk{};
    if (!chunk)
        return false;
    std::size_t pages = s.chunks_in_use < kSmallChunks ? kSmallChunkPages : kMaxChunkPages;
    void* memory = nullptr;
    for (;;) {
        memory = s.heap.allocate(pages * kPageSize);
        if (memory || pages == 1)
            break;
        pages /= 2;
    }
    if (!memory) {
        delete chunk;
        return false;
    }
    chunk->pages = pages;
    chunk->free_pages = pages;
    chunk->base = static_cast<std::uint8_t*>(memory);
    chunk->release = s.heap.release;
    bits::Fill(chunk->free_set, pages);
    s.chunks[slot] = chunk;
    bits::Clear(s.empty_slots, slot);
    bits::Set(s.has_free, slot);
    ++s.chunks_in_use;
    *slot_out = slot;
    return true;
}

}  // namespace

Handle Allocate()
{
    Store& s = TheStore(TSL_HERE);
    std::size_t slot = bits::FirstSet(s.has_free, kChunkSlots);
    if (slot >= kChunkSlots && !MakeChunk(s, &slot))
        return 0;
    Chunk* chunk = s.chunks[slot];
    std::size_t i = bits::FirstSet(chunk->free_set, chunk->pages);
    bits::Clear(chunk->free_set, i);
    if (--chunk->free_pages == 0)
        bits::Clear(s.has_free, slot);
    ++s.allocated;
    return (slot + 1) * kMaxChunkPages + i;
}

void Free(Handle page)
{
    Store& s = TheStore(TSL_HERE);
    std::size_t i;
    Chunk* chunk = ChunkOf(s, page, &i);
    if (!chunk)
        return;
    std::size_t slot = static_cast<std::size_t>(page / kMaxChunkPages - 1);
    bits::Set(chunk->free_set, i);
    if (chunk->free_pages == 0)
        bits::Set(s.has_free, slot);
    ++chunk->free_pages;
    --s.allocated;
    if (chunk->free_pages == chunk->pages) {
        chunk->release(chunk->base, chunk->pages * kPageSize);
        s.chunks[slot] = nullptr;
        bits::Clear(s.has_free, slot);
        bits::Set(s.empty_slots, slot);
        --s.chunks_in_use;
        delete chunk;
    }
}

std::uint8_t* Lock(Handle page, unsigned)
{
    Store& s = TheStore(TSL_HERE);
    std::size_t i;
    Chunk* chunk = ChunkOf(s, page, &i);
    if (!chunk)
        return nullptr;
    ++s.locked;
    return chunk->base + i * kPageSize;
}

void Unlock(Handle page)
{
    Store& s = TheStore(TSL_HERE);
    std::size_t i;
    if (ChunkOf(s, page, &i) && s.locked > 0)
        --s.locked;
}

void ReadPage(Handle page, void* buffer)
{
    PageLock lock(page, 0);
    if (lock.Bytes())
        std::memcpy(buffer, lock.Bytes(), kPageSize);
}

void WritePage(Handle page, const void* buffer)
{
    PageLock lock(page, kLockWrite | kLockDiscard);
    if (lock.Bytes())
        std::memcpy(lock.Bytes(), buffer, kPageSize);
}

std::size_t ChunkCount() { return the_store.chunks_in_use; }
std::size_t LockedPages() { return the_store.locked; }
std::size_t AllocatedPages() { return the_store.allocated; }

std::size_t PagesInChunk(Handle page)
{
    Store& s = the_store;
    if (page < kMaxChunkPages)
        return 0;
    std::uint64_t slot = page / kMaxChunkPages - 1;
    if (slot >= kChunkSlots || !s.chunks[slot])
        return 0;
    return s.chunks[slot]->pages;
}

ChunkHeap SetChunkHeap(ChunkHeap heap)
{
    Store& s = the_store;
    ChunkHeap previous = s.heap;
    s.heap = heap;
    return previous;
}

bool SetHugePages(bool on)
{
    const bool before = huge_pages;
    huge_pages = on;
    return before;
}

}  // namespace tsl::pages
