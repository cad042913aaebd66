// The UTF-8 layout of one line: head tables of units, the decoded tail,
// trailing blanks, indentation, column mapping and the characters shown.
#include <algorithm>
#include <cstring>

#include "editor/line_layout.h"
#include "editor/column_index.h"
#include "foundation/bytes.h"

namespace tsl {

namespace {

using unicode::UnitKind;

// Zero must stay the value for "not a tab": other code asks only whether unit_tab_ differs from
// it, and so treats both kinds of tab alike.
constexpr std::uint8_t kNotTab = 0;
constexpr std::uint8_t kTailTab = 1;
constexpr std::uint8_t kPrefixTab = 2;

// Blocks for the ASCII test of the tail.
constexpr std::uint64_t kAsciiScan = 4096;

// ORs the bytes together, so the top bit of a single byte survives to the final test. There is no
// early exit, so callers pass the head or one block at a time. An empty range counts as ASCII.
bool AllAscii(const std::uint8_t* p, std::size_t n)
{
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any |= p[i];
    return any < 0x80;
}

// One byte per column: a narrow character (without marks) as the code page
// 437 byte that shows it, where there is one; anything else as '?'.
std::uint8_t ByteShown(const LineLayout::Unit& unit)
{
    std::uint8_t byte = 0;
    // The length test finds units with joined marks: their byte count exceeds the encoding of
    // their one code point, so they show as '?'. Wide, control and invalid units skip the lookup
    // and end as '?' too.
    if (unit.kind == UnitKind::kNarrow && unit.bytes == unicode::EncodedLength(unit.code))
        byte = unicode::CodePage437Byte(unit.code);
    return byte != 0 ? byte : '?';
}

}  // namespace

// The head is in head_ already (HeadBuffer was filled before Lay).
bool LineLayout::IsAsciiLine(std::uint64_t length, LineSource& rest,
                             const ColumnIndex* index) const
{
    // Cheapest evidence first: the head is in memory, the index answers without reading, and only
    // then is the tail fetched through `rest`.
    const std::uint64_t head = std::min<std::uint64_t>(length, kColumns);
    if (!AllAscii(head_, static_cast<std::size_t>(head)))
        return false;
    if (length <= kColumns)
        return true;
    // The length must match before the index may speak for this line; otherwise the tail is
    // scanned instead.
    if (index && index->Valid() && index->Length() == length)
        return index->Ascii();
    // Reads up to 4096 bytes at a time and stops at the first block with a high byte. A line of
    // 10000 bytes takes reads of 4096, 4096 and 1552 after the head.
    for (std::uint64_t at = kColumns; at < length;) {
        std::uint8_t block[kAsciiScan];
        const std::uint64_t n = std::min<std::uint64_t>(kAsciiScan, length - at);
        rest.ReadLine(at, block, n);
        if (!AllAscii(block, static_cast<std::size_t>(n)))
            return false;
        at += n;
    }
    return true;
}

// Works in three stages: build the head tables, find the tail's width (from checkpoints, an ASCII
// scan or full decoding), then count trailing blanks. The head fields must be stored before the
// tail is measured, because UnitWalk starts from them.
void LineLayout::LayUtf8(LineSource& rest, const ColumnIndex* checkpoints)
{
    // Later walks and ColumnOf use index_ whenever it is not null, so the previous line's pointer
    // must not survive into a line that takes no checkpoints.
    index_ = nullptr;
    // The head's bytes and what follows them, so that a unit at the head's
    // end sees the marks after it.
    std::uint8_t look[kColumns + unicode::kUnitLookahead];
    std::memcpy(look, head_, head_length_);
    std::uint64_t available = head_length_;
    if (length_ > head_length_) {
        const std::uint64_t extra =
            std::min<std::uint64_t>(unicode::kUnitLookahead, length_ - head_length_);
        rest.ReadLine(head_length_, look + head_length_, extra);
        available += extra;
    }
    std::uint32_t index = 0, column = 0, k = 0;
    std::uint32_t prefix_bytes = 0, prefix_columns = 0;
    // Columns only grow, so once one tab fails the test below, later ones would fail as well and
    // the prefix stays one unbroken stretch. With tab size 4, a tab at column 251 expands (255 <
    // 256) and one at 252 does not.
    bool open = true;
    while (index < head_length_) {
        // A run of printable ASCII: one narrow unit per byte, as long as no
        // mark (a byte of 0xCC or more) follows to join it.
        while (index < head_length_ && look[index] >= 0x20 && look[index] < 0x7F &&
               (index + 1 == available || look[index + 1] < 0xCC)) {
            unit_index_[k] = static_cast<std::uint16_t>(index);
            unit_column_[k] = static_cast<std::uint16_t>(column);
            unit_tab_[k] = kNotTab;
            unit_kind_[k] = UnitKind::kNarrow;
            ++k;
            ++index;
            ++column;
        }
        if (index >= head_length_)
            break;
        unicode::Unit unit;
        std::uint8_t tab = kNotTab;
        if (look[index] == kTab) {
            // Only kind and code are set for a tab, so its byte count and, outside the prefix, its
            // cells are those a fresh unicode::Unit starts with.
            unit.kind = UnitKind::kControl;
            unit.code = kTab;
            if (open && column + tab_size_ < kColumns) {
                tab = kPrefixTab;
            } else {
                open = false;
                tab = kTailTab;
            }
        } else {
            unit = unicode::DecodeUnit(look + index, static_cast<std::size_t>(available - index));
        }
        // A unit that crosses the head's end belongs to the tail. A three-byte character at byte
        // 254 would end at 257, so the head stops at 254 and head_end_ is less than head_length_.
        if (index + unit.bytes > head_length_)
            break;
        // Distance to the next multiple of the tab size, never 0: with size 4 a tab at column 6
        // takes 2 cells and one at column 8 takes 4.
        std::uint32_t cells = tab == kPrefixTab ? tab_size_ - column % tab_size_ : unit.cells;
        unit_index_[k] = static_cast<std::uint16_t>(index);
        unit_column_[k] = static_cast<std::uint16_t>(column);
        unit_tab_[k] = tab;
        unit_kind_[k] = unit.kind;
        ++k;
        index += unit.bytes;
        column += cells;
        if (tab == kPrefixTab) {
            prefix_bytes = index;
            prefix_columns = column;
        }
    }
    unit_count_ = k;
    head_end_ = index;
    head_columns_ = column;
    // The closing entry lets unit k's bytes and cells be read as entry k + 1 minus entry k, even
    // for the last unit. The index can reach 256, which would not fit in eight bits.
    unit_index_[k] = static_cast<std::uint16_t>(index);
    unit_column_[k] = static_cast<std::uint16_t>(column);
    prefix_bytes_ = prefix_bytes;
    prefix_columns_ = prefix_columns;
    tail_tabs_ = true;

    // The tail: all ASCII, or decoded unit by unit.
    tail_ascii_ = true;
    // One column per byte after the head. This holds only while tail_ascii_ stays true; otherwise
    // the width is worked out again below.
    std::uint64_t width = column + (length_ - head_end_);
    // Tests the head bytes left over by a unit that crossed the end. The block scan further down
    // starts at head_length_ and would miss them.
    if (head_end_ < head_length_ && !AllAscii(head_ + head_end_, head_length_ - head_end_))
        tail_ascii_ = false;
    // The checkpoints serve only if they match this line's length and begin at or after the head's
    // end, since the walk to the first one goes forward from there.
    if (checkpoints && checkpoints->Valid() && checkpoints->Length() == length_ && checkpoints->At(0).index >= head_end_) {
        // A long line: the checkpoints know the tail.
        if (tail_ascii_ && checkpoints->Ascii()) {
            width_ = width;
            CountTrailingBlanksUtf8(rest);
            return;
        }
        // From here the tail counts as decoded, even if the checkpoints turn out not to fit: the
        // ASCII scan is then skipped and the whole tail is walked.
        tail_ascii_ = false;
        std::uint64_t base = column;
        UnitWalk walk(*this, rest, column);
        Unit unit;
        const std::uint64_t first = checkpoints->At(0).index;
        // Adds up the cells between the head and the first checkpoint. The loop ends with `unit`
        // on the first unit at or past that checkpoint, and `base` is then its column.
        while (walk.Next(&unit) && unit.index < first)
            base += unit.cells;
        // Cell counts in the checkpoints are relative to the first one, so they can be used only
        // if a unit starts exactly there. If none does, the code falls through to full decoding.
        if (unit.index == first) {
            tail_base_ = base;
            index_ = checkpoints;
            const ColumnIndex::Checkpoint& last = checkpoints->At(checkpoints->Count() - 1);
            // For example, base 260, 9000 cells up to the last checkpoint and 120 after it give a
            // width of 9380, with no decoding past the first checkpoint.
            width_ = base + last.cells + checkpoints->EndCells();
            CountTrailingBlanksUtf8(rest);
            return;
        }
    }
    for (std::uint64_t at = head_length_; tail_ascii_ && at < length_;) {
        std::uint8_t block[kAsciiScan];
        const std::uint64_t n = std::min<std::uint64_t>(kAsciiScan, length_ - at);
        rest.ReadLine(at, block, n);
        tail_ascii_ = AllAscii(block, static_cast<std::size_t>(n));
        at += n;
    }
    if (!tail_ascii_) {
        width = column;
        // Starts at the head's end and decodes every unit of the tail, so the cost grows with the
        // line's length.
        UnitWalk walk(*this, rest, column);
        Unit unit;
        while (walk.Next(&unit))
            width += unit.cells;
    }
    width_ = width;
    CountTrailingBlanksUtf8(rest);
}

// Needs width_, the prefix fields and the head tables in place. Spaces after the prefix take one
// byte and one column each; inside the prefix the two counts part, because a tab is one byte and
// may be several columns.
void LineLayout::CountTrailingBlanksUtf8(LineSource& rest)
{
    const std::uint64_t floor = prefix_bytes_;
    const std::uint64_t spaces = TrailingSpaceBytes(rest);
    trailing_bytes_ = trailing_columns_ = spaces;
    // The blanks can go on into the prefix only if everything after it is spaces. With hard tabs
    // they stop there, as the prefix ends in a tab.
    if (!hard_tabs_ && spaces == length_ - floor && prefix_columns_ > 0) {
        // Back over the prefix's blank units: spaces and expanded tabs.
        std::uint32_t k = HeadUnitOfColumn(prefix_columns_ - 1) + 1;
        // With tab size 4 and soft tabs, "a", a tab and two spaces: the two spaces reach the
        // prefix (2 bytes, 4 columns), the tab is blank and "a" stops the loop at k = 1. The
        // result is 2 + 3 = 5 columns and 2 + 1 = 3 bytes.
        while (k > 0) {
            const std::uint32_t u = k - 1;
            // The one-byte test keeps a space with a joined mark from counting as blank.
            const bool blank = unit_tab_[u] == kPrefixTab ||
                               (unit_index_[u + 1] - unit_index_[u] == 1 &&
                                head_[unit_index_[u]] == ' ');
            if (!blank)
                break;
            k = u;
        }
        trailing_columns_ += prefix_columns_ - unit_column_[k];
        trailing_bytes_ += prefix_bytes_ - unit_index_[k];
    }
}

// Walks from column 0 and adds cells until the first unit that is neither a tab nor a bare space.
// With hard tabs, a line of one tab has no trailing blanks, so its indentation is the tab's full
// width.
std::uint64_t LineLayout::IndentationUtf8(LineSource& rest)
{
    if (trailing_columns_ >= width_)
        return 0;
    std::uint64_t column = 0;
    UnitWalk walk(*this, rest, 0);
    Unit unit;
    while (walk.Next(&unit)) {
        if (!unit.tab && !(unit.bytes == 1 && unit.code == ' '))
            break;
        column += unit.cells;
    }
    return column;
}

// Requires column < head_columns_, so at least one unit exists; with none, the final subtraction
// would wrap. The search finds the first unit that starts after the column and steps back one:
// with starts 0, 1 and 3, column 2 gives unit 1.
std::uint32_t LineLayout::HeadUnitOfColumn(std::uint64_t column) const
{
    // As many units as columns: each unit takes one, unit k is column k.
    if (unit_count_ == head_columns_ && column < unit_count_)
        return static_cast<std::uint32_t>(column);
    const std::uint16_t* end = unit_column_ + unit_count_;
    const std::uint16_t* at = std::upper_bound(unit_column_, end, column);
    return static_cast<std::uint32_t>(at - unit_column_) - 1;
}

// Rebuilds a unit from table entries k and k + 1. Only the code point is decoded anew, and an
// invalid unit keeps its first raw byte as its code.
LineLayout::Unit LineLayout::HeadUnit(std::uint32_t k) const
{
    Unit unit;
    unit.index = unit_index_[k];
    unit.column = unit_column_[k];
    unit.bytes = static_cast<std::uint32_t>(unit_index_[k + 1] - unit_index_[k]);
    unit.cells = static_cast<std::uint32_t>(unit_column_[k + 1] - unit_column_[k]);
    unit.kind = unit_kind_[k];
    unit.tab = unit_tab_[k] != kNotTab;
    unit.expanded = unit_tab_[k] == kPrefixTab;
    std::uint32_t code = head_[unit.index];
    if (code >= 0x80 && unit.kind != UnitKind::kInvalid)
        unicode::Decode(head_ + unit.index, unit.bytes, &code);
    unit.code = code;
    return unit;
}

// Places the walk at the start of the unit that covers first_column, so the first unit returned
// may begin before it; callers that need exact columns skip the extra cells themselves.
LineLayout::UnitWalk::UnitWalk(const LineLayout& layout, LineSource& rest,
                               std::uint64_t first_column)
    : layout_(layout), rest_(rest)
{
    if (!layout.utf8_) {
        // A line laid out as bytes: one unit per byte, a prefix tab with
        // its columns.
        head_unit_ = 0;
        const Span span = layout.Map(first_column);
        index_ = span.index;
        column_ = span.start;
        return;
    }
    // The tail position is set even when the walk starts in the head: Next goes on from it once
    // the head units run out.
    head_unit_ = layout.unit_count_;
    index_ = layout.head_end_;
    column_ = layout.head_columns_;
    if (first_column < layout.head_columns_) {
        head_unit_ = layout.HeadUnitOfColumn(first_column);
        return;
    }
    if (first_column == column_ || index_ >= layout.length_)
        return;
    if (layout.tail_ascii_) {
        // Clamped so that a column past the width leaves the walk at the line's end.
        const std::uint64_t skip =
            std::min<std::uint64_t>(first_column - column_, layout.length_ - index_);
        index_ += skip;
        column_ += skip;
        return;
    }
    std::uint32_t k;
    // A checkpoint replaces decoding from the head's end with decoding from a nearer point. `k` is
    // read only when the search succeeds.
    if (layout.index_ && first_column >= layout.tail_base_ &&
        layout.index_->FindByCells(first_column - layout.tail_base_, &k)) {
        index_ = layout.index_->At(k).index;
        column_ = layout.tail_base_ + layout.index_->At(k).cells;
    }
    // Decode up to the unit that holds the column.
    for (;;) {
        // Next moves past the unit it returns, so the position before it is kept and put back once
        // the unit covering the column is found. The bytes are still in the buffer then.
        const std::uint64_t index = index_, column = column_;
        Unit unit;
        if (!Next(&unit))
            return;
        if (unit.column + unit.cells > first_column) {
            index_ = index;
            column_ = column;
            return;
        }
    }
}

// Requires index < length_. The pointer vouches for that one byte and holds until the next refill;
// the empty buffer of a new walk forces a read on the first call.
const std::uint8_t* LineLayout::UnitWalk::Bytes(std::uint64_t index)
{
    const std::uint64_t have = buffer_start_ + buffer_length_;
    if (index < buffer_start_ || index >= have) {
        buffer_start_ = index;
        buffer_length_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sizeof buffer_, layout_.length_ - index));
        rest_.ReadLine(buffer_start_, buffer_, buffer_length_);
    }
    return buffer_ + (index - buffer_start_);
}

