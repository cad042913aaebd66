// The edit text's changes at columns: insertion with filling and tab
// splitting, deletion of ranges, characters and lines, splitting and joining
// lines, tabs and back tabs, and their per-line forms. Every change goes
// through the undo layer.
#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "foundation/bytes.h"
#include "foundation/clipboard.h"

namespace tsl {

// Fills `columns` blank columns starting at `start_column`: from column 0
// with hard tabs, whole tabs first (only as many as stay expanded), then
// spaces.
bool EditText::InsertBlanks(std::uint64_t offset, std::uint64_t start_column,
                            std::uint64_t columns, std::uint64_t* bytes)
{
    *bytes = 0;
    std::uint64_t tabs = 0;
    // Tabs are used from column 0 only, where each is a full tab size wide. With a tab size of 4,
    // 10 columns below the expansion limit give 10 / 4 = 2 tabs and 10 - 8 = 2 spaces, so *bytes
    // is 4 for 10 columns.
    if (hard_tabs_ && start_column == 0 && columns >= tab_size_)
        tabs = std::min<std::uint64_t>(columns, kExpandColumns - 1) / tab_size_;
    std::uint64_t spaces = columns - tabs * tab_size_;
    if (tabs > 0 && !undo_->InsertFill(offset, kTab, tabs, true))
        return false;
    // Each tab written above is one byte, so the spaces go in at offset + tabs.
    if (spaces > 0 && !undo_->InsertFill(offset + tabs, ' ', spaces, true))
        return false;
    *bytes = tabs + spaces;
    return true;
}

// Deletes the blanks at the end of the line. A line that does not load, or has none, counts as
// success. It does not look at strip_, so callers that want the option obeyed test it themselves.
bool EditText::StripLine(std::uint64_t line)
{
    if (!LoadLine(line, false) || layout_.TrailingBytes() == 0)
        return true;
    std::uint64_t count = layout_.TrailingBytes();
    // The first trailing blank. The deletion below counts back from the line's end instead, so
    // lowering count spares the blank next to the carriage return: for "ab", a return and two
    // blanks, count drops from 2 to 1 and the last blank goes.
    const std::uint64_t from = start_ + length_ - count;
    // A carriage return before the blanks would join the line feed after
    // them and become part of the line end: one blank stays between.
    if (separator_ == 1 && from > start_ && undo_->ByteAt(from - 1) == kCarriageReturn)
        --count;
    return count == 0 || undo_->Delete(start_ + length_ - count, count);
}

// Whether the content's byte at `index` is a carriage return.
bool EditText::ContentHasReturnAt(const Content& content, std::uint64_t index)
{
    // The index must lie below content.length. For a stream or a clip it is taken from
    // content.offset on.
    std::uint8_t c = 0;
    switch (content.source) {
    case Content::kBytes:
        c = content.bytes[index];
        break;
    case Content::kFill:
        c = content.fill;
        break;
    case Content::kStream:
        c = content.stream->ByteAt(content.offset + index);
        break;
    case Content::kClip:
        content.clip->Read(content.offset + index, &c, 1);
        break;
    }
    return c == kCarriageReturn;
}

// Counts the blanks at the end of the content, in bytes. A stream or clip is read into scratch_
// and the count stops at kExpandColumns, so a longer run is reported short and InsertAt puts the
// rest of it into the text.
std::uint64_t EditText::TrailingBlanksOf(const Content& content)
{
    switch (content.source) {
    case Content::kFill:
        // A fill repeats one byte, so it is blank throughout or not at all.
        return IsBlank(content.fill) ? content.length : 0;
    case Content::kBytes: {
        std::uint64_t n = content.length;
        while (n > 0 && IsBlank(content.bytes[n - 1]))
            --n;
        return content.length - n;
    }
    case Content::kStream:
    case Content::kClip:
        break;
    }
    // Of a stream only the last bytes are looked at.
    std::uint64_t n = std::min<std::uint64_t>(content.length, kExpandColumns);
    std::uint64_t from = content.offset + content.length - n;
    if (content.source == Content::kStream)
        content.stream->Read(from, scratch_, n);
    else
        content.clip->Read(from, scratch_, n);
    std::uint64_t i = n;
    while (i > 0 && IsBlank(scratch_[i - 1]))
        --i;
    return n - i;
}

// Writes the first `length` bytes of the content at the offset. The length comes separately
// because InsertAt may have dropped blanks from the content's end.
bool EditText::PutContent(std::uint64_t offset, const Content& content, std::uint64_t length)
{
    switch (content.source) {
    case Content::kBytes:
        return undo_->Write(offset, content.bytes, length);
    case Content::kFill:
        return undo_->InsertFill(offset, content.fill, length, true);
    case Content::kStream:
        // When the edit text is its own source, the copy reads from the undo layer, the same store
        // it writes to.
        return undo_->InsertCopy(offset, content.stream == this ? undo_.Get() : content.stream,
                                 content.offset, length, true);
    case Content::kClip:
        return content.clip->CopyTo(content.offset, undo_.Get(), offset, length);
    }
    return false;
}

// Inserts content at a display column, in this order: strip the line, trim the content, fill or
// split a tab up to the column, write, then work out where the content ended. end_column is
// written whenever end_line is given, so both must be passed together. A line above Lines() fails.
bool EditText::InsertAt(std::uint64_t line, std::uint64_t column, const Content& content,
                        bool stream, std::uint64_t* end_line, std::uint64_t* end_column,
                        std::uint64_t* inserted)
{
    if (inserted)
        *inserted = 0;
    // Set first, so that an insertion that comes to nothing reports its own starting point as the
    // end.
    if (end_line) {
        *end_line = line;
        *end_column = column;
    }
    const std::uint64_t lines = Lines();
    if (line > lines)
        return false;
    std::uint64_t content_end = 0;
    if (line < lines) {
        // Old trailing blanks go before anything is measured. If the column then lies past the
        // line's width, the fill below puts back the blanks that are needed.
        if (strip_ && !StripLine(line))
            return false;
        // Stripping may have changed the line, so it is loaded again before its content end is
        // read.
        LoadLine(line, false);
        content_end = ContentEnd();
    }
    std::uint64_t length = content.length;
    // Blanks are trimmed only where they would end the line. "x " put at column 2 of "abcd" keeps
    // its blank; at column 4 only "x" goes in.
    if (strip_ && column >= content_end) {
        length -= TrailingBlanksOf(content);
        // As when stripping a line: a carriage return the blanks leave in
        // front of a line feed keeps one blank after it.
        if (length > 0 && length < content.length && line < lines && separator_ == 1 &&
            ContentHasReturnAt(content, length - 1))
            ++length;
    }
    // Nothing is left to insert. This is a success, though the line may have been stripped above.
    if (length == 0)
        return true;
    if (inserted)
        *inserted = length;

    if (!LoadLine(line, true))
        return false;
    Span span = MapColumn(column);
    std::uint64_t offset = span.offset;
    std::uint64_t remainder = 0;
    if (column > Width()) {
        std::uint64_t filled;
        if (!InsertBlanks(offset, Width(), column - Width(), &filled))
            return false;
        offset += filled;
    } else if (span.InTab(column)) {
        // The tab is replaced by blanks before the column and, unless it ends
        // the line, by spaces after the insertion, so the rest keeps its place.
        if (span.offset - start_ + 1 < length_)
            remainder = span.start + span.width - column;
        if (!undo_->Delete(offset, 1))
            return false;
        std::uint64_t filled;
        // For an eight-column tab at column 0 and an insertion at column 3, the tab becomes 3
        // spaces, then the content, then 8 - 3 = 5 spaces if the tab was not the line's last byte.
        if (!InsertBlanks(offset, span.start, column - span.start, &filled))
            return false;
        offset += filled;
    }
    if (!PutContent(offset, content, length))
        return false;
    const std::uint64_t after = offset + length;
    std::uint64_t last = line, last_column = column;
    // Taken before the remainder's spaces go in, so the end lies right behind the content and not
    // behind the rest of the split tab.
    if (end_line || stream)
        PositionAt(after, &last, &last_column);
    // A stream's blanks may reach further than TrailingBlanksOf counted, so the line where it
    // ended is stripped as well. With a remainder this is skipped, since the spaces owed to the
    // split tab are still to be written.
    if (stream && remainder == 0 && strip_ && !StripLine(last))
        return false;
    if (remainder > 0 && !undo_->InsertFill(after, ' ', remainder, true))
        return false;
    if (end_line) {
        *end_line = last;
        *end_column = last_column;
    }
    return true;
}

// A null text counts as empty and succeeds.
bool EditText::InsertText(Position at, const char* text)
{
    return InsertText(at, text, text ? std::strlen(text) : 0);
}

// The public edits wrap their work in Atomic, while the helpers they share (InsertAt,
// DeleteBetween and the like) do not. A new edit made of several steps should call the helpers
// inside one Atomic.
bool EditText::InsertText(Position at, const char* text, std::uint64_t length)
{
    return Atomic([&] { return InsertBytes(at.line.Get(), at.column.Get(), text, length); });
}

// The end is preset to the start, because InsertBytes writes it only on success.
bool EditText::InsertText(Position at, const char* text, std::uint64_t length, Position* end)
{
    *end = at;
    return Atomic([&] { return InsertBytes(at.line.Get(), at.column.Get(), text, length, end); });
}

// Wraps raw bytes as content for InsertAt. Without `end`, the search for the end position is left
// out.
bool EditText::InsertBytes(std::uint64_t line, std::uint64_t column, const char* text,
                           std::uint64_t length, Position* end)
{
    Content content;
    content.bytes = reinterpret_cast<const std::uint8_t*>(text);
    // A null text has length 0 whatever the caller passed.
    content.length = text ? length : 0;
    if (!end)
        return InsertAt(line, column, content, false, nullptr, nullptr);
    std::uint64_t end_line = line, end_column = column, inserted = 0;
    if (!InsertAt(line, column, content, false, &end_line, &end_column, &inserted))
        return false;
    // Blanks that stripping dropped still move the end, as if typed.
    Column after{end_column};
    // Typing "a" and two spaces at the end of a line, column 4, inserts 1 byte and ends at 5; the
    // two dropped spaces move the end to 7. A dropped tab goes to the next tab stop instead. If
    // nothing was dropped, the loop does not run.
    for (std::uint64_t i = inserted; i < content.length; ++i)
        after = text[i] == '\t' ? Column{NextTabStop(after.Get())} : after.SaturatingAdd(1);
    *end = {Line{end_line}, after};
    return true;
}

// Inserts the same text at the same column of each line in the range. Shorter lines are filled up
// to the column by InsertAt.
bool EditText::InsertTextOnLines(Line first_line, Column column, Line last_line,
                                 const char* text, std::uint64_t length, Column* end_column)
{
    *end_column = column;
    bool first = true;
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        Position end;
        if (!InsertBytes(line, column.Get(), text, length, &end))
            return false;
        // The end column reported is that of the first line handled; later lines do not change it.
        if (first)
            *end_column = end.column;
        first = false;
        return true;
    });
}

