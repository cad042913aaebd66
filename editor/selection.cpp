// Reading a selection: normalising, word widening, line and column forms.
#include "editor/selection.h"

#include <algorithm>

#include "editor/edit_text.h"

namespace tsl {

Selection GetSelection(EditText* text, const CursorState& state)
{
    Selection s;
    s.first = s.last = state.cursor;
    SelectionMode mode = state.mode;
    Position anchor = state.anchor;
    if (mode == kSelectStream && state.cursor == anchor)
        mode = kSelectNone;
    if (mode == kSelectColumn && state.cursor.column == anchor.column)
        mode = kSelectLine;
    if (mode == kSelectLine)
        anchor.column = state.cursor.column;
    if (mode == kSelectNone || ModeNumber(mode) > ModeNumber(kSelectColumn))
        return s;
    s.mode = mode;

    if (mode == kSelectColumn) {
        s.first = {std::min(state.cursor.line, anchor.line),
                   std::min(state.cursor.column, anchor.column)};
        s.last = {std::max(state.cursor.line, anchor.line),
                  std::max(state.cursor.column, anchor.column)};
        return s;
    }
    // Positions order by line, then column; equal positions make the anchor
    // both ends.
    const bool anchor_first = anchor < state.cursor;
    s.first = anchor_first ? anchor : state.cursor;
    s.last = anchor_first ? state.cursor : anchor;
    if (text != nullptr && text->IsUtf8()) {
        // An end inside a wide character stands at its start.
        s.first = text->CharStart(s.first);
        s.last = text->CharStart(s.last);
    }
    if (mode != kSelectWord)
        return s;

    s.mode = kSelectStream;
    if (text == nullptr)
        return s;
    // The start widens to the start of the run it lies in.
    if (s.first.column < EditText::kEndColumn)
        s.first.column = text->WordLeft({s.first.line, s.first.column + 1});
    // The end widens over the run before it; when the anchor is the end,
    // over the run at the anchor.
    Column end_from = s.last.column;
    if (anchor_first)
        end_from = end_from > Column{0} ? end_from - 1 : Column{0};
    s.last.column = std::max(s.last.column, text->WordRight({s.last.line, end_from}));
    if (s.first.line == s.last.line && s.first.column >= s.last.column) {
        s.mode = kSelectNone;
        s.first = s.last = state.cursor;
    }
    return s;
}

CursorState SelectAllState(EditText* text)
{
    return {Position{}, text->PositionOf(Offset{text->Size()}), kSelectStream};
}

}  // namespace tsl
