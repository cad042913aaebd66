// A per-user folder nobody else can reach, for the files processes of one
// user share: the clipboard store, the desktop editor's instance lock and
// socket. It is $XDG_RUNTIME_DIR/<name> when the runtime folder is an
// absolute path to a folder of this user that nobody else can write,
// otherwise /tmp/<name>-<uid>. Opening it checks that it is a real folder
// (not a link) owned by this user and takes group and other access away.
#pragma once

#include <cstddef>

namespace tsl::file {

// The folder's path for `name`; false when it does not fit in `size`.
[[nodiscard]] bool PrivateFolderPath(const char* name, char* buffer, std::size_t size);

enum class PrivateFolderFailure {
    kNone,
    kUnsafe,  // a link, another user's, or its path does not fit
    kSystem,  // the system refused; `error` says why
};

// Opens the folder (making it with mode 0700 when `create` is set) and
// returns its descriptor, or -1 with the reason in `failure` and the system
// error in `error` (0 for kUnsafe). The caller closes the descriptor.
[[nodiscard]] int OpenPrivateFolder(const char* name, bool create, PrivateFolderFailure* failure, int* error);

}  // namespace tsl::file
