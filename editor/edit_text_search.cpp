// Search and replace on the edit text: matching on the display text of each
// line (tabs read as spaces) in overlapping windows of columns, forward or
// backward, with the ignore-case and whole-word options.
#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "editor/replacement_list.h"
#include "foundation/bytes.h"
#include "foundation/heap.h"
#include "foundation/strings.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// How common a byte is in program text, higher for rarer ones: letters by
// their frequency, common punctuation low, other bytes rare.
int Rarity(std::uint8_t c)
{
    static const char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";
    static const char kCommon[] = "(){};,=.*-+/_\"'<>&|!:#[]0123456789";
    c = AsciiLower(c);
    if (const char* at = std::strchr(kLetters, c); at && c)
        return 10 + static_cast<int>(at - kLetters);
    if (std::strchr(kCommon, c) && c)
        return 5;
    return 30;
}

}  // namespace

struct EditText::Pattern {
    std::uint8_t text[kMaxPattern];  // folded with kSearchIgnoreCase
    std::uint64_t length = 0;
    // Length without trailing spaces, at least 1: the rest may lie in the
    // virtual space after a line.
    std::uint64_t kept = 0;
    bool fold = false;
    bool whole = false;
    bool reverse = false;
    // Candidates are found by the pattern's rarest character, the key (in
    // either case when folding). A non-space key must be a byte of any line
    // that holds a match, since tab and virtual columns read as spaces, so
    // lines without it are skipped.
    std::uint64_t key = 0;
    std::uint8_t keys[2] = {};
    int key_count = 1;
    bool skip_lines = false;

    bool Make(const char* pattern, std::uint32_t options, bool utf8 = false)
    {
        length = pattern ? std::strlen(pattern) : 0;
        if (length == 0 || length > kMaxPattern)
            return false;
        fold = (options & kSearchIgnoreCase) != 0;
        whole = (options & kSearchWholeWords) != 0;
        reverse = (options & kSearchReverse) != 0;
        for (std::uint64_t i = 0; i < length; ++i) {
            auto c = static_cast<std::uint8_t>(pattern[i]);
            text[i] = fold ? AsciiLower(c) : c;
        }
        // A UTF-8 fold reaches beyond ASCII, and a byte of a folded
        // character may stand for more than two bytes of the text: only
        // ASCII bytes can then be keys.
        if (utf8 && fold)
            unicode::FoldBytes(text, static_cast<std::size_t>(length));
        const bool ascii_keys = utf8 && fold;
        kept = length;
        while (kept > 0 && text[kept - 1] == ' ')
            --kept;
        kept = std::max<std::uint64_t>(kept, 1);
        int best = -1;
        for (std::uint64_t i = 0; i < length; ++i)
            if (text[i] != ' ' && !(ascii_keys && text[i] >= 0x80) && Rarity(text[i]) > best) {
                best = Rarity(text[i]);
                key = i;
            }
        skip_lines = best >= 0;
        keys[0] = text[key];
        if (fold && keys[0] >= 'a' && keys[0] <= 'z')
            keys[key_count++] = static_cast<std::uint8_t>(keys[0] - ('a' - 'A'));
        return true;
    }

    bool IsKey(std::uint8_t c) const { return (fold ? AsciiLower(c) : c) == keys[0]; }

    // `at` points at the candidate within a window that holds the column
    // before it and the one after the candidate.
    bool MatchesAt(const std::uint8_t* at) const
    {
        if (fold) {
            for (std::uint64_t i = 0; i < length; ++i)
                if (AsciiLower(at[i]) != text[i])
                    return false;
        } else if (std::memcmp(at, text, length) != 0) {
            return false;
        }
        return !whole || (!IsWordChar(at[-1]) && !IsWordChar(at[length]));
    }
};

// Display characters of columns [first, first + count), padded with spaces
// past the end of the line.
void EditText::LoadColumns(std::uint64_t line, std::uint64_t first, std::uint64_t count,
                           std::uint8_t* buffer)
{
    std::uint64_t n = Shown(line, first, reinterpret_cast<char*>(buffer), count, nullptr);
    std::memset(buffer + n, ' ', count - n);
}

