// The settings table, the check of values against it and the reference.
#include "config/settings_table.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "config/configuration.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

using enum SettingType;
using enum SettingPlace;

constexpr char kSchemes[] = "system|black|white|gray|amber|red|green|blue|cyan|mono|inverse";

constexpr SettingRecord kTable[] = {
    {"Title", kMain, kText, "Tslw", "tsl", nullptr, 0, 0,
     "The name at the start of the status line and the terminal's title."},
    {"ColorScheme", kMain, kChoice, "black", "system", kSchemes, 0, 0,
     "The colours: \"system\" keeps the terminal's own colours for the text."},
    {"ForceMono", kMain, kBoolean, "0", nullptr, nullptr, 0, 0,
     "A monochrome screen (also `tsl -m`, or a non-empty NO_COLOR in the environment)."},
    {"Use3dControls", kMain, kBoolean, "1", nullptr, nullptr, 0, 0, "Buttons and frames with a shadow."},
    {"UseGraphicsCharacters", kMain, kBoolean, "1", nullptr, nullptr, 0, 0,
     "Line-drawing characters for frames and bars; off, plain ASCII."},
    {"ShowLineFeed", kMain, kBoolean, "0", nullptr, nullptr, 0, 0,
     "The cursor line's line end (\"n\", \"rn\") in the status line."},
    {"ShowSpaceChars", kMain, kText, "^~~", nullptr, nullptr, 0, 0,
     "The three glyphs of visible spaces, tabs and line ends."},
    {"StartHint", kMain, kBoolean, "1", nullptr, nullptr, 0, 0,
     "At start, the status popup says how to reach the menu and quit."},
    {"KeepUndoAfterSave", kFileType, kBoolean, "0", nullptr, nullptr, 0, 0,
     "Undo steps back over a save (the document shows \"*\" again); off, a save ends the undo history."},
    {"BriefKeys", kMain, kBoolean, "0", nullptr, nullptr, 0, 0, "The second key set (docs/keys.md)."},
    {"TextEncoding", kFileType, kChoice, "auto", "auto", "auto|utf8|utf-8|8bit", 0, 0,
     "How a file's bytes are read: \"auto\" (UTF-8 characters in a UTF-8 locale in tsl), \"utf8\", or "
     "\"8bit\" (one byte, one column); the bytes are kept as they are either way."},
    {"UseHardTabs", kFileType, kBoolean, "1", nullptr, nullptr, 0, 0, "Indent with tabs; off, with spaces."},
    {"TabSize", kFileType, kNumber, "4", nullptr, nullptr, 1, 256, "Columns from one tab stop to the next."},
    {"StripTrailingSpace", kFileType, kBoolean, "1", nullptr, nullptr, 0, 0,
     "Blanks at the end of an edited line go."},
    {"LineFeed", kFileType, kText, "crlf", "lf", nullptr, 0, 0,
     "Line end of new lines: \"lf\" (or \"unix\", \"n\") for a line feed, anything else for CR LF."},
    {"AutoLineFeed", kFileType, kBoolean, "1", "yes", nullptr, 0, 0,
     "New lines follow the line end of the file's first line."},
    {"ShowVirtualSpace", kFileType, kBoolean, "0", nullptr, nullptr, 0, 0,
     "Tabs and trailing blanks visible (also `tsl -v`)."},
    {"SaveBackups", kFileType, kBoolean, "0", nullptr, nullptr, 0, 0,
     "A save keeps the old file as \"name.bak\"."},
    {"PreserveFileLinks", kFileType, kBoolean, "1", nullptr, nullptr, 0, 0,
     "A save keeps hard links, owner and mode, writing in place where a replacing rename would lose them."},
    {"(name pattern)", kFileTypes, kText, "", nullptr, nullptr, 0, 0,
     "A name pattern (\"*.py\", \"Makefile\") or a path pattern with \"/\" or \"**\", and the section whose "
     "settings the file gets."},
    {"WindowMenu", kMain, kBoolean, "1", nullptr, nullptr, 0, 0,
     "tslw: the menu bar shows; each window keeps its own in \"[Window.<n>]\"."},
    {"WindowState", kKept, kNumber, "1", nullptr, nullptr, 1, 3,
     "tslw, in \"[Window.<n>]\": 1 normal, 2 minimised (opens normal), 3 maximised."},
    {"WindowX", kKept, kText, "", nullptr, nullptr, 0, 0,
     "tslw, in \"[Window.<n>]\": left of the normal window (not kept where windows cannot be placed)."},
    {"WindowY", kKept, kText, "", nullptr, nullptr, 0, 0, "tslw, in \"[Window.<n>]\": top of the normal window."},
    {"WindowWidth", kKept, kText, "", nullptr, nullptr, 0, 0,
     "tslw, in \"[Window.<n>]\": width of the normal window (80 columns of text when none)."},
    {"WindowHeight", kKept, kText, "", nullptr, nullptr, 0, 0,
     "tslw, in \"[Window.<n>]\": height of the normal window (40 lines of text when none)."},
    {"FontName", kKept, kText, "", nullptr, nullptr, 0, 0,
     "tslw: the editor font's face; empty or missing, the system's fixed-pitch font. tslw writes it with "
     "FontHeight, FontWidth, FontType and FontCharSet, measured, so every later window finds the same font."},
    {"FontHeight", kKept, kNumber, "12", nullptr, nullptr, 1, 1000,
     "tslw: the line height in pixels the editor font is chosen for (as measured, leading included)."},
    {"FontWidth", kKept, kNumber, "8", nullptr, nullptr, 1, 400, "tslw: the measured character width in pixels."},
    {"FontType", kKept, kNumber, "1", nullptr, nullptr, 0, 255, "tslw: 1, a fixed-pitch font."},
    {"FontCharSet", kKept, kNumber, "0", nullptr, nullptr, 0, 255, "tslw: 0, the window shows bytes as Windows-1252."},
    {"SingleWindow", kMain, kBoolean, "0", nullptr, nullptr, 0, 0,
     "tslw: files open in the window already open (`tslw -u`; `tslw -m` for a new window)."},
    {"PerUserConfig", kMain, kBoolean, "1", nullptr, nullptr, 0, 0,
     "Read and write the user's own file ~/.config/tsl.cfg."},
    {"ConfigFile", kMain, kText, "", nullptr, nullptr, 0, 0,
     "Another user file instead of ~/.config/tsl.cfg (also `tsl -c<file>`)."},
    {"ShowHelp", kCommandLine, kBoolean, "0", nullptr, nullptr, 0, 0, "Print the help (`tsl -?`, `tsl --help`)."},
    {"SearchOptions", kKept, kText, "i", nullptr, nullptr, 0, 0,
     "The Find dialog's options: \"i\" ignore case, \"w\" whole words, \"r\" reverse."},
    {"SearchString", kKept, kText, "", nullptr, nullptr, 0, 0, "The last text searched for."},
    {"ReplaceString", kKept, kText, "", nullptr, nullptr, 0, 0, "The last replacement text."},
};

