// The layout of one line: tab expansion of the prefix, trailing blanks,
// indentation, column mapping and the characters shown.
#include "editor/line_layout.h"

#include <algorithm>
#include <cstring>

#include "foundation/bytes.h"

namespace tsl {

namespace {

// Trailing blanks of long lines are scanned back in blocks of this size.
constexpr std::uint64_t kBlankScan = 16;

}  // namespace

void LineLayout::Lay(std::uint64_t length, std::uint32_t tab_size, bool hard_tabs,
                     LineSource& rest)
{
    Lay(length, tab_size, hard_tabs, false, rest);
}

// The byte layout works on head_ without filling it, so the first min(length, kColumns) bytes of
// the line must be in place before the call. Bytes past the head are fetched through rest.
void LineLayout::Lay(std::uint64_t length, std::uint32_t tab_size, bool hard_tabs, bool utf8,
                     LineSource& rest, const ColumnIndex* index)
{
    // An ASCII line lies out the same either way: the byte layout is quicker.
    utf8_ = utf8 && !IsAsciiLine(length, rest, index);
    if (utf8_) {
        tab_size_ = tab_size;
        hard_tabs_ = hard_tabs;
        length_ = length;
        head_length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kColumns));
        LayUtf8(rest, index);
        indentation_known_ = false;
        return;
    }
    tab_size_ = tab_size;
    hard_tabs_ = hard_tabs;
    length_ = length;
    head_length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kColumns));
    // Must come before CountTrailingBlanks, which stops its scan at prefix_bytes_ and reads
    // expanded_ and map_.
    ExpandPrefix();
    CountTrailingBlanks(rest);
    // The cached indentation belongs to the line laid out before; clearing the flag makes
    // Indentation work it out again on demand.
    indentation_known_ = false;
}

// Each tab that ends before column 256 becomes spaces in expanded_; the
// prefix ends after the last such tab and the rest of the line takes one
// column per byte.
void LineLayout::ExpandPrefix()
{
    std::uint32_t columns = 0, bytes = 0, from = 0;
    // Bytes past the head are not searched here, so a longer line is assumed to hold tabs there.
    // Render skips its tab search when this is false.
    tail_tabs_ = length_ > head_length_;
    // One tab per round. With tab size 4, "ab\tc" finds the tab at byte 2, copies two columns,
    // adds two spaces and leaves columns 4 and bytes 3, so the width is 4 - 3 + 4 = 5.
    for (;;) {
        std::uint32_t tab = from;
        // Tabs of the indentation come one after the other.
        if (from >= head_length_ || head_[from] != kTab) {
            const void* hit =
                from < head_length_ ? std::memchr(head_ + from, kTab, head_length_ - from) : nullptr;
            if (!hit)
                break;
            tab = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - head_);
        }
        std::uint32_t before = tab - from;
        // Tests with a full tab size, not the spaces this tab needs, so columns stays below
        // kColumns and the writes below stay inside the arrays. A tab refused here stays in the
        // tail as one column.
        if (columns + before + tab_size_ >= kColumns) {
            tail_tabs_ = true;
            break;
        }
        std::memcpy(expanded_ + columns, head_ + from, before);
        for (std::uint32_t i = 0; i < before; ++i)
            map_[columns + i] = static_cast<std::uint8_t>(from + i);
        columns += before;
        // Fills up to the next tab stop, from 1 to tab_size_ columns. The tab size must not be 0,
        // because of the remainder.
        std::uint32_t spaces = tab_size_ - columns % tab_size_;
        std::memset(expanded_ + columns, ' ', spaces);
        // All columns of a tab carry the index of its byte; Map and Render recognise a tab's
        // extent by such runs of equal entries.
        std::memset(map_ + columns, static_cast<std::uint8_t>(tab), spaces);
        columns += spaces;
        from = tab + 1;
        bytes = from;
    }
    prefix_bytes_ = bytes;
    prefix_columns_ = columns;
    // Each prefix byte takes at least one column, so columns - bytes cannot wrap below zero.
    width_ = columns - bytes + length_;
}