bool EditText::InsertTextOnLines(Line first_line, Column column, Line last_line,
                                 const char* text)
{
    const std::uint64_t length = text ? std::strlen(text) : 0;
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        return InsertBytes(line, column.Get(), text, length);
    });
}

bool EditText::OverwriteChar(Position at, char c)
{
    return Atomic([&] { return OverwriteAt(at.line.Get(), at.column.Get(), c); });
}

// Deletes what stands at the column, then inserts. Past the end of the line the deletion finds
// nothing, so the character is added there, after blanks if there is a gap.
bool EditText::OverwriteAt(std::uint64_t line, std::uint64_t column, char c)
{
    return DeleteCharAt(line, column) && InsertBytes(line, column, &c, 1);
}

// One character goes, however long the new text is, so the rest of the line may move.
bool EditText::OverwriteText(Position at, const char* text, std::uint64_t length,
                             Position* end)
{
    *end = at;
    return Atomic([&] {
        return DeleteCharAt(at.line.Get(), at.column.Get()) &&
               InsertBytes(at.line.Get(), at.column.Get(), text, length, end);
    });
}

bool EditText::OverwriteTextOnLines(Line first_line, Column column, Line last_line,
                                    const char* text, std::uint64_t length, Column* end_column)
{
    *end_column = column;
    bool first = true;
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        Position end;
        if (!DeleteCharAt(line, column.Get()) ||
            !InsertBytes(line, column.Get(), text, length, &end))
            return false;
        if (first)
            *end_column = end.column;
        first = false;
        return true;
    });
}

