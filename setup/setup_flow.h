// What the installation and removal flows share: the opening (the scope
// checks, the disk layer, the pending list), the list of names that failed
// or were left, and the closing (pending list, autostart entry, desktop
// database).
#pragma once

#include <cstddef>

#include "foundation/heap.h"
#include "setup/install_flow.h"
#include "setup/setup_disk.h"
#include "setup/setup_folders.h"

namespace tsl::setup {

struct Flow {
    Flow(const RunOptions& run, Scope scope);
    ~Flow();
    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

    const RunOptions* run;
    Scope scope;
    Disk disk;
    Outcome outcome;
    char pending_file[kPathSize] = {};
    bool use_pending = false;  // a real run outside a staging root
    char records[kPathSize] = {};  // the folder of uninstall records
    GrowBuffer failures;  // names not done, each with a line feed
    GrowBuffer left;  // names left in place on purpose, each with its reason and a line feed
    bool pending = false;  // something was left for the next login
    FileHandle lock = 0;  // held from the opening to the end (0 in a dry run)
};

// The opening: the scope must be usable by this user (else the message says
// why: `needs_root` for all users without root); then the lock of the scope
// is taken and its pending list loaded.
bool OpenFlow(Flow* flow, const char* needs_root);
// Notes a name that was not done / left in place with its reason.
void Failed(Flow* flow, const char* name);
void Left(Flow* flow, const char* name, const char* reason);
// The failures (or the names left) as message lines, cut to fit.
void AppendNames(Outcome* outcome, const GrowBuffer& names);
// Regenerates the desktop database of the menu folder (a real run only).
void UpdateDesktopDatabase(Flow* flow, const char* menu);
// Saves the pending list and keeps the autostart entry that carries it out
// at the next login while it is not empty. False when the list could not
// be saved.
bool ClosePending(Flow* flow);

bool PendingFile(Scope scope, char* output, std::size_t size);
// One setup at a time per scope: takes the lock of the scope (see OpenFlow).
bool LockScope(Flow* flow);

}  // namespace tsl::setup