std::uint64_t LineLayout::TrailingSpaceBytes(LineSource& rest) const
{
    std::uint64_t spaces = 0;
    std::uint64_t end = length_;
    const std::uint64_t floor = prefix_bytes_;
    // Goes backwards block by block until a byte is not a space. In a 40-byte line without tabs
    // that ends in 20 spaces, the first block gives 16, the second 4 and stops the loop. A tab in
    // the tail ends the count too.
    while (end > floor) {
        std::uint64_t n = std::min(kBlankScan, end - floor);
        std::uint8_t block[kBlankScan];
        // A block that reaches past the head, even partly, is read whole from the source.
        if (end <= head_length_)
            std::memcpy(block, head_ + (end - n), n);
        else
            rest.ReadLine(end - n, block, n);
        std::uint64_t i = n;
        while (i > 0 && block[i - 1] == ' ')
            --i;
        spaces += n - i;
        if (i > 0)
            break;
        end -= n;
    }
    return spaces;
}

// Spaces at the end of the line back to the prefix; with hard tabs off the
// count goes on over the prefix's blank columns (tab columns too).
void LineLayout::CountTrailingBlanks(LineSource& rest)
{
    const std::uint64_t floor = prefix_bytes_;
    const std::uint64_t spaces = TrailingSpaceBytes(rest);
    trailing_bytes_ = trailing_columns_ = spaces;
    // The count may enter the prefix only when everything after it is spaces. With tab size 4,
    // "a\t" and two spaces has prefix columns "a" plus three blanks: col stops at 1, giving 2 + 3
    // = 5 trailing columns and 2 + (2 - 1) = 3 trailing bytes.
    if (!hard_tabs_ && spaces == length_ - floor && prefix_columns_ > 0) {
        std::uint32_t col = prefix_columns_;
        while (col > 0 && expanded_[col - 1] == ' ')
            --col;
        trailing_columns_ += prefix_columns_ - col;
        trailing_bytes_ += prefix_bytes_ - (col < prefix_columns_ ? map_[col] : prefix_bytes_);
    }
}

std::uint64_t LineLayout::Indentation(LineSource& rest)
{
    if (indentation_known_)
        return indentation_;
    if (utf8_) {
        indentation_ = IndentationUtf8(rest);
        indentation_known_ = true;
        return indentation_;
    }
    std::uint64_t col = 0;
    // When trailing blanks cover the full width, as in an empty line or one of spaces alone, the
    // indentation is 0.
    if (trailing_columns_ < width_) {
        while (col < prefix_columns_ && expanded_[col] == ' ')
            ++col;
        // Only a prefix that is blank throughout lets the indentation run on into the tail, where
        // a tab counts as one column like any other byte.
        if (col == prefix_columns_) {
            std::uint8_t block[kColumns];
            std::uint64_t index = prefix_bytes_;
            while (index < length_) {
                std::uint64_t n = std::min<std::uint64_t>(kColumns, length_ - index);
                rest.ReadLine(index, block, n);
                std::uint64_t i = 0;
                while (i < n && (block[i] == ' ' || block[i] == kTab))
                    ++i;
                col += i;
                index += i;
                if (i < n)
                    break;
            }
        }
    }
    indentation_ = col;
    indentation_known_ = true;
    return col;
}

LineLayout::Span LineLayout::Map(std::uint64_t column) const
{
    // A column at or past the end is clamped to the end of the line.
    if (column >= width_)
        return {length_, width_, 0};
    if (column < prefix_columns_) {
        std::uint8_t index = map_[column];
        if (head_[index] != kTab)
            return {index, column, 0};
        // Widens to the whole tab from any column inside it: in "ab\tc" with tab size 4, columns 2
        // and 3 both give byte 2, first column 2 and two columns. Neighbouring tabs have different
        // indices, so their runs never merge.
        std::uint64_t first = column, last = column;
        while (first > 0 && map_[first - 1] == index)
            --first;
        while (last + 1 < prefix_columns_ && map_[last + 1] == index)
            ++last;
        return {index, first, last - first + 1, Kind::kTab,
                static_cast<std::uint32_t>(last - first + 1)};
    }
    return {prefix_bytes_ + (column - prefix_columns_), column, 0};
}

std::uint64_t LineLayout::ColumnOf(std::uint64_t index) const
{
    if (index >= length_)
        return width_;
    if (index < prefix_bytes_) {
        // The first match is wanted: for a tab byte it is the column where the tab starts.
        std::uint32_t col = 0;
        while (col < prefix_columns_ && map_[col] != index)
            ++col;
        return col;
    }
    return prefix_columns_ + (index - prefix_bytes_);
}

