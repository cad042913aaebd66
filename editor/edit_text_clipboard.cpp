// The edit text's clipboard transfers: copying and cutting a stream range,
// a column block or whole lines (as a new clipboard record or appended to
// the current one), and pasting each kind back.
#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "editor/clipboard_kinds.h"
#include "foundation/clipboard.h"
#include "foundation/bytes.h"
#include "foundation/clipboard_store.h"
#include "foundation/strings.h"


namespace tsl {

namespace {

const std::uint8_t kRowEnd[2] = {kCarriageReturn, kLineFeed};

// Whether the clipboard's text is laid out as a column block: rows of
// `width` bytes, each followed by carriage return and line feed, with no
// other line feed. The store keeps whatever width it was given, so a block
// that does not fit it is pasted as the text it holds.
bool IsColumnBlock(ClipboardRecord* record, std::uint64_t size, std::uint64_t width)
{
    const std::uint64_t row = width + 2;
    if (size == 0 || size % row != 0)
        return false;
    for (std::uint64_t end = width; end < size; end += row) {
        std::uint8_t pair[2];
        record->Read(end, pair, 2);
        if (pair[0] != kRowEnd[0] || pair[1] != kRowEnd[1])
            return false;
    }
    std::uint64_t feeds = 0;
    std::uint8_t block[256];
    for (std::uint64_t at = 0; at < size; at += sizeof block) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof block, size - at);
        record->Read(at, block, n);
        feeds += CountByte(block, static_cast<std::size_t>(n), '\n');
    }
    return feeds == size / row;
}

}  // namespace

// A stream range as spaces before, bytes of the text, spaces after.
struct EditText::StreamExtent {
    std::uint64_t head = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint64_t tail = 0;
    std::uint64_t Size() const { return head + (to - from) + tail; }
};

bool EditText::StreamExtentOf(std::uint64_t first_line, std::uint64_t first_column,
                              std::uint64_t last_line, std::uint64_t end_column,
                              StreamExtent* extent)
{
    *extent = StreamExtent();
    const std::uint64_t lines = Lines();
    if (first_line >= lines)
        return false;
    if (last_line >= lines) {
        last_line = lines - 1;
        end_column = LengthOf(last_line);
    }
    if (last_line < first_line || (last_line == first_line && end_column <= first_column))
        return true;
    LoadLine(first_line, false);
    Span begin = MapColumn(first_column);
    extent->from = begin.offset;
    if (begin.InTab(first_column)) {
        // The tab's columns after the start come as spaces.
        extent->from = begin.offset + 1;
        extent->head = begin.start + begin.width - first_column;
    }
    LoadLine(last_line, false);
    Span end = MapColumn(end_column);
    extent->to = end.offset;
    if (end.InTab(end_column) || end_column > Width())
        extent->tail = end_column - end.start;
    if (last_line == first_line && extent->to <= extent->from) {
        // All of it lies in one tab or in virtual space.
        extent->head = 0;
        extent->from = extent->to = begin.offset;
        extent->tail = end_column - first_column;
    }
    return true;
}

// Reading the clipboard may give the run token up, and another thread may
// edit the text meanwhile: the text is measured and copied only after it,
// with no yield in between, so such an edit counts as made before the copy.
// Committing yields again; copied_changes_ tells which state of the text
// was copied.
template <class Measure, class Writer>
bool EditText::PutOnClipboard(bool append, const std::uint32_t& kind, std::uint32_t width,
                              Measure measure, Writer writer)
{
    Ref<ClipboardRecord> record;
    std::uint64_t base = 0;
    if (append)
        record = OpenClipboardForReading();
    std::uint64_t size = 0;
    if (!measure(&size))
        return false;
    if (record) {
        base = record->Size();
        if (size > kClipboardMaxSize - base) {
            progress::ReportLowMemory(TSL_HERE);
            return false;
        }
        std::uint32_t new_width = 0;
        std::uint32_t new_kind =
            AppendedClipboardKind(record->Kind(), record->Width(), kind, width, &new_width);
        if (!record->Resize(base + size, new_kind, new_width))
            return false;
    }
    if (!record) {
        if (size > kClipboardMaxSize) {
            progress::ReportLowMemory(TSL_HERE);
            return false;
        }
        record = CreateClipboardForWriting(size, kind, width);
        if (!record)
            return false;
    }
    if (!writer(record.Get(), base))
        return false;
    copied_changes_ = changes_;
    return record->Commit();
}

bool EditText::CopyStream(bool append, const Range& range)
{
    StreamExtent extent;
    const std::uint32_t kind = kClipStream;
    auto measure = [&](std::uint64_t* size) {
        if (!StreamExtentOf(range.begin.line.Get(), range.begin.column.Get(),
                            range.end.line.Get(), range.end.column.Get(), &extent))
            return false;
        *size = extent.Size();
        return true;
    };
    return PutOnClipboard(
        append, kind, 0, measure, [&](ClipboardRecord* record, std::uint64_t at) {
            std::uint64_t bytes = extent.to - extent.from;
            return (extent.head == 0 || record->Fill(at, ' ', extent.head)) &&
                   (bytes == 0 ||
                    record->CopyFrom(at + extent.head, undo_.Get(), extent.from, bytes, false)) &&
                   (extent.tail == 0 || record->Fill(at + extent.head + bytes, ' ', extent.tail));
        });
}

