// Configuration: the interface shared by a single configuration file
// (ConfigStore) and the layered configuration of a start (Config).
//
// Sections and keys are NUL-terminated; a null section is the unnamed
// section, a null key the empty key, a null match text no match condition.
// A match text selects, among lines with the same key, the first whose text
// from its "=" to its end contains the match text (letter case ignored).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/name_list.h"
#include "foundation/object.h"

namespace tsl {

class Configuration : public Interface {
public:
    // Re-reads the file if it changed on disk and holds no unsaved change.
    virtual void Reload() = 0;
    // Writes unsaved changes in place.
    [[nodiscard]] virtual bool Save() = 0;
    // Full path of the file written, or null.
    virtual const char* FilePath() = 0;
    // Copies the value (at most size - 1 bytes and a NUL); with no buffer or
    // size 0 only reports whether the key exists.
    virtual bool GetString(const char* section, const char* key, const char* match, char* buffer,
                           std::size_t size) = 0;
    // Replaces the first matching line or adds one; a null value is empty.
    virtual bool SetString(const char* section, const char* key, const char* match, const char* value) = 0;
    virtual bool Delete(const char* section, const char* key, const char* match) = 0;
    // Parses the value and stores it by width code (config_value.h); an
    // invalid code stores nothing and fails. Not found leaves *out as it was.
    virtual bool GetNumber(const char* section, const char* key, int width, void* out) = 0;
    // Writes a number, keeping the style (yes/no, on/off, true/false,
    // hexadecimal) of the value it replaces.
    virtual bool SetNumber(const char* section, const char* key, int width, std::uint64_t value) = 0;
    // Names of all section headers in file order, repeats included.
    virtual Ref<NameList> ListSections() = 0;
    // Keys of a section in file order.
    virtual Ref<NameList> ListKeys(const char* section) = 0;
    // Reserved operation; answers false everywhere.
    virtual bool Reserved() = 0;

protected:
    ~Configuration() = default;
};

// Reads a boolean (any number or word; non-zero is true) or returns `fallback`.
bool ReadBoolean(Configuration* config, const char* section, const char* key, bool fallback);

}  // namespace tsl
