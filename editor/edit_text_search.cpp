// Search and replace on the edit text: matching on the display text of each
// line (tabs read as spaces) in overlapping windows of columns, forward or
// backward, with the ignore-case and whole-word options.
#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"

namespace tsl {

namespace {

std::uint8_t Fold(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

struct EditText::Pattern {
    std::uint8_t text[kMaxPattern];  // folded with kIgnoreCase
    std::uint64_t length = 0;
    // Length without trailing spaces, at least 1: the rest may lie in the
    // virtual space after a line.
    std::uint64_t kept = 0;
    bool fold = false;
    bool whole = false;
    bool reverse = false;

    bool Make(const char* pattern, std::uint32_t options)
    {
        length = pattern ? std::strlen(pattern) : 0;
        if (length == 0 || length > kMaxPattern)
            return false;
        fold = (options & kIgnoreCase) != 0;
        whole = (options & kWholeWords) != 0;
        reverse = (options & kReverse) != 0;
        for (std::uint64_t i = 0; i < length; ++i) {
            auto c = static_cast<std::uint8_t>(pattern[i]);
            text[i] = fold ? Fold(c) : c;
        }
        kept = length;
        while (kept > 0 && text[kept - 1] == ' ')
            --kept;
        kept = std::max<std::uint64_t>(kept, 1);
        return true;
    }

    // `at` points at the candidate within a window that holds the column
    // before it and the one after the candidate.
    bool MatchesAt(const std::uint8_t* at) const
    {
        if (std::memcmp(at, text, length) != 0)
            return false;
        return !whole || (!IsWordChar(at[-1]) && !IsWordChar(at[length]));
    }
};

// Display characters of columns [first, first + count), padded with spaces
// past the end of the line.
void EditText::LoadColumns(std::uint64_t line, std::uint64_t first, std::uint64_t count,
                           std::uint8_t* buffer)
{
    std::uint64_t n = DisplayText(line, first, reinterpret_cast<char*>(buffer), count, nullptr);
    std::memset(buffer + n, ' ', count - n);
}

bool EditText::MatchLine(std::uint64_t line, std::uint64_t column, const Pattern& pattern,
                         std::uint64_t* start)
{
    const std::uint64_t n = pattern.length;
    const std::uint64_t length = LineLength(line);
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
        if (pattern.fold)
            for (std::uint64_t i = 0; i < size; ++i)
                window[i] = Fold(window[i]);
    };

    if (!pattern.reverse) {
        if (length < pattern.kept || column > length - pattern.kept)
            return false;
        const std::uint64_t last = length - pattern.kept;
        for (std::uint64_t lo = column; lo <= last;) {
            std::uint64_t hi = std::min(last, lo + span);
            load(lo, hi);
            const std::uint8_t* first = window + 1;
            const std::uint8_t* end = first + (hi - lo + 1);
            for (const std::uint8_t* p = first;
                 (p = static_cast<const std::uint8_t*>(std::memchr(
                      p, pattern.text[0], static_cast<std::size_t>(end - p)))) != nullptr;
                 ++p) {
                if (pattern.MatchesAt(p)) {
                    *start = lo + static_cast<std::uint64_t>(p - first);
                    return true;
                }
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
            if (*p == pattern.text[0] && pattern.MatchesAt(p)) {
                *start = s;
                return true;
            }
        }
        if (lo == 0)
            return false;
        hi = lo - 1;
    }
}

bool EditText::Search(std::uint64_t line, std::uint64_t column, const char* text,
                      std::uint32_t options, std::uint64_t* found_line,
                      std::uint64_t* start_column, std::uint64_t* end_column)
{
    Pattern pattern;
    if (!pattern.Make(text, options))
        return false;
    const std::uint64_t lines = LineCount();
    if (line >= lines) {
        line = lines - 1;
        column = pattern.reverse ? kEndColumn : LineLength(line);
    }
    const std::uint64_t total = pattern.reverse ? line + 1 : lines - line;
    int level = progress::PushLevel(total);
    bool found = false;
    for (std::uint64_t i = 0; i < total && !progress::IsFailed(); ++i) {
        std::uint64_t l = pattern.reverse ? line - i : line + i;
        std::uint64_t c = i == 0 ? column : (pattern.reverse ? kEndColumn : 0);
        std::uint64_t s;
        if (MatchLine(l, c, pattern, &s)) {
            *found_line = l;
            *start_column = s;
            *end_column = s + pattern.length;
            found = true;
            break;
        }
        progress::SetLevelPosition(level, i + 1);
    }
    progress::PopLevel(level);
    return found;
}

bool EditText::ReplaceAll(std::uint64_t line, std::uint64_t column, const char* search,
                          const char* replace, std::uint32_t options,
                          std::uint64_t* new_column, std::uint64_t* count)
{
    *new_column = column;
    *count = 0;
    Pattern pattern;
    if (!pattern.Make(search, options))
        return true;
    Content content;
    content.bytes = reinterpret_cast<const std::uint8_t*>(replace ? replace : "");
    content.length = replace ? std::strlen(replace) : 0;

    std::uint64_t lines = LineCount();
    if (line >= lines) {
        line = lines - 1;
        column = pattern.reverse ? kEndColumn : LineLength(line);
        *new_column = column;
    }
    int level = progress::PushLevel(pattern.reverse ? line + 1 : lines - line);
    bool ok = true;
    std::uint64_t l = line, c = column;
    for (;;) {
        if (progress::IsFailed()) {
            ok = false;
            break;
        }
        std::uint64_t s;
        if (MatchLine(l, c, pattern, &s)) {
            std::uint64_t end_line, end_column;
            if (!DeleteColumns(l, s, s + pattern.length) ||
                !InsertAt(l, s, content, false, &end_line, &end_column)) {
                ok = false;
                break;
            }
            ++*count;
            if (pattern.reverse) {
                // The start stays at the same place in the text.
                if (l == line && *new_column != kEndColumn) {
                    if (content.length >= pattern.length)
                        *new_column += content.length - pattern.length;
                    else
                        *new_column -= std::min(*new_column, pattern.length - content.length);
                }
                c = s;
            } else {
                l = end_line;
                c = end_column;
            }
            continue;
        }
        if (pattern.reverse) {
            if (l == 0)
                break;
            --l;
            c = kEndColumn;
            progress::SetLevelPosition(level, line - l);
        } else {
            ++l;
            c = 0;
            if (l >= LineCount())
                break;
            progress::SetLevelPosition(level, l - line);
        }
    }
    progress::PopLevel(level);
    return ok;
}

}  // namespace tsl