bool EditText::CopyLines(bool append, Line first, Line last)
{
    std::uint64_t from = 0, to = 0, extra = 0;
    const std::uint32_t kind = kClipLines;
    auto measure = [&](std::uint64_t* size) {
        const std::uint64_t first_line = first.Get();
        std::uint64_t last_line = last.Get();
        const std::uint64_t lines = Lines();
        if (first_line >= lines || last_line < first_line)
            return false;
        last_line = std::min(last_line, lines - 1);
        LoadLine(first_line, false);
        from = start_;
        if (last_line + 1 < lines) {
            LoadLine(last_line + 1, false);
            to = start_;
        } else {
            // The last line gets a separator of its own.
            std::uint64_t length = LengthOf(last_line);
            to = MapColumn(length).offset;
            extra = new_line_length_;
        }
        *size = to - from + extra;
        return true;
    };
    return PutOnClipboard(append, kind, 0, measure,
                          [&](ClipboardRecord* record, std::uint64_t at) {
                              return (to == from ||
                                      record->CopyFrom(at, undo_.Get(), from, to - from, false)) &&
                                     (extra == 0 || record->Write(at + (to - from), new_line_,
                                                                  extra));
                          });
}

bool EditText::WriteColumns(ClipboardRecord* record, std::uint64_t offset,
                            std::uint64_t first_line, std::uint64_t first_column,
                            std::uint64_t last_line, std::uint64_t width)
{
    // Rows past the text are all blanks.
    return OnEachLine(first_line, last_line, [&](std::uint64_t line) {
        std::uint64_t at = offset + (line - first_line) * (width + 2);
        for (std::uint64_t done = 0; done < width;) {
            std::uint64_t n = std::min<std::uint64_t>(width - done, kExpandColumns);
            std::uint64_t shown =
                Shown(line, first_column + done, reinterpret_cast<char*>(scratch_), n, nullptr);
            std::memset(scratch_ + shown, ' ', n - shown);
            if (!record->Write(at, scratch_, n))
                return false;
            at += n;
            done += n;
        }
        return record->Write(at, kRowEnd, 2);
    });
}

bool EditText::CopyColumns(bool append, const Range& block)
{
    const std::uint64_t first_line = block.begin.line.Get();
    const std::uint64_t first_column = block.begin.column.Get();
    const std::uint64_t last_line = block.end.line.Get();
    const std::uint64_t end_column = block.end.column.Get();
    if (last_line < first_line)
        return false;
    const std::uint64_t width = end_column > first_column ? end_column - first_column : 0;
    const std::uint64_t rows = RowCount(Line{first_line}, Line{last_line});
    if (width > kClipboardMaxSize - 2 || rows > kClipboardMaxSize / (width + 2)) {
        progress::ReportLowMemory(TSL_HERE);
        return false;
    }
    std::uint32_t kind = kClipColumns;
    if (utf8_) {
        // Rows of cells, any number of bytes each; only ASCII ones make the
        // fixed rows of the byte form.
        GrowBuffer block;
        auto measure = [&](std::uint64_t* size) {
            GrowBuffer row;
            bool ascii = true;
            const bool ok = OnEachLine(first_line, last_line, [&](std::uint64_t line) {
                if (!ColumnRow(line, first_column, width, &row)) {
                    progress::ReportLowMemory(TSL_HERE);
                    return false;
                }
                for (std::size_t i = 0; i < row.Size() && ascii; ++i)
                    ascii = row.Data()[i] < 0x80;
                if (!block.Append(row.Data(), row.Size()) || !block.Append(kRowEnd, 2)) {
                    progress::ReportLowMemory(TSL_HERE);
                    return false;
                }
                return true;
            });
            kind = ascii ? kClipColumns : kClipCells;
            *size = block.Size();
            return ok;
        };
        return PutOnClipboard(append, kind, static_cast<std::uint32_t>(width), measure,
                              [&](ClipboardRecord* record, std::uint64_t at) {
                                  return block.Size() == 0 ||
                                         record->Write(at, block.Data(), block.Size());
                              });
    }
    auto measure = [&](std::uint64_t* size) {
        *size = rows * (width + 2);
        return true;
    };
    return PutOnClipboard(append, kind, static_cast<std::uint32_t>(width), measure,
                          [&](ClipboardRecord* record, std::uint64_t at) {
                              return WriteColumns(record, at, first_line, first_column,
                                                  last_line, width);
                          });
}

// A cut deletes only when the text is still what it copied: another thread
// may have edited it while the copy was committed, and the range would then
// name other text. It then keeps the text and fails, the copy made.
bool EditText::CutStream(bool append, const Range& range)
{
    return CopyStream(append, range) && copied_changes_ == changes_ &&
           DeleteRange(range);
}

