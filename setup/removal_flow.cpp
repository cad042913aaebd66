// Removal of an installation from its uninstall configuration, and the
// pending operations left for the next login.
#include <cstdio>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/install_flow.h"
#include "setup/setup_disk.h"
#include "setup/setup_flow.h"
#include "setup/setup_links.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

struct Removing {
    const SetupConfig* setup;
    Flow* flow;
    Disk* disk;  // the flow's
    Configuration* config;  // the uninstall configuration
    char uninstaller[kPathSize];
    char logical_config[kPathSize];  // without the staging root
    char folder[kPathSize];  // the install folder, without the staging root
    char record_path[kPathSize];
    char menu[kPathSize];
    bool staging;  // the installation did not end: staging copies may be left
    GrowBuffer record_folders;  // folders the record names as made (NUL-ended)
};

void Failed(Removing* r, const char* name) { Failed(r->flow, name); }

template <class Each>
void ForEachKey(Configuration* config, const char* section, Each each)
{
    Ref<NameList> list = config->ListKeys(section);
    char key[kPathSize];
    // An empty key is no name: a line of NUL bytes that a kill during an
    // earlier save in place left behind reads as one.
    while (list && list->Next(key, sizeof key))
        if (key[0])
            each(key);
}

// The staging copy of `path` that a killed run may have left (the suffix is
// setup's own: no other program makes such a name).
void RemoveStagingOf(Removing* r, const char* path)
{
    char staged[kPathSize];
    if (r->staging && Concat(staged, sizeof staged, path, kNewSuffix) && r->disk->Exists(staged) &&
        r->disk->RemoveFile(staged) == Removal::kFailed)
        Failed(r, staged);
}

void RemoveLinks(Removing* r, const char* section, const char* folder)
{
    ForEachKey(r->config, section, [&](const char* key) {
        char path[kPathSize];
        bool pending = false;
        if (!IsValidName(key, NameKind::kSingleName) || !JoinPath(folder, key, path, sizeof path)) {
            Failed(r, key);
            return;
        }
        // A file of another owner at the name is left alone, not counted
        // as a failure of ours.
        if (r->disk->Exists(path) && !OwnedBy(*r->disk, path, r->uninstaller)) {
            Left(r->flow, path, " (not made by this installation; kept)");
            return;
        }
        if (!RemoveOwnedFile(r->disk, path, r->uninstaller, &pending))
            Failed(r, path);
        r->flow->pending = r->flow->pending || pending;
        RemoveStagingOf(r, path);
    });
}

// Only the uninstaller beside its configuration, with its record, removes
// anything: a medium's configuration cannot. Paths inside files are
// without the staging root; the configuration was found on disk, with it.
bool FindOwnInstallation(Removing* r)
{
    const SetupConfig& setup = *r->setup;
    const RunOptions& run = *r->flow->run;
    Outcome& outcome = r->flow->outcome;
    std::size_t root_length = std::strlen(run.root);
    while (root_length > 0 && run.root[root_length - 1] == '/')
        --root_length;
    bool under_root = std::strncmp(setup.config_path, run.root, root_length) == 0 &&
                      setup.config_path[root_length] == '/';
    BoundedCopy(r->logical_config, sizeof r->logical_config, under_root ? setup.config_path + root_length : "");
    BoundedCopy(r->folder, sizeof r->folder, under_root ? setup.setup_folder + root_length : "");
    if (!r->folder[0])
        BoundedCopy(r->folder, sizeof r->folder, "/");
    // The program's path has its links resolved; the folder keeps the name
    // it was installed under (through a linked HOME, say) when the
    // configuration's own line names the same folder.
    char named_folder[kPathSize];
    char on_disk[kPathSize];
    FileIdentity here;
    FileIdentity there;
    const char* base = std::strrchr(r->logical_config, '/');
    if (base && r->config->GetString(nullptr, "InstallFolder", nullptr, named_folder, sizeof named_folder) &&
        IsCleanAbsolutePath(named_folder) && r->disk->OnDisk(named_folder, on_disk, sizeof on_disk) &&
        file::PathIdentity(on_disk, true, &there) && r->disk->OnDisk(r->folder, on_disk, sizeof on_disk) &&
        file::PathIdentity(on_disk, true, &here) && here.device == there.device && here.inode == there.inode) {
        char config_name[kPathSize];
        BoundedCopy(config_name, sizeof config_name, base + 1);
        BoundedCopy(r->folder, sizeof r->folder, named_folder);
        if (!JoinPath(named_folder, config_name, r->logical_config, sizeof r->logical_config))
            r->logical_config[0] = '\0';
    }
    std::size_t n = std::strlen(r->logical_config);
    bool named = n > 4 && std::strcmp(r->logical_config + n - 4, ".cfg") == 0;
    char real_program[kPathSize];
    if (named) {
        std::memcpy(r->uninstaller, r->logical_config, n - 4);
        r->uninstaller[n - 4] = '\0';
    }
    // The running program must be the uninstaller beside the configuration.
    FileIdentity program;
    FileIdentity uninstaller;
    bool ours = named && r->disk->OnDisk(r->uninstaller, real_program, sizeof real_program) &&
                file::PathIdentity(real_program, true, &uninstaller) &&
                file::PathIdentity(run.program_path, true, &program) && program.device == uninstaller.device &&
                program.inode == uninstaller.inode &&
                RecordPath(r->flow->records, r->uninstaller, r->record_path, sizeof r->record_path) &&
                (RecordNames(*r->disk, r->record_path, r->uninstaller) ||
                 ConfigMarksFolder(*r->disk, r->logical_config, r->folder));
    if (!ours) {
        BoundedCopy(outcome.message, sizeof outcome.message,
                    "Error in setup config file.\nRemoval runs only as the uninstaller of an installation.");
        return false;
    }
    (void)ReadRecordFolders(*r->disk, r->record_path, &r->record_folders);  // without it, the configuration's list
    return true;
}

