// The settings the editors read: one table of every key with its section,
// type, built-in default, the value tsl's default file gives it, and its
// meaning. docs/settings.md is made from it (`make settings-doc`), and the
// start checks the values in force against it, so that a bad value is said
// once instead of silently read as something else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class Configuration;

enum class SettingType : std::uint8_t {
    kBoolean,  // 1/0, yes/no, on/off, true/false
    kNumber,   // a decimal number from `low` to `high`
    kChoice,   // one of `choices` (letter case ignored)
    kText,     // any text
};

enum class SettingPlace : std::uint8_t {
    kMain,      // the unnamed section
    kFileType,  // the unnamed section, or a file type's section over it
    kFileTypes, // the "FileTypes" section: a name pattern and its type
    kCommandLine,  // only a switch sets it; a file's value has no effect
    kKept,      // written by the editor to keep it from run to run
};

struct SettingRecord {
    const char* key;
    SettingPlace place;
    SettingType type;
    const char* fallback;  // what the code uses when no file gives a value
    const char* shipped;   // the value of tsl's default file tsl.cfg, or null
    const char* choices;   // kChoice: the values, separated by "|"
    std::uint32_t low, high;  // kNumber: the valid range
    const char* meaning;
};

// The table, in the order of the reference.
const SettingRecord* Settings(std::size_t* count);
const SettingRecord* FindSetting(const char* key);

// Whether `value` is valid for the record; a kText value always is.
bool IsValidSetting(const SettingRecord& record, const char* value);

// The first setting of the unnamed section in force in `config` whose value
// is not valid (an empty value counts as none), as "<key>: unknown value
// <value>, using <what the code uses instead>": the fallback, or 0 for a
// boolean. False (and an empty message) when every value is valid.
bool FirstBadSetting(Configuration* config, char* message, std::size_t size);

// The comment header of a new user file: where the settings are described,
// and the most used keys with the values in force by default, commented out.
void AppendUserFileHeader(char* buffer, std::size_t size);

// Receives the document piece by piece; returning false stops the writing.
using SettingsSink = bool (*)(void* context, const char* text);
// Writes the settings reference (Markdown); false when the sink stopped it.
bool WriteSettingsReference(SettingsSink sink, void* context);

}  // namespace tsl
