// Files, directory search, the process's paths, standard output, Ctrl+C and
// the tick count on POSIX.
//
// A file handle names a slot of a handle table (foundation/handle_table.h),
// so that descriptor 0 stays a valid file, handle 0 always means "no file"
// and a stale handle fails.
// Every system call that may block runs with the run token given up.
#include "foundation/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/descriptor_io.h"
#include "foundation/file_descriptors.h"
#include "foundation/handle_table.h"
#include "foundation/run_token.h"

namespace tsl {

namespace {

// Open files and directory searches. Descriptor 0 is a file like any
// other; handle 0 never names one.
constexpr std::size_t kMaxFiles = 4096;
// Directory streams get a table of their own, so a search handle is looked up only among searches
// and a file handle only among files, even when the two numbers are equal.
constexpr std::size_t kMaxSearches = 256;
HandleTable<int, kMaxFiles> files;
HandleTable<DIR*, kMaxSearches> searches;

}  // namespace

namespace descriptors {

// The second test is needed because Find reports success separately from the value: descriptor 0
// is a valid result, so callers must test for fd < 0 and not for zero.
int ToFd(FileHandle handle)
{
    int fd = -1;
    return files.Find(handle, &fd) ? fd : -1;
}

// Takes over ownership of `fd`. A negative value passes through as 0, so CreateNew can hand over
// the result of open unchecked. With the table full the descriptor is closed here, since the
// caller gets no handle to close it by.
FileHandle ToHandle(int fd)
{
    if (fd < 0)
        return 0;
    FileHandle handle = files.Add(fd);
    if (!handle)
        close(fd);
    return handle;
}

// Ownership of the descriptor passes to the caller, who must close it; the handle is dead from
// here on.
int ReleaseFd(FileHandle handle)
{
    int fd = -1;
    return files.Remove(handle, &fd) ? fd : -1;
}

const char* OrCurrent(const char* path) { return path && *path ? path : "."; }

std::uint64_t Nanoseconds(const struct timespec& time)
{
    if (time.tv_sec < 0)
        return 0;
    // The cast comes before the multiplication so that the product is computed in 64 unsigned
    // bits. 2 s and 5 ns give 2000000005.
    return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

void WriteTimeOnly(std::uint64_t time, struct timespec times[2])
{
    times[0].tv_sec = 0;
    // With UTIME_OMIT the system ignores the seconds of this element and keeps the access time.
    times[0].tv_nsec = UTIME_OMIT;
    // The inverse of Nanoseconds: 1500000000 becomes 1 s and 500000000 ns. The remainder stays
    // below one billion, as futimens requires.
    times[1].tv_sec = static_cast<time_t>(time / 1000000000u);
    times[1].tv_nsec = static_cast<long>(time % 1000000000u);
}

// Splits `path` (not empty) into its directory (`directory`, bounded) and
// the position and length of its last part, ignoring trailing slashes.
bool Split(const char* path, PathSplit* split)
{
    // Works backwards from the end. For "a/b//", `end` drops from 5 to 3 and `start` stops at 2,
    // giving the name "b" and, after the slash is trimmed, the directory "a". For "/", `end` and
    // `start` are both 1, giving an empty name and the directory "/".
    std::size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    // Points into the caller's path, which must therefore outlive the split. Trailing slashes may
    // follow the name, so it has to be used with `name_length` and not as a terminated string.
    split->name = path + start;
    split->name_length = end - start;  // 0 for the root
    std::size_t dir_length = start;
    while (dir_length > 1 && path[dir_length - 1] == '/')
        --dir_length;
    if (dir_length == 0) {
        std::strcpy(split->directory, ".");
        return true;
    }
    // A length equal to the buffer size is refused too, because the NUL needs a byte.
    if (dir_length >= sizeof split->directory)
        return false;
    std::memcpy(split->directory, path, dir_length);
    split->directory[dir_length] = '\0';
    return true;
}

}  // namespace descriptors

namespace {

using descriptors::OrCurrent;
using descriptors::Nanoseconds;
using descriptors::ToFd;
using descriptors::ToHandle;
using descriptors::PathSplit;
using descriptors::Split;

// Cuts text that is too long: 10 characters into a buffer of 8 leave 7 and the NUL. The test for
// size 0 must come first, or `size - 1` would wrap round.
void CopyBounded(char* out, std::size_t size, const char* text, std::size_t length)
{
    if (size == 0)
        return;
    if (length >= size)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Writes only the first byte of each name buffer, which is enough for an empty string and avoids
// filling three path-sized arrays for each entry.
void ClearEntry(FileEntry* entry)
{
    entry->name[0] = '\0';
    entry->short_name[0] = '\0';
    entry->directory = false;
    entry->size = 0;
    entry->time = 0;
    entry->extra[0] = '\0';
}

void FillEntry(FileEntry* entry, const char* name, std::size_t name_length, const struct stat& st)
{
    ClearEntry(entry);
    CopyBounded(entry->name, sizeof entry->name, name, name_length);
    entry->directory = S_ISDIR(st.st_mode);
    entry->size = entry->directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    entry->time = Nanoseconds(st.st_mtim);
}

bool HasWildcards(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '*' || text[i] == '?')
            return true;
    }
    return false;
}

// "*" matches any run, "?" one character; everything else matches exactly.
// A local matcher (the name on disk holds no wildcards) keeps this layer
// free of the path helpers.
bool MatchWildcards(const char* pattern, std::size_t pattern_length, const char* name)
{
    // Greedy matching that falls back to the last star. For "*ab" against "aab", the star first
    // takes nothing, "a" matches, then "b" fails on the second "a"; the star is made to take one
    // character, and "ab" matches the rest.
    std::size_t p = 0;
    std::size_t n = 0;
    // The largest value means that no star has been seen, since 0 is a valid position.
    std::size_t star = static_cast<std::size_t>(-1);
    std::size_t resume = 0;
    std::size_t name_length = std::strlen(name);
    while (n < name_length) {
        if (p < pattern_length && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern_length && pattern[p] == '*') {
            // Remembering the latest star is enough: whatever an earlier star could take in
            // addition, this one can take as well.
            star = p++;
            resume = n;
        } else if (star != static_cast<std::size_t>(-1)) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty run, so "a*" matches "a".
    while (p < pattern_length && pattern[p] == '*')
        ++p;
    return p == pattern_length;
}

// Matches exactly "." and ".."; names such as ".config" or "..." are ordinary entries.
bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// First entry of the split's directory that matches its last part (a
// pattern; wildcards count in the last part only, so "*" and "?" in the
// directory are characters of its name). The caller gives up the run token.
bool FirstMatch(const PathSplit& split, FileEntry* entry)
{
    // "First" means the order in which readdir delivers entries, which is not sorted.
    DIR* dir = opendir(split.directory);
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent* item = readdir(dir)) {
        if (IsDotEntry(item->d_name) || !MatchWildcards(split.name, split.name_length, item->d_name))
            continue;
        struct stat st;
        // The first call follows a symbolic link; the second describes the link itself when its
        // target is missing. An entry deleted since readdir fails both and is passed over.
        if (fstatat(dirfd(dir), item->d_name, &st, 0) != 0 &&
            fstatat(dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FillEntry(entry, item->d_name, std::strlen(item->d_name), st);
        found = true;
        break;
    }
    closedir(dir);
    return found;
}

// Written by the signal handler and never reset, so a break once seen stays seen for the life of
// the process.
std::atomic<bool> break_pressed{false};
std::once_flag break_handler_once;

// Runs in signal context, so it does nothing but store the flag.
void OnInterrupt(int) { break_pressed.store(true); }

}  // namespace

namespace file {

FileHandle OpenRead(const char* path)
{
    if (!path)
        return 0;
    BlockingCall blocking;
    int fd;
    do
        // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
        fd = open(OrCurrent(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        descriptors::Failed(errno);
        return 0;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    // Opening a folder read-only succeeds on POSIX, so it has to be recognised and refused here.
    const bool folder = known && S_ISDIR(st.st_mode);
    // Reads of a regular file never wait, so O_NONBLOCK changes nothing
    // there; other files get blocking reads back. Opened with no other
    // status flag, clearing them all clears O_NONBLOCK.
    const bool blocking_back = !known || S_ISREG(st.st_mode) || folder || fcntl(fd, F_SETFL, 0) == 0;
    if (!known || folder || !blocking_back) {
        // errno still belongs to the fstat or fcntl that failed, as the chain above stops at the
        // first failure. It is saved before close, which may overwrite it.
        const int error = folder ? EISDIR : errno;
        close(fd);
        descriptors::Failed(error);
        return 0;
    }
    return ToHandle(fd);
}

// Needs no folder check like the one in OpenRead: open itself refuses write access to a directory.
FileHandle OpenReadWrite(const char* path)
{
    if (!path)
        return 0;
    BlockingCall blocking;
    int fd;
    do
        fd = open(OrCurrent(path), O_RDWR | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        descriptors::Failed(errno);
        return 0;
    }
    return ToHandle(fd);
}

FileHandle CreateNew(const char* path, const char* template_path)
{
    if (!path)
        return 0;
    BlockingCall blocking;
    // A template that is null or cannot be examined is no error; the file is then created with
    // 0666 less the umask.
    bool copy_mode = false;
    mode_t mode = 0666;
    struct stat st;
    if (template_path && stat(OrCurrent(template_path), &st) == 0) {
        copy_mode = true;
        // Keeps the nine permission bits and drops set-user-id, set-group-id and sticky. With a
        // template of 0664 and a umask of 022, open creates 0644 and the fchmod below restores
        // 0664.
        mode = st.st_mode & 0777;
    }
    int fd;
    do
        fd = open(OrCurrent(path), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    // The umask must not change the template's bits.
    if (fd >= 0 && copy_mode)
        fchmod(fd, mode);
    return ToHandle(fd);
}

void Close(FileHandle handle)
{
    int fd = -1;
    // The handle leaves the table before the descriptor is closed. A second Close finds nothing,
    // and so cannot close a descriptor number the system has since given to another file.
    if (!files.Remove(handle, &fd))
        return;
    BlockingCall blocking;
    close(fd);
}

bool Read(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t* read_out)
{
    if (read_out)
        *read_out = 0;
    int fd = ToFd(handle);
    if (fd < 0 || (!buffer && count > 0))
        return false;
    BlockingCall blocking;
    io::Transfer done = io::ReadAll(fd, buffer, count);
    // On an error the count stays 0 even if some bytes arrived, unlike Write, which reports its
    // partial count.
    if (!done.Ok())
        return false;
    if (read_out)
        *read_out = static_cast<std::uint32_t>(done.done);
    return true;
}

bool Write(FileHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* written_out)
{
    if (written_out)
        *written_out = 0;
    int fd = ToFd(handle);
    if (fd < 0 || (!buffer && count > 0))
        return false;
    BlockingCall blocking;
    io::Transfer done = io::WriteAll(fd, buffer, count);
    if (written_out)
        *written_out = static_cast<std::uint32_t>(done.done);
    return done.Ok();
}

bool Seek(FileHandle handle, std::int64_t position, SeekOrigin origin, std::uint64_t* position_out)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return false;
    int whence = origin == SeekOrigin::kStart ? SEEK_SET : origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END;
    BlockingCall blocking;
    off_t result = lseek(fd, static_cast<off_t>(position), whence);
    if (result < 0)
        return false;
    if (position_out)
        *position_out = static_cast<std::uint64_t>(result);
    return true;
}

// 0 stands for an empty file as well as for a failure; the result alone does not tell them apart.
std::uint64_t Size(FileHandle handle)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return 0;
    BlockingCall blocking;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool SetLength(FileHandle handle, std::uint64_t length)
{
    int fd = ToFd(handle);
    // A larger value would turn negative in the signed off_t.
    if (fd < 0 || length > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    BlockingCall blocking;
    // Also moves the file position to the new end, so the next Write continues there.
    if (lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0)
        return false;
    int result;
    do
        result = ftruncate(fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

std::uint64_t LastWriteTime(FileHandle handle)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return 0;
    BlockingCall blocking;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    return Nanoseconds(st.st_mtim);
}

void SetLastWriteTimeAndClose(FileHandle handle, std::uint64_t time)
{
    int fd = -1;
    if (!files.Remove(handle, &fd))
        return;
    BlockingCall blocking;
    // Time 0 is what a failed LastWriteTime gives: leave the file's time.
    if (time != 0) {
        struct timespec times[2];
        descriptors::WriteTimeOnly(time, times);
        // Set last, just before closing, because a later write through the descriptor would change
        // the time again. A failure is ignored and the file is closed all the same.
        futimens(fd, times);
    }
    close(fd);
}

bool LookUp(const char* path, FileEntry* entry)
{
    if (!path || !entry)
        return false;
    path = OrCurrent(path);
    // Cleared before the steps that can fail, so a failed look-up leaves an empty entry and no old
    // data.
    ClearEntry(entry);
    PathSplit split;
    if (!Split(path, &split))
        return false;
    BlockingCall blocking;
    // An exact name must lead to an existing target, so a dangling link fails here, while the
    // pattern search reports the link itself.
    if (!HasWildcards(split.name, split.name_length)) {
        struct stat st;
        if (stat(path, &st) != 0)
            return false;
        FillEntry(entry, split.name, split.name_length, st);
        if (entry->directory)
            entry->time = 0;
        return true;
    }
    return FirstMatch(split, entry);
}

bool Attributes(const char* path, std::uint32_t* attributes)
{
    if (!path || !attributes)
        return false;
    path = OrCurrent(path);
    PathSplit split;
    if (!Split(path, &split))
        return false;
    const char* target = path;
    const char* name = split.name;
    std::size_t name_length = split.name_length;
    FileEntry entry;
    // Room for the longest directory, a slash, the longest name and the NUL, so the snprintf below
    // cannot cut the path.
    char found_path[sizeof split.directory + kPathSize + 1];
    BlockingCall blocking;
    struct stat st;
    // The path is tried literally first, so a file whose name really contains "*" is found as
    // itself; LookUp takes such a name as a pattern at once.
    if (stat(path, &st) != 0) {
        // A pattern: the attributes of its first match.
        if (!HasWildcards(split.name, split.name_length) || !FirstMatch(split, &entry))
            return false;
        std::snprintf(found_path, sizeof found_path, "%s/%s", split.directory, entry.name);
        if (stat(found_path, &st) != 0 && lstat(found_path, &st) != 0)
            return false;
        target = found_path;
        name = entry.name;
        name_length = std::strlen(entry.name);
    }
    std::uint32_t bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= kAttrDirectory;
    // Asks the system instead of reading the mode bits, so a read-only file system counts too.
    // access judges by the real user id, not the effective one.
    if (access(target, W_OK) != 0)
        bits |= kAttrReadOnly;
    // ".git" is hidden; "." and ".." are not, nor is the root with its empty name.
    if (name_length > 0 && name[0] == '.' && !(name_length == 1 || (name_length == 2 && name[1] == '.')))
        bits |= kAttrHidden;
    *attributes = bits;
    return true;
}

bool Delete(const char* path)
{
    if (!path)
        return false;
    BlockingCall blocking;
    // Removes a symbolic link itself, not its target. An empty path becomes "." and fails, as
    // unlink does not remove folders.
    return unlink(OrCurrent(path)) == 0;
}

bool CreateDirectory(const char* path)
{
    if (!path || !path[0])
        return false;
    BlockingCall blocking;
    return mkdir(path, 0777) == 0;
}

bool Rename(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    BlockingCall blocking;
    // The flag makes the kernel check for the target and rename in one step, so a file appearing
    // in between is not replaced.
    if (renameat2(AT_FDCWD, OrCurrent(from), AT_FDCWD, OrCurrent(to), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors say that the flag or the call is unsupported. Others, such as EEXIST
    // for an existing target, are final and must not reach the plain rename.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: check, then rename.
    struct stat st;
    // lstat rather than stat, so that a dangling link at the target also counts as existing.
    if (lstat(OrCurrent(to), &st) == 0)
        return false;
    return rename(OrCurrent(from), OrCurrent(to)) == 0;
}

SearchHandle BeginSearch(const char* directory)
{
    if (!directory)
        return 0;
    DIR* dir;
    {
        BlockingCall blocking;
        dir = opendir(OrCurrent(directory));
    }
    if (!dir)
        return 0;
    SearchHandle search = searches.Add(dir);
    // With the table full nothing else refers to the stream, so it is closed here.
    if (!search)
        closedir(dir);
    return search;
}

// False covers the end of the folder, a stale handle and a null entry alike. At the end of the
// folder the entry is left empty.
bool NextEntry(SearchHandle search, FileEntry* entry)
{
    DIR* dir = nullptr;
    if (!searches.Find(search, &dir) || !entry)
        return false;
    ClearEntry(entry);
    BlockingCall blocking;
    while (struct dirent* item = readdir(dir)) {
        if (IsDotEntry(item->d_name))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), item->d_name, &st, 0) != 0 &&
            fstatat(dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FillEntry(entry, item->d_name, std::strlen(item->d_name), st);
        return true;
    }
    return false;
}

void EndSearch(SearchHandle search)
{
    DIR* dir = nullptr;
    // Remove hands the stream over only once, so ending a search twice closes it once.
    if (searches.Remove(search, &dir))
        closedir(dir);
}

bool CurrentDirectory(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    BlockingCall blocking;
    if (getcwd(buffer, size))
        return true;
    // After a failure, such as a path that does not fit, the buffer's contents are undefined, so
    // it is made an empty string.
    buffer[0] = '\0';
    return false;
}

bool ProgramPath(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    BlockingCall blocking;
    ssize_t n = readlink("/proc/self/exe", buffer, size);
    // readlink adds no NUL and cuts silently, so a full buffer may hold a cut path. With size 8, a
    // path of 7 bytes fits and one of 8 is refused.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

}  // namespace file

bool WriteStdout(const char* text)
{
    if (!text)
        return true;
    BlockingCall blocking;
    return io::WriteAll(STDOUT_FILENO, text, std::strlen(text)).Ok();
}

bool BreakState()
{
    // Until the first call SIGINT keeps its earlier action, so a program that wants to catch
    // Ctrl+C must call this once early on.
    std::call_once(break_handler_once, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // System calls that the signal interrupts are resumed where the system allows it, instead
        // of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    });
    return break_pressed.load();
}

// Unaffected by changes to the wall clock, but its starting point is arbitrary, so only
// differences mean something. Fractions are cut: 3 s and 250900000 ns give 3250.
std::uint64_t TickCount()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace tsl
