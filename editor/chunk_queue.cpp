// ChunkQueue: a ring of chunks with the stream's bytes from head_ on.
#include "editor/chunk_queue.h"

#include <algorithm>
#include <cstring>

#include "text/stream_transfer.h"

namespace tsl {

namespace {

// Keeps a byte stream in fixed-size chunks held in a ring, so that bytes appended at the end and
// deleted at the front need no moving of the rest. A stream offset plus head_ gives the place
// counted from the first chunk; dividing by kChunkSize finds the chunk and the byte in it. Write
// reserves chunks before it appends, while Delete gives back those no longer needed, keeping one
// as a spare for the next AddChunk. Changes in the middle save the tail and append it again.
constexpr std::size_t kInitialRing = 4;

}  // namespace

Ref<ChunkQueue> ChunkQueue::Create()
{
    Ref<ChunkQueue> queue = Ref<ChunkQueue>::Adopt(new (std::nothrow) ChunkQueue);
    if (!queue || !queue->ring_.Allocate(kInitialRing))
        return nullptr;
    return queue;
}

// Counts memory held, so the spare is included although it carries no stream bytes.
std::size_t ChunkQueue::ChunkCount() const { return chunks_ + (spare_ ? 1 : 0); }

void ChunkQueue::GetName(char* buffer, std::uint64_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

// At most one chunk survives this, as the spare.
void ChunkQueue::Clear() { Truncate(0); }

bool ChunkQueue::AddChunk()
{
    if (chunks_ == ring_.Count()) {
        HeapArray<HeapArray<std::uint8_t>> grown;
        if (!grown.Allocate(ring_.Count() * 2))
            return false;
        // The chunks are moved in stream order while first_ still fits the old ring; only then can
        // first_ become 0.
        for (std::size_t i = 0; i < chunks_; ++i)
            grown[i].Swap(ChunkAt(i));
        ring_.Swap(grown);
        first_ = 0;
    }
    HeapArray<std::uint8_t>& slot = ChunkAt(chunks_);
    // Slots past the last chunk are empty, so the swap also leaves spare_ empty.
    if (spare_)
        slot.Swap(spare_);
    else if (!slot.Allocate(kChunkSize))
        return false;
    ++chunks_;
    return true;
}

bool ChunkQueue::Reserve(std::uint64_t bytes)
{
    // head_ counts too, since the dropped bytes before it still take room in the first chunk. On
    // failure the chunks already added stay, but the stream is unchanged.
    while (static_cast<std::uint64_t>(chunks_) * kChunkSize < head_ + bytes)
        if (!AddChunk())
            return false;
    return true;
}

void ChunkQueue::Append(const std::uint8_t* data, std::uint64_t count)
{
    // Reserve has made room.
    while (count > 0) {
        std::uint64_t end = head_ + size_;
        std::size_t in_chunk = static_cast<std::size_t>(end % kChunkSize);
        // Each piece stops at a chunk border: with chunks of 100 bytes, 120 bytes appended at
        // place 250 go in as 50 and 70.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkSize - in_chunk));
        std::memcpy(ChunkAt(static_cast<std::size_t>(end / kChunkSize)).Get() + in_chunk, data, n);
        data += n;
        count -= n;
        size_ += n;
    }
}

// The range must lie inside the stream; Read clamps it first.
void ChunkQueue::Copy(std::uint64_t offset, std::uint8_t* out, std::uint64_t count)
{
    std::uint64_t at = head_ + offset;
    while (count > 0) {
        std::size_t in_chunk = static_cast<std::size_t>(at % kChunkSize);
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkSize - in_chunk));
        std::memcpy(out, ChunkAt(static_cast<std::size_t>(at / kChunkSize)).Get() + in_chunk, n);
        out += n;
        count -= n;
        at += n;
    }
}

void ChunkQueue::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // With 10 bytes in the stream, reading 5 at offset 8 copies 2 and zeroes 3.
    std::uint64_t inside = offset < size_ ? std::min(count, size_ - offset) : 0;
    if (inside < count)
        std::memset(out + inside, 0, count - inside);  // outside the stream
    Copy(offset, out, inside);
}