bool EditText::MatchLine(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                         std::uint64_t* start, std::uint64_t* end)
{
    if (utf8_)
        return MatchLineUtf8(line, column, pattern, start, end);
    if (!MatchLine(line, column, pattern, start))
        return false;
    *end = *start + pattern.length;
    return true;
}

bool EditText::MatchLine(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                         std::uint64_t* start)
{
    const std::uint64_t n = pattern.length;
    const std::uint64_t length = LengthOf(line);
    // A window holds the candidates' columns with the column before the
    // first and the one after the last.
    const std::uint64_t span = kSearchWindow - n - 2;
    std::uint8_t window[kSearchWindow];

    auto load = [&](std::uint64_t lo, std::uint64_t hi) {
        std::uint64_t size = hi + n - lo + 2;
        if (lo == 0) {
            window[0] = ' ';
            LoadColumns(line, 0, size - 1, window + 1);
        } else {
            LoadColumns(line, lo - 1, size, window);
        }
    };

    if (!pattern.reverse) {
        if (length < pattern.kept || column > length - pattern.kept)
            return false;
        const std::uint64_t last = length - pattern.kept;
        for (std::uint64_t lo = column; lo <= last;) {
            std::uint64_t hi = std::min(last, lo + span);
            load(lo, hi);
            // Keys of the candidates starting at lo .. hi, in order.
            const std::uint8_t* first = window + 1;
            const std::uint8_t* keys = first + pattern.key;
            const std::size_t count = static_cast<std::size_t>(hi - lo + 1);
            const std::uint8_t* end = keys + count;
            auto next = [&](const std::uint8_t* from, std::uint8_t c) {
                return static_cast<const std::uint8_t*>(
                    std::memchr(from, c, static_cast<std::size_t>(end - from)));
            };
            const std::uint8_t* a = next(keys, pattern.keys[0]);
            const std::uint8_t* b = pattern.key_count > 1 ? next(keys, pattern.keys[1]) : nullptr;
            while (a || b) {
                const bool take_a = a && (!b || a < b);
                const std::uint8_t* p = take_a ? a : b;
                if (pattern.MatchesAt(p - pattern.key)) {
                    *start = lo + static_cast<std::uint64_t>(p - keys);
                    return true;
                }
                if (take_a)
                    a = next(a + 1, pattern.keys[0]);
                else
                    b = next(b + 1, pattern.keys[1]);
            }
            lo = hi + 1;
        }
        return false;
    }

    const std::uint64_t limit = length + (n - pattern.kept);
    const std::uint64_t end_column = std::min(column, limit);
    if (end_column < n)
        return false;
    for (std::uint64_t hi = end_column - n;;) {
        std::uint64_t lo = hi > span ? hi - span : 0;
        load(lo, hi);
        for (std::uint64_t s = hi + 1; s-- > lo;) {
            const std::uint8_t* p = window + 1 + (s - lo);
            if (pattern.IsKey(p[pattern.key]) && pattern.MatchesAt(p)) {
                *start = s;
                return true;
            }
        }
        if (lo == 0)
            return false;
        hi = lo - 1;
    }
}

std::uint64_t EditText::LineStart(std::uint64_t line)
{
    if (line == line_)
        return start_;
    if (line_ != kNoLine && line == line_ + 1)
        return next_;
    return line == 0 ? 0 : index_->LineEnd(line - 1) + 1;
}

// The first offset from `from` on that holds the pattern's key; the text is read in blocks through the read-ahead window.
bool EditText::FindCandidate(std::uint64_t from, const Pattern& pattern, std::uint64_t* offset)
{
    const std::uint64_t total = TotalSize();
    while (from < total) {
        if (progress::IsFailed())
            return false;
        if (from < window_start_ || from >= window_start_ + window_length_)
            FillWindow(from, total);
        const std::uint8_t* begin = Window() + (from - window_start_);
        std::size_t n = static_cast<std::size_t>(window_start_ + window_length_ - from);
        const void* hit = std::memchr(begin, pattern.keys[0], n);
        if (pattern.key_count > 1) {
            std::size_t limit = hit ? static_cast<std::size_t>(
                                          static_cast<const std::uint8_t*>(hit) - begin)
                                    : n;
            if (const void* other = std::memchr(begin, pattern.keys[1], limit))
                hit = other;
        }
        if (hit) {
            *offset = from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                        begin);
            return true;
        }
        from += n;
    }
    return false;
}

