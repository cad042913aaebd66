// Path operations and the wildcard matchers.
//
// Every operation works in a scratch buffer and copies the result out only
// when it fits, so the output may alias an input and is left alone on
// failure.
//
// The matchers compile each argument into a small automaton (one state per
// pattern element) and search the product of the two for a common string.
// That answers "can these two name the same string" exactly, in time bounded
// by the product of the lengths, whatever the number of stars.
#include "foundation/path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/file_system.h"
#include "foundation/heap.h"

namespace tsl {

namespace {

// Patterns and names up to this length are matched without the heap.
constexpr std::size_t kInlineLength = 300;

// Output limit: the caller's size, never more than a path buffer.
std::size_t Limit(std::size_t size) { return size < kPathSize ? size : kPathSize; }

bool AllDots(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != '.')
            return false;
    return length > 0;
}

bool CopyOut(const char* text, std::size_t length, char* output, std::size_t size)
{
    if (length >= Limit(size))
        return false;
    std::memmove(output, text, length);
    output[length] = '\0';
    return true;
}

// Normalises path[0, length) into output. The scratch holds at most the
// input's length: dropping and going up only shorten it, and the dot prefix
// of a relative path is never longer than the levels that produced it.
bool Normalise(const char* path, std::size_t length, char* output, std::size_t size, DotRuns dots)
{
    // Inputs are a path, or a base directory joined with a path.
    char scratch[2 * kPathSize + 2];
    if (length >= sizeof scratch)
        return false;
    const bool rooted = length > 0 && path[0] == '/';
    std::size_t written = 0;
    // Levels that could not be removed from a relative path; they always come
    // before every component written, since they arise only when none is left.
    std::size_t up = 0;

    std::size_t i = 0;
    while (i < length) {
        while (i < length && path[i] == '/')
            ++i;
        std::size_t start = i;
        while (i < length && path[i] != '/')
            ++i;
        std::size_t n = i - start;
        if (n == 0 || (n == 1 && path[start] == '.'))
            continue;
        if (AllDots(path + start, n) && (n == 2 || dots == DotRuns::kLevels)) {
            std::size_t levels = n - 1;
            while (levels > 0 && written > 0) {
                while (written > 0 && scratch[written - 1] != '/')
                    --written;
                if (written > 0)
                    --written;  // the separator before the removed component
                --levels;
            }
            if (!rooted)
                up += levels;
            continue;
        }
        if (written > 0)
            scratch[written++] = '/';
        std::memcpy(scratch + written, path + start, n);
        written += n;
    }

    char result[kPathSize];
    std::size_t used = 0;
    const std::size_t limit = Limit(size);
    auto put = [&](char c) {
        if (used + 1 >= limit)
            return false;
        result[used++] = c;
        return true;
    };
    if (rooted && !put('/'))
        return false;
    if (up > 0) {
        for (std::size_t k = 0; k < up + 1; ++k)
            if (!put('.'))
                return false;
        if (written > 0 && !put('/'))
            return false;
    }
    for (std::size_t k = 0; k < written; ++k)
        if (!put(scratch[k]))
            return false;
    return CopyOut(result, used, output, size);
}

// --- Matchers -------------------------------------------------------------

enum class CharClass : std::uint8_t { kNone, kLiteral, kNotSlash, kAny };

struct Edge {
    CharClass cls = CharClass::kNone;
    char literal = 0;
    std::uint32_t to = 0;
};

struct State {
    Edge edges[2];
    std::uint32_t epsilon = UINT32_MAX;  // none
};

bool Compatible(const Edge& a, const Edge& b)
{
    if (a.cls == CharClass::kLiteral && b.cls == CharClass::kLiteral)
        return a.literal == b.literal;
    if (a.cls == CharClass::kLiteral && b.cls == CharClass::kNotSlash)
        return a.literal != '/';
    if (b.cls == CharClass::kLiteral && a.cls == CharClass::kNotSlash)
        return b.literal != '/';
    return true;  // two wildcard classes always share some character
}

// Compiles `pattern` into states; the last state accepts. A pattern of n
// characters needs at most n + 1 states ("**/" takes two for three).
class Automaton {
public:
    bool Compile(const char* pattern, bool path_mode)
    {
        std::size_t length = std::strlen(pattern);
        if (length + 1 <= kInline) {
            states_ = inline_;
        } else {
            if (!heap_.Allocate(length + 1))
                return false;
            states_ = heap_.Get();
        }
        count_ = 0;
        std::size_t i = 0;
        while (i < length) {
            char c = pattern[i];
            if (c == '*') {
                std::size_t run = 1;
                while (i + run < length && pattern[i + run] == '*')
                    ++run;
                bool component_start = i == 0 || pattern[i - 1] == '/';
                if (path_mode && run >= 2 && component_start && i + run < length &&
                    pattern[i + run] == '/') {
                    // Whole directory levels: "name/" repeated, none included.
                    std::uint32_t start = count_++;
                    std::uint32_t inside = count_++;
                    states_[start] = State{};
                    states_[inside] = State{};
                    states_[start].edges[0] = {CharClass::kNotSlash, 0, inside};
                    states_[start].epsilon = count_;
                    states_[inside].edges[0] = {CharClass::kNotSlash, 0, inside};
                    states_[inside].edges[1] = {CharClass::kLiteral, '/', start};
                    i += run + 1;
                    continue;
                }
                bool deep = path_mode && run >= 2 && component_start && i + run == length;
                std::uint32_t s = count_++;
                states_[s] = State{};
                states_[s].edges[0] = {deep || !path_mode ? CharClass::kAny : CharClass::kNotSlash,
                                       0, s};
                states_[s].epsilon = count_;
                i += run;
                continue;
            }
            std::uint32_t s = count_++;
            states_[s] = State{};
            if (c == '?')
                states_[s].edges[0] = {path_mode ? CharClass::kNotSlash : CharClass::kAny, 0,
                                       count_};
            else
                states_[s].edges[0] = {CharClass::kLiteral, c, count_};
            ++i;
        }
        states_[count_] = State{};
        accept_ = count_++;
        return true;
    }

