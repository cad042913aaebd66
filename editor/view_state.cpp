// The view's state and its rules; the status text and the space glyphs.
#include "editor/view_state.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "editor/key_codes.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

// The rules compute with signed numbers: a scroll goes below 0 before it is
// clamped. Stored values above the signed range count as its largest value.
using Signed = std::int64_t;
// Holds the cursor, selection, scroll position and page size of a view and computes how they
// change, without painting anything itself. The live values belong to the entry in entry_: Load
// copies them in, StoreEntry copies them back, and SwitchTo does both in the order that loses
// nothing. MoveCursor applies a cursor change, scrolls the page to follow it and, if nothing
// scrolled, has LookOf and ChangedLines work out which lines to repaint. Return values tell the
// caller what changed, so that it can notify the front end. The status text and the space glyphs
// are made by free functions that use no view state.
constexpr Signed kSignedMax = std::numeric_limits<Signed>::max();

// Saturates instead of wrapping: 2^63 would turn negative in a plain cast, and here becomes 2^63 -
// 1. Line::Max() therefore acts as a very distant line in the arithmetic below.
Signed S(std::uint64_t v) { return v > static_cast<std::uint64_t>(kSignedMax) ? kSignedMax : static_cast<Signed>(v); }
Signed S(Line v) { return S(v.Get()); }
Signed S(Column v) { return S(v.Get()); }
// A negative result becomes 0, so callers may subtract freely and leave the lower bound to this
// conversion.
Line L(Signed v) { return Line{static_cast<std::uint64_t>(v < 0 ? 0 : v)}; }
Column C(Signed v) { return Column{static_cast<std::uint64_t>(v < 0 ? 0 : v)}; }

}  // namespace

// --- Selection looks ----------------------------------------------------------

SelectionLook LookOf(SelectionMode mode, Position cursor, Position anchor)
{
    SelectionLook look{mode, cursor, anchor};
    // A line selection is treated as a block whose columns are both 0, so moving the cursor
    // sideways within its line leaves the look equal and repaints nothing. It also stays a
    // selection when cursor and anchor are equal, since the next test looks at streams only.
    if (mode == SelectionMode::kLine) {
        look.mode = SelectionMode::kColumn;
        look.top.column = look.bottom.column = Column{0};
    }
    // A word selection is never empty: on the anchor it still covers the
    // word there (a double click), so it is a look of its own.
    if (look.mode == SelectionMode::kStream && cursor == anchor)
        look.mode = SelectionMode::kNone;
    if (look.mode != SelectionMode::kStream && look.mode != SelectionMode::kWord &&
        look.mode != SelectionMode::kColumn)
        look.mode = SelectionMode::kNone;
    // Orders by line, then by column, so a block's top may have the larger column: cursor (5,3)
    // with anchor (2,7) gives top (2,7) and bottom (5,3). Code that needs a block's left and right
    // edges has to take the minimum and maximum.
    if (look.top.line > look.bottom.line ||
        (look.top.line == look.bottom.line && look.top.column > look.bottom.column))
        std::swap(look.top, look.bottom);
    return look;
}

// Writes the line spans that look different between two looks and returns how many. No path adds
// more than two, which is the size of the caller's array; spans may share a line.
std::size_t ChangedLines(const SelectionLook& before, const SelectionLook& after, LineSpan spans[2])
{
    std::size_t n = 0;
    auto add = [&](Line a, Line b) { spans[n++] = a <= b ? LineSpan{a, b} : LineSpan{b, a}; };
    if (before.mode != after.mode) {
        if (before.mode != SelectionMode::kNone)
            add(before.top.line, before.bottom.line);
        if (after.mode != SelectionMode::kNone)
            add(after.top.line, after.bottom.line);
        return n;
    }
    if (after.mode == SelectionMode::kNone)
        return 0;
    if (before.top == after.top && before.bottom == after.bottom)
        return 0;
    const bool overlap = !(before.bottom.line < after.top.line || after.bottom.line < before.top.line);
    if (!overlap) {
        add(before.top.line, before.bottom.line);
        add(after.top.line, after.bottom.line);
        return n;
    }
    if (after.mode == SelectionMode::kColumn) {
        const bool same_columns =
            std::min(before.top.column, before.bottom.column) == std::min(after.top.column, after.bottom.column) &&
            std::max(before.top.column, before.bottom.column) == std::max(after.top.column, after.bottom.column);
        // A moved left or right edge alters every row of the block, so one span covers both
        // blocks.
        if (!same_columns) {
            add(std::min(before.top.line, after.top.line), std::max(before.bottom.line, after.bottom.line));
            return n;
        }
        // Rows covered by one block and not the other, at the top and at the
        // bottom.
        if (before.top.line != after.top.line)
            add(std::min(before.top.line, after.top.line), std::max(before.top.line, after.top.line) - 1);
        if (before.bottom.line != after.bottom.line)
            add(std::min(before.bottom.line, after.bottom.line) + 1, std::max(before.bottom.line, after.bottom.line));
        return n;
    }
    if (before.top != after.top)
        add(before.top.line, after.top.line);
    if (before.bottom != after.bottom)
        add(before.bottom.line, after.bottom.line);
    return n;
}

