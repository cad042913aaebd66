// The edit text: creation, the byte-stream and undo operations it passes on,
// settings, the line cache with its tab expansion, column mapping and the
// read-only line operations (lengths, display text, words).
#include "editor/edit_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/config_section.h"
#include "config/config_value.h"
#include "foundation/bytes.h"
#include "foundation/strings.h"
#include "foundation/text_encoding.h"
#include "text/paged_stream.h"

namespace tsl {

namespace {


// "unix", "lf", "n" and the two characters \n mean a line feed alone. Every
// other name ("dos", "crlf", "rn", the four characters \r\n, an empty or an
// unknown one) means carriage return + line feed.
bool IsLfName(const char* name)
{
    return CompareNoCase(name, "unix") == 0 || CompareNoCase(name, "lf") == 0 ||
           CompareNoCase(name, "n") == 0 || CompareNoCase(name, "\\n") == 0;
}

}  // namespace

Ref<EditText> EditText::Create()
{
    // A failed allocation or part returns null, and the Ref then destroys the half-built text. The
    // destructor therefore has to cope with members that were never set.
    auto text = Ref<EditText>::Adopt(new (std::nothrow) EditText);
    if (!text)
        return nullptr;
    Ref<PagedStream> paged = PagedStream::Create();
    if (!paged)
        return nullptr;
    // Asked while the stream is empty, this switches line-feed counting on.
    text->index_ = QueryAs<LineFeedIndex>(static_cast<ByteStream*>(paged.Get()), kLineFeedIndexName);
    text->undo_ = UndoLayer::Create(paged.Get());
    if (!text->index_ || !text->undo_)
        return nullptr;
    text->stream_ = paged;
    // The observer goes in last, once every part exists, so no change report can reach a text that
    // is only partly built.
    text->index_->SetObserver(text.Get());
    return text;
}

EditText::~EditText()
{
    // The index was given a plain pointer to this text, so it has to be detached before the object
    // goes. index_ is still null when Create gave up before getting it.
    if (index_)
        index_->SetObserver(nullptr);
}

// --- Byte stream -------------------------------------------------------------

void EditText::Clear()
{
    undo_->Clear();
    // Runs after the bytes are gone, so that no cached line, size or window of the old content
    // outlives them.
    Forget();
}

Interface* EditText::Query(const char* name)
{
    // Only this one name is answered. Null and all other names give null, and the question is not
    // passed on to the streams below.
    if (name && std::strcmp(name, kTextStreamName) == 0)
        return Hand<ByteStream>(this);
    return nullptr;
}

std::uint64_t EditText::Size() { return TotalSize(); }

void EditText::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    undo_->Read(offset, buffer, count);
}

// The forwarding calls do no bookkeeping of their own. The line-feed index reports a change to
// Inserted or Deleted, and those drop the line cache, patch the column indexes, count the change
// and tell the owner. An edit and an undo thus share the same path.
bool EditText::Write(std::uint64_t offset, const void* data, std::uint64_t count)
{
    return undo_->Write(offset, data, count);
}

bool EditText::Delete(std::uint64_t offset, std::uint64_t count)
{
    return undo_->Delete(offset, count);
}

std::uint8_t EditText::ByteAt(std::uint64_t offset) { return undo_->ByteAt(offset); }

bool EditText::InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                          bool undo)
{
    return undo_->InsertFill(offset, byte, count, undo);
}

bool EditText::InsertCopy(std::uint64_t offset, ByteStream* source,
                          std::uint64_t source_offset, std::uint64_t count, bool undo)
{
    // For a copy within this text the undo layer is named as the source, so the bytes are read at
    // its own level instead of coming back through this object.
    return undo_->InsertCopy(offset, source == this ? undo_.Get() : source, source_offset, count,
                             undo);
}

void EditText::GetName(char* buffer, std::uint64_t size) { stream_->GetName(buffer, size); }

// --- Undo layer --------------------------------------------------------------

void EditText::ClearHistory() { undo_->ClearHistory(); }
void EditText::MarkSaved() { undo_->MarkSaved(); }
void EditText::BeginLoad() { undo_->BeginLoad(); }
void EditText::EndLoad() { undo_->EndLoad(); }

bool EditText::AddCheckpoint(bool replace, const CursorRecord& state)
{
    return undo_->AddCheckpoint(replace, state);
}

void EditText::MergeWithPrevious() { undo_->MergeWithPrevious(); }

