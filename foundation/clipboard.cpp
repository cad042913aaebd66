// ClipboardRecord: the clipboard's text block with its size, kind and width,
// and how the store and the desktop clipboard together make the system
// clipboard.
#include "foundation/clipboard.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/bytes.h"
#include "foundation/clipboard_store.h"
#include "foundation/heap.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

// The clipboard's own location texts for low memory.
constexpr char kResizeLocation[] = "editor\\clipbrdw 286";
constexpr char kCommitLocation[] = "editor\\clipbrdw 326";
constexpr char kWriteRecordLocation[] = "editor\\clipbrdw 436";
constexpr char kReadRecordLocation[] = "editor\\clipbrdw 451";

// Reading prefers the desktop's text, since another program may have
// replaced ours there; the store's kind and width hold only while the
// desktop still shows exactly the store's text.
bool ReadSystemClipboard(ClipboardContent* result)
{
    ClipboardContent desktop;
    DesktopClipboard::Text found = CurrentDesktopClipboard()->ReadText(&desktop);
    if (found == DesktopClipboard::Text::kTextWithRecord) {
        *result = std::move(desktop);
        return true;
    }
    ClipboardContent store;
    bool stored = clipboard::LoadStore(&store);
    if (found == DesktopClipboard::Text::kNone) {
        if (!stored)
            return false;
        *result = std::move(store);
        return true;
    }
    if (stored && store.size == desktop.size &&
        std::memcmp(store.text.Get(), desktop.text.Get(), store.size) == 0) {
        *result = std::move(store);
        return true;
    }
    // Another program's text ends at its first NUL, looked for only within
    // the bytes the desktop handed over.
    if (const void* nul = std::memchr(desktop.text.Get(), 0, desktop.size))
        desktop.size = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - desktop.text.Get());
    desktop.kind = kClipForeign;
    desktop.width = 0;
    *result = std::move(desktop);
    return true;
}

// The text is on the clipboard when the store or the desktop took it. When
// neither did, the reasons are reported: the store's, and the desktop's when
// there is a desktop clipboard.
bool WriteSystemClipboard(const std::uint8_t* text, std::uint32_t size, std::uint32_t kind,
                          std::uint32_t width)
{
    ClipboardFailure stored = clipboard::SaveStore(text, size, kind, width);
    ClipboardFailure mirrored = CurrentDesktopClipboard()->WriteText(text, size, kind, width);
    if (stored == ClipboardFailure::kNone || mirrored == ClipboardFailure::kNone)
        return true;
    if (stored == ClipboardFailure::kLowMemory || mirrored == ClipboardFailure::kLowMemory) {
        progress::ReportLowMemory(kCommitLocation);
        return false;
    }
    char message[400] = "The clipboard could not be written: ";
    BoundedAppend(message, sizeof message, clipboard::FailureText(stored));
    if (mirrored != ClipboardFailure::kNoTool) {
        BoundedAppend(message, sizeof message, "; ");
        BoundedAppend(message, sizeof message, clipboard::FailureText(mirrored));
    }
    BoundedAppend(message, sizeof message, ".");
    progress::ReportError("clipboard", message);
    return false;
}

// Moves `count` bytes through move(done, n) in steps of kClipboardStep under
// a progress level, stopping when the current command is cancelled or a
// step fails. True when every byte was moved.
template <class Move>
bool InSteps(std::uint64_t count, Move move)
{
    ProgressLevel level(count);
    std::uint64_t done = 0;
    while (done < count && !progress::IsFailed()) {
        std::uint64_t n = std::min(count - done, kClipboardStep);
        if (!move(done, n))
            break;
        done += n;
        level.SetPosition(done);
    }
    return done == count;
}

// A zeroed block for `size` bytes and the NUL after them; empty when memory
// is short.
HeapArray<std::uint8_t> NewBlock(std::uint64_t size)
{
    HeapArray<std::uint8_t> block;
    if (!block.Allocate(static_cast<std::size_t>(size) + 1))
        block.Reset();
    return block;
}

class Record final : public Object<ClipboardRecord> {
public:
    std::uint64_t Size() override { return size_ - unwritten_; }
    std::uint32_t Kind() override { return kind_; }
    std::uint32_t Width() override { return width_; }

    void Read(std::uint64_t offset, void* destination, std::uint64_t count) override
    {
        std::uint64_t available = offset < size_ ? std::min(count, size_ - offset) : 0;
        if (available)
            std::memcpy(destination, block_.Get() + offset, available);
        if (count > available)
            std::memset(static_cast<std::uint8_t*>(destination) + available, 0, count - available);
    }

