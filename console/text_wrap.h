// Word wrapping of static text: a line ends at a newline, at the end of the
// text, or after the last space that fits the width; a word longer than the
// width is cut at the width; the spaces and one newline at a break are
// skipped. A width below 1 gives no lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

struct WrappedLine {
    std::size_t start;  // offset of the line's first character in the text
    std::size_t length;  // characters shown (trailing spaces of a broken line left out)
};

// Visits the wrapped lines of `text` (`length` characters) in order; the
// visitor returns false to stop early. Returns the number of lines visited.
template <class Visitor>
std::size_t WrapText(const char* text, std::size_t length, std::int32_t width, Visitor&& visit);

// The number of wrapped lines.
std::size_t CountWrappedLines(const char* text, std::size_t length, std::int32_t width);

// The next line from `at`, and where the line after it begins. False at the end.
bool NextWrappedLine(const char* text, std::size_t length, std::int32_t width, std::size_t at,
                     WrappedLine* line, std::size_t* next);

template <class Visitor>
std::size_t WrapText(const char* text, std::size_t length, std::int32_t width, Visitor&& visit)
{
    std::size_t count = 0;
    std::size_t at = 0;
    WrappedLine line;
    while (NextWrappedLine(text, length, width, at, &line, &at)) {
        ++count;
        if (!visit(line))
            break;
    }
    return count;
}

}  // namespace tsl