std::uint64_t LineLayout::Render(std::uint64_t first, std::uint8_t* out, std::uint64_t count,
                                 const char* glyphs, LineSource& rest) const
{
    if (utf8_)
        return RenderUtf8(first, out, count, glyphs, rest);
    // Without glyphs the trailing blanks are left out, so the count returned can be smaller than
    // the one asked for. With glyphs they are drawn, and glyphs must hold three characters: tab
    // start, tab continuation and trailing space.
    std::uint64_t extent = glyphs ? width_ : width_ - trailing_columns_;
    if (first >= extent || count == 0)
        return 0;
    count = std::min(count, extent - first);
    const std::uint64_t blanks_from = width_ - trailing_columns_;
    std::uint64_t done = 0, col = first;

    if (col < prefix_columns_) {
        std::uint64_t n = std::min<std::uint64_t>(prefix_columns_ - col, count);
        std::memcpy(out, expanded_ + col, n);
        if (glyphs) {
            for (std::uint64_t i = 0; i < n; ++i) {
                std::uint64_t c = col + i;
                // Compares with the column before in the line, not in the output, so a view that
                // starts in the middle of a tab shows glyphs[1] there.
                if (head_[map_[c]] == kTab)
                    out[i] = static_cast<std::uint8_t>(
                        c == 0 || map_[c - 1] != map_[c] ? glyphs[0] : glyphs[1]);
                else if (c >= blanks_from && out[i] == ' ')
                    out[i] = static_cast<std::uint8_t>(glyphs[2]);
            }
        }
        done = n;
        col += n;
    }
    if (done < count) {
        std::uint64_t n = count - done;
        std::uint8_t* tail = out + done;
        // Reads straight into the output, since tail columns and bytes match one to one; tabs and
        // trailing spaces are then replaced in place.
        rest.ReadLine(prefix_bytes_ + (col - prefix_columns_), tail, n);
        std::uint8_t tab_shown = glyphs ? static_cast<std::uint8_t>(glyphs[0]) : ' ';
        for (std::uint8_t* p = tail; tail_tabs_ && (p = static_cast<std::uint8_t*>(
                                          std::memchr(p, kTab, static_cast<std::size_t>(
                                                                   tail + n - p)))) != nullptr;)
            *p++ = tab_shown;
        if (glyphs && col + n > blanks_from) {
            // Trailing blanks may begin in the prefix or left of the first column drawn, so the
            // start is limited to this part.
            std::uint64_t from = std::max(col, blanks_from);
            for (std::uint64_t c = from; c < col + n; ++c)
                if (tail[c - col] == ' ')
                    tail[c - col] = static_cast<std::uint8_t>(glyphs[2]);
        }
    }
    return count;
}

bool LineLayout::Consistent() const
{
    if (utf8_)
        return ConsistentUtf8();
    // These bounds come first because the loops below index head_, map_ and expanded_ with the
    // values checked here.
    if (head_length_ != std::min<std::uint64_t>(length_, kColumns) ||
        prefix_bytes_ > head_length_ || prefix_columns_ >= kColumns ||
        width_ != prefix_columns_ + (length_ - prefix_bytes_) || trailing_columns_ > width_ ||
        trailing_bytes_ > length_ || (indentation_known_ && indentation_ > width_))
        return false;
    if (prefix_bytes_ > 0 && head_[prefix_bytes_ - 1] != kTab)
        return false;
    // Lay the prefix out again and compare.
    std::uint32_t col = 0;
    for (std::uint32_t i = 0; i < prefix_bytes_; ++i) {
        const std::uint32_t n = head_[i] == kTab ? tab_size_ - col % tab_size_ : 1;
        for (std::uint32_t k = 0; k < n; ++k, ++col) {
            if (col >= prefix_columns_ || map_[col] != i ||
                expanded_[col] != (head_[i] == kTab ? ' ' : head_[i]))
                return false;
        }
    }
    if (col != prefix_columns_)
        return false;
    // Checks one direction only: tail_tabs_ may be true without a tab in the tail, which merely
    // costs Render a search, but false with a tab in the head's remainder would let a raw tab
    // through.
    if (!tail_tabs_ && std::memchr(head_ + prefix_bytes_, kTab, head_length_ - prefix_bytes_))
        return false;
    return true;
}

}  // namespace tsl
