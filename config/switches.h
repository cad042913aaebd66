// The command-line switches. Each switch is one letter after "-". A program
// describes its switches in constant tables (the editors' shared table, then
// its own) and hands them to the start as one SwitchList, which orders them
// by letter; a front end adds or replaces switches with a table of its own,
// nothing registers itself. The list also gives the "valid switches" part of
// the command-line help.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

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
    char letter;  // compared without case
    const char* definition;  // kDefinition: "[<section>:]<key>=<value>"
    const char* help;  // line under "valid switches:", or null to keep it out of the help
    SwitchHandler handler;  // kFlag, kParameter
};

// One constant array of entries.
struct SwitchTable {
    const SwitchEntry* entries;
    std::size_t count;
};

template <std::size_t N>
constexpr SwitchTable MakeSwitchTable(const SwitchEntry (&entries)[N])
{
    return SwitchTable{entries, N};
}

// The switches of a program: the entries of its tables (given in the order
// they count as registered) ordered by lower-cased letter; among entries of
// one letter the one registered last comes first.
class SwitchList {
public:
    static constexpr std::size_t kMaxEntries = 64;  // entries beyond are dropped

    SwitchList(std::initializer_list<SwitchTable> tables);

    std::size_t Count() const { return count_; }
    const SwitchEntry& operator[](std::size_t i) const { return *ordered_[i]; }

private:
    const SwitchEntry* ordered_[kMaxEntries] = {};
    std::size_t count_ = 0;
};

// What processing the arguments found besides file names.
struct ArgumentProblems {
    // The letter of a parameter switch that ended the command line with no
    // parameter (its handler is not called), else 0.
    char missing_parameter = 0;
    // The first argument that looked like a switch but no switch took (an
    // unknown letter, a refused parameter, an unknown "--" word), else null.
    // It is not a file name: "--" ends the switches for names that begin
    // with "-".
    const char* refused = nullptr;
    // "--version" asked for the banner line.
    bool version = false;
};

// Walks argv[1..argc-1]: switches the list takes write the override layer of
// `config` or run their handlers ("--help" is "-?"); every other argument is
// a file name, kept as typed and in order; after "--" every argument is one. Names go into `files` while fewer than capacity - 1
// are stored (later ones are dropped) and the array is ended with a null.
// Returns the number of names stored. `switches` and `problems` may be null.
std::size_t ProcessArguments(Config* config, const SwitchList* switches, int argc, char** argv, const char** files,
                             std::size_t capacity, ArgumentProblems* problems = nullptr);

// Appends "syntax:  <program's file name> <syntax>" and a line end.
void AppendSyntaxLine(const char* program, const char* syntax, char* buffer, std::size_t size);
// Appends to `buffer` the configuration paths, "syntax:  <program> <syntax>"
// and the help lines of the list in order.
void AppendSwitchHelp(Config* config, const SwitchList* switches, const char* program, const char* syntax,
                      char* buffer, std::size_t size);

// The switches both editors share: "-?", "-h", "-d", "-c", "-v", "-i", "-t",
// "-s", in this order.
extern const SwitchTable kEditorSwitches;

// The handlers of "-d" (apply a definition, which must have its "="), "-c"
// (set ConfigFile) and "-i" (set TabSize), on the override layer.
bool DefineSwitch(Config* config, const char* parameter);
bool ConfigFileSwitch(Config* config, const char* parameter);
bool TabSizeSwitch(Config* config, const char* parameter);

}  // namespace tsl
