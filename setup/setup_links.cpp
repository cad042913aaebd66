// Desktop entries, menu files, launchers, the profile block and the
// uninstall record.
#include "setup/setup_links.h"

#include <cstdlib>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

// Builds texts in fixed caller buffers through chains of Append calls, where the first piece that
// does not fit ends the chain with false and may leave part of a text behind. The desktop, menu
// and launcher formatters add a line naming the uninstaller; OwnedBy rebuilds that line and looks
// for it on disk before PlaceOwnedFile overwrites or RemoveOwnedFile deletes. The profile block
// and the uninstall record are recognised by lines of their own. Writer and reader share these
// strings, so changing one leaves files already on disk unrecognised.
constexpr char kDesktopMarker[] = "X-Setup-Installation=";
constexpr char kShellMarker[] = "# setup-installation: ";
constexpr char kProfileBegin[] = "# >>> setup: search path ";
constexpr char kProfileEnd[] = "# <<< setup: search path\n";
constexpr char kRecordFolder[] = "CreatedFolder=";

// `output` must already be a terminated string, because its end is found with strlen. On false it
// is left as it was.
bool Append(char* output, std::size_t size, const char* text)
{
    std::size_t have = std::strlen(output);
    std::size_t more = std::strlen(text);
    // ">=" keeps one byte for the NUL: with size 8 and "abcd" present, "efg" fits (4 + 3 = 7) and
    // "efgh" does not.
    if (have + more >= size)
        return false;
    std::memcpy(output + have, text, more + 1);
    return true;
}

