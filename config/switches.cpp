// The switch table, argument processing and the switch help.
#include "config/switches.h"

#include <cstring>

#include "config/config.h"
#include "foundation/path.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Without a config this gives false, so ProcessArguments treats the switch as not taken and
// reports it as refused.
bool ApplyToOverride(Config* config, const char* definition)
{
    return config && ApplyDefinition(config->OverrideLayer(), definition);
}

// Either a null config or a null override layer gives false, which ends as a refused switch just
// like a failed store.
bool SetInOverride(Config* config, const char* key, const char* value)
{
    ConfigStore* layer = config ? config->OverrideLayer() : nullptr;
    return layer && layer->SetString(nullptr, key, nullptr, value);
}

// The cast keeps the order the same on platforms with signed and with unsigned char: a byte above
// 127 sorts after the ASCII letters.
unsigned char LetterOf(const SwitchEntry& entry) { return static_cast<unsigned char>(AsciiLower(entry.letter)); }

// "?" and "h" apply the same definition; the null help of "h" keeps it from getting a second help
// line, since the line of "?" names both.
constexpr SwitchEntry kEditorEntries[] = {
    {SwitchKind::kDefinition, '?', "ShowHelp=1", "-? or -h  show this help information", nullptr},
    {SwitchKind::kDefinition, 'h', "ShowHelp=1", nullptr, nullptr},
    {SwitchKind::kParameter, 'd', nullptr, "-d[<section>:]<key>=<value>  define config setting", DefineSwitch},
    {SwitchKind::kParameter, 'c', nullptr, "-c<filename>  use alternate config file", ConfigFileSwitch},
    {SwitchKind::kDefinition, 'v', "ShowVirtualSpace=1", "-v  make tabs and trailing space visible", nullptr},
    {SwitchKind::kParameter, 'i', nullptr, "-i<tab width>  specify tab width", TabSizeSwitch},
    {SwitchKind::kDefinition, 't', "UseHardTabs=1", "-t  indent with tabs", nullptr},
    {SwitchKind::kDefinition, 's', "UseHardTabs=0", "-s  indent with spaces", nullptr},
};

}  // namespace

const SwitchTable kEditorSwitches = MakeSwitchTable(kEditorEntries);

// The list stores pointers into the tables' arrays, so those arrays must outlive it. Going before
// equal letters puts later tables first: a "t" in the program's own table lands ahead of the
// editors' "t", and ProcessArguments tries it first and falls back on the editors' entry if it
// refuses.
SwitchList::SwitchList(std::initializer_list<SwitchTable> tables)
{
    // Insertion in registration order: each entry goes before the first one
    // whose letter is greater than or equal to its own.
    for (const SwitchTable& table : tables) {
        for (std::size_t e = 0; e < table.count && count_ < kMaxEntries; ++e) {
            const SwitchEntry* entry = &table.entries[e];
            std::size_t at = 0;
            while (at < count_ && LetterOf(*ordered_[at]) < LetterOf(*entry))
                ++at;
            // Moving from the end down keeps each pointer from being overwritten before it is
            // copied. The loop condition above guarantees that slot count_ exists.
            for (std::size_t k = count_; k > at; --k)
                ordered_[k] = ordered_[k - 1];
            ordered_[at] = entry;
            ++count_;
        }
    }
}