constexpr bool KeysAreUnique()
{
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        for (std::size_t j = i + 1; j < std::size(kTable); ++j)
            if (std::string_view(kTable[i].key) == kTable[j].key)
                return false;
    return true;
}
static_assert(KeysAreUnique(), "each setting has one row");

constexpr bool RowsAreComplete()
{
    for (const SettingRecord& r : kTable) {
        if (!r.key || !r.fallback || !r.meaning || (r.type == kChoice) != (r.choices != nullptr))
            return false;
        if (r.type == kNumber && (r.low > r.high || (r.low == 0 && r.high == 0)))
            return false;
    }
    return true;
}
static_assert(RowsAreComplete(), "a choice has its values, a number its range, every row its meaning");

const char* PlaceName(SettingPlace place)
{
    switch (place) {
    case kMain:
        return "main";
    case kFileType:
        return "main or a file type";
    case kFileTypes:
        return "FileTypes";
    case kCommandLine:
        return "command line";
    case kKept:
        return "main, written by the editor";
    }
    return "";
}

const char* TypeName(SettingType type)
{
    switch (type) {
    case kBoolean:
        return "boolean";
    case kNumber:
        return "number";
    case kChoice:
        return "choice";
    case kText:
        return "text";
    }
    return "";
}

bool IsBooleanText(const char* value)
{
    if (!value[0])
        return false;
    if (value[0] >= '0' && value[0] <= '9') {
        for (const char* p = value; *p; ++p)
            if (*p < '0' || *p > '9')
                return false;
        return true;
    }
    // The words the value parser reads: those beginning with f, n, t or y,
    // and on and off.
    const char first = AsciiLower(value[0]);
    return first == 'f' || first == 'n' || first == 't' || first == 'y' || CompareNoCase(value, "on") == 0 ||
           CompareNoCase(value, "off") == 0;
}

