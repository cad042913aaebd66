// The transfers shared by every byte stream: InsertFill and InsertCopy in
// chunks through one process-wide buffer guarded by an in-use flag (enough,
// since only the holder of the run token runs).
#include "text/stream_transfer.h"

#include "foundation/progress.h"
#include "foundation/run_token.h"

#include <cstring>
#include <new>

namespace tsl::streams {

namespace {

constexpr std::size_t kTransferBytes = 65000;
constexpr std::size_t kSmallBytes = 300;

// Taken from the heap on first use and kept for the life of the process.
constinit std::uint8_t* transfer = nullptr;
constinit bool transfer_in_use = false;

// Reads `count` bytes that stood at `at` in the source before the transfer
// began. When the source is the target, `done` bytes have been inserted at
// `offset` since, shifting everything from there on.
void ReadSource(ByteStream* source, ByteStream* target, std::uint64_t at, std::uint8_t* buffer,
                std::uint64_t count, std::uint64_t offset, std::uint64_t done)
{
    if (source != target || done == 0) {
        source->Read(at, buffer, count);
        return;
    }
    std::uint64_t before = at < offset ? (offset - at < count ? offset - at : count) : 0;
    if (before)
        source->Read(at, buffer, before);
    if (count > before)
        source->Read(at + before + done, buffer + before, count - before);
}

bool Transfer(ByteStream* target, std::uint64_t offset, ByteStream* source,
              std::uint64_t source_offset, std::uint8_t byte, std::uint64_t count, bool undo)
{
    AssertTokenHeld("stream transfer");
    if (!target || offset > target->Size())
        return false;
    if (source) {
        std::uint64_t size = source->Size();
        if (source_offset > size || count > size - source_offset)
            return false;
    }
    if (count == 0)
        return true;
    if (count > kMaxTransfer) {
        progress::ReportLowMemory("editor\\xstream 1072");
        return false;
    }

    std::uint8_t small[kSmallBytes];
    if (count <= kSmallBytes) {
        if (source)
            source->Read(source_offset, small, count);
        else
            std::memset(small, byte, count);
        return target->Write(offset, small, count);
    }

    std::uint8_t* buffer = small;
    std::size_t size = kSmallBytes;
    bool shared = false;
    if (!transfer_in_use) {
        if (!transfer)
            transfer = new (std::nothrow) std::uint8_t[kTransferBytes];
        if (transfer) {
            buffer = transfer;
            size = kTransferBytes;
            shared = true;
            transfer_in_use = true;
        }
    }
    if (!source)
        std::memset(buffer, byte, size);

    ProgressLevel level(count);
    std::uint64_t done = 0;
    bool ok = true;
    while (done < count) {
        if (progress::IsFailed()) {
            ok = false;
            break;
        }
        std::uint64_t chunk = count - done < size ? count - done : size;
        if (source)
            ReadSource(source, target, source_offset + done, buffer, chunk, offset, done);
        if (!target->Write(offset + done, buffer, chunk)) {
            ok = false;
            break;
        }
        done += chunk;
        level.SetPosition(done);
    }
    if (!ok && undo && done > 0 && !target->Delete(offset, done)) {
        // The caller counts on the stream being as before; it is not.
        progress::ReportError("Edit", "A failed insertion could not be taken back.");
    }
    if (shared)
        transfer_in_use = false;
    return ok;
}

}  // namespace

bool InsertFill(ByteStream* target, std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                bool undo)
{
    return Transfer(target, offset, nullptr, 0, byte, count, undo);
}

bool InsertCopy(ByteStream* target, std::uint64_t offset, ByteStream* source,
                std::uint64_t source_offset, std::uint64_t count, bool undo)
{
    if (!source)
        return false;
    return Transfer(target, offset, source, source_offset, 0, count, undo);
}

bool TransferBufferInUse() { return transfer_in_use; }

}  // namespace tsl::streams