    bool CopyTo(std::uint64_t offset, ByteStream* stream, std::uint64_t stream_offset,
                std::uint64_t count) override
    {
        if (!stream || !InBlock(offset, count) || stream_offset > stream->Size())
            return false;
        // A step whose Write failed is not tried again: the stream has
        // reported why, and repeating would only repeat the report.
        return InSteps(count, [&](std::uint64_t done, std::uint64_t n) {
            return stream->Write(stream_offset + done, block_.Get() + offset + done, n);
        });
    }

    bool Write(std::uint64_t offset, const void* source, std::uint64_t count) override
    {
        if (!InBlock(offset, count))
            return false;
        if (count)
            std::memcpy(block_.Get() + offset, source, count);
        return true;
    }

    bool CopyFrom(std::uint64_t offset, ByteStream* stream, std::uint64_t stream_offset,
                  std::uint64_t count, bool tabs_to_spaces) override
    {
        if (!stream || !InBlock(offset, count))
            return false;
        std::uint64_t stream_size = stream->Size();
        if (stream_offset > stream_size || count > stream_size - stream_offset)
            return false;
        return InSteps(count, [&](std::uint64_t done, std::uint64_t n) {
            std::uint8_t* to = block_.Get() + offset + done;
            stream->Read(stream_offset + done, to, n);
            if (tabs_to_spaces)
                std::replace(to, to + n, kTab, kSpace);
            return true;
        });
    }

    bool Fill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count) override
    {
        if (!InBlock(offset, count))
            return false;
        return InSteps(count, [&](std::uint64_t done, std::uint64_t n) {
            std::memset(block_.Get() + offset + done, byte, n);
            return true;
        });
    }

    bool Resize(std::uint64_t new_size, std::uint32_t kind, std::uint32_t width) override
    {
        if (new_size > kClipboardMaxSize) {
            progress::ReportLowMemory(kResizeLocation);
            return false;
        }
        HeapArray<std::uint8_t> block = NewBlock(new_size);
        if (!block) {
            progress::ReportLowMemory(kResizeLocation);
            return false;
        }
        // Shrinking keeps the front of the content.
        std::uint64_t keep = std::min<std::uint64_t>(size_, new_size);
        bool copied = InSteps(keep, [&](std::uint64_t done, std::uint64_t n) {
            std::memcpy(block.Get() + done, block_.Get() + done, n);
            return true;
        });
        if (!copied)
            return false;
        open_ = false;
        block_ = std::move(block);
        unwritten_ = new_size > size_ ? new_size - size_ : 0;
        size_ = static_cast<std::uint32_t>(new_size);
        kind_ = kind;
        width_ = width;
        return true;
    }

    bool Commit() override
    {
        block_[size_] = 0;
        if (open_)
            return false;
        if (!WriteSystemClipboard(block_.Get(), size_, kind_, width_))
            return false;
        open_ = true;
        unwritten_ = 0;
        return true;
    }

    bool Reserved() override { return false; }

    void Take(ClipboardContent* content)
    {
        block_ = std::move(content->text);
        size_ = content->size;
        kind_ = content->kind;
        width_ = content->width;
        unwritten_ = 0;
        open_ = true;
    }

    bool Make(std::uint64_t size, std::uint32_t kind, std::uint32_t width)
    {
        block_ = NewBlock(size);
        if (!block_)
            return false;
        size_ = static_cast<std::uint32_t>(size);
        kind_ = kind;
        width_ = width;
        unwritten_ = size;
        open_ = false;
        return true;
    }

private:
    bool InBlock(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= size_ && count <= size_ - offset;
    }

    // size_ + 1 bytes; the byte after the text is set to NUL at commit.
    HeapArray<std::uint8_t> block_;
    std::uint32_t size_ = 0;
    std::uint32_t kind_ = 0;
    std::uint32_t width_ = 0;
    std::uint64_t unwritten_ = 0;
    // Stands for holding the system clipboard: set for a record that was
    // read or committed, cleared by Resize.
    bool open_ = false;
};

}  // namespace

Ref<ClipboardRecord> OpenClipboardForReading()
{
    Ref<Record> record = MakeRef<Record>();
    if (!record) {
        progress::ReportLowMemory(kReadRecordLocation);
        return nullptr;
    }
    ClipboardContent content;
    if (!ReadSystemClipboard(&content))
        return nullptr;
    record->Take(&content);
    return record;
}

Ref<ClipboardRecord> CreateClipboardForWriting(std::uint64_t size, std::uint32_t kind,
                                               std::uint32_t width)
{
    Ref<Record> record;
    if (size <= kClipboardMaxSize)
        record = MakeRef<Record>();
    if (!record || !record->Make(size, kind, width)) {
        progress::ReportLowMemory(kWriteRecordLocation);
        return nullptr;
    }
    return record;
}

}  // namespace tsl