std::size_t ProcessArguments(Config* config, const SwitchList* switches, int argc, char** argv, const char** files,
                             std::size_t capacity, ArgumentProblems* problems)
{
    std::size_t count = 0;
    const std::size_t entries = switches ? switches->Count() : 0;
    bool names_only = false;
    // Just the first refusal is kept; later ones still count as refused but leave the report
    // alone.
    auto refuse = [problems](const char* argument) {
        if (problems && !problems->refused)
            problems->refused = argument;
    };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument)
            continue;
        bool taken = false;
        // Words with two dashes are settled here and never reach the switch table or the file
        // names.
        if (!names_only && argument[0] == '-' && argument[1] == '-') {
            if (argument[2] == '\0')
                names_only = true;
            else if (std::strcmp(argument, "--help") == 0)
                (void)ApplyToOverride(config, "ShowHelp=1");
            else if (std::strcmp(argument, "--version") == 0 && problems)
                problems->version = true;
            else
                refuse(argument);
            continue;
        }
        // A lone "-" has no letter after it and so is kept as a file name.
        if (!names_only && argument[0] == '-' && argument[1] != '\0') {
            char letter = AsciiLower(argument[1]);
            bool bare = argument[2] == '\0';
            const char* parameter = nullptr;
            bool missing = false;
            // Each entry with this letter gets a try until one takes the argument or the parameter
            // turns out to be missing.
            for (std::size_t k = 0; k < entries && !taken && !missing; ++k) {
                const SwitchEntry& e = (*switches)[k];
                if (AsciiLower(e.letter) != letter)
                    continue;
                switch (e.kind) {
                case SwitchKind::kFlag:
                    // Anything after the letter rules a flag out, so "-xy" does not run the
                    // handler of a flag "x".
                    taken = bare && e.handler && e.handler(config, nullptr);
                    break;
                case SwitchKind::kParameter:
                    // The parameter is fetched once per argument. A second entry with the same
                    // letter sees the same text and does not use up another argument.
                    if (!parameter) {
                        parameter = argument + 2;
                        // One separator is dropped, so "-i4", "-i:4" and "-i=4" all give "4".
                        // "-i:" gives an empty parameter and does not look at the next argument.
                        if (*parameter == ':' || *parameter == '=') {
                            ++parameter;
                        } else if (!*parameter) {
                            // The next argument is taken whatever it looks like: "-c -t" makes
                            // "-t" the parameter of "-c". A null next element counts as missing.
                            if (i + 1 < argc && argv[i + 1]) {
                                parameter = argv[++i];  // consumed even if the handler refuses
                            } else {
                                // Nothing left to be its parameter: reported, not guessed.
                                missing = true;
                                if (problems)
                                    problems->missing_parameter = letter;
                                // This leaves the switch statement; the loop over the entries then
                                // stops because missing is set.
                                break;
                            }
                        }
                    }
                    taken = e.handler && e.handler(config, parameter);
                    break;
                case SwitchKind::kDefinition:
                    taken = bare && ApplyToOverride(config, e.definition);
                    break;
                }
            }
            // A missing parameter has its own report, so the switch is neither recorded as refused
            // nor kept as a file name.
            if (missing)
                continue;
            if (!taken) {
                // The variable still points at the switch itself, so after "-i x" a refusal names
                // "-i" even though "x" was used up.
                refuse(argument);
                continue;
            }
        }
        if (taken)
            continue;
        // The last slot is held back for the closing null: a capacity of 4 stores at most 3 names.
        if (files && count + 1 < capacity)
            files[count++] = argument;
    }
    // The count is at most capacity - 1 here, so the null fits, and an empty list is ended too.
    if (files && capacity > 0)
        files[count] = nullptr;
    return count;
}

void AppendSyntaxLine(const char* program, const char* syntax, char* buffer, std::size_t size)
{
    BoundedAppend(buffer, size, "syntax:  ");
    // A null program leaves the name out. A path that cannot be split is shown whole.
    if (program) {
        PathParts parts;
        if (SplitPath(program, &parts))
            BoundedAppend(buffer, size, program + parts.directory_end);
        else
            BoundedAppend(buffer, size, program);
    }
    BoundedAppend(buffer, size, " ");
    BoundedAppend(buffer, size, syntax ? syntax : "");
    BoundedAppend(buffer, size, "\n");
}

void AppendSwitchHelp(Config* config, const SwitchList* switches, const char* program, const char* syntax,
                      char* buffer, std::size_t size)
{
    // The first character is read at once, so the path must be non-null text; an empty one means
    // the line is left out.
    if (config && config->DefaultPath()[0]) {
        BoundedAppend(buffer, size, "default configuration from \"");
        BoundedAppend(buffer, size, config->DefaultPath());
        BoundedAppend(buffer, size, "\"\n");
    }
    if (config && config->UserPath()[0]) {
        BoundedAppend(buffer, size, "user configuration from \"");
        BoundedAppend(buffer, size, config->UserPath());
        BoundedAppend(buffer, size, "\"\n");
    }
    AppendSyntaxLine(program, syntax, buffer, size);
    BoundedAppend(buffer, size, "valid switches:\n");
    // Lines come in list order, not table order: the editors' own entries run "?", "c", "d", "i",
    // "s", "t", "v". A null list leaves the heading alone.
    for (std::size_t k = 0; switches && k < switches->Count(); ++k) {
        if (const char* help = (*switches)[k].help) {
            BoundedAppend(buffer, size, help);
            BoundedAppend(buffer, size, "\n");
        }
    }
}

// For "-d notes.txt" this gives false: "-d" is reported as refused and "notes.txt", already used
// up as its parameter, is not opened as a file.
bool DefineSwitch(Config* config, const char* parameter)
{
    // Without its "=" the parameter is more likely a file name than a key.
    return parameter && std::strchr(parameter, '=') && ApplyToOverride(config, parameter);
}

// This merely records the setting; no file is read while the arguments are walked.
bool ConfigFileSwitch(Config* config, const char* parameter)
{
    return SetInOverride(config, "ConfigFile", parameter);
}

bool TabSizeSwitch(Config* config, const char* parameter) { return SetInOverride(config, "TabSize", parameter); }

}  // namespace tsl
