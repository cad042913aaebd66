// LineLayout: how one line of text lies on the screen's columns.
//
// A tab advances to the next multiple of the tab size, but only tabs that end
// before column 256 are expanded: the line's prefix, up to and including the
// last such tab (and never more than its first 256 bytes), is laid out in a
// fixed buffer with every tab replaced by spaces and a map from each column
// to the byte that produced it. The rest of the line (the tail) takes one
// column per byte, so a tab there counts as one column. The layout also
// knows the line's width, its trailing blanks and, on demand, its
// indentation.
//
// The layout holds the line's first bytes (its head, at most 256); bytes
// beyond them are read through a LineSource when a question needs them
// (trailing blanks and indentation of long lines, the characters shown in
// the tail). A layout has fixed buffers and makes no allocation.
#pragma once

#include <cstdint>

namespace tsl {

// The bytes of the line a layout describes, counted from the line's start.
class LineSource {
public:
    virtual void ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count) = 0;

protected:
    ~LineSource() = default;
};

class LineLayout {
public:
    // Columns of the expanded prefix, and bytes of the head.
    static constexpr std::uint32_t kColumns = 256;

    // Where a column lies: the byte that makes it (its index in the line),
    // the first column of that byte and, for a tab of the prefix, its
    // number of columns (0 for any other byte). At or past the width the
    // index is the line's length and the start the width.
    struct Span {
        std::uint64_t index;
        std::uint64_t start;
        std::uint64_t width;
        bool InTab(std::uint64_t column) const { return width > 0 && column > start; }
    };

    // Forgets the line; the head buffer may then be filled for the next.
    void Reset() { head_length_ = 0; }
    // The buffer for the line's first min(length, kColumns) bytes, filled by
    // the caller before Lay.
    std::uint8_t* HeadBuffer() { return head_; }
    // Lays out a line of `length` bytes (without its separator) whose head is
    // in HeadBuffer. `tab_size` is 1 to kColumns. With hard tabs a tab is
    // never a trailing blank; without, trailing blanks run on over the
    // blank columns of the prefix.
    void Lay(std::uint64_t length, std::uint32_t tab_size, bool hard_tabs, LineSource& rest);

    std::uint64_t Length() const { return length_; }
    const std::uint8_t* Head() const { return head_; }
    std::uint32_t HeadLength() const { return head_length_; }
    std::uint32_t PrefixBytes() const { return prefix_bytes_; }
    std::uint32_t PrefixColumns() const { return prefix_columns_; }
    // Columns of the whole line.
    std::uint64_t Width() const { return width_; }
    std::uint64_t TrailingBytes() const { return trailing_bytes_; }
    std::uint64_t TrailingColumns() const { return trailing_columns_; }
    // The column after the last character that is not a trailing blank.
    std::uint64_t ContentEnd() const { return width_ - trailing_columns_; }
    bool IsBlank() const { return trailing_columns_ == width_; }
    // A prefix column as shown (a tab's columns are spaces); column <
    // PrefixColumns().
    std::uint8_t ExpandedAt(std::uint64_t column) const { return expanded_[column]; }
    // Column of the first character after the leading spaces and tabs; 0 for
    // a line that is all trailing blanks. Worked out on the first question.
    std::uint64_t Indentation(LineSource& rest);

    Span Map(std::uint64_t column) const;
    // Column of a byte of the line: a tab's first column; the width for an
    // index at or past the length.
    std::uint64_t ColumnOf(std::uint64_t index) const;
    // Writes the characters shown in columns [first, first + count) and
    // returns how many there are: tabs as spaces, or with `glyphs` (three
    // characters) a tab's first column as glyphs[0], its other columns as
    // glyphs[1] and trailing spaces as glyphs[2]. Without glyphs the line
    // ends before its trailing blanks.
    std::uint64_t Render(std::uint64_t first, std::uint8_t* out, std::uint64_t count,
                         const char* glyphs, LineSource& rest) const;

    // Whether the fields agree with each other and with the head bytes (the
    // invariants below); for self-checks of the caches built on layouts.
    bool Consistent() const;

private:
    void ExpandPrefix();
    void CountTrailingBlanks(LineSource& rest);

    std::uint32_t tab_size_ = 4;
    bool hard_tabs_ = true;
    // Bytes of the line without its separator.
    std::uint64_t length_ = 0;
    // head_length_ = min(length_, kColumns); head_[0, head_length_) are the
    // line's first bytes.
    std::uint32_t head_length_ = 0;
    // prefix_bytes_ <= head_length_ and prefix_columns_ < kColumns; the
    // prefix ends right after a tab (or is empty), and prefix_columns_ is the
    // layout of head_[0, prefix_bytes_) with tabs expanded.
    std::uint32_t prefix_bytes_ = 0;
    std::uint32_t prefix_columns_ = 0;
    // width_ = prefix_columns_ + (length_ - prefix_bytes_).
    std::uint64_t width_ = 0;
    // Spaces (and, without hard tabs, blank prefix columns) ending the line:
    // trailing_columns_ <= width_, trailing_bytes_ <= length_, and both are
    // equal unless the blanks reach into the prefix.
    std::uint64_t trailing_bytes_ = 0;
    std::uint64_t trailing_columns_ = 0;
    // Valid while indentation_known_.
    std::uint64_t indentation_ = 0;
    bool indentation_known_ = false;
    // Whether tabs may follow the prefix (then the tail must be searched for
    // them when shown); false means the tail holds none.
    bool tail_tabs_ = false;
    std::uint8_t head_[kColumns];
    // expanded_[0, prefix_columns_): the prefix as shown.
    std::uint8_t expanded_[kColumns];
    // map_[c] for c < prefix_columns_: index of the byte that makes column c;
    // non-decreasing, and every column of a tab maps to the tab.
    std::uint8_t map_[kColumns];
};

}  // namespace tsl
