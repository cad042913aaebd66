// The layered configuration of a start and its build from the command line.
#include "config/config.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "config/switches.h"
#include "foundation/file_system.h"
#include "foundation/path.h"
#include "foundation/strings.h"

namespace tsl {

Ref<Config> Config::FromLayers(ConfigStore* override_layer, ConfigStore* user_layer, ConfigStore* default_layer,
                               const char* user_path, const char* default_path)
{
    auto config = Ref<Config>::Adopt(new (std::nothrow) Config);
    if (!config)
        return nullptr;
    config->override_ = Ref<ConfigStore>::Share(override_layer);
    config->user_ = Ref<ConfigStore>::Share(user_layer);
    config->default_ = Ref<ConfigStore>::Share(default_layer);
    BoundedCopy(config->user_path_, sizeof config->user_path_, user_path ? user_path : "");
    BoundedCopy(config->default_path_, sizeof config->default_path_, default_path ? default_path : "");
    return config;
}

void Config::Reload()
{
    if (ConfigStore* layer = WritableLayer())
        layer->Reload();
}

bool Config::Save()
{
    ConfigStore* layer = WritableLayer();
    return layer && layer->Save();
}

const char* Config::FilePath()
{
    ConfigStore* layer = WritableLayer();
    return layer ? layer->FilePath() : nullptr;
}

bool Config::GetString(const char* section, const char* key, const char* match, char* buffer, std::size_t size)
{
    for (ConfigStore* layer : {override_.Get(), user_.Get(), default_.Get()}) {
        if (layer && layer->GetString(section, key, match, buffer, size))
            return true;
    }
    return false;
}

bool Config::GetNumber(const char* section, const char* key, int width, void* out)
{
    for (ConfigStore* layer : {override_.Get(), user_.Get(), default_.Get()}) {
        if (layer && layer->GetNumber(section, key, width, out))
            return true;
    }
    return false;
}

bool Config::SetString(const char* section, const char* key, const char* match, const char* value)
{
    ConfigStore* layer = WritableLayer();
    if (!layer || !layer->SetString(section, key, match, value))
        return false;
    // A definition would go on shadowing the value just written.
    if (user_ && override_)
        override_->Delete(section, key, nullptr);
    return true;
}

bool Config::SetNumber(const char* section, const char* key, int width, std::uint64_t value)
{
    ConfigStore* layer = WritableLayer();
    if (!layer || !layer->SetNumber(section, key, width, value))
        return false;
    if (user_ && override_)
        override_->Delete(section, key, nullptr);
    return true;
}

bool Config::Delete(const char* section, const char* key, const char* match)
{
    bool from_override = override_ && override_->Delete(section, key, match);
    bool from_user = user_ && user_->Delete(section, key, match);
    return from_override || from_user;
}

Ref<NameList> Config::ListKeys(const char* section)
{
    Ref<NameList> lists[3];
    ConfigStore* layers[3] = {override_.Get(), user_.Get(), default_.Get()};
    for (int i = 0; i < 3; ++i) {
        if (layers[i] && !(lists[i] = layers[i]->ListKeys(section)))
            return nullptr;
    }
    return ChainNameLists(lists[0].Get(), lists[1].Get(), lists[2].Get());
}

namespace {

// $XDG_CONFIG_HOME/<name>, else ~/.config/<name>; an unset, empty or
// relative XDG_CONFIG_HOME is ignored as the XDG rules say.
bool PerUserPath(const char* name, char* output, std::size_t size)
{
    char directory[kPathSize];
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/' && std::strlen(xdg) < sizeof directory) {
        BoundedCopy(directory, sizeof directory, xdg);
    } else {
        char home[kPathSize];
        if (!HomeDirectory(home, sizeof home) || !JoinPath(home, ".config", directory, sizeof directory))
            return false;
    }
    char joined[kPathSize];
    return JoinPath(directory, name, joined, sizeof joined) && MakeAbsolutePath(nullptr, joined, output, size);
}

// A fresh account may have no ~/.config yet; make the one missing level so
// that settings go to the user's own file rather than beside the program.
void MakeParentDirectory(const char* path)
{
    char directory[kPathSize];
    PathParts parts;
    if (!SplitPath(path, &parts) || parts.directory_end < 2)
        return;
    BoundedCopy(directory, sizeof directory, path);
    directory[parts.directory_end - 1] = '\0';
    file::CreateDirectory(directory);  // fails harmlessly when it exists
}

Ref<ConfigStore> OpenLayer(const char* path, bool read_only, bool may_create)
{
    if (read_only)
        return ConfigStore::Open(path, StoreOpen::kReadOnly);
    Ref<ConfigStore> store = ConfigStore::Open(path, StoreOpen::kReadWrite);
    if (!store)
        store = ConfigStore::Open(path, StoreOpen::kReadOnly);
    if (!store && may_create)
        store = ConfigStore::Open(path, StoreOpen::kCreatePrivate);
    return store;
}

}  // namespace

