// The installation and removal flows as functions of a loaded setup
// configuration and the user's choices. The dialog, the text mode and the
// unattended switch all end in these.
#pragma once

#include <cstddef>

#include "config/configuration.h"
#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/object.h"
#include "setup/setup_folders.h"

namespace tsl::setup {

// Exit codes of setup.
enum ExitCode : int { kExitDone = 0, kExitError = 1, kExitCancelled = 2, kExitPending = 3 };

inline constexpr std::size_t kMessageSize = 4000;

// The sections that list files and links, in the order they are installed.
enum class ListKind { kProgramFiles, kMenuLinks, kDesktopLinks, kRunLinks, kCmdLinks, kCount };

// The keys of one section once each, in configuration order, with their
// values: "key\0value\0" end to end.
struct SectionEntries {
    GrowBuffer text;
    std::size_t count = 0;
    // Steps through the entries: `at` starts as null.
    bool Next(const char** at, const char** key, const char** value) const;
};

// What the setup configuration says, read once.
struct SetupConfig {
    SectionEntries lists[static_cast<int>(ListKind::kCount)];
    // The source of each ProgramFiles entry as it was checked, in the same
    // order: the file copied later must be this one.
    HeapArray<FileIdentity> sources;
    Ref<Configuration> config;
    char config_path[kPathSize] = {};
    char setup_folder[kPathSize] = {};
    char description[kPathSize] = {};
    char menu_folder[kPathSize] = {};
    char license_path[kPathSize] = {};  // joined to the setup folder
    char target_folder[kPathSize] = {};
    char uninstall_link[kPathSize] = {};
    char readme_file[kPathSize] = {};  // empty: none
    char readme_program[kPathSize] = {};
    bool current_user_only = false;
    bool install = false;  // a complete installation request
    bool uninstall = false;
};

// How this run was started.
struct RunOptions {
    char program_path[kPathSize] = {};
    char root[kPathSize] = {};  // staging root, or empty
    bool dry_run = false;
    bool unattended = false;
    bool privileged = false;  // the effective user is root
};

// The Setup dialog's choices.
struct Choices {
    char folder[kPathSize] = {};
    bool menu = true;
    bool desktop = true;
    bool path = true;
    bool current_user = false;
    bool current_user_locked = false;
};

struct Outcome {
    int exit_code = kExitError;
    bool success = false;  // no error icon
    char message[kMessageSize] = {};
    // A readme to open after the message, inside the install folder.
    bool show_readme = false;
    char readme_program[kPathSize] = {};
    char readme_path[kPathSize] = {};
    char install_folder[kPathSize] = {};
};

// Value words of setup: the editors' words and numbers, "e", "enable",
// "enabled" true, "d", "disable", "disabled" false; no trailing "h".
bool ReadSetupBoolean(Configuration* config, const char* section, const char* key, bool fallback);

// Reads the unnamed section. False (with the message in `outcome`) for a
// configuration that selects nothing or lacks what it must hold.
bool ReadSetupConfig(Configuration* config, const char* config_path, SetupConfig* setup, Outcome* outcome);

// The proposal: the target folder made absolute, all choices on, the
// current-user choice forced and locked without root.
bool ProposeChoices(const SetupConfig& setup, const RunOptions& run, Choices* choices);
// What the dialog does with a typed folder: false for an invalid one;
// otherwise `output` gets the full path (relative ones completed against
// the programs folder of the scope) and `completed` says whether it was
// relative.
bool CompleteFolder(const char* typed, bool current_user, char* output, std::size_t size, bool* completed);

Outcome Install(const SetupConfig& setup, const Choices& choices, const RunOptions& run);
Outcome Remove(const SetupConfig& setup, const RunOptions& run);
// Carries out the pending operations of the current user (or machine-wide
// as root); keeps the autostart entry while some remain.
Outcome RunPending(const RunOptions& run);

// The licence text, at most size - 1 bytes, one trailing line feed removed.
bool ReadLicense(const char* path, char* buffer, std::size_t size);

}  // namespace tsl::setup
