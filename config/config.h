// Config: the layered configuration of one start. Reads look through the
// layer of command-line definitions (override), the user's file and the
// default file beside the program, in that order, and take the first hit;
// writes go to the user's file (the writable layer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_store.h"
#include "config/configuration.h"
#include "config/switches.h"

namespace tsl {

enum ConfigFlags : unsigned {
    kConfigReadOnly = 1,  // open files for reading only and never create one
    kConfigNoPerUser = 2,  // no per-user file
};

// The file list of a start: at most kFileListCapacity - 1 names and a null.
inline constexpr std::size_t kFileListCapacity = 50;

struct ConfigBuild;

class Config final : public Object<Configuration> {
public:
    // A Config over the given layers (any may be none); the paths may be null.
    static Ref<Config> FromLayers(ConfigStore* override_layer, ConfigStore* user_layer,
                                  ConfigStore* default_layer, const char* user_path, const char* default_path);

    // On the writable layer.
    void Reload() override;
    [[nodiscard]] bool Save() override;
    const char* FilePath() override;
    // First layer that has the key.
    bool GetString(const char* section, const char* key, const char* match, char* buffer,
                   std::size_t size) override;
    // Writes the writable layer; once a user layer took the value, the
    // definition of the same key is dropped from the override layer.
    bool SetString(const char* section, const char* key, const char* match, const char* value) override;
    // From the override and the user layer; true if either removed a line.
    bool Delete(const char* section, const char* key, const char* match) override;
    bool GetNumber(const char* section, const char* key, int width, void* out) override;
    bool SetNumber(const char* section, const char* key, int width, std::uint64_t value) override;
    // A Config does not list sections: always none.
    Ref<NameList> ListSections() override { return nullptr; }
    // Keys of the override, user and default layers in that order, repeats kept.
    Ref<NameList> ListKeys(const char* section) override;
    bool Reserved() override { return false; }

    // Layers, not referenced for the caller.
    ConfigStore* OverrideLayer() const { return override_.Get(); }
    // The user layer, else the override layer.
    ConfigStore* WritableLayer() const { return user_ ? user_.Get() : override_.Get(); }
    // The default layer, else the writable layer.
    ConfigStore* DefaultLayer() const { return default_ ? default_.Get() : WritableLayer(); }
    const char* UserPath() const { return user_path_; }
    const char* DefaultPath() const { return default_path_; }
    // A user file that was asked for (by "ConfigFile" or as the per-user
    // file) but could not be used, so that settings go to UserPath instead;
    // empty when there is none. UnusedUserProblem says why, or is null.
    const char* UnusedUserPath() const { return unused_user_path_; }
    const char* UnusedUserProblem() const { return unused_user_problem_; }

private:
    friend Ref<Config> BuildConfigFor(const char*, const ConfigBuild&);
    Config() = default;

    Ref<ConfigStore> override_;
    Ref<ConfigStore> user_;
    Ref<ConfigStore> default_;
    char user_path_[kPathSize] = {};
    char default_path_[kPathSize] = {};
    char unused_user_path_[kPathSize] = {};
    const char* unused_user_problem_ = nullptr;  // a constant text
};

// What a start builds its Config from, and what it learns besides.
struct ConfigBuild {
    int argc = 0;
    char** argv = nullptr;  // argument 0, the program, is skipped
    unsigned flags = 0;  // ConfigFlags
    const SwitchList* switches = nullptr;  // none: every argument is a file name
    const char** files = nullptr;  // capacity entries: at most capacity - 1 names and a null
    std::size_t capacity = 0;
    std::size_t* count = nullptr;  // names stored
    ArgumentProblems* problems = nullptr;  // may be null
};

// Builds the Config of a start from its arguments: switches define settings
// in the override layer, every other argument is a file name. The default
// file is the program's path with its extension replaced by ".cfg" (no
// default layer when that does not fit a path); the per-user file is
// $XDG_CONFIG_HOME/<program>.cfg, or ~/.config/<program>.cfg, unless
// "PerUserConfig" is false; "ConfigFile" names another file instead. None
// when the program's path is unavailable or too long, or memory runs out.
Ref<Config> BuildConfig(const ConfigBuild& build);
// The same for a program at `program_path`.
Ref<Config> BuildConfigFor(const char* program_path, const ConfigBuild& build);

}  // namespace tsl
