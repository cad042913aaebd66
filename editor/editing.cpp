// The editing and clipboard commands over the edit text.
#include "editor/editing.h"

#include <algorithm>

#include "editor/edit_text.h"
#include "editor/clipboard_kinds.h"
#include "foundation/clipboard.h"
#include "foundation/heap.h"
#include "foundation/progress.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// Does nothing when the call has no merge object. Callers run it before their first text change,
// including the removal of a stream selection, so that a typed replacement is announced ahead of
// both its deletion and its insertion.
void BeginEdit(EditCall& call)
{
    if (call.merge != nullptr)
        call.merge->BeginEdit();
}

// Replaces the whole state, not just the position, so a mode and anchor set earlier do not carry
// over. Code that needs the old selection has to read it before this call.
void CursorTo(EditCall& call, Position at) { call.state = CursorState::At(at); }

// Whether the cursor holds the first (left) column of a column selection.
bool CursorIsLeft(const CursorState& s) { return s.cursor.column <= s.anchor.column; }

// Stops at column 0 instead of going below it: column 5 moved by -2 gives 3, while column 2 moved
// by -5 gives 0.
Column Shifted(Column c, std::int64_t delta)
{
    if (delta >= 0)
        return c + static_cast<std::uint64_t>(delta);
    const std::uint64_t back = static_cast<std::uint64_t>(-delta);
    return c.Get() < back ? Column{0} : c - back;
}

// Moves both selection columns by `delta` (never below 0).
void ShiftColumns(CursorState& s, std::int64_t delta)
{
    // The two ends stop at 0 independently, so a shift past the left edge narrows the selection:
    // columns 1 and 4 moved by -2 become 0 and 2.
    s.cursor.column = Shifted(s.cursor.column, delta);
    s.anchor.column = Shifted(s.anchor.column, delta);
}

// Sets the first (left) and last (right) column of a column selection.
void SetColumns(CursorState& s, Column first, Column last)
{
    // The side is decided before either column is written, since the first write could change the
    // comparison. With the cursor at 5 and the anchor at 2, setting 3 and 6 puts the anchor at 3
    // and the cursor at 6.
    const bool left = CursorIsLeft(s);
    (left ? s.cursor : s.anchor).column = first;
    (left ? s.anchor : s.cursor).column = last;
}

// Whether the column lies past the end of its line, trailing blanks
// included.
bool InVirtualSpace(EditText* text, Position at)
{
    // Only the count returned matters; the byte itself is not looked at. Asking for one byte is
    // enough to tell whether the line still has something here.
    char c;
    return text->DisplayText(at.line, at.column, &c, 1, "   ") == 0;
}

// These two modes repeat an edit on every line from first to last. A stream selection, or none, is
// edited at a single position instead.
bool IsLinewise(const Selection& sel)
{
    return sel.mode == kSelectLine || sel.mode == kSelectColumn;
}

// Deletes a stream selection and puts the cursor at its start.
bool DeleteStream(EditCall& call, const Selection& sel)
{
    // The state changes only after the text accepted the deletion, so a refused one leaves the
    // selection standing.
    if (!call.text->DeleteRange(sel.AsRange()))
        return false;
    CursorTo(call, sel.first);
    return true;
}

// Inserts one line of text (no line breaks) on every line of a line or
// column selection at its first column; both selection columns move right
// by the columns it takes.
bool InsertOnLines(EditCall& call, const Selection& sel, const char* text, std::size_t length)
{
    HeapArray<char> line;
    if (!line.Allocate(length + 1)) {
        progress::ReportLowMemory(TSL_HERE);
        return false;
    }
    std::copy(text, text + length, line.Get());
    Position end = sel.first;
    // In UTF-8 one character can take several bytes, so the end column has to come from the text.
    // For other texts PositionAfter can work it out, as it counts a byte as one column apart from
    // tabs.
    if (call.text->IsUtf8()) {
        if (!call.text->InsertTextOnLines(sel.first.line, sel.first.column, sel.last.line,
                                          line.Get(), length, &end.column))
            return false;
    } else {
        if (!call.text->InsertTextOnLines(sel.first.line, sel.first.column, sel.last.line,
                                          line.Get()))
            return false;
        end = PositionAfter(sel.first, text, length, call.text->TabSize());
    }
    // The shift is the width the text took on the first line: an insertion at column 4 that ends
    // at 7 moves both columns by 3.
    ShiftColumns(call.state, static_cast<std::int64_t>(sel.first.column.DistanceTo(end.column)));
    return true;
}