bool LineLayout::UnitWalk::NextByte(Unit* unit)
{
    if (index_ >= layout_.length_)
        return false;
    const std::uint8_t byte = index_ < layout_.head_length_ ? layout_.head_[index_] : *Bytes(index_);
    unit->index = index_;
    unit->column = column_;
    unit->bytes = 1;
    unit->cells = 1;
    unit->code = byte;
    unit->kind = byte < 0x20 || byte == 0x7F ? UnitKind::kControl : UnitKind::kNarrow;
    unit->tab = byte == kTab;
    // Only tabs before prefix_bytes_ were expanded; they take their width from the layout's map,
    // while a later tab stays at one cell.
    unit->expanded = unit->tab && index_ < layout_.prefix_bytes_;
    if (unit->expanded)
        unit->cells = static_cast<std::uint32_t>(layout_.Map(column_).width);
    ++index_;
    column_ += unit->cells;
    return true;
}

// Returns 0, leaving `index` and `column` untouched, for a byte layout, past the head, or when the
// next unit does not qualify; the caller then has to use Next.
std::uint32_t LineLayout::UnitWalk::AsciiRun(std::uint32_t max, std::uint64_t* index, std::uint64_t* column)
{
    if (!layout_.utf8_)
        return 0;
    const std::uint32_t first = head_unit_;
    std::uint32_t k = first;
    // Capping `max` first keeps the sum from wrapping: with first 10 and max 0xFFFFFFFF it would
    // come to 9.
    const std::uint32_t end = std::min<std::uint32_t>(layout_.unit_count_, first + std::min<std::uint32_t>(max, kColumns));
    while (k < end && layout_.unit_kind_[k] == UnitKind::kNarrow &&
           layout_.unit_index_[k + 1] - layout_.unit_index_[k] == 1 && layout_.head_[layout_.unit_index_[k]] < 0x80)
        ++k;
    if (k == first)
        return 0;
    *index = layout_.unit_index_[first];
    *column = layout_.unit_column_[first];
    head_unit_ = k;
    return k - first;
}

