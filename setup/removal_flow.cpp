// Removal of an installation from its uninstall configuration, and the
// pending operations left for the next login.
#include <cstdio>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/install_flow.h"
#include "setup/setup_disk.h"
#include "setup/setup_links.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

struct Removing {
    Disk* disk;
    const char* uninstaller;
    GrowBuffer failures;
    bool pending = false;
};

void Failed(Removing* r, const char* name)
{
    (void)r->failures.Append(name, std::strlen(name));  // the message is shortened on low memory
    (void)r->failures.Append("\n", 1);
}

template <class Each>
void ForEachKey(Configuration* config, const char* section, Each each)
{
    Ref<NameList> list = config->ListKeys(section);
    char key[kPathSize];
    while (list && list->Next(key, sizeof key))
        each(key);
}

void RemoveLinks(Removing* r, Configuration* config, const char* section, const char* folder)
{
    ForEachKey(config, section, [&](const char* key) {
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
        r->pending = r->pending || pending;
    });
}

// Once the listed files of `emptied` are gone: staging copies left by a
// killed installation go too (they are ours), then the folders left empty,
// up to the install folder.
void FinishFolder(Removing* r, const char* emptied, const char* folder, bool staging)
{
    if (staging && !r->disk->RemoveStagingIn(emptied))
        Failed(r, emptied);
    r->disk->RemoveEmptyFolders(emptied, folder, false);
}

bool PendingFile(Scope scope, char* output, std::size_t size)
{
    char state[kPathSize];
    return FindFolder(FolderKind::kState, scope, state, sizeof state) && JoinPath(state, "pending", output, size);
}

// Keeps an autostart entry (user scope) that runs a kept copy of setup with
// -p while operations are pending, and removes both when none are left.
void UpdateAutostart(Disk* disk, Scope scope, const char* program_path)
{
    char autostart[kPathSize];
    char state[kPathSize];
    char entry_path[kPathSize];
    char kept[kPathSize];
    if (scope != Scope::kUser || !FindFolder(FolderKind::kAutostart, scope, autostart, sizeof autostart) ||
        !FindFolder(FolderKind::kState, scope, state, sizeof state) ||
        !JoinPath(autostart, "setup-pending.desktop", entry_path, sizeof entry_path) ||
        !JoinPath(state, "setup-pending", kept, sizeof kept))
        return;
    bool pending = false;
    if (disk->PendingCount() == 0) {
        (void)RemoveOwnedFile(disk, entry_path, kept, &pending);  // best effort: it only runs -p
        (void)disk->RemoveFile(kept);  // Linux lets a running copy go as well
        return;
    }
    char text[4096];
    DesktopEntry entry{"Pending setup operations", kept, false, "-p", false, nullptr, nullptr};
    if (std::strcmp(program_path, kept) != 0)
        (void)disk->InstallFile(program_path, kept, &pending);  // an old copy still serves
    if (FormatDesktopEntry(entry, kept, text, sizeof text))
        (void)PlaceOwnedFile(disk, entry_path, text, false, kept);  // without it, the next setup run carries them out
}

}  // namespace

