// What the installer writes besides program files: desktop entries for menu
// and desktop shortcuts, the menu merge file and directory entry of the
// program group, sh launchers, the search-path block of ~/.profile and the
// uninstall record. Each file it writes carries a marker naming the
// installation (its uninstaller), and a file is replaced or removed only
// while its marker names this installation.
#pragma once

#include <cstddef>

#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "setup/setup_disk.h"

namespace tsl::setup {

// One shortcut as a desktop entry.
struct DesktopEntry {
    const char* name;  // Name=
    const char* target;  // absolute program path for Exec=
    bool file_arguments;  // %F after the program
    const char* argument;  // one more quoted argument after the program, or null
    bool terminal;
    const char* mime_types;  // or null / empty
    const char* categories;  // or null / empty
};

// Text of a desktop entry (false when something cannot be written in one).
bool FormatDesktopEntry(const DesktopEntry& entry, const char* uninstaller, char* output, std::size_t size);
// Text of an sh launcher for `target`.
bool FormatLauncher(const char* target, const char* uninstaller, char* output, std::size_t size);

// Whether the file at `path` carries the marker of `uninstaller`.
bool OwnedBy(const Disk& disk, const char* path, const char* uninstaller);

enum class Placed { kWritten, kForeign, kFailed };
// Writes `text` at `path` unless a file of another owner is there.
Placed PlaceOwnedFile(Disk* disk, const char* path, const char* text, bool executable, const char* uninstaller);
// Removes the file at `path` if it is ours: false when a file of another
// owner is there or the removal failed (`pending` set when it was left for
// later).
bool RemoveOwnedFile(Disk* disk, const char* path, const char* uninstaller, bool* pending);

// The menu merge file that shows the program group with these desktop-file
// IDs (`ids` holds NUL-ended names end to end, `count` of them).
bool FormatMenuMerge(const char* group_name, const char* directory_id, const char* ids, std::size_t count,
                     const char* uninstaller, char* output, std::size_t size);
bool FormatDirectoryEntry(const char* group_name, const char* uninstaller, char* output, std::size_t size);

// The marked block that puts `folder` on PATH in a login shell.
bool FormatProfileBlock(const char* folder, char* output, std::size_t size);
// Whether the block for `folder` is already in the profile text.
bool HasProfileBlock(const char* profile_text, const char* folder);
// The length of the profile text without a block that a failed write left
// unfinished at its end (the text's own length when there is none).
std::size_t LengthWithoutHalfBlock(const char* profile_text);
// Whether `folder` is one of the entries of PATH (the same folder on disk).
bool OnSearchPath(const char* folder);

// The uninstall record for `uninstaller` in `records` (its path), and its text.
bool RecordPath(const char* records, const char* uninstaller, char* output, std::size_t size);
// `folders` (NUL-ended names, `folders_size` bytes) are those the
// installation is about to create: a run killed before its uninstall
// configuration lists them leaves them named here.
bool FormatRecord(const char* display_name, const char* uninstaller, const char* folder, const char* folders,
                  std::size_t folders_size, char* output, std::size_t size);
// The folders the record at `path` names as created, NUL-ended into
// `folders`.
bool ReadRecordFolders(const Disk& disk, const char* path, GrowBuffer* folders);
// Whether the record at `path` names `uninstaller` exactly.
bool RecordNames(const Disk& disk, const char* path, const char* uninstaller);
// Whether the uninstall configuration at `config_path` is one setup wrote
// for `folder` (its own line naming the folder): without the record, it
// marks the folder as setup's.
bool ConfigMarksFolder(const Disk& disk, const char* config_path, const char* folder);

}  // namespace tsl::setup
