// Finding the next wrapped line of a static text.
#include "console/text_wrap.h"

namespace tsl {

bool NextWrappedLine(const char* text, std::size_t length, std::int32_t width, std::size_t at,
                     WrappedLine* line, std::size_t* next)
{
    if (width < 1 || at >= length)
        return false;
    const std::size_t w = static_cast<std::size_t>(width);
    // A newline just past the width still ends the line there.
    const std::size_t limit = length - at < w + 1 ? length - at : w + 1;
    for (std::size_t i = 0; i < limit; ++i) {
        if (text[at + i] == '\n') {
            *line = {at, i};
            *next = at + i + 1;
            return true;
        }
    }
    if (length - at <= w) {
        *line = {at, length - at};
        *next = length;
        return true;
    }
    // The line is full: break after the last space that fits (a space just
    // past the width fits, since it is skipped), else cut the word.
    std::size_t end = at + w;
    std::size_t space = end + 1;
    for (std::size_t i = end + 1; i-- > at;) {
        if (text[i] == ' ') {
            space = i;
            break;
        }
    }
    std::size_t after = end;
    if (space <= end) {
        end = space;
        after = space;
    }
    std::size_t shown = end;
    while (shown > at && text[shown - 1] == ' ')
        --shown;
    *line = {at, shown - at};
    while (after < length && text[after] == ' ')
        ++after;
    if (after < length && text[after] == '\n')
        ++after;
    *next = after;
    return true;
}

std::size_t CountWrappedLines(const char* text, std::size_t length, std::int32_t width)
{
    return WrapText(text, length, width, [](const WrappedLine&) { return true; });
}

}  // namespace tsl
