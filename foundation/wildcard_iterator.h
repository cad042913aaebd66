// Expands a path pattern such as "src/**/*.c" into the files and folders it
// names: depth first, the files of a directory in name order before its
// subdirectories in name order, each subdirectory's contents right after it.
// Directories are listed through a DirectorySource, the file system's own or
// one supplied by the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/object.h"

namespace tsl {

// One entry as a directory source reports it: the name as stored on disk
// (without its directory), and for the file system's source the attribute
// bits of file_system.h.
struct DirectoryEntry {
    char name[kPathSize];
    bool directory;
    std::uint64_t size;
    std::uint64_t time;
    std::uint32_t attributes;
};

// Where an iterator lists directories. The iterator holds one reference and
// gives it up when it ends.
class DirectorySource : public Interface {
public:
    // Operations after AddRef, Release, Query, declared in this order.
    virtual bool MakeAbsolute(const char* path, char* output, std::size_t size) = 0;
    // Starts listing `directory` and reports its first entry; returns the
    // listing (never 0), or 0 when the directory is empty or cannot be read.
    virtual std::uint32_t FindFirst(const char* directory, DirectoryEntry* entry) = 0;
    virtual bool FindNext(std::uint32_t listing, DirectoryEntry* entry) = 0;
    // Ends a listing that FindFirst started.
    virtual void EndListing(std::uint32_t listing) = 0;
    virtual bool FileInformation(const char* path, DirectoryEntry* entry) = 0;

protected:
    ~DirectorySource() = default;
};

// The file system's own source: make absolute against the current directory,
// the platform's directory search and look-up.
Ref<DirectorySource> MakeFileSystemSource();

// Flags of Create.
inline constexpr unsigned kIterateKeepDirectories = 1;  // also directories that cannot hold matches
inline constexpr unsigned kIterateFilesOnly = 2;
inline constexpr unsigned kIterateDirectoryContents = 4;  // a directory named alone stands for "dir/*"
inline constexpr unsigned kIterateMatchesOnly = 8;

// Result bits of Create.
inline constexpr unsigned kIterateAccepted = 1;  // made absolute and split
inline constexpr unsigned kIterateWildcards = 2;  // holds "*" or "?": iterating is needed
inline constexpr unsigned kIterateDirectoryExpanded = 4;  // "dir" became "dir/*" (2 is set too)

// Result bits of Next; 0 means there is nothing more.
inline constexpr unsigned kIterateFound = 1;
inline constexpr unsigned kIterateMatches = 2;
inline constexpr unsigned kIterateDirectory = 4;
inline constexpr unsigned kIterateDescends = 8;  // its contents follow
inline constexpr unsigned kIterateLast = 16;  // the last entry of its directory

class WildcardIterator final : public Object<Interface> {
public:
    // Makes `pattern` absolute and normalised through `source` (null: the
    // file system) and prepares the iteration. `output` (optional) gets the
    // absolute pattern, `fixed_length` the length of its part before the
    // directory holding the first wildcard (up to and including that
    // directory's "/"), `wildcard_position` the index of the first "*" or
    // "?" (the length when there is none). Returns the result bits; the
    // iterator is set only when the pattern was accepted.
    static unsigned Create(DirectorySource* source, unsigned flags, const char* pattern,
                           char* output, std::size_t size, std::size_t* fixed_length,
                           std::size_t* wildcard_position, Ref<WildcardIterator>* iterator);

    // The next entry: its full path in `output`, its depth below the listed
    // directory (0 for that directory's own entries) and, optionally, the
    // entry itself. Returns 0, for good, when nothing is left, when `stop`
    // (optional, set from any thread) has become non-zero, when the current
    // command is cancelled, or when memory runs out (reported as low memory).
    // Entries whose path does not fit `size` are passed over.
    unsigned Next(const std::atomic<int>* stop, int* depth, char* output, std::size_t size,
                  DirectoryEntry* entry);

private:
    // A pending entry; its name is in names_ at `offset`, NUL-terminated.
    struct Record {
        std::uint64_t size;
        std::uint64_t time;
        std::uint32_t attributes;
        std::uint32_t offset;
        std::uint16_t position;  // where the name goes in the path
        std::uint16_t name_length;
        std::uint8_t depth;
        std::uint8_t bits;  // the result bits of Next but kIterateFound
    };

    WildcardIterator() = default;
    ~WildcardIterator() override;

    bool Stopped(const std::atomic<int>* stop) const;
    bool Expand(const std::atomic<int>* stop, int depth);
    bool PushRecord(const Record& record);
    bool PushName(const char* name, std::size_t length, std::uint32_t* offset);
    void SortDirectory(std::size_t first);
    void Finish();

    Ref<DirectorySource> source_;
    unsigned flags_ = 0;
    char pattern_[kPathSize] = {};
    char current_[kPathSize] = {};  // the path of the entry taken last
    std::size_t current_length_ = 0;
    std::size_t fixed_length_ = 0;
    bool single_ = false;
    bool started_ = false;
    bool done_ = false;
    bool expand_pending_ = false;
    int pending_depth_ = 0;
    HeapArray<Record> records_;
    std::size_t record_count_ = 0;  // records in use, <= records_.Count()
    GrowBuffer names_;
    // Start of each depth's names, released when its last entry is taken.
    std::uint32_t name_marks_[256] = {};
};

}  // namespace tsl
