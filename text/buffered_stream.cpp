// BufferedStream: the logical stream is the buffer's bytes followed by the
// inner stream's; edits in the buffer stay there while they fit.
#include "text/buffered_stream.h"

#include "text/stream_transfer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tsl {

// Splits each access at fill_, the boundary between the front buffer and the inner stream: lower
// offsets index the buffer, and the others go to the inner stream less fill_. Edits move that
// boundary, so fill_ must change together with the bytes. Bytes pushed out of the buffer do not
// come back when deletions make room in it.
Ref<BufferedStream> BufferedStream::Create(std::size_t buffer_size)
{
    auto* stream = new (std::nothrow) BufferedStream;
    if (!stream)
        return nullptr;
    Ref<BufferedStream> ref = Ref<BufferedStream>::Adopt(stream);
    stream->inner_ = PagedStream::Create();
    // A size of 0 allocates no buffer, and every non-empty write then goes to the inner stream.
    if (!stream->inner_ || (buffer_size > 0 && !stream->buffer_.Allocate(buffer_size)))
        return nullptr;
    stream->capacity_ = buffer_size;
    return ref;
}

BufferedStream::~BufferedStream() = default;

void BufferedStream::Clear()
{
    fill_ = 0;
    inner_->Clear();
}

void BufferedStream::GetName(char* buffer, std::uint64_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

void BufferedStream::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // With fill_ 10, reading 6 bytes at 8 takes 2 from the buffer and 4 from inner offset 0.
    if (offset < fill_) {
        std::uint64_t c = std::min<std::uint64_t>(count, fill_ - offset);
        std::memcpy(out, buffer_.Get() + offset, c);
        out += c;
        count -= c;
        offset = fill_;
    }
    if (count > 0)
        inner_->Read(offset - fill_, out, count);
}

std::uint8_t BufferedStream::ByteAt(std::uint64_t offset)
{
    return offset < fill_ ? buffer_[offset] : inner_->ByteAt(offset - fill_);
}

bool BufferedStream::Write(std::uint64_t offset, const void* data, std::uint64_t count)
{
    if (count == 0)
        return true;
    if (!data || offset > Size())
        return false;
    if (offset > fill_)
        return inner_->Write(offset - fill_, data, count);
    // An offset equal to fill_ also comes here, so bytes can join the buffer's end while the inner
    // stream holds text.
    if (count <= capacity_ - fill_) {
        std::memmove(buffer_.Get() + offset + count, buffer_.Get() + offset, fill_ - offset);
        std::memcpy(buffer_.Get() + offset, data, count);
        fill_ += count;
        return true;
    }
    // The buffer's bytes behind the offset move to the front of the inner
    // stream and the data goes in front of them.
    std::size_t behind = fill_ - static_cast<std::size_t>(offset);
    // With capacity 10 and fill_ 8, writing 4 bytes at 5 moves 3 bytes inward, leaves fill_ at 5
    // and puts the 4 in front of them.
    if (behind > 0) {
        if (!inner_->Write(0, buffer_.Get() + offset, behind))
            return false;
        // Lowered only after the move succeeded; until then the buffer still owns these bytes.
        fill_ = static_cast<std::size_t>(offset);
    }
    return inner_->Write(0, data, count);
}

bool BufferedStream::Delete(std::uint64_t offset, std::uint64_t count)
{
    std::uint64_t size = Size();
    if (offset > size)
        return false;
    // Clamping by subtraction keeps a huge count from overflowing offset + count.
    count = std::min(count, size - offset);
    if (offset < fill_) {
        std::size_t from = static_cast<std::size_t>(offset);
        std::size_t c = static_cast<std::size_t>(std::min<std::uint64_t>(count, fill_ - from));
        std::memmove(buffer_.Get() + from, buffer_.Get() + from + c, fill_ - from - c);
        fill_ -= c;
        count -= c;
        if (count == 0)
            return true;
        // Bytes remain only if the buffer was cut back to offset, so the rest starts at inner
        // offset 0.
        return inner_->Delete(0, count);
    }
    return inner_->Delete(offset - fill_, count);
}

bool BufferedStream::InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo)
{
    return streams::InsertFill(this, offset, byte, count, undo);
}

bool BufferedStream::InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                                std::uint64_t count, bool undo)
{
    // The helper inserts through this stream's own Write, which decides where the bytes land.
    return streams::InsertCopy(this, offset, source, source_offset, count, undo);
}

}  // namespace tsl
