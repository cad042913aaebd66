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
//
// A UTF-8 layout (Lay with utf8) counts screen cells instead of bytes: a
// column is a cell, and the line is a row of units (text/unicode.h) of one
// or two cells. Its head is the units that lie wholly in the first 256
// bytes, kept in tables of byte index and column; tabs of the head expand
// under the same rule as above (their end before column 256), and every
// other tab takes one column. Columns past the head are found by decoding
// the tail, or directly when the tail is all ASCII.
#pragma once

#include <cstdint>

#include "text/unicode.h"

namespace tsl {

class ColumnIndex;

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
    // The kind says whether the span is a tab (splittable), a wide
    // character (never split) or anything else; cells are its columns.
    enum class Kind : std::uint8_t { kNarrow, kWide, kTab };
    struct Span {
        std::uint64_t index;
        std::uint64_t start;
        std::uint64_t width;
        Kind kind = Kind::kNarrow;
        std::uint32_t cells = 1;
        bool InTab(std::uint64_t column) const { return width > 0 && column > start; }
        bool InWide(std::uint64_t column) const { return kind == Kind::kWide && column > start; }
    };
    // One unit of a UTF-8 line: where it lies in bytes and columns, what it
    // is, and whether it is a tab (whose columns are its cells).
    struct Unit {
        std::uint64_t index = 0;
        std::uint64_t column = 0;
        std::uint32_t bytes = 1;
        std::uint32_t cells = 1;
        unicode::UnitKind kind = unicode::UnitKind::kNarrow;
        std::uint32_t code = 0;
        bool tab = false;
        bool expanded = false;  // a tab of the prefix
    };
    // Walks the units of a UTF-8 layout from the one that holds a column.
    class UnitWalk {
    public:
        UnitWalk(const LineLayout& layout, LineSource& rest, std::uint64_t first_column);
        // The next unit; false at the line's end.
        bool Next(Unit* unit);
        // Takes up to `max` next units at once while they are printable
        // ASCII bytes of the head, one column each; returns how many, the
        // first one's index and column in `index` and `column`.
        std::uint32_t AsciiRun(std::uint32_t max, std::uint64_t* index, std::uint64_t* column);

    private:
        bool NextByte(Unit* unit);
        const std::uint8_t* Bytes(std::uint64_t index);
        static constexpr std::uint32_t kBlock = 4096;
        const LineLayout& layout_;
        LineSource& rest_;
        std::uint32_t head_unit_;  // the next head unit while in the head
        std::uint64_t index_;      // the next byte once past the head
        std::uint64_t column_;
        std::uint64_t buffer_start_ = 0;
        std::uint32_t buffer_length_ = 0;
        std::uint8_t buffer_[kBlock + unicode::kUnitLookahead];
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
    // The same, with `utf8` choosing the UTF-8 layout.
    // `index` (may be null; not referenced) covers the line when given and
    // must stay unchanged while the layout is used.
    void Lay(std::uint64_t length, std::uint32_t tab_size, bool hard_tabs, bool utf8,
             LineSource& rest, const ColumnIndex* index = nullptr);
    // Bytes of units decoded by walks, since the layout was made.
    std::uint64_t DecodedBytes() const { return decoded_; }
    // Whether the line was laid out as UTF-8 units (an ASCII line of a
    // UTF-8 text is laid out as bytes, which gives the same columns).
    bool IsUtf8() const { return utf8_; }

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
    // Map and ColumnOf for either layout: a UTF-8 tail is decoded through
    // `rest`. A column inside a wide character maps to the character.
    Span Map(std::uint64_t column, LineSource& rest) const;
    std::uint64_t ColumnOf(std::uint64_t index, LineSource& rest) const;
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
    // Space bytes at the end of the line, back to the prefix.
    std::uint64_t TrailingSpaceBytes(LineSource& rest) const;
    void CountTrailingBlanks(LineSource& rest);
    // The UTF-8 forms.
    void LayUtf8(LineSource& rest, const ColumnIndex* index);
    bool IsAsciiLine(std::uint64_t length, LineSource& rest, const ColumnIndex* index) const;
    void CountTrailingBlanksUtf8(LineSource& rest);
    std::uint64_t IndentationUtf8(LineSource& rest);
    std::uint64_t RenderUtf8(std::uint64_t first, std::uint8_t* out, std::uint64_t count,
                             const char* glyphs, LineSource& rest) const;
    bool ConsistentUtf8() const;
    std::uint32_t HeadUnitOfColumn(std::uint64_t column) const;
    Unit HeadUnit(std::uint32_t k) const;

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

    // The UTF-8 layout (valid while utf8_). The head is units 0 to
    // unit_count_ - 1: unit k starts at byte unit_index_[k] and column
    // unit_column_[k], both increasing; entry unit_count_ holds head_end_
    // and head_columns_, the end of the last head unit (head_end_ <=
    // head_length_, and head_end_ = length_ when the line fits). unit_tab_[k]
    // is 2 for a tab of the prefix, 1 for another tab, 0 for any other unit;
    // unit_kind_[k] is the unit's kind. The prefix (prefix_bytes_,
    // prefix_columns_) ends after the last tab that expands. tail_ascii_:
    // the bytes from head_end_ on are all below 0x80, one column each.
    // width_ = head_columns_ + the tail's cells.
    bool utf8_ = false;
    bool tail_ascii_ = true;
    // The long line's checkpoints (not referenced), or null: the first lies
    // at column tail_base_.
    const ColumnIndex* index_ = nullptr;
    std::uint64_t tail_base_ = 0;
    mutable std::uint64_t decoded_ = 0;
    std::uint32_t head_end_ = 0;
    std::uint32_t head_columns_ = 0;
    std::uint32_t unit_count_ = 0;
    std::uint16_t unit_index_[kColumns + 1];
    std::uint16_t unit_column_[kColumns + 1];
    std::uint8_t unit_tab_[kColumns];
    unicode::UnitKind unit_kind_[kColumns];
};

}  // namespace tsl
