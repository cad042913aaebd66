// Unique file creation: the template name, else the smallest "~N" number
// that no name in the directory uses.
#include "foundation/unique_file.h"

#include <cstdint>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Numbers from here on are never used.
constexpr std::uint32_t kNumberLimit = 65534;
// UsedNumbers has one slot more than this, so Add can insert first and merge back down to the
// limit afterwards.
constexpr int kMaxRanges = 20;

// The numbers in use as sorted, disjoint, non-touching ranges. Past
// kMaxRanges the two neighbours with the smallest gap are merged, the gap
// then counting as used: at worst a free number is passed over.
class UsedNumbers {
public:
    // The search stops at the first range that contains n, touches it or lies beyond it. With
    // {0-2} and {5-5}, adding 3 gives {0-3}; adding 4 then gives {0-4}, which touches 5 and is
    // merged into {0-5}. Adding a number twice changes nothing.
    void Add(std::uint32_t n)
    {
        int i = 0;
        while (i < count_ && ranges_[i].last + 1 < n)
            ++i;
        if (i < count_ && ranges_[i].first <= n + 1) {
            if (n + 1 == ranges_[i].first) {
                ranges_[i].first = n;
                if (i > 0 && ranges_[i - 1].last + 1 == n)
                    Merge(i - 1);
            } else if (n == ranges_[i].last + 1) {
                ranges_[i].last = n;
                if (i + 1 < count_ && ranges_[i + 1].first == n + 1)
                    Merge(i);
            }
            return;  // inside, or joined to a neighbour
        }
        // Shifts the later ranges up from the end, so none is overwritten before it has moved. The
        // spare slot takes the last one when the list is full.
        for (int k = count_; k > i; --k)
            ranges_[k] = ranges_[k - 1];
        ranges_[i] = {n, n};
        ++count_;
        if (count_ > kMaxRanges) {
            // On equal gaps the lowest pair wins. The bound k + 1 < count_ keeps Gap from reading
            // past the last range.
            int best = 0;
            for (int k = 1; k + 1 < count_; ++k)
                if (Gap(k) < Gap(best))
                    best = k;
            Merge(best);
        }
    }

    // Counts up from 0 through ranges that join on without a hole: {0-3}, {5-5} gives 4. The
    // result is 0 if the list is empty or its first range starts above 0.
    std::uint32_t SmallestFree() const
    {
        std::uint32_t n = 0;
        for (int i = 0; i < count_ && ranges_[i].first <= n; ++i)
            n = ranges_[i].last + 1;
        return n;
    }

private:
    struct Range {
        std::uint32_t first, last;
    };
    std::uint32_t Gap(int i) const { return ranges_[i + 1].first - ranges_[i].last; }
    // Joins range i with the one after it, so i + 1 must be below count_. Whatever lies between
    // the two counts as used from then on.
    void Merge(int i)
    {
        ranges_[i].last = ranges_[i + 1].last;
        for (int k = i + 1; k + 1 < count_; ++k)
            ranges_[k] = ranges_[k + 1];
        --count_;
    }

    Range ranges_[kMaxRanges + 1];
    int count_ = 0;
};

bool Exists(const char* path)
{
    std::uint32_t attributes;
    return file::Attributes(path, &attributes);
}

// When this returns 0, the caller asks Exists(path) to tell a taken name, where another number may
// help, from a failure that numbering cannot cure.
FileHandle CreateWithAttributes(const char* path, const char* attribute_template)
{
    FileHandle handle = file::CreateNew(path, attribute_template);
    // A template that cannot be read must not stop the creation.
    if (handle == 0 && attribute_template && !Exists(path))
        handle = file::CreateNew(path, nullptr);
    return handle;
}

// The number `entry` uses for the template `name`: 0 for the name itself, n
// for a name whose "~n" before the extension, taken as "*", matches it.
bool NumberOf(const char* entry, const char* name, std::uint32_t* number)
{
    if (std::strcmp(entry, name) == 0) {
        *number = 0;
        return true;
    }
    PathParts parts;
    if (!SplitPath(entry, &parts))
        return false;
    // The digits are looked for backwards from the extension: in "notes~12.txt" end is 8, digits
    // becomes 6 and entry[5] is the "~".
    const std::size_t end = parts.extension_start;
    std::size_t digits = end;
    while (digits > 0 && entry[digits - 1] >= '0' && entry[digits - 1] <= '9')
        --digits;
    // The test for digits == 0 must come before entry[digits - 1] is read. Refusing a leading zero
    // leaves each number one spelling, and the limit of five digits keeps n at 99999 or less, so
    // the sum below cannot overflow.
    if (digits == end || digits == 0 || entry[digits - 1] != '~' || entry[digits] == '0' ||
        end - digits > 5)
        return false;
    std::uint32_t n = 0;
    for (std::size_t i = digits; i < end; ++i)
        n = n * 10 + static_cast<std::uint32_t>(entry[i] - '0');
    if (n >= kNumberLimit)
        return false;
    // The "*" stands for what BuildCandidate may have cut from the base: "longfilena~1.txt"
    // becomes "longfilena*.txt", which matches "longfilename.txt". The pattern is shorter than the
    // entry, since at least two characters give way to one.
    char pattern[kPathSize];
    std::size_t used = digits - 1;
    std::memcpy(pattern, entry, used);
    pattern[used++] = '*';
    std::size_t extension = std::strlen(entry + end);
    std::memcpy(pattern + used, entry + end, extension + 1);
    if (!MatchName(pattern, name))
        return false;
    *number = n;
    return true;
}