// A stream selection becomes a line selection over its lines; one that ends
// at column 0 leaves out the line it ends on.
Selection StreamToLines(EditCall& call, const Selection& sel)
{
    // Both the returned selection and the state in the call are converted, and they must stay in
    // step. This happens before the text is touched, so the line selection remains even if the
    // indent or unindent that follows is refused.
    CursorState& s = call.state;
    Selection lines = sel;
    lines.mode = kSelectLine;
    s.mode = kSelectLine;
    if (sel.last.column == Column{0} && sel.last.line > sel.first.line) {
        // Whichever end stands on the later line moves up, so it works for selections made in
        // either direction. The lines are known to differ here.
        --(s.cursor.line > s.anchor.line ? s.cursor.line : s.anchor.line);
        --lines.last.line;
    }
    // A line selection has no use for two different columns, so both ends take the cursor's
    // column, and the returned copy gets the same value.
    s.anchor.column = s.cursor.column;
    lines.first.column = lines.last.column = s.cursor.column;
    return lines;
}

}  // namespace

Position PositionAfter(Position at, const char* text, std::size_t length, std::uint32_t tab_size)
{
    // A tab size of 0 would divide by zero in the tab step below.
    if (tab_size == 0)
        tab_size = 4;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++at.line;
            at.column = Column{0};
        } else if (c == '\r' && i + 1 < length && text[i + 1] == '\n') {
            // Part of the separator.
        } else if (c == '\t') {
            // With stops every 4 columns, column 6 goes to 8, and column 8, already on a stop,
            // goes on to 12.
            at.column = at.column.SaturatingAdd(tab_size - at.column.Get() % tab_size);
        } else {
            at.column = at.column.SaturatingAdd(1);
        }
    }
    return at;
}

// The length is tested before the byte is read, so the text needs no terminator and may be empty.
// "ab\ncd" gives 2.
std::size_t FirstLineLength(const char* text, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n' && text[n] != '\0')
        ++n;
    return n;
}

bool EditInsert(EditCall& call, const char* text, std::size_t length)
{
    const Selection sel = GetSelection(call.text, call.state);
    // A block of lines takes just the first line of the text, repeated on every line. This path
    // returns before BeginEdit, so it is not announced for merging.
    if (IsLinewise(sel))
        return InsertOnLines(call, sel, text, FirstLineLength(text, length));
    BeginEdit(call);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    // Has to be read after DeleteStream, which moved the cursor to the start of the removed text.
    const Position at = call.state.cursor;
    if (call.text->IsUtf8()) {
        Position end = at;
        if (!call.text->InsertText(at, text, length, &end))
            return false;
        CursorTo(call, end);
        return true;
    }
    if (!call.text->InsertText(at, text, length))
        return false;
    CursorTo(call, PositionAfter(at, text, length, call.text->TabSize()));
    return true;
}

bool EditOverwriteText(EditCall& call, const char* text, std::size_t length)
{
    // The first byte is read whatever the length, so the caller must pass at least one. In a text
    // that is not UTF-8 any further bytes are ignored.
    if (!call.text->IsUtf8() || length == 1)
        return EditOverwrite(call, text[0]);
    const Selection sel = GetSelection(call.text, call.state);
    if (IsLinewise(sel)) {
        Column end = sel.first.column;
        if (!call.text->OverwriteTextOnLines(sel.first.line, sel.first.column, sel.last.line,
                                             text, length, &end))
            return false;
        const std::int64_t moved = static_cast<std::int64_t>(sel.first.column.DistanceTo(end));
        if (sel.mode == kSelectLine) {
            ShiftColumns(call.state, moved);
        } else {
            // The left edge moves past what was written while the right edge holds until it is
            // reached: columns 4 to 8 with an end of 6 become 6 to 8.
            const Column first = end;
            SetColumns(call.state, first,
                       sel.last.column > first ? sel.last.column : sel.last.column + 1);
        }
        return true;
    }
    BeginEdit(call);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    // Writing begins where CharStart puts the cursor, which may differ from the raw cursor column.
    const Position at = call.text->CharStart(call.state.cursor);
    Position end = at;
    if (!call.text->OverwriteText(at, text, length, &end))
        return false;
    CursorTo(call, end);
    return true;
}

