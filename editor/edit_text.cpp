// The edit text: creation, the byte-stream and undo operations it passes on,
// settings, the line cache with its tab expansion, column mapping and the
// read-only line operations (lengths, display text, words).
#include "editor/edit_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/config_section.h"
#include "config/config_value.h"
#include "foundation/strings.h"
#include "text/paged_stream.h"

namespace tsl {

namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;
// Trailing blanks of long lines are scanned back in blocks of this size.
constexpr std::uint64_t kBlankScan = 16;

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
    auto text = Ref<EditText>::Adopt(new (std::nothrow) EditText);
    if (!text)
        return nullptr;
    Ref<PagedStream> paged = PagedStream::Create();
    if (!paged)
        return nullptr;
    // Asked while the stream is empty, this switches line-feed counting on.
    text->index_ = QueryAs<LineFeedIndex>(static_cast<ByteStream*>(paged.Get()), kLineFeedIndexName);
    text->undo_ = UndoLayer::Create(paged.Get());
    text->window_ = new (std::nothrow) std::uint8_t[kWindowSize];
    if (!text->index_ || !text->undo_ || !text->window_)
        return nullptr;
    text->stream_ = paged;
    text->index_->SetObserver(text.Get());
    return text;
}

EditText::~EditText()
{
    if (index_)
        index_->SetObserver(nullptr);
    delete[] window_;
}

// --- Byte stream -------------------------------------------------------------

void EditText::Clear()
{
    undo_->Clear();
    Forget();
}

Interface* EditText::Query(const char* name)
{
    if (name && std::strcmp(name, kTextStreamName) == 0)
        return Hand<ByteStream>(this);
    return nullptr;
}

std::uint64_t EditText::Size() { return TotalSize(); }

void EditText::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    undo_->Read(offset, buffer, count);
}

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
    return undo_->InsertCopy(offset, source == this ? undo_.Get() : source, source_offset, count,
                             undo);
}

void EditText::GetName(char* buffer, std::uint64_t size) { stream_->GetName(buffer, size); }

// --- Undo layer --------------------------------------------------------------

void EditText::ClearHistory() { undo_->ClearHistory(); }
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
    line_ = kNoLine;
    size_ = kNoLine;
    line_count_ = kNoLine;
    window_length_ = 0;
    start_hint_line_ = kNoLine;
}

void EditText::Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                        std::uint64_t line_feeds)
{
    Forget();
    if (owner_)
        owner_->LinesChanged(TextOwner::kInserted, offset, count, line, line_feeds);
}

void EditText::Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                       std::uint64_t line_feeds)
{
    Forget();
    if (owner_)
        owner_->LinesChanged(TextOwner::kRemoved, offset, count, line, line_feeds);
}

// --- Settings ----------------------------------------------------------------

void EditText::ApplySettings(ConfigSection* settings)
{
    std::uint8_t hard = 1, strip = 1, automatic = 1;
    std::uint32_t tab_size = 4;
    char name[kMaxNewLine + 1] = "";
    if (settings) {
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
    tab_size_ = tab_size == 0 || tab_size > kExpandColumns ? 4 : tab_size;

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
        new_line_[0] = kReturn;
        new_line_[1] = kLineFeed;
        new_line_length_ = 2;
    }
    // The cached layout depends on the tab settings.
    Forget();
}

// --- The line cache ----------------------------------------------------------

std::uint64_t EditText::TotalSize()
{
    if (size_ == kNoLine)
        size_ = undo_->Size();
    return size_;
}

std::uint64_t EditText::Lines()
{
    if (line_count_ == kNoLine)
        line_count_ = index_->LineFeedCount() + 1;
    return line_count_;
}

Line EditText::LineCount() { return Line{Lines()}; }

std::uint64_t EditText::FindLineFeed(std::uint64_t line, std::uint64_t from, std::uint64_t total)
{
    if (from >= total)
        return total;
    if (from < window_start_ || from >= window_start_ + window_length_) {
        window_start_ = from;
        window_length_ = std::min<std::uint64_t>(kWindowSize, total - from);
        undo_->Read(window_start_, window_, window_length_);
    }
    std::uint64_t at = from - window_start_;
    const void* hit = std::memchr(window_ + at, kLineFeed, window_length_ - at);
    if (hit)
        return window_start_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                          window_);
    if (window_start_ + window_length_ == total)
        return total;
    if (at > 0) {
        // The line may still end within one window from its start.
        window_start_ = from;
        window_length_ = std::min<std::uint64_t>(kWindowSize, total - from);
        undo_->Read(window_start_, window_, window_length_);
        hit = std::memchr(window_, kLineFeed, window_length_);
        if (hit)
            return from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                     window_);
        if (window_start_ + window_length_ == total)
            return total;
    }
    return index_->LineEnd(line);
}

