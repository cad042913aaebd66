// The installer's name validator and escaping rules.
#include "setup/setup_names.h"

#include <cstdio>
#include <cstring>

#include "config/config_store.h"
#include "foundation/file_system.h"

namespace tsl::setup {

namespace {

// Checks names taken from outside and turns text into forms that fit a desktop entry, a shell
// script, an XML file or a file name. CheckName reports the first problem it meets, and
// IsCleanAbsolutePath reuses it for whole paths. The four escaping functions append to an already
// terminated buffer byte by byte through Put, and on failure cut it back to its earlier length, so
// a caller never sees half an argument. MakeVisible, MakeIdPart, UniquePathName and Concat write
// their output from the start instead.
bool EndsWith(const char* text, std::size_t length, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    return length >= n && std::memcmp(text + length - n, suffix, n) == 0;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Appends one byte, keeping the buffer terminated; false when it is full.
bool Put(char* output, std::size_t size, std::size_t* length, char c)
{
    // One byte stays reserved for the NUL, so a buffer of size 4 takes three characters.
    if (*length + 1 >= size)
        return false;
    output[(*length)++] = c;
    output[*length] = '\0';
    return true;
}

}  // namespace

NameProblem CheckName(const char* name, NameKind kind)
{
    if (!name || !name[0])
        return NameProblem::kEmpty;
    std::size_t length = std::strlen(name);
    if (length >= kPathSize)
        return NameProblem::kTooLong;
    // Tested before the separator check, so "/x" is reported as absolute even where a single name
    // is wanted.
    if (name[0] == '/')
        return NameProblem::kAbsolute;
    for (std::size_t i = 0; i < length; ++i) {
        if (IsControl(static_cast<unsigned char>(name[i])))
            return NameProblem::kControl;
        if (name[i] == '/' && kind == NameKind::kSingleName)
            return NameProblem::kSeparator;
    }
    std::size_t start = 0;
    // "<=" gives a trailing slash its empty last part: in "a/" the second round starts at 2, equal
    // to the length, and ends there as kEmptyPart. Without a trailing slash `start` ends up one
    // past the length.
    while (start <= length) {
        std::size_t end = start;
        while (end < length && name[end] != '/')
            ++end;
        if (end == start)
            return NameProblem::kEmptyPart;
        // Refuses "..." as well as "." and "..", while ".cfg" passes because one character is not
        // a dot.
        bool dots = true;
        for (std::size_t i = start; i < end; ++i)
            dots = dots && name[i] == '.';
        if (dots)
            return NameProblem::kDotsPart;
        // Tested for each part, so a folder in the middle of the path may not carry a staging
        // suffix either.
        if (EndsWith(name + start, end - start, kNewSuffix) || EndsWith(name + start, end - start, kOldSuffix))
            return NameProblem::kStagingSuffix;
        start = end + 1;
    }
    return NameProblem::kNone;
}

bool IsCleanAbsolutePath(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    if (path[1] == '\0')
        return true;
    // Skipping the first slash makes the rest a relative name. "//x" then still begins with a
    // slash and is refused, as is a trailing slash.
    return IsValidName(path + 1, NameKind::kRelativePath);
}

void MakeVisible(const char* text, char* output, std::size_t size)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t n = 0;
    for (const char* p = text; *p && n + 1 < size; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        if ((c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t') {
            output[n++] = *p;
            continue;
        }
        // An escape is written whole or not at all, so a cut never leaves half of one. Byte 0x1B,
        // for example, becomes "\x1B" from the digits 1 and 11.
        if (n + 5 >= size)
            break;
        output[n++] = '\\';
        output[n++] = 'x';
        output[n++] = kHex[c >> 4];
        output[n++] = kHex[c & 15];
    }
    if (size > 0)
        output[n] = '\0';
}

bool IsUtf8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int more;
        std::uint32_t value;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the number of bytes to follow and the top bits of the value. For
            // E2 82 AC it starts at 2, grows to 0x82 and ends as 0x20AC.
            more = 1;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // The terminating NUL fails this test too, so a sequence cut off at the end of the
            // text is refused before anything behind it is read.
            if ((*p & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (*p & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // `more` picks the smallest value that needs that many bytes: C0 80 decodes to 0, below
        // 0x80, and is refused. Entry 0 only fills the place of the one-byte case.
        if (value < kSmallest[more] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

bool AppendExecArgument(char* output, std::size_t size, const char* argument)
{
    if (!argument || !IsUtf8(argument))
        return false;
    std::size_t length = std::strlen(output);
    // The old length is kept so that a failure can drop the opening quote and whatever followed
    // it.
    std::size_t keep = length;
    bool ok = Put(output, size, &length, '"');
    for (const char* p = argument; ok && *p; ++p) {
        char c = *p;
        if (IsControl(static_cast<unsigned char>(c))) {
            ok = false;
        } else if (c == '"' || c == '`' || c == '$') {
            // The quoting level's backslash, doubled by the string level.
            ok = Put(output, size, &length, '\\') && Put(output, size, &length, '\\') &&
                 Put(output, size, &length, c);
        } else if (c == '\\') {
            // "\\" at the quoting level, each backslash doubled again.
            for (int i = 0; ok && i < 4; ++i)
                ok = Put(output, size, &length, '\\');
        } else if (c == '%') {
            // A single percent sign would start a field code such as "%F" in an Exec line.
            ok = Put(output, size, &length, '%') && Put(output, size, &length, '%');
        } else {
            ok = Put(output, size, &length, c);
        }
    }
    ok = ok && Put(output, size, &length, '"');
    if (!ok)
        output[keep] = '\0';
    return ok;
}

bool AppendDesktopString(char* output, std::size_t size, const char* text)
{
    if (!text || !IsUtf8(text))
        return false;
    std::size_t length = std::strlen(output);
    std::size_t keep = length;
    bool ok = true;
    for (const char* p = text; ok && *p; ++p) {
        // A line feed would end the value and let the rest of the text pass as further keys of the
        // entry.
        if (IsControl(static_cast<unsigned char>(*p)))
            ok = false;
        else if (*p == '\\')
            ok = Put(output, size, &length, '\\') && Put(output, size, &length, '\\');
        else
            ok = Put(output, size, &length, *p);
    }
    if (!ok)
        output[keep] = '\0';
    return ok;
}

bool AppendShellQuoted(char* output, std::size_t size, const char* text)
{
    if (!text)
        return false;
    std::size_t length = std::strlen(output);
    std::size_t keep = length;
    bool ok = Put(output, size, &length, '\'');
    for (const char* p = text; ok && *p; ++p) {
        // Nothing can be escaped inside sh single quotes, so the string is closed, an escaped
        // quote written and the string opened again: it's becomes 'it'\''s'.
        if (*p == '\'')
            ok = Put(output, size, &length, '\'') && Put(output, size, &length, '\\') &&
                 Put(output, size, &length, '\'') && Put(output, size, &length, '\'');
        else
            ok = Put(output, size, &length, *p);
    }
    ok = ok && Put(output, size, &length, '\'');
    if (!ok)
        output[keep] = '\0';
    return ok;
}

bool AppendXmlText(char* output, std::size_t size, const char* text)
{
    if (!text || !IsUtf8(text))
        return false;
    std::size_t length = std::strlen(output);
    std::size_t keep = length;
    bool ok = true;
    for (const char* p = text; ok && *p; ++p) {
        const char* entity = nullptr;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: break;
        }
        // Control bytes are refused, line feeds included, which keeps the marker comment of a menu
        // file on one line.
        if (IsControl(static_cast<unsigned char>(*p)))
            ok = false;
        else if (entity)
            for (const char* e = entity; ok && *e; ++e)
                ok = Put(output, size, &length, *e);
        else
            ok = Put(output, size, &length, *p);
    }
    if (!ok)
        output[keep] = '\0';
    return ok;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different texts can give
// the same part: "a b" and "a_b" both end as "a_b".
bool MakeIdPart(const char* text, char* output, std::size_t size)
{
    if (!text || !text[0] || size == 0)
        return false;
    std::size_t length = 0;
    output[0] = '\0';
    for (const char* p = text; *p; ++p) {
        char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
        if (!Put(output, size, &length, keep ? c : '_'))
            return false;
    }
    return true;
}

bool UniquePathName(const char* path, char* output, std::size_t size)
{
    // 13 bytes are the least that hold the 11-character prefix, one character of the path and the
    // NUL.
    if (!path || size < 13)
        return false;
    std::size_t length = std::strlen(path);
    // The checksum covers the whole path before cutting and replacing, so it can still tell apart
    // paths whose visible ends come out alike.
    std::uint32_t crc = Crc32(path, length);
    std::size_t room = size - 12;  // "0x" + 8 digits + "_" + NUL
    // With size 60 the room is 48, so a path of 100 characters is shown from offset 52 on.
    const char* tail = length > room ? path + (length - room) : path;
    int n = std::snprintf(output, size, "0x%08X_", static_cast<unsigned>(crc));
    if (n != 11)
        return false;
    std::size_t at = 11;
    for (const char* p = tail; *p && at + 1 < size; ++p)
        output[at++] = (*p == ' ' || *p == '/' || *p == ':' || *p == '\\') ? '_' : *p;
    output[at] = '\0';
    return true;
}

}  // namespace tsl::setup

namespace tsl::setup {

bool Concat(char* output, std::size_t size, const char* a, const char* b, const char* c)
{
    std::size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    // Lengths are added up before anything is written. A result that does not fit empties the
    // buffer, which also loses `a` when it is the buffer itself.
    if (size == 0 || la + lb + lc >= size) {
        if (size)
            output[0] = '\0';
        return false;
    }
    // memmove allows `a` to be `output`, to extend a text in place; `b` and `c` are copied with
    // memcpy and must not overlap it.
    std::memmove(output, a, la);
    std::memcpy(output + la, b, lb);
    std::memcpy(output + la + lb, c, lc + 1);
    return true;
}

}  // namespace tsl::setup
