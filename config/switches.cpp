// The switch table, argument processing and the switch help.
#include "config/switches.h"

#include <cstring>

#include "config/config.h"
#include "foundation/path.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Constant-initialised, so it is empty before any registration runs.
SwitchEntry* first_switch = nullptr;

bool ApplyToOverride(Config* config, const char* definition)
{
    return config && ApplyDefinition(config->OverrideLayer(), definition);
}

bool SetInOverride(Config* config, const char* key, const char* value)
{
    ConfigStore* layer = config ? config->OverrideLayer() : nullptr;
    return layer && layer->SetString(nullptr, key, nullptr, value);
}

}  // namespace

void RegisterSwitch(SwitchEntry* entry, SwitchKind kind, char letter, const char* definition, const char* help,
                    SwitchHandler handler)
{
    entry->kind = kind;
    entry->letter = AsciiLower(letter);
    entry->definition = definition;
    entry->help = help;
    entry->handler = handler;
    SwitchEntry** link = &first_switch;
    while (*link && static_cast<unsigned char>((*link)->letter) < static_cast<unsigned char>(entry->letter))
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}

const SwitchEntry* FirstSwitch() { return first_switch; }

std::size_t ProcessArguments(Config* config, int argc, char** argv, const char** files, std::size_t capacity)
{
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument)
            continue;
        bool taken = false;
        if (argument[0] == '-' && argument[1] != '\0') {
            char letter = AsciiLower(argument[1]);
            bool bare = argument[2] == '\0';
            const char* parameter = nullptr;
            for (const SwitchEntry* e = first_switch; e && !taken; e = e->next) {
                if (e->letter != letter)
                    continue;
                switch (e->kind) {
                case SwitchKind::kFlag:
                    taken = bare && e->handler && e->handler(config, nullptr);
                    break;
                case SwitchKind::kParameter:
                    if (!parameter) {
                        parameter = argument + 2;
                        if (*parameter == ':' || *parameter == '=')
                            ++parameter;
                        else if (!*parameter && i + 1 < argc && argv[i + 1])
                            parameter = argv[++i];  // consumed even if the handler refuses
                    }
                    taken = e->handler && e->handler(config, parameter);
                    break;
                case SwitchKind::kDefinition:
                    taken = bare && ApplyToOverride(config, e->definition);
                    break;
                }
            }
        }
        if (taken)
            continue;
        if (files && count + 1 < capacity)
            files[count++] = argument;
    }
    if (files && capacity > 0)
        files[count] = nullptr;
    return count;
}

void AppendSwitchHelp(Config* config, const char* program, const char* syntax, char* buffer, std::size_t size)
{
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
    BoundedAppend(buffer, size, "syntax:  ");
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
    BoundedAppend(buffer, size, "valid switches:\n");
    for (const SwitchEntry* e = first_switch; e; e = e->next) {
        if (e->help) {
            BoundedAppend(buffer, size, e->help);
            BoundedAppend(buffer, size, "\n");
        }
    }
}

bool DefineSwitch(Config* config, const char* parameter) { return ApplyToOverride(config, parameter); }

bool ConfigFileSwitch(Config* config, const char* parameter)
{
    return SetInOverride(config, "ConfigFile", parameter);
}

bool TabSizeSwitch(Config* config, const char* parameter) { return SetInOverride(config, "TabSize", parameter); }

EditorSwitches::EditorSwitches()
{
    RegisterSwitch(&entries_[0], SwitchKind::kDefinition, '?', "ShowHelp=1", "-? or -h  show this help information",
                   nullptr);
    RegisterSwitch(&entries_[1], SwitchKind::kDefinition, 'h', "ShowHelp=1", nullptr, nullptr);
    RegisterSwitch(&entries_[2], SwitchKind::kParameter, 'd', nullptr, "-d[<section>:]<key>=<value>  define config setting",
                   DefineSwitch);
    RegisterSwitch(&entries_[3], SwitchKind::kParameter, 'c', nullptr, "-c<filename>  use alternate config file",
                   ConfigFileSwitch);
    RegisterSwitch(&entries_[4], SwitchKind::kDefinition, 'v', "ShowVirtualSpace=1",
                   "-v  make tabs and trailing space visible", nullptr);
    RegisterSwitch(&entries_[5], SwitchKind::kParameter, 'i', nullptr, "-i<tab width>  specify tab width",
                   TabSizeSwitch);
    RegisterSwitch(&entries_[6], SwitchKind::kDefinition, 't', "UseHardTabs=1", "-t  indent with tabs", nullptr);
    RegisterSwitch(&entries_[7], SwitchKind::kDefinition, 's', "UseHardTabs=0", "-s  indent with spaces", nullptr);
}

}  // namespace tsl
