// The opening and closing that installation and removal share.
#include "setup/setup_flow.h"

#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/setup_links.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

Disk::Options DiskOptions(const RunOptions& run, Scope scope)
{
    Disk::Options options;
    options.root = run.root;
    options.dry_run = run.dry_run;
    options.machine_modes = scope == Scope::kMachine;
    return options;
}

void AddLine(GrowBuffer* names, const char* a, const char* b = "")
{
    // The message is shortened on low memory.
    (void)names->Append(a, std::strlen(a));
    (void)names->Append(b, std::strlen(b));
    (void)names->Append("\n", 1);
}

}  // namespace

Flow::Flow(const RunOptions& run_options, Scope flow_scope)
    : run(&run_options), scope(flow_scope), disk(DiskOptions(run_options, flow_scope))
{
}

Flow::~Flow()
{
    if (lock)
        file::Close(lock);
}

// The lock is on a folder that belongs to the user of the scope and is
// never written, so no lock file is left behind and root never makes
// anything in a user's HOME: HOME for a user, /run for all users, the
// staging root itself for a staging tree (made when missing, as the
// installation would make it).
bool LockScope(Flow* flow)
{
    const RunOptions& run = *flow->run;
    char folder[kPathSize];
    FileIdentity identity;
    if (run.root[0]) {
        BoundedCopy(folder, sizeof folder, run.root);
        // The staging root and any missing folder above it.
        for (char* slash = std::strchr(folder + 1, '/');; slash = std::strchr(slash + 1, '/')) {
            if (slash)
                *slash = '\0';
            bool made = file::MakeFolder(folder) || file::LastError() == FileError::kExists;
            if (slash)
                *slash = '/';
            if (!made)
                return false;
            if (!slash)
                break;
        }
        if (!file::PathIdentity(folder, true, &identity) || !identity.directory)
            return false;
    } else if (flow->scope == Scope::kMachine) {
        BoundedCopy(folder, sizeof folder, "/run");
    } else if (!FindFolder(FolderKind::kHome, Scope::kUser, folder, sizeof folder)) {
        return false;
    }
    flow->lock = file::LockFolder(folder);
    return flow->lock != 0;
}

bool PendingFile(Scope scope, char* output, std::size_t size)
{
    char state[kPathSize];
    return FindFolder(FolderKind::kState, scope, state, sizeof state) && JoinPath(state, "pending", output, size);
}

bool OpenFlow(Flow* flow, const char* needs_root)
{
    const RunOptions& run = *flow->run;
    Outcome& outcome = flow->outcome;
    outcome.message[0] = '\0';
    if (flow->scope == Scope::kMachine && !run.privileged && !run.root[0]) {
        BoundedCopy(outcome.message, sizeof outcome.message, needs_root);
        return false;
    }
    char usable[kPathSize];
    if (flow->scope == Scope::kUser && !FindFolder(FolderKind::kHome, Scope::kUser, usable, sizeof usable)) {
        BoundedCopy(outcome.message, sizeof outcome.message,
                    "Error initializing install folder.\nHOME must name a folder by its full path, without control characters.");
        return false;
    }
    if (flow->scope == Scope::kUser && run.privileged) {
        // Root working in a HOME it does not own would leave files the
        // user cannot remove.
        char home[kPathSize];
        FileIdentity identity;
        if (!FindFolder(FolderKind::kHome, Scope::kUser, home, sizeof home) ||
            !file::PathIdentity(home, true, &identity) || identity.owner != process::EffectiveUser()) {
            BoundedCopy(outcome.message, sizeof outcome.message,
                        "Working for the current user as root in another user's home is refused.");
            return false;
        }
    }
    if (!run.dry_run && !LockScope(flow)) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Another setup is running (or its lock cannot be taken).");
        return false;
    }
    if (!FindFolder(FolderKind::kRecords, flow->scope, flow->records, sizeof flow->records)) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Error initializing install folder.");
        return false;
    }
    flow->use_pending = !flow->disk.HasRoot() && !flow->disk.DryRun() &&
                        PendingFile(flow->scope, flow->pending_file, sizeof flow->pending_file);
    if (flow->use_pending)
        (void)flow->disk.LoadPending(flow->pending_file);  // an unreadable list is left alone
    return true;
}

void Failed(Flow* flow, const char* name) { AddLine(&flow->failures, name); }

void Left(Flow* flow, const char* name, const char* reason) { AddLine(&flow->left, name, reason); }