bool EditText::SkipToCandidate(std::uint64_t* line, const Pattern& pattern)
{
    if (!pattern.skip_lines)
        return true;
    const std::uint64_t from = LineStart(*line);
    std::uint64_t candidate;
    if (!FindCandidate(from, pattern, &candidate))
        return false;
    // A near candidate is placed by counting the line feeds passed; a far
    // one through the index.
    constexpr std::uint64_t kNear = 4096;
    if (from >= window_start_ && candidate - from <= kNear) {
        const std::uint8_t* base = Window() + (from - window_start_);
        const std::size_t passed = static_cast<std::size_t>(candidate - from);
        // Few lines lie between candidates: a memchr per line feed is
        // quicker than a counting pass.
        *line += CountByte(base, passed, '\n');
        // The candidate's line starts after the last line feed passed.
        std::size_t start = passed;
        while (start > 0 && base[start - 1] != '\n')
            --start;
        start_hint_line_ = *line;
        start_hint_ = from + start;
    } else {
        *line = index_->LineOf(candidate, nullptr);
    }
    return true;
}

bool EditText::Search(Position from, const char* text, std::uint32_t options, Range* match)
{
    Pattern pattern;
    if (!pattern.Make(text, options, utf8_))
        return false;
    std::uint64_t line = from.line.Get();
    std::uint64_t column = from.column.Get();
    const std::uint64_t lines = Lines();
    if (line >= lines) {
        line = lines - 1;
        column = pattern.reverse ? kEndColumn.Get() : LengthOf(line);
    }
    const std::uint64_t total = pattern.reverse ? line + 1 : lines - line;
    ProgressLevel level(total);
    bool found = false;
    for (std::uint64_t i = 0; i < total && !progress::IsFailed(); ++i) {
        if (!pattern.reverse) {
            std::uint64_t next = line + i;
            if (!SkipToCandidate(&next, pattern))
                break;
            i = next - line;
        }
        std::uint64_t l = pattern.reverse ? line - i : line + i;
        std::uint64_t c = i == 0 ? column : (pattern.reverse ? kEndColumn.Get() : 0);
        std::uint64_t s, e;
        if (MatchLine(l, c, pattern, &s, &e)) {
            *match = {{Line{l}, Column{s}}, {Line{l}, Column{e}}};
            found = true;
            break;
        }
        level.SetPosition(i + 1);
    }
    return found;
}

bool EditText::ReplaceAll(Position from, const char* search, const char* replace,
                          std::uint32_t options, Column* start_column, std::uint64_t* count)
{
    std::uint64_t column_after;
    const bool ok = ReplaceFrom(from.line.Get(), from.column.Get(), search, replace, options,
                                &column_after, count);
    *start_column = Column{column_after};
    return ok;
}

// Walks the matches of a Replace All from (line, column) in the pattern's
// direction. At each match, columns [start, end) of its line,
// `on_match(line, start, end, &line, &column)` acts and
// says where the search goes on; it answers kGoOn to go on, and anything
// else ends the walk with that answer. The walk answers kGoOn when it ran
// to the end of the text, kFailed when cancelled.
template <class OnMatch>
EditText::ReplaceStep EditText::ScanMatches(std::uint64_t line, std::uint64_t column,
                                            const Pattern& pattern, OnMatch on_match)
{
    ProgressLevel level(pattern.reverse ? line + 1 : Lines() - line);
    std::uint64_t l = line, c = column;
    for (;;) {
        if (progress::IsFailed())
            return ReplaceStep::kFailed;
        std::uint64_t s, e;
        if (MatchLine(l, c, pattern, &s, &e)) {
            const ReplaceStep step = on_match(l, s, e, &l, &c);
            if (step != ReplaceStep::kGoOn)
                return step;
            continue;
        }
        if (pattern.reverse) {
            if (l == 0)
                return ReplaceStep::kGoOn;
            --l;
            c = kEndColumn.Get();
            level.SetPosition(line - l);
        } else {
            ++l;
            c = 0;
            if (l >= Lines())
                return ReplaceStep::kGoOn;
            if (!SkipToCandidate(&l, pattern)) {
                // The scan for the next line stops when the command is
                // cancelled, as well as at the end of the text.
                return progress::IsFailed() ? ReplaceStep::kFailed : ReplaceStep::kGoOn;
            }
            level.SetPosition(l - line);
        }
    }
}

