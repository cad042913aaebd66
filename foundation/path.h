// Path operations (split, normalise, join, make absolute, home directory)
// and the two wildcard matchers. "/" is the only separator; a path is rooted
// when it begins with "/". Every operation is bounded by the output size and
// by kPathSize, and fails rather than overrun.
#pragma once

#include <cstddef>

namespace tsl {

struct PathParts {
    std::size_t root_length;  // always 0 on POSIX (no drive or network prefix)
    bool rooted;  // begins with "/"
    std::size_t directory_end;  // just after the last "/"
    std::size_t extension_start;  // the last "." of the name, or the path's length
};

bool SplitPath(const char* path, PathParts* parts);
bool NormalisePath(const char* path, char* output, std::size_t size);
bool JoinPath(const char* directory, const char* name, char* output, std::size_t size);
// `base` may be null for the current directory.
bool MakeAbsolutePath(const char* base, const char* path, char* output, std::size_t size);
bool HomeDirectory(char* output, std::size_t size);

// "*" matches any run, "?" one character; both sides may hold wildcards, so
// the answer is whether the two can name the same string. Names on disk are
// compared exactly (letter case counts).
bool MatchName(const char* pattern, const char* name);
// As MatchName, but "*" and "?" do not match "/", and "**/" matches any
// number of whole directory levels, none included.
bool MatchPath(const char* pattern, const char* path);

}  // namespace tsl
