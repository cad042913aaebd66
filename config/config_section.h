// ConfigSection: a view of one section of a configuration (a Config or a
// ConfigStore). The same interface serves the cascades of config_cascade.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"
#include "config/name_list.h"
#include "foundation/object.h"

namespace tsl {

class ConfigSection : public Interface {
public:
    virtual void Reload() = 0;
    [[nodiscard]] virtual bool Save() = 0;
    virtual const char* FilePath() = 0;
    // The section's name, or null for the unnamed section.
    virtual const char* SectionName() = 0;
    virtual bool GetString(const char* key, const char* match, char* buffer, std::size_t size) = 0;
    virtual bool SetString(const char* key, const char* match, const char* value) = 0;
    virtual bool Delete(const char* key, const char* match) = 0;
    virtual bool GetNumber(const char* key, int width, void* out) = 0;
    virtual bool SetNumber(const char* key, int width, std::uint64_t value) = 0;
    virtual Ref<NameList> ListKeys() = 0;

protected:
    ~ConfigSection() = default;
};

// A view of `section` (null: the unnamed section) of `config`, which it keeps
// alive; none when `config` is none or memory runs out.
Ref<ConfigSection> MakeConfigSection(Configuration* config, const char* section);

// Reads a boolean through a section view, or returns `fallback`.
bool ReadBoolean(ConfigSection* section, const char* key, bool fallback);

}  // namespace tsl
