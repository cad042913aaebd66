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
};

void Failed(Removing* r, const char* name) { Failed(r->flow, name); }

template <class Each>
void ForEachKey(Configuration* config, const char* section, Each each)
{
    Ref<NameList> list = config->ListKeys(section);
    char key[kPathSize];
    while (list && list->Next(key, sizeof key))
        each(key);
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
        if (r->disk->Exists(path) && !OwnedBy(*r->disk, path, r->uninstaller))
            return;
        if (!RemoveOwnedFile(r->disk, path, r->uninstaller, &pending))
            Failed(r, path);
        r->flow->pending = r->flow->pending || pending;
    });
}

// Once the listed files of `emptied` are gone: staging copies left by a
// killed installation go too (they are ours), then the folders left empty,
// up to the install folder.
void FinishFolder(Removing* r, const char* emptied, bool staging)
{
    if (staging && !r->disk->RemoveStagingIn(emptied))
        Failed(r, emptied);
    r->disk->RemoveEmptyFolders(emptied, r->folder, false);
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
    std::size_t n = std::strlen(r->logical_config);
    bool named = n > 4 && std::strcmp(r->logical_config + n - 4, ".cfg") == 0;
    char real_program[kPathSize];
    if (named) {
        std::memcpy(r->uninstaller, r->logical_config, n - 4);
        r->uninstaller[n - 4] = '\0';
    }
    bool ours = named && r->disk->OnDisk(r->uninstaller, real_program, sizeof real_program) &&
                std::strcmp(real_program, run.program_path) == 0 &&
                RecordPath(r->flow->records, r->uninstaller, r->record_path, sizeof r->record_path) &&
                RecordNames(*r->disk, r->record_path, r->uninstaller);
    if (!ours) {
        BoundedCopy(outcome.message, sizeof outcome.message,
                    "Error in setup config file.\nRemoval runs only as the uninstaller of an installation.");
        return false;
    }
    return true;
}

void RemoveProgramFiles(Removing* r)
{
    Disk& disk = *r->disk;
    GrowBuffer folders;  // folders that held listed files, each once, NUL-ended
    ForEachKey(r->config, "ProgramFiles", [&](const char* key) {
        char path[kPathSize];
        if (!IsValidName(key, NameKind::kRelativePath) || !JoinPath(r->folder, key, path, sizeof path)) {
            Failed(r, key);
            return;
        }
        Removal removal = disk.RemoveFile(path);
        if (removal == Removal::kFailed) {
            Failed(r, path);
            return;
        }
        r->flow->pending = r->flow->pending || removal == Removal::kPending;
        // Each folder that held listed files is finished once, after all
        // the files.
        char parent[kPathSize];
        BoundedCopy(parent, sizeof parent, path);
        *std::strrchr(parent, '/') = '\0';
        bool known = false;
        const char* end = folders.Chars() + folders.Size();
        for (const char* f = folders.Chars(); f && f < end && !known; f += std::strlen(f) + 1)
            known = std::strcmp(f, parent) == 0;
        if (!known && !folders.Append(parent, std::strlen(parent) + 1))
            Failed(r, parent);
    });
    const char* end = folders.Chars() + folders.Size();
    // Only a run that did not end can have left staging copies.
    char state[32] = {};
    bool staging = !r->config->GetString(nullptr, "InstallState", nullptr, state, sizeof state) ||
                   std::strcmp(state, "complete") != 0;
    for (const char* f = folders.Chars(); f && f < end; f += std::strlen(f) + 1)
        FinishFolder(r, f, staging);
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
            JoinPath(merge, name, path, sizeof path) && disk.Exists(path) && OwnedBy(disk, path, r->uninstaller) &&
            !RemoveOwnedFile(&disk, path, r->uninstaller, &pending))
            Failed(r, path);
        if (Concat(name, sizeof name, group_id, ".directory") &&
            FindFolder(FolderKind::kDirectories, scope, directories, sizeof directories) &&
            JoinPath(directories, name, path, sizeof path) && disk.Exists(path) && OwnedBy(disk, path, r->uninstaller) &&
            !RemoveOwnedFile(&disk, path, r->uninstaller, &pending))
            Failed(r, path);
    }
    char desktop[kPathSize];
    if (FindFolder(FolderKind::kDesktop, scope, desktop, sizeof desktop))
        RemoveLinks(r, "DesktopLinks", desktop);
    char path_folder[kPathSize];
    if (FindFolder(FolderKind::kPath, scope, path_folder, sizeof path_folder)) {
        RemoveLinks(r, "RunLinks", path_folder);
        RemoveLinks(r, "CmdLinks", path_folder);
    }
}

// Last, once everything listed is gone or scheduled: the configuration, the
// uninstaller (this running program; Linux lets it go) and the record, then
// the folders they leave empty.
bool RemoveOwnFiles(Removing* r)
{
    Disk& disk = *r->disk;
    Removal a = disk.RemoveFile(r->logical_config);
    Removal b = disk.RemoveFile(r->uninstaller);
    Removal c = disk.RemoveFile(r->record_path);
    if (a == Removal::kFailed || b == Removal::kFailed || c == Removal::kFailed)
        return false;
    r->flow->pending = r->flow->pending || a == Removal::kPending || b == Removal::kPending || c == Removal::kPending;
    disk.RemoveEmptyFolders(r->folder, r->folder, true);
    // The records folder is setup's own; it goes with its last record.
    char setup_data[kPathSize];
    BoundedCopy(setup_data, sizeof setup_data, r->flow->records);
    if (char* slash = std::strrchr(setup_data, '/'))
        *slash = '\0';
    disk.RemoveEmptyFolders(r->flow->records, setup_data, true);
    return true;
}

}  // namespace

Outcome Remove(const SetupConfig& setup, const RunOptions& run)
{
    Configuration* config = setup.config.Get();
    Flow flow(run, ReadSetupBoolean(config, nullptr, "CurrentUserOnly", false) ? Scope::kUser : Scope::kMachine);
    Outcome& outcome = flow.outcome;
    BoundedCopy(outcome.install_folder, sizeof outcome.install_folder, setup.setup_folder);
    Removing r{&setup, &flow, &flow.disk, config, {}, {}, {}, {}, {}};
    if (!OpenFlow(&flow, "Error in setup config file.\nRemoving an installation for all users needs root.") ||
        !FindOwnInstallation(&r))
        return outcome;
    RemoveProgramFiles(&r);
    // DriverFiles name Windows drivers: nothing to do on Linux.
    RemoveShortcuts(&r);
    if (flow.failures.Size() > 0) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Uninstall incomplete: these could not be removed:\n");
        AppendNames(&outcome, flow.failures);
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
    (void)ClosePending(&flow);  // failing, the next run finds the files again
    outcome.success = true;
    outcome.exit_code = flow.pending ? kExitPending : kExitDone;
    BoundedCopy(outcome.message, sizeof outcome.message,
                flow.pending ? "Uninstall complete.\nSome files were locked and will be deleted next time the system is restarted."
                             : "Uninstall complete.");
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
        if (!flow.disk.LoadPending(flow.pending_file)) {
            ok = false;
            continue;
        }
        ok = flow.disk.CarryOutPending() && ok;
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