// Handles a single byte in either kind of text; EditOverwriteText passes its one-byte case here.
bool EditOverwrite(EditCall& call, char c)
{
    const Selection sel = GetSelection(call.text, call.state);
    if (IsLinewise(sel)) {
        if (!call.text->OverwriteCharOnLines(sel.first.line, sel.first.column, sel.last.line, c))
            return false;
        if (sel.mode == kSelectLine) {
            ShiftColumns(call.state, 1);
        } else {
            // The left edge advances one column and pushes the right edge along once it catches
            // up. Columns 4 to 6 become 5 to 6, then 6 to 7; a zero-width selection at 4 moves to
            // 5 and stays zero-width.
            const Column first = sel.first.column + 1;
            SetColumns(call.state, first,
                       sel.last.column > first ? sel.last.column : sel.last.column + 1);
        }
        return true;
    }
    BeginEdit(call);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    const Position at = call.text->CharStart(call.state.cursor);
    if (call.text->IsUtf8()) {
        Position end = at;
        if (!call.text->OverwriteText(at, &c, 1, &end))
            return false;
        CursorTo(call, end);
        return true;
    }
    if (!call.text->OverwriteChar(at, c))
        return false;
    // PositionAfter is used instead of adding 1 because a tab carries the cursor to the next stop.
    CursorTo(call, PositionAfter(at, &c, 1, call.text->TabSize()));
    return true;
}

bool EditDelete(EditCall& call)
{
    const Selection sel = GetSelection(call.text, call.state);
    // Worked out before anything is deleted, as the line and column cases below still need the old
    // cursor afterwards.
    const Position at = call.text->CharStart(call.state.cursor);
    switch (sel.mode) {
    case kSelectStream:
        return DeleteStream(call, sel);
    case kSelectLine:
        if (!call.text->DeleteLines(sel.first.line, sel.last.line))
            return false;
        // The cursor lands on the line that moved up into the gap, in its old column.
        CursorTo(call, {sel.first.line, at.column});
        return true;
    case kSelectColumn:
        if (!call.text->DeleteColumnsOnLines(sel.AsRange()))
            return false;
        // The lines themselves remain, so the cursor keeps its line and goes to the left edge of
        // the removed block.
        CursorTo(call, {at.line, sel.first.column});
        return true;
    default:
        break;
    }
    const Column length = call.text->LineLength(at.line);
    // Deleting a character is announced for merging with earlier edits; joining lines is not.
    // Neither changes the state.
    if (at.column < length) {
        BeginEdit(call);
        return call.text->DeleteChar(at);
    }
    // From virtual space the line is filled with blanks up to the cursor and
    // the next line joins there; the cursor stays.
    return call.text->JoinLine(at, at.column);
}