// --- The ring -------------------------------------------------------------------

ViewState::~ViewState() { ReleaseAll(); }

DocumentEntry* ViewState::AddEntry(Document* document) { return document ? ring::Create(entry_, document) : nullptr; }

void ViewState::StoreEntry()
{
    if (!entry_)
        return;
    entry_->cursor = cursor_;
    entry_->anchor = anchor_;
    entry_->scroll_line = top_;
    entry_->scroll_column = left_;
    entry_->width_extent = extent_.Get();
    entry_->mode = ModeNumber(mode_);
}

void ViewState::Load(DocumentEntry* entry)
{
    entry_ = entry;
    if (entry_) {
        cursor_ = entry_->cursor;
        anchor_ = entry_->anchor;
        top_ = entry_->scroll_line;
        left_ = entry_->scroll_column;
        extent_ = Column{entry_->width_extent ? entry_->width_extent : 1};
        mode_ = ModeOfNumber(entry_->mode);
        // The line count is not kept in the entry but asked of the document on each load, and is
        // held at 1 or more, so even an empty document has a line for the cursor.
        const Line count = entry_->document->LineCount();
        line_count_ = count < Line{1} ? Line{1} : count;
    } else {
        cursor_ = anchor_ = Position{};
        top_ = Line{0};
        left_ = Column{0};
        extent_ = Column{1};
        mode_ = SelectionMode::kNone;
        line_count_ = Line{1};
    }
}

bool ViewState::SwitchTo(DocumentEntry* entry)
{
    if (entry == entry_)
        return false;
    StoreEntry();
    Load(entry);
    return true;
}

DocumentEntry* ViewState::EntryAfterClose() const
{
    // An entry whose next is itself is alone in the ring, so nothing remains to be shown after it.
    return entry_ && entry_->next != entry_ ? entry_->next : nullptr;
}

DocumentEntry* ViewState::NextEntry() const { return ring::Next(entry_); }
DocumentEntry* ViewState::PreviousEntry() const { return ring::Previous(entry_); }

DocumentEntry* ViewState::FindEntry(const char* absolute_name) const
{
    return ring::FindByName(entry_, absolute_name);
}

// Walks the ring once from the shown entry. A document alone in the ring is its own successor, and
// one that is not in the ring gives null.
Document* ViewState::DocumentAfter(Document* document) const
{
    if (!entry_ || !document)
        return nullptr;
    DocumentEntry* e = entry_;
    do {
        if (e->document.Get() == document)
            return e->next->document.Get();
        e = e->next;
    } while (e != entry_);
    return nullptr;
}

void ViewState::ReleaseAll()
{
    DocumentEntry* entry = entry_;
    // Cleared before the loop so that entry_ does not point at an entry being released. The loop
    // runs until Release returns null, and Load(nullptr) then resets the remaining values without
    // storing anything.
    entry_ = nullptr;
    while (entry)
        entry = ring::Release(entry);
    Load(nullptr);
}

void ViewState::Place(Position cursor, Position anchor, SelectionMode mode)
{
    cursor_ = cursor;
    anchor_ = anchor;
    mode_ = mode;
}

void ViewState::PlaceKeeping(Position cursor, Position anchor, SelectionMode mode)
{
    Place(ResolveCursor(cursor), ResolveAnchor(anchor), mode == SelectionMode::kKeep ? mode_ : mode);
}