namespace {

// Moves the start column of a backward Replace All by a replacement of
// `removed` columns by `added` ones on its line, so that it stays at the
// same place in the text.
void KeepStart(std::uint64_t* column, std::uint64_t removed, std::uint64_t added)
{
    if (*column == EditText::kEndColumn.Get())
        return;
    if (added >= removed)
        *column += added - removed;
    else
        *column -= std::min(*column, removed - added);
}

}  // namespace

// Whether the one-pass rewrite gives the text that replacing match after
// match would. It rewrites bytes, so the pattern must match bytes only: no
// spaces (tabs and the room after a line read as spaces) and no control
// bytes; the replacement must leave nothing for the trailing-blank rule to
// take (no control bytes, no blank at its end). With whole words, the edge
// of a replacement is the neighbour of the next match where the old edge
// of the match was, so both must be word characters or neither.
bool EditText::OnePassFits(const Pattern& pattern, const std::uint8_t* replace,
                           std::uint64_t length) const
{
    for (std::uint64_t i = 0; i < pattern.length; ++i)
        if (pattern.text[i] <= ' ')
            return false;
    for (std::uint64_t i = 0; i < length; ++i)
        if (replace[i] < ' ')
            return false;
    if (length > 0 && replace[length - 1] == ' ')
        return false;
    // In UTF-8 a match may hold other bytes than the pattern's (folding
    // beyond ASCII), and columns are characters: an ASCII replacement takes
    // a column per byte, and ASCII edges are word characters alike.
    const auto ascii = [](const std::uint8_t* bytes, std::uint64_t count) {
        return std::all_of(bytes, bytes + count, [](std::uint8_t c) { return c < 0x80; });
    };
    if (utf8_ && (!ascii(replace, length) || (pattern.whole && !ascii(pattern.text, pattern.length))))
        return false;
    if (pattern.whole) {
        const std::uint8_t old_edge = pattern.text[pattern.reverse ? 0 : pattern.length - 1];
        const bool new_word =
            length > 0 && IsWordChar(replace[pattern.reverse ? 0 : length - 1]);
        if (IsWordChar(old_edge) != new_word)
            return false;
    }
    return true;
}