bool EditText::Undo(bool* applied, CursorRecord* state)
{
    return undo_->Undo(this, applied, state);
}

bool EditText::Redo(bool* applied, CursorRecord* state)
{
    return undo_->Redo(this, applied, state);
}

bool EditText::IsModified() { return undo_->IsModified(); }

// --- Change reporting --------------------------------------------------------

void EditText::Forget()
{
    // Only the markers are reset; start_, length_ and layout_ keep old values and mean nothing
    // until LoadLine succeeds again. A window length of 0 makes every range test on the window
    // fail. The column indexes are left alone here, because Inserted and Deleted patch them one by
    // one.
    line_ = kNoLine;
    size_ = kNoLine;
    line_count_ = kNoLine;
    window_length_ = 0;
    window_fill_ = kFirstWindowFill;
    start_hint_line_ = kNoLine;
}

namespace {

// The bytes of one line read straight from a stream, for laying it out
// again without the caches and for patching column indexes.
class StreamLine final : public LineSource {
public:
    // `start` is the offset of the line's first byte in `stream`. The stream is not owned and must
    // outlive this object, which is why it is only used as a local.
    StreamLine(ByteStream* stream, std::uint64_t start) : stream_(stream), start_(start) {}
    void ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count) override
    {
        if (count > 0)
            stream_->Read(start_ + index, buffer, count);
    }

private:
    ByteStream* stream_;
    std::uint64_t start_;
};

}  // namespace

void EditText::Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                        std::uint64_t line_feeds)
{
    for (ColumnIndex& index : indexes_) {
        if (!index.Valid())
            continue;
        // The reader needs the line's place after the insertion. With an index starting at 500, 10
        // bytes inserted at 100 move the line to 510, while 10 bytes inserted at 500 or later
        // leave its start at 500.
        StreamLine bytes(stream_.Get(), offset < index.Start() ? index.Start() + count : index.Start());
        index.Inserted(offset, count, line_feeds > 0, bytes, &index_decoded_);
    }
    // The caches are dropped before the owner is told, so an owner that reads the text from within
    // LinesChanged gets the new content and not the old line.
    Forget();
    ++changes_;
    if (owner_)
        owner_->LinesChanged(TextOwner::kInserted, offset, count, line, line_feeds);
}

void EditText::Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                       std::uint64_t line_feeds)
{
    for (ColumnIndex& index : indexes_) {
        if (!index.Valid())
            continue;
        StreamLine bytes(stream_.Get(), index.Start());
        index.Deleted(offset, count, line_feeds > 0, bytes, &index_decoded_);
    }
    Forget();
    // Counted once for each report, so one command may raise the count several times. Callers can
    // compare it for equality but not take it as a number of edits.
    ++changes_;
    if (owner_)
        owner_->LinesChanged(TextOwner::kRemoved, offset, count, line, line_feeds);
}

// --- Settings ----------------------------------------------------------------

void EditText::ApplySettings(ConfigSection* settings)
{
    // These starting values are the defaults and stay in force when `settings` is null.
    std::uint8_t hard = 1, strip = 1, automatic = 1;
    std::uint32_t tab_size = 4;
    char name[kMaxNewLine + 1] = "";
    char encoding[16] = "";
    if (settings) {
        // On failure the buffer is emptied explicitly, so nothing a failed read may have left in
        // it is taken for a setting.
        if (!settings->GetString("TextEncoding", nullptr, encoding, sizeof encoding))
            encoding[0] = 0;
        settings->GetNumber("UseHardTabs", kWidthBool, &hard);
        settings->GetNumber("StripTrailingSpace", kWidthBool, &strip);
        settings->GetNumber("AutoLineFeed", kWidthBool, &automatic);
        settings->GetNumber("TabSize", kWidthU32, &tab_size);
        if (!settings->GetString("LineFeed", nullptr, name, sizeof name))
            name[0] = 0;
    }
    hard_tabs_ = hard != 0;
    strip_ = strip != 0;
    auto_line_feed_ = automatic != 0;
    // Zero would leave no tab stops to advance to. A size of 256 is still accepted, while 257
    // falls back to 4.
    tab_size_ = tab_size == 0 || tab_size > kExpandColumns ? 4 : tab_size;
    utf8_ = EncodingIsUtf8(encoding);

    const char* chosen = name;
    if (auto_line_feed_) {
        if (const char* first = LineFeedName(Line{0})) {
            chosen = first;
            auto_line_feed_ = false;
        }
    }
    if (IsLfName(chosen)) {
        new_line_[0] = kLineFeed;
        new_line_length_ = 1;
    } else {
        new_line_[0] = kCarriageReturn;
        new_line_[1] = kLineFeed;
        new_line_length_ = 2;
    }
    // The cached layout depends on the tab settings.
    Forget();
}