bool EditText::OverwriteCharOnLines(Line first_line, Column column, Line last_line, char c)
{
    return OnLines(first_line.Get(), last_line.Get(),
                   [&](std::uint64_t line) { return OverwriteAt(line, column.Get(), c); });
}

// The end column is not deleted itself. An empty or reversed range changes nothing and succeeds.
bool EditText::DeleteColumns(Line line, Column first_column, Column end_column)
{
    return Atomic([&] {
        return DeleteBetween(line.Get(), first_column.Get(), line.Get(), end_column.Get());
    });
}

bool EditText::DeleteRange(const Range& range)
{
    return Atomic([&] {
        return DeleteBetween(range.begin.line.Get(), range.begin.column.Get(),
                             range.end.line.Get(), range.end.column.Get());
    });
}

// Deletes from the first position up to, but not including, the end. Both ends are turned into
// byte offsets before any change; a tab cut by either end is deleted whole, and its columns
// outside the range are put back as blanks.
bool EditText::DeleteBetween(std::uint64_t first_line, std::uint64_t first_column,
                             std::uint64_t last_line, std::uint64_t end_column)
{
    const std::uint64_t lines = Lines();
    if (first_line >= lines)
        return true;
    // A range that runs past the text ends at the end of the last line.
    if (last_line >= lines) {
        last_line = lines - 1;
        end_column = kEndColumn.Get();
    }
    if (last_line < first_line || (last_line == first_line && end_column <= first_column))
        return true;

    // The last line is loaded before the first because only one line is loaded at a time, and
    // Width() below must be that of the first line. The span and offset taken here outlive the
    // next load.
    LoadLine(last_line, false);
    Span end = MapColumn(end_column);
    std::uint64_t to = end.offset;
    std::uint64_t remainder = 0;
    // The deletion takes in the tab's byte, and the tab's columns from end_column on are owed as
    // spaces. Deleting columns 2 to 5 of an eight-column tab at column 0 leaves 2 blanks in front
    // and 8 - 5 = 3 behind.
    if (end.InTab(end_column)) {
        ++to;
        remainder = end.start + end.width - end_column;
    }
    LoadLine(first_line, false);
    Span begin = MapColumn(first_column);
    std::uint64_t from = begin.offset;
    // A partly covered wide character stays.
    if (begin.InWide(first_column))
        from = MapColumn(begin.start + begin.cells).offset;
    std::uint64_t fill = 0;
    // Columns before the range that no byte of their own will hold after the deletion: the front
    // part of a cut tab, or the gap after a short line whose end is being joined.
    if (first_column > Width() || begin.InTab(first_column))
        fill = first_column - begin.start;
    // The range covers no bytes, for example only virtual space, so no blanks are put in either.
    if (to <= from)
        return true;

    if (!undo_->Delete(from, to - from))
        return false;
    std::uint64_t at = from, filled = 0;
    if (fill > 0 && !InsertBlanks(at, begin.start, fill, &filled))
        return false;
    at += filled;
    if (remainder > 0 && !undo_->InsertFill(at, ' ', remainder, true))
        return false;
    // Blanks that the deletion left at the end of the line go too.
    if (strip_ && LoadLine(first_line, false) && layout_.TrailingBytes() > 0 &&
        first_column >= ContentEnd())
        return StripLine(first_line);
    return true;
}