// Head units come from the tables without reading; after them the tail is decoded through the
// buffer. Each call advances by exactly one unit.
bool LineLayout::UnitWalk::Next(Unit* unit)
{
    if (!layout_.utf8_)
        return NextByte(unit);
    if (head_unit_ < layout_.unit_count_) {
        *unit = layout_.HeadUnit(head_unit_++);
        return true;
    }
    if (index_ >= layout_.length_)
        return false;
    const std::uint64_t have = buffer_start_ + buffer_length_;
    // Refills also when fewer than kUnitLookahead bytes remain, unless the buffer already reaches
    // the line's end; otherwise a unit could be cut off from its marks. A full buffer starting at
    // byte 256 serves units up to byte 4352.
    if (index_ < buffer_start_ || index_ >= have ||
        (index_ + unicode::kUnitLookahead > have && have < layout_.length_)) {
        buffer_start_ = index_;
        buffer_length_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sizeof buffer_, layout_.length_ - index_));
        rest_.ReadLine(buffer_start_, buffer_, buffer_length_);
    }
    const std::uint64_t offset = index_ - buffer_start_;
    const std::uint8_t* p = buffer_ + offset;
    const std::size_t available = static_cast<std::size_t>(buffer_length_ - offset);
    unicode::Unit decoded;
    if (*p == kTab) {
        decoded.kind = UnitKind::kControl;
        decoded.code = kTab;
        unit->tab = true;
    } else {
        decoded = unicode::DecodeUnit(p, available);
        unit->tab = false;
    }
    unit->expanded = false;
    unit->index = index_;
    unit->column = column_;
    unit->bytes = decoded.bytes;
    unit->cells = decoded.cells;
    unit->kind = decoded.kind;
    unit->code = decoded.code;
    index_ += decoded.bytes;
    column_ += decoded.cells;
    layout_.decoded_ += decoded.bytes;
    return true;
}