// Each listed file below the install folder, reached without following
// links and only while it is as setup wrote it; then the staging copies a
// killed run may have left and the folders left empty.
void RemoveProgramFiles(Removing* r)
{
    Disk& disk = *r->disk;
    GrowBuffer folders;  // folders (relative) that held listed files, each once, NUL-ended
    // The install folder itself holds setup's own staging copies, listed
    // files or not.
    if (r->staging && !folders.Append("", 1))
        Failed(r, r->folder);
    ForEachKey(r->config, "ProgramFiles", [&](const char* key) {
        char path[kPathSize];
        char stamp[64];
        if (!IsValidName(key, NameKind::kRelativePath) || !JoinPath(r->folder, key, path, sizeof path)) {
            Failed(r, key);
            return;
        }
        if (!r->config->GetString("ProgramFiles", key, nullptr, stamp, sizeof stamp))
            stamp[0] = '\0';
        const char* why = "";
        Removal removal = disk.RemoveBelow(r->folder, key, stamp, &why);
        if (removal == Removal::kFailed) {
            Failed(r, path);
            return;
        }
        if (removal == Removal::kLeft) {
            Left(r->flow, path, why);
            return;
        }
        r->flow->pending = r->flow->pending || removal == Removal::kPending;
        // Each folder that held listed files is finished once, after all
        // the files.
        char parent[kPathSize];
        BoundedCopy(parent, sizeof parent, key);
        char* slash = std::strrchr(parent, '/');
        if (slash)
            *slash = '\0';
        else
            parent[0] = '\0';
        bool known = false;
        const char* end = folders.Chars() + folders.Size();
        for (const char* f = folders.Chars(); f && f < end && !known; f += std::strlen(f) + 1)
            known = std::strcmp(f, parent) == 0;
        if (!known && !folders.Append(parent, std::strlen(parent) + 1))
            Failed(r, path);
    });
    const char* end = folders.Chars() + folders.Size();
    bool staging = r->staging;
    for (const char* f = folders.Chars(); f && f < end; f += std::strlen(f) + 1) {
        if (staging && !disk.RemoveStagingBelow(r->folder, f))
            Failed(r, f[0] ? f : r->folder);
        if (f[0])
            disk.RemoveEmptyFoldersBelow(r->folder, f);
    }
}

