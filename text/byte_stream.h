// The byte-stream interface shared by every stream of the system (the paged
// document store, the prefix-buffered stream, the undo layer), the change
// observer a stream tells about edits, and the line-feed index interface.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/page_store.h"

namespace tsl {

// Name under which a stream answers Query with its LineFeedIndex.
inline constexpr const char kLineFeedIndexName[] = "STREAMLINEFEEDINDEX";

class ByteStream : public Interface {
public:
    // Operations after AddRef, Release, in their slot order (Query is slot 3).
    virtual void Clear() = 0;
    virtual std::uint64_t Size() = 0;
    // Copies [offset, offset + count); callers read only within Size.
    virtual void Read(std::uint64_t offset, void* buffer, std::uint64_t count) = 0;
    // Inserts before the byte at offset; nothing is overwritten.
    virtual bool Write(std::uint64_t offset, const void* data, std::uint64_t count) = 0;
    virtual bool Delete(std::uint64_t offset, std::uint64_t count) = 0;
    virtual std::uint8_t ByteAt(std::uint64_t offset) = 0;
    // Both report progress, stop when the current command is cancelled, and
    // with `undo` remove what they inserted when they fail.
    virtual bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                            bool undo) = 0;
    virtual bool InsertCopy(std::uint64_t offset, ByteStream* source,
                            std::uint64_t source_offset, std::uint64_t count, bool undo) = 0;
    virtual void GetName(char* buffer, std::uint64_t size) = 0;

protected:
    ~ByteStream() = default;
};

// Told after a stream changed. Line numbers and line-feed counts are
// meaningful only while the stream counts line feeds; otherwise 0.
class ChangeObserver {
public:
    virtual void Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                          std::uint64_t line_feeds) = 0;
    virtual void Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                         std::uint64_t line_feeds) = 0;

protected:
    ~ChangeObserver() = default;
};

// Lines end with a line feed (byte 10); the last line is the text after the
// last line feed. Lines are numbered from 0.
class LineFeedIndex : public Interface {
public:
    // The observer is not referenced.
    virtual void SetObserver(ChangeObserver* observer) = 0;
    virtual std::uint64_t LineFeedCount() = 0;
    // Offset of the line feed ending `line`; the stream's length when the
    // line has none (the last line, or a line beyond it).
    virtual std::uint64_t LineEnd(std::uint64_t line) = 0;
    // Line holding `offset`; `end` (optional) gets the offset of the line
    // feed that ends it, or the length for the last line.
    virtual std::uint64_t LineOf(std::uint64_t offset, std::uint64_t* end) = 0;

protected:
    ~LineFeedIndex() = default;
};

// InsertFill and InsertCopy for any stream, built on its Read and Write.
// Up to 300 bytes go through a stack buffer in one Read and one Write;
// larger transfers go in chunks through one shared 65000-byte buffer (or the
// stack buffer while another transfer holds it), report progress, stop when
// the command is cancelled, and with `undo` delete what they inserted when
// they fail. Copying within one stream is allowed, also into the source
// range.
namespace streams {

// More bytes than the page store can ever hold (every chunk slot with a full
// chunk). A transfer of more fails at once as out of memory instead of
// taking all memory first.
inline constexpr std::uint64_t kMaxTransfer =
    std::uint64_t{pages::kChunkSlots} * pages::kMaxChunkPages * pages::kPageSize;

bool InsertFill(ByteStream* target, std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                bool undo);
bool InsertCopy(ByteStream* target, std::uint64_t offset, ByteStream* source,
                std::uint64_t source_offset, std::uint64_t count, bool undo);
// Whether a transfer holds the shared buffer now.
bool TransferBufferInUse();

}  // namespace streams

}  // namespace tsl
