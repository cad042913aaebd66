// The edit text's UTF-8 reading: cells for drawing, whole characters,
// character starts and steps, word boundaries over units, and the rows of
// a column block.
#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "foundation/bytes.h"
#include "text/unicode.h"

namespace tsl {

namespace {

using unicode::UnitKind;

// UTF-8 bytes of U+FFFD. Invalid and non-printable units draw this in place of their own bytes.
constexpr std::uint8_t kReplacement[] = {0xEF, 0xBF, 0xBD};
// UTF-8 bytes of U+25CC, the base an orphan unit is drawn on, so its mark has something to attach
// to.
constexpr std::uint8_t kDottedCircle[] = {0xE2, 0x97, 0x8C};

// Copies only the kind and code into a unicode::Unit, because the classification there takes that
// type. A tab is never part of a word, whatever its code.
bool IsWordLineUnit(const LineLayout::Unit& unit)
{
    if (unit.tab)
        return false;
    unicode::Unit u;
    u.kind = unit.kind;
    u.code = unit.code;
    return unicode::IsWordUnit(u);
}

// The whole sequences of `bytes` that fit in `size` bytes.
std::uint32_t FitWhole(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t size)
{
    std::uint32_t n = 0;
    while (n < length) {
        std::uint32_t code;
        std::uint32_t m = unicode::Decode(bytes + n, length - n, &code);
        // A byte that does not decode counts as a sequence of one, so the loop always advances.
        if (m == 0)
            m = 1;
        // Stops before a sequence that would cross the limit: two sequences of 3 bytes with a size
        // of 5 give 3, not 5.
        if (n + m > size)
            break;
        n += m;
    }
    return n;
}

}  // namespace

// Fills up to `count` cells from column `first` and returns how many were written, 0 for a null
// buffer, a zero count or a line that does not load. LoadLine has to come first, since ContentEnd,
// start_ and layout_ are then read for that line. In UTF-8 a wide character takes one entry with
// its width, so the number of cells can be smaller than the number of columns covered.
std::uint64_t EditText::Cells(Line line, Column first, Cell* cells, std::uint64_t count)
{
    if (!cells || count == 0 || !LoadLine(line.Get(), false))
        return 0;
    const std::uint64_t from = first.Get();
    const std::uint64_t blanks_from = ContentEnd();
    std::uint64_t n = 0;
    if (!utf8_) {
        // One cell per column, each its byte as shown.
        std::uint8_t shown[kExpandColumns];
        for (std::uint64_t column = from; n < count;) {
            const std::uint64_t want = std::min<std::uint64_t>(count - n, sizeof shown);
            // Only the returned count is used, as the number of columns that exist from here; the
            // cell's text comes from the mapped byte below.
            const std::uint64_t got = layout_.Render(column, shown, want, "   ", *this);
            if (got == 0)
                break;
            for (std::uint64_t i = 0; i < got; ++i, ++column) {
                const Span span = MapColumn(column);
                Cell& cell = cells[n++];
                cell = Cell();
                cell.column = column;
                cell.offset = span.offset;
                cell.bytes = 1;
                const bool tab = span.width > 0 || undo_->ByteAt(span.offset) == kTab;
                cell.kind = tab ? CellKind::kTab : CellKind::kByte;
                // Marks the column where a tab begins; every other byte is its own first column.
                cell.first = !tab || column == span.start;
                cell.trailing = column >= blanks_from;
                cell.length = 1;
                cell.text[0] = static_cast<char>(tab ? ' ' : undo_->ByteAt(span.offset));
            }
        }
        return n;
    }
    LineLayout::UnitWalk walk(layout_, *this, from);
    LineLayout::Unit unit;
    const std::uint8_t* head = layout_.Head();
    while (n < count) {
        // Runs of ASCII in the head straight from the layout's bytes.
        std::uint64_t index = 0, column = 0;
        // The count is capped at kColumns before the cast, so a huge request cannot be truncated
        // to a wrong 32-bit value. The run shares the walk with Next below, which continues after
        // it.
        const std::uint32_t run = walk.AsciiRun(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(count - n, LineLayout::kColumns)), &index, &column);
        for (std::uint32_t i = 0; i < run; ++i) {
            Cell& cell = cells[n++];
            cell = Cell();
            cell.column = column + i;
            cell.offset = start_ + index + i;
            cell.bytes = 1;
            cell.trailing = cell.column >= blanks_from;
            cell.length = 1;
            cell.text[0] = static_cast<char>(head[index + i]);
        }
        // Tests for a full buffer before Next, as the ASCII run may have used the last free cell.
        if (n >= count || !walk.Next(&unit))
            break;
        if (unit.tab) {
            for (std::uint32_t c = 0; c < unit.cells && n < count; ++c) {
                // The walk can open in the middle of a tab. For a tab over columns 4 to 7 and a
                // start at 6, columns 4 and 5 are skipped and two cells come out, neither marked
                // first.
                if (unit.column + c < from)
                    continue;
                Cell& cell = cells[n++];
                cell = Cell();
                cell.column = unit.column + c;
                cell.offset = start_ + unit.index;
                cell.bytes = 1;
                cell.kind = CellKind::kTab;
                cell.first = c == 0;
                cell.trailing = cell.column >= blanks_from;
                cell.length = 1;
                cell.text[0] = ' ';
            }
            continue;
        }
        Cell& cell = cells[n++];
        cell = Cell();
        cell.column = unit.column;
        cell.offset = start_ + unit.index;
        // The full source length of the unit, even where the text kept for drawing is shorter or
        // is a replacement.
        cell.bytes = unit.bytes;
        cell.width = static_cast<std::uint8_t>(unit.cells);
        cell.trailing = unit.column >= blanks_from;
        // Invalid bytes are kept out of this shortcut so that they reach the switch and draw as
        // the replacement character.
        if (unit.bytes == 1 && unit.code < 0x80 && unit.kind != UnitKind::kInvalid) {
            // An ASCII character or control byte: the byte itself, without
            // reading the line again.
            if (unit.kind == UnitKind::kControl)
                cell.kind = CellKind::kByte;
            cell.length = 1;
            cell.text[0] = static_cast<char>(unit.code);
            continue;
        }
        std::uint8_t bytes[sizeof cell.text];
        const std::uint32_t have = std::min<std::uint32_t>(unit.bytes, sizeof bytes);
        ReadLine(unit.index, bytes, have);
        // Appends after what the cell already holds, so the order of calls is the order drawn: an
        // orphan's circle must go in before its mark.
        auto put = [&](const std::uint8_t* p, std::uint32_t length) {
            std::memcpy(cell.text + cell.length, p, length);
            cell.length = static_cast<std::uint8_t>(cell.length + length);
        };
        switch (unit.kind) {
        case UnitKind::kControl:
            cell.kind = CellKind::kByte;
            put(bytes, 1);
            break;
        case UnitKind::kInvalid:
            cell.kind = CellKind::kInvalid;
            put(kReplacement, 3);
            break;
        case UnitKind::kNonPrintable:
            cell.kind = CellKind::kSubstitute;
            put(kReplacement, 3);
            break;
        case UnitKind::kOrphan:
            put(kDottedCircle, 3);
            // The circle has taken 3 bytes of the text, so the mark gets only the rest.
            put(bytes, FitWhole(bytes, have, sizeof cell.text - 3));
            break;
        case UnitKind::kWide:
            cell.kind = CellKind::kWide;
            put(bytes, FitWhole(bytes, have, sizeof cell.text));
            break;
        case UnitKind::kNarrow:
            put(bytes, FitWhole(bytes, have, sizeof cell.text));
            break;
        }
    }
    return n;
}

