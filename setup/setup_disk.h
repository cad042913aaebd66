// Every change the installer makes on disk goes through a Disk: it prefixes
// the staging root, prints instead of acting in a dry run, gives
// machine-wide files fixed permission bits, copies through staging names
// and renames over the destination, and keeps the pending operations for
// files that are in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_system.h"
#include "foundation/heap.h"

namespace tsl::setup {

// An operation left for the next login: delete `path`, or replace `path`
// by `staged`.
struct PendingOperation {
    char staged[kPathSize];  // empty for a deletion
    char path[kPathSize];
};

// kLeft: not setup's to remove (reached through a link, or changed since
// setup wrote it); it stays.
enum class Removal { kGone, kPending, kFailed, kLeft };

// What setup notes of a file it installs (size and last-write time), as the
// text "size:time" kept beside its name in the uninstall configuration.
bool FormatStamp(const FileIdentity& identity, char* output, std::size_t size);
// Whether `identity` is that of a regular file with the stamp `text`.
bool MatchesStamp(const FileIdentity& identity, const char* text);

class Disk {
public:
    struct Options {
        const char* root = "";  // staging root ("" for none); never ends in "/"
        bool dry_run = false;
        bool machine_modes = false;  // 0644/0755 whatever the umask
    };
    explicit Disk(const Options& options);
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;

    bool DryRun() const { return dry_run_; }
    // One line of a dry run's plan: `verb`, the path, and a second path
    // after "<-" when one is given.
    void Plan(const char* verb, const char* path, const char* second = nullptr) const { Say(verb, path, second); }
    bool HasRoot() const { return root_[0] != '\0'; }
    // The path as it is on disk (with the staging root); false when too long.
    bool OnDisk(const char* path, char* output, std::size_t size) const;

    bool Exists(const char* path) const;
    bool IsFolder(const char* path) const;
    bool IsRegularFile(const char* path) const;
    // A folder with no entry (false for a missing folder); with
    // `staging_only`, one whose entries are all staging files of setup.
    bool IsEmptyFolder(const char* path, bool staging_only = false) const;
    // At most size - 1 bytes of the file's start, NUL-terminated.
    bool ReadStart(const char* path, char* buffer, std::size_t size) const;

    // Creates the folder and every missing folder above it.
    bool MakeFolders(const char* path);
    // Appends to `missing` (NUL-ended names) the folders MakeFolders(path)
    // would create, parents first.
    bool MissingFolders(const char* path, GrowBuffer* missing) const;
    // The folders this Disk created (paths without the staging root),
    // NUL-ended end to end, parents before their children.
    const GrowBuffer& CreatedFolders() const { return created_; }
    // Copies `source` (a real path, not under the root) to `destination`
    // through its staging name and renames it over the old file, which
    // survives every failure. A destination that is in use is left to the
    // pending operations (then `*pending` is set).
    bool InstallFile(const char* source, const char* destination, bool* pending);
    // The same from an open source (kept open; `shown` names it in a dry
    // run's plan).
    bool InstallFrom(FileHandle source, const char* shown, const char* destination, bool* pending);
    // Writes a small file whole through a staging name and a rename.
    bool WriteFile(const char* path, const char* text, std::size_t length, bool executable);
    // Replaces the user's file at `path` (a link is followed, and its target
    // replaced) by `text` through a staging file beside it, with the old
    // file's permission bits; the old file stays whole on every failure.
    // `verb` says what the dry run's plan shows.
    bool ReplaceFile(const char* path, const char* text, std::size_t length, const char* verb);
    Removal RemoveFile(const char* path);
    // Removes the file `relative` below the folder `base`, reached without
    // following a link below `base`, and only while it still has the stamp
    // (`stamp` null: any regular file). kLeft (with `why`) otherwise.
    Removal RemoveBelow(const char* base, const char* relative, const char* stamp, const char** why);
    // Removes the folder `relative` below `base` and then its parents while
    // they are empty, never `base`, following no link.
    void RemoveEmptyFoldersBelow(const char* base, const char* relative);
    // Removes the staging files in the folder `relative` below `base`
    // (which must be a real folder reached without links).
    bool RemoveStagingBelow(const char* base, const char* relative);
    // Removes `folder` and then its parents while they are empty, never
    // `stop` or a folder above it (`stop` is removed only when it is
    // `folder` itself and `remove_stop` is set).
    void RemoveEmptyFolders(const char* folder, const char* stop, bool remove_stop);
    bool RemoveFolderIfEmpty(const char* path);
    // Removes the staging files in `folder` (left by a killed run; no
    // product file has their suffix). False when one could not be removed.
    bool RemoveStagingIn(const char* folder);

    // Pending operations: loaded from and saved to `file` (0600, replaced
    // atomically). The list is not used under a staging root.
    bool LoadPending(const char* file);
    bool SavePending(const char* file);
    std::size_t PendingCount() const { return pending_count_; }
    const PendingOperation& Pending(std::size_t i) const { return pending_[i]; }
    // Carries out what can be done now; what is still in use stays. False
    // when an operation failed for another reason (it is dropped).
    bool CarryOutPending();
    // Folders made for the pending operations themselves (their list, the
    // kept copy of setup, the autostart entry), kept in the list so that
    // they go when it is done; NUL-ended end to end.
    void NotePendingFolder(const char* folder);
    const GrowBuffer& PendingFolders() const { return pending_folders_; }
    // Drops every pending operation that would change `path` later, and
    // deletes the staged file of a dropped replacement.
    void CancelPendingFor(const char* path);

private:
    bool AddPending(const char* staged, const char* path);
    void Say(const char* verb, const char* path, const char* second = nullptr) const;
    bool FixMode(const char* disk_path, bool executable);
    // Copies a regular file to a new staging file with its permission bits
    // (fixed ones machine-wide) and last-write time.
    bool CopyStaged(FileHandle from, const char* staged);

    char root_[kPathSize] = {};
    bool dry_run_ = false;
    bool machine_modes_ = false;
    GrowBuffer created_;
    GrowBuffer pending_folders_;
    HeapArray<PendingOperation> pending_;  // pending_count_ in use
    std::size_t pending_count_ = 0;
    bool pending_changed_ = false;
};

}  // namespace tsl::setup
