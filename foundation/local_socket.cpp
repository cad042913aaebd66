// Unix-domain sockets and the lock file of the local hand-off.
#include "foundation/local_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "foundation/file_system.h"

namespace tsl::local {

namespace {

constexpr int kLockRetryMs = 5;

bool MakeAddress(const char* path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    if (length == 0 || length > kSocketPathMax || length >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path, length);
    return true;
}

// Milliseconds left before `deadline`, 0 once it has passed.
int Remaining(std::uint64_t deadline)
{
    const std::uint64_t now = TickCount();
    if (now >= deadline)
        return 0;
    const std::uint64_t left = deadline - now;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

// Waits until the descriptor is ready for `events`; false on the deadline
// or an error.
bool WaitReady(int descriptor, short events, std::uint64_t deadline)
{
    for (;;) {
        pollfd p{descriptor, events, 0};
        const int n = poll(&p, 1, Remaining(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

int Connect(const char* path, ConnectFailure* failure)
{
    *failure = ConnectFailure::kNone;
    sockaddr_un address;
    if (!MakeAddress(path, &address)) {
        *failure = ConnectFailure::kOther;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *failure = ConnectFailure::kOther;
        return -1;
    }
    int result;
    do
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(fd);
        *failure = error == ENOENT || error == ECONNREFUSED ? ConnectFailure::kNoServer : ConnectFailure::kOther;
        return -1;
    }
    return fd;
}

int Listen(const char* path, SocketFile* file)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    (void)unlink(path);  // a leftover of an instance that ended without removing it
    // The folder is the user's alone, so the name is never reachable by
    // others between the bind and the chmod.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path, 0600) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    struct stat st;
    if (lstat(path, &st) != 0) {
        close(fd);
        return -1;
    }
    file->device = st.st_dev;
    file->inode = st.st_ino;
    return fd;
}

void RemoveSocket(const char* path, const SocketFile& file)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == file.device && st.st_ino == file.inode)
        (void)unlink(path);  // best effort: a leftover is replaced by the next instance
}

bool PeerUser(int descriptor, std::uint32_t* user)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    *user = credentials.uid;
    return true;
}

bool SendAll(int descriptor, const void* data, std::size_t count, std::uint64_t deadline)
{
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        if (!WaitReady(descriptor, POLLOUT, deadline))
            return false;
        const ssize_t n = send(descriptor, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReceiveAll(int descriptor, void* buffer, std::size_t count, std::uint64_t deadline)
{
    char* bytes = static_cast<char*>(buffer);
    while (count > 0) {
        if (!WaitReady(descriptor, POLLIN, deadline))
            return false;
        const ssize_t n = recv(descriptor, bytes, count, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PeerClosed(int descriptor)
{
    char byte;
    ssize_t n;
    do
        n = recv(descriptor, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    while (n < 0 && errno == EINTR);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        (void)close(descriptor);  // a socket or lock file: nothing to flush
}

int OpenLock(const char* path)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool TryLock(int descriptor)
{
    int result;
    do
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LockBefore(int descriptor, std::uint64_t deadline)
{
    for (;;) {
        if (TryLock(descriptor))
            return true;
        if (errno != EWOULDBLOCK || Remaining(deadline) == 0)
            return false;
        poll(nullptr, 0, kLockRetryMs);
    }
}

void Unlock(int descriptor)
{
    if (descriptor >= 0)
        (void)flock(descriptor, LOCK_UN);  // closing the descriptor ends it too
}

}  // namespace tsl::local
