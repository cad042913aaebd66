// The platform layer's own view of file handles, shared by its file sources
// (file_system.cpp, durable_file.cpp, file_tools.cpp) and nothing else: the
// handle table that turns handles into descriptors, and the error record
// that file::LastError reports. Only platform-layer files include it.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

#include "foundation/file_system.h"

namespace tsl::descriptors {

// The descriptor of `handle`, or -1 when it names no open file.
int ToFd(FileHandle handle);
// Gives `fd` a handle; closes it and returns 0 when every slot is taken.
FileHandle ToHandle(int fd);
// Forgets the handle and returns its descriptor for closing (-1 if none).
int ReleaseFd(FileHandle handle);

// "." for a null or empty path.
const char* OrCurrent(const char* path);
// A file time as nanoseconds (0 before 1970).
std::uint64_t Nanoseconds(const struct timespec& time);
// The futimens/utimensat pair that sets the last write time to `time`
// (nanoseconds) and leaves the access time.
void WriteTimeOnly(std::uint64_t time, struct timespec times[2]);

// A path cut into its directory (bounded; "." when it has none) and its
// last part, trailing slashes ignored.
struct PathSplit {
    char directory[kPathSize * 2];
    const char* name;
    std::size_t name_length;  // 0 for the root
};
// Splits `path` (not empty); false when its directory does not fit.
bool Split(const char* path, PathSplit* split);

// Records `error` as the calling thread's last file error (and errno);
// returns false, for `return Failed(errno);`.
bool Failed(int error);

}  // namespace tsl::descriptors