// Replace All as one change: the matches are found on the text as it
// stands (cancelling this leaves the text untouched), then every one is
// rewritten in a single pass with one undo record. kGiveUp when a match
// needs the per-match edits (trailing blanks the edits would strip) or the
// text changed while the search yielded.
EditText::ReplaceStep EditText::ReplaceInOnePass(std::uint64_t line, std::uint64_t column,
                                                 const Pattern& pattern, const Content& content,
                                                 std::uint64_t* new_column, std::uint64_t* count)
{
    ReplacementList list;
    if (!list.Begin(pattern.length, content.bytes, content.length)) {
        progress::ReportLowMemory(TSL_HERE);
        return ReplaceStep::kFailed;
    }
    // Backward, the matches come last first: their offsets are kept and
    // listed in order afterwards.
    GrowBuffer backward;
    const std::uint64_t changes = changes_;
    std::uint64_t found = 0;
    std::uint64_t last_offset = 0;  // of the match found before
    std::uint64_t start_column = *new_column;
    std::uint8_t old[kMaxPattern];
    const std::uint64_t n = pattern.length;
    const ReplaceStep step = ScanMatches(
        line, column, pattern,
        [&](std::uint64_t l, std::uint64_t s, std::uint64_t e, std::uint64_t* next_line,
            std::uint64_t* next_column) {
            if (!LoadLine(l, false))
                return ReplaceStep::kGiveUp;
            const Span span = MapColumn(s);
            const std::uint64_t offset = span.offset;
            if (span.width > 0 || offset + n > start_ + length_ ||
                (utf8_ && MapColumn(e).offset != offset + n))
                return ReplaceStep::kGiveUp;
            // Trailing blanks, and blanks or a carriage return that the
            // deletion of a match at the end would leave there, make the
            // edits strip, fill or join the line end.
            if (strip_ && layout_.TrailingBytes() > 0)
                return ReplaceStep::kGiveUp;
            // Without a replacement a match may come to the end by the
            // deletion of the ones after it, and touching matches leave
            // what lies before the first: then any match after a blank
            // counts, and touching matches are left to the edits.
            const bool deleting = content.length == 0;
            if ((deleting || e >= ContentEnd()) && offset > start_) {
                const std::uint8_t before = undo_->ByteAt(offset - 1);
                if (before == ' ' || before == kTab || before == kCarriageReturn)
                    return ReplaceStep::kGiveUp;
            }
            if (deleting && found > 0 &&
                (pattern.reverse ? offset + n == last_offset : offset == last_offset + n))
                return ReplaceStep::kGiveUp;
            last_offset = offset;
            bool added;
            if (pattern.reverse) {
                added = backward.Append(&offset, sizeof offset);
                if (l == line)
                    KeepStart(&start_column, e - s, content.length);
            } else {
                if (offset >= window_start_ && offset + n <= window_start_ + window_length_)
                    std::memcpy(old, Window() + (offset - window_start_), n);
                else
                    undo_->Read(offset, old, n);
                added = list.Add(offset, old);
            }
            if (!added) {
                progress::ReportLowMemory(TSL_HERE);
                return ReplaceStep::kFailed;
            }
            ++found;
            *next_line = l;
            *next_column = pattern.reverse ? s : e;
            return ReplaceStep::kGoOn;
        });
    if (step != ReplaceStep::kGoOn)
        return step;
    if (changes_ != changes)
        return ReplaceStep::kGiveUp;
    if (pattern.reverse) {
        const std::uint64_t* offsets = reinterpret_cast<const std::uint64_t*>(backward.Data());
        for (std::uint64_t i = found; i-- > 0;) {
            undo_->Read(offsets[i], old, n);
            if (!list.Add(offsets[i], old)) {
                progress::ReportLowMemory(TSL_HERE);
                return ReplaceStep::kFailed;
            }
        }
    }
    if (!undo_->ReplacePlaces(list))
        return ReplaceStep::kFailed;
    *count = found;
    *new_column = start_column;
    return ReplaceStep::kGoOn;
}

bool EditText::ReplaceFrom(std::uint64_t line, std::uint64_t column, const char* search,
                           const char* replace, std::uint32_t options,
                           std::uint64_t* new_column, std::uint64_t* count)
{
    *new_column = column;
    *count = 0;
    Pattern pattern;
    if (!pattern.Make(search, options, utf8_))
        return true;
    Content content;
    content.bytes = reinterpret_cast<const std::uint8_t*>(replace ? replace : "");
    content.length = replace ? std::strlen(replace) : 0;

    std::uint64_t lines = Lines();
    if (line >= lines) {
        line = lines - 1;
        column = pattern.reverse ? kEndColumn.Get() : LengthOf(line);
        *new_column = column;
    }
    if (one_pass_replace_ && OnePassFits(pattern, content.bytes, content.length)) {
        const ReplaceStep step =
            ReplaceInOnePass(line, column, pattern, content, new_column, count);
        if (step != ReplaceStep::kGiveUp)
            return step == ReplaceStep::kGoOn;
    }
    return ReplaceEachMatch(line, column, pattern, content, new_column, count);
}

// Replace All match after match, each a deletion and an insertion through
// the column edits.
bool EditText::ReplaceEachMatch(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                                const Content& content, std::uint64_t* new_column,
                                std::uint64_t* count)
{
    const std::uint64_t mark = undo_->Mark();
    const std::uint64_t start_column = *new_column;
    const ReplaceStep step = ScanMatches(
        line, column, pattern,
        [&](std::uint64_t l, std::uint64_t s, std::uint64_t e, std::uint64_t* next_line,
            std::uint64_t* next_column) {
            std::uint64_t end_line, end_column;
            if (!Atomic([&] {
                    return DeleteBetween(l, s, l, e) &&
                           InsertAt(l, s, content, false, &end_line, &end_column);
                }))
                return ReplaceStep::kFailed;
            ++*count;
            if (pattern.reverse) {
                if (l == line)
                    KeepStart(new_column, e - s, utf8_ ? end_column - s : content.length);
                *next_column = s;
            } else {
                *next_line = end_line;
                *next_column = end_column;
            }
            return ReplaceStep::kGoOn;
        });
    if (step == ReplaceStep::kGoOn)
        return true;
    // A cancel or a failed change takes back the replacements made so far.
    if (*count > 0 && undo_->RollBack(mark)) {
        *count = 0;
        *new_column = start_column;
    }
    return false;
}

}  // namespace tsl

