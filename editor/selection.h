// The cursor, the selection anchor and the selection mode of a shown
// document, and how a selection is read: normalised, with word selections
// widened to whole words and column selections of no width read as lines.
//
// The state lives in the view (one per document entry); the commands read it
// with GetCursor, work on a CursorState and write it back with SetCursor.
#pragma once

#include <cstdint>

#include "editor/selection_mode.h"
#include "editor/undo_layer.h"
#include "foundation/units.h"

namespace tsl {

class EditText;

// Short names of the selection modes (editor/selection_mode.h).
inline constexpr SelectionMode kSelectNone = SelectionMode::kNone;
inline constexpr SelectionMode kSelectStream = SelectionMode::kStream;
inline constexpr SelectionMode kSelectWord = SelectionMode::kWord;
inline constexpr SelectionMode kSelectLine = SelectionMode::kLine;
inline constexpr SelectionMode kSelectColumn = SelectionMode::kColumn;

struct CursorState {
    Position cursor;
    Position anchor;
    SelectionMode mode = kSelectNone;

    // The cursor at `at` with no selection.
    static constexpr CursorState At(Position at) { return {at, at, kSelectNone}; }
    static CursorState FromRecord(const CursorRecord& record)
    {
        return {record.cursor, record.anchor, ModeOfNumber(record.mode)};
    }
    CursorRecord Record() const
    {
        return {static_cast<std::uint8_t>(ModeNumber(mode)), cursor, anchor};
    }
    friend constexpr bool operator==(const CursorState&, const CursorState&) = default;
};

// A normalised selection: first is never after last. For a column selection
// the two are the top-left and bottom-right corners.
struct Selection {
    SelectionMode mode = kSelectNone;  // never kSelectWord
    Position first;
    Position last;

    Range AsRange() const { return {first, last}; }
    friend constexpr bool operator==(const Selection&, const Selection&) = default;
};

// The selection of `state`. A stream selection with the cursor on the anchor
// is none; a column selection with both columns equal is a line selection; a
// word selection is widened (with the words of `text`; without a text it
// reads as a stream) and reported as a stream: its start to the start of the
// run it lies in, its end to the end of the run before it, except that the
// anchor's end covers the run at the anchor, so that a word selection
// anchored on a word's first character (a double click there) selects the
// word. A widened selection that stays empty is none.
Selection GetSelection(EditText* text, const CursorState& state);

// The whole text selected: the cursor at its start, the anchor at its very
// end (after any blanks that end a last line without a line feed).
CursorState SelectAllState(EditText* text);

}  // namespace tsl
