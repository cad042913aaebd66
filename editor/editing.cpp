// The editing and clipboard commands over the edit text.
#include "editor/editing.h"

#include <algorithm>
#include <new>

#include "editor/edit_text.h"
#include "foundation/clipboard.h"

namespace tsl {

namespace {

void BeginEdit(EditCall& call)
{
    if (call.merge != nullptr)
        call.merge->BeginEdit();
}

void CursorTo(EditCall& call, std::uint64_t line, std::uint64_t column)
{
    call.state = CursorState::At(line, column);
}

// A column selection's two columns: which of cursor and anchor holds the
// first (left) one.
bool CursorIsLeft(const CursorState& s) { return s.column <= s.anchor_column; }

// Moves both selection columns by `delta` (never below 0).
void ShiftColumns(CursorState& s, std::int64_t delta)
{
    auto shift = [delta](std::uint64_t c) {
        if (delta < 0)
            return c < static_cast<std::uint64_t>(-delta) ? 0 : c - static_cast<std::uint64_t>(-delta);
        return c + static_cast<std::uint64_t>(delta);
    };
    s.column = shift(s.column);
    s.anchor_column = shift(s.anchor_column);
}

// Sets the selection's first (left) column and last (right) column.
void SetColumns(CursorState& s, std::uint64_t first, std::uint64_t last)
{
    if (CursorIsLeft(s)) {
        s.column = first;
        s.anchor_column = last;
    } else {
        s.anchor_column = first;
        s.column = last;
    }
}

bool IsLinewise(const Selection& sel)
{
    return sel.mode == kSelectLine || sel.mode == kSelectColumn;
}

// Deletes a stream selection and puts the cursor at its start.
bool DeleteStream(EditCall& call, const Selection& sel)
{
    if (!call.text->DeleteRange(sel.first_line, sel.first_column, sel.last_line, sel.last_column))
        return false;
    CursorTo(call, sel.first_line, sel.first_column);
    return true;
}

// Inserts one line of text (no line breaks) on every line of a line or
// column selection at its first column; both selection columns move right
// by the columns it takes.
bool InsertOnLines(EditCall& call, const Selection& sel, const char* text, std::size_t length)
{
    char* line = new (std::nothrow) char[length + 1];
    if (line == nullptr) {
        progress::ReportLowMemory("editor\\editing 70");
        return false;
    }
    std::copy(text, text + length, line);
    line[length] = '\0';
    bool ok = call.text->InsertTextOnLines(sel.first_line, sel.first_column, sel.last_line, line);
    delete[] line;
    if (!ok)
        return false;
    std::uint64_t l = 0, end = sel.first_column;
    PositionAfter(text, length, call.text->TabSize(), &l, &end);
    ShiftColumns(call.state, static_cast<std::int64_t>(end - sel.first_column));
    return true;
}

// A stream selection becomes a line selection over its lines; one that ends
// at column 0 leaves out the line it ends on.
Selection StreamToLines(EditCall& call, const Selection& sel)
{
    CursorState& s = call.state;
    Selection lines = sel;
    lines.mode = kSelectLine;
    s.mode = kSelectLine;
    if (sel.last_column == 0 && sel.last_line > sel.first_line) {
        if (s.line > s.anchor_line)
            --s.line;
        else
            --s.anchor_line;
        --lines.last_line;
    }
    // The anchor column no longer matters; keep it out of the way of a later
    // column reading.
    s.anchor_column = s.column;
    lines.first_column = lines.last_column = s.column;
    return lines;
}

}  // namespace

void PositionAfter(const char* text, std::size_t length, std::uint32_t tab_size,
                   std::uint64_t* line, std::uint64_t* column)
{
    if (tab_size == 0)
        tab_size = 4;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n') {
            ++*line;
            *column = 0;
        } else if (c == '\r' && i + 1 < length && text[i + 1] == '\n') {
            // Part of the separator.
        } else if (c == '\t') {
            *column += tab_size - *column % tab_size;
        } else {
            ++*column;
        }
    }
}

std::size_t FirstLineLength(const char* text, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n' && text[n] != '\0')
        ++n;
    return n;
}

bool EditInsert(EditCall& call, const char* text, std::size_t length)
{
    Selection sel = GetSelection(call.text, call.state);
    if (IsLinewise(sel))
        return InsertOnLines(call, sel, text, FirstLineLength(text, length));
    BeginEdit(call);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    std::uint64_t l = call.state.line, c = call.state.column;
    if (!call.text->InsertText(l, c, text, length))
        return false;
    PositionAfter(text, length, call.text->TabSize(), &l, &c);
    CursorTo(call, l, c);
    return true;
}

bool EditOverwrite(EditCall& call, char c)
{
    Selection sel = GetSelection(call.text, call.state);
    if (IsLinewise(sel)) {
        if (!call.text->OverwriteCharOnLines(sel.first_line, sel.first_column, sel.last_line, c))
            return false;
        std::uint64_t first = sel.first_column + 1;
        std::uint64_t last = sel.last_column > first ? sel.last_column : sel.last_column + 1;
        if (sel.mode == kSelectLine)
            ShiftColumns(call.state, 1);
        else
            SetColumns(call.state, first, last);
        return true;
    }
    BeginEdit(call);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    std::uint64_t l = call.state.line, col = call.state.column;
    if (!call.text->OverwriteChar(l, col, c))
        return false;
    std::uint64_t ignored = 0;
    char one[1] = {c};
    PositionAfter(one, 1, call.text->TabSize(), &ignored, &col);
    CursorTo(call, l, col);
    return true;
}

