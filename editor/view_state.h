// ViewState: the state of a view that every front end shares, and its rules,
// written once. It owns the ring of document entries, and for the shown
// entry the cursor, the anchor and the selection mode, the top line and the
// left column, the line count and the width extent; besides those, the page
// (text rows and columns) and the margins (rows a dialog covers at the top or
// the bottom of the page). Its operations are the view interface's state
// rules: the keep values of SetCursor, follow and Scroll Lock, keeping the
// cursor in the page, the scroll clamps, storing and switching entries, the
// visible range, the page lines and the ScrollCursorTo* targets. It draws
// nothing and calls nobody: ViewBase (editor/view_base.h) turns what changed
// into the front end's hooks.
//
// Also here, as functions of the core: the status-line text and the glyphs
// that show virtual space.
//
// Threads: touched only under the run token, like the rest of the view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"
#include "editor/document.h"
#include "editor/document_ring.h"
#include "editor/front_end.h"
#include "foundation/units.h"

namespace tsl {

// Lines whose look changed, both included; a last line of Line::Max() runs
// to the end of the text.
struct LineSpan {
    Line first;
    Line last;

    friend constexpr bool operator==(const LineSpan&, const LineSpan&) = default;
};

// The whole text, for repainting everything.
inline constexpr LineSpan kAllLines{Line{0}, Line::Max()};

// The largest left column a view scrolls to.
inline constexpr Column kMaxLeftColumn{(std::uint64_t{1} << 62) - 1};

// What SetCursor changed.
struct CursorChange {
    bool moved = false;     // the cursor's line or column changed
    bool scrolled = false;  // the top line or the left column changed
    // Without a scroll: the lines whose selection look changed (at most two
    // spans; none when nothing looks different).
    std::size_t span_count = 0;
    LineSpan spans[2] = {};
};

// A selection as it looks on screen, for comparing two of them.
struct SelectionLook {
    SelectionMode mode = SelectionMode::kNone;  // kNone, kStream, kWord or kColumn
    Position top;  // top <= bottom
    Position bottom;
};

// The look of a cursor state: a line selection looks like a column block
// from column 0, and a stream selection with the cursor on the anchor like
// nothing. A word selection is widened to whole words when read, so it
// covers the word at the anchor even with the cursor on it: it has a look of
// its own, compared with other word selections as streams are.
SelectionLook LookOf(SelectionMode mode, Position cursor, Position anchor);

// The lines to repaint when the look `before` becomes `after` (at most two
// spans written to `spans`); returns their count.
std::size_t ChangedLines(const SelectionLook& before, const SelectionLook& after, LineSpan spans[2]);

class ViewState {
public:
    ViewState() = default;
    // Releases every entry of the ring.
    ~ViewState();
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    // --- The ring -----------------------------------------------------------
    // The shown entry and its document; null when the ring is empty.
    DocumentEntry* Entry() const { return entry_; }
    Document* Shown() const { return entry_ ? entry_->document.Get() : nullptr; }
    // A new entry for `document` after the shown one (or a ring of one),
    // not shown yet; null when memory runs out.
    DocumentEntry* AddEntry(Document* document);
    // Writes the shown values back into the shown entry.
    void StoreEntry();
    // Stores the shown entry and loads `entry` (null: none; all values 0,
    // one line). False, and nothing done, when it is already shown.
    bool SwitchTo(DocumentEntry* entry);
    // The entry shown once the shown one is closed (null when it is alone).
    DocumentEntry* EntryAfterClose() const;
    // The entry after and before the shown one (null without one).
    DocumentEntry* NextEntry() const;
    DocumentEntry* PreviousEntry() const;
    // The entry of the document named `absolute_name` (or the same file on
    // disk), going round from the shown one; null if none.
    DocumentEntry* FindEntry(const char* absolute_name) const;
    // The document after `document` in the ring, borrowed; null when it is
    // not in the ring.
    Document* DocumentAfter(Document* document) const;
    // Releases every entry; nothing is shown afterwards. The entries are not
    // stored.
    void ReleaseAll();

    // --- The shown values ---------------------------------------------------
    Position Cursor() const { return cursor_; }
    Position Anchor() const { return anchor_; }
    SelectionMode Mode() const { return mode_; }
    Line Top() const { return top_; }
    Column Left() const { return left_; }
    Line LineCount() const { return line_count_; }
    Column Extent() const { return extent_; }
    // Sets the cursor state as it stands, with no rule applied (tests and
    // front ends restoring a state).
    void Place(Position cursor, Position anchor, SelectionMode mode);
    // The same with SetCursor's keep values (Line::Max(), Column::Max(),
    // SelectionMode::kKeep keep the stored part), but none of its page rules:
    // for a front end that cannot reach its display just now.
    void PlaceKeeping(Position cursor, Position anchor, SelectionMode mode);

    // --- The page -----------------------------------------------------------
    Line Rows() const { return rows_; }
    Column Width() const { return width_; }
    Line TopMargin() const { return top_margin_; }
    Line BottomMargin() const { return bottom_margin_; }
    // The text area is `rows` by `width` cells.
    void SetPage(Line rows, Column width);
    // Rows a dialog covers at the top and at the bottom of the page.
    void SetMargins(Line top, Line bottom);
    // Scroll Lock as the last key or mouse event had it: with it on, every
    // cursor move scrolls the view with the cursor.
    bool ScrollLock() const { return scroll_lock_; }
    void SetScrollLock(bool on) { scroll_lock_ = on; }