// False means only that the listing could not be started. A directory without related names gives
// true and leaves `used` as it was.
bool CollectUsed(const char* directory, const char* name, UsedNumbers* used)
{
    SearchHandle search = file::BeginSearch(directory);
    if (search == 0)
        return false;
    FileEntry entry;
    while (file::NextEntry(search, &entry)) {
        std::uint32_t number;
        if (NumberOf(entry.name, name, &number))
            used->Add(number);
    }
    file::EndSearch(search);
    return true;
}

// directory + base cut to make room for "~n" + extension.
bool BuildCandidate(const char* path, const PathParts& parts, std::uint32_t number, char* output,
                    std::size_t size)
{
    char suffix[16] = "~";
    AppendNumber(suffix, sizeof suffix, number);
    const std::size_t suffix_length = std::strlen(suffix);
    const std::size_t base_length = parts.extension_start - parts.directory_end;
    // A short base may grow to 8 characters with its suffix, a longer one keeps its length.
    // "notes" with "~1" stays whole, with "~100" it becomes "note~100"; a base of 12 with "~1"
    // keeps 10. The suffix has at most 6 characters for numbers below kNumberLimit, so neither
    // subtraction wraps.
    std::size_t keep;
    if (base_length < 8)
        keep = base_length + suffix_length < 8 ? base_length : 8 - suffix_length;
    else
        keep = base_length - suffix_length;
    const char* extension = path + parts.extension_start;
    const std::size_t extension_length = std::strlen(extension);
    const std::size_t length = parts.directory_end + keep + suffix_length + extension_length;
    if (length >= size || length >= kPathSize)
        return false;
    std::memcpy(output, path, parts.directory_end + keep);
    std::memcpy(output + parts.directory_end + keep, suffix, suffix_length);
    std::memcpy(output + parts.directory_end + keep + suffix_length, extension,
                extension_length + 1);
    return true;
}

}  // namespace

FileHandle CreateUniqueFile(const char* template_path, char* output, std::size_t size,
                            const char* attribute_template)
{
    if (!output || size == 0)
        return 0;
    char path[kPathSize];
    PathParts parts;
    // The length is compared with `size` before anything is created, so that no file is left
    // behind whose name cannot be returned.
    if (!MakeAbsolutePath(nullptr, template_path ? template_path : "temp.tmp", path, sizeof path) ||
        !SplitPath(path, &parts) || std::strlen(path) >= size)
        return 0;
    if (parts.directory_end == std::strlen(path))
        return 0;  // names a directory ("/")

    FileHandle handle = CreateWithAttributes(path, attribute_template);
    if (handle != 0) {
        BoundedCopy(output, size, path);
        return handle;
    }
    if (!Exists(path))
        return 0;

    char directory[kPathSize];
    // Drops the slash after the directory, "/d/" becoming "/d", but keeps the single "/" of the
    // root.
    const std::size_t directory_length = parts.directory_end > 1 ? parts.directory_end - 1 : 1;
    std::memcpy(directory, path, directory_length);
    directory[directory_length] = '\0';
    const char* name = path + parts.directory_end;

    // The template name has number 0 and has just been tried.
    std::uint32_t tried = 0;
    // Another process may take the candidate between the listing and the creation. Each round
    // therefore lists the directory again into an empty set.
    for (;;) {
        UsedNumbers used;
        if (!CollectUsed(directory, name, &used))
            return 0;
        const std::uint32_t number = used.SmallestFree();
        // Getting the same number again means that the listing does not show a name known to
        // exist. Going on would repeat the same attempt forever.
        if (number == tried || number >= kNumberLimit)
            return 0;
        char candidate[kPathSize];
        if (!BuildCandidate(path, parts, number, candidate, size))
            return 0;
        handle = CreateWithAttributes(candidate, attribute_template);
        if (handle != 0) {
            BoundedCopy(output, size, candidate);
            return handle;
        }
        // The candidate failed without being taken, so a higher number would not help either.
        if (!Exists(candidate))
            return 0;
        tried = number;
    }
}

}  // namespace tsl