void EditText::ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count)
{
    if (count == 0)
        return;
    if (index + count <= head_length_) {
        std::memcpy(buffer, head_ + index, count);
        return;
    }
    std::uint64_t offset = start_ + index;
    if (offset >= window_start_ && offset + count <= window_start_ + window_length_) {
        std::memcpy(buffer, window_ + (offset - window_start_), count);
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
    next_ = total;
    if (feed < total) {
        next_ = feed + 1;
        separator_ = 1;
        if (length_ > 0) {
            std::uint64_t before = feed - 1;
            std::uint8_t c = before >= window_start_ && before < window_start_ + window_length_
                                 ? window_[before - window_start_]
                                 : undo_->ByteAt(before);
            if (c == kReturn) {
                --length_;
                separator_ = 2;
            }
        }
    }
    line_ = line;
    head_length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(length_, kExpandColumns));
    // ReadLine copies from head_ first, which is not filled yet.
    std::uint32_t wanted = head_length_;
    head_length_ = 0;
    ReadLine(0, head_, wanted);
    head_length_ = wanted;

    ExpandPrefix();
    CountTrailingBlanks();
    indentation_known_ = false;
    return true;
}

// Lays out the line's first bytes: each tab that ends before column 256
// becomes spaces in expanded_; the prefix ends after the last such tab and
// the rest of the line takes one column per byte.
void EditText::ExpandPrefix()
{
    std::uint32_t columns = 0, bytes = 0, from = 0;
    tail_tabs_ = length_ > head_length_;
    for (;;) {
        std::uint32_t tab = from;
        // Tabs of the indentation come one after the other.
        if (from >= head_length_ || head_[from] != kTab) {
            const void* hit =
                from < head_length_ ? std::memchr(head_ + from, kTab, head_length_ - from) : nullptr;
            if (!hit)
                break;
            tab = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - head_);
        }
        std::uint32_t before = tab - from;
        if (columns + before + tab_size_ >= kExpandColumns) {
            tail_tabs_ = true;
            break;
        }
        std::memcpy(expanded_ + columns, head_ + from, before);
        for (std::uint32_t i = 0; i < before; ++i)
            map_[columns + i] = static_cast<std::uint8_t>(from + i);
        columns += before;
        std::uint32_t spaces = tab_size_ - columns % tab_size_;
        std::memset(expanded_ + columns, ' ', spaces);
        std::memset(map_ + columns, static_cast<std::uint8_t>(tab), spaces);
        columns += spaces;
        from = tab + 1;
        bytes = from;
    }
    prefix_bytes_ = bytes;
    prefix_columns_ = columns;
    width_ = columns - bytes + length_;
}

// Spaces at the end of the line back to the prefix; with hard tabs off the
// count goes on over the prefix's blank columns (tab columns too).
void EditText::CountTrailingBlanks()
{
    std::uint64_t spaces = 0;
    std::uint64_t end = length_;
    const std::uint64_t floor = prefix_bytes_;
    if (length_ <= head_length_) {
        while (end > floor && head_[end - 1] == ' ')
            --end;
        spaces = length_ - end;
        end = floor;
    }
    while (end > floor) {
        std::uint64_t n = std::min(kBlankScan, end - floor);
        std::uint8_t block[kBlankScan];
        ReadLine(end - n, block, n);
        std::uint64_t i = n;
        while (i > 0 && block[i - 1] == ' ')
            --i;
        spaces += n - i;
        if (i > 0)
            break;
        end -= n;
    }
    trailing_bytes_ = trailing_columns_ = spaces;
    if (!hard_tabs_ && spaces == length_ - floor && prefix_columns_ > 0) {
        std::uint32_t col = prefix_columns_;
        while (col > 0 && expanded_[col - 1] == ' ')
            --col;
        trailing_columns_ += prefix_columns_ - col;
        trailing_bytes_ += prefix_bytes_ - (col < prefix_columns_ ? map_[col] : prefix_bytes_);
    }
}

std::uint64_t EditText::CachedIndentation()
{
    if (indentation_known_)
        return indentation_;
    std::uint64_t col = 0;
    if (trailing_columns_ < width_) {
        while (col < prefix_columns_ && expanded_[col] == ' ')
            ++col;
        if (col == prefix_columns_) {
            std::uint64_t index = prefix_bytes_;
            while (index < length_) {
                std::uint64_t n = std::min<std::uint64_t>(kExpandColumns, length_ - index);
                ReadLine(index, scratch_, n);
                std::uint64_t i = 0;
                while (i < n && (scratch_[i] == ' ' || scratch_[i] == kTab))
                    ++i;
                col += i;
                index += i;
                if (i < n)
                    break;
            }
        }
    }
    indentation_ = col;
    indentation_known_ = true;
    return col;
}