bool EditDelete(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    switch (sel.mode) {
    case kSelectStream:
        return DeleteStream(call, sel);
    case kSelectLine:
        if (!call.text->DeleteLines(sel.first_line, sel.last_line))
            return false;
        CursorTo(call, sel.first_line, s.column);
        return true;
    case kSelectColumn:
        if (!call.text->DeleteColumnsOnLines(sel.first_line, sel.first_column, sel.last_line,
                                             sel.last_column))
            return false;
        CursorTo(call, s.line, sel.first_column);
        return true;
    default:
        break;
    }
    std::uint64_t length = call.text->LineLength(s.line);
    if (s.column < length) {
        BeginEdit(call);
        return call.text->DeleteChar(s.line, s.column);
    }
    // Joining from virtual space joins at the line's end: no blanks are
    // added for the gap.
    return call.text->JoinLine(s.line, length, s.column);
}

bool EditBackspace(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        return DeleteStream(call, sel);
    if (IsLinewise(sel)) {
        std::uint64_t f = sel.first_column;
        if (f > 0 && !call.overwrite) {
            if (!call.text->DeleteColumnsOnLines(sel.first_line, f - 1, sel.last_line, f))
                return false;
            ShiftColumns(s, -1);
        } else if (f > 0) {
            if (!call.text->BackspaceOnLines(sel.first_line, f - 1, sel.last_line))
                return false;
            std::uint64_t last = sel.last_column == f ? f - 1 : sel.last_column;
            if (sel.mode == kSelectLine)
                ShiftColumns(s, -1);
            else
                SetColumns(s, f - 1, last);
        } else if (!call.overwrite) {
            if (!call.text->DeleteColumnsOnLines(sel.first_line, 0, sel.last_line, 1))
                return false;
            s.column = s.anchor_column = 0;
        }
        return true;
    }
    if (s.column > 0) {
        BeginEdit(call);
        std::uint64_t column = s.column;
        bool ok = call.overwrite ? call.text->BackspaceToSpace(s.line, s.column, &column)
                                 : call.text->Backspace(s.line, s.column, &column);
        if (!ok)
            return false;
        CursorTo(call, s.line, column);
        return true;
    }
    if (s.line == 0)
        return true;
    std::uint64_t length = call.text->LineLength(s.line - 1);
    if (!call.text->JoinLine(s.line - 1, length, 0))
        return false;
    CursorTo(call, s.line - 1, length);
    return true;
}

bool EditDeleteLine(EditCall& call)
{
    CursorState& s = call.state;
    CursorTo(call, s.line, s.column);
    return call.text->DeleteLines(s.line, s.line);
}

bool EditDeleteEndOfLine(EditCall& call)
{
    CursorState& s = call.state;
    std::uint64_t length = call.text->LineLength(s.line);
    CursorTo(call, s.line, s.column);
    // From virtual space there is nothing to delete.
    if (s.column >= length)
        return true;
    return call.text->DeleteRange(s.line, s.column, s.line, length);
}

bool EditDeleteStartOfLine(EditCall& call)
{
    CursorState& s = call.state;
    std::uint64_t line = s.line;
    std::uint64_t end = std::min(s.column, call.text->LineLength(line));
    CursorTo(call, line, 0);
    if (end == 0)
        return true;
    return call.text->DeleteRange(line, 0, line, end);
}

bool EditDeleteWord(EditCall& call)
{
    CursorState& s = call.state;
    std::uint64_t end = call.text->WordRight(s.line, s.column);
    CursorTo(call, s.line, s.column);
    if (end <= s.column)
        return true;
    return call.text->DeleteRange(s.line, s.column, s.line, end);
}

bool EditBackspaceWord(EditCall& call)
{
    CursorState& s = call.state;
    std::uint64_t line = s.line;
    std::uint64_t column = s.column;
    std::uint64_t start = call.text->WordLeft(line, column);
    // Past the end of the line only the line's bytes go.
    std::uint64_t end = std::min(column, std::max(start, call.text->LineLength(line)));
    CursorTo(call, line, start);
    if (end <= start)
        return true;
    return call.text->DeleteRange(line, start, line, end);
}

bool EditSplitLine(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    std::uint64_t line = call.state.line;
    std::uint64_t column = call.state.column;
    if (!call.text->SplitLine(line, column, &column))
        return false;
    CursorTo(call, line + 1, column);
    return true;
}

bool EditNewLine(EditCall& call)
{
    std::uint64_t line = call.state.line;
    std::uint64_t column = 0;
    if (!call.text->SplitLine(line, call.text->LineLength(line), &column))
        return false;
    CursorTo(call, line + 1, column);
    return true;
}

