// Reading the setup configuration, the proposal and the installation flow.
#include "setup/install_flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config_store.h"
#include "config/config_value.h"
#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/setup_disk.h"
#include "setup/setup_flow.h"
#include "setup/setup_links.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

// Name of the uninstall configuration inside the install folder. CheckFolder looks for this same
// name to recognise an earlier installation, so a changed name would make setup refuse the folders
// it filled before.
constexpr char kUninstallConfig[] = "uninstal.cfg";
// Name the setup program's own copy gets in the install folder. The full path built from it also
// marks ownership: it goes into the records, desktop entries, launchers and menu files, and is
// handed to PlaceOwnedFile.
constexpr char kUninstaller[] = "uninstal";
// Size of the stack buffers that generated files are formatted into. A formatter that returns
// false makes the item count as failed, and nothing is placed for it.
constexpr std::size_t kFileTextSize = 16384;

// Ties a list to its configuration section and to the rule its keys must pass. The values are not
// covered by key_kind: ValidateConfig checks them as relative paths whatever the list.
struct ListRow {
    ListKind kind;
    const char* section;
    NameKind key_kind;
};
// Drives both the reading and the checking of the lists, so a new list needs a row here. Program
// file keys may contain subfolders, while link keys become a single file name and must not.
constexpr ListRow kLists[] = {
    {ListKind::kProgramFiles, "ProgramFiles", NameKind::kRelativePath},
    {ListKind::kMenuLinks, "MenuLinks", NameKind::kSingleName},
    {ListKind::kDesktopLinks, "DesktopLinks", NameKind::kSingleName},
    {ListKind::kRunLinks, "RunLinks", NameKind::kSingleName},
    {ListKind::kCmdLinks, "CmdLinks", NameKind::kSingleName},
};

// SetMessage replaces the text and AddMessage extends it. The flow sets a general heading first
// and then appends the detail, so a SetMessage after an AddMessage would lose the detail.
void SetMessage(Outcome* outcome, const char* text) { BoundedCopy(outcome->message, sizeof outcome->message, text); }
void AddMessage(Outcome* outcome, const char* text) { BoundedAppend(outcome->message, sizeof outcome->message, text); }

// The size is not passed in, so `output` must be a buffer of at least kPathSize bytes.
bool Join(const char* a, const char* b, char* output) { return JoinPath(a, b, output, kPathSize); }

bool GetText(Configuration* config, const char* section, const char* key, char* buffer, std::size_t size)
{
    // Emptied first so that callers which ignore the result, as for ReadmeFile, find an empty
    // string when the lookup writes nothing.
    buffer[0] = '\0';
    return config->GetString(section, key, nullptr, buffer, size);
}

std::uint32_t HashNoCase(const char* text)
{
    // 32-bit FNV-1a over the lower-cased bytes. It has to fold case just as CompareNoCase does:
    // names that compare equal must hash equal, or CollectEntries would miss a repeated key.
    std::uint32_t hash = 2166136261u;
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(AsciiLower(*text))) * 16777619u;
    return hash;
}

// Keys of a section once each (the override layer may repeat a key of the
// file, and the first line of a key wins), in configuration order, with
// their values.
bool CollectEntries(Configuration* config, const char* section, SectionEntries* entries, char* clash,
                    std::size_t clash_size)
{
    clash[0] = '\0';
    entries->text = GrowBuffer();
    entries->count = 0;
    Ref<NameList> list = config->ListKeys(section);
    if (!list)
        return true;
    GrowBuffer keys;
    std::size_t total = 0;
    char key[kPathSize];
    while (list->Next(key, sizeof key)) {
        if (!keys.Append(key, std::strlen(key) + 1))
            return false;
        ++total;
    }
    // Offsets + 1 of the kept keys in an open-addressed table (0: free).
    std::size_t slots = 16;
    while (slots < 2 * total)
        slots *= 2;
    HeapArray<std::size_t> table;
    if (!table.Allocate(slots))
        return false;
    for (std::size_t i = 0; i < slots; ++i)
        table[i] = 0;
    const char* names = keys.Chars();
    std::size_t offset = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const char* name = names + offset;
        std::size_t slot = HashNoCase(name) & (slots - 1);
        bool seen = false;
        while (table[slot] && !seen) {
            const char* kept = names + table[slot] - 1;
            seen = CompareNoCase(kept, name) == 0;
            // Names on disk are case-sensitive, but the configuration's keys
            // are not: two names that differ only in case cannot both be
            // read or recorded, so the configuration is refused.
            if (seen && std::strcmp(kept, name) != 0 && !clash[0])
                (void)Concat(clash, clash_size, kept, " and ", name);  // cut when too long
            slot = (slot + 1) & (slots - 1);
        }
        if (!seen) {
            table[slot] = offset + 1;
            char value[kPathSize];
            GetText(config, section, name, value, sizeof value);
            if (!entries->text.Append(name, std::strlen(name) + 1) ||
                !entries->text.Append(value, std::strlen(value) + 1))
                return false;
            ++entries->count;
        }
        offset += std::strlen(name) + 1;
    }
    return true;
}

// The enumerator is the index into `lists`, the same way ReadSetupConfig fills them.
const SectionEntries& List(const SetupConfig& setup, ListKind kind) { return setup.lists[static_cast<int>(kind)]; }