// The program group's entries, merge file and directory entry; the
// desktop's shortcuts and the path folder's launchers.
void RemoveShortcuts(Removing* r)
{
    Disk& disk = *r->disk;
    Scope scope = r->flow->scope;
    char menu_folder[kPathSize];
    char group_id[kPathSize];
    char group[kPathSize];
    BoundedCopy(menu_folder, sizeof menu_folder, r->setup->menu_folder);
    if (FindFolder(FolderKind::kMenu, scope, r->menu, sizeof r->menu) &&
        MakeIdPart(menu_folder, group_id, sizeof group_id) && JoinPath(r->menu, group_id, group, sizeof group)) {
        RemoveLinks(r, "MenuLinks", group);
        disk.RemoveEmptyFolders(group, group, true);
        char merge[kPathSize];
        char directories[kPathSize];
        char name[kPathSize];
        char path[kPathSize];
        bool pending = false;
        if (Concat(name, sizeof name, group_id, ".menu") && FindFolder(FolderKind::kMenuMerge, scope, merge, sizeof merge) &&
            JoinPath(merge, name, path, sizeof path)) {
            if (disk.Exists(path) && OwnedBy(disk, path, r->uninstaller) &&
                !RemoveOwnedFile(&disk, path, r->uninstaller, &pending))
                Failed(r, path);
            RemoveStagingOf(r, path);
        }
        if (Concat(name, sizeof name, group_id, ".directory") &&
            FindFolder(FolderKind::kDirectories, scope, directories, sizeof directories) &&
            JoinPath(directories, name, path, sizeof path)) {
            if (disk.Exists(path) && OwnedBy(disk, path, r->uninstaller) &&
                !RemoveOwnedFile(&disk, path, r->uninstaller, &pending))
                Failed(r, path);
            RemoveStagingOf(r, path);
        }
    }
    char desktop[kPathSize];
    if (FindFolder(FolderKind::kDesktop, scope, desktop, sizeof desktop))
        RemoveLinks(r, "DesktopLinks", desktop);
    char path_folder[kPathSize];
    if (FindFolder(FolderKind::kPath, scope, path_folder, sizeof path_folder)) {
        RemoveLinks(r, "RunLinks", path_folder);
        RemoveLinks(r, "CmdLinks", path_folder);
    }
    // A login file's staging copy beside it, from a run killed while the
    // search path was added.
    char home[kPathSize];
    char login[kPathSize];
    for (const char* name : {".profile", ".bash_profile"})
        if (scope == Scope::kUser && FindFolder(FolderKind::kHome, scope, home, sizeof home) &&
            JoinPath(home, name, login, sizeof login))
            RemoveStagingOf(r, login);
}

// Last, once everything listed is gone or scheduled: the uninstaller (this
// running program; Linux lets it go), the record and the configuration,
// then the folders they leave empty.
bool RemoveOwnFiles(Removing* r)
{
    Disk& disk = *r->disk;
    // The configuration goes last: until then a rerun of setup knows the
    // folder as its own and can finish (the record too, when it is there).
    Removal b = disk.RemoveFile(r->uninstaller);
    Removal c = disk.RemoveFile(r->record_path);
    RemoveStagingOf(r, r->record_path);
    Removal a = disk.RemoveFile(r->logical_config);
    if (a == Removal::kFailed || b == Removal::kFailed || c == Removal::kFailed)
        return false;
    r->flow->pending = r->flow->pending || a == Removal::kPending || b == Removal::kPending || c == Removal::kPending;
    // The records folder is setup's own; it goes with its last record.
    char setup_data[kPathSize];
    BoundedCopy(setup_data, sizeof setup_data, r->flow->records);
    if (char* slash = std::strrchr(setup_data, '/'))
        *slash = '\0';
    disk.RemoveEmptyFolders(r->flow->records, setup_data, true);
    return true;
}

// The desktop database's cache in the menu folder, when it is all the folder
// holds (the cache describes only the entries in it).
void RemoveLoneCache(Removing* r)
{
    Disk& disk = *r->disk;
    char real[kPathSize];
    if (disk.DryRun() || !r->menu[0] || !disk.OnDisk(r->menu, real, sizeof real))
        return;
    SearchHandle search = file::BeginSearch(real);
    if (!search)
        return;
    FileEntry entry;
    std::size_t entries = 0;
    bool cache = false;
    while (file::NextEntry(search, &entry)) {
        ++entries;
        cache = cache || std::strcmp(entry.name, "mimeinfo.cache") == 0;
    }
    file::EndSearch(search);
    char path[kPathSize];
    if (entries == 1 && cache && JoinPath(r->menu, "mimeinfo.cache", path, sizeof path))
        (void)disk.RemoveFile(path);  // regenerated by the next program that installs an entry
}

// The folders the installation made, deepest first, each while it is empty
// (one it found, the install folder included, is kept). Those inside the
// install folder were finished with its files. The desktop database's cache
// goes first from a menu folder that holds nothing else.
void RemoveCreatedFolders(Removing* r)
{
    Disk& disk = *r->disk;
    GrowBuffer folders;
    std::size_t count = 0;
    auto add = [&](const char* key) {
        std::size_t n = std::strlen(r->folder);
        bool inside = std::strncmp(key, r->folder, n) == 0 && key[n] == '/';
        if (IsCleanAbsolutePath(key) && std::strcmp(key, "/") != 0 && !inside &&
            folders.Append(key, std::strlen(key) + 1))
            ++count;
    };
    ForEachKey(r->config, "CreatedFolders", add);
    const char* noted_end = r->record_folders.Chars() + r->record_folders.Size();
    for (const char* f = r->record_folders.Chars(); f && f < noted_end; f += std::strlen(f) + 1)
        add(f);
    HeapArray<const char*> order;
    if (count == 0 || !order.Allocate(count))
        return;
    const char* f = folders.Chars();
    for (std::size_t i = 0; i < count; ++i, f += std::strlen(f) + 1)
        order[i] = f;
    // A folder's name is longer than each of its parents': longest first.
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j > 0 && std::strlen(order[j]) > std::strlen(order[j - 1]); --j) {
            const char* t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(order[i], r->menu) == 0)
            RemoveLoneCache(r);
        // One that is not empty stays; with files left for the next login,
        // it goes after them.
        if (!disk.RemoveFolderIfEmpty(order[i]) && r->flow->pending && disk.IsFolder(order[i]))
            disk.NotePendingFolder(order[i]);
    }
}

}  // namespace

