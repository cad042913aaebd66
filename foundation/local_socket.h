// Unix-domain stream sockets between processes of one user, and the file
// lock that orders them. The desktop editor's later starts hand their
// command line to the running instance through these before any window
// system is touched. Descriptors are plain system descriptors here (-1
// means none), closed with CloseDescriptor; every wait is bounded by a
// deadline in TickCount milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::local {

// Longest socket path the system takes.
inline constexpr std::size_t kSocketPathMax = 107;

enum class ConnectFailure {
    kNone,
    kNoServer,  // nobody listens there (no socket, or refused)
    kOther,  // any other failure (path too long, out of descriptors)
};

// Which file a socket's name was bound to, so that an ending server removes
// its own name only, never the one a newer server bound.
struct SocketFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Connects to the socket at `path`; -1 with the reason on failure.
[[nodiscard]] int Connect(const char* path, ConnectFailure* failure);
// Replaces whatever is at `path` with a listening socket that only its user
// may use (mode 0600); -1 on failure. The caller holds the lock that owns
// the name, so no live server is removed.
[[nodiscard]] int Listen(const char* path, SocketFile* file);
// Removes the socket at `path` while it is still the one `file` names.
void RemoveSocket(const char* path, const SocketFile& file);
// The user id of the process at the other end of a connected socket.
[[nodiscard]] bool PeerUser(int descriptor, std::uint32_t* user);

// Writes all `count` bytes before `deadline`; false on an error, a closed
// peer (no signal is raised) or the deadline.
[[nodiscard]] bool SendAll(int descriptor, const void* data, std::size_t count, std::uint64_t deadline);
// Reads exactly `count` bytes before `deadline`; false on an error, an end
// of the stream or the deadline.
[[nodiscard]] bool ReceiveAll(int descriptor, void* buffer, std::size_t count, std::uint64_t deadline);

// True when the peer has closed its end (or the socket failed); false while
// it is open, without waiting and without taking any byte.
[[nodiscard]] bool PeerClosed(int descriptor);

void CloseDescriptor(int descriptor);

// The lock file at `path`, made with mode 0600 when missing; a link or
// another user's file is refused. -1 on failure.
[[nodiscard]] int OpenLock(const char* path);
// Takes the exclusive lock without waiting; false when another process
// holds it. The kernel drops it when the process ends.
[[nodiscard]] bool TryLock(int descriptor);
// Takes it, trying until `deadline`.
[[nodiscard]] bool LockBefore(int descriptor, std::uint64_t deadline);
void Unlock(int descriptor);

}  // namespace tsl::local
