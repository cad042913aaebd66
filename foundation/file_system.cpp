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
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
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
#include "foundation/handle_table.h"
#include "foundation/run_token.h"

namespace tsl {

namespace {

// Open files and directory searches. Descriptor 0 is a file like any
// other; handle 0 never names one.
constexpr std::size_t kMaxFiles = 4096;
constexpr std::size_t kMaxSearches = 256;
HandleTable<int, kMaxFiles> files;
HandleTable<DIR*, kMaxSearches> searches;

int ToFd(FileHandle handle)
{
    int fd = -1;
    return files.Find(handle, &fd) ? fd : -1;
}

// Gives `fd` a handle; closes it and returns 0 when every slot is taken.
FileHandle ToHandle(int fd)
{
    if (fd < 0)
        return 0;
    FileHandle handle = files.Add(fd);
    if (!handle)
        close(fd);
    return handle;
}

const char* OrCurrent(const char* path) { return path && *path ? path : "."; }

void CopyBounded(char* out, std::size_t size, const char* text, std::size_t length)
{
    if (size == 0)
        return;
    if (length >= size)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

std::uint64_t Nanoseconds(const struct timespec& time)
{
    if (time.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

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
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = static_cast<std::size_t>(-1);
    std::size_t resume = 0;
    std::size_t name_length = std::strlen(name);
    while (n < name_length) {
        if (p < pattern_length && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern_length && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != static_cast<std::size_t>(-1)) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern_length && pattern[p] == '*')
        ++p;
    return p == pattern_length;
}

bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Splits `path` (not empty) into its directory (`directory`, bounded) and
// the position and length of its last part, ignoring trailing slashes.
struct PathSplit {
    char directory[kPathSize * 2];
    const char* name;
    std::size_t name_length;
};

bool Split(const char* path, PathSplit* split)
{
    std::size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    split->name = path + start;
    split->name_length = end - start;  // 0 for the root
    std::size_t dir_length = start;
    while (dir_length > 1 && path[dir_length - 1] == '/')
        --dir_length;
    if (dir_length == 0) {
        std::strcpy(split->directory, ".");
        return true;
    }
    if (dir_length >= sizeof split->directory)
        return false;
    std::memcpy(split->directory, path, dir_length);
    split->directory[dir_length] = '\0';
    return true;
}

// First entry of the split's directory that matches its last part (a
// pattern; wildcards count in the last part only, so "*" and "?" in the
// directory are characters of its name). The caller gives up the run token.
bool FirstMatch(const PathSplit& split, FileEntry* entry)
{
    DIR* dir = opendir(split.directory);
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent* item = readdir(dir)) {
        if (IsDotEntry(item->d_name) || !MatchWildcards(split.name, split.name_length, item->d_name))
            continue;
        struct stat st;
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

std::atomic<bool> break_pressed{false};
std::once_flag break_handler_once;

void OnInterrupt(int) { break_pressed.store(true); }

// Records a failed call for LastError (defined with the fault seam below).
bool Failed(int error);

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
    if (fd < 0)
        return 0;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return 0;
    }
    return ToHandle(fd);
}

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
        Failed(errno);
        return 0;
    }
    return ToHandle(fd);
}

FileHandle CreateNew(const char* path, const char* template_path)
{
    if (!path)
        return 0;
    BlockingCall blocking;
    bool copy_mode = false;
    mode_t mode = 0666;
    struct stat st;
    if (template_path && stat(OrCurrent(template_path), &st) == 0) {
        copy_mode = true;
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
    if (fd < 0 || length > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    BlockingCall blocking;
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
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(time / 1000000000u);
        times[1].tv_nsec = static_cast<long>(time % 1000000000u);
        futimens(fd, times);
    }
    close(fd);
}

bool LookUp(const char* path, FileEntry* entry)
{
    if (!path || !entry)
        return false;
    path = OrCurrent(path);
    ClearEntry(entry);
    PathSplit split;
    if (!Split(path, &split))
        return false;
    BlockingCall blocking;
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
    char found_path[sizeof split.directory + kPathSize + 1];
    BlockingCall blocking;
    struct stat st;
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
    if (access(target, W_OK) != 0)
        bits |= kAttrReadOnly;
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
    if (renameat2(AT_FDCWD, OrCurrent(from), AT_FDCWD, OrCurrent(to), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: check, then rename.
    struct stat st;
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
    if (!search)
        closedir(dir);
    return search;
}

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
    buffer[0] = '\0';
    return false;
}

bool ProgramPath(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    BlockingCall blocking;
    ssize_t n = readlink("/proc/self/exe", buffer, size);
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
    std::call_once(break_handler_once, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    });
    return break_pressed.load();
}

std::uint64_t TickCount()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace tsl

// ---------------------------------------------------------------------------
// Durable saving: flushing, atomic replacement, links, preallocation, file
// identity, the fault seam, and descriptor calls for fatal-signal handlers.
// ---------------------------------------------------------------------------

#include <stdlib.h>
#include <sys/types.h>

namespace tsl {

namespace {

constexpr std::uint64_t kMaxIo = 0x40000000;  // largest single positional transfer

// Forgets the handle and returns its descriptor for closing (-1 if none).
int ReleaseFd(FileHandle handle)
{
    int fd = -1;
    return files.Remove(handle, &fd) ? fd : -1;
}

// Armed fault points: the countdown to the failing call (0: off) and the
// errno to fail with.
std::atomic<int> fault_countdown[static_cast<int>(FilePoint::kCount)];
std::atomic<int> fault_error[static_cast<int>(FilePoint::kCount)];
std::atomic<int> fault_repeats[static_cast<int>(FilePoint::kCount)];  // failing calls after the first

thread_local FileError last_error = FileError::kNone;
thread_local int last_error_code = 0;  // the errno value behind last_error

// The system's own words for the errors a file operation meets most.
struct ErrorName {
    int code;
    const char* text;
};
constexpr ErrorName kErrorNames[] = {
    {ENOSPC, "No space left on device"},
    {EDQUOT, "Disk quota exceeded"},
    {EFBIG, "File too large"},
    {EROFS, "Read-only file system"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EEXIST, "File exists"},
    {EBUSY, "Device or resource busy"},
    {ETXTBSY, "Text file busy"},
    {EIO, "Input/output error"},
    {EXDEV, "Invalid cross-device link"},
    {ENAMETOOLONG, "File name too long"},
    {ELOOP, "Too many levels of symbolic links"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files in system"},
    {ENOMEM, "Cannot allocate memory"},
};

FileError Classify(int error)
{
    switch (error) {
    case 0:
        return FileError::kNone;
    case ENOSPC:
    case EDQUOT:
        return FileError::kNoSpace;
    case EFBIG:
        return FileError::kTooLarge;
    case EROFS:
        return FileError::kReadOnly;
    case EACCES:
    case EPERM:
        return FileError::kDenied;
    case ENOENT:
    case ENOTDIR:
        return FileError::kMissing;
    case EEXIST:
        return FileError::kExists;
    case EBUSY:
    case ETXTBSY:
        return FileError::kBusy;
    default:
        return FileError::kOther;
    }
}

bool Failed(int error)
{
    last_error = Classify(error);
    last_error_code = error;
    errno = error;
    return false;
}

// True when this call of `point` is the one armed to fail; errno is set.
bool Faulted(FilePoint point)
{
    int index = static_cast<int>(point);
    std::atomic<int>& countdown = fault_countdown[index];
    int n = countdown.load();
    while (n > 0) {
        if (countdown.compare_exchange_weak(n, n - 1)) {
            if (n != 1)
                return false;
            // Armed again for the next call while repeats are left.
            if (fault_repeats[index].load() > 0) {
                fault_repeats[index].fetch_sub(1);
                countdown.store(1);
            }
            Failed(fault_error[index].load());
            return true;
        }
    }
    return false;
}

void FillIdentity(const struct stat& st, FileIdentity* identity)
{
    identity->device = static_cast<std::uint64_t>(st.st_dev);
    identity->inode = static_cast<std::uint64_t>(st.st_ino);
    identity->links = static_cast<std::uint64_t>(st.st_nlink);
    identity->size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    identity->time = Nanoseconds(st.st_mtim);
    identity->owner = static_cast<std::uint32_t>(st.st_uid);
    identity->group = static_cast<std::uint32_t>(st.st_gid);
    identity->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    identity->regular = S_ISREG(st.st_mode);
    identity->directory = S_ISDIR(st.st_mode);
    identity->symbolic_link = S_ISLNK(st.st_mode);
}

// Writes all bytes at `offset`; the fault seam lets half of them through.
bool WriteAllAt(int fd, std::uint64_t offset, const char* data, std::uint64_t count)
{
    std::uint64_t limit = count;
    bool fault = Faulted(FilePoint::kWrite);
    int fault_errno = errno;
    if (fault)
        limit = count / 2;
    std::uint64_t done = 0;
    while (done < limit) {
        std::uint64_t chunk = limit - done < kMaxIo ? limit - done : kMaxIo;
        ssize_t n = pwrite(fd, data + done, chunk, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (n == 0)
            return Failed(ENOSPC);
        done += static_cast<std::uint64_t>(n);
    }
    if (fault)
        return Failed(fault_errno);
    last_error = FileError::kNone;
    last_error_code = 0;
    return true;
}

// Copies `count` bytes at `offset` from one descriptor to the other, inside
// the kernel where it can; the caller gives up the run token.
bool CopyRange(int in, int out, std::uint64_t offset, std::uint64_t count, std::uint64_t* copied)
{
    std::uint64_t done = 0;
    bool kernel_copy = true;
    char buffer[16384];
    while (done < count) {
        std::uint64_t chunk = count - done < kMaxIo ? count - done : kMaxIo;
        if (kernel_copy) {
            off_t in_offset = static_cast<off_t>(offset + done);
            off_t out_offset = in_offset;
            ssize_t n = copy_file_range(in, &in_offset, out, &out_offset, chunk, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                break;  // the source ended
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return Failed(errno);
            kernel_copy = false;
        }
        std::uint64_t part = chunk < sizeof buffer ? chunk : sizeof buffer;
        ssize_t n = pread(in, buffer, part, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (n == 0)
            break;
        std::uint64_t got = static_cast<std::uint64_t>(n);
        std::uint64_t put = 0;
        while (put < got) {
            ssize_t w = pwrite(out, buffer + put, got - put, static_cast<off_t>(offset + done + put));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return Failed(errno);
            }
            if (w == 0)
                return Failed(ENOSPC);
            put += static_cast<std::uint64_t>(w);
        }
        done += got;
    }
    if (copied)
        *copied = done;
    return done == count || Failed(EIO);
}

}  // namespace

namespace file {

FileHandle CreateExclusive(const char* path, std::uint32_t mode)
{
    if (!path || !path[0])
        return 0;
    if (Faulted(FilePoint::kCreate))
        return 0;
    BlockingCall blocking;
    mode_t open_mode = mode == kDefaultMode ? 0666 : static_cast<mode_t>(mode & 07777);
    int fd;
    do
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, open_mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Failed(errno);
        return 0;
    }
    // The umask must not change bits that were asked for.
    if (mode != kDefaultMode)
        fchmod(fd, open_mode);
    return ToHandle(fd);
}

bool Truncate(FileHandle handle, std::uint64_t length)
{
    int fd = ToFd(handle);
    if (fd < 0 || length > static_cast<std::uint64_t>(INT64_MAX))
        return Failed(EBADF);
    if (Faulted(FilePoint::kTruncate))
        return false;
    BlockingCall blocking;
    int result;
    do
        result = ftruncate(fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    return result == 0 || Failed(errno);
}

bool IdentityOf(FileHandle handle, FileIdentity* identity)
{
    int fd = ToFd(handle);
    if (fd < 0 || !identity)
        return false;
    BlockingCall blocking;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Failed(errno);
    FillIdentity(st, identity);
    return true;
}

bool PathIdentity(const char* path, bool follow_links, FileIdentity* identity)
{
    if (!path || !identity)
        return false;
    BlockingCall blocking;
    struct stat st;
    int result = follow_links ? stat(OrCurrent(path), &st) : lstat(OrCurrent(path), &st);
    if (result != 0)
        return Failed(errno);
    FillIdentity(st, identity);
    return true;
}

bool CanWrite(const char* path)
{
    if (!path || !path[0])
        return false;
    BlockingCall blocking;
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool ResolveLinks(const char* path, char* output, std::size_t size)
{
    if (!path || !path[0] || !output || size == 0)
        return false;
    BlockingCall blocking;
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return Failed(errno);
    std::size_t length = std::strlen(resolved);
    bool fits = length < size;
    if (fits)
        std::memcpy(output, resolved, length + 1);
    free(resolved);
    return fits || Failed(ENAMETOOLONG);
}

bool Flush(FileHandle handle)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    if (Faulted(FilePoint::kFlush))
        return false;
    BlockingCall blocking;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 || Failed(errno);
}

bool FlushDirectoryOf(const char* path)
{
    if (!path)
        return false;
    PathSplit split;
    if (!Split(OrCurrent(path), &split))
        return false;
    if (Faulted(FilePoint::kFlush))
        return false;
    BlockingCall blocking;
    int fd;
    do
        fd = open(split.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Failed(errno);
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    // Some file systems cannot flush a folder; there is nothing more to do.
    bool ok = result == 0 || errno == EINVAL || errno == EROFS;
    int error = errno;
    close(fd);
    return ok || Failed(error);
}

bool CloseChecked(FileHandle handle)
{
    int fd = ReleaseFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    bool fault = Faulted(FilePoint::kClose);
    int fault_errno = errno;
    BlockingCall blocking;
    // After close, even with EINTR, the descriptor is gone: never retry.
    int result = close(fd);
    if (fault)
        return Failed(fault_errno);
    return result == 0 || errno == EINTR || Failed(errno);
}

bool RenameReplacing(const char* from, const char* to)
{
    if (!from || !to || !from[0] || !to[0])
        return false;
    if (Faulted(FilePoint::kRename))
        return false;
    BlockingCall blocking;
    return rename(from, to) == 0 || Failed(errno);
}

bool HardLink(const char* existing, const char* new_path)
{
    if (!existing || !new_path || !existing[0] || !new_path[0])
        return false;
    if (Faulted(FilePoint::kLink))
        return false;
    BlockingCall blocking;
    return link(existing, new_path) == 0 || Failed(errno);
}

Reservation Preallocate(FileHandle handle, std::uint64_t size)
{
    int fd = ToFd(handle);
    if (fd < 0 || size > static_cast<std::uint64_t>(INT64_MAX)) {
        Failed(EBADF);
        return Reservation::kFailed;
    }
    if (Faulted(FilePoint::kPreallocate))
        return Reservation::kFailed;
    if (size == 0)
        return Reservation::kReserved;
    BlockingCall blocking;
    int result;
    do
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Reservation::kReserved;
    if (errno == EOPNOTSUPP || errno == ENOSYS)
        return Reservation::kUnsupported;
    Failed(errno);
    return Reservation::kFailed;
}

bool SetOwnerAndMode(FileHandle handle, std::uint32_t owner, std::uint32_t group, std::uint32_t mode)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    BlockingCall blocking;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Failed(errno);
    if (st.st_uid != owner || st.st_gid != group) {
        if (fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0)
            return Failed(errno);
    }
    // fchown may clear set-user and set-group bits: set the mode afterwards.
    if (fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0)
        return Failed(errno);
    return true;
}

bool ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t count,
            std::uint32_t* read_out)
{
    if (read_out)
        *read_out = 0;
    int fd = ToFd(handle);
    if (fd < 0 || (!buffer && count > 0))
        return Failed(EBADF);
    BlockingCall blocking;
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t chunk = count - total < kMaxIo ? count - total : kMaxIo;
        ssize_t n = pread(fd, static_cast<char*>(buffer) + total, chunk, static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (n == 0)
            break;
        total += static_cast<std::uint32_t>(n);
    }
    if (read_out)
        *read_out = total;
    return true;
}

bool WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer, std::uint32_t count)
{
    int fd = ToFd(handle);
    if (fd < 0 || (!buffer && count > 0))
        return Failed(EBADF);
    BlockingCall blocking;
    return WriteAllAt(fd, offset, static_cast<const char*>(buffer), count);
}

bool CopyContents(FileHandle from, FileHandle to, std::uint64_t offset, std::uint64_t count,
                  std::uint64_t* copied)
{
    if (copied)
        *copied = 0;
    int in = ToFd(from);
    int out = ToFd(to);
    if (in < 0 || out < 0)
        return Failed(EBADF);
    if (Faulted(FilePoint::kWrite)) {
        // Half of the bytes go, as with a disk that fills up.
        int error = errno;
        BlockingCall blocking;
        CopyRange(in, out, offset, count / 2, copied);
        return Failed(error);
    }
    BlockingCall blocking;
    return CopyRange(in, out, offset, count, copied);
}

FileError LastError() { return last_error; }

int LastErrorCode() { return last_error_code; }

const char* ErrorText(int code)
{
    for (const ErrorName& name : kErrorNames)
        if (name.code == code)
            return name.text;
    return nullptr;
}

void IgnoreWriteSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
}

void InjectFault(FilePoint point, int nth, int error, int times)
{
    int index = static_cast<int>(point);
    if (index < 0 || index >= static_cast<int>(FilePoint::kCount))
        return;
    fault_error[index].store(error);
    fault_repeats[index].store(times > 1 ? times - 1 : 0);
    fault_countdown[index].store(nth < 0 ? 0 : nth);
}

void ClearFaults()
{
    for (auto& countdown : fault_countdown)
        countdown.store(0);
    for (auto& repeats : fault_repeats)
        repeats.store(0);
}

namespace raw {

int CreateExclusive(const char* path, std::uint32_t mode, bool* exists)
{
    *exists = false;
    if (!path || !path[0])
        return -1;
    int fd;
    do
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode & 0777));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        *exists = errno == EEXIST;
    return fd;
}

bool WriteAll(int descriptor, const void* buffer, std::size_t count)
{
    const char* data = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = write(descriptor, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Flush(int descriptor)
{
    int result;
    do
        result = fsync(descriptor);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool Close(int descriptor) { return close(descriptor) == 0; }

bool ModeOf(const char* path, std::uint32_t* mode)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return false;
    *mode = static_cast<std::uint32_t>(st.st_mode & 0777);
    return true;
}

bool WritableDirectory(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace raw

}  // namespace file

}  // namespace tsl

// ---------------------------------------------------------------------------
// Installer support.
// ---------------------------------------------------------------------------

extern char** environ;

namespace tsl {

namespace file {

bool Remove(const char* path)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    return unlink(path) == 0 || Failed(errno);
}

bool RemoveFolder(const char* path)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    return rmdir(path) == 0 || Failed(errno);
}

bool SetPathMode(const char* path, std::uint32_t mode)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    return chmod(path, static_cast<mode_t>(mode & 07777)) == 0 || Failed(errno);
}

bool SetPathLastWriteTime(const char* path, std::uint64_t time)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    if (time == 0)
        return true;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time / 1000000000u);
    times[1].tv_nsec = static_cast<long>(time % 1000000000u);
    BlockingCall blocking;
    return utimensat(AT_FDCWD, path, times, 0) == 0 || Failed(errno);
}

bool TryLockExclusive(FileHandle handle)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || Failed(errno);
}

}  // namespace file

namespace process {

std::uint32_t EffectiveUser() { return static_cast<std::uint32_t>(geteuid()); }

std::uint32_t RealUser() { return static_cast<std::uint32_t>(getuid()); }

bool Spawn(const char* const* argv, const char* directory, bool wait, int* status)
{
    if (status)
        *status = -1;
    if (!argv || !argv[0] || !argv[0][0])
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (directory && directory[0])
        posix_spawn_file_actions_addchdir_np(&actions, directory);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    BlockingCall blocking;
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    // A helper that is not waited for is reaped by init once this short
    // program has ended.
    if (!wait)
        return true;
    int raw = 0;
    pid_t waited;
    do
        waited = waitpid(pid, &raw, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return false;
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

}  // namespace process

}  // namespace tsl