    std::uint32_t Count() const { return count_; }
    std::uint32_t Accept() const { return accept_; }
    const State& operator[](std::uint32_t s) const { return states_[s]; }

private:
    static constexpr std::size_t kInline = kInlineLength + 1;
    State inline_[kInline];
    HeapArray<State> heap_;
    State* states_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t accept_ = 0;
};

// Pairs of states still to visit; grows on the heap past its inline part.
class PairStack {
public:
    bool Push(std::uint32_t a, std::uint32_t b)
    {
        if (used_ == capacity_) {
            std::size_t grown = capacity_ * 2;
            HeapArray<Pair> bigger;
            if (!bigger.Allocate(grown))
                return false;
            std::memcpy(bigger.Get(), data_, used_ * sizeof(Pair));
            heap_ = std::move(bigger);
            data_ = heap_.Get();
            capacity_ = grown;
        }
        data_[used_++] = {a, b};
        return true;
    }
    bool Pop(std::uint32_t* a, std::uint32_t* b)
    {
        if (used_ == 0)
            return false;
        --used_;
        *a = data_[used_].a;
        *b = data_[used_].b;
        return true;
    }

private:
    struct Pair {
        std::uint32_t a, b;
    };
    Pair inline_[256];
    HeapArray<Pair> heap_;
    Pair* data_ = inline_;
    std::size_t capacity_ = 256;
    std::size_t used_ = 0;
};

// True when the two patterns share a string. Running out of memory (only
// possible for arguments far beyond a path's length) answers no match.
bool Match(const char* pattern, const char* name, bool path_mode)
{
    if (!pattern || !name)
        return false;
    Automaton a, b;
    if (!a.Compile(pattern, path_mode) || !b.Compile(name, path_mode))
        return false;
    const std::size_t pairs = std::size_t{a.Count()} * b.Count();
    std::uint64_t local_bits[(kInlineLength + 1) * (kInlineLength + 1) / 64 + 1];
    HeapArray<std::uint64_t> heap_bits;
    std::uint64_t* seen = local_bits;
    const std::size_t words = pairs / 64 + 1;
    if (words > sizeof local_bits / sizeof local_bits[0]) {
        if (!heap_bits.Allocate(words))
            return false;
        seen = heap_bits.Get();
    }
    std::memset(seen, 0, words * sizeof(std::uint64_t));

    PairStack stack;
    auto visit = [&](std::uint32_t sa, std::uint32_t sb) {
        std::size_t bit = std::size_t{sa} * b.Count() + sb;
        if (seen[bit / 64] & (std::uint64_t{1} << (bit % 64)))
            return true;
        seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
        return stack.Push(sa, sb);
    };
    if (!visit(0, 0))
        return false;
    std::uint32_t sa, sb;
    while (stack.Pop(&sa, &sb)) {
        if (sa == a.Accept() && sb == b.Accept())
            return true;
        const State& x = a[sa];
        const State& y = b[sb];
        if (x.epsilon != UINT32_MAX && !visit(x.epsilon, sb))
            return false;
        if (y.epsilon != UINT32_MAX && !visit(sa, y.epsilon))
            return false;
        for (const Edge& ex : x.edges) {
            if (ex.cls == CharClass::kNone)
                continue;
            for (const Edge& ey : y.edges) {
                if (ey.cls == CharClass::kNone || !Compatible(ex, ey))
                    continue;
                if (!visit(ex.to, ey.to))
                    return false;
            }
        }
    }
    return false;
}

}  // namespace

