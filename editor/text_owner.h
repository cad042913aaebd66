// TextOwner: the interface through which an edit text tells the document
// that owns it which lines changed, so that the views can repaint them.
#pragma once

#include <cstdint>

namespace tsl {

class TextOwner {
public:
    // Kinds of change.
    static constexpr int kRemoved = 0;
    static constexpr int kInserted = 1;

    // `count` bytes were inserted at (kind 1) or removed from (kind 0)
    // `offset`; `line` is the line that held the offset before the change,
    // `line_feeds` the number of line feeds inserted or removed. Called
    // after the bytes changed, once for every change of the byte stream.
    virtual void LinesChanged(int kind, std::uint64_t offset, std::uint64_t count,
                              std::uint64_t line, std::uint64_t line_feeds) = 0;

protected:
    ~TextOwner() = default;
};

}  // namespace tsl