bool EditText::CutColumns(bool append, const Range& block)
{
    return CopyColumns(append, block) && copied_changes_ == changes_ &&
           DeleteColumnsOnLines(block);
}

bool EditText::CutLines(bool append, Line first_line, Line last_line)
{
    return CopyLines(append, first_line, last_line) && copied_changes_ == changes_ &&
           DeleteLines(first_line, last_line);
}

bool EditText::Paste(Position at, Position* end, std::uint32_t* kind)
{
    std::uint64_t end_line, end_column;
    const bool ok = PasteAt(at.line.Get(), at.column.Get(), &end_line, &end_column, kind);
    *end = {Line{end_line}, Column{end_column}};
    return ok;
}

bool EditText::PasteAt(std::uint64_t line, std::uint64_t column, std::uint64_t* end_line,
                       std::uint64_t* end_column, std::uint32_t* kind)
{
    *end_line = line;
    *end_column = column;
    *kind = kClipStream;
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record)
        return true;
    const std::uint64_t size = record->Size();
    std::uint32_t k = record->Kind();
    if (utf8_ && k == kClipCells && IsCellBlock(record.Get(), size)) {
        *kind = kClipCells;
        return PasteCells(record.Get(), line, column, end_line, end_column);
    }
    if (k != kClipLines && k != kClipColumns)
        k = kClipStream;
    if (k == kClipColumns && !IsColumnBlock(record.Get(), size, record->Width()))
        k = kClipStream;
    *kind = k;

    Content content;
    content.source = Content::kClip;
    content.clip = record.Get();
    if (k != kClipColumns) {
        content.length = size;
        bool ok = Atomic([&] {
            return InsertAt(line, k == kClipLines ? 0 : column, content, true, end_line,
                            end_column);
        });
        // Whole lines end at the start of the line after them; report the
        // last line pasted instead.
        if (ok && k == kClipLines && *end_column == 0 && *end_line > line)
            --*end_line;
        return ok;
    }

    const std::uint64_t width = record->Width();
    const std::uint64_t rows = size / (width + 2);
    if (rows == 0)
        return true;
    bool ok = OnEachLine(line, line + rows - 1, [&](std::uint64_t row) {
        // Rows below the end of the text get lines of their own.
        while (row >= Lines())
            if (!undo_->Write(TotalSize(), new_line_, new_line_length_))
                return false;
        content.offset = (row - line) * (width + 2);
        content.length = width;
        return InsertAt(row, column, content, false, nullptr, nullptr);
    });
    if (ok) {
        *end_line = line + rows - 1;
        *end_column = column + width;
    }
    return ok;
}

}  // namespace tsl

namespace tsl {

namespace {

// The offset of the first line feed at or after `from`, or `size`.
std::uint64_t NextFeed(ClipboardRecord* record, std::uint64_t from, std::uint64_t size)
{
    std::uint8_t block[256];
    while (from < size) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof block, size - from);
        record->Read(from, block, n);
        if (const void* hit = std::memchr(block, kLineFeed, static_cast<std::size_t>(n)))
            return from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - block);
        from += n;
    }
    return size;
}

// The number of rows of a cell block: each ends in carriage return + line
// feed, and no other line feed is in it; 0 when the record is not one.
std::uint64_t CellRows(ClipboardRecord* record, std::uint64_t size)
{
    std::uint64_t rows = 0;
    for (std::uint64_t at = 0; at < size;) {
        const std::uint64_t feed = NextFeed(record, at, size);
        std::uint8_t before = 0;
        if (feed == size || feed == at)
            return 0;
        record->Read(feed - 1, &before, 1);
        if (before != kCarriageReturn)
            return 0;
        ++rows;
        at = feed + 1;
    }
    return rows;
}

}  // namespace

bool EditText::IsCellBlock(ClipboardRecord* record, std::uint64_t size)
{
    return CellRows(record, size) > 0;
}

// Rows of a cell block go in one by one on the lines from `line` on.
bool EditText::PasteCells(ClipboardRecord* record, std::uint64_t line, std::uint64_t column,
                          std::uint64_t* end_line, std::uint64_t* end_column)
{
    const std::uint64_t size = record->Size();
    const std::uint64_t rows = CellRows(record, size);
    Content content;
    content.source = Content::kClip;
    content.clip = record;
    std::uint64_t at = 0;
    const bool ok = OnEachLine(line, line + rows - 1, [&](std::uint64_t row) {
        while (row >= Lines())
            if (!undo_->Write(TotalSize(), new_line_, new_line_length_))
                return false;
        const std::uint64_t feed = NextFeed(record, at, size);
        content.offset = at;
        content.length = feed - 1 - at;
        at = feed + 1;
        return content.length == 0 || InsertAt(row, column, content, false, nullptr, nullptr);
    });
    if (!ok)
        return false;
    *end_line = line + rows - 1;
    *end_column = column + record->Width();
    return true;
}

}  // namespace tsl