bool EditBackspace(EditCall& call)
{
    const Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        return DeleteStream(call, sel);
    if (IsLinewise(sel)) {
        const Column f = sel.first.column;
        if (f > Column{0} && !call.overwrite) {
            // Removes the one column left of the selection on every line: with a first column of
            // 5, that is column 4 up to 5. The selection then follows the text left.
            if (!call.text->DeleteColumnsOnLines({{sel.first.line, f - 1}, {sel.last.line, f}}))
                return false;
            ShiftColumns(s, -1);
        } else if (f > Column{0}) {
            if (!call.text->BackspaceOnLines(sel.first.line, f - 1, sel.last.line))
                return false;
            // In overwrite mode a column selection grows to the left instead of moving: 5 to 8
            // becomes 4 to 8. A zero-width one at 5 moves to 4, so it does not gain width.
            if (sel.mode == kSelectLine)
                ShiftColumns(s, -1);
            else
                SetColumns(s, f - 1, sel.last.column == f ? f - 1 : sel.last.column);
        } else if (!call.overwrite) {
            // At column 0 there is nothing to the left, so insert mode takes the first column of
            // each line instead. Overwrite mode changes nothing there and still succeeds.
            if (!call.text->DeleteColumnsOnLines(
                    {{sel.first.line, Column{0}}, {sel.last.line, Column{1}}}))
                return false;
            s.cursor.column = s.anchor.column = Column{0};
        }
        return true;
    }
    const Position at = call.text->CharStart(s.cursor);
    // The column before the cursor is tested, not the cursor's own. On a line of 5 single-column
    // characters, a cursor at 6 just moves to 5, while one at 5 deletes the last character.
    if (at.column > Column{0} && InVirtualSpace(call.text, {at.line, at.column - 1})) {
        // Nothing to delete: the cursor only moves.
        BeginEdit(call);
        CursorTo(call, {at.line, at.column - 1});
        return true;
    }
    if (at.column > Column{0}) {
        BeginEdit(call);
        // The text writes back where the cursor belongs, since a character need not be one column
        // wide.
        Column column = at.column;
        const bool ok = call.overwrite ? call.text->BackspaceToSpace(at, &column)
                                       : call.text->Backspace(at, &column);
        if (!ok)
            return false;
        CursorTo(call, {at.line, column});
        return true;
    }
    // At the very start of the text there is nothing to remove. That counts as success, so
    // commands queued behind are not dropped.
    if (at.line == Line{0})
        return true;
    // Measured before the join, because afterwards the previous line's length would include the
    // text added to it.
    const Position end{at.line - 1, call.text->LineLength(at.line - 1)};
    if (!call.text->JoinLine(end, Column{0}))
        return false;
    CursorTo(call, end);
    return true;
}

bool EditDeleteLine(EditCall& call)
{
    const Position at = call.state.cursor;
    // Drops any selection, which this command ignores: only the cursor's line goes. The state is
    // set before the deletion, so it changes even when the text refuses.
    CursorTo(call, at);
    return call.text->DeleteLines(at.line, at.line);
}

bool EditDeleteEndOfLine(EditCall& call)
{
    const Position at = call.state.cursor;
    const Column length = call.text->LineLength(at.line);
    CursorTo(call, at);
    // From virtual space there is nothing to delete.
    if (at.column >= length)
        return true;
    return call.text->DeleteRange({at, {at.line, length}});
}

bool EditDeleteStartOfLine(EditCall& call)
{
    const Position at = call.state.cursor;
    // In virtual space the cursor can stand past the text: at column 12 on a line of 8, only
    // columns 0 to 8 are deleted.
    const Column end = std::min(at.column, call.text->LineLength(at.line));
    CursorTo(call, {at.line, Column{0}});
    if (end == Column{0})
        return true;
    return call.text->DeleteRange({{at.line, Column{0}}, {at.line, end}});
}

bool EditDeleteWord(EditCall& call)
{
    const Position at = call.state.cursor;
    const Column end = call.text->WordRight(at);
    CursorTo(call, at);
    // No word end to the right means nothing to delete, which is a success with any selection
    // dropped.
    if (end <= at.column)
        return true;
    return call.text->DeleteRange({at, {at.line, end}});
}

bool EditBackspaceWord(EditCall& call)
{
    const Position at = call.state.cursor;
    // On a line of 8 with the cursor at 12, a start of 5 deletes columns 5 to 8. A start of 10 is
    // itself past the text, so the range comes out empty and only the cursor moves.
    const Column start = call.text->WordLeft(at);
    // Past the end of the line only the line's own columns go.
    const Column end = std::min(at.column, std::max(start, call.text->LineLength(at.line)));
    CursorTo(call, {at.line, start});
    if (end <= start)
        return true;
    return call.text->DeleteRange({{at.line, start}, {at.line, end}});
}

