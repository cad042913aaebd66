// Files, directory search and the process's own paths, as the rest of the
// system sees them. File handles are 32-bit values where 0 means "no file";
// every operation reports failure through its result only and gives up the
// run token around the system call that may block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

using FileHandle = std::uint32_t;  // 0: failure or no file
using SearchHandle = std::uint32_t;  // 0: failure

// Paths and names live in buffers of this size (at most 299 characters).
inline constexpr std::size_t kPathSize = 300;

// Attribute bits (the values the file-type and dialog code stores).
enum FileAttribute : std::uint32_t {
    kAttrReadOnly = 0x01,  // not writable by the user
    kAttrHidden = 0x02,  // the name starts with "."
    kAttrSystem = 0x04,  // never set on POSIX
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,  // never set on POSIX
};

// One directory entry or look-up result. Times are nanoseconds since the
// epoch of the file's last write.
struct FileEntry {
    char name[kPathSize];
    char short_name[kPathSize];  // always empty on POSIX
    bool directory;
    std::uint64_t size;
    std::uint64_t time;
    char extra[kPathSize];  // always empty
};

enum class SeekOrigin { kStart, kCurrent, kEnd };

namespace file {

// An empty path means ".". Opening a directory fails. At most 4096 files are
// open at a time; a closed handle fails every operation.
[[nodiscard]] FileHandle OpenRead(const char* path);
[[nodiscard]] FileHandle OpenReadWrite(const char* path);
// Fails when the file exists. With a template, the new file gets the
// template's permission bits.
[[nodiscard]] FileHandle CreateNew(const char* path, const char* template_path);
void Close(FileHandle handle);
// Reads until `count` bytes or the end of the file; `read` gets the count
// (0 on failure).
[[nodiscard]] bool Read(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t* read);
// Writes all `count` bytes; `written` gets what was written.
[[nodiscard]] bool Write(FileHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* written);
[[nodiscard]] bool Seek(FileHandle handle, std::int64_t position, SeekOrigin origin, std::uint64_t* position_out);
std::uint64_t Size(FileHandle handle);  // 0 on failure
[[nodiscard]] bool SetLength(FileHandle handle, std::uint64_t length);
std::uint64_t LastWriteTime(FileHandle handle);  // 0 on failure
// Time 0 (a failed LastWriteTime) leaves the file's time alone.
void SetLastWriteTimeAndClose(FileHandle handle, std::uint64_t time);

// First entry matching `path` (wildcards "*" and "?" allowed in its last
// part, matched case-sensitively, names starting with "." included); a path
// naming a directory is reported as a directory with size and time 0.
[[nodiscard]] bool LookUp(const char* path, FileEntry* entry);
// Attribute bits of `path`, or false when it cannot be found.
[[nodiscard]] bool Attributes(const char* path, std::uint32_t* attributes);
bool Delete(const char* path);
// Makes one directory (mode 0777 less the umask); fails when it exists.
bool CreateDirectory(const char* path);
// Fails when `to` exists: an existing file is never replaced.
[[nodiscard]] bool Rename(const char* from, const char* to);

// Entries of `directory` in the order the system gives, without "." and "..".
// At most 256 searches are open at a time.
[[nodiscard]] SearchHandle BeginSearch(const char* directory);
[[nodiscard]] bool NextEntry(SearchHandle search, FileEntry* entry);
void EndSearch(SearchHandle search);

[[nodiscard]] bool CurrentDirectory(char* buffer, std::size_t size);
// Path of the running program; fails when it does not fit.
[[nodiscard]] bool ProgramPath(char* buffer, std::size_t size);

}  // namespace file

// Writes text to standard output (plain line feeds on POSIX); false when not
// all of it could be written (a closed or full output).
[[nodiscard]] bool WriteStdout(const char* text);
// True once Ctrl+C (SIGINT) was received; the handler is installed on the
// first call.
bool BreakState();
// Milliseconds of a monotonic clock.
std::uint64_t TickCount();

}  // namespace tsl