// --- The line cache ----------------------------------------------------------

std::uint64_t EditText::TotalSize()
{
    // Asked of the undo layer once after each change and then remembered; Forget puts the marker
    // back.
    if (size_ == kNoLine)
        size_ = undo_->Size();
    return size_;
}

std::uint64_t EditText::Lines()
{
    // Two line feeds make three lines, and an empty text has one. The count is never 0, which lets
    // OnLines compute the last line as Lines() - 1.
    if (line_count_ == kNoLine)
        line_count_ = index_->LineFeedCount() + 1;
    return line_count_;
}

Line EditText::LineCount() { return Line{Lines()}; }

void EditText::FillWindow(std::uint64_t from, std::uint64_t total)
{
    // A short text, or the first look after a change, may need no more
    // than the small window.
    const std::uint64_t wanted = std::min<std::uint64_t>(window_fill_, total - from);
    if (!window_ && wanted > kFirstWindowFill && !window_.Allocate(kWindowSize)) {
        // Short of memory: the small window serves until the next refill.
    }
    // Window() switches from the small buffer to the large one as soon as the allocation succeeds.
    // That is harmless only because the refill below replaces the whole content at once.
    std::uint8_t* bytes = window_ ? window_.Get() : small_window_;
    const std::uint64_t room = window_ ? kWindowSize : kFirstWindowFill;
    window_start_ = from;
    window_length_ = std::min(wanted, room);
    // After a change the refills ask for 256, 512, 1024 bytes and so on up to 16384. The length
    // grows even when the allocation failed, so the next refill that wants more than 256 bytes
    // tries for the memory again.
    window_fill_ = std::min<std::uint64_t>(window_fill_ * 2, kWindowSize);
    undo_->Read(window_start_, bytes, window_length_);
}

// Returns the offset of the line feed that ends the line, or `total` when it has none. `from` must
// be the start of `line`, because the scan goes by the offset and the index by the line number,
// and both have to give the same answer.
std::uint64_t EditText::FindLineFeed(std::uint64_t line, std::uint64_t from, std::uint64_t total)
{
    if (from >= total)
        return total;
    if (from < window_start_ || from >= window_start_ + window_length_)
        FillWindow(from, total);
    std::uint64_t at = from - window_start_;
    const void* hit = std::memchr(Window() + at, kLineFeed, window_length_ - at);
    if (hit)
        return window_start_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                          Window());
    // The window reaches the end of the text and holds no further line feed, so this is the last
    // line.
    if (window_start_ + window_length_ == total)
        return total;
    // Say the window holds bytes 0 to 255 and the line runs from 200 to a line feed at 300. The
    // first scan sees only 56 of its bytes; refilled from 200 the window has the line feed at
    // index 100. With `at` 0 the window already began at the line, so the index is asked instead.
    if (at > 0) {
        // The line may still end within one window from its start.
        FillWindow(from, total);
        hit = std::memchr(Window(), kLineFeed, window_length_);
        if (hit)
            return from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                     Window());
        if (window_start_ + window_length_ == total)
            return total;
    }
    // The line is longer than the window. One index look-up replaces reading through the rest of
    // it.
    return index_->LineEnd(line);
}

void EditText::ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count)
{
    if (count == 0)
        return;
    // Tries the cheapest source first: the head kept by the layout, then the window, then the undo
    // layer. A range lying only partly in one of them goes whole to the next. Nothing checks the
    // range against the line's length, so callers must stay within it, and start_ must already be
    // set.
    if (index + count <= layout_.HeadLength()) {
        std::memcpy(buffer, layout_.Head() + index, count);
        return;
    }
    std::uint64_t offset = start_ + index;
    if (offset >= window_start_ && offset + count <= window_start_ + window_length_) {
        std::memcpy(buffer, Window() + (offset - window_start_), count);
        return;
    }
    undo_->Read(offset, buffer, count);
}

