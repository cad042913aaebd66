// Where the installer puts things on Linux: the folder of each kind for a
// per-user or a machine-wide installation, from HOME and the XDG variables.
#pragma once

#include <cstddef>

#include "foundation/file_system.h"

namespace tsl::setup {

enum class Scope { kUser, kMachine };

enum class FolderKind {
    kPrograms,  // ~/.local/opt, /opt
    kMenu,  // desktop entries: ~/.local/share/applications, /usr/local/share/applications
    kMenuMerge,  // ~/.config/menus/applications-merged, /etc/xdg/menus/applications-merged
    kDirectories,  // ~/.local/share/desktop-directories, /usr/local/share/desktop-directories
    kDesktop,  // the XDG desktop folder; none machine-wide
    kPath,  // ~/.local/bin, /usr/local/bin
    kRecords,  // uninstall records: ~/.local/share/setup/uninstall, /var/lib/setup/uninstall
    kState,  // ~/.local/state/setup, /var/lib/setup
    kAutostart,  // ~/.config/autostart; none machine-wide
    kHome,  // HOME; none machine-wide
};

// The folder of `kind` (absolute, without the staging root); false when
// there is none (no HOME, a machine-wide desktop).
bool FindFolder(FolderKind kind, Scope scope, char* output, std::size_t size);

}  // namespace tsl::setup