// --- The page ---------------------------------------------------------------------

void ViewState::SetPage(Line rows, Column width)
{
    rows_ = rows;
    width_ = width;
}

void ViewState::SetMargins(Line top, Line bottom)
{
    top_margin_ = top;
    bottom_margin_ = bottom;
}

// One row less than the page, so paging keeps a line in view: 25 rows give 24. A page of one row
// or none gives 0.
Line ViewState::PageLines() const { return rows_ > Line{1} ? rows_ - 1 : Line{0}; }

Range ViewState::VisibleRange() const
{
    const Signed first = S(top_) + S(top_margin_);
    Signed last = S(top_) + S(rows_) - S(bottom_margin_) - 1;
    if (last < first)
        last = first;
    const Signed right = S(width_) > 0 ? S(left_) + S(width_) - 1 : S(left_);
    return Range{Position{L(first), left_}, Position{L(last), C(right)}};
}

Line ViewState::MaxTop() const { return line_count_ > rows_ ? line_count_ - rows_ : Line{0}; }

// --- Scrolling ----------------------------------------------------------------------

void ViewState::SetScrollPosition(Line top, Column left)
{
    top_ = top;
    left_ = left;
}

void ViewState::SetScrollPositionClamped(Line top, Column left)
{
    top_ = std::min(top, MaxTop());
    left_ = std::min(left, kMaxLeftColumn);
}

Position ViewState::ScrollTarget(std::int64_t lines, std::int64_t columns) const
{
    Signed top = S(top_);
    Signed left = S(left_);
    const Signed count = S(line_count_);
    const Signed rows = S(rows_);
    // Text that fits the page does not scroll vertically. Otherwise the last line stops at the
    // page's bottom: with 100 lines, 25 rows and top 70, a step of 10 gives 75, not 80.
    if (lines && rows < count) {
        if (lines == kScrollToEnd)
            top = count - rows;
        else if (lines == kScrollToStart)
            top = 0;
        else
            top = Clamp(top + lines, 0, count - rows);
    }
    // Only a step to the right can overflow, as left is never negative here, so that case is
    // tested before adding. Scrolling to the end with an extent narrower than the page gives a
    // negative value, which the clamp turns into 0.
    if (columns) {
        if (columns == kScrollToEnd)
            left = S(extent_) - S(width_);
        else if (columns == kScrollToStart)
            left = 0;
        else if (columns > 0 && left > kSignedMax - columns)
            left = kSignedMax;
        else
            left = left + columns;
        left = Clamp(left, 0, S(kMaxLeftColumn));
    }
    return Position{L(top), C(left)};
}

Line ViewState::TopForCursorAtTop() const { return L(Clamp(S(cursor_.line), 0, S(MaxTop()))); }

Line ViewState::TopForCursorAtCenter() const
{
    return L(Clamp(S(cursor_.line) - S(rows_) / 2, 0, S(MaxTop())));
}

Line ViewState::TopForCursorAtBottom() const
{
    return L(Clamp(S(cursor_.line) - S(rows_) + 1, 0, S(MaxTop())));
}

bool ViewState::SetTop(Line top)
{
    top = L(Clamp(S(top), 0, S(MaxTop())));
    if (top == top_)
        return false;
    top_ = top;
    return true;
}

bool ViewState::KeepCursorOnPage()
{
    if (!entry_ || rows_ == Line{0} || width_ == Column{0})
        return false;
    Signed top = S(top_);
    Signed left = S(left_);
    if (S(cursor_.line) >= top + S(rows_))
        top = S(cursor_.line) - S(rows_) + 1;
    if (S(cursor_.column) >= left + S(width_))
        left = S(cursor_.column) - S(width_) + 1;
    if (top == S(top_) && left == S(left_))
        return false;
    top_ = L(Clamp(top, 0, S(MaxTop())));
    left_ = C(left);
    return true;
}

// --- The cursor ---------------------------------------------------------------------

namespace {

// `wanted` with Line::Max() and Column::Max() standing for `stored`'s parts;
// other values above the signed range count as its largest value.
Position Keep(Position wanted, Position stored)
{
    return Position{wanted.line == Line::Max() ? stored.line : L(S(wanted.line)),
                    wanted.column == Column::Max() ? stored.column : C(S(wanted.column))};
}

}  // namespace

