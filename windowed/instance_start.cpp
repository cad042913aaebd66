// The start's side of the instance: the key, the place, the lock and the
// hand-off exchange.
#include "windowed/instance_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/private_folder.h"
#include "foundation/strings.h"
#include "windowed/hand_off.h"

namespace tsl {

// Decides whether a start hands its command line to a running process or becomes the instance
// itself. Display and program path are hashed into a key, which FindInstancePlace turns into a
// lock path and a socket path. InstanceStart::Settle encodes the record, takes the lock and tries
// the exchange. After kServe the lock is still held, and the caller must call Listen before
// Unlock; at the end it takes the lock with TryLock and calls RemoveSocket before letting go.
void InstanceDisplay(char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    buffer[0] = '\0';
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && wayland[0]) {
        std::snprintf(buffer, size, "wayland:%s", wayland);
        return;
    }
    const char* x = std::getenv("DISPLAY");
    if (!x || !x[0])
        return;
    std::snprintf(buffer, size, "x:%s", x);
    // ":0.1" and ":0" are one display; the screen is a window's business.
    char* colon = std::strrchr(buffer, ':');
    // The dot is sought only after the last colon, so dots in a host name stay: "x:my.host:0.1"
    // becomes "x:my.host:0".
    char* dot = colon ? std::strchr(colon, '.') : nullptr;
    if (dot)
        *dot = '\0';
}

std::uint64_t InstanceKey(const char* program_path, const char* display)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    // The NUL between the parts keeps "ab" with "c" apart from "a" with "bc". The multiplication
    // wraps at 64 bits by design, and the byte cast gives one result whether char is signed or
    // not.
    auto mix = [&hash](const char* text, bool with_nul) {
        for (const char* p = text; *p; ++p)
            hash = (hash ^ static_cast<std::uint8_t>(*p)) * 0x100000001b3u;
        if (with_nul)
            hash = (hash ^ 0u) * 0x100000001b3u;
    };
    mix(program_path ? program_path : "", true);
    mix(display ? display : "", false);
    return hash;
}

bool FindInstancePlace(const char* folder_name, std::uint64_t key, InstancePlace* place)
{
    file::PrivateFolderFailure failure = file::PrivateFolderFailure::kNone;
    int error = 0;
    const int folder = file::OpenPrivateFolder(folder_name, true, &failure, &error);
    if (folder < 0)
        return false;
    // The folder is opened only to have it made and checked; from here on its path is used.
    local::CloseDescriptor(folder);
    char path[kPathSize];
    if (!file::PrivateFolderPath(folder_name, path, sizeof path))
        return false;
    const unsigned long long k = key;
    const int a = std::snprintf(place->lock_path, sizeof place->lock_path, "%s/%016llx.lock", path, k);
    const int b = std::snprintf(place->socket_path, sizeof place->socket_path, "%s/%016llx.socket", path, k);
    // snprintf returns the length it wanted even when it cut the text, so a shortened path is
    // caught here and never used.
    return a > 0 && static_cast<std::size_t>(a) < sizeof place->lock_path && b > 0 &&
           static_cast<std::size_t>(b) <= local::kSocketPathMax;
}

InstanceStart::~InstanceStart() { local::CloseDescriptor(lock_); }

StartRole InstanceStart::Settle(const InstancePlace& place, const char* folder, int argc, const char* const* argv)
{
    // A second Settle starts afresh and gives up the descriptor of the first.
    local::CloseDescriptor(lock_);
    lock_ = -1;
    locked_ = false;
    place_ = place;
    hand_off_failed_ = false;
    // Refused before anything else: a long command line is never cut.
    GrowBuffer record;
    // The desktop's token for this start goes along, so that the window
    // brought forward for it may take the focus.
    const char* wayland = std::getenv("XDG_ACTIVATION_TOKEN");
    const char* startup = std::getenv("DESKTOP_STARTUP_ID");
    // The Wayland token wins when both are set; EncodeCommandLine leaves out one that is not
    // valid.
    const handoff::TokenKind token_kind = wayland && wayland[0]   ? handoff::TokenKind::kActivation
                                          : startup && startup[0] ? handoff::TokenKind::kStartupId
                                                                  : handoff::TokenKind::kNone;
    const handoff::EncodeResult encoded = handoff::EncodeCommandLine(
        folder, argc, argv, &record, token_kind, token_kind == handoff::TokenKind::kActivation ? wayland : startup);
    // The encoding comes before the lock, so a command line that is too long neither waits nor
    // holds up other starts.
    if (encoded == handoff::EncodeResult::kTooLong)
        return StartRole::kTooLong;
    if (encoded != handoff::EncodeResult::kOk)
        return StartRole::kAlone;

    lock_ = local::OpenLock(place_.lock_path);
    if (lock_ < 0 || !local::LockBefore(lock_, TickCount() + lock_ms_))
        return StartRole::kAlone;
    locked_ = true;

    local::ConnectFailure failure = local::ConnectFailure::kNone;
    const int socket = local::Connect(place_.socket_path, &failure);
    // The lock stays held on return, which keeps other starts waiting until this one listens.
    if (socket < 0)
        return StartRole::kServe;
    // Sending and receiving share one deadline, so a slow send leaves less time for the answer.
    const std::uint64_t deadline = TickCount() + exchange_ms_;
    std::uint32_t peer = 0;
    std::uint8_t answer[handoff::kAnswerSize] = {};
    // The server's user is checked first, so no byte of the command line goes to another user's
    // process.
    const bool taken = local::PeerUser(socket, &peer) && peer == process::EffectiveUser() &&
                       local::SendAll(socket, record.Data(), record.Size(), deadline) &&
                       local::ReceiveAll(socket, answer, sizeof answer, deadline) &&
                       handoff::ReadAnswer(answer) == handoff::Answer::kTaken;
    local::CloseDescriptor(socket);
    if (!taken) {
        hand_off_failed_ = true;
        return StartRole::kServe;
    }
    // The lock is held until the answer is in, so the running instance cannot finish MayEnd in the
    // middle of the exchange.
    Unlock();
    return StartRole::kHandedOver;
}

int InstanceStart::Listen()
{
    const int fd = local::Listen(place_.socket_path, &socket_file_);
    listening_ = fd >= 0;
    return fd;
}

void InstanceStart::Unlock()
{
    // The descriptor stays open, so TryLock can take the same lock again later.
    if (locked_)
        local::Unlock(lock_);
    locked_ = false;
}

bool InstanceStart::TryLock()
{
    // Without a lock file there is nobody to wait for, and a caller looping on this must not hang.
    if (lock_ < 0)
        return true;
    if (!locked_)
        locked_ = local::TryLock(lock_);
    return locked_;
}

void InstanceStart::RemoveSocket()
{
    // Only a name that Listen made is removed, and only once; a second call does nothing.
    if (listening_)
        local::RemoveSocket(place_.socket_path, socket_file_);
    listening_ = false;
}

}  // namespace tsl