LineLayout::Span LineLayout::Map(std::uint64_t column, LineSource& rest) const
{
    if (!utf8_)
        return Map(column);
    // At or past the width the span is empty: zero cells at the line's end.
    if (column >= width_)
        return {length_, width_, 0, Kind::kNarrow, 0};
    Unit unit;
    if (column < head_columns_) {
        // Straight from the head's tables: the code point is not needed.
        const std::uint32_t k = HeadUnitOfColumn(column);
        const std::uint32_t start = unit_column_[k];
        if (unit_tab_[k] == kPrefixTab) {
            const std::uint32_t cells = unit_column_[k + 1] - start;
            return {unit_index_[k], start, cells, Kind::kTab, cells};
        }
        // A tab that was not expanded falls through to the narrow case with width 0, so InTab is
        // false for it.
        if (unit_kind_[k] == UnitKind::kWide)
            return {unit_index_[k], start, 0, Kind::kWide, 2};
        return {unit_index_[k], start, 0, Kind::kNarrow, 1};
    } else if (tail_ascii_) {
        // With 250 columns in a head of 256 bytes, column 300 is byte 306.
        return {head_end_ + (column - head_columns_), column, 0, Kind::kNarrow, 1};
    } else {
        UnitWalk walk(*this, rest, column);
        if (!walk.Next(&unit))
            return {length_, width_, 0, Kind::kNarrow, 0};
    }
    if (unit.expanded)
        return {unit.index, unit.column, unit.cells, Kind::kTab, unit.cells};
    if (unit.kind == UnitKind::kWide)
        return {unit.index, unit.column, 0, Kind::kWide, 2};
    return {unit.index, unit.column, 0, Kind::kNarrow, 1};
}