// Each line loses the same columns on its own, so the line ends stay.
bool EditText::DeleteColumnsOnLines(const Range& block)
{
    return OnLines(block.begin.line.Get(), block.end.line.Get(), [&](std::uint64_t line) {
        return DeleteBetween(line, block.begin.column.Get(), line, block.end.column.Get());
    });
}

bool EditText::DeleteLines(Line first, Line last)
{
    return Atomic([&] { return DeleteLineRange(first.Get(), last.Get()); });
}

// Both line numbers are included. The deletion runs from the start of the first line to the start
// of the line after the last.
bool EditText::DeleteLineRange(std::uint64_t first_line, std::uint64_t last_line)
{
    const std::uint64_t lines = Lines();
    if (first_line >= lines || last_line < first_line)
        return true;
    last_line = std::min(last_line, lines - 1);
    LoadLine(first_line, false);
    // Copied now, because loading another line below replaces start_.
    std::uint64_t from = start_;
    // With no line after the range, the deletion runs to the end of the text. The line feed before
    // the range stays, so an empty last line remains.
    std::uint64_t to = TotalSize();
    if (last_line + 1 < lines) {
        LoadLine(last_line + 1, false);
        to = start_;
    }
    return to <= from || undo_->Delete(from, to - from);
}

bool EditText::DeleteChar(Position at)
{
    return Atomic([&] { return DeleteCharAt(at.line.Get(), at.column.Get()); });
}