void AppendNames(Outcome* outcome, const GrowBuffer& names)
{
    char text[kMessageSize];
    std::size_t n = names.Size() < sizeof text - 1 ? names.Size() : sizeof text - 1;
    if (n > 0)
        std::memcpy(text, names.Chars(), n);
    text[n] = '\0';
    BoundedAppend(outcome->message, sizeof outcome->message, text);
}

void UpdateDesktopDatabase(Flow* flow, const char* menu)
{
    Disk& disk = flow->disk;
    if (disk.HasRoot())
        return;
    if (disk.DryRun()) {
        disk.Plan("update the desktop database in", menu);
        return;
    }
    if (!disk.IsFolder(menu))
        return;
    char real_menu[kPathSize];
    const char* argv[] = {"update-desktop-database", "-q", real_menu, nullptr};
    int status = 0;
    if (disk.OnDisk(menu, real_menu, sizeof real_menu))
        (void)process::Spawn(argv, nullptr, true, &status);  // optional: absent on many systems
}

namespace {

// Notes the folders this run made for the pending operations: those on the
// way to `folder`.
void NoteFoldersTo(Disk* disk, const char* folder)
{
    const GrowBuffer& made = disk->CreatedFolders();
    std::size_t length = std::strlen(folder);
    for (const char* f = made.Chars(); f && f < made.Chars() + made.Size(); f += std::strlen(f) + 1) {
        std::size_t n = std::strlen(f);
        if (n <= length && std::strncmp(folder, f, n) == 0 && (folder[n] == '/' || folder[n] == '\0'))
            disk->NotePendingFolder(f);
    }
}

// The noted folders, deepest first (a folder's name is longer than its
// parents'), each while it is empty; one still in use stays.
void RemovePendingFolders(Disk* disk)
{
    const GrowBuffer& noted = disk->PendingFolders();
    const char* end = noted.Chars() + noted.Size();
    std::size_t longest = 0;
    for (const char* f = noted.Chars(); f && f < end; f += std::strlen(f) + 1)
        longest = std::strlen(f) > longest ? std::strlen(f) : longest;
    for (std::size_t length = longest; length > 0; --length)
        for (const char* f = noted.Chars(); f && f < end; f += std::strlen(f) + 1)
            if (std::strlen(f) == length)
                (void)disk->RemoveFolderIfEmpty(f);  // one that is not empty stays
}

}  // namespace

bool ClosePending(Flow* flow)
{
    if (!flow->use_pending)
        return true;
    Disk* disk = &flow->disk;
    // A user's autostart entry runs a kept copy of setup with -p while
    // operations are pending; both go when none are left.
    char autostart[kPathSize];
    char state[kPathSize];
    char entry_path[kPathSize];
    char kept[kPathSize];
    bool user = flow->scope == Scope::kUser &&
                FindFolder(FolderKind::kAutostart, flow->scope, autostart, sizeof autostart) &&
                FindFolder(FolderKind::kState, flow->scope, state, sizeof state) &&
                JoinPath(autostart, "setup-pending.desktop", entry_path, sizeof entry_path) &&
                JoinPath(state, "setup-pending", kept, sizeof kept);
    bool pending = false;
    if (disk->PendingCount() == 0) {
        if (!disk->SavePending(flow->pending_file))
            return false;
        // Done: the entry, the copy and the folders made for them.
        if (user) {
            (void)RemoveOwnedFile(disk, entry_path, kept, &pending);  // best effort: it only runs -p
            (void)disk->RemoveFile(kept);  // Linux lets a running copy go as well
        }
        RemovePendingFolders(disk);
        return true;
    }
    char folder[kPathSize];
    BoundedCopy(folder, sizeof folder, flow->pending_file);
    if (char* slash = std::strrchr(folder, '/'))
        *slash = '\0';
    if (!disk->MakeFolders(folder))
        return false;
    NoteFoldersTo(disk, folder);
    if (!user)
        return disk->SavePending(flow->pending_file);
    // The copy first, then the entry that runs it.
    if (std::strcmp(flow->run->program_path, kept) != 0) {
        FileHandle self = file::OpenOwnProgram();
        if (self)
            (void)disk->InstallFrom(self, flow->run->program_path, kept, &pending);  // an old copy still serves
        file::Close(self);
    }
    char text[4096];
    DesktopEntry entry{"Pending setup operations", kept, false, "-p", false, nullptr, nullptr};
    if (disk->IsRegularFile(kept) && FormatDesktopEntry(entry, kept, text, sizeof text))
        (void)PlaceOwnedFile(disk, entry_path, text, false, kept);  // without it, the next setup run carries them out
    NoteFoldersTo(disk, state);
    NoteFoldersTo(disk, autostart);
    return disk->SavePending(flow->pending_file);
}

}  // namespace tsl::setup