// A regular file below the setup folder, reached without following a link
// inside it; the file stays open for the caller.
FileHandle OpenSource(const char* setup_folder, const char* name, FileIdentity* identity)
{
    FileHandle handle = file::OpenBeneath(setup_folder, name);
    if (handle && (!file::IdentityOf(handle, identity) || !identity->regular)) {
        file::Close(handle);
        return 0;
    }
    return handle;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.regular == b.regular && a.size == b.size &&
           a.time == b.time;
}

const char* ProblemText(NameProblem problem)
{
    // There is no default case, so that a compiler can warn when a new NameProblem lacks a text;
    // the return after the switch covers a value outside the enumerators.
    switch (problem) {
    case NameProblem::kNone: return "";
    case NameProblem::kEmpty: return "empty name";
    case NameProblem::kTooLong: return "name too long";
    case NameProblem::kAbsolute: return "absolute name";
    case NameProblem::kEmptyPart: return "empty part in name";
    case NameProblem::kDotsPart: return "name part made of dots";
    case NameProblem::kControl: return "control character in name";
    case NameProblem::kSeparator: return "\"/\" in a link name";
    case NameProblem::kStagingSuffix: return "reserved name ending";
    }
    return "bad name";
}

// Checks every name the configuration gives before anything is touched.
bool ValidateConfig(SetupConfig* checked, Outcome* outcome)
{
    const SetupConfig& setup = *checked;
    char line[3 * kPathSize];
    std::size_t files = List(setup, ListKind::kProgramFiles).count;
    if (!checked->sources.Allocate(files ? files : 1)) {
        SetMessage(outcome, "Unable to complete operation due to low memory.");
        return false;
    }
    std::size_t file_index = 0;
    for (const ListRow& row : kLists) {
        const SectionEntries& entries = List(setup, row.kind);
        const char* at = nullptr;
        const char* key = nullptr;
        const char* value = nullptr;
        while (entries.Next(&at, &key, &value)) {
            NameProblem problem = CheckName(key, row.key_kind);
            const char* bad = key;
            // The uninstaller and its configuration are setup's own files.
            if (row.kind == ListKind::kProgramFiles &&
                (std::strcmp(key, kUninstallConfig) == 0 || std::strcmp(key, kUninstaller) == 0)) {
                std::snprintf(line, sizeof line, "[%s] %s: reserved for setup's own files", row.section, key);
                AddMessage(outcome, line);
                return false;
            }
            if (problem == NameProblem::kNone && (value[0] || row.kind != ListKind::kProgramFiles)) {
                problem = CheckName(value, NameKind::kRelativePath);
                bad = value;
            }
            if (problem == NameProblem::kNone && row.kind == ListKind::kProgramFiles) {
                FileHandle source = OpenSource(setup.setup_folder, value[0] ? value : key,
                                               &checked->sources[file_index++]);
                if (!source) {
                    std::snprintf(line, sizeof line, "[%s] %s: no such file in the setup folder (links are not followed)",
                                  row.section, value[0] ? value : key);
                    AddMessage(outcome, line);
                    return false;
                }
                file::Close(source);
            }
            if (problem != NameProblem::kNone) {
                std::snprintf(line, sizeof line, "[%s] %s: %s", row.section, bad, ProblemText(problem));
                AddMessage(outcome, line);
                return false;
            }
        }
    }
    if (!IsValidName(setup.uninstall_link, NameKind::kSingleName)) {
        AddMessage(outcome, "UninstallLink: bad name");
        return false;
    }
    if (setup.readme_file[0] && !IsValidName(setup.readme_file, NameKind::kRelativePath)) {
        AddMessage(outcome, "ReadmeFile: bad name");
        return false;
    }
    char id[kPathSize];
    // The group's folder is named after it: "." or ".." would name the menu
    // folder itself or its parent.
    if (!MakeIdPart(setup.menu_folder, id, sizeof id) || std::strspn(id, ".") == std::strlen(id)) {
        AddMessage(outcome, "MenuFolder: bad name");
        return false;
    }
    return true;
}

struct Installation {
    const SetupConfig* setup;
    const Choices* choices;
    Flow* flow;
    Disk* disk;  // the flow's
    Outcome* outcome;  // the flow's
    Ref<ConfigStore> record;  // the uninstall configuration
    Ref<ConfigStore> previous;  // that of an earlier installation into the folder
    char folder[kPathSize];
    char uninstaller[kPathSize];
    char group_id[kPathSize];
    char menu[kPathSize];
    char record_path[kPathSize];
    char config_path[kPathSize];
    bool new_folder = false;
    bool new_record = false;  // the record was written by this run
    bool record_planned = false;  // a dry run showed the uninstall configuration's write
    GrowBuffer menu_ids;  // desktop-file IDs of the group, NUL-ended
    std::size_t menu_count = 0;
    char changed_profile[kPathSize] = {};  // the login file the search path went into
    std::size_t launchers = 0;  // launchers made
};

void Failed(Installation* in, const char* name) { Failed(in->flow, name); }

// Notes folders (NUL-ended names) as made by this installation.
bool NoteFolders(Installation* in, const GrowBuffer& folders)
{
    for (const char* f = folders.Chars(); f && f < folders.Chars() + folders.Size(); f += std::strlen(f) + 1)
        if (!in->record->SetString("CreatedFolders", f, nullptr, ""))
            return false;
    return true;
}

// Saves the uninstall configuration whole, through a staging name, a flush
// and a rename, so that a kill or a full disk leaves the old one or the new.
bool SaveRecord(Installation* in)
{
    // With the folders made so far: removal takes away only those.
    if (!NoteFolders(in, in->disk->CreatedFolders()))
        return false;
    if (in->disk->DryRun()) {
        if (!in->record_planned)
            in->disk->Plan("write", in->config_path);
        in->record_planned = true;
        return true;
    }
    return in->disk->WriteFile(in->config_path, in->record->Text(), in->record->TextSize(), false);
}