Position ViewState::ResolveCursor(Position wanted) const { return Keep(wanted, cursor_); }
Position ViewState::ResolveAnchor(Position wanted) const { return Keep(wanted, anchor_); }

// Keeps the extent greater than the cursor's column, so a cursor on column 80 needs an extent of
// 81. The addition is skipped at the signed maximum.
bool ViewState::WidenExtent(Column column)
{
    if (column < extent_)
        return false;
    extent_ = S(column) < kSignedMax ? column + 1 : column;
    return true;
}

// Takes a length, not a column, so no 1 is added: a line of 80 columns ends at column 79 and fits
// an extent of 80.
bool ViewState::SeeLineLength(Column length)
{
    if (length <= extent_)
        return false;
    extent_ = length;
    return true;
}

bool ViewState::ReadLineCount()
{
    if (!entry_)
        return false;
    const Line count = entry_->document->LineCount();
    const Line lines = count < Line{1} ? Line{1} : count;
    if (lines == line_count_)
        return false;
    line_count_ = lines;
    return true;
}

// The cursor must already be resolved, as ViewBase::SetCursor does, because it is stored as given;
// only the anchor may still hold the "keep" values. Without an entry the returned change is the
// default one.
CursorChange ViewState::MoveCursor(Position cursor, Position anchor, SelectionMode mode, bool follow)
{
    CursorChange change;
    if (!entry_)
        return change;
    const Position old_cursor = cursor_;
    const Position old_anchor = anchor_;
    const SelectionMode old_mode = mode_;
    cursor_ = cursor;
    anchor_ = ResolveAnchor(anchor);
    if (mode != SelectionMode::kKeep)
        mode_ = mode;
    change.moved = cursor_ != old_cursor;
    const Line old_top = top_;
    const Column old_left = left_;
    if (change.moved) {
        const Signed line = S(cursor_.line);
        const Signed column = S(cursor_.column);
        if (line >= S(line_count_))
            (void)ReadLineCount();  // the layout follows from the scroll, if any
        Signed top = S(top_);
        if (scroll_lock_ || follow)
            top = Clamp(top + (line - S(old_cursor.line)), 0, S(MaxTop()));
        const Signed low = top + S(top_margin_);
        const Signed high = top + S(rows_) - S(bottom_margin_) - 1;
        if (line < low)
            top = line - S(top_margin_);
        else if (high >= low && line > high)
            top = line - (S(rows_) - S(bottom_margin_) - 1);
        top_ = L(top);
        if (column < S(left_))
            left_ = C(column);
        else if (S(width_) > 0 && column > S(left_) + S(width_) - 1)
            left_ = C(column - S(width_) + 1);
    }
    change.scrolled = top_ != old_top || left_ != old_left;
    if (!change.scrolled)
        change.span_count = ChangedLines(LookOf(old_mode, old_cursor, old_anchor), LookOf(mode_, cursor_, anchor_),
                                         change.spans);
    return change;
}

// --- Cells ----------------------------------------------------------------------------

bool ViewState::RowsOf(Line a, Line b, Line* first_row, Line* row_count) const
{
    if (a > b)
        std::swap(a, b);
    const Signed rows = S(rows_);
    const Signed first = Clamp(S(a) - S(top_), 0, rows);
    const Signed last = S(b) - S(top_) >= rows ? rows - 1 : S(b) - S(top_);
    if (last < 0 || first > last || first >= rows)
        return false;
    if (first_row)
        *first_row = L(first);
    if (row_count)
        *row_count = L(last - first + 1);
    return true;
}

bool ViewState::CaretCell(Line* row, Column* column) const
{
    if (!entry_ || cursor_.line < top_ || cursor_.line.DistanceTo(top_ + rows_) == 0 ||
        cursor_.column < left_ || cursor_.column.DistanceTo(left_ + width_) == 0)
        return false;
    if (row)
        *row = cursor_.line - top_;
    if (column)
        *column = cursor_.column - left_;
    return true;
}

// --- Status line and glyphs -------------------------------------------------------------

