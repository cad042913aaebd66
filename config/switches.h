// The command-line switch table. Each switch is one letter after "-"; a
// program registers its switches with static SwitchRegistration objects
// (before its entry runs), and the table keeps them ordered by letter, so a
// front end adds or drops switches just by defining its own entries. The
// table also gives the "valid switches" part of the command-line help.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class Config;

enum class SwitchKind : std::uint8_t {
    kFlag = 1,  // a bare letter that runs a handler
    kParameter = 2,  // a letter with a parameter (same or next argument) for a handler
    kDefinition = 3,  // a bare letter that applies a fixed setting definition
};

// Returns true when it took the switch. `parameter` is null for kFlag.
using SwitchHandler = bool (*)(Config* config, const char* parameter);

struct SwitchEntry {
    SwitchKind kind;
    char letter;  // lower-cased
    const char* definition;  // kDefinition: "[<section>:]<key>=<value>"
    const char* help;  // line under "valid switches:", or null to keep it out of the help
    SwitchHandler handler;  // kFlag, kParameter
    SwitchEntry* next;
};

// Fills `entry` and inserts it before the first entry whose letter is greater
// than or equal to its own. Only for static initialisation.
void RegisterSwitch(SwitchEntry* entry, SwitchKind kind, char letter, const char* definition, const char* help,
                    SwitchHandler handler);
const SwitchEntry* FirstSwitch();

// A switch entry that registers itself when it is constructed; programs
// define these at namespace scope, in the order they want them registered.
class SwitchRegistration {
public:
    SwitchRegistration(SwitchKind kind, char letter, const char* definition, const char* help,
                       SwitchHandler handler = nullptr)
    {
        RegisterSwitch(&entry_, kind, letter, definition, help, handler);
    }
    SwitchRegistration(const SwitchRegistration&) = delete;
    SwitchRegistration& operator=(const SwitchRegistration&) = delete;

private:
    SwitchEntry entry_;
};

// Walks argv[1..argc-1]: switches the table takes write the override layer of
// `config` or run their handlers; every other argument is a file name, kept
// as typed and in order. Names go into `files` while fewer than capacity - 1
// are stored (later ones are dropped) and the array is ended with a null.
// Returns the number of names stored.
std::size_t ProcessArguments(Config* config, int argc, char** argv, const char** files, std::size_t capacity);

// Appends to `buffer` the configuration paths, "syntax:  <program> <syntax>"
// and the help lines of the table in order.
void AppendSwitchHelp(Config* config, const char* program, const char* syntax, char* buffer, std::size_t size);

// The switches both editors share: "-?", "-h", "-c", "-d", "-i", "-s", "-t",
// "-v". A program defines one of these at namespace scope before its own
// entries.
class EditorSwitches {
public:
    EditorSwitches();
    EditorSwitches(const EditorSwitches&) = delete;
    EditorSwitches& operator=(const EditorSwitches&) = delete;

private:
    SwitchEntry entries_[8];
};

// The handlers of "-d" (apply a definition), "-c" (set ConfigFile) and "-i"
// (set TabSize), on the override layer.
bool DefineSwitch(Config* config, const char* parameter);
bool ConfigFileSwitch(Config* config, const char* parameter);
bool TabSizeSwitch(Config* config, const char* parameter);

}  // namespace tsl
