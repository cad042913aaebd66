// Decoding dropped file URIs.
#include "windowed/dropped_files.h"

#include <cstring>

namespace tsl {
namespace {

// Turns one line of a URI list into a local path: the scheme and an empty or "localhost" authority
// are stripped, then the rest is percent-decoded byte by byte into the caller's buffer. On a
// refusal a buffer of nonzero size holds an empty string, not part of a name.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWith(const char* text, std::size_t length, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

}  // namespace

DroppedName DecodeDroppedName(const char* line, std::size_t length, char* path, std::size_t size)
{
    if (size)
        path[0] = '\0';
    if (length == 0 || line[0] == '#' || !StartsWith(line, length, "file:"))
        return DroppedName::kSkipped;
    const char* p = line + 5;
    const char* end = line + length;
    if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
        // An authority: only this machine's.
        p += 2;
        const char* slash = p;
        while (slash < end && *slash != '/')
            ++slash;
        const std::size_t host = static_cast<std::size_t>(slash - p);
        if (host != 0 && !(host == 9 && std::memcmp(p, "localhost", 9) == 0))
            return DroppedName::kSkipped;
        p = slash;
    }
    if (p == end || *p != '/')
        return DroppedName::kSkipped;
    std::size_t used = 0;
    for (; p < end; ++p) {
        char c = *p;
        // Tested before decoding, so an escaped "%23" still puts a "#" into the name.
        if (c == '?' || c == '#')
            break;  // a query or fragment is no part of a file name
        // Both digits must lie within the line: "%41" becomes "A", while a "%" without two hex
        // digits is copied as it stands.
        if (c == '%' && end - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            c = static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
            p += 2;
        }
        if (c == '\0') {
            if (size)
                path[0] = '\0';
            return DroppedName::kSkipped;  // no file name holds a NUL
        }
        // One byte is kept for the terminator, so a size of 5 takes 4 bytes and a size of 0 is
        // refused before any write.
        if (used + 1 >= size) {
            if (size)
                path[0] = '\0';
            return DroppedName::kTooLong;
        }
        path[used++] = c;
    }
    path[used] = '\0';
    return DroppedName::kPath;
}

}  // namespace tsl