bool EditSplitLine(EditCall& call)
{
    const Selection sel = GetSelection(call.text, call.state);
    // Only a stream selection is replaced by the break. A line or column selection is left alone
    // in the text and dropped from the state once the split succeeds.
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    const Position at = call.state.cursor;
    // Passed in as the cursor's column and possibly changed by the split; the cursor takes the
    // resulting column on the following line.
    Column column = at.column;
    if (!call.text->SplitLine(at, &column))
        return false;
    CursorTo(call, {at.line + 1, column});
    return true;
}

bool EditNewLine(EditCall& call)
{
    const Line line = call.state.cursor.line;
    Column column{0};
    // Splits at the end of the line wherever the cursor is, so the current line keeps all its
    // text.
    if (!call.text->SplitLine({line, call.text->LineLength(line)}, &column))
        return false;
    CursorTo(call, {line + 1, column});
    return true;
}

bool EditIndent(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        sel = StreamToLines(call, sel);
    // The state is not touched after this point, so the selection survives and the command can be
    // repeated on the same lines.
    if (sel.mode == kSelectLine)
        return call.text->IndentLines(sel.first.line, sel.last.line);
    Column column{0};
    if (sel.mode == kSelectColumn) {
        if (!call.text->InsertTabOnLines(sel.first.line, sel.first.column, sel.last.line,
                                         &column))
            return false;
        // The text reports the column its tab reached, and both edges move by that distance: from
        // 5 to 8 is a shift of 3.
        ShiftColumns(s, static_cast<std::int64_t>(sel.first.column.DistanceTo(column)));
        return true;
    }
    const Position at = s.cursor;
    if (!call.text->InsertTab(at, &column))
        return false;
    CursorTo(call, {at.line, column});
    return true;
}

bool EditUnindent(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        sel = StreamToLines(call, sel);
    if (sel.mode == kSelectLine)
        return call.text->UnindentLines(sel.first.line, sel.last.line);
    Column column{0};
    if (sel.mode == kSelectColumn) {
        // Nothing lies left of column 0 to take away, so the command succeeds without a change.
        if (sel.first.column == Column{0})
            return true;
        if (!call.text->BackTabOnLines(sel.first.line, sel.first.column, sel.last.line, &column))
            return false;
        // The distance is made signed before it is negated. A first column of 6 that went back to
        // 4 shifts both edges by -2.
        ShiftColumns(s, -static_cast<std::int64_t>(column.DistanceTo(sel.first.column)));
        return true;
    }
    // The cursor moves with the text.
    const Position at = s.cursor;
    if (!call.text->BackTab(at, &column))
        return false;
    CursorTo(call, {at.line, column});
    return true;
}

namespace {

bool UndoOrRedo(EditCall& call, bool redo)
{
    bool applied = false;
    CursorRecord record;
    const bool ok = redo ? call.text->Redo(&applied, &record) : call.text->Undo(&applied, &record);
    // With nothing left to undo or redo the call can succeed without applying anything; the record
    // is then not used, and cursor and selection stay as they were.
    if (ok && applied)
        call.state = CursorState::FromRecord(record);
    return ok;
}

}  // namespace

bool EditUndo(EditCall& call) { return UndoOrRedo(call, false); }
bool EditRedo(EditCall& call) { return UndoOrRedo(call, true); }

bool EditCut(EditCall& call, bool append)
{
    const Selection sel = GetSelection(call.text, call.state);
    const Position at = call.state.cursor;
    // Cursor placement matches EditDelete for the three kinds of selection. The state is updated
    // only after the cut succeeded.
    switch (sel.mode) {
    case kSelectStream:
        if (!call.text->CutStream(append, sel.AsRange()))
            return false;
        CursorTo(call, sel.first);
        return true;
    case kSelectLine:
        if (!call.text->CutLines(append, sel.first.line, sel.last.line))
            return false;
        CursorTo(call, {sel.first.line, at.column});
        return true;
    case kSelectColumn:
        if (!call.text->CutColumns(append, sel.AsRange()))
            return false;
        CursorTo(call, {at.line, sel.first.column});
        return true;
    default:
        // Without a selection the cursor's whole line is cut, and the state stays as it is.
        return call.text->CutLines(append, at.line, at.line);
    }
}

