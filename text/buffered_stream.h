// BufferedStream: a byte stream that keeps its first bytes in a small buffer
// and the rest in an inner PagedStream. Queues, logs and lists that stay
// small never touch the page store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/byte_stream.h"
#include "foundation/heap.h"
#include "foundation/object.h"
#include "text/paged_stream.h"

namespace tsl {

class BufferedStream final : public Object<ByteStream> {
public:
    // `buffer_size` is the capacity of the front buffer (its users give
    // 3000 or 4000). Null when the buffer or the inner stream cannot be made.
    static Ref<BufferedStream> Create(std::size_t buffer_size);

    void Clear() override;
    std::uint64_t Size() override { return fill_ + inner_->Size(); }
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override;
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override;
    bool Delete(std::uint64_t offset, std::uint64_t count) override;
    std::uint8_t ByteAt(std::uint64_t offset) override;
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo) override;
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override;
    void GetName(char* buffer, std::uint64_t size) override;

    // Diagnostics.
    std::size_t BufferFill() const { return fill_; }
    std::size_t BufferSize() const { return capacity_; }
    PagedStream* Inner() const { return inner_.Get(); }

private:
    BufferedStream() = default;
    ~BufferedStream() override;

    HeapArray<std::uint8_t> buffer_;
    std::size_t capacity_ = 0;
    std::size_t fill_ = 0;
    Ref<PagedStream> inner_;
};

}  // namespace tsl