bool EditText::LoadLine(std::uint64_t line, bool create)
{
    if (line == line_)
        return true;
    std::uint64_t lines = Lines();
    if (line >= lines) {
        if (!create || line > lines)
            return false;
        // An edit on the line after the last one makes it.
        if (!undo_->Write(TotalSize(), new_line_, new_line_length_))
            return false;
    }
    // Read after the write above, whose change report dropped the size known before.
    const std::uint64_t total = TotalSize();
    std::uint64_t start;
    if (line_ != kNoLine && line == line_ + 1)
        start = next_;
    else if (line == start_hint_line_)
        start = start_hint_;
    else if (line == 0)
        start = 0;
    else
        start = index_->LineEnd(line - 1) + 1;
    std::uint64_t feed = FindLineFeed(line, start, total);

    start_ = start;
    length_ = feed - start;
    separator_ = 0;
    // These values describe a last line without a separator; the branch below corrects them. For
    // "ab", carriage return, line feed at offset 10 the feed is 13, so length_ goes from 3 to 2,
    // separator_ is 2 and next_ is 14.
    next_ = total;
    if (feed < total) {
        next_ = feed + 1;
        separator_ = 1;
        // On an empty line the byte before the feed belongs to the previous line, or does not
        // exist at offset 0, so it must not be looked at.
        if (length_ > 0) {
            std::uint64_t before = feed - 1;
            std::uint8_t c = before >= window_start_ && before < window_start_ + window_length_
                                 ? Window()[before - window_start_]
                                 : undo_->ByteAt(before);
            if (c == kCarriageReturn) {
                --length_;
                separator_ = 2;
            }
        }
    }
    line_ = line;
    // ReadLine takes bytes from the layout's head once they are there.
    layout_.Reset();
    ReadLine(0, layout_.HeadBuffer(), std::min<std::uint64_t>(length_, LineLayout::kColumns));
    // Only long UTF-8 lines get an index. When it cannot be built the pointer is null and the line
    // is laid out without one, as a short line is, so a failure here does not fail the load.
    const ColumnIndex* index =
        utf8_ && length_ > ColumnIndex::kLongLine ? IndexFor(start_, length_) : nullptr;
    layout_.Lay(length_, tab_size_, hard_tabs_, utf8_, *this, index);
    return true;
}

const ColumnIndex* EditText::IndexFor(std::uint64_t start, std::uint64_t length)
{
    ColumnIndex* oldest = &indexes_[0];
    for (ColumnIndex& index : indexes_) {
        if (index.Covers(start, length)) {
            index.last_use = ++index_uses_;
            return &index;
        }
        // An unused slot wins over any used one, and once chosen gives way only to another unused
        // slot. With last uses 7, 3, unused and 1 the choice moves over the first three slots and
        // stays on the third, although the fourth is older than the first two.
        if (!index.Valid() || (oldest->Valid() && index.last_use < oldest->last_use))
            oldest = &index;
    }
    // ReadLine reads the line at start_ through the window and the stream.
    if (!oldest->Build(start, length, *this, &index_decoded_))
        return nullptr;
    oldest->last_use = ++index_uses_;
    return oldest;
}

EditText::Span EditText::MapColumn(std::uint64_t column)
{
    // Works on the cached line, so a LoadLine of the wanted line must have succeeded with no
    // change since. The layout counts bytes from the start of the line; start_ turns that into an
    // offset in the text.
    const LineLayout::Span span = layout_.Map(column, *this);
    return {start_ + span.index, span.start, span.width, span.kind, span.cells};
}

bool EditText::OffsetOf(Position at, Offset* offset)
{
    if (!LoadLine(at.line.Get(), false))
        return false;
    *offset = Offset{MapColumn(at.column.Get()).offset};
    return true;
}

Position EditText::PositionOf(Offset at)
{
    Position position;
    PositionOf(at.Get(), &position);
    return position;
}

void EditText::PositionOf(std::uint64_t offset, Position* position)
{
    std::uint64_t line, column;
    PositionAt(offset, &line, &column);
    *position = {Line{line}, Column{column}};
}

void EditText::PositionAt(std::uint64_t offset, std::uint64_t* line, std::uint64_t* column)
{
    std::uint64_t total = TotalSize();
    // An offset past the end counts as the end of the text, which lies on the last line.
    if (offset > total)
        offset = total;
    std::uint64_t l = index_->LineOf(offset, nullptr);
    // Should the line not load, both results are still set, so callers need no check for failure.
    if (!LoadLine(l, false)) {
        *line = l;
        *column = 0;
        return;
    }
    *line = l;
    *column = layout_.ColumnOf(offset - start_, *this);
}

