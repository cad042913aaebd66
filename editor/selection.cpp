// Reading a selection: normalising, word widening, line and column forms.
#include "editor/selection.h"

#include <algorithm>

#include "editor/edit_text.h"

namespace tsl {

Selection GetSelection(EditText* text, const CursorState& state)
{
    Selection s;
    std::uint32_t mode = state.mode;
    std::uint64_t anchor_column = state.anchor_column;
    if (mode == kSelectStream && state.line == state.anchor_line &&
        state.column == state.anchor_column)
        mode = kSelectNone;
    if (mode == kSelectColumn && state.column == state.anchor_column)
        mode = kSelectLine;
    if (mode == kSelectLine)
        anchor_column = state.column;
    if (mode == kSelectNone || mode > kSelectColumn) {
        s.first_line = s.last_line = state.line;
        s.first_column = s.last_column = state.column;
        return s;
    }
    s.mode = mode;

    // Which end the anchor is: for equal positions it is both.
    bool anchor_first;
    if (mode == kSelectColumn) {
        s.first_line = std::min(state.line, state.anchor_line);
        s.last_line = std::max(state.line, state.anchor_line);
        s.first_column = std::min(state.column, anchor_column);
        s.last_column = std::max(state.column, anchor_column);
        return s;
    }
    if (state.line != state.anchor_line) {
        anchor_first = state.anchor_line < state.line;
        s.first_line = anchor_first ? state.anchor_line : state.line;
        s.first_column = anchor_first ? anchor_column : state.column;
        s.last_line = anchor_first ? state.line : state.anchor_line;
        s.last_column = anchor_first ? state.column : anchor_column;
    } else {
        anchor_first = anchor_column < state.column;
        s.first_line = s.last_line = state.line;
        s.first_column = std::min(state.column, anchor_column);
        s.last_column = std::max(state.column, anchor_column);
    }
    if (mode != kSelectWord)
        return s;

    s.mode = kSelectStream;
    if (text == nullptr)
        return s;
    // The start widens to the start of the run it lies in.
    if (s.first_column < EditText::kEndColumn)
        s.first_column = text->WordLeft(s.first_line, s.first_column + 1);
    // The end widens over the run before it; when the anchor is the end,
    // over the run at the anchor.
    bool anchor_last = !anchor_first;
    std::uint64_t end_from = s.last_column;
    if (!anchor_last && end_from > 0)
        --end_from;
    else if (!anchor_last)
        end_from = 0;
    s.last_column = std::max(s.last_column, text->WordRight(s.last_line, end_from));
    if (s.first_line == s.last_line && s.first_column >= s.last_column) {
        s.mode = kSelectNone;
        s.first_line = s.last_line = state.line;
        s.first_column = s.last_column = state.column;
    }
    return s;
}

CursorState SelectAllState(EditText* text)
{
    std::uint64_t line = 0, column = 0;
    text->PositionOf(text->Size(), &line, &column);
    return {0, 0, line, column, kSelectStream};
}

}  // namespace tsl