// Deletes the character at the column. A line that does not load has nothing to delete and counts
// as success.
bool EditText::DeleteCharAt(std::uint64_t line, std::uint64_t column)
{
    if (!LoadLine(line, false))
        return true;
    Span span = MapColumn(column);
    if (span.kind == LineLayout::Kind::kWide) {
        // The whole character, from wherever in it the column lies.
        return DeleteBetween(line, span.start, line, span.start + span.cells);
    }
    // In a tab, the columns from here to its end go: for a tab over columns 4 to 7 and column 6,
    // the end is 8 and DeleteBetween leaves two blanks at 4 and 5. Elsewhere it is one column.
    std::uint64_t end = span.width > 0 ? span.start + span.width : column + 1;
    return DeleteBetween(line, column, line, end);
}

// Deletes what lies before the column and reports where the caret goes. At column 0 nothing
// happens, so lines are not joined here.
bool EditText::Backspace(Position at, Column* new_column)
{
    const std::uint64_t line = at.line.Get();
    const std::uint64_t column = at.column.Get();
    *new_column = at.column;
    if (column == 0)
        return true;
    std::uint64_t from = column - 1;
    if (LoadLine(line, false)) {
        Span span = MapColumn(from);
        // A tab or wide character is taken from its start: behind a tab over columns 0 to 7,
        // column 8 goes back to 0. In the middle of it, at column 6, the tab's last two columns
        // remain as spaces.
        if (span.width > 0 || span.kind == LineLayout::Kind::kWide)
            from = span.start;
    }
    *new_column = Column{from};
    return Atomic([&] { return DeleteBetween(line, from, line, column); });
}

bool EditText::BackspaceToSpace(Position at, Column* new_column)
{
    std::uint64_t reached;
    const bool ok =
        Atomic([&] { return BackspaceToSpaceAt(at.line.Get(), at.column.Get(), &reached); });
    *new_column = Column{reached};
    return ok;
}

// Goes back one character and blanks it instead of closing the gap, so the text after it keeps its
// columns.
bool EditText::BackspaceToSpaceAt(std::uint64_t line, std::uint64_t column,
                                  std::uint64_t* new_column)
{
    *new_column = column;
    if (column == 0)
        return true;
    *new_column = column - 1;
    // In the virtual space after the line only the column moves.
    if (!LoadLine(line, false) || column - 1 >= Width())
        return true;
    Span span = MapColumn(column - 1);
    // A tab's columns and a space are blank already.
    if (span.width > 0 || undo_->ByteAt(span.offset) == ' ')
        return true;
    if (span.kind == LineLayout::Kind::kWide) {
        // A wide character becomes as many spaces as it has columns.
        *new_column = span.start;
        Content blanks;
        blanks.source = Content::kFill;
        blanks.fill = ' ';
        blanks.length = span.cells;
        return DeleteCharAt(line, span.start) &&
               InsertAt(line, span.start, blanks, false, nullptr, nullptr);
    }
    // At the end of a line with strip_ on, InsertAt drops this space again, so the character is
    // simply removed.
    return OverwriteAt(line, column - 1, ' ');
}

bool EditText::BackspaceOnLines(Line first_line, Column column, Line last_line)
{
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        std::uint64_t ignored;
        // BackspaceToSpaceAt blanks the column before the one it is given; adding one makes it
        // blank the block's own column.
        return BackspaceToSpaceAt(line, column.SaturatingAdd(1).Get(), &ignored);
    });
}

bool EditText::SplitLine(Position at, Column* new_column)
{
    std::uint64_t reached = at.column.Get();
    const bool ok = Atomic([&] { return SplitAt(at.line.Get(), at.column.Get(), &reached); });
    *new_column = Column{reached};
    return ok;
}