// Notes the folders that making `path` will create, before they are made
// (saved with the next save), so that a kill cannot leave one unlisted.
bool PlanFoldersFor(Installation* in, const char* path)
{
    char parent[kPathSize];
    BoundedCopy(parent, sizeof parent, path);
    char* slash = std::strrchr(parent, '/');
    if (!slash || slash == parent)
        return true;
    *slash = '\0';
    GrowBuffer missing;
    return in->disk->MissingFolders(parent, &missing) && NoteFolders(in, missing);
}

// Notes the name in the uninstall configuration (with the folders its
// `path` needs) and saves it, before the name is created.
bool Record(Installation* in, const char* section, const char* name, const char* path)
{
    if (!in->record->SetString(section, name, nullptr, "") || !PlanFoldersFor(in, path))
        return false;
    return SaveRecord(in);
}

bool LinkOption(const SetupConfig& setup, const char* section, const char* link, char* value, std::size_t size)
{
    // Options are kept by link name in sections of their own, such as "Terminal". An option that
    // is present but empty counts as not given.
    return GetText(setup.config.Get(), section, link, value, size) && value[0];
}

// A desktop entry for `link` pointing at `target` inside `folder_path`.
void MakeEntry(Installation* in, const char* section, const char* folder_path, const char* link,
               const char* target, bool uninstall_link)
{
    char file_name[kPathSize];
    char path[kPathSize];
    char id_part[kPathSize];
    bool ok = MakeIdPart(link, id_part, sizeof id_part) && Concat(file_name, sizeof file_name, id_part, ".desktop");
    if (!ok || !Join(folder_path, file_name, path) || !Record(in, section, file_name, path)) {
        Failed(in, link);
        return;
    }
    char mime[kPathSize];
    char categories[kPathSize];
    char terminal[32];
    bool has_mime = !uninstall_link && LinkOption(*in->setup, "MimeType", link, mime, sizeof mime);
    bool has_categories = !uninstall_link && LinkOption(*in->setup, "Categories", link, categories, sizeof categories);
    bool is_terminal = !uninstall_link && LinkOption(*in->setup, "Terminal", link, terminal, sizeof terminal) &&
                       ReadSetupBoolean(in->setup->config.Get(), "Terminal", link, false);
    DesktopEntry entry{link, target, !uninstall_link, nullptr, is_terminal, has_mime ? mime : nullptr,
                       has_categories ? categories : nullptr};
    char text[kFileTextSize];
    if (!in->disk->DryRun() && !in->disk->IsRegularFile(target)) {
        Failed(in, path);
        return;
    }
    // File managers launch a desktop file on the desktop only when it is
    // executable; menu entries need no such bit.
    bool on_desktop = std::strcmp(section, "DesktopLinks") == 0;
    if (!FormatDesktopEntry(entry, in->uninstaller, text, sizeof text) ||
        PlaceOwnedFile(in->disk, path, text, on_desktop, in->uninstaller) != Placed::kWritten) {
        Failed(in, path);
        return;
    }
    if (std::strcmp(section, "MenuLinks") == 0) {
        char id[kPathSize];
        if (Concat(id, sizeof id, in->group_id, "-", file_name) && in->menu_ids.Append(id, std::strlen(id) + 1))
            ++in->menu_count;
    }
}

void MakeLauncher(Installation* in, const char* section, const char* folder_path, const char* name,
                  const char* target)
{
    char path[kPathSize];
    char text[kFileTextSize];
    if (!Join(folder_path, name, path) || !Record(in, section, name, path)) {
        Failed(in, name);
        return;
    }
    if ((!in->disk->DryRun() && !in->disk->IsRegularFile(target)) ||
        !FormatLauncher(target, in->uninstaller, text, sizeof text) ||
        PlaceOwnedFile(in->disk, path, text, true, in->uninstaller) != Placed::kWritten)
        Failed(in, path);
    else
        ++in->launchers;
}

// Links of one section: desktop entries in `folder_path`, or launchers.
void MakeLinks(Installation* in, ListKind kind, const char* section, const char* folder_path, bool launchers)
{
    // The key is the link's name and the value its target relative to the install folder. A link
    // that fails is noted, and the loop goes on with the next one.
    const SectionEntries& entries = List(*in->setup, kind);
    const char* at = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
    while (entries.Next(&at, &key, &value)) {
        char target[kPathSize];
        if (!Join(in->folder, value, target)) {
            Failed(in, key);
            continue;
        }
        if (launchers)
            MakeLauncher(in, section, folder_path, key, target);
        else
            MakeEntry(in, section, folder_path, key, target, false);
    }
}