Outcome Remove(const SetupConfig& setup, const RunOptions& run)
{
    Outcome outcome;
    Configuration* config = setup.config.Get();
    Scope scope = ReadSetupBoolean(config, nullptr, "CurrentUserOnly", false) ? Scope::kUser : Scope::kMachine;
    BoundedCopy(outcome.install_folder, sizeof outcome.install_folder, setup.setup_folder);

    BoundedCopy(outcome.message, sizeof outcome.message, "Error in setup config file.\n");
    if (scope == Scope::kMachine && !run.privileged && !run.root[0]) {
        BoundedAppend(outcome.message, sizeof outcome.message, "Removing an installation for all users needs root.");
        return outcome;
    }
    Disk::Options options;
    options.root = run.root;
    options.dry_run = run.dry_run;
    options.machine_modes = scope == Scope::kMachine;
    Disk disk(options);
    // Only the uninstaller beside its configuration, with its record,
    // removes anything: a medium's configuration cannot.
    // Paths inside files are without the staging root; the configuration
    // was found on disk, with it.
    char uninstaller[kPathSize];
    char logical_config[kPathSize];
    char folder[kPathSize];
    char records[kPathSize];
    char record_path[kPathSize];
    std::size_t root_length = std::strlen(run.root);
    while (root_length > 0 && run.root[root_length - 1] == '/')
        --root_length;
    bool under_root = std::strncmp(setup.config_path, run.root, root_length) == 0 &&
                      setup.config_path[root_length] == '/';
    BoundedCopy(logical_config, sizeof logical_config, under_root ? setup.config_path + root_length : "");
    BoundedCopy(folder, sizeof folder, under_root ? setup.setup_folder + root_length : "");
    if (!folder[0])
        BoundedCopy(folder, sizeof folder, "/");
    std::size_t n = std::strlen(logical_config);
    bool named = n > 4 && std::strcmp(logical_config + n - 4, ".cfg") == 0;
    char real_program[kPathSize];
    if (named) {
        std::memcpy(uninstaller, logical_config, n - 4);
        uninstaller[n - 4] = '\0';
    }
    bool ours = named && disk.OnDisk(uninstaller, real_program, sizeof real_program) &&
                std::strcmp(real_program, run.program_path) == 0 &&
                FindFolder(FolderKind::kRecords, scope, records, sizeof records) &&
                RecordPath(records, uninstaller, record_path, sizeof record_path) &&
                RecordNames(disk, record_path, uninstaller);
    if (!ours) {
        BoundedAppend(outcome.message, sizeof outcome.message,
                      "Removal runs only as the uninstaller of an installation.");
        return outcome;
    }
    char pending_file[kPathSize];
    bool use_pending = !disk.HasRoot() && !disk.DryRun() && PendingFile(scope, pending_file, sizeof pending_file);
    if (use_pending)
        (void)disk.LoadPending(pending_file);  // an unreadable list is left alone

    Removing r{&disk, uninstaller, {}, false};
    GrowBuffer folders;  // folders that held listed files, each once, NUL-ended
    ForEachKey(config, "ProgramFiles", [&](const char* key) {
        char path[kPathSize];
        if (!IsValidName(key, NameKind::kRelativePath) || !JoinPath(folder, key, path, sizeof path)) {
            Failed(&r, key);
            return;
        }
        Removal removal = disk.RemoveFile(path);
        if (removal == Removal::kFailed) {
            Failed(&r, path);
            return;
        }
        r.pending = r.pending || removal == Removal::kPending;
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
            Failed(&r, parent);
    });
    const char* end = folders.Chars() + folders.Size();
    // Only a run that did not end can have left staging copies.
    char state[32] = {};
    bool staging = !config->GetString(nullptr, "InstallState", nullptr, state, sizeof state) ||
                   std::strcmp(state, "complete") != 0;
    for (const char* f = folders.Chars(); f && f < end; f += std::strlen(f) + 1)
        FinishFolder(&r, f, folder, staging);
    // DriverFiles name Windows drivers: nothing to do on Linux.
    char menu[kPathSize];
    char menu_folder[kPathSize];
    char group_id[kPathSize];
    char group[kPathSize];
    BoundedCopy(menu_folder, sizeof menu_folder, setup.menu_folder);
    if (FindFolder(FolderKind::kMenu, scope, menu, sizeof menu) && MakeIdPart(menu_folder, group_id, sizeof group_id) &&
        JoinPath(menu, group_id, group, sizeof group)) {
        RemoveLinks(&r, config, "MenuLinks", group);
        disk.RemoveEmptyFolders(group, group, true);
        char merge[kPathSize];
        char directories[kPathSize];
        char name[kPathSize];
        char path[kPathSize];
        bool pending = false;
        if (Concat(name, sizeof name, group_id, ".menu") && FindFolder(FolderKind::kMenuMerge, scope, merge, sizeof merge) && JoinPath(merge, name, path, sizeof path) &&
            disk.Exists(path) && OwnedBy(disk, path, uninstaller) && !RemoveOwnedFile(&disk, path, uninstaller, &pending))
            Failed(&r, path);
        if (Concat(name, sizeof name, group_id, ".directory") && FindFolder(FolderKind::kDirectories, scope, directories, sizeof directories) &&
            JoinPath(directories, name, path, sizeof path) && disk.Exists(path) && OwnedBy(disk, path, uninstaller) &&
            !RemoveOwnedFile(&disk, path, uninstaller, &pending))
            Failed(&r, path);
    }
    char desktop[kPathSize];
    if (FindFolder(FolderKind::kDesktop, scope, desktop, sizeof desktop))
        RemoveLinks(&r, config, "DesktopLinks", desktop);
    char path_folder[kPathSize];
    if (FindFolder(FolderKind::kPath, scope, path_folder, sizeof path_folder)) {
        RemoveLinks(&r, config, "RunLinks", path_folder);
        RemoveLinks(&r, config, "CmdLinks", path_folder);
    }
    if (r.failures.Size() > 0) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Uninstall incomplete: these could not be removed:\n");
        char names[kMessageSize];
        std::size_t k = r.failures.Size() < sizeof names - 1 ? r.failures.Size() : sizeof names - 1;
        std::memcpy(names, r.failures.Chars(), k);
        names[k] = '\0';
        BoundedAppend(outcome.message, sizeof outcome.message, names);
        if (use_pending && disk.SavePending(pending_file))
            UpdateAutostart(&disk, scope, run.program_path);
        outcome.exit_code = kExitError;
        return outcome;
    }
    // Last, once everything listed is gone or scheduled: the configuration,
    // the uninstaller (this running program; Linux lets it go) and the record.
    Removal a = disk.RemoveFile(logical_config);
    Removal b = disk.RemoveFile(uninstaller);
    Removal c = disk.RemoveFile(record_path);
    if (a == Removal::kFailed || b == Removal::kFailed || c == Removal::kFailed) {
        BoundedCopy(outcome.message, sizeof outcome.message, "Uninstall incomplete: the uninstaller could not be removed.");
        outcome.exit_code = kExitError;
        return outcome;
    }
    disk.RemoveEmptyFolders(folder, folder, true);
    // The records folder is setup's own; it goes with its last record.
    char setup_data[kPathSize];
    BoundedCopy(setup_data, sizeof setup_data, records);
    if (char* slash = std::strrchr(setup_data, '/'))
        *slash = '\0';
    disk.RemoveEmptyFolders(records, setup_data, true);
    if (!disk.HasRoot() && !disk.DryRun() && disk.IsFolder(menu)) {
        char real_menu[kPathSize];
        const char* argv[] = {"update-desktop-database", "-q", real_menu, nullptr};
        int status = 0;
        if (disk.OnDisk(menu, real_menu, sizeof real_menu))
            (void)process::Spawn(argv, nullptr, true, &status);  // optional: absent on many systems
    }
    r.pending = r.pending || a == Removal::kPending || b == Removal::kPending || c == Removal::kPending;
    if (use_pending) {
        (void)disk.SavePending(pending_file);  // failing, the next run finds the files again
        UpdateAutostart(&disk, scope, run.program_path);
    }
    outcome.success = true;
    outcome.exit_code = r.pending ? kExitPending : kExitDone;
    BoundedCopy(outcome.message, sizeof outcome.message,
                r.pending ? "Uninstall complete.\nSome files were locked and will be deleted next time the system is restarted."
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
    for (Scope scope : scopes) {
        if (scope == Scope::kMachine && !run.privileged)
            continue;
        Disk disk(Disk::Options{});
        char pending_file[kPathSize];
        if (!PendingFile(scope, pending_file, sizeof pending_file))
            continue;
        if (!disk.LoadPending(pending_file)) {
            ok = false;
            continue;
        }
        ok = disk.CarryOutPending() && ok;
        ok = disk.SavePending(pending_file) && ok;
        UpdateAutostart(&disk, scope, run.program_path);
        left += disk.PendingCount();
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
