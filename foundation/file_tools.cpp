// Installer support on POSIX: removing files and folders, modes and times,
// an exclusive lock, the process's users, and starting a program with an
// argument vector (never through a shell).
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
    times[0].tv_sec = 0;
    // UTIME_OMIT keeps the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // Splits nanoseconds into seconds and rest: 1500000000 gives 1 s and 500000000 ns.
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
    // LOCK_NB makes a held lock fail at once, so the run token is kept here.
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
    // Set first, so that every false return leaves -1.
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
    // Runs in the child before the program starts, so a relative argv[0] containing "/" is
    // resolved from `directory`.
    if (directory && directory[0])
        posix_spawn_file_actions_addchdir_np(&actions, directory);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // Ignored signals stay ignored across exec; resetting them spares the helper this process's
    // ignored SIGPIPE, for example. SIGKILL and SIGSTOP cannot be changed, so they are left out.
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Lasts until return, so other threads can run during the waitpid below too.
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
    // Exit code 3 gives 3; death by a signal gives -1, and Spawn still returns true.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

}  // namespace process

}  // namespace tsl
