// Installer support on POSIX: removing files and folders, names below a
// trusted folder reached without links, modes and times, exclusive locks,
// the process's users, and starting a program with an argument vector
// (never through a shell).
#include "foundation/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/descriptor_io.h"
#include "foundation/file_descriptors.h"
#include "foundation/run_token.h"

// Wraps single system calls for paths, open handles and child processes. The path functions refuse
// a null or empty path with ENOENT, then give up the run token through a BlockingCall for the
// system call itself. Failures in the file namespace go through Failed with the errno value, while
// Spawn reports a plain false.
extern char** environ;

namespace tsl {

using descriptors::Failed;
using descriptors::ToFd;
using descriptors::ToHandle;

namespace file {

bool Remove(const char* path)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    // errno is read before the BlockingCall ends, so taking the token back cannot overwrite it.
    return unlink(path) == 0 || Failed(errno);
}

bool RemoveFolder(const char* path)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    return rmdir(path) == 0 || Failed(errno);
}

bool MakeFolder(const char* path)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    return mkdir(path, 0777) == 0 || Failed(errno);
}

bool SetPathMode(const char* path, std::uint32_t mode)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    BlockingCall blocking;
    // File-type bits are masked off: 0100644 becomes 0644.
    return chmod(path, static_cast<mode_t>(mode & 07777)) == 0 || Failed(errno);
}

bool SetPathLastWriteTime(const char* path, std::uint64_t time)
{
    if (!path || !path[0])
        return Failed(ENOENT);
    if (time == 0)
        return true;
    struct timespec times[2];
    descriptors::WriteTimeOnly(time, times);
    BlockingCall blocking;
    return utimensat(AT_FDCWD, path, times, 0) == 0 || Failed(errno);
}

bool TryLockExclusive(FileHandle handle)
{
    int fd = ToFd(handle);
    if (fd < 0)
        return Failed(EBADF);
    int result;
    // LOCK_NB makes a held lock fail at once, so the run token is kept here.
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || Failed(errno);
}

namespace {

int OpenRetrying(int at, const char* name, int flags)
{
    int fd;
    do
        fd = openat(at, name, flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the folder that holds the last part of `relative` below `base`,
// following no link below `base`; `last` gets the last part. -1 on failure
// (a link on the way fails with EACCES).
int OpenParentBeneath(const char* base, const char* relative, char* last, std::size_t size)
{
    if (!base || !base[0] || !relative || !relative[0] || relative[0] == '/') {
        Failed(ENOENT);
        return -1;
    }
    int fd = OpenRetrying(AT_FDCWD, base, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        Failed(errno);
        return -1;
    }
    const char* part = relative;
    for (;;) {
        const char* slash = std::strchr(part, '/');
        std::size_t n = slash ? static_cast<std::size_t>(slash - part) : std::strlen(part);
        if (n == 0 || n >= size || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) {
            close(fd);
            Failed(n >= size ? ENAMETOOLONG : ENOENT);
            return -1;
        }
        std::memcpy(last, part, n);
        last[n] = '\0';
        if (!slash)
            return fd;
        int next = OpenRetrying(fd, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        int error = errno;
        close(fd);
        if (next < 0) {
            // ELOOP or ENOTDIR for a link (or a file): refused, not missing.
            Failed(error == ELOOP || error == ENOTDIR ? EACCES : error);
            return -1;
        }
        fd = next;
        part = slash + 1;
    }
}

}  // namespace

FileHandle OpenBeneath(const char* base, const char* relative)
{
    char last[kPathSize];
    BlockingCall blocking;
    int folder = OpenParentBeneath(base, relative, last, sizeof last);
    if (folder < 0)
        return 0;
    int fd = OpenRetrying(folder, last, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    int error = errno;
    close(folder);
    if (fd < 0) {
        Failed(error == ELOOP ? EACCES : error);
        return 0;
    }
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        Failed(EACCES);
        return 0;
    }
    return ToHandle(fd);
}

bool IdentityBeneath(const char* base, const char* relative, FileIdentity* identity)
{
    char last[kPathSize];
    BlockingCall blocking;
    int folder = OpenParentBeneath(base, relative, last, sizeof last);
    if (folder < 0)
        return false;
    int fd = OpenRetrying(folder, last, O_PATH | O_NOFOLLOW);
    int error = errno;
    close(folder);
    if (fd < 0)
        return Failed(error);
    FileHandle handle = ToHandle(fd);
    bool ok = handle && IdentityOf(handle, identity);
    Close(handle);
    return ok;
}

bool RemoveBeneath(const char* base, const char* relative, bool folder)
{
    char last[kPathSize];
    BlockingCall blocking;
    int parent = OpenParentBeneath(base, relative, last, sizeof last);
    if (parent < 0)
        return false;
    bool ok = unlinkat(parent, last, folder ? AT_REMOVEDIR : 0) == 0;
    int error = errno;
    close(parent);
    return ok || Failed(error);
}

FileHandle OpenOwnProgram() { return OpenRead("/proc/self/exe"); }

FileHandle LockFolder(const char* path)
{
    if (!path || !path[0]) {
        Failed(ENOENT);
        return 0;
    }
    BlockingCall blocking;
    int fd = OpenRetrying(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        Failed(errno);
        return 0;
    }
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd);
        Failed(EBUSY);
        return 0;
    }
    return ToHandle(fd);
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
    io::DefaultChildSignals(&attributes);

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

bool StartProbe(bool (*probe)(), HeldProbe* held)
{
    *held = HeldProbe{};
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    BlockingCall blocking;
    pid_t pid = fork();
    if (pid == 0) {
        // The child's output would mix with the parent's.
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        close(ready[0]);
        close(release[1]);
        char answer = probe() ? '1' : '0';
        (void)!write(ready[1], &answer, 1);
        // Held until the parent closes its end.
        for (;;) {
            char byte;
            ssize_t got = read(release[0], &byte, 1);
            if (got == 0 || (got < 0 && errno != EINTR))
                break;
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char answer = '0';
    ssize_t n = -1;
    if (pid > 0) {
        do
            n = read(ready[0], &answer, 1);
        while (n < 0 && errno == EINTR);
    }
    close(ready[0]);
    held->pid = pid;
    held->release = release[1];
    if (pid > 0 && n == 1 && answer == '1')
        return true;
    EndProbe(held);
    return false;
}

void EndProbe(HeldProbe* held)
{
    if (held->release >= 0)
        close(held->release);
    if (held->pid > 0) {
        BlockingCall blocking;
        pid_t waited;
        do
            waited = waitpid(held->pid, nullptr, 0);
        while (waited < 0 && errno == EINTR);
    }
    *held = HeldProbe{};
}

}  // namespace process

}  // namespace tsl