EditText::Span EditText::MapColumn(std::uint64_t column)
{
    if (column >= width_)
        return {start_ + length_, width_, 0};
    if (column < prefix_columns_) {
        std::uint8_t index = map_[column];
        if (head_[index] != kTab)
            return {start_ + index, column, 0};
        std::uint64_t first = column, last = column;
        while (first > 0 && map_[first - 1] == index)
            --first;
        while (last + 1 < prefix_columns_ && map_[last + 1] == index)
            ++last;
        return {start_ + index, first, last - first + 1};
    }
    return {start_ + prefix_bytes_ + (column - prefix_columns_), column, 0};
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
    if (offset > total)
        offset = total;
    std::uint64_t l = index_->LineOf(offset, nullptr);
    if (!LoadLine(l, false)) {
        *line = l;
        *column = 0;
        return;
    }
    *line = l;
    std::uint64_t index = offset - start_;
    if (index >= length_) {
        *column = width_;
    } else if (index < prefix_bytes_) {
        std::uint32_t col = 0;
        while (col < prefix_columns_ && map_[col] != index)
            ++col;
        *column = col;
    } else {
        *column = prefix_columns_ + (index - prefix_bytes_);
    }
}

// --- Read-only line operations ----------------------------------------------

Column EditText::LineLength(Line line) { return Column{LengthOf(line.Get())}; }

std::uint64_t EditText::LengthOf(std::uint64_t line)
{
    if (!LoadLine(line, false))
        return 0;
    return strip_ ? width_ - trailing_columns_ : width_;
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
    if (!buffer || !LoadLine(line, false))
        return 0;
    std::uint64_t extent = glyphs ? width_ : width_ - trailing_columns_;
    if (first >= extent || count == 0)
        return 0;
    count = std::min(count, extent - first);
    auto* out = reinterpret_cast<std::uint8_t*>(buffer);
    const std::uint64_t blanks_from = width_ - trailing_columns_;
    std::uint64_t done = 0, col = first;

    if (col < prefix_columns_) {
        std::uint64_t n = std::min<std::uint64_t>(prefix_columns_ - col, count);
        std::memcpy(out, expanded_ + col, n);
        if (glyphs) {
            for (std::uint64_t i = 0; i < n; ++i) {
                std::uint64_t c = col + i;
                if (head_[map_[c]] == kTab)
                    out[i] = static_cast<std::uint8_t>(
                        c == 0 || map_[c - 1] != map_[c] ? glyphs[0] : glyphs[1]);
                else if (c >= blanks_from && out[i] == ' ')
                    out[i] = static_cast<std::uint8_t>(glyphs[2]);
            }
        }
        done = n;
        col += n;
    }
    if (done < count) {
        std::uint64_t n = count - done;
        std::uint8_t* tail = out + done;
        ReadLine(prefix_bytes_ + (col - prefix_columns_), tail, n);
        std::uint8_t tab_shown = glyphs ? static_cast<std::uint8_t>(glyphs[0]) : ' ';
        for (std::uint8_t* p = tail; tail_tabs_ && (p = static_cast<std::uint8_t*>(
                                          std::memchr(p, kTab, static_cast<std::size_t>(
                                                                   tail + n - p)))) != nullptr;)
            *p++ = tab_shown;
        if (glyphs && col + n > blanks_from) {
            std::uint64_t from = std::max(col, blanks_from);
            for (std::uint64_t c = from; c < col + n; ++c)
                if (tail[c - col] == ' ')
                    tail[c - col] = static_cast<std::uint8_t>(glyphs[2]);
        }
    }
    return count;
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
    const std::uint64_t column = at.column.Get();
    if (column == 0)
        return Column{0};
    std::uint64_t from = column > kWordSpan ? column - kWordSpan : 0;
    char text[kWordSpan];
    std::uint64_t n = Shown(line, from, text, column - from, nullptr);
    // From past the end of the line the cursor counts as standing at its end,
    // after a non-word character.
    bool word = from + n == column && IsWordChar(static_cast<std::uint8_t>(text[n - 1]));
    while (n > 0 && IsWordChar(static_cast<std::uint8_t>(text[n - 1])) == word)
        --n;
    return Column{from + n};
}

Column EditText::WordRight(Position at)
{
    const std::uint64_t column = at.column.Get();
    char text[kWordSpan];
    std::uint64_t n = Shown(at.line.Get(), column, text, kWordSpan, nullptr);
    if (n == 0)
        return at.column;
    bool word = IsWordChar(static_cast<std::uint8_t>(text[0]));
    std::uint64_t i = 1;
    while (i < n && IsWordChar(static_cast<std::uint8_t>(text[i])) == word)
        ++i;
    return Column{column + i};
}

}  // namespace tsl
