// Which tslw process serves a start: one instance per program file, user
// and display. Runs before any window system is touched.
//
// The instance's key is a hash of the program's resolved path and the
// display (WAYLAND_DISPLAY, else DISPLAY without its screen suffix); its
// lock file and socket lie in the user's private folder "tslw". A start
// takes the lock (waiting a bounded time), and while it holds it connects,
// sends its folder and arguments and reads the answer, all bounded. An
// answer "taken" ends the start; no server, a refusal or no answer in time
// make the start the new instance, which keeps the lock until it listens.
// The instance itself only ever tries the lock, from its loop, when it is
// about to end, so a start holding the lock never waits for an instance
// that waits for the lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_system.h"
#include "foundation/local_socket.h"

namespace tsl {

// How long a start waits for the lock, and for its whole exchange.
inline constexpr std::uint32_t kInstanceLockWaitMs = 10000;
inline constexpr std::uint32_t kInstanceExchangeMs = 10000;

// The display part of the key: WAYLAND_DISPLAY when set, else DISPLAY with
// its screen suffix (".0") taken off; empty without either.
void InstanceDisplay(char* buffer, std::size_t size);
// The key: 64-bit FNV-1a over the program path, a NUL and the display.
std::uint64_t InstanceKey(const char* program_path, const char* display);

// Where an instance's lock and socket are.
struct InstancePlace {
    char lock_path[kPathSize] = {};
    char socket_path[kPathSize] = {};
};
// The place in the private folder `folder_name` (made when missing); false
// when that folder is unsafe or cannot be made, or the socket's path is
// too long for the system.
[[nodiscard]] bool FindInstancePlace(const char* folder_name, std::uint64_t key, InstancePlace* place);

enum class StartRole {
    kServe,  // this process is the instance: it holds the lock until Listen
    kHandedOver,  // the running instance took the command line: end with 0
    kTooLong,  // the command line passes the record's bound: refused, nothing sent
    kAlone,  // no instance can be had (no folder, no lock): run as a process of its own
};

class InstanceStart {
public:
    InstanceStart() = default;
    ~InstanceStart();
    InstanceStart(const InstanceStart&) = delete;
    InstanceStart& operator=(const InstanceStart&) = delete;

    // Settles this start against `place`: the arguments (argv[0] the
    // program) and the working folder go to a running instance if there is
    // one.
    StartRole Settle(const InstancePlace& place, const char* folder, int argc, const char* const* argv);
    // The bounds of the lock wait and the exchange (tests shorten them).
    void SetBounds(std::uint32_t lock_ms, std::uint32_t exchange_ms)
    {
        lock_ms_ = lock_ms;
        exchange_ms_ = exchange_ms;
    }
    // kServe: whether a server was there and refused or did not answer.
    bool HandOffFailed() const { return hand_off_failed_; }

    // The instance's listening socket (kServe only); -1 on failure. The
    // caller owns the descriptor.
    [[nodiscard]] int Listen();
    // Drops the lock (the instance listens now, or gives up serving).
    void Unlock();
    // Takes the lock without waiting (the ending instance).
    [[nodiscard]] bool TryLock();
    // Removes the socket's name if it is still this instance's.
    void RemoveSocket();

private:
    InstancePlace place_;
    std::uint32_t lock_ms_ = kInstanceLockWaitMs;
    std::uint32_t exchange_ms_ = kInstanceExchangeMs;
    int lock_ = -1;
    bool locked_ = false;
    bool hand_off_failed_ = false;
    bool listening_ = false;
    local::SocketFile socket_file_;
};

}  // namespace tsl