// Breaks the line and gives the new one the old indentation. Unlike the deletions, it fails on a
// line that does not load.
bool EditText::SplitAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column)
{
    *new_column = column;
    if (!LoadLine(line, false))
        return false;
    // These facts describe the line before the break and must be read now, since InsertAt changes
    // the text and the loaded line.
    const std::uint64_t content_end = ContentEnd();
    const std::uint64_t indentation = CachedIndentation();
    // On a blank line the new column is the old one, not its indentation.
    const bool blank = layout_.IsBlank();
    const bool had_trailing = layout_.TrailingBytes() > 0;
    // A column past the content breaks at the content's end, so no blanks are filled in just to be
    // split off.
    const std::uint64_t at = std::min(column, content_end);
    const bool space_before = at > 0 && ShownChar(line, at - 1) == ' ';

    Content content;
    content.bytes = new_line_;
    content.length = new_line_length_;
    if (!InsertAt(line, at, content, false, nullptr, nullptr))
        return false;
    // Text that moves down is indented. With an indentation of 4, a split at column 10 adds 4
    // blanks; one at column 2 adds 2, and the 2 that moved along make 4 again. When no text moves,
    // only the reported column carries the indentation.
    if (column < content_end) {
        std::uint64_t filled;
        if (!LoadLine(line + 1, false) ||
            !InsertBlanks(start_, 0, std::min(column, indentation), &filled))
            return false;
    }
    // The break came before the old trailing blanks, so they are on the new line now. This and the
    // strip below do not depend on strip_.
    if (had_trailing && !StripLine(line + 1))
        return false;
    // A break right after a space would leave that space at the end of the upper line.
    if (space_before && !StripLine(line))
        return false;
    *new_column = blank ? column : std::min(column, indentation);
    return true;
}

// Joins the next line by one deletion from the end of this line's content, or from the column if
// that is further right, into the next line's indentation. The last line has nothing to join.
bool EditText::JoinLine(Position at, Column limit)
{
    const std::uint64_t line = at.line.Get();
    if (line >= Lines() - 1)
        return true;
    LoadLine(line, false);
    // Must be worked out before the next line is loaded. Starting past the content makes
    // DeleteBetween fill the gap, so the joined text begins at the column.
    std::uint64_t from = std::max(at.column.Get(), ContentEnd());
    LoadLine(line + 1, false);
    // At most `limit` columns of indentation go: with an indentation of 4 and a limit of 2, two
    // blanks stay between the joined parts.
    std::uint64_t to = std::min(limit.Get(), CachedIndentation());
    return Atomic([&] { return DeleteBetween(line, from, line + 1, to); });
}

// The tab stop after the column; the largest column when the next stop lies
// beyond it.
std::uint64_t EditText::NextTabStop(std::uint64_t column) const
{
    // With a tab size of 4, column 5 gives 8, and column 8, being a stop itself, gives 12.
    return Column{column}.SaturatingAdd(tab_size_ - column % tab_size_).Get();
}

bool EditText::InsertTab(Position at, Column* new_column)
{
    std::uint64_t stop;
    const bool ok = Atomic([&] { return InsertTabAt(at.line.Get(), at.column.Get(), &stop); });
    *new_column = Column{stop};
    return ok;
}

// Inserts blanks up to the next tab stop and reports that stop. At the end of a line strip_ may
// drop the blanks again, and then only the column moves.
bool EditText::InsertTabAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column)
{
    const std::uint64_t stop = NextTabStop(column);
    *new_column = stop;
    Content content;
    // A hard tab is used only while it ends within the expanded columns; beyond them, spaces make
    // up the same width.
    if (hard_tabs_ && stop < kExpandColumns) {
        content.source = Content::kFill;
        content.fill = kTab;
        content.length = 1;
    } else {
        content.source = Content::kFill;
        content.fill = ' ';
        content.length = stop - column;
    }
    return InsertAt(line, column, content, false, nullptr, nullptr);
}

bool EditText::InsertTabOnLines(Line first_line, Column column, Line last_line,
                                Column* new_column)
{
    // The new column depends on the column alone, so one answer holds for all the lines.
    const std::uint64_t c = column.Get();
    *new_column = Column{NextTabStop(c)};
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        std::uint64_t ignored;
        return InsertTabAt(line, c, &ignored);
    });
}

bool EditText::IndentLines(Line first_line, Line last_line)
{
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        std::uint64_t ignored;
        // With strip_ on, a blank line stays empty, since InsertAt trims blanks put at the
        // content's end.
        return InsertTabAt(line, 0, &ignored);
    });
}

