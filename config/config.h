// Config: the layered configuration of one start. Reads look through the
// layer of command-line definitions (override), the user's file and the
// default file beside the program, in that order, and take the first hit;
// writes go to the user's file (the writable layer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_store.h"
#include "config/configuration.h"

namespace tsl {

enum ConfigFlags : unsigned {
    kConfigReadOnly = 1,  // open files for reading only and never create one
    kConfigNoPerUser = 2,  // no per-user file
};

// The file list of a start: at most kFileListCapacity - 1 names and a null.
inline constexpr std::size_t kFileListCapacity = 50;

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

private:
    friend Ref<Config> BuildConfigFor(const char*, int, char**, unsigned, const char**, std::size_t,
                                      std::size_t*);
    Config() = default;

    Ref<ConfigStore> override_;
    Ref<ConfigStore> user_;
    Ref<ConfigStore> default_;
    char user_path_[kPathSize] = {};
    char default_path_[kPathSize] = {};
};

// Builds the Config of a start from its arguments (argument 0, the program,
// is skipped): switches define settings in the override layer, every other
// argument goes into `files` (capacity entries: at most capacity - 1 names
// and a null; `files` may be null). The default file is the program's path
// with its extension replaced by ".cfg"; the per-user file is
// $XDG_CONFIG_HOME/<program>.cfg, or ~/.config/<program>.cfg, unless
// "PerUserConfig" is false; "ConfigFile" names another file instead. None
// when the program's path is unavailable or memory runs out.
Ref<Config> BuildConfig(int argc, char** argv, unsigned flags, const char** files, std::size_t capacity,
                        std::size_t* count);
// The same for a program at `program_path`.
Ref<Config> BuildConfigFor(const char* program_path, int argc, char** argv, unsigned flags, const char** files,
                           std::size_t capacity, std::size_t* count);

}  // namespace tsl
