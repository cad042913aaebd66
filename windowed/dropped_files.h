// Files dropped on a window: the lines of a "text/uri-list" as local path
// names. Percent escapes are decoded as raw bytes, so names that are not
// UTF-8 arrive as they are on disk; a name longer than a path buffer is
// refused whole, never cut into the name of another file.
#pragma once

#include <cstddef>

namespace tsl {

enum class DroppedName {
    kPath,  // a local file's name is in the buffer
    kSkipped,  // a comment, a blank line, or not a local file
    kTooLong,  // a local file whose name does not fit the buffer
};

// Decodes one line (without its line end) of `length` bytes.
DroppedName DecodeDroppedName(const char* line, std::size_t length, char* path, std::size_t size);

}  // namespace tsl