// Returns the number of bytes stored. In UTF-8 these are the line's own bytes, so an invalid unit
// comes back raw and not as the replacement character that Cells draws. A tab, a column that shows
// nothing and a line that does not load each give one space.
std::uint64_t EditText::CharacterAt(Position at, char* buffer, std::uint64_t size)
{
    if (!buffer || size == 0)
        return 0;
    const std::uint64_t line = at.line.Get(), column = at.column.Get();
    if (!utf8_) {
        buffer[0] = ShownChar(line, column);
        return 1;
    }
    char c;
    if (!LoadLine(line, false) || Shown(line, column, &c, 1, nullptr) == 0) {
        buffer[0] = ' ';
        return 1;
    }
    LineLayout::UnitWalk walk(layout_, *this, column);
    LineLayout::Unit unit;
    if (!walk.Next(&unit) || unit.tab) {
        buffer[0] = ' ';
        return 1;
    }
    const std::uint64_t n = std::min<std::uint64_t>(unit.bytes, size);
    ReadLine(unit.index, reinterpret_cast<std::uint8_t*>(buffer), n);
    return n;
}

// Only wide characters span columns that must not be split, so other positions, tab columns
// included, come back unchanged, as do those at or past the line's width.
Position EditText::CharStart(Position at)
{
    if (!utf8_ || !LoadLine(at.line.Get(), false) || at.column.Get() >= Width())
        return at;
    const Span span = MapColumn(at.column.Get());
    if (span.kind == LineLayout::Kind::kWide)
        return {at.line, Column{span.start}};
    return at;
}

// Maps the column just left of the position and, if a wide character covers it, goes to its start:
// from 6, with a wide character on 4 and 5, the result is 4. Past the width it moves by single
// columns, and at column 0 it stays.
Column EditText::CharLeft(Position at)
{
    const std::uint64_t column = at.column.Get();
    if (column == 0)
        return at.column;
    if (!utf8_ || !LoadLine(at.line.Get(), false) || column - 1 >= Width())
        return Column{column - 1};
    const Span span = MapColumn(column - 1);
    return Column{span.kind == LineLayout::Kind::kWide ? span.start : column - 1};
}

