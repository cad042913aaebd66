// Files, directory search and the process's own paths, as the rest of the
// system sees them. File handles are 32-bit values where 0 means "no file";
// every operation reports failure through its result only and gives up the
// run token around the system call that may block.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace tsl {

using FileHandle = std::uint32_t;  // 0: failure or no file
using SearchHandle = std::uint32_t;  // 0: failure

// Paths and names live in buffers of this size: the system's own limit,
// PATH_MAX (at most 4095 bytes and the NUL).
inline constexpr std::size_t kPathSize = PATH_MAX;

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

// An empty path means ".". Opening a directory fails (LastErrorCode gives
// EISDIR). At most 4096 files are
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

// ---------------------------------------------------------------------------
// Durable saving: flushing, atomic replacement, links, preallocation, file
// identity, and a fault-injection seam for tests of the save paths.
// ---------------------------------------------------------------------------

namespace tsl {

// What the system knows of a file (times in nanoseconds of the last write).
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t links;
    std::uint64_t size;
    std::uint64_t time;
    std::uint32_t owner;
    std::uint32_t group;
    std::uint32_t mode;  // permission bits only
    bool regular;
    bool directory;
    bool symbolic_link;  // only from PathIdentity without following links
};

// Operations the fault seam can make fail.
enum class FilePoint : int {
    kWrite,  // WriteAt and CopyContents: half the bytes go, then a failure
    kTruncate,  // Truncate
    kFlush,  // Flush and FlushDirectoryOf
    kRename,  // RenameReplacing
    kClose,  // CloseChecked (the descriptor is closed all the same)
    kLink,  // HardLink
    kPreallocate,  // Preallocate
    kCreate,  // CreateExclusive
    kCount,
};

// Why the last failing operation of the calling thread failed.
enum class FileError : int { kNone, kNoSpace, kTooLarge, kReadOnly, kDenied, kMissing, kExists, kOther, kBusy };

namespace file {

// Permission bits that mean "the defaults less the umask".
inline constexpr std::uint32_t kDefaultMode = ~std::uint32_t{0};

// A new file for reading and writing; fails when the name exists (a dangling
// symbolic link included). `mode` other than kDefaultMode is given exactly.
FileHandle CreateExclusive(const char* path, std::uint32_t mode);
// Sets the file's size (the file position stays).
bool Truncate(FileHandle handle, std::uint64_t length);
bool IdentityOf(FileHandle handle, FileIdentity* identity);
// With `follow_links` false a symbolic link reports itself.
bool PathIdentity(const char* path, bool follow_links, FileIdentity* identity);
// Whether the effective user may write the file (false on a read-only file
// system and for a missing file).
bool CanWrite(const char* path);
// The path with every symbolic link resolved (absolute); fails when the
// result does not fit or a part is missing.
bool ResolveLinks(const char* path, char* output, std::size_t size);

// Data and metadata reach the disk.
bool Flush(FileHandle handle);
// Flushes the folder that holds `path`, so that a rename or create in it
// survives a crash.
bool FlushDirectoryOf(const char* path);
// Closes and reports whether the system accepted the close (a late write
// error shows here).
bool CloseChecked(FileHandle handle);
// Replaces `to` (if it exists) with `from` in one atomic step.
bool RenameReplacing(const char* from, const char* to);
// A second name for an existing file; fails when `new_path` exists.
bool HardLink(const char* existing, const char* new_path);
// Reserves disk space for `size` bytes without changing the file's size.
enum class Reservation { kReserved, kUnsupported, kFailed };
Reservation Preallocate(FileHandle handle, std::uint64_t size);
// Copies every extended attribute (access lists, labels, user attributes)
// and the user's file flags (chattr's no-dump, no-atime, no-copy-on-write,
// compression, sync) of `from` to `to`; false when one cannot be set.
bool CopyExtendedAttributes(FileHandle from, FileHandle to);
// Gives the open file these permission bits.
bool SetMode(FileHandle handle, std::uint32_t mode);
// Gives the open file this last-write time (nanoseconds; 0 changes nothing).
bool SetLastWriteTime(FileHandle handle, std::uint64_t time);
// The file a chain of symbolic links at `path` ends in, whether or not that
// file exists (absolute when `path` is); false when `path` is no link, the
// chain loops or the result does not fit.
bool FinalLinkTarget(const char* path, char* output, std::size_t size);
// Sleeps for `ms` milliseconds with the run token given up.
void Pause(std::uint32_t ms);
// Gives the file this owner, group and permission bits; true when it has
// them afterwards (an unprivileged user cannot give a file away).
bool SetOwnerAndMode(FileHandle handle, std::uint32_t owner, std::uint32_t group, std::uint32_t mode);
// Positional read and write; they leave the file position alone. Write
// writes all `count` bytes or fails.
bool ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t count,
            std::uint32_t* read);
