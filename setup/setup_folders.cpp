// Folder kinds of the installer from HOME, the XDG base-directory variables
// and the XDG user-dirs file.
#include "setup/setup_folders.h"

#include <cstdlib>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

// For a user the folder is the base (the variable's value, or HOME with `home_default`) joined
// with `below`; `machine` is a complete path and takes no part in that.
struct KindRow {
    FolderKind kind;
    const char* variable;  // XDG base variable, or null
    const char* home_default;  // below HOME when the variable is unset or relative
    const char* below;  // below the base folder
    const char* machine;  // machine-wide folder, or null
};

// With XDG_DATA_HOME set to "/data", kMenu gives "/data/applications"; with it unset and HOME
// "/home/u", it gives "/home/u/.local/share/applications". The kinds kHome and kDesktop have no
// row because FindFolder answers them first.
constexpr KindRow kKinds[] = {
    {FolderKind::kPrograms, nullptr, ".local", "opt", "/opt"},
    {FolderKind::kMenu, "XDG_DATA_HOME", ".local/share", "applications", "/usr/local/share/applications"},
    {FolderKind::kMenuMerge, "XDG_CONFIG_HOME", ".config", "menus/applications-merged",
     "/etc/xdg/menus/applications-merged"},
    {FolderKind::kDirectories, "XDG_DATA_HOME", ".local/share", "desktop-directories",
     "/usr/local/share/desktop-directories"},
    {FolderKind::kPath, nullptr, ".local", "bin", "/usr/local/bin"},
    {FolderKind::kRecords, "XDG_DATA_HOME", ".local/share", "setup/uninstall", "/var/lib/setup/uninstall"},
    {FolderKind::kState, "XDG_STATE_HOME", ".local/state", "setup", "/var/lib/setup"},
    {FolderKind::kAutostart, "XDG_CONFIG_HOME", ".config", "autostart", nullptr},
};

// HOME, when it is an absolute folder name without control characters
// (its name goes into login files and desktop entries).
bool UsableHome(char* output, std::size_t size)
{
    if (!HomeDirectory(output, size))
        return false;
    for (std::size_t n = std::strlen(output); n > 1 && output[n - 1] == '/'; --n)
        output[n - 1] = '\0';  // "/home/me/" is only a way of writing the folder
    return IsCleanAbsolutePath(output);
}

// The XDG base folder of `variable` (only an absolute value counts), else
// HOME joined with `home_default`.
bool BaseFolder(const char* variable, const char* home_default, char* output, std::size_t size)
{
    const char* value = variable ? std::getenv(variable) : nullptr;
    if (value && value[0] == '/' && IsCleanAbsolutePath(value) && NormalisePath(value, output, size))
        return true;
    char home[kPathSize];
    return UsableHome(home, sizeof home) && JoinPath(home, home_default, output, size);
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/..." or
// an absolute path in quotes.
bool DesktopFromUserDirs(const char* home, char* output, std::size_t size)
{
    char config[kPathSize];
    char file[kPathSize];
    if (!BaseFolder("XDG_CONFIG_HOME", ".config", config, sizeof config) ||
        !JoinPath(config, "user-dirs.dirs", file, sizeof file))
        return false;
    FileHandle handle = file::OpenRead(file);
    if (!handle)
        return false;
    // Only the first 8191 bytes are searched; the last byte is kept for the terminator.
    char text[8192];
    std::uint32_t read = 0;
    bool ok = file::Read(handle, text, sizeof text - 1, &read);
    file::Close(handle);
    if (!ok)
        return false;
    text[read] = '\0';
    const char* line = text;
    while (line && *line) {
        const char* end = std::strchr(line, '\n');
        std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        static constexpr char kKey[] = "XDG_DESKTOP_DIR=\"";
        std::size_t key = sizeof kKey - 1;
        // The key must start the line, so indented or commented lines do not match. The length
        // test asks for at least one character between the quotes.
        if (length > key + 1 && std::strncmp(line, kKey, key) == 0 && line[length - 1] == '"') {
            char value[kPathSize];
            // The line XDG_DESKTOP_DIR="$HOME/Desk" has 28 characters and the key 17, so n = 28 -
            // 17 - 1 = 10 and the value is $HOME/Desk.
            std::size_t n = length - key - 1;
            if (n >= sizeof value)
                return false;
            std::memcpy(value, line + key, n);
            value[n] = '\0';
            char joined[kPathSize];
            // Just this leading form is expanded: the six characters of "$HOME/" are skipped and
            // the rest is joined to `home`.
            if (std::strncmp(value, "$HOME/", 6) == 0) {
                if (!JoinPath(home, value + 6, joined, sizeof joined))
                    return false;
            } else if (value[0] == '/') {
                BoundedCopy(joined, sizeof joined, value);
            } else {
                return false;
            }
            // The first matching line decides; if its path is refused, later lines are not tried
            // and FindFolder goes on to its default.
            return IsCleanAbsolutePath(joined) && NormalisePath(joined, output, size);
        }
        line = end ? end + 1 : nullptr;
    }
    return false;
}

}  // namespace

bool FindFolder(FolderKind kind, Scope scope, char* output, std::size_t size)
{
    char home[kPathSize];
    if (kind == FolderKind::kHome)
        return scope == Scope::kUser && UsableHome(output, size);
    if (kind == FolderKind::kDesktop) {
        if (scope == Scope::kMachine || !UsableHome(home, sizeof home))
            return false;
        const char* value = std::getenv("XDG_DESKTOP_DIR");
        if (value && IsCleanAbsolutePath(value) && NormalisePath(value, output, size))
            return true;
        if (DesktopFromUserDirs(home, output, size))
            return true;
        return JoinPath(home, "Desktop", output, size);
    }
    for (const KindRow& row : kKinds) {
        if (row.kind != kind)
            continue;
        if (scope == Scope::kMachine) {
            if (!row.machine)
                return false;
            BoundedCopy(output, size, row.machine);
            return std::strlen(row.machine) < size;
        }
        char base[kPathSize];
        return BaseFolder(row.variable, row.home_default, base, sizeof base) &&
               JoinPath(base, row.below, output, size);
    }
    return false;
}

}  // namespace tsl::setup
