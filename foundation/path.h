// Path operations (split, normalise, join, make absolute, home directory)
// and the two wildcard matchers. "/" is the only separator ("\" is an
// ordinary character); a path is rooted when it begins with "/". Every
// operation is bounded by the output size and by kPathSize, fails rather than
// overrun, leaves the output alone on failure, and may write over its input.
#pragma once

#include <cstddef>

namespace tsl {

struct PathParts {
    std::size_t root_length;  // always 0 on POSIX (no drive or network prefix)
    bool rooted;  // begins with "/"
    std::size_t directory_end;  // just after the last "/"
    // The last "." of the name when the extension with its dot has at most 5
    // characters and the dot does not begin the name; else the path's length.
    std::size_t extension_start;
};

// Fails for a null path or one of kPathSize characters or more.
[[nodiscard]] bool SplitPath(const char* path, PathParts* parts);
// Drops empty and "." components; a component of n dots (n >= 2) goes up
// n - 1 levels. Levels above the root are dropped; levels above a relative
// path stay as one prefix of (levels + 1) dots ("a/../../b" gives "../b").
// Fails when the path's length is not below `size` (or kPathSize).
[[nodiscard]] bool NormalisePath(const char* path, char* output, std::size_t size);
// The directory, "/" unless it is empty or ends with one, then the name with
// one leading "/" skipped when the directory is not empty.
[[nodiscard]] bool JoinPath(const char* directory, const char* name, char* output, std::size_t size);
// How a component of three or more dots reads: as levels up (the designed
// reading), or as the ordinary name it is on disk. Names the user gives for
// files on disk use kNames; "." and ".." are steps either way.
enum class DotRuns { kLevels, kNames };
// A rooted path is only normalised; any other is joined to `base` (null or
// empty: the current directory; a relative base is first made absolute) and
// normalised. Only the result has to fit.
[[nodiscard]] bool MakeAbsolutePath(const char* base, const char* path, char* output, std::size_t size,
                                    DotRuns dots = DotRuns::kLevels);
// HOME, normalised; fails when it is unset or empty.
[[nodiscard]] bool HomeDirectory(char* output, std::size_t size);

// "*" matches any run, "?" one character; both sides may hold wildcards, so
// the answer is whether the two can name the same string. Names on disk are
// compared exactly (letter case counts).
bool MatchName(const char* pattern, const char* name);
// As MatchName, but "*" and "?" do not match "/", and "**/" matches any
// number of whole directory levels, none included. A "**" that ends the
// pattern after a "/" (or alone) matches everything below, so "dir/**"
// answers whether anything under dir can match. A "**" inside a name is an
// ordinary star. There is no limit on the number of stars.
bool MatchPath(const char* pattern, const char* path);

}  // namespace tsl