bool WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer, std::uint32_t count);
// Copies `count` bytes from offset `offset` of `from` to the same offset of
// `to` inside the kernel where it can; `copied` gets the bytes copied.
bool CopyContents(FileHandle from, FileHandle to, std::uint64_t offset, std::uint64_t count,
                  std::uint64_t* copied);
FileError LastError();
// The system's error number behind LastError (0 for none), and its text as
// the system words it ("No space left on device"); null for a number
// without one.
int LastErrorCode();
const char* ErrorText(int code);

// SIGPIPE and SIGXFSZ are ignored for the process, so that a closed pipe or a
// file-size limit gives a failed write instead of ending the editor.
void IgnoreWriteSignals();

// The fault seam: the `nth` call (1 = the next) of the operation and the
// `times` - 1 calls after it fail with `error` (an errno value such as ENOSPC
// or EFBIG); nth 0 clears the point. With kFaultKill the process kills
// itself with SIGKILL there instead (a write after half of its bytes), as a
// crash or an OOM kill would at that moment.
inline constexpr int kFaultKill = -1;
void InjectFault(FilePoint point, int nth, int error, int times = 1);
void ClearFaults();

// Descriptor-level calls that are safe inside a fatal-signal handler: no
// locks, no allocation. A descriptor of -1 means failure.
namespace raw {
// A new file (fails when the name exists, and then sets `exists`) with
// these permission bits.
int CreateExclusive(const char* path, std::uint32_t mode, bool* exists);
bool WriteAll(int descriptor, const void* buffer, std::size_t count);
bool Flush(int descriptor);
bool Close(int descriptor);
// Permission bits of an existing file.
bool ModeOf(const char* path, std::uint32_t* mode);
// Whether `path` names an existing folder the process may create files in.
bool WritableDirectory(const char* path);
}  // namespace raw

}  // namespace file

}  // namespace tsl

// ---------------------------------------------------------------------------
// What the installer needs besides: removal with a reason, folder removal,
// permission bits by path, an exclusive lock, the effective user and
// starting helper programs by argument vector (never through a shell).
// ---------------------------------------------------------------------------

namespace tsl {

namespace file {

// Deletes a file (not a folder); on failure LastError says why (kBusy for a
// file or mount point in use).
bool Remove(const char* path);
// Removes an empty folder; on failure LastError says why.
bool RemoveFolder(const char* path);
// Creates a folder (the umask applies); on failure LastError says why
// (kExists when the name is taken).
bool MakeFolder(const char* path);
// Gives the file or folder at `path` these permission bits (following links).
bool SetPathMode(const char* path, std::uint32_t mode);
// Gives the file at `path` this last-write time (nanoseconds; 0 changes
// nothing), following links.
bool SetPathLastWriteTime(const char* path, std::uint64_t time);
// Takes an exclusive lock on the open file without waiting; false when
// another process holds it. The lock lasts until the handle is closed.
bool TryLockExclusive(FileHandle handle);

// Names below a trusted folder, reached without following any symbolic link
// below it: every part of `relative` but the last must be a real folder (a
// link fails with kDenied). `base` itself may be reached through links.
// The file for reading (a regular file only).
FileHandle OpenBeneath(const char* base, const char* relative);
// What the last part is, itself (a link reports itself).
bool IdentityBeneath(const char* base, const char* relative, FileIdentity* identity);
// Deletes the file (or, with `folder`, the empty folder) named by the last part.
bool RemoveBeneath(const char* base, const char* relative, bool folder);
// The running program's own file, for reading, whatever its path names now.
FileHandle OpenOwnProgram();
// Opens the folder and takes an exclusive lock on it without waiting: 0 when
// another process holds it (kBusy) or it cannot be opened. Closing the handle
// ends the lock; the folder is not changed.
FileHandle LockFolder(const char* path);

}  // namespace file

namespace process {

// The effective user id (0: the superuser).
std::uint32_t EffectiveUser();
// The real user id.
std::uint32_t RealUser();
// Starts the program argv[0] (looked up on the search path when it holds
// no "/") with the argument vector `argv` (ended by a null), in `directory`
// (null: the current one), with standard input from /dev/null and the
// other descriptors of this process closed. With `wait` it waits and gives
// the exit status in `status` (-1 when the program did not end normally);
// without, it returns at once. False when the program could not be started.
bool Spawn(const char* const* argv, const char* directory, bool wait, int* status);
// A probe running in a child process (see StartProbe).
struct HeldProbe {
    int pid = -1;
    int release = -1;  // closing it lets the child end
};
// Runs `probe` in a forked copy of this process (call it before any thread
// is started) and says whether it returned true there. Nothing the probe
// does, an abort included, reaches this process. After a true probe the
// child stays, holding what the probe opened (a display connection, so
// that a display server does not reset for losing its last client), until
// EndProbe.
bool StartProbe(bool (*probe)(), HeldProbe* held);
void EndProbe(HeldProbe* held);

}  // namespace process

}  // namespace tsl