bool EditCopy(EditCall& call, bool append)
{
    const Selection sel = GetSelection(call.text, call.state);
    const Position at = call.state.cursor;
    switch (sel.mode) {
    case kSelectStream:
        return call.text->CopyStream(append, sel.AsRange());
    case kSelectLine:
        return call.text->CopyLines(append, sel.first.line, sel.last.line);
    case kSelectColumn:
        return call.text->CopyColumns(append, sel.AsRange());
    default:
        // The cursor's line becomes a line selection and is copied.
        call.state = {at, at, kSelectLine};
        // The user copied in place, so the view is told not to follow the cursor that is set here.
        call.follow = false;
        return call.text->CopyLines(append, at.line, at.line);
    }
}

bool EditPaste(EditCall& call)
{
    const Selection sel = GetSelection(call.text, call.state);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    if (IsLinewise(sel)) {
        // The clipboard's first line, tabs as spaces.
        char line[kPasteLineLimit + 1] = {};
        // Stays 0 when no clipboard can be opened or its first line is empty; the command then
        // succeeds without a change.
        std::size_t length = 0;
        if (Ref<ClipboardRecord> clip = OpenClipboardForReading()) {
            // The limit is one less than the zero-filled buffer, so a terminating NUL remains
            // after a full read.
            std::uint64_t size = std::min<std::uint64_t>(clip->Size(), kPasteLineLimit);
            clip->Read(0, line, size);
            if (call.text->IsUtf8() && clip->Size() > size) {
                // The cut goes back to the start of a character it would split.
                std::uint8_t more[4] = {};
                // A UTF-8 character has at most 4 bytes, so three more are enough to complete one
                // whose first byte is the last byte kept.
                const std::uint64_t extra = std::min<std::uint64_t>(clip->Size() - size, 3);
                clip->Read(size, more, extra);
                std::uint8_t joined[kPasteLineLimit + 3];
                std::copy(line, line + size, joined);
                std::copy(more, more + extra, joined + size);
                size = unicode::CutBack(joined, static_cast<std::size_t>(size + extra),
                                        static_cast<std::size_t>(size));
                line[size] = '\0';
            }
            length = FirstLineLength(line, static_cast<std::size_t>(size));
            // One byte replaces one byte, so the length still holds. The replacement comes after
            // the line's end was found.
            std::replace(line, line + length, '\t', ' ');
        }
        if (length == 0)
            return true;
        return InsertOnLines(call, sel, line, length);
    }
    // Taken after the stream deletion above, so it is the start of the removed text. It stays
    // behind as the anchor side while Paste moves the end.
    Position at = call.state.cursor;
    Position end = at;
    // Paste reports what the clipboard held. Whole lines start at column 0 whatever the cursor's
    // column was, cells are selected as columns, and an unrecognised kind counts as a stream.
    std::uint32_t kind = kClipStream;
    if (!call.text->Paste(at, &end, &kind))
        return false;
    if (kind == kClipLines)
        at.column = Column{0};
    else if (kind == kClipCells)
        kind = kClipColumns;
    else if (kind != kClipColumns)
        kind = kClipStream;
    // What was pasted becomes the selection, of the clipboard's kind.
    call.state = {at, end,
                  kind == kClipLines ? kSelectLine : kind == kClipColumns ? kSelectColumn : kSelectStream};
    return true;
}

bool ClipText(const char* text, std::size_t length)
{
    Ref<ClipboardRecord> clip = CreateClipboardForWriting(length, kClipStream, 0);
    if (!clip)
        return false;
    // An empty text skips the write but is still committed, so it succeeds as an empty clipboard
    // entry. A failed write returns before the commit.
    if (length > 0 && !clip->Write(0, text, length))
        return false;
    return clip->Commit();
}

}  // namespace tsl