void InstallProgramFiles(Installation* in)
{
    const SectionEntries& entries = List(*in->setup, ListKind::kProgramFiles);
    // Names are recorded and saved a batch at a time, each batch before any
    // of its files is created, so that a kill leaves every created file
    // listed without a save per file.
    constexpr std::size_t kBatch = 64;
    const char* batch = nullptr;
    for (std::size_t first = 0; first < entries.count; first += kBatch) {
        std::size_t end = first + kBatch < entries.count ? first + kBatch : entries.count;
        bool recorded = true;
        const char* at = batch;
        const char* key = nullptr;
        const char* value = nullptr;
        // Each name with the size and time its copy will have, so that
        // removal takes only files that are still as setup wrote them.
        for (std::size_t i = first; i < end && entries.Next(&at, &key, &value); ++i) {
            char stamp[64];
            char destination[kPathSize];
            recorded = FormatStamp(in->setup->sources[i], stamp, sizeof stamp) &&
                       in->record->SetString("ProgramFiles", key, nullptr, stamp) &&
                       Join(in->folder, key, destination) && PlanFoldersFor(in, destination) && recorded;
        }
        recorded = recorded && SaveRecord(in);
        at = batch;
        for (std::size_t i = first; i < end && entries.Next(&at, &key, &value); ++i) {
            char source[kPathSize];
            char destination[kPathSize];
            bool pending = false;
            bool joined = Join(in->folder, key, destination);
            // The source is opened again as it is now, and must still be the
            // file that was checked (its owner may have swapped it since).
            FileIdentity identity;
            FileHandle from = OpenSource(in->setup->setup_folder, value[0] ? value : key, &identity);
            bool same = from && SameFile(identity, in->setup->sources[i]);
            bool ok = recorded && joined && same && Join(in->setup->setup_folder, value[0] ? value : key, source) &&
                      in->disk->InstallFrom(from, source, destination, &pending);
            if (from)
                file::Close(from);
            if (!ok) {
                Failed(in, joined ? destination : key);
                continue;
            }
            in->flow->pending = in->flow->pending || pending;
        }
        batch = at;
    }
}

// A failure with the system's reason, when it gave one.
void FailedBecause(Installation* in, const char* name)
{
    const char* reason = file::ErrorText(file::LastErrorCode());
    char line[2 * kPathSize];
    BoundedCopy(line, sizeof line, name);
    if (reason) {
        BoundedAppend(line, sizeof line, ": ");
        BoundedAppend(line, sizeof line, reason);
    }
    Failed(in, line);
}

// Puts the user's path folder on PATH for login shells, in the file the
// login shell reads (bash reads ~/.bash_profile instead of ~/.profile when
// it exists); `changed` names the file when the block was added. A block a
// failed write left unfinished is taken out first.
void EnsureOnSearchPath(Installation* in, const char* path_folder, char* changed, std::size_t size)
{
    changed[0] = '\0';
    char home[kPathSize];
    char profile[kPathSize];
    if (OnSearchPath(path_folder) || !FindFolder(FolderKind::kHome, Scope::kUser, home, sizeof home) ||
        !Join(home, ".bash_profile", profile))
        return;
    if (!in->disk->Exists(profile) && !Join(home, ".profile", profile))
        return;
    char block[kFileTextSize];
    if (!FormatProfileBlock(path_folder, block, sizeof block)) {
        Failed(in, profile);
        return;
    }
    GrowBuffer text;
    std::size_t kept = 0;
    if (in->disk->Exists(profile)) {
        HeapArray<char> whole;
        FileIdentity identity;
        char real[kPathSize];
        // A linked login file is read (and later replaced) at its target.
        FileHandle handle = 0;
        std::uint32_t read = 0;
        bool ok = in->disk->OnDisk(profile, real, sizeof real) && file::PathIdentity(real, true, &identity) &&
                  identity.regular && whole.Allocate(static_cast<std::size_t>(identity.size) + 1) &&
                  (handle = file::OpenRead(real)) != 0 &&
                  file::Read(handle, whole.Get(), static_cast<std::uint32_t>(identity.size), &read);
        if (handle)
            file::Close(handle);
        if (!ok) {
            FailedBecause(in, profile);
            return;
        }
        whole[read] = '\0';
        kept = LengthWithoutHalfBlock(whole.Get());
        if (kept == std::strlen(whole.Get()) && HasProfileBlock(whole.Get(), path_folder))
            return;
        if (!text.Append(whole.Get(), kept)) {
            Failed(in, profile);
            return;
        }
    }
    if (!text.Append(block, std::strlen(block))) {
        Failed(in, profile);
        return;
    }
    if (!in->disk->ReplaceFile(profile, text.Chars(), text.Size(), "append to")) {
        FailedBecause(in, profile);
        return;
    }
    BoundedCopy(changed, size, profile);
}

// The install folder may be new, empty, or one that this setup installed
// (its uninstall configuration and record are there): `previous` then gets
// the old uninstall configuration.
bool CheckFolder(Installation* in, Ref<ConfigStore>* previous)
{
    const char* records = in->flow->records;
    Disk& disk = *in->disk;
    // Staging files are setup's own (no other program makes such names): a
    // run killed before its first save leaves only those.
    if (!disk.Exists(in->folder) || disk.IsEmptyFolder(in->folder, true))
        return true;
    char config_path[kPathSize];
    char record[kPathSize];
    char real[kPathSize];
    if (!disk.IsFolder(in->folder) || !Join(in->folder, kUninstallConfig, config_path) ||
        !RecordPath(records, in->uninstaller, record, sizeof record) || !disk.OnDisk(config_path, real, sizeof real))
        return false;
    // The record, or without it (deleted, another XDG_DATA_HOME) the
    // uninstall configuration's own mark, says the folder is ours.
    if (!RecordNames(disk, record, in->uninstaller) && !ConfigMarksFolder(disk, config_path, in->folder))
        return false;
    // NUL bytes (a kill during an earlier save in place pads the file with
    // them) are taken out first, so that the saves below repair it.
    FileIdentity identity;
    HeapArray<char> bytes;
    std::uint32_t read = 0;
    FileHandle handle = file::PathIdentity(real, false, &identity) && identity.regular &&
                                identity.size < kConfigSizeLimit && bytes.Allocate(identity.size + 1)
                            ? file::OpenRead(real)
                            : 0;
    bool ok = handle && file::Read(handle, bytes.Get(), static_cast<std::uint32_t>(identity.size), &read);
    if (handle)
        file::Close(handle);
    if (!ok)
        return false;
    std::size_t kept = 0;
    for (std::uint32_t i = 0; i < read; ++i)
        if (bytes[i] != '\0')
            bytes[kept++] = bytes[i];
    if (kept != read && !disk.WriteFile(config_path, bytes.Get(), kept, false))
        return false;
    // Changed in memory only, and saved whole through the disk layer.
    *previous = ConfigStore::Open(real, StoreOpen::kReadWrite);
    return *previous != nullptr;
}