// Whether `text` holds `line` as a whole line.
bool HasLine(const char* text, const char* line)
{
    std::size_t n = std::strlen(line);
    // A hit inside a longer line does not end the search: looking for "A=/x" in "A=/xy\nA=/x", the
    // first hit is followed by "y" and the second one counts.
    for (const char* p = std::strstr(text, line); p; p = std::strstr(p + 1, line)) {
        bool starts = p == text || p[-1] == '\n';
        bool ends = p[n] == '\n' || p[n] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// Returns the line without its line feed, since HasLine compares it that way and the formatters
// add their own. The path is escaped here for writing and for checking alike, so both sides
// compare the same bytes.
bool DesktopMarkerLine(const char* uninstaller, char* output, std::size_t size)
{
    output[0] = '\0';
    return Append(output, size, kDesktopMarker) && AppendDesktopString(output, size, uninstaller);
}

bool ShellMarkerLine(const char* uninstaller, char* output, std::size_t size)
{
    output[0] = '\0';
    return Append(output, size, kShellMarker) && Append(output, size, uninstaller);
}

// A list value of a desktop entry: no control bytes, UTF-8, ends with ";".
bool AppendList(char* output, std::size_t size, const char* key, const char* value)
{
    // An absent list leaves the key out altogether and is a success, so optional fields do not
    // break the caller's chain.
    if (!value || !value[0])
        return true;
    if (!Append(output, size, key) || !AppendDesktopString(output, size, value))
        return false;
    // "Utility" is written as "Utility;", while "Utility;Network;" stays as it is. The early
    // return above guarantees a last character to look at.
    if (value[std::strlen(value) - 1] != ';' && !Append(output, size, ";"))
        return false;
    return Append(output, size, "\n");
}

// The marker of a menu merge file, an XML comment on a line of its own.
bool XmlMarkerLine(const char* uninstaller, char* output, std::size_t size)
{
    return Append(output, size, "<!-- ") && Append(output, size, kDesktopMarker) &&
           AppendXmlText(output, size, uninstaller) && Append(output, size, " -->");
}

}  // namespace

bool FormatDesktopEntry(const DesktopEntry& entry, const char* uninstaller, char* output, std::size_t size)
{
    // The marker needs a buffer of its own because DesktopMarkerLine starts by emptying the one it
    // is given.
    char marker[2 * kPathSize];
    output[0] = '\0';
    // "%F" is appended as plain text: through AppendExecArgument its percent sign would be doubled
    // and it would no longer stand for the opened files.
    return Append(output, size, "[Desktop Entry]\nType=Application\nName=") &&
           AppendDesktopString(output, size, entry.name) && Append(output, size, "\nExec=") &&
           AppendExecArgument(output, size, entry.target) &&
           (!entry.argument || (Append(output, size, " ") && AppendExecArgument(output, size, entry.argument))) &&
           Append(output, size, entry.file_arguments ? " %F\n" : "\n") &&
           Append(output, size, entry.terminal ? "Terminal=true\n" : "Terminal=false\n") &&
           AppendList(output, size, "MimeType=", entry.mime_types) &&
           AppendList(output, size, "Categories=", entry.categories) &&
           DesktopMarkerLine(uninstaller, marker, sizeof marker) && Append(output, size, marker) &&
           Append(output, size, "\n");
}

bool FormatLauncher(const char* target, const char* uninstaller, char* output, std::size_t size)
{
    char marker[2 * kPathSize];
    output[0] = '\0';
    // The "#!" line has to be the very first one for the system to start the script with sh, so
    // the marker follows as a shell comment. "exec" replaces the shell with the program, and the
    // quoted "$@" hands on arguments with spaces unchanged.
    return ShellMarkerLine(uninstaller, marker, sizeof marker) && Append(output, size, "#!/bin/sh\n") &&
           Append(output, size, marker) && Append(output, size, "\nexec ") &&
           AppendShellQuoted(output, size, target) && Append(output, size, " \"$@\"\n");
}

// The kind of file is not known here, so the three marker forms are tried in turn. A file that
// cannot be read, or a marker too long for its buffer, counts as not ours.
bool OwnedBy(const Disk& disk, const char* path, const char* uninstaller)
{
    // Only what fits this buffer is searched, so a marker has to stand near the start of its file.
    char text[8192];
    char desktop[2 * kPathSize];
    char shell[2 * kPathSize];
    if (!disk.ReadStart(path, text, sizeof text))
        return false;
    bool has_desktop = DesktopMarkerLine(uninstaller, desktop, sizeof desktop) && HasLine(text, desktop);
    bool has_shell = ShellMarkerLine(uninstaller, shell, sizeof shell) && HasLine(text, shell);
    char xml[3 * kPathSize];
    xml[0] = '\0';
    bool has_xml = XmlMarkerLine(uninstaller, xml, sizeof xml) && HasLine(text, xml);
    return has_desktop || has_shell || has_xml;
}

Placed PlaceOwnedFile(Disk* disk, const char* path, const char* text, bool executable, const char* uninstaller)
{
    // Existence is tested first because OwnedBy is also false for a missing file, which would then
    // be reported as foreign and never written.
    if (disk->Exists(path) && !OwnedBy(*disk, path, uninstaller))
        return Placed::kForeign;
    return disk->WriteFile(path, text, std::strlen(text), executable) ? Placed::kWritten : Placed::kFailed;
}

bool RemoveOwnedFile(Disk* disk, const char* path, const char* uninstaller, bool* pending)
{
    *pending = false;
    // A file already gone counts as removed, so an interrupted removal can be repeated.
    if (!disk->Exists(path))
        return true;
    if (!OwnedBy(*disk, path, uninstaller))
        return false;
    Removal removal = disk->RemoveFile(path);
    *pending = removal == Removal::kPending;
    // A removal put off for later returns true with `pending` set; false with `pending` clear
    // covers both a foreign file and a failed removal.
    return removal != Removal::kFailed;
}

bool FormatMenuMerge(const char* group_name, const char* directory_id, const char* ids, std::size_t count,
                     const char* uninstaller, char* output, std::size_t size)
{
    // Needed because XmlMarkerLine appends to what is there.
    output[0] = '\0';
    // Menu readers need no document type: the file starts with the
    // ownership marker and the root element.
    bool ok = XmlMarkerLine(uninstaller, output, size) && Append(output, size, "\n<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>") &&
              AppendXmlText(output, size, group_name) && Append(output, size, "</Name>\n    <Directory>") &&
              AppendXmlText(output, size, directory_id) && Append(output, size, "</Directory>\n    <Include>\n");
    const char* id = ids;
    // The step skips one name and its NUL: from "a.desktop" it moves 10 bytes to the next. `count`
    // alone ends the walk, so it must not exceed the names in `ids`.
    for (std::size_t i = 0; ok && i < count; ++i, id += std::strlen(id) + 1)
        ok = Append(output, size, "      <Filename>") && AppendXmlText(output, size, id) &&
             Append(output, size, "</Filename>\n");
    return ok && Append(output, size, "    </Include>\n  </Menu>\n</Menu>\n");
}

// Carries the same marker line as a desktop entry, so OwnedBy recognises it without a case of its
// own.
bool FormatDirectoryEntry(const char* group_name, const char* uninstaller, char* output, std::size_t size)
{
    char marker[2 * kPathSize];
    output[0] = '\0';
    return Append(output, size, "[Desktop Entry]\nType=Directory\nName=") &&
           AppendDesktopString(output, size, group_name) && Append(output, size, "\n") &&
           DesktopMarkerLine(uninstaller, marker, sizeof marker) && Append(output, size, marker) &&
           Append(output, size, "\n");
}

bool FormatProfileBlock(const char* folder, char* output, std::size_t size)
{
    output[0] = '\0';
    // The leading line feed puts the begin marker at the start of a line even when the profile
    // lacks a final one. The colons around $PATH let first and last entries match like the others:
    // for "/usr/bin:/bin" the shell tests ":/usr/bin:/bin:", which contains ":/bin:". A folder not
    // yet listed goes in front of the old value.
    return Append(output, size, "\n") && Append(output, size, kProfileBegin) && Append(output, size, folder) &&
           Append(output, size, "\ncase \":$PATH:\" in\n    *:") && AppendShellQuoted(output, size, folder) &&
           Append(output, size, ":*) ;;\n    *) PATH=") && AppendShellQuoted(output, size, folder) &&
           Append(output, size, "\":$PATH\"; export PATH ;;\nesac\n") && Append(output, size, kProfileEnd);
}

// Finds where an unfinished block starts, in one of two ways: the last whole begin marker has no
// end marker after it, or the last line is itself a cut-off begin marker. The text is only
// measured; cutting it is left to the caller.
std::size_t LengthWithoutHalfBlock(const char* text)
{
    std::size_t length = std::strlen(text);
    // The block is always the last thing written: its begin line, or the
    // start of one, without an end line after it.
    const char* last_begin = nullptr;
    // Only a marker at the start of a line counts, and the last one wins, since earlier blocks
    // have later text after them.
    for (const char* p = std::strstr(text, kProfileBegin); p; p = std::strstr(p + 1, kProfileBegin))
        if (p == text || p[-1] == '\n')
            last_begin = p;
    const char* cut = nullptr;
    if (last_begin) {
        const char* end = std::strstr(last_begin, kProfileEnd);
        std::size_t end_length = sizeof kProfileEnd - 2;  // without its line feed
        bool ended = false;
        // Reading end[-1] stays inside the text: the search starts at a begin marker, which
        // differs from the end marker, so a hit lies further on.
        for (; end; end = std::strstr(end + 1, kProfileEnd))
            ended = ended || (end[-1] == '\n');
        // A last line holding the end marker without its line feed ends it too.
        const char* tail = std::strrchr(text, '\n');
        tail = tail ? tail + 1 : text;
        ended = ended || (tail > last_begin && std::strncmp(tail, kProfileEnd, end_length) == 0 && !tail[end_length]);
        if (!ended)
            cut = last_begin;
    } else {
        const char* tail = std::strrchr(text, '\n');
        tail = tail ? tail + 1 : text;
        std::size_t n = std::strlen(tail);
        // `n` must be above zero because an empty last line would match as a prefix of length 0. A
        // complete begin marker at a line start was already handled above.
        if (n > 0 && n < sizeof kProfileBegin - 1 && std::strncmp(tail, kProfileBegin, n) == 0)
            cut = tail;
    }
    if (!cut)
        return length;
    std::size_t kept = static_cast<std::size_t>(cut - text);
    // The block's own blank line before it goes too.
    if (kept >= 2 && text[kept - 1] == '\n' && text[kept - 2] == '\n')
        --kept;
    return kept;
}

// The begin line alone decides, and it is compared whole, so a block for "/opt/ab" does not count
// for "/opt/a".
bool HasProfileBlock(const char* profile_text, const char* folder)
{
    char begin[2 * kPathSize];
    begin[0] = '\0';
    return Append(begin, sizeof begin, kProfileBegin) && Append(begin, sizeof begin, folder) &&
           HasLine(profile_text, begin);
}

// Entries are compared by device and inode instead of by text, so another spelling of the same
// folder matches. A folder that cannot be identified is reported as not on the path.
bool OnSearchPath(const char* folder)
{
    const char* path = std::getenv("PATH");
    FileIdentity target;
    if (!path || !file::PathIdentity(folder, true, &target))
        return false;
    while (*path) {
        const char* end = std::strchr(path, ':');
        std::size_t n = end ? static_cast<std::size_t>(end - path) : std::strlen(path);
        char entry[kPathSize];
        FileIdentity identity;
        // Each entry is copied out to get a terminator without writing into the environment. Empty
        // entries and those too long for the buffer are passed over.
        if (n > 0 && n < sizeof entry) {
            std::memcpy(entry, path, n);
            entry[n] = '\0';
            if (file::PathIdentity(entry, true, &identity) && identity.device == target.device &&
                identity.inode == target.inode)
                return true;
        }
        if (!end)
            break;
        path = end + 1;
    }
    return false;
}

bool RecordPath(const char* records, const char* uninstaller, char* output, std::size_t size)
{
    // Of these 60 bytes UniquePathName uses 11 for the checksum prefix and one for the NUL, which
    // leaves 48 for the end of the path.
    char name[60];
    return UniquePathName(uninstaller, name, sizeof name) && JoinPath(records, name, output, size);
}

bool FormatRecord(const char* display_name, const char* uninstaller, const char* folder, const char* folders,
                  std::size_t folders_size, char* output, std::size_t size)
{
    output[0] = '\0';
    // The uninstaller appears twice: shell-quoted as a command, and bare on the "Uninstaller="
    // line that RecordNames compares exactly.
    bool ok = Append(output, size, "# Uninstall record written by setup\nDisplayName=") &&
              Append(output, size, display_name) && Append(output, size, "\nUninstallString=") &&
              AppendShellQuoted(output, size, uninstaller) && Append(output, size, "\nUninstaller=") &&
              Append(output, size, uninstaller) && Append(output, size, "\nInstallFolder=") &&
              Append(output, size, folder) && Append(output, size, "\n");
    // `folders_size` bounds the walk, so the last name must have its NUL within it. A null
    // `folders` writes no folder lines.
    for (const char* f = folders; ok && f && f < folders + folders_size; f += std::strlen(f) + 1)
        ok = Append(output, size, kRecordFolder) && Append(output, size, f) && Append(output, size, "\n");
    return ok;
}

bool ReadRecordFolders(const Disk& disk, const char* path, GrowBuffer* folders)
{
    char text[8192];
    if (!disk.ReadStart(path, text, sizeof text))
        return false;
    std::size_t n = sizeof kRecordFolder - 1;
    for (char* line = text; line && *line;) {
        char* end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        // Lines whose path is not clean are skipped without an error; false here means that
        // storing failed. The NUL is stored too, which gives the same end-to-end layout that
        // FormatRecord takes.
        if (std::strncmp(line, kRecordFolder, n) == 0 && IsCleanAbsolutePath(line + n) &&
            !folders->Append(line + n, std::strlen(line + n) + 1))
            return false;
        line = end ? end + 1 : nullptr;
    }
    return true;
}

// A record's file name holds a checksum and perhaps only the end of the path, so two uninstallers
// could share it. The full path inside the record settles which one it belongs to.
bool RecordNames(const Disk& disk, const char* path, const char* uninstaller)
{
    char text[4096];
    char line[2 * kPathSize];
    line[0] = '\0';
    return disk.ReadStart(path, text, sizeof text) && Append(line, sizeof line, "Uninstaller=") &&
           Append(line, sizeof line, uninstaller) && HasLine(text, line);
}

bool ConfigMarksFolder(const Disk& disk, const char* config_path, const char* folder)
{
    char text[4096];
    char line[2 * kPathSize];
    // The line feeds on both sides make this a whole-line match. The folder line can never be the
    // first one, as the version line checked below has to stand there.
    if (!disk.ReadStart(config_path, text, sizeof text) || !Concat(line, sizeof line, "\nInstallFolder=", folder, "\n"))
        return false;
    return std::strstr(text, line) != nullptr && std::strncmp(text, "SetupConfigVersion=3\n", 21) == 0;
}

}  // namespace tsl::setup
