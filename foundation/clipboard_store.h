// The system clipboard behind ClipboardRecord.
//
// Every tsl and tslw process of a user shares one store file that keeps the
// text with its size, kind and width, so kinds travel between the editors.
// The store lives in a directory only the user can write ($XDG_RUNTIME_DIR/tsl,
// else /tmp/tsl-<uid>), is readable by the user alone and is replaced
// atomically, so a reader sees a whole record or none; a damaged or foreign
// store reads as an empty clipboard.
//
// The text is mirrored to the desktop clipboard when there is one. The
// built-in desktop clipboard runs wl-copy/wl-paste (WAYLAND_DISPLAY), xclip or
// xsel (DISPLAY) and does nothing without them; a front end with a window
// system of its own (or a terminal that can only be written to) installs its
// own with SetDesktopClipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/heap.h"

namespace tsl {

// Largest text a clipboard holds: its size travels as 32 bits and the block
// holds one byte more for the terminating NUL.
inline constexpr std::uint64_t kClipboardMaxSize = 0xFFFFFFFEu;

// Clipboard text: `size` bytes followed by a NUL, with kind and width. The
// block is always made here: a desktop hook hands its bytes and their length
// to Assign and never allocates or terminates text itself.
struct ClipboardContent {
    HeapArray<std::uint8_t> text;  // size + 1 bytes, the last one NUL
    std::uint32_t size = 0;
    std::uint32_t kind = 0;
    std::uint32_t width = 0;

    // Makes a NUL-filled block for `size` bytes plus the NUL; false when
    // memory is short.
    [[nodiscard]] bool Allocate(std::uint32_t size);
    // Copies `size` bytes into a new block; false when memory is short.
    [[nodiscard]] bool Assign(const void* bytes, std::uint32_t size);
};

// Why the clipboard could not be written.
enum class ClipboardFailure {
    kNone,
    kLowMemory,
    kDiskFull,  // no space or quota left for the store
    kPermission,  // the store's folder or file may not be written
    kUnsafeFolder,  // the store's folder is a link or another user's
    kIoError,  // any other error of the store's file
    kNoTool,  // no desktop clipboard tool was found to run
    kToolTimedOut,  // the tool did not take the text in time and was stopped
    kToolFailed,  // the tool ran and failed
};

class DesktopClipboard {
public:
    enum class Text {
        kNone,  // no text there, or it could not be reached
        kText,  // plain text: kind and width are not known
        kTextWithRecord,  // text and its kind and width
    };

    // True when a desktop clipboard is behind this object. A terminal
    // driver that can write to the desktop clipboard itself installs its
    // own when the built-in one answers false.
    virtual bool IsAvailable() = 0;
    // Fills `content` with the desktop clipboard's text. A write-only
    // desktop clipboard answers kNone.
    virtual Text ReadText(ClipboardContent* content) = 0;
    // Puts text on the desktop clipboard (with the numbers, where the desktop
    // can carry them); kNone when it took it, else why not (kNoTool for a
    // desktop clipboard that is not there).
    virtual ClipboardFailure WriteText(const std::uint8_t* text, std::uint32_t size, std::uint32_t kind,
                                       std::uint32_t width) = 0;

protected:
    ~DesktopClipboard() = default;
};

// Makes `desktop` (not referenced; it must outlive its use) the process's
// desktop clipboard, or with null the built-in one; returns the previous one
// (null for the built-in one).
DesktopClipboard* SetDesktopClipboard(DesktopClipboard* desktop);
DesktopClipboard* CurrentDesktopClipboard();

namespace clipboard {

// Path of the store file; false when there is no safe place for it. Makes
// nothing on disk.
bool StorePath(char* buffer, std::size_t size);
// The store's content; false when there is none or it cannot be trusted.
[[nodiscard]] bool LoadStore(ClipboardContent* content);
// Replaces the store's content; kNone when it was written, else why not.
[[nodiscard]] ClipboardFailure SaveStore(const std::uint8_t* text, std::uint32_t size, std::uint32_t kind,
                                         std::uint32_t width);
// The failure a system error number stands for when the store is written.
ClipboardFailure StoreFailure(int error);
// The text shown for a failure (null for kNone and kLowMemory, which is
// reported as low memory).
const char* FailureText(ClipboardFailure failure);

}  // namespace clipboard
}  // namespace tsl