bool IsChoice(const char* choices, const char* value)
{
    const std::size_t length = std::strlen(value);
    for (const char* p = choices; *p;) {
        const char* end = std::strchr(p, '|');
        const std::size_t size = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (size == length && length > 0) {
            bool same = true;
            for (std::size_t i = 0; i < size && same; ++i)
                same = AsciiLower(p[i]) == AsciiLower(value[i]);
            if (same)
                return true;
        }
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

bool Emit(SettingsSink sink, void* context, const char* text) { return sink(context, text); }

// A table cell: "|" and line ends would break the row.
bool EmitCell(SettingsSink sink, void* context, const char* text)
{
    char cell[400];
    std::size_t at = 0;
    for (const char* p = text; *p && at + 3 < sizeof cell; ++p) {
        if (*p == '|')
            cell[at++] = '\\';
        cell[at++] = *p == '\n' ? ' ' : *p;
    }
    cell[at] = '\0';
    return sink(context, " ") && sink(context, cell) && sink(context, " |");
}

}  // namespace

const SettingRecord* Settings(std::size_t* count)
{
    *count = std::size(kTable);
    return kTable;
}

const SettingRecord* FindSetting(const char* key)
{
    for (const SettingRecord& r : kTable)
        if (key && CompareNoCase(r.key, key) == 0)
            return &r;
    return nullptr;
}

bool IsValidSetting(const SettingRecord& record, const char* value)
{
    if (!value)
        return false;
    switch (record.type) {
    case kBoolean:
        return IsBooleanText(value);
    case kNumber: {
        if (!value[0])
            return false;
        std::uint64_t number = 0;
        for (const char* p = value; *p; ++p) {
            if (*p < '0' || *p > '9' || number > record.high)
                return false;
            number = number * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        return number >= record.low && number <= record.high;
    }
    case kChoice:
        return IsChoice(record.choices, value);
    case kText:
        return true;
    }
    return false;
}

bool FirstBadSetting(Configuration* config, char* message, std::size_t size)
{
    if (size > 0)
        message[0] = '\0';
    if (!config)
        return false;
    for (const SettingRecord& r : kTable) {
        if (r.type == kText || r.place == kFileTypes)
            continue;
        char value[100];
        // An empty value reads as no value.
        if (!config->GetString(nullptr, r.key, nullptr, value, sizeof value) || !value[0] ||
            IsValidSetting(r, value))
            continue;
        BoundedCopy(message, size, r.key);
        BoundedAppend(message, size, ": unknown value ");
        BoundedAppend(message, size, value);
        BoundedAppend(message, size, ", using ");
        // The value parser reads any other word as 0.
        BoundedAppend(message, size, r.type == kBoolean ? "0" : r.fallback);
        return true;
    }
    return false;
}

void AppendUserFileHeader(char* buffer, std::size_t size)
{
    static const char* const kMostUsed[] = {"TabSize", "UseHardTabs", "StripTrailingSpace", "ColorScheme",
                                            "ShowLineFeed", "SaveBackups", "StartHint"};
    BoundedAppend(buffer, size,
                  "# Your own tsl settings, one \"key=value\" a line; they win over the default\n"
                  "# file tsl.cfg beside the program. docs/settings.md (in the source and\n"
                  "# beside the README) describes every setting. The most used, with their\n"
                  "# defaults; take the \"# \" away to change one:\n"
                  "#\n");
    for (const char* key : kMostUsed) {
        const SettingRecord* r = FindSetting(key);
        if (!r)
            continue;
        BoundedAppend(buffer, size, "# ");
        BoundedAppend(buffer, size, r->key);
        BoundedAppend(buffer, size, "=");
        BoundedAppend(buffer, size, r->shipped ? r->shipped : r->fallback);
        BoundedAppend(buffer, size, "\n");
    }
}

bool WriteSettingsReference(SettingsSink sink, void* context)
{
    static const char kHead[] =
        "# Settings\n"
        "\n"
        "Made from the settings table of the code (`config/settings_table.cpp`) by `make settings-doc`;\n"
        "do not edit it by hand.\n"
        "\n"
        "tsl reads its settings from three layers, the first that has a key wins: the command line\n"
        "(`-d<key>=<value>`, or `-d<section>:<key>=<value>`), the user's file `~/.config/tsl.cfg`\n"
        "(`$XDG_CONFIG_HOME/tsl.cfg`; Settings in the menu opens it), and the default file `tsl.cfg`\n"
        "beside the program. A file is lines of `key=value` under optional `[section]` headers; lines\n"
        "starting with `#` or `;` are comments. A value that is not valid for its key is said once at\n"
        "start, and the built-in default is used.\n"
        "\n"
        "\"Default\" is what the code uses when no file gives a value; \"tsl.cfg\" is the value tsl's own\n"
        "default file gives. Settings of a file type (\"main or a file type\") may also stand in the\n"
        "section that `[FileTypes]` names for the file, where they win over the main section.\n"
        "\n"
        "| Key | Section | Type | Default | tsl.cfg | Meaning |\n"
        "| --- | --- | --- | --- | --- | --- |\n";
    if (!Emit(sink, context, kHead))
        return false;
    for (const SettingRecord& r : kTable) {
        char type[200];
        BoundedCopy(type, sizeof type, TypeName(r.type));
        if (r.type == kNumber) {
            char range[40];
            range[0] = '\0';
            BoundedAppend(range, sizeof range, " ");
            AppendNumber(range, sizeof range, r.low);
            BoundedAppend(range, sizeof range, " to ");
            AppendNumber(range, sizeof range, r.high);
            BoundedAppend(type, sizeof type, range);
        } else if (r.type == kChoice) {
            BoundedAppend(type, sizeof type, ": ");
            for (const char* p = r.choices; *p; ++p) {
                const char piece[] = {*p == '|' ? ',' : *p, '\0'};
                BoundedAppend(type, sizeof type, piece);
                if (*p == '|')
                    BoundedAppend(type, sizeof type, " ");
            }
        }
        if (!Emit(sink, context, "|") || !EmitCell(sink, context, r.key) ||
            !EmitCell(sink, context, PlaceName(r.place)) || !EmitCell(sink, context, type) ||
            !EmitCell(sink, context, r.fallback) || !EmitCell(sink, context, r.shipped ? r.shipped : "") ||
            !EmitCell(sink, context, r.meaning) || !Emit(sink, context, "\n"))
            return false;
    }
    return true;
}

}  // namespace tsl