Outcome Remove(const SetupConfig& setup, const RunOptions& run)
{
    Configuration* config = setup.config.Get();
    Flow flow(run, ReadSetupBoolean(config, nullptr, "CurrentUserOnly", false) ? Scope::kUser : Scope::kMachine);
    Outcome& outcome = flow.outcome;
    BoundedCopy(outcome.install_folder, sizeof outcome.install_folder, setup.setup_folder);
    Removing r{&setup, &flow, &flow.disk, config, {}, {}, {}, {}, {}, false, {}};
    // Only a run that did not end can have left staging copies.
    char state[32] = {};
    r.staging = !config->GetString(nullptr, "InstallState", nullptr, state, sizeof state) ||
                std::strcmp(state, "complete") != 0;
    if (!OpenFlow(&flow, "Error in setup config file.\nRemoving an installation for all users needs root.") ||
        !FindOwnInstallation(&r))
        return outcome;
    RemoveProgramFiles(&r);
    // DriverFiles name Windows drivers: nothing to do on Linux.
    RemoveShortcuts(&r);
    if (flow.failures.Size() > 0) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Uninstall incomplete: these could not be removed:\n");
        AppendNames(&outcome, flow.failures);
        if (flow.left.Size() > 0) {
            BoundedAppend(outcome.message, sizeof outcome.message, "Left in place:\n");
            AppendNames(&outcome, flow.left);
        }
        (void)ClosePending(&flow);  // failing, the next run finds the files again
        outcome.exit_code = kExitError;
        return outcome;
    }
    if (!RemoveOwnFiles(&r)) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Uninstall incomplete: the uninstaller could not be removed.");
        outcome.exit_code = kExitError;
        return outcome;
    }
    UpdateDesktopDatabase(&flow, r.menu);
    RemoveCreatedFolders(&r);
    if (!flow.pending && flow.disk.IsFolder(r.folder) && !flow.disk.DryRun())
        Left(&flow, r.folder, " (holds files that setup did not install; kept with them)");
    (void)ClosePending(&flow);  // failing, the next run finds the files again
    outcome.success = true;
    outcome.exit_code = flow.pending ? kExitPending : kExitDone;
    BoundedCopy(outcome.message, sizeof outcome.message,
                flow.pending ? "Uninstall complete.\nSome files were locked and will be deleted next time the system is restarted."
                             : "Uninstall complete.");
    if (flow.left.Size() > 0) {
        BoundedAppend(outcome.message, sizeof outcome.message, "\nLeft in place:\n");
        AppendNames(&outcome, flow.left);
    }
    return outcome;
}

Outcome RunPending(const RunOptions& run)
{
    Outcome outcome;
    // The user's own list, and as root the machine's too.
    const Scope scopes[] = {Scope::kUser, Scope::kMachine};
    bool ok = true;
    std::size_t left = 0;
    // The list names real paths: no staging root, no dry run.
    RunOptions plain = run;
    plain.root[0] = '\0';
    plain.dry_run = false;
    for (Scope scope : scopes) {
        if (scope == Scope::kMachine && !run.privileged)
            continue;
        Flow flow(plain, scope);
        if (!PendingFile(scope, flow.pending_file, sizeof flow.pending_file))
            continue;
        flow.use_pending = true;
        FileIdentity identity;
        if (file::PathIdentity(flow.pending_file, false, &identity)) {
            if (!LockScope(&flow) || !flow.disk.LoadPending(flow.pending_file)) {
                ok = false;
                continue;
            }
            ok = flow.disk.CarryOutPending() && ok;
        }
        // Without a list, an entry left by a killed run goes too.
        ok = ClosePending(&flow) && ok;
        left += flow.disk.PendingCount();
    }
    if (!ok) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Some pending operations could not be carried out.");
        return outcome;
    }
    outcome.success = true;
    outcome.exit_code = left ? kExitPending : kExitDone;
    return outcome;
}

}  // namespace tsl::setup