// Every product file that exists already must be one the earlier
// installation listed.
bool CheckExisting(Installation* in, ConfigStore* previous, char* foreign)
{
    const SectionEntries& entries = List(*in->setup, ListKind::kProgramFiles);
    const char* at = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
    while (entries.Next(&at, &key, &value)) {
        char destination[kPathSize];
        // Here `foreign` is left empty, as no existing file is to blame.
        if (!Join(in->folder, key, destination))
            return false;
        if (!in->disk->Exists(destination))
            continue;
        // The call with no buffer only asks whether the key exists. A listed name that is now
        // something other than a regular file, such as a folder, is refused too.
        if (!previous || !previous->GetString("ProgramFiles", key, nullptr, nullptr, 0) ||
            !in->disk->IsRegularFile(destination)) {
            BoundedCopy(foreign, kPathSize, destination);
            return false;
        }
    }
    return true;
}

}  // namespace

bool SectionEntries::Next(const char** at, const char** key, const char** value) const
{
    // The text holds key, NUL, value, NUL for each entry, and `*at` is the cursor, null for the
    // first call. For key "a" and value "bin/x" the key is at 0, the value at 2 and the next entry
    // at 8. The returned pointers lead into `text` and hold only while it is unchanged.
    const char* begin = text.Chars();
    const char* p = *at ? *at : begin;
    if (count == 0 || p >= begin + text.Size())
        return false;
    *key = p;
    *value = p + std::strlen(p) + 1;
    *at = *value + std::strlen(*value) + 1;
    return true;
}

bool ReadSetupBoolean(Configuration* config, const char* section, const char* key, bool fallback)
{
    char text[kPathSize];
    // The fallback is for a missing configuration or key only. A key that is there but cannot be
    // read as a word or number is left to ParseValue at the end.
    if (!config || !config->GetString(section, key, nullptr, text, sizeof text))
        return fallback;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    static constexpr Keyword kWords[] = {{"e", nullptr},       {"enable", nullptr}, {"enabled", "1"},
                                         {"d", nullptr},       {"disable", nullptr}, {"disabled", "0"},
                                         {nullptr, nullptr}};
    char word[kPathSize];
    // Trailing blanks are cut from a copy, since the keyword must match without them; the number
    // and value parsing below still read the original text.
    BoundedCopy(word, sizeof word, p);
    for (std::size_t n = std::strlen(word); n > 0 && (word[n - 1] == ' ' || word[n - 1] == '\t'); --n)
        word[n - 1] = '\0';
    if (const char* value = LookUpKeyword(kWords, word))
        return value[0] == '1';
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        ++digits;
    // Reading stops at the first character that is not a digit, and the sign has no effect on the
    // result: "-1" and "0x10" are true, "0" and "-0" are false.
    if (*digits >= '0' && *digits <= '9') {
        // A number with an optional sign and "0x"; no trailing "h" form.
        bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        const char* q = hex ? digits + 2 : digits;
        std::uint64_t value = 0;
        for (; hex ? IsHexDigit(*q) : (*q >= '0' && *q <= '9'); ++q) {
            // Characters up to "9" are decimal digits; what else IsHexDigit lets through is a
            // letter, so "a" or "A" gives 10 and "f" gives 15.
            int d = *q <= '9' ? *q - '0' : AsciiLower(*q) - 'a' + 10;
            value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        }
        return value != 0;
    }
    return ParseValue(p, kNulTerminated, nullptr) != 0;
}