namespace tsl {

// A UTF-8 line is matched on its display bytes: the text's own bytes with
// tab columns as spaces and spaces after the line for the pattern's
// trailing spaces. `cells` marks where units start (their columns, 0 inside
// a unit), and matches start and end only there.
bool EditText::MatchLineUtf8(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                             std::uint64_t* start, std::uint64_t* end)
{
    const std::uint64_t n = pattern.length;
    const std::uint64_t length = LengthOf(line);
    if (!LoadLine(line, false))
        return false;
    const std::uint64_t limit = length + (n - pattern.kept);
    const std::uint64_t shown_end = std::min(length, ContentEnd());
    GrowBuffer shown, cells;
    auto put = [&](const std::uint8_t* bytes, std::size_t count, std::uint8_t first_cells) {
        if (!shown.Append(bytes, count) || !cells.ReserveMore(count)) {
            progress::ReportLowMemory(TSL_HERE);
            return false;
        }
        std::uint8_t* c = cells.Data() + cells.Size();
        std::memset(c, 0, count);
        c[0] = first_cells;
        cells.SetSize(cells.Size() + count);
        return true;
    };
    LineLayout::UnitWalk walk(layout_, *this, 0);
    LineLayout::Unit unit;
    const std::uint8_t space = ' ';
    while (walk.Next(&unit) && unit.column < shown_end) {
        if (unit.tab) {
            for (std::uint32_t i = 0; i < unit.cells; ++i)
                if (!put(&space, 1, 1))
                    return false;
            continue;
        }
        std::uint8_t bytes[unicode::kMaxUnitBytes];
        ReadLine(unit.index, bytes, unit.bytes);
        if (!put(bytes, unit.bytes, static_cast<std::uint8_t>(unit.cells)))
            return false;
    }
    std::uint64_t columns = shown_end;
    for (; columns < limit; ++columns)
        if (!put(&space, 1, 1))
            return false;
    const std::uint8_t* d = shown.Data();
    const std::uint8_t* c = cells.Data();
    const std::size_t size = shown.Size();
    GrowBuffer folded;
    if (pattern.fold) {
        if (!folded.Append(d, size)) {
            progress::ReportLowMemory(TSL_HERE);
            return false;
        }
        unicode::FoldBytes(folded.Data(), size);
    }
    const std::uint8_t* compared = pattern.fold ? folded.Data() : d;
    auto word_at = [&](std::size_t at) {
        const unicode::Unit u = unicode::DecodeUnit(d + at, size - at);
        return unicode::IsWordUnit(u);
    };
    const std::uint64_t bound = pattern.reverse ? std::min(column, limit) : limit;
    bool found = false;
    std::uint64_t col = 0;
    std::size_t previous = size;  // start of the unit before the candidate
    for (std::size_t at = 0; at + n <= size; ++at) {
        if (c[at] == 0)
            continue;
        const std::uint64_t here = col;
        col += c[at];
        const std::size_t before = previous;
        previous = at;
        if ((!pattern.reverse && here < column) || here > bound)
            continue;
        const std::size_t after = at + n;
        if ((after < size && c[after] == 0) || std::memcmp(compared + at, pattern.text, n) != 0)
            continue;
        std::uint64_t end_column = here;
        for (std::size_t i = at; i < after; ++i)
            end_column += c[i];
        if (end_column > bound)
            continue;
        if (pattern.whole && ((before < size && word_at(before)) || (after < size && word_at(after))))
            continue;
        *start = here;
        *end = end_column;
        found = true;
        if (!pattern.reverse)
            return true;
    }
    return found;
}

}  // namespace tsl