bool SplitPath(const char* path, PathParts* parts)
{
    if (!path || !parts)
        return false;
    std::size_t length = strnlen(path, kPathSize);
    if (length >= kPathSize)
        return false;
    parts->root_length = 0;
    parts->rooted = path[0] == '/';
    std::size_t directory_end = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (path[i] == '/')
            directory_end = i + 1;
    parts->directory_end = directory_end;
    parts->extension_start = length;
    const char* name = path + directory_end;
    std::size_t name_length = length - directory_end;
    // "." and ".." (and longer runs of dots) are directory steps, not names
    // with an extension.
    if (AllDots(name, name_length))
        return true;
    for (std::size_t i = length; i > directory_end + 1; --i) {
        if (path[i - 1] == '.') {
            if (length - (i - 1) <= 5)
                parts->extension_start = i - 1;
            break;
        }
    }
    return true;
}

bool NormalisePath(const char* path, char* output, std::size_t size)
{
    if (!path || !output || size == 0)
        return false;
    std::size_t length = strnlen(path, kPathSize);
    if (length >= Limit(size))
        return false;
    return Normalise(path, length, output, size, DotRuns::kLevels);
}

bool JoinPath(const char* directory, const char* name, char* output, std::size_t size)
{
    if (!directory || !name || !output || size == 0)
        return false;
    char result[kPathSize];
    std::size_t dir_length = strnlen(directory, kPathSize);
    if (dir_length >= kPathSize)
        return false;
    std::memcpy(result, directory, dir_length);
    std::size_t used = dir_length;
    if (dir_length > 0) {
        if (directory[dir_length - 1] != '/')
            result[used++] = '/';
        if (name[0] == '/')
            ++name;
    }
    std::size_t name_length = strnlen(name, kPathSize);
    if (used + name_length >= Limit(size))
        return false;
    std::memcpy(result + used, name, name_length);
    return CopyOut(result, used + name_length, output, size);
}

bool MakeAbsolutePath(const char* base, const char* path, char* output, std::size_t size, DotRuns dots)
{
    if (!path || !output || size == 0)
        return false;
    std::size_t path_length = strnlen(path, kPathSize);
    if (path_length >= kPathSize)
        return false;
    if (path[0] == '/')
        return Normalise(path, path_length, output, size, dots);

    char directory[kPathSize];
    if (!base || base[0] == '\0') {
        if (!file::CurrentDirectory(directory, sizeof directory))
            return false;
    } else if (base[0] != '/') {
        // A relative base is taken from the current directory first, so the
        // result is always rooted.
        if (!MakeAbsolutePath(nullptr, base, directory, sizeof directory, dots))
            return false;
    } else {
        std::size_t base_length = strnlen(base, kPathSize);
        if (base_length >= kPathSize)
            return false;
        std::memcpy(directory, base, base_length + 1);
    }

    // Joined in a buffer of its own: "/a/b" with "../../x" may be too long
    // before normalising although the result fits.
    char joined[2 * kPathSize + 1];
    std::size_t used = std::strlen(directory);
    std::memcpy(joined, directory, used);
    if (used > 0 && joined[used - 1] != '/')
        joined[used++] = '/';
    std::memcpy(joined + used, path, path_length);
    used += path_length;
    joined[used] = '\0';
    return Normalise(joined, used, output, size, dots);
}

bool HomeDirectory(char* output, std::size_t size)
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0')
        return false;
    return NormalisePath(home, output, size);
}

bool MatchName(const char* pattern, const char* name) { return Match(pattern, name, false); }

bool MatchPath(const char* pattern, const char* path) { return Match(pattern, path, true); }

}  // namespace tsl