Ref<Config> BuildConfig(const ConfigBuild& build)
{
    char program[kPathSize];
    if (!file::ProgramPath(program, sizeof program)) {
        if (build.count)
            *build.count = 0;
        if (build.files && build.capacity > 0)
            build.files[0] = nullptr;
        return nullptr;
    }
    return BuildConfigFor(program, build);
}

namespace {

// The configuration file name of a program: its file name with the
// extension replaced by ".cfg"; empty when that does not fit a path.
void ConfigFileName(const char* program_path, char* name, std::size_t size)
{
    PathParts parts;
    name[0] = '\0';
    if (!SplitPath(program_path, &parts))
        return;
    std::size_t length = parts.extension_start - parts.directory_end;
    if (length + 5 > size)
        return;
    std::memcpy(name, program_path + parts.directory_end, length);
    std::memcpy(name + length, ".cfg", 5);
}

// The default file beside the program; empty when its path does not fit.
void DefaultFilePath(const char* program_path, const char* name, char* output)
{
    PathParts parts;
    output[0] = '\0';
    if (!SplitPath(program_path, &parts) || !name[0] || parts.directory_end + std::strlen(name) >= kPathSize)
        return;
    std::memcpy(output, program_path, parts.directory_end);
    output[parts.directory_end] = '\0';
    BoundedAppend(output, kPathSize, name);
}

// Why a user file that was asked for could not be used.
const char* UserFileProblem(const char* path)
{
    FileEntry entry;
    if (file::LookUp(path, &entry))
        return entry.size >= kConfigSizeLimit ? "is 30000 bytes or more" : "cannot be read or written";
    char directory[kPathSize];
    PathParts parts;
    if (SplitPath(path, &parts) && parts.directory_end > 0) {
        BoundedCopy(directory, sizeof directory, path);
        directory[parts.directory_end > 1 ? parts.directory_end - 1 : 1] = '\0';
        std::uint32_t attributes = 0;
        if (!file::Attributes(directory, &attributes) || !(attributes & kAttrDirectory))
            return "is in a folder that does not exist";
    }
    return "cannot be created";
}

}  // namespace

Ref<Config> BuildConfigFor(const char* program_path, const ConfigBuild& build)
{
    if (build.count)
        *build.count = 0;
    if (build.files && build.capacity > 0)
        build.files[0] = nullptr;
    // Only a program path that itself does not fit stops the start.
    if (!program_path || std::strlen(program_path) >= kPathSize)
        return nullptr;
    char name[kPathSize];
    ConfigFileName(program_path, name, sizeof name);
    auto config = Ref<Config>::Adopt(new (std::nothrow) Config);
    if (!config)
        return nullptr;
    const bool read_only = build.flags & kConfigReadOnly;

    // The default file: a program path with no room for ".cfg" has none.
    char* default_path = config->default_path_;
    DefaultFilePath(program_path, name, default_path);
    if (default_path[0])
        config->default_ = OpenLayer(default_path, read_only, false);

    config->override_ = ConfigStore::MakeMemory();
    if (!config->override_)
        return nullptr;

    std::size_t names = ProcessArguments(config.Get(), build.switches, build.argc, build.argv, build.files,
                                         build.capacity, build.problems);

    bool per_user = false;
    if (!(build.flags & kConfigNoPerUser))
        per_user = ReadBoolean(config.Get(), nullptr, "PerUserConfig", true);

    char* user_path = config->user_path_;
    char named[kPathSize] = {};
    config->GetString(nullptr, "ConfigFile", nullptr, named, sizeof named);
    // A name typed for a file on disk: "..." is a name there, not two levels up.
    if (named[0] && !MakeAbsolutePath(nullptr, named, user_path, kPathSize, DotRuns::kNames))
        user_path[0] = '\0';
    if (!user_path[0] && per_user && name[0]) {
        if (!PerUserPath(name, user_path, kPathSize))
            user_path[0] = '\0';
        else if (!read_only)
            MakeParentDirectory(user_path);
    }

    Ref<ConfigStore> user;
    // A second store of the default file would keep lines that the first
    // one deletes: that file is the user's file alone.
    const bool separate = user_path[0] && std::strcmp(user_path, default_path) != 0;
    if (separate)
        user = OpenLayer(user_path, read_only, !read_only);
    if (user) {
        if (!per_user) {
            // The named file replaces the default configuration.
            config->default_ = nullptr;
            default_path[0] = '\0';
        }
        config->user_ = std::move(user);
    } else {
        if (separate) {
            // Settings would silently go beside the program instead.
            BoundedCopy(config->unused_user_path_, kPathSize, user_path);
            config->unused_user_problem_ = UserFileProblem(user_path);
        }
        // The default file serves as the user's file.
        BoundedCopy(user_path, kPathSize, default_path);
        default_path[0] = '\0';
        config->user_ = std::move(config->default_);
        if (!config->user_ && user_path[0]) {
            if (!read_only)
                config->user_ = ConfigStore::Open(user_path, StoreOpen::kCreatePrivate);
        }
        if (!config->user_)
            user_path[0] = '\0';
    }
    if (config->user_)
        config->user_->WriteEqualsForEmptyValues();
    if (build.count)
        *build.count = names;
    return config;
}

}  // namespace tsl