    // The page's text rows less one, at least 0.
    Line PageLines() const;
    // Top (after the top margin) to the last row above the bottom margin,
    // left to the last column; an empty page is one line and one column.
    Range VisibleRange() const;
    // The largest top line: the line count less the rows, at least 0.
    Line MaxTop() const;

    // --- Scrolling ----------------------------------------------------------
    // Takes a top line and a left column as they are (a front end's scroll
    // bars clamp them).
    void SetScrollPosition(Line top, Column left);
    // The same from a thumb a user dragged: the top line cut to MaxTop(), the
    // left column to kMaxLeftColumn.
    void SetScrollPositionClamped(Line top, Column left);
    // The top line and left column a Scroll by these amounts leads to
    // (Position{top, left}); the same values when nothing would change.
    // Vertical scrolling happens only while the text has more lines than
    // the page has rows.
    Position ScrollTarget(std::int64_t lines, std::int64_t columns) const;
    // The top line that shows the cursor on the first row, the middle row or
    // the last row of the page, clamped.
    Line TopForCursorAtTop() const;
    Line TopForCursorAtCenter() const;
    Line TopForCursorAtBottom() const;
    // Sets the top line, clamped to 0 .. MaxTop(); true if it changed.
    bool SetTop(Line top);
    // After the page shrank: the least scroll that keeps the cursor on the
    // page; true if the top or the left changed.
    bool KeepCursorOnPage();

    // --- The cursor ---------------------------------------------------------
    // `wanted` with its keep values (Line::Max(), Column::Max()) replaced by
    // the stored cursor's.
    Position ResolveCursor(Position wanted) const;
    // The same for the anchor.
    Position ResolveAnchor(Position wanted) const;
    // A cursor at `column` needs the width extent to reach past it; true if
    // the extent grew (the front end lays out its ranges again).
    bool WidenExtent(Column column);
    // A painted line is `length` columns long; true if the extent grew.
    bool SeeLineLength(Column length);
    // Reads the shown document's line count again (at least 1); true if it
    // changed.
    bool ReadLineCount();
    // SetCursor's rules on the stored state: stores `cursor` (already
    // resolved), `anchor` and `mode` with their keep values, and when the
    // cursor moved, scrolls with it under follow or Scroll Lock and keeps it
    // between the margins and inside the columns. Nothing without a shown
    // entry.
    CursorChange MoveCursor(Position cursor, Position anchor, SelectionMode mode, bool follow);

    // --- Cells --------------------------------------------------------------
    // The rows (from the page's first) of lines a to b (either order) that
    // are on the page; false when none is.
    bool RowsOf(Line a, Line b, Line* first_row, Line* row_count) const;
    // The cell of the cursor on the page; false when it is not on the page.
    bool CaretCell(Line* row, Column* column) const;

private:
    void Load(DocumentEntry* entry);

    // Invariant: entry_ is in its ring, or null (then every value below is
    // its empty value).
    DocumentEntry* entry_ = nullptr;
    Position cursor_;
    Position anchor_;
    SelectionMode mode_ = SelectionMode::kNone;
    Line top_;  // 0 .. MaxTop() after every rule (a front end may set more)
    Column left_;  // at most kMaxLeftColumn
    Line line_count_{1};  // at least 1
    Column extent_{1};  // widest line seen, in columns; at least 1

    Line rows_;
    Column width_;
    Line top_margin_;
    Line bottom_margin_;
    bool scroll_lock_ = false;
};

// --- Status line and glyphs ---------------------------------------------------

// Size of a status-line buffer.
inline constexpr std::size_t kStatusTextSize = 150;

// What the status line shows.
struct StatusFacts {
    const char* title = "";       // the configured title
    Document* document = nullptr;  // the shown document, or none
    Position cursor;
    bool show_line_feed = false;  // "ShowLineFeed"
    bool recording = false;       // a quick macro is being recorded
    std::uint32_t sticky = 0;     // sticky modifiers pending (kKeyShift, kKeyControl, kKeyAlt)
    std::size_t columns = 0;      // the width to fit, 0 for none
};

// The status text into `buffer`: the title; with a document two spaces, the
// cursor's line and column from 1 ("12,5"), the cursor line's line-feed name
// when asked for, " REC" while recording, the pending sticky modifiers
// (" Ctrl+Alt+Shift+"), and the name in double quotes with "*" when modified
// and " (ro)" when read-only, or " (unnamed)". With `columns` the path gives
// way from the left (".../dir/file.c", at a "/" where it can) so that the
// name's end and the marks stay. Cut to the buffer.
void FormatStatus(const StatusFacts& facts, char* buffer, std::size_t size);

// The default glyphs of "ShowSpaceChars".
inline constexpr char kDefaultSpaceGlyphs[] = "^~~";

// Glyphs of "ShowSpaceChars" (three printable characters and a NUL): a
// shorter value is completed from the default "^~~", control characters are
// replaced by the default glyph at their place.
void ReadSpaceGlyphs(Configuration* config, char glyphs[4]);

}  // namespace tsl