bool ReadSetupConfig(Configuration* config, const char* config_path, SetupConfig* setup, Outcome* outcome)
{
    setup->config = Ref<Configuration>::Share(config);
    BoundedCopy(setup->config_path, sizeof setup->config_path, config_path);
    const char* slash = std::strrchr(config_path, '/');
    std::size_t n = slash ? (slash == config_path ? 1 : static_cast<std::size_t>(slash - config_path)) : 0;
    std::memcpy(setup->setup_folder, config_path, n);
    setup->setup_folder[n] = '\0';
    SetMessage(outcome, "Error in setup config file.\n");
    // Read wide, so that a value past 32 bits cannot wrap round to 3.
    std::int64_t version = 0;
    config->GetNumber(nullptr, "SetupConfigVersion", kWidthS64, &version);
    if (version != 3) {
        AddMessage(outcome, "SetupConfigVersion must be 3.");
        return false;
    }
    if (!GetText(config, nullptr, "Description", setup->description, sizeof setup->description) ||
        !setup->description[0]) {
        AddMessage(outcome, "Description is missing.");
        return false;
    }
    if (!IsUtf8(setup->description) || CheckName(setup->description, NameKind::kRelativePath) == NameProblem::kControl) {
        AddMessage(outcome, "Description must be UTF-8 text without control characters.");
        return false;
    }
    if (!GetText(config, nullptr, "MenuFolder", setup->menu_folder, sizeof setup->menu_folder) ||
        !setup->menu_folder[0])
        BoundedCopy(setup->menu_folder, sizeof setup->menu_folder, setup->description);
    setup->current_user_only = ReadSetupBoolean(config, nullptr, "CurrentUserOnly", false);
    if (!GetText(config, nullptr, "UninstallLink", setup->uninstall_link, sizeof setup->uninstall_link) ||
        !setup->uninstall_link[0])
        BoundedCopy(setup->uninstall_link, sizeof setup->uninstall_link, "Uninstall");
    GetText(config, nullptr, "ReadmeFile", setup->readme_file, sizeof setup->readme_file);
    GetText(config, nullptr, "ReadmeProgram", setup->readme_program, sizeof setup->readme_program);
    char license[kPathSize];
    bool has_license = GetText(config, nullptr, "LicenseFile", license, sizeof license) && license[0] &&
                       IsValidName(license, NameKind::kRelativePath) &&
                       Join(setup->setup_folder, license, setup->license_path);
    bool has_target = GetText(config, nullptr, "TargetFolder", setup->target_folder, sizeof setup->target_folder) &&
                      setup->target_folder[0];
    setup->install = ReadSetupBoolean(config, nullptr, "Install", false) && has_license && has_target;
    setup->uninstall = !setup->install && ReadSetupBoolean(config, nullptr, "Uninstall", false);
    if (!setup->install && !setup->uninstall) {
        AddMessage(outcome, ReadSetupBoolean(config, nullptr, "Install", false)
                                ? "Install=1 needs LicenseFile and TargetFolder."
                                : "Neither Install=1 (with LicenseFile and TargetFolder) nor Uninstall=1 is given.");
        return false;
    }
    if (setup->install) {
        for (const ListRow& row : kLists) {
            char clash[2 * kPathSize + 8];
            if (!CollectEntries(config, row.section, &setup->lists[static_cast<int>(row.kind)], clash, sizeof clash)) {
                SetMessage(outcome, "Unable to complete operation due to low memory.");
                return false;
            }
            if (clash[0]) {
                char line[3 * kPathSize];
                std::snprintf(line, sizeof line, "[%s] %s: names that differ only in letter case", row.section, clash);
                AddMessage(outcome, line);
                return false;
            }
        }
        if (!ValidateConfig(setup, outcome))
            return false;
    }
    outcome->message[0] = '\0';
    return true;
}

bool CompleteFolder(const char* typed, bool current_user, char* output, std::size_t size, bool* completed)
{
    *completed = false;
    // Turns typed text into an absolute folder. "/opt/x/" becomes "/opt/x", while a relative "x"
    // is placed below the programs folder of the chosen scope and sets `completed`, so the caller
    // can tell that the path was extended.
    if (!typed || !typed[0] || std::strlen(typed) >= kPathSize)
        return false;
    char clean[kPathSize];
    BoundedCopy(clean, sizeof clean, typed);
    // A trailing "/" is only a way of writing the folder.
    for (std::size_t n = std::strlen(clean); n > 1 && clean[n - 1] == '/'; --n)
        clean[n - 1] = '\0';
    if (clean[0] == '/') {
        if (!IsCleanAbsolutePath(clean))
            return false;
        BoundedCopy(output, size, clean);
        // BoundedCopy may have cut the path, so its length is compared with the size before the
        // output counts as good.
        return std::strlen(clean) < size;
    }
    char base[kPathSize];
    if (!IsValidName(clean, NameKind::kRelativePath) ||
        !FindFolder(FolderKind::kPrograms, current_user ? Scope::kUser : Scope::kMachine, base, sizeof base) ||
        !JoinPath(base, clean, output, size))
        return false;
    *completed = true;
    return true;
}

bool ProposeChoices(const SetupConfig& setup, const RunOptions& run, Choices* choices)
{
    *choices = Choices{};
    // The configuration's wish is only a default. The tests below override it and lock the choice
    // where the other one could not work.
    choices->current_user = setup.current_user_only;
    // Machine-wide needs root; a staging root is a packager's tree, where
    // the machine-wide layout is the one wanted.
    if (run.root[0]) {
        choices->current_user = false;
        choices->current_user_locked = true;
    } else if (!run.privileged) {
        choices->current_user = true;
        choices->current_user_locked = true;
    }
    bool completed = false;
    // The folder depends on the scope, so it is completed only after the scope is settled. A false
    // result means that the configured target folder cannot be used.
    return CompleteFolder(setup.target_folder, choices->current_user, choices->folder, sizeof choices->folder,
                          &completed);
}

bool ReadLicense(const char* path, char* buffer, std::size_t size)
{
    buffer[0] = '\0';
    FileHandle handle = file::OpenRead(path);
    if (!handle)
        return false;
    std::uint32_t read = 0;
    // One byte is kept for the closing NUL, and a licence longer than the buffer is shown cut off.
    bool ok = size > 1 && file::Read(handle, buffer, static_cast<std::uint32_t>(size - 1), &read);
    file::Close(handle);
    buffer[ok ? read : 0] = '\0';
    // Drops a single final line feed, so that the text does not end in an empty line.
    if (ok && read > 0 && buffer[read - 1] == '\n')
        buffer[read - 1] = '\0';
    return ok;
}

