// The clipboard exchange: a ClipboardRecord holds the clipboard's text in one
// block together with its size, its kind (how the text was selected) and,
// for a column block, its width, and offers stream-like operations so that
// the editing core moves text in and out of it as between its own streams.
//
// The kind and width travel with the text as numbers; what they mean is the
// editing core's business (editor/clipboard_kinds.h). The one kind the
// exchange itself gives is kClipForeign, for text that came from another
// program.
//
// Long transfers run in steps of kClipboardStep bytes, report progress and
// stop when the current command is cancelled.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/byte_stream.h"

namespace tsl {

inline constexpr std::uint32_t kClipForeign = 0;

inline constexpr std::uint64_t kClipboardStep = 131072;

class ClipboardRecord : public Interface {
public:
    // Operations after AddRef, Release, declared in this order.

    // The content so far: bytes reserved by CreateClipboardForWriting or
    // Resize count only once committed.
    virtual std::uint64_t Size() = 0;
    virtual std::uint32_t Kind() = 0;
    virtual std::uint32_t Width() = 0;
    // Copies text bytes out; bytes asked for beyond the block read as 0.
    virtual void Read(std::uint64_t offset, void* destination, std::uint64_t count) = 0;
    // Writes `count` bytes of the text from `offset` into `stream` (inserted
    // at stream_offset), in steps.
    [[nodiscard]] virtual bool CopyTo(std::uint64_t offset, ByteStream* stream, std::uint64_t stream_offset,
                        std::uint64_t count) = 0;
    // Overwrites text bytes; false when the range lies outside the block.
    [[nodiscard]] virtual bool Write(std::uint64_t offset, const void* source, std::uint64_t count) = 0;
    // Reads `count` bytes of `stream` from stream_offset into the text at
    // `offset`, in steps; with tabs_to_spaces every tab copied becomes a
    // space.
    [[nodiscard]] virtual bool CopyFrom(std::uint64_t offset, ByteStream* stream, std::uint64_t stream_offset,
                          std::uint64_t count, bool tabs_to_spaces) = 0;
    [[nodiscard]] virtual bool Fill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count) = 0;
    // Moves the content into a new block of new_size bytes and takes the new
    // kind and width; the bytes after the old content are reserved until
    // commit. Cancelled, the record stays as it was.
    [[nodiscard]] virtual bool Resize(std::uint64_t new_size, std::uint32_t kind, std::uint32_t width) = 0;
    // Puts the text and its numbers on the system clipboard. A record holds
    // the clipboard from being opened for reading or committed until it is
    // released, so committing it (again) fails unless Resize came between.
    // Yields the run token while the store and the desktop are written.
    [[nodiscard]] virtual bool Commit() = 0;
    virtual bool Reserved() = 0;  // always false

protected:
    ~ClipboardRecord() = default;
};

// The system clipboard's text, or none for an empty (or unreadable)
// clipboard. Text from another program has kind 0, width 0 and its size up
// to its first NUL. Yields the run token while the store and the desktop are
// read: offsets into a text computed before the call are not to be trusted
// after it.
Ref<ClipboardRecord> OpenClipboardForReading();
// A record for `size` bytes still to be written; Size reports 0 until commit.
// Sizes above kClipboardMaxSize cannot be held.
Ref<ClipboardRecord> CreateClipboardForWriting(std::uint64_t size, std::uint32_t kind,
                                               std::uint32_t width);

}  // namespace tsl