// --- Self-check ---------------------------------------------------------------

namespace {


bool SameBytes(ByteStream* stream, std::uint64_t offset, const std::uint8_t* bytes,
               std::uint64_t count)
{
    std::uint8_t block[256];
    // Compares block by block through a fixed buffer, so a range of any length needs no
    // allocation. A count of 0 compares as equal.
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof block, count - done);
        stream->Read(offset + done, block, n);
        if (std::memcmp(block, bytes + done, n) != 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

bool EditText::CachesConsistent()
{
    // The true values come from the undo layer and the index directly. TotalSize and Lines would
    // return the very caches under test, or fill them. A cache marked as unknown is skipped.
    const std::uint64_t total = undo_->Size();
    const std::uint64_t lines = index_->LineFeedCount() + 1;
    if ((size_ != kNoLine && size_ != total) || (line_count_ != kNoLine && line_count_ != lines))
        return false;
    // Meant for existing lines only, so each use below tests the line against `lines` first; the
    // order of those conditions matters.
    auto true_start = [&](std::uint64_t line) {
        return line == 0 ? 0 : index_->LineEnd(line - 1) + 1;
    };
    // The range is tested before the bytes are compared, so a wrong window is reported without
    // reading past the end.
    if (window_length_ > 0 && (window_start_ + window_length_ > total ||
                               !SameBytes(undo_.Get(), window_start_, Window(), window_length_)))
        return false;
    if (start_hint_line_ != kNoLine &&
        (start_hint_line_ >= lines || start_hint_ != true_start(start_hint_line_)))
        return false;
    if (line_ != kNoLine) {
        if (line_ >= lines || start_ != true_start(line_))
            return false;
        const std::uint64_t feed = index_->LineEnd(line_);
        std::uint64_t length = feed - start_;
        std::uint8_t separator = 0;
        if (feed < total) {
            separator = 1;
            if (length > 0 && undo_->ByteAt(feed - 1) == kCarriageReturn) {
                --length;
                separator = 2;
            }
        }
        if (length_ != length || separator_ != separator || next_ != start_ + length + separator ||
            layout_.Length() != length_ || !layout_.Consistent() ||
            !SameBytes(undo_.Get(), start_, layout_.Head(), layout_.HeadLength()))
            return false;
        // Laid out afresh from the bytes, the line looks the same.
        StreamLine bytes(undo_.Get(), start_);
        LineLayout fresh;
        fresh.Reset();
        bytes.ReadLine(0, fresh.HeadBuffer(), std::min<std::uint64_t>(length_, LineLayout::kColumns));
        // Laid out without a column index. For a long UTF-8 line this compares the indexed layout
        // with one decoded directly from the bytes.
        fresh.Lay(length_, tab_size_, hard_tabs_, utf8_, bytes);
        if (fresh.Width() != layout_.Width())
            return false;
        // The remaining questions go to a copy, so the check leaves the layout of the text itself
        // untouched.
        LineLayout cached = layout_;
        if (fresh.Width() != cached.Width() || fresh.PrefixBytes() != cached.PrefixBytes() ||
            fresh.PrefixColumns() != cached.PrefixColumns() ||
            fresh.TrailingBytes() != cached.TrailingBytes() ||
            fresh.TrailingColumns() != cached.TrailingColumns() ||
            fresh.IsUtf8() != cached.IsUtf8() ||
            fresh.Indentation(bytes) != cached.Indentation(bytes))
            return false;
    }
    for (const ColumnIndex& index : indexes_) {
        if (!index.Valid())
            continue;
        // Each index describes a line of the text as it stands.
        const std::uint64_t start = index.Start();
        // A start beyond the text becomes the invalid line number `lines`, which fails the next
        // test without asking the index about such an offset.
        const std::uint64_t line = start > total ? lines : index_->LineOf(start, nullptr);
        if (line >= lines || true_start(line) != start)
            return false;
        const std::uint64_t feed = index_->LineEnd(line);
        std::uint64_t length = feed - start;
        if (feed < total && length > 0 && undo_->ByteAt(feed - 1) == kCarriageReturn)
            --length;
        StreamLine bytes(undo_.Get(), start);
        if (length != index.Length() || !index.Consistent(bytes))
            return false;
    }
    return undo_->Consistent() && stream_->Tree()->Verify();
}

// --- Read-only line operations ----------------------------------------------

Column EditText::LineLength(Line line) { return Column{LengthOf(line.Get())}; }

std::uint64_t EditText::LengthOf(std::uint64_t line)
{
    if (!LoadLine(line, false))
        return 0;
    // For "abc" followed by two spaces this is 3 with stripping on and 5 with it off.
    return strip_ ? layout_.ContentEnd() : layout_.Width();
}

Column EditText::Indentation(Line line)
{
    if (!LoadLine(line.Get(), false))
        return Column{0};
    return Column{CachedIndentation()};
}

const char* EditText::LineFeedName(Line line)
{
    if (!LoadLine(line.Get(), false))
        return nullptr;
    // The answers are names that IsLfName understands, so ApplySettings can use them in place of
    // the configured one. They are literals and stay valid after the line cache moves on.
    if (separator_ == 2)
        return "rn";
    if (separator_ == 1)
        return "n";
    return nullptr;
}

std::uint64_t EditText::DisplayText(Line line, Column first, char* buffer, std::uint64_t count,
                                    const char* glyphs)
{
    return Shown(line.Get(), first.Get(), buffer, count, glyphs);
}

std::uint64_t EditText::Shown(std::uint64_t line, std::uint64_t first, char* buffer,
                              std::uint64_t count, const char* glyphs)
{
    // A result of 0 stands for a null buffer and a missing line as well as for a line with nothing
    // to show from `first` on.
    if (!buffer || !LoadLine(line, false))
        return 0;
    return layout_.Render(first, reinterpret_cast<std::uint8_t*>(buffer), count, glyphs, *this);
}

char EditText::CharAt(Position at) { return ShownChar(at.line.Get(), at.column.Get()); }

char EditText::ShownChar(std::uint64_t line, std::uint64_t column)
{
    char c = ' ';
    if (Shown(line, column, &c, 1, nullptr) == 0)
        return ' ';
    return c;
}

bool EditText::IsWordChar(std::uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_' || c >= 128;
}

Column EditText::WordLeft(Position at)
{
    const std::uint64_t line = at.line.Get();
    if (at.column.Get() == 0)
        return Column{0};
    // When the UTF-8 form gives no result, the movement falls back to the byte-wise way below.
    if (std::uint64_t result; utf8_ && WordLeftUtf8(line, at.column.Get(), &result))
        return Column{result};
    // From past the end of the line the cursor counts as standing at its end,
    // after a non-word character, however far out it stands.
    std::uint64_t column = at.column.Get();
    bool past = false;
    if (!LoadLine(line, false) || column > ContentEnd()) {
        // The second call costs nothing for a line that exists, since it is cached by now. A
        // missing line counts as empty, which puts the cursor at column 0.
        column = LoadLine(line, false) ? ContentEnd() : 0;
        past = true;
    }
    std::uint64_t from = column > kWordSpan ? column - kWordSpan : 0;
    char text[kWordSpan];
    std::uint64_t n = Shown(line, from, text, column - from, nullptr);
    // `past` decides the class to skip. In a line "foo", column 3 gives a word and the result is
    // 0; from column 9 the class is non-word, the scan stops at once on the last "o" and the
    // result is 3.
    bool word = !past && n > 0 && from + n == column &&
                IsWordChar(static_cast<std::uint8_t>(text[n - 1]));
    while (n > 0 && IsWordChar(static_cast<std::uint8_t>(text[n - 1])) == word)
        --n;
    // When the run fills the whole span, n reaches 0 and the movement stops at `from`: inside a
    // run longer than 500 columns, column 900 gives 400 and the next call goes on from there.
    return Column{from + n};
}

Column EditText::WordRight(Position at)
{
    const std::uint64_t column = at.column.Get();
    if (utf8_)
        return Column{WordRightUtf8(at.line.Get(), column)};
    char text[kWordSpan];
    std::uint64_t n = Shown(at.line.Get(), column, text, kWordSpan, nullptr);
    // Without glyphs the shown text ends before the trailing blanks, so from the end of the
    // content there is nothing to step over and the column stays.
    if (n == 0)
        return at.column;
    // The first character sets the class of the run. In "foo bar" column 0 leads to 3, and column
    // 3, on the space, leads to 4.
    bool word = IsWordChar(static_cast<std::uint8_t>(text[0]));
    std::uint64_t i = 1;
    while (i < n && IsWordChar(static_cast<std::uint8_t>(text[i])) == word)
        ++i;
    return Column{column + i};
}

}  // namespace tsl