bool EditIndent(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        sel = StreamToLines(call, sel);
    if (sel.mode == kSelectLine)
        return call.text->IndentLines(sel.first_line, sel.last_line);
    std::uint64_t column = 0;
    if (sel.mode == kSelectColumn) {
        if (!call.text->InsertTabOnLines(sel.first_line, sel.first_column, sel.last_line, &column))
            return false;
        ShiftColumns(s, static_cast<std::int64_t>(column - sel.first_column));
        return true;
    }
    if (!call.text->InsertTab(s.line, s.column, &column))
        return false;
    CursorTo(call, s.line, column);
    return true;
}

bool EditUnindent(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    if (sel.mode == kSelectStream)
        sel = StreamToLines(call, sel);
    if (sel.mode == kSelectLine)
        return call.text->UnindentLines(sel.first_line, sel.last_line);
    std::uint64_t column = 0;
    if (sel.mode == kSelectColumn) {
        if (sel.first_column == 0)
            return true;
        if (!call.text->BackTabOnLines(sel.first_line, sel.first_column, sel.last_line, &column))
            return false;
        ShiftColumns(s, -static_cast<std::int64_t>(sel.first_column - std::min(column, sel.first_column)));
        return true;
    }
    if (!call.text->BackTab(s.line, s.column, &column))
        return false;
    CursorTo(call, s.line, column);
    return true;
}

namespace {

bool UndoOrRedo(EditCall& call, bool redo)
{
    bool applied = false;
    std::uint8_t mode = 0;
    std::uint64_t l = 0, c = 0, al = 0, ac = 0;
    bool ok = redo ? call.text->Redo(&applied, &mode, &l, &c, &al, &ac)
                   : call.text->Undo(&applied, &mode, &l, &c, &al, &ac);
    if (ok && applied)
        call.state = {l, c, al, ac, mode};
    return ok;
}

}  // namespace

bool EditUndo(EditCall& call) { return UndoOrRedo(call, false); }
bool EditRedo(EditCall& call) { return UndoOrRedo(call, true); }

bool EditCut(EditCall& call, bool append)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    switch (sel.mode) {
    case kSelectStream:
        if (!call.text->CutStream(append, sel.first_line, sel.first_column, sel.last_line,
                                  sel.last_column))
            return false;
        CursorTo(call, sel.first_line, sel.first_column);
        return true;
    case kSelectLine:
        if (!call.text->CutLines(append, sel.first_line, sel.last_line))
            return false;
        CursorTo(call, sel.first_line, s.column);
        return true;
    case kSelectColumn:
        if (!call.text->CutColumns(append, sel.first_line, sel.first_column, sel.last_line,
                                   sel.last_column))
            return false;
        CursorTo(call, s.line, sel.first_column);
        return true;
    default:
        return call.text->CutLines(append, s.line, s.line);
    }
}

bool EditCopy(EditCall& call, bool append)
{
    Selection sel = GetSelection(call.text, call.state);
    CursorState& s = call.state;
    switch (sel.mode) {
    case kSelectStream:
        return call.text->CopyStream(append, sel.first_line, sel.first_column, sel.last_line,
                                     sel.last_column);
    case kSelectLine:
        return call.text->CopyLines(append, sel.first_line, sel.last_line);
    case kSelectColumn:
        return call.text->CopyColumns(append, sel.first_line, sel.first_column, sel.last_line,
                                      sel.last_column);
    default:
        s = {s.line, s.column, s.line, s.column, kSelectLine};
        call.follow = false;
        return call.text->CopyLines(append, s.line, s.line);
    }
}

bool EditPaste(EditCall& call)
{
    Selection sel = GetSelection(call.text, call.state);
    if (sel.mode == kSelectStream && !DeleteStream(call, sel))
        return false;
    if (IsLinewise(sel)) {
        // The clipboard's first line, tabs as spaces.
        char line[kPasteLineLimit + 1];
        std::size_t length = 0;
        Ref<ClipboardRecord> clip = OpenClipboardForReading();
        if (clip) {
            std::uint64_t size = std::min<std::uint64_t>(clip->Size(), kPasteLineLimit);
            clip->Read(0, line, size);
            length = FirstLineLength(line, static_cast<std::size_t>(size));
            std::replace(line, line + length, '\t', ' ');
        }
        clip = nullptr;
        if (length == 0)
            return true;
        return InsertOnLines(call, sel, line, length);
    }
    std::uint64_t line = call.state.line, column = call.state.column;
    std::uint64_t end_line = line, end_column = column;
    std::uint32_t kind = kClipStream;
    if (!call.text->Paste(line, column, &end_line, &end_column, &kind))
        return false;
    if (kind == kClipLines)
        column = 0;
    if (kind != kClipLines && kind != kClipColumns)
        kind = kClipStream;
    call.state = {line, column, end_line, end_column, kind};
    return true;
}

bool ClipText(const char* text, std::size_t length)
{
    Ref<ClipboardRecord> clip = CreateClipboardForWriting(length, kClipStream, 0);
    if (!clip)
        return false;
    if (length > 0 && !clip->Write(0, text, length))
        return false;
    return clip->Commit();
}

}  // namespace tsl
