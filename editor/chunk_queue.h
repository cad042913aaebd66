// ChunkQueue: the byte stream behind the command queue and quick macros.
//
// The bytes lie in a ring of fixed-size chunks, so appending at the end and
// deleting at the front cost the same however many bytes wait between them
// (a command queued behind 100000 others is as cheap as one behind 10), and
// memory stays within a chunk or two of the bytes held. Writes and deletes
// anywhere else (inserting commands at the front of the queue) move the
// bytes after them and cost their length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/byte_stream.h"
#include "foundation/heap.h"
#include "foundation/object.h"

namespace tsl {

class ChunkQueue final : public Object<ByteStream> {
public:
    static constexpr std::size_t kChunkSize = 4096;

    // Null when memory runs out.
    static Ref<ChunkQueue> Create();

    void Clear() override;
    std::uint64_t Size() override { return size_; }
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override;
    // Fails (changing nothing) when memory runs out.
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override;
    bool Delete(std::uint64_t offset, std::uint64_t count) override;
    std::uint8_t ByteAt(std::uint64_t offset) override;
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo) override;
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override;
    void GetName(char* buffer, std::uint64_t size) override;

    // Chunks held, spare ones included (for tests and benchmarks).
    std::size_t ChunkCount() const;

private:
    ChunkQueue() = default;
    ~ChunkQueue() override = default;

    HeapArray<std::uint8_t>& ChunkAt(std::size_t index) { return ring_[(first_ + index) & (ring_.Count() - 1)]; }
    // Enough chunks for `bytes` bytes after head_; false when memory runs out.
    bool Reserve(std::uint64_t bytes);
    bool AddChunk();
    void Append(const std::uint8_t* data, std::uint64_t count);
    void DropFront(std::uint64_t count);
    void Truncate(std::uint64_t size);
    void Copy(std::uint64_t offset, std::uint8_t* out, std::uint64_t count);

    // Chunks in use, oldest first, from ring_[first_]; the ring's size is a
    // power of two. Byte i of the stream is byte head_ + i of the chunks in
    // order; chunks_ * kChunkSize >= head_ + size_.
    HeapArray<HeapArray<std::uint8_t>> ring_;
    std::size_t first_ = 0;
    std::size_t chunks_ = 0;
    std::size_t head_ = 0;  // below kChunkSize
    std::uint64_t size_ = 0;
    // A chunk kept back from the last front deletion, so that a queue that
    // keeps emptying does not allocate at every command.
    HeapArray<std::uint8_t> spare_;
};

}  // namespace tsl
