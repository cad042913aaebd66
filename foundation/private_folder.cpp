// The per-user private folder: where it is, and opening it safely.
#include "foundation/private_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tsl::file {

namespace {
constexpr std::size_t kFolderPathMax = 4096;
}  // namespace

bool PrivateFolderPath(const char* name, char* buffer, std::size_t size)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    int n;
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        n = std::snprintf(buffer, size, "%s/%s", runtime, name);
    else
        n = std::snprintf(buffer, size, "/tmp/%s-%lu", name, static_cast<unsigned long>(geteuid()));
    return n > 0 && static_cast<std::size_t>(n) < size;
}

int OpenPrivateFolder(const char* name, bool create, PrivateFolderFailure* failure, int* error)
{
    *failure = PrivateFolderFailure::kNone;
    *error = 0;
    char dir[kFolderPathMax];
    if (!PrivateFolderPath(name, dir, sizeof dir)) {
        *failure = PrivateFolderFailure::kUnsafe;
        return -1;
    }
    if (create && mkdir(dir, 0700) != 0 && errno != EEXIST) {
        *failure = PrivateFolderFailure::kSystem;
        *error = errno;
        return -1;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *failure = PrivateFolderFailure::kSystem;
        *error = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)) {
        close(fd);
        *failure = PrivateFolderFailure::kUnsafe;
        return -1;
    }
    return fd;
}

}  // namespace tsl::file