void FormatStatus(const StatusFacts& facts, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    BoundedAppend(buffer, size, facts.title ? facts.title : "");
    Document* document = facts.document;
    if (!document)
        return;
    BoundedAppend(buffer, size, "  ");
    // Positions are stored from 0 and shown from 1; the saturating add keeps the largest value
    // from wrapping to 0.
    AppendNumber(buffer, size, facts.cursor.line.SaturatingAdd(1).Get());
    BoundedAppend(buffer, size, ",");
    AppendNumber(buffer, size, facts.cursor.column.SaturatingAdd(1).Get());
    if (facts.show_line_feed) {
        const char* name = document->LineFeedName(facts.cursor.line);
        if (name && name[0]) {
            BoundedAppend(buffer, size, " ");
            BoundedAppend(buffer, size, name);
        }
    }
    if (facts.recording)
        BoundedAppend(buffer, size, " REC");
    if (facts.sticky & kKeyModifiers) {
        BoundedAppend(buffer, size, " ");
        if (facts.sticky & kKeyControl)
            BoundedAppend(buffer, size, "Ctrl+");
        if (facts.sticky & kKeyAlt)
            BoundedAppend(buffer, size, "Alt+");
        if (facts.sticky & kKeyShift)
            BoundedAppend(buffer, size, "Shift+");
    }
    const char* name = document->GetName();
    if (!name[0]) {
        BoundedAppend(buffer, size, " (unnamed)");
        return;
    }
    bool modified = false;
    bool read_only = false;
    document->GetFlags(&modified, &read_only);
    const char* marks = modified ? (read_only ? "* (ro)" : "*") : (read_only ? " (ro)" : "");
    // The path's part that is shown: all of it, or a tail after "...".
    const std::size_t length = std::strlen(name);
    const std::size_t fixed = std::strlen(buffer) + 3 + std::strlen(marks);  // ' "', '"', the marks
    const char* tail = name;
    bool shortened = false;
    if (facts.columns > 0 && fixed + length > facts.columns) {
        // If 30 is fixed, the name takes 60 and 70 columns are allowed, 70 - 30 - 3 = 37 remain
        // for the tail. The comparison comes first because the unsigned subtraction would wrap
        // when there is no room.
        const std::size_t room = facts.columns > fixed + 3 ? facts.columns - fixed - 3 : 0;  // after "..."
        shortened = true;
        // Starts as the empty tail, which also means "no match yet". The loop runs on towards the
        // front without stopping, so a later, longer match replaces a shorter one: for
        // "/a/bc/d.txt" and room 9, "/d.txt" is replaced by "/bc/d.txt", and the whole name at 11
        // is too long.
        tail = name + length;
        // The longest tail from a "/" that fits; else the name's last bytes,
        // from the start of a character.
        for (const char* p = name + length; p > name; --p)
            if (p[-1] == '/' && static_cast<std::size_t>(name + length - (p - 1)) <= room)
                tail = p - 1;
        if (tail == name + length) {
            tail = name + length - std::min(room, length);
            // Bytes of the form 10xxxxxx continue a UTF-8 character. If the cut falls after the
            // first byte of a three-byte character, its other two are skipped, so the tail may be
            // shorter than the room.
            while (*tail && (static_cast<unsigned char>(*tail) & 0xC0) == 0x80)
                ++tail;
        }
    }
    BoundedAppend(buffer, size, " \"");
    if (shortened)
        BoundedAppend(buffer, size, "...");
    BoundedAppend(buffer, size, tail);
    BoundedAppend(buffer, size, "\"");
    BoundedAppend(buffer, size, marks);
}

void ReadSpaceGlyphs(Configuration* config, char glyphs[4])
{
    // Defaults go in first, and each usable character then replaces only its own position. A
    // setting of one character changes the first glyph and leaves the other two; the loop stops
    // before index 3, so the fourth byte stays as copied.
    std::memcpy(glyphs, kDefaultSpaceGlyphs, 4);
    char text[20] = {};
    if (!config || !config->GetString(nullptr, "ShowSpaceChars", nullptr, text, sizeof text))
        return;
    for (std::size_t i = 0; i < 3 && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A control character would reach a terminal as a control.
        if (c >= 0x20 && c != 0x7F)
            glyphs[i] = text[i];
    }
}

}  // namespace tsl