std::uint8_t ChunkQueue::ByteAt(std::uint64_t offset)
{
    std::uint8_t byte = 0;
    Read(offset, &byte, 1);
    return byte;
}

// The count must not exceed size_. With chunks of 100 bytes, head_ 30 and count 190 give 220: two
// chunks go and head_ becomes 20.
void ChunkQueue::DropFront(std::uint64_t count)
{
    size_ -= count;
    std::uint64_t head = head_ + count;
    while (head >= kChunkSize && chunks_ > 0) {
        HeapArray<std::uint8_t>& chunk = ChunkAt(0);
        if (!spare_)
            spare_.Swap(chunk);
        else
            chunk.Reset();
        // The mask needs a ring size that is a power of two, which starting at 4 and doubling
        // keeps.
        first_ = (first_ + 1) & (ring_.Count() - 1);
        --chunks_;
        head -= kChunkSize;
    }
    head_ = static_cast<std::size_t>(head);
    if (size_ == 0)
        head_ = 0;
}

void ChunkQueue::Truncate(std::uint64_t size)
{
    size_ = size;
    // Reset before the count below, or a leftover head_ would keep one chunk for an empty stream.
    if (size_ == 0)
        head_ = 0;
    std::uint64_t needed = (head_ + size_ + kChunkSize - 1) / kChunkSize;
    while (chunks_ > needed) {
        HeapArray<std::uint8_t>& chunk = ChunkAt(chunks_ - 1);
        if (!spare_)
            spare_.Swap(chunk);
        else
            chunk.Reset();
        --chunks_;
    }
}

bool ChunkQueue::Write(std::uint64_t offset, const void* data, std::uint64_t count)
{
    if (count == 0)
        return true;
    // Inserting past the end is refused, and the last test keeps size_ + count from wrapping.
    if (!data || offset > size_ || count > ~std::uint64_t{0} - size_)
        return false;
    if (!Reserve(size_ + count))
        return false;
    const auto* in = static_cast<const std::uint8_t*>(data);
    if (offset == size_) {
        Append(in, count);
        return true;
    }
    // The bytes after the offset move behind the new ones.
    std::uint64_t tail = size_ - offset;
    HeapArray<std::uint8_t> saved;
    // Both allocations come before size_ changes, so a failure leaves the content as it was.
    if (!saved.Allocate(static_cast<std::size_t>(tail)))
        return false;
    Copy(offset, saved.Get(), tail);
    // Cutting the size makes Append write at the offset: XY put into abcd at 1 gives a, then aXY,
    // then aXYbcd.
    size_ = offset;
    Append(in, count);
    Append(saved.Get(), tail);
    return true;
}

bool ChunkQueue::Delete(std::uint64_t offset, std::uint64_t count)
{
    if (offset > size_)
        return false;
    count = std::min(count, size_ - offset);
    if (count == 0)
        return true;
    // Only head_ and whole chunks change here; no bytes are copied.
    if (offset == 0) {
        DropFront(count);
        return true;
    }
    std::uint64_t tail = size_ - offset - count;
    if (tail > 0) {
        HeapArray<std::uint8_t> saved;
        if (!saved.Allocate(static_cast<std::size_t>(tail)))
            return false;
        Copy(offset + count, saved.Get(), tail);
        // The shorter stream fits in the chunks it has, so Append needs no Reserve.
        size_ = offset;
        Append(saved.Get(), tail);
    }
    // After a moved tail the size is already right and this only frees chunks; without one it also
    // makes the cut.
    Truncate(offset + tail);
    return true;
}

bool ChunkQueue::InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo)
{
    // The queue keeps no undo record itself; the flag is just passed on.
    return streams::InsertFill(this, offset, byte, count, undo);
}

bool ChunkQueue::InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                            std::uint64_t count, bool undo)
{
    return streams::InsertCopy(this, offset, source, source_offset, count, undo);
}

}  // namespace tsl