// Steps past the whole character: with a wide one on columns 4 and 5, both 4 and 5 lead to 6.
// Elsewhere it moves one column, and the saturating add keeps the largest column from wrapping to
// 0.
Column EditText::CharRight(Position at)
{
    const std::uint64_t column = at.column.Get();
    if (!utf8_ || !LoadLine(at.line.Get(), false) || column >= Width())
        return at.column.SaturatingAdd(1);
    const Span span = MapColumn(column);
    return Column{span.kind == LineLayout::Kind::kWide ? span.start + span.cells : column + 1};
}

// Looks back at most kWordSpan columns and stores the start of the run of word or non-word units
// that ends at `column`. Units are walked forward into arrays first, then the run is searched from
// the end.
bool EditText::WordLeftUtf8(std::uint64_t line, std::uint64_t column, std::uint64_t* result)
{
    bool past = false;
    if (!LoadLine(line, false) || column > ContentEnd()) {
        // The second LoadLine tells the two cases apart: a column past the content is pulled back
        // to its end, while a line that does not load gives column 0.
        column = LoadLine(line, false) ? ContentEnd() : 0;
        past = true;
    }
    const std::uint64_t from = column > kWordSpan ? column - kWordSpan : 0;
    *result = from;
    if (column == from)
        return true;
    // The units from `from` up to the column, with their classes.
    std::uint64_t starts[kWordSpan];
    bool words[kWordSpan];
    std::uint64_t n = 0;
    LineLayout::UnitWalk walk(layout_, *this, from);
    LineLayout::Unit unit;
    while (n < kWordSpan && walk.Next(&unit) && unit.column < column) {
        // A unit that begins before the window is clamped to it, so the result never lies left of
        // `from`.
        starts[n] = std::max(unit.column, from);
        words[n] = IsWordLineUnit(unit);
        ++n;
    }
    if (n == 0)
        return true;
    // Starting beyond the content counts as standing in blanks, so a word that ends the line is
    // not crossed.
    const bool word = !past && words[n - 1];
    const std::uint64_t units = n;
    // In "ab cd" from column 5 the units d and c match, n drops from 5 to 3 and the result is
    // column 3. If nothing matched, as when coming from past a final word, the result is the
    // content end; if everything matched, it is `from`.
    while (n > 0 && words[n - 1] == word)
        --n;
    *result = n == units ? column : n == 0 ? from : starts[n];
    return true;
}

// Returns the end of the run of same-class units at `column`: in "ab cd", 0 gives 2 and 2 gives 3.
// At or past the content end, or on a line that does not load, the column comes back unchanged.
std::uint64_t EditText::WordRightUtf8(std::uint64_t line, std::uint64_t column)
{
    if (!LoadLine(line, false) || column >= ContentEnd())
        return column;
    const std::uint64_t limit = std::min(ContentEnd(), column + kWordSpan);
    LineLayout::UnitWalk walk(layout_, *this, column);
    LineLayout::Unit unit;
    if (!walk.Next(&unit))
        return column;
    const bool word = IsWordLineUnit(unit);
    std::uint64_t end = unit.column + unit.cells;
    while (end < limit && walk.Next(&unit) && IsWordLineUnit(unit) == word)
        end = unit.column + unit.cells;
    // The last unit can reach beyond the limit when it covers several columns, so the end is
    // clamped.
    return std::min(end, limit);
}

// Builds one row of the block, padded with spaces to the full width, so short lines and lines that
// do not load still keep the rows aligned. Returns false only when the buffer cannot grow, and the
// row may then be partly filled.
bool EditText::ColumnRow(std::uint64_t line, std::uint64_t first_column, std::uint64_t width,
                         GrowBuffer* row)
{
    row->Clear();
    const std::uint64_t end = first_column + width;
    std::uint64_t column = first_column;
    auto spaces = [&](std::uint64_t count) {
        while (count > 0) {
            const std::uint8_t blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
            const std::uint64_t n = std::min<std::uint64_t>(count, sizeof blanks);
            if (!row->Append(blanks, static_cast<std::size_t>(n)))
                return false;
            count -= n;
        }
        return true;
    };
    if (LoadLine(line, false) && width > 0) {
        const std::uint64_t shown_end = std::min(end, ContentEnd());
        LineLayout::UnitWalk walk(layout_, *this, first_column);
        LineLayout::Unit unit;
        while (column < shown_end && walk.Next(&unit)) {
            // Counts just the unit's columns inside the block. With a wide character on 4 and 5
            // and a block from 5 to 8, covered is 6 - 5 = 1, and that column becomes one space.
            const std::uint64_t unit_end = unit.column + unit.cells;
            const std::uint64_t covered =
                std::min(unit_end, shown_end) - std::max(unit.column, column);
            if (unit.tab || unit.column < column || unit_end > end) {
                // Tab columns and partly covered characters come as spaces.
                if (!spaces(covered))
                    return false;
            } else {
                // Whole units are copied as source bytes, so what Cells draws as a replacement
                // character keeps its real bytes here.
                std::uint8_t bytes[unicode::kMaxUnitBytes];
                ReadLine(unit.index, bytes, unit.bytes);
                if (!row->Append(bytes, unit.bytes))
                    return false;
            }
            column += covered;
        }
    }
    return spaces(end - column);
}

}  // namespace tsl
