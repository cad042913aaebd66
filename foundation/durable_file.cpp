// Durable saving on POSIX: flushing, atomic replacement, links,
// preallocation, file identity, positional transfers, the fault seam that
// tests use to fail a chosen call, and descriptor calls that are safe in a
// fatal-signal handler.
#include "foundation/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/types.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>

#include "foundation/descriptor_io.h"
#include "foundation/file_descriptors.h"
#include "foundation/run_token.h"

namespace tsl {

using descriptors::Failed;
using descriptors::Nanoseconds;
using descriptors::OrCurrent;
using descriptors::PathSplit;
using descriptors::Split;
using descriptors::ReleaseFd;
using descriptors::ToFd;
using descriptors::ToHandle;

namespace {

constexpr std::uint64_t kMaxIo = 0x40000000;  // largest single positional transfer

// Armed fault points: the countdown to the failing call (0: off) and the
// errno to fail with.
std::atomic<int> fault_countdown[static_cast<int>(FilePoint::kCount)];
// Read only when a countdown reaches its failing call, so a value left here by an earlier test
// does nothing while the countdown is 0.
std::atomic<int> fault_error[static_cast<int>(FilePoint::kCount)];
std::atomic<int> fault_repeats[static_cast<int>(FilePoint::kCount)];  // failing calls after the first

// The errno value of the calling thread's last failed file call (0: none);
// LastError reads its meaning from it.
thread_local int last_error_code = 0;

// The errors a file operation meets most: what each means to the callers
// and the system's own words for it. Codes not listed are kOther, unnamed.
struct ErrorInfo {
    int code;
    FileError kind;
    const char* text;
};
// Several codes may share one kind and still keep their own words: ENOSPC and EDQUOT are both
// kNoSpace. A kOther entry is here only for its text, since Classify answers kOther for unlisted
// codes anyway.
constexpr ErrorInfo kErrors[] = {
    {ENOSPC, FileError::kNoSpace, "No space left on device"},
    {EDQUOT, FileError::kNoSpace, "Disk quota exceeded"},
    {EFBIG, FileError::kTooLarge, "File too large"},
    {EROFS, FileError::kReadOnly, "Read-only file system"},
    {EACCES, FileError::kDenied, "Permission denied"},
    {EPERM, FileError::kDenied, "Operation not permitted"},
    {ENOENT, FileError::kMissing, "No such file or directory"},
    {ENOTDIR, FileError::kMissing, "Not a directory"},
    {EISDIR, FileError::kOther, "Is a directory"},
    {EEXIST, FileError::kExists, "File exists"},
    {EBUSY, FileError::kBusy, "Device or resource busy"},
    {ETXTBSY, FileError::kBusy, "Text file busy"},
    {EIO, FileError::kOther, "Input/output error"},
    {EXDEV, FileError::kOther, "Invalid cross-device link"},
    {ENAMETOOLONG, FileError::kOther, "File name too long"},
    {ELOOP, FileError::kOther, "Too many levels of symbolic links"},
    {EMFILE, FileError::kOther, "Too many open files"},
    {ENFILE, FileError::kOther, "Too many open files in system"},
    {ENOMEM, FileError::kOther, "Cannot allocate memory"},
};

// Searches the table from the start, so a code should appear once. The result points into the
// constant table and stays valid for the life of the process; null means the code is not listed.
const ErrorInfo* FindError(int code)
{
    for (const ErrorInfo& info : kErrors)
        if (info.code == code)
            return &info;
    return nullptr;
}

FileError Classify(int error)
{
    // Zero is not in the table and would come out as kOther, so it is answered before the search.
    if (error == 0)
        return FileError::kNone;
    const ErrorInfo* info = FindError(error);
    return info ? info->kind : FileError::kOther;
}


// True when this call of `point` is the one armed to fail; errno is set.
bool Faulted(FilePoint point)
{
    // Each point counts its own calls. Armed with 3, the countdown goes 3, 2, 1 over the first two
    // calls and the third call, which finds 1, is the one that fails.
    int index = static_cast<int>(point);
    std::atomic<int>& countdown = fault_countdown[index];
    int n = countdown.load();
    while (n > 0) {
        // The exchange lets just one thread take each count. When it loses to another thread, or
        // fails for no reason as the weak form may, `n` is reloaded and the loop tests it again,
        // ending if the countdown has reached 0.
        if (countdown.compare_exchange_weak(n, n - 1)) {
            if (n != 1)
                return false;
            // Armed again for the next call while repeats are left.
            if (fault_repeats[index].load() > 0) {
                fault_repeats[index].fetch_sub(1);
                countdown.store(1);
            }
            // For a write the kill value is passed on as the error, and the caller raises the
            // signal through FailHalfWrite once half of the bytes are out.
            int error = fault_error[index].load();
            // A write lets half of its bytes through before it dies.
            if (error == file::kFaultKill && point != FilePoint::kWrite)
                raise(SIGKILL);
            Failed(error);
            return true;
        }
    }
    return false;
}

// The one place that turns a system stat record into a FileIdentity, shared by the handle and the
// path lookups so that their results can be compared field by field.
void FillIdentity(const struct stat& st, FileIdentity* identity)
{
    identity->device = static_cast<std::uint64_t>(st.st_dev);
    identity->inode = static_cast<std::uint64_t>(st.st_ino);
    identity->links = static_cast<std::uint64_t>(st.st_nlink);
    // st_size is signed; a negative value would turn into a huge unsigned size.
    identity->size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    identity->time = Nanoseconds(st.st_mtim);
    identity->owner = static_cast<std::uint32_t>(st.st_uid);
    identity->group = static_cast<std::uint32_t>(st.st_gid);
    // Keeps the permission, set-user, set-group and sticky bits and drops the file type, so
    // 0100644 becomes 0644. The type is kept in the three flags below.
    identity->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    identity->regular = S_ISREG(st.st_mode);
    identity->directory = S_ISDIR(st.st_mode);
    identity->symbolic_link = S_ISLNK(st.st_mode);
}

// The end of a write the seam stopped half way: a failure, or the kill.
bool FailHalfWrite(int error)
{
    if (error == file::kFaultKill)
        raise(SIGKILL);
    return Failed(error);
}

// Writes all bytes at `offset`; the fault seam lets half of them through.
bool WriteAllAt(int fd, std::uint64_t offset, const char* data, std::uint64_t count)
{
    std::uint64_t limit = count;
    // The seam is asked once per call of this function, not once per pwrite, so an armed count
    // does not depend on how the system splits the transfer.
    bool fault = Faulted(FilePoint::kWrite);
    // Saved at once, because the pwrite calls below may overwrite errno. The value has a meaning
    // only when `fault` is true.
    int fault_errno = errno;
    if (fault)
        limit = count / 2;
    std::uint64_t done = 0;
    while (done < limit) {
        std::uint64_t chunk = limit - done < kMaxIo ? limit - done : kMaxIo;
        // pwrite takes its position as an argument and leaves the descriptor's own offset alone,
        // so each round must add `done` itself. With offset 100 and a first write of 30 bytes, the
        // next one starts at 130.
        ssize_t n = pwrite(fd, data + done, chunk, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        // No progress without an error would repeat for ever, so it is reported as a full disk.
        if (n == 0)
            return Failed(ENOSPC);
        done += static_cast<std::uint64_t>(n);
    }
    // An armed write fails even though its half went through: with a count of 5, two bytes reach
    // the file and the caller still gets false.
    if (fault)
        return FailHalfWrite(fault_errno);
    last_error_code = 0;
    return true;
}

// Copies `count` bytes at `offset` from one descriptor to the other, inside
// the kernel where it can; the caller gives up the run token.
bool CopyRange(int in, int out, std::uint64_t offset, std::uint64_t count, std::uint64_t* copied)
{
    std::uint64_t done = 0;
    // Starts with the kernel's copy and turns false at most once. The plain copy then goes on from
    // `done`, so bytes already copied are not copied again.
    bool kernel_copy = true;
    char buffer[16384];
    while (done < count) {
        std::uint64_t chunk = count - done < kMaxIo ? count - done : kMaxIo;
        if (kernel_copy) {
            // Separate offset variables keep both descriptors' own positions unmoved, and the data
            // lands at the same offset in the target as in the source.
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
            // These four codes mean that the kernel cannot copy between this pair of files, which
            // reading and writing may still manage. Other codes, such as ENOSPC, are real failures
            // and end the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return Failed(errno);
            kernel_copy = false;
        }
        // A remainder of 40000 bytes goes through the buffer as 16384, 16384 and 7232.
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
        // pwrite may take less than it was given, so the buffer is emptied completely before the
        // next read overwrites it.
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
        // Counted only after the whole buffer is written, so `done` covers no byte that was read
        // but not stored.
        done += got;
    }
    if (copied)
        *copied = done;
    // A source that ends early is a failure, but its length is still reported: with a count of 100
    // and 60 bytes in the source, `copied` is 60 and the error is EIO. The error returns above
    // leave `copied` as the caller set it.
    return done == count || Failed(EIO);
}

}  // namespace

// Always returns false, so a caller can write `ok || Failed(errno)` to record the error and answer
// in one expression. It sets errno as well, which lets callers of Faulted pick up the injected
// code from there.
bool descriptors::Failed(int error)
{
    last_error_code = error;
    errno = error;
    return false;
}

namespace file {

// O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling link, so an
// existing file is never opened or emptied. The result is 0 on failure.
FileHandle CreateExclusive(const char* path, std::uint32_t mode)
{
    if (!path || !path[0])
        return 0;
    if (Faulted(FilePoint::kCreate))
        return 0;
    BlockingCall blocking;
    // The default mode leaves the choice to the umask: 0666 under a umask of 022 gives 0644. An
    // explicit mode is set again after the open.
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
    // The system's offset type is signed, so a length above INT64_MAX would turn negative in the
    // cast; it is refused with the same code as a bad handle.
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
    // With follow_links the answer describes the file a link leads to, and a dangling link fails.
    // Without it the link itself is described, which is the only way symbolic_link can come out
    // true.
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
    // AT_EACCESS asks with the effective user and group, the ones a later open is checked against;
    // the plain call would use the real ones. A refusal is an answer and not an error, so
    // last_error_code is not changed.
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool ResolveLinks(const char* path, char* output, std::size_t size)
{
    if (!path || !path[0] || !output || size == 0)
        return false;
    BlockingCall blocking;
    // With a null buffer realpath allocates the result, so it must be freed on both the fitting
    // and the too long path. Every part of the path must exist.
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return Failed(errno);
    std::size_t length = std::strlen(resolved);
    // Strictly less, to leave room for the NUL: a buffer of 10 takes a path of 9 bytes. When it
    // does not fit, `output` is not touched.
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

// Flushing a file does not by itself make its name durable. After a file is created, renamed or
// linked, the folder holding the entry has to be flushed too, which is done here by opening that
// folder and syncing it.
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
    // Taken before close, which may change errno.
    int error = errno;
    close(fd);
    return ok || Failed(error);
}

bool CloseChecked(FileHandle handle)
{
    int fd = ReleaseFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    // The seam only changes the reported result. The descriptor is closed all the same, so a test
    // that injects a failure here does not leak it, and the handle is used up whatever the result.
    bool fault = Faulted(FilePoint::kClose);
    int fault_errno = errno;
    BlockingCall blocking;
    // After close, even with EINTR, the descriptor is gone: never retry.
    int result = close(fd);
    if (fault)
        return Failed(fault_errno);
    // An interrupted close counts as success, because the descriptor is already released and there
    // is nothing left to retry.
    return result == 0 || errno == EINTR || Failed(errno);
}

bool RenameReplacing(const char* from, const char* to)
{
    if (!from || !to || !from[0] || !to[0])
        return false;
    if (Faulted(FilePoint::kRename))
        return false;
    BlockingCall blocking;
    // rename swaps the name in one step, so others see either the old file or the new one. Both
    // paths must be on the same file system, else it fails with EXDEV. For a durable save, flush
    // the new file before this call and its folder after it.
    return rename(from, to) == 0 || Failed(errno);
}

bool HardLink(const char* existing, const char* new_path)
{
    if (!existing || !new_path || !existing[0] || !new_path[0])
        return false;
    if (Faulted(FilePoint::kLink))
        return false;
    BlockingCall blocking;
    // Unlike a rename, link does not replace: a taken new_path fails with EEXIST, which LastError
    // reports as kExists.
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
    // fallocate rejects a length of zero with EINVAL, so an empty reservation is answered here as
    // done.
    if (size == 0)
        return Reservation::kReserved;
    BlockingCall blocking;
    int result;
    // KEEP_SIZE reserves the blocks but leaves the file's visible length alone, so a reader does
    // not see a tail of zeros and no truncation is needed if less is written.
    do
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Reservation::kReserved;
    // Kept apart from kFailed, and not recorded as an error, so that a caller can tell a file
    // system without reservations from a disk that has no room.
    if (errno == EOPNOTSUPP || errno == ENOSYS)
        return Reservation::kUnsupported;
    Failed(errno);
    return Reservation::kFailed;
}

bool CopyExtendedAttributes(FileHandle from, FileHandle to)
{
    int in = ToFd(from);
    int out = ToFd(to);
    if (in < 0 || out < 0)
        return Failed(EBADF);
    BlockingCall blocking;
    char names[4096];
    // The names come back one after another, each ended by a NUL, and `length` is their total. A
    // list larger than the buffer makes the call fail with ERANGE, and so the whole copy.
    ssize_t length = flistxattr(in, names, sizeof names);
    if (length < 0)
        return errno == ENOTSUP || Failed(errno);  // a file system without them
    char value[4096];
    // Steps over each name and its NUL: for "user.a" and "user.b" the total is 14 and `at` goes 0,
    // 7, 14.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char* name = names + at;
        ssize_t size = fgetxattr(in, name, value, sizeof value);
        if (size < 0 || fsetxattr(out, name, value, static_cast<std::size_t>(size), 0) != 0)
            return Failed(errno);
    }
    // The attributes chattr sets that a user may give a file (no dump, no
    // access times, no copy on write, compression, synchronous writes).
    constexpr int kUserFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOW_FL | FS_COMPR_FL | FS_NOCOMP_FL | FS_SYNC_FL;
    int old_flags = 0;
    if (ioctl(in, FS_IOC_GETFLAGS, &old_flags) != 0 || (old_flags & kUserFlags) == 0)
        return true;  // none to keep, or a file system without them
    int new_flags = 0;
    if (ioctl(out, FS_IOC_GETFLAGS, &new_flags) != 0)
        return Failed(errno);
    // Only the user's flags are taken from the source, set or cleared alike; whatever else the
    // target's file system has put on the new file stays.
    new_flags = (new_flags & ~kUserFlags) | (old_flags & kUserFlags);
    int set = 0;
    // The flags are read back because a file system may accept the call and still drop some of
    // them. The comparison below turns such a loss into EPERM.
    if (ioctl(out, FS_IOC_SETFLAGS, &new_flags) != 0 || ioctl(out, FS_IOC_GETFLAGS, &set) != 0)
        return Failed(errno);
    return (set & kUserFlags) == (old_flags & kUserFlags) || Failed(EPERM);
}

bool SetMode(FileHandle handle, std::uint32_t mode)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    BlockingCall blocking;
    return fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 || Failed(errno);
}

bool SetLastWriteTime(FileHandle handle, std::uint64_t time)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    // Zero means that no time was given: the file keeps the one it has and the call succeeds.
    if (time == 0)
        return true;
    struct timespec times[2];
    descriptors::WriteTimeOnly(time, times);
    BlockingCall blocking;
    return futimens(fd, times) == 0 || Failed(errno);
}

// Follows a chain of links by hand, one readlink at a time, because the last target need not exist
// and realpath would fail on it. The result is not normalized: it may be relative and may still
// contain "..".
bool FinalLinkTarget(const char* path, char* output, std::size_t size)
{
    if (!path || !path[0] || !output || size == 0)
        return false;
    constexpr int kMaxLinks = 40;  // as the system's own limit
    char current[PATH_MAX];
    char target[PATH_MAX];
    std::size_t length = std::strlen(path);
    if (length >= sizeof current)
        return Failed(ENAMETOOLONG);
    std::memcpy(current, path, length + 1);
    BlockingCall blocking;
    for (int hop = 0;; ++hop) {
        struct stat st;
        // A path that is missing or is no link ends the walk. At the first hop that means `path`
        // itself was not a link, which is an error; later it is the answer.
        if (lstat(current, &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (hop == 0)
                return Failed(EINVAL);
            length = std::strlen(current);
            if (length >= size)
                return Failed(ENAMETOOLONG);
            std::memcpy(output, current, length + 1);
            return true;
        }
        // Up to 40 links are followed; a 41st gives ELOOP, which also ends a chain that leads back
        // to itself.
        if (hop == kMaxLinks)
            return Failed(ELOOP);
        // readlink adds no NUL, so one byte is held back for the one stored below.
        ssize_t n = readlink(current, target, sizeof target - 1);
        if (n < 0)
            return Failed(errno);
        target[n] = '\0';
        if (target[0] == '/') {
            std::memcpy(current, target, static_cast<std::size_t>(n) + 1);
            continue;
        }
        // Relative to the folder that holds the link.
        char* slash = std::strrchr(current, '/');
        // The length of the folder part with its slash, or 0 when there is none. For "/a/b/link"
        // it is 5, so a target of "../c" gives "/a/b/../c".
        std::size_t folder = slash ? static_cast<std::size_t>(slash - current) + 1 : 0;
        if (folder + static_cast<std::size_t>(n) >= sizeof current)
            return Failed(ENAMETOOLONG);
        std::memcpy(current + folder, target, static_cast<std::size_t>(n) + 1);
    }
}

void Pause(std::uint32_t ms)
{
    // 1500 ms becomes 1 second and 500000000 nanoseconds; the second field must stay below one
    // second or nanosleep refuses it.
    struct timespec pause = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    BlockingCall blocking;
    // An interrupted nanosleep writes the time still left into the same variable, so the next
    // round waits only for the rest.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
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
    // Ownership is changed only when it differs, because fchown may be refused to an ordinary user
    // and there is no need to risk that when owner and group already match.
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
    // Cleared first, so that every failure reports 0 bytes, even one that comes after part of the
    // buffer was filled.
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
        // The end of the file is no error: the call succeeds with fewer bytes, and `read_out` is
        // the only sign of it.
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
    // On failure some of the bytes may already be in the file, and the count is not reported, so a
    // caller must treat the whole range as unknown.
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
        // The result is ignored because this call fails in any case; `copied` still tells how much
        // of the half arrived.
        CopyRange(in, out, offset, count / 2, copied);
        return FailHalfWrite(error);
    }
    BlockingCall blocking;
    return CopyRange(in, out, offset, count, copied);
}

FileError LastError() { return Classify(last_error_code); }

int LastErrorCode() { return last_error_code; }

const char* ErrorText(int code)
{
    const ErrorInfo* info = FindError(code);
    return info ? info->text : nullptr;
}

// By default these signals end the process. Once they are ignored, a write to a closed pipe
// returns EPIPE and one past the file size limit returns EFBIG, which LastError reports as
// kTooLarge. The setting holds for the whole process.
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
    // The countdown is stored last because it is what arms the point: a thread that sees it must
    // find the error and the repeats in place. With nth 2 and times 3, calls 2, 3 and 4 fail and
    // the fifth goes through; nth 0 or less disarms.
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

// The calls in this namespace work on bare descriptors and leave out the run token, the fault seam
// and last_error_code, so a fatal-signal handler can use them. Here `exists` tells a taken name,
// where another can be tried, from other failures.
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
        // Gives up without setting errno; the raw calls report only success or failure.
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
    // Making an entry in a folder takes both write and search permission, so both are asked for,
    // again with the effective user.
    return faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace raw

}  // namespace file

}  // namespace tsl