std::uint64_t LineLayout::ColumnOf(std::uint64_t index, LineSource& rest) const
{
    if (!utf8_)
        return ColumnOf(index);
    if (index >= length_)
        return width_;
    if (index < head_end_) {
        const std::uint16_t* end = unit_index_ + unit_count_;
        // A byte in the middle of a unit gives the column of the unit that holds it.
        const std::uint16_t* at = std::upper_bound(unit_index_, end, index);
        return unit_column_[(at - unit_index_) - 1];
    }
    if (tail_ascii_)
        return head_columns_ + (index - head_end_);
    std::uint64_t from = head_columns_;
    std::uint32_t k;
    // Turns the checkpoint into a column, since a walk is started by column and not by byte index.
    if (index_ && index_->FindByIndex(index, &k))
        from = tail_base_ + index_->At(k).cells;
    UnitWalk walk(*this, rest, from);
    Unit unit;
    // Stops at the first unit that ends after the index, so continuation bytes and marks give
    // their character's column.
    while (walk.Next(&unit))
        if (unit.index + unit.bytes > index)
            return unit.column;
    return width_;
}

// Shows the head from its tables and the rest through a walk, one output byte per column. A wide
// character therefore fills both of its cells with '?'.
std::uint64_t LineLayout::RenderUtf8(std::uint64_t first, std::uint8_t* out,
                                     std::uint64_t count, const char* glyphs,
                                     LineSource& rest) const
{
    std::uint64_t extent = glyphs ? width_ : width_ - trailing_columns_;
    if (first >= extent || count == 0)
        return 0;
    // Comparing with the remaining columns avoids computing first + count, which could overflow.
    count = std::min(count, extent - first);
    const std::uint64_t blanks_from = width_ - trailing_columns_;
    std::uint64_t done = 0;
    // Tabs are left out of the trailing-blank test because their cells already hold the tab
    // glyphs.
    auto put = [&](std::uint64_t column, std::uint8_t shown, bool tab) {
        if (glyphs && !tab && shown == ' ' && column >= blanks_from)
            shown = static_cast<std::uint8_t>(glyphs[2]);
        out[done++] = shown;
    };
    // The head straight from its tables.
    std::uint64_t from = first;
    if (first < head_columns_) {
        for (std::uint32_t k = HeadUnitOfColumn(first); k < unit_count_ && done < count; ++k) {
            const std::uint32_t start = unit_column_[k];
            const std::uint32_t cells = unit_column_[k + 1] - start;
            const bool tab = unit_tab_[k] != kNotTab;
            const std::uint8_t byte = head_[unit_index_[k]];
            std::uint8_t shown = byte;
            if (!tab && (byte >= 0x80 || unit_kind_[k] == UnitKind::kInvalid))
                shown = ByteShown(HeadUnit(k));
            for (std::uint32_t c = 0; c < cells && done < count; ++c) {
                // `first` may fall inside a tab or wide character. For a tab on columns 4 to 7 and
                // first 6, the cells at 4 and 5 are skipped and the last two are shown as
                // glyphs[1].
                if (start + c < first)
                    continue;
                if (tab)
                    shown = glyphs ? static_cast<std::uint8_t>(c == 0 ? glyphs[0] : glyphs[1]) : ' ';
                put(start + c, shown, tab);
            }
        }
        from = head_columns_;
    }
    // Returns before a walk is made, so a request met by the head needs no reads.
    if (done >= count)
        return done;
    UnitWalk walk(*this, rest, from);
    Unit unit;
    while (done < count && walk.Next(&unit)) {
        for (std::uint32_t c = 0; c < unit.cells && done < count; ++c) {
            const std::uint64_t column = unit.column + c;
            if (column < first)
                continue;
            std::uint8_t shown;
            if (unit.tab)
                shown = glyphs ? static_cast<std::uint8_t>(c == 0 ? glyphs[0] : glyphs[1]) : ' ';
            else if (unit.code < 0x80 && unit.kind != UnitKind::kInvalid)
                shown = static_cast<std::uint8_t>(unit.code);
            else
                shown = ByteShown(unit);
            if (glyphs && !unit.tab && shown == ' ' && column >= blanks_from)
                shown = static_cast<std::uint8_t>(glyphs[2]);
            out[done++] = shown;
        }
    }
    return done;
}