bool EditText::BackTab(Position at, Column* new_column)
{
    std::uint64_t reached;
    const bool ok = Atomic([&] { return BackTabAt(at.line.Get(), at.column.Get(), &reached); });
    *new_column = Column{reached};
    return ok;
}

// Removes blanks to the left, back to the previous tab stop or to the first character that is not
// blank, and reports the column reached.
bool EditText::BackTabAt(std::uint64_t line, std::uint64_t column, std::uint64_t* new_column)
{
    // The stop before the column: with a tab size of 4, column 6 gives 6 - 1 - 1 = 4, and column 8
    // gives 8 - 3 - 1 = 4.
    const std::uint64_t stop = column == 0 ? 0 : column - (column - 1) % tab_size_ - 1;
    *new_column = stop;
    if (!LoadLine(line, false))
        return true;
    // Virtual space needs no deletion, so the walk starts at the line's width, or at the stop if
    // that is further right.
    std::uint64_t from = column > Width() ? std::max(stop, Width()) : column;
    std::uint64_t at = from;
    while (at > stop) {
        std::uint64_t col = at - 1;
        // Three ways to read a column: through the layout's spans in UTF-8; as one byte per column
        // past the prefix; and from the expanded prefix, where tabs show as spaces.
        if (utf8_) {
            if (!BlankColumn(col))
                break;
        } else if (col >= layout_.PrefixColumns()) {
            std::uint8_t c;
            ReadLine(layout_.PrefixBytes() + (col - layout_.PrefixColumns()), &c, 1);
            if (c != ' ' && c != kTab)
                break;
        } else if (layout_.ExpandedAt(col) != ' ') {
            break;
        }
        --at;
    }
    *new_column = at;
    return at == from || DeleteBetween(line, at, line, from);
}

// Lines may stop at different columns; the leftmost one reached is reported.
bool EditText::BackTabOnLines(Line first_line, Column column, Line last_line,
                              Column* new_column)
{
    *new_column = column;
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        std::uint64_t reached;
        if (!BackTabAt(line, column.Get(), &reached))
            return false;
        *new_column = std::min(*new_column, Column{reached});
        return true;
    });
}

// Takes at most one tab size of blanks from the start of each line. With a tab size of 4, a line
// that begins with 2 spaces loses those 2, and one without blanks is left alone.
bool EditText::UnindentLines(Line first_line, Line last_line)
{
    return OnLines(first_line.Get(), last_line.Get(), [&](std::uint64_t line) {
        if (!LoadLine(line, false))
            return true;
        // Tabs of the prefix end on tab stops, so stopping at one tab size
        // never splits a tab.
        std::uint64_t at = 0;
        while (at < tab_size_) {
            // Past the prefix only a space counts in either encoding, so a tab there ends the run.
            if (utf8_) {
                if (at >= Width() || !BlankColumn(at) ||
                    (at >= layout_.PrefixColumns() && undo_->ByteAt(MapColumn(at).offset) != ' '))
                    break;
            } else if (at < layout_.PrefixColumns()) {
                if (layout_.ExpandedAt(at) != ' ')
                    break;
            } else {
                std::uint64_t index = layout_.PrefixBytes() + (at - layout_.PrefixColumns());
                std::uint8_t c;
                // Checked before the read, since the blanks may run to the end of the line.
                if (index >= length_)
                    break;
                ReadLine(index, &c, 1);
                if (c != ' ')
                    break;
            }
            ++at;
        }
        return at == 0 || DeleteBetween(line, 0, line, at);
    });
}

}  // namespace tsl

namespace tsl {

// Whether the column of the loaded line is blank; the caller must have loaded the line. A width
// above 0 means the column lies in an expanded tab.
bool EditText::BlankColumn(std::uint64_t column)
{
    const Span span = MapColumn(column);
    if (span.width > 0)
        return true;
    if (column >= Width() || span.kind == LineLayout::Kind::kWide)
        return false;
    const std::uint8_t c = undo_->ByteAt(span.offset);
    // A tab that is not expanded has no span width, but it is blank all the same.
    if (c == kTab)
        return true;
    // A space with marks on it is a character, not a blank.
    return c == ' ' && MapColumn(column + 1).offset == span.offset + 1;
}

}  // namespace tsl
