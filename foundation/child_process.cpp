// Helper processes: posix_spawn, reaping and ending.
#include "foundation/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/descriptor_io.h"

// Start hands back a process id, the only link between the three calls: Ended polls it without
// blocking, End kills and then waits. Once either has reaped the child, the caller must drop the
// id, because the system may reuse it.
extern char** environ;

namespace tsl::child {

int Start(const char* const* argv)
{
    if (!argv || !argv[0] || argv[0][0] != '/')
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Closing starts at 3, so the child keeps standard output and standard error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    io::DefaultChildSignals(&attributes);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns an error number, and pid counts only when that is 0.
    return spawned == 0 ? static_cast<int>(pid) : -1;
}

bool Ended(int pid)
{
    // For waitpid and kill, 0 and negative ids mean groups or any child, so a failed Start's -1
    // stops here, for End too.
    if (pid <= 0)
        return true;
    pid_t waited;
    do
        waited = waitpid(pid, nullptr, WNOHANG);
    while (waited < 0 && errno == EINTR);
    // Not a child of ours (any more) counts as ended.
    return waited == pid || waited < 0;
}

void End(int pid)
{
    // A child not yet reaped keeps its id, so the kill below cannot hit a reused one.
    if (Ended(pid))
        return;
    (void)kill(pid, SIGKILL);  // it is reaped just below either way
    pid_t waited;
    do
        waited = waitpid(pid, nullptr, 0);
    while (waited < 0 && errno == EINTR);
}

}  // namespace tsl::child