// Checks only what memory holds: without a LineSource the bytes past the head cannot be compared.
bool LineLayout::ConsistentUtf8() const
{
    // The order matters: unit_count_ is bounded through head_end_ and head_length_ by 256 before
    // it is used as an index into the tables.
    if (head_length_ != std::min<std::uint64_t>(length_, kColumns) || head_end_ > head_length_ ||
        unit_count_ > head_end_ || unit_index_[unit_count_] != head_end_ ||
        unit_column_[unit_count_] != head_columns_ || width_ < head_columns_ ||
        prefix_bytes_ > head_end_ || prefix_columns_ > head_columns_ ||
        trailing_columns_ > width_ || trailing_bytes_ > length_ ||
        (indentation_known_ && indentation_ > width_) ||
        (length_ <= kColumns && head_end_ != length_))
        return false;
    for (std::uint32_t k = 0; k < unit_count_; ++k) {
        // Every unit must take at least one byte, but equal columns are accepted here.
        if (unit_index_[k + 1] <= unit_index_[k] || unit_column_[k + 1] < unit_column_[k])
            return false;
        if ((unit_tab_[k] != kNotTab) != (head_[unit_index_[k]] == kTab))
            return false;
    }
    if (tail_ascii_ && !AllAscii(head_ + head_end_, head_length_ - head_end_))
        return false;
    // The width can be recomputed only for an ASCII tail; a decoded one passes with just the
    // bounds above.
    return !tail_ascii_ || width_ == head_columns_ + (length_ - head_end_);
}

}  // namespace tsl