namespace {

// Names of the installation, and the folder must be new, empty or ours.
bool PrepareInstallation(Installation* in)
{
    const SetupConfig& setup = *in->setup;
    Scope scope = in->flow->scope;
    SetMessage(in->outcome, "Error initializing install folder.");
    if (!IsCleanAbsolutePath(in->choices->folder) ||
        !NormalisePath(in->choices->folder, in->folder, sizeof in->folder) ||
        !Join(in->folder, kUninstaller, in->uninstaller) || !FindFolder(FolderKind::kMenu, scope, in->menu, sizeof in->menu) ||
        !MakeIdPart(setup.menu_folder, in->group_id, sizeof in->group_id) ||
        !RecordPath(in->flow->records, in->uninstaller, in->record_path, sizeof in->record_path) ||
        !Join(in->folder, kUninstallConfig, in->config_path))
        return false;
    if (!CheckFolder(in, &in->previous)) {
        AddMessage(in->outcome, "\nThe folder holds files that this setup did not install:\n");
        AddMessage(in->outcome, in->folder);
        return false;
    }
    char foreign[kPathSize] = {};
    if (!CheckExisting(in, in->previous.Get(), foreign)) {
        AddMessage(in->outcome, "\nA file that this setup did not install is in the way:\n");
        AddMessage(in->outcome, foreign);
        return false;
    }
    return true;
}

// Takes back what OpenInstallation made before it failed.
void UndoOpening(Installation* in)
{
    Disk& disk = *in->disk;
    if (in->new_record && !disk.DryRun())
        (void)disk.RemoveFile(in->record_path);  // ours, just made
    if (in->previous || disk.DryRun())
        return;
    char real_config[kPathSize];
    if (disk.OnDisk(in->config_path, real_config, sizeof real_config))
        (void)file::Remove(real_config);  // ours, just made
    if (in->new_folder)
        disk.RemoveEmptyFolders(in->folder, in->folder, true);
}

// The record, the install folder, the uninstall configuration and the
// uninstaller come first, so that everything after them is listed before it
// exists and a run killed at any point leaves a folder the next setup knows
// as its own (and its uninstaller, once there, can remove).
bool OpenInstallation(Installation* in)
{
    const SetupConfig& setup = *in->setup;
    const RunOptions& run = *in->flow->run;
    Disk& disk = *in->disk;
    char text[kFileTextSize];
    // The folders about to be made are named in the record, which comes
    // first; a record left by a killed run names those it made.
    GrowBuffer planned;
    char records_folder[kPathSize];
    BoundedCopy(records_folder, sizeof records_folder, in->record_path);
    if (char* slash = std::strrchr(records_folder, '/'))
        *slash = '\0';
    in->new_record = !RecordNames(disk, in->record_path, in->uninstaller);
    if (in->new_record && (!disk.MissingFolders(records_folder, &planned) || !disk.MissingFolders(in->folder, &planned) ||
                           !FormatRecord(setup.description, in->uninstaller, in->folder, planned.Chars(), planned.Size(),
                                         text, sizeof text) ||
                           !disk.WriteFile(in->record_path, text, std::strlen(text), false)))
        return false;
    if (!in->new_record && !ReadRecordFolders(disk, in->record_path, &planned))
        return false;
    in->new_folder = !disk.Exists(in->folder);
    if (!disk.MakeFolders(in->folder)) {
        const char* reason = file::ErrorText(file::LastErrorCode());
        AddMessage(in->outcome, "\n");
        AddMessage(in->outcome, in->folder);
        AddMessage(in->outcome, ": ");
        AddMessage(in->outcome, reason ? reason : "the folder cannot be made");
        UndoOpening(in);
        return false;
    }
    // Kept in memory and saved whole by SaveRecord.
    in->record = in->previous ? in->previous : ConfigStore::MakeMemory();
    if (!in->record || !in->record->SetNumber(nullptr, "SetupConfigVersion", kWidthU32, 3) ||
        !in->record->SetString(nullptr, "Uninstall", nullptr, "1") ||
        !in->record->SetString(nullptr, "Description", nullptr, setup.description) ||
        !in->record->SetString(nullptr, "MenuFolder", nullptr, setup.menu_folder) ||
        !in->record->SetString(nullptr, "CurrentUserOnly", nullptr, in->choices->current_user ? "1" : "0") ||
        !in->record->SetString(nullptr, "InstallFolder", nullptr, in->folder) || !NoteFolders(in, planned) ||
        // Until the run ends, removal must look for staging copies too.
        !in->record->SetString(nullptr, "InstallState", nullptr, "running") || !SaveRecord(in)) {
        UndoOpening(in);
        return false;
    }
    // The uninstaller: this program's own file, as it runs (whatever its
    // path names by now).
    bool pending = false;
    FileHandle self = file::OpenOwnProgram();
    bool copied = self && disk.InstallFrom(self, run.program_path, in->uninstaller, &pending);
    if (self)
        file::Close(self);
    if (!copied) {
        UndoOpening(in);
        return false;
    }
    in->flow->pending = pending;
    in->outcome->message[0] = '\0';
    return true;
}

// The program group in the menu: its merge file and directory entry.
void MakeMenuGroup(Installation* in)
{
    const SetupConfig& setup = *in->setup;
    Scope scope = in->flow->scope;
    char text[kFileTextSize];
    char merge_folder[kPathSize];
    char directories[kPathSize];
    char merge_path[kPathSize];
    char directory_path[kPathSize];
    char directory_id[kPathSize];
    char merge_name[kPathSize];
    if (in->menu_count == 0 || !Concat(directory_id, sizeof directory_id, in->group_id, ".directory") ||
        !FindFolder(FolderKind::kMenuMerge, scope, merge_folder, sizeof merge_folder) ||
        !FindFolder(FolderKind::kDirectories, scope, directories, sizeof directories))
        return;
    if (!Concat(merge_name, sizeof merge_name, in->group_id, ".menu") || !Join(merge_folder, merge_name, merge_path) ||
        !Join(directories, directory_id, directory_path) || !PlanFoldersFor(in, merge_path) ||
        !PlanFoldersFor(in, directory_path) || !SaveRecord(in) ||
        !FormatDirectoryEntry(setup.menu_folder, in->uninstaller, text, sizeof text) ||
        PlaceOwnedFile(in->disk, directory_path, text, false, in->uninstaller) != Placed::kWritten)
        Failed(in, directory_id);
    else if (!FormatMenuMerge(setup.menu_folder, directory_id, in->menu_ids.Chars(), in->menu_count, in->uninstaller,
                              text, sizeof text) ||
             PlaceOwnedFile(in->disk, merge_path, text, false, in->uninstaller) != Placed::kWritten)
        Failed(in, merge_name);
}

// Everything the configuration lists, each name recorded before it is made.
void InstallProducts(Installation* in)
{
    const SetupConfig& setup = *in->setup;
    const Choices& choices = *in->choices;
    Scope scope = in->flow->scope;
    char group[kPathSize];
    bool have_group = Join(in->menu, in->group_id, group);
    if (have_group)
        MakeEntry(in, "MenuLinks", group, setup.uninstall_link, in->uninstaller, true);
    else
        Failed(in, setup.uninstall_link);
    InstallProgramFiles(in);
    if (choices.menu && have_group)
        MakeLinks(in, ListKind::kMenuLinks, "MenuLinks", group, false);
    char desktop[kPathSize];
    if (choices.desktop && FindFolder(FolderKind::kDesktop, scope, desktop, sizeof desktop))
        MakeLinks(in, ListKind::kDesktopLinks, "DesktopLinks", desktop, false);
    char path_folder[kPathSize];
    if (choices.path && FindFolder(FolderKind::kPath, scope, path_folder, sizeof path_folder)) {
        MakeLinks(in, ListKind::kRunLinks, "RunLinks", path_folder, true);
        MakeLinks(in, ListKind::kCmdLinks, "CmdLinks", path_folder, true);
        // The login file changes only for a launcher that is there.
        if (scope == Scope::kUser && !in->disk->HasRoot() && in->launchers > 0)
            EnsureOnSearchPath(in, path_folder, in->changed_profile, sizeof in->changed_profile);
    }
    MakeMenuGroup(in);
}

// The record says the run ended; the caches, the pending list and the message.
void FinishInstallation(Installation* in)
{
    const SetupConfig& setup = *in->setup;
    const RunOptions& run = *in->flow->run;
    Disk& disk = *in->disk;
    Outcome& outcome = *in->outcome;
    if (!in->record->SetString(nullptr, "InstallState", nullptr, "complete") || !SaveRecord(in))
        Failed(in, in->config_path);
    UpdateDesktopDatabase(in->flow, in->menu);
    if (!ClosePending(in->flow))
        Failed(in, in->flow->pending_file);

    if (in->flow->failures.Size() > 0) {
        SetMessage(&outcome, "Installation incomplete: these were not installed:\n");
        AppendNames(&outcome, in->flow->failures);
        AddMessage(&outcome, "What was installed can be removed with ");
        AddMessage(&outcome, in->uninstaller);
        outcome.exit_code = kExitError;
        return;
    }
    outcome.success = true;
    if (in->flow->pending) {
        SetMessage(&outcome, "Some locked files were encountered.\nManually restart system to complete installation.");
        outcome.exit_code = kExitPending;
        return;
    }
    if (in->changed_profile[0]) {
        SetMessage(&outcome, "Install complete.\nPath links won't be accessible until nextlogon.\nThe search path was added to ");
        AddMessage(&outcome, in->changed_profile);
        AddMessage(&outcome, ".");
    } else {
        SetMessage(&outcome, "Install complete.");
    }
    outcome.exit_code = kExitDone;
    if (setup.readme_file[0] && !run.unattended && !disk.HasRoot() && !disk.DryRun() && !run.privileged &&
        Join(in->folder, setup.readme_file, outcome.readme_path) && disk.IsRegularFile(outcome.readme_path)) {
        outcome.show_readme = true;
        char program[kPathSize];
        if (setup.readme_program[0] && Join(in->folder, setup.readme_program, program) &&
            IsValidName(setup.readme_program, NameKind::kRelativePath) && disk.IsRegularFile(program))
            BoundedCopy(outcome.readme_program, sizeof outcome.readme_program, program);
        else
            BoundedCopy(outcome.readme_program, sizeof outcome.readme_program, "xdg-open");
    }
}

}  // namespace

Outcome Install(const SetupConfig& setup, const Choices& choices, const RunOptions& run)
{
    Flow flow(run, choices.current_user ? Scope::kUser : Scope::kMachine);
    BoundedCopy(flow.outcome.install_folder, sizeof flow.outcome.install_folder, choices.folder);
    Installation in;
    in.setup = &setup;
    in.choices = &choices;
    in.flow = &flow;
    in.disk = &flow.disk;
    in.outcome = &flow.outcome;
    if (OpenFlow(&flow, "Installing for all users needs root.") && PrepareInstallation(&in) && OpenInstallation(&in)) {
        InstallProducts(&in);
        FinishInstallation(&in);
    }
    return flow.outcome;
}

}  // namespace tsl::setup
