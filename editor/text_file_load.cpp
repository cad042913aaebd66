// Loading a file into a new document, and the file-type settings.
#include <cerrno>
#include <cstring>
#include <new>

#include "config/config_cascade.h"
#include "config/config_section.h"
#include "editor/file_messages.h"
#include "editor/text_file.h"
#include "editor/text_file_support.h"
#include "foundation/page_store.h"
#include "foundation/path.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

constexpr std::size_t kTypeNameSize = 100;  // keys and type names: at most 99 characters
// Names looked at for a safety copy: name.sav, name~1.sav, ...
constexpr unsigned kSafetyCopyNames = 10;

}  // namespace

void CannotReadMessage(const char* path, int error, char* buffer, std::size_t size)
{
    BoundedCopy(buffer, size, kCannotReadFile);
    BoundedAppend(buffer, size, "\n");
    if (error == EISDIR) {
        PathParts parts;
        BoundedAppend(buffer, size, SplitPath(path, &parts) ? path + parts.directory_end : path);
        BoundedAppend(buffer, size, " is a folder.");
    } else if (error == 0) {
        BoundedAppend(buffer, size, kNotARegularFile);
    } else if (const char* reason = file::ErrorText(error)) {
        BoundedAppend(buffer, size, reason);
        BoundedAppend(buffer, size, ".");
    } else {
        BoundedCopy(buffer, size, kCannotReadFile);  // no words for it
    }
}

namespace {

// Reads the file into the document's text. Reports and returns false on
// failure; a cancel returns false without a report.
bool LoadFile(Document* document, const char* path)
{
    FileHandle handle = file::OpenRead(path);
    FileIdentity identity;
    // Only regular files: a FIFO would hang the read, a device never end.
    if (handle == 0 || !file::IdentityOf(handle, &identity) || !identity.regular) {
        const int error = handle == 0 ? file::LastErrorCode() : 0;
        if (handle != 0)
            file::Close(handle);
        char message[kPathSize + 100];
        CannotReadMessage(path, error, message, sizeof message);
        progress::ReportError(path, message);
        return false;
    }
    document->read_only = !file::CanWrite(path);

    // A regular file that reports size 0 (as under /proc) is read to its end.
    std::uint64_t size = identity.size;
    // A file of a large chunk or more is worth huge pages.
    pages::HugePagesScope huge(size >= pages::kPageSize * pages::kMaxChunkPages);
    TransferBuffer buffer(size);
    EditText* text = document->Text();
    bool bounded = size > 0;
    int level = progress::PushLevel(size / kLoadProgressUnit);
    text->BeginLoad();
    std::uint64_t offset = 0;
    bool ok = true;
    bool cancelled = false;
    for (;;) {
        if (progress::IsFailed()) {
            cancelled = true;
            break;
        }
        std::uint32_t want = buffer.Size();
        if (bounded && size - offset < want)
            want = static_cast<std::uint32_t>(size - offset);
        if (bounded && want == 0) {
            // At the size found at open: one more byte means the file grew.
            std::uint8_t probe;
            std::uint32_t got = 0;
            ok = file::Read(handle, &probe, 1, &got) && got == 0;
            break;
        }
        std::uint32_t got = 0;
        if (!file::Read(handle, buffer.Data(), want, &got)) {
            ok = false;
            break;
        }
        if (got == 0) {
            ok = !bounded;  // shorter than at open: it shrank
            break;
        }
        if (!text->Write(offset, buffer.Data(), got)) {
            ok = false;
            break;
        }
        offset += got;
        progress::SetLevelPosition(level, offset / kLoadProgressUnit);
    }
    text->EndLoad();
    file::Close(handle);
    progress::PopLevel(level);
    if (cancelled)
        return false;
    if (!ok) {
        progress::ReportError(path, kErrorReadingFile);
        return false;
    }
    document->disk = identity;
    document->disk_known = true;
    return true;
}

bool IsPathPattern(const char* key)
{
    return std::strstr(key, "**") || std::strchr(key, '\\') || std::strchr(key, '/');
}

void LowerCopy(char* output, std::size_t size, const char* text)
{
    BoundedCopy(output, size, text);
    for (char* c = output; *c; ++c)
        *c = AsciiLower(*c);
}

// The type name of the first "FileTypes" key that matches `name`; empty
// when none does.
void ChooseFileType(Configuration* config, const char* name, char* type)
{
    // `type` must have room for kTypeNameSize bytes. It is emptied first so that each early return
    // means "no type".
    type[0] = '\0';
    Ref<NameList> keys = config->ListKeys("FileTypes");
    if (!keys)
        return;
    const char* slash = std::strrchr(name, '/');
    char last[kPathSize];
    LowerCopy(last, sizeof last, slash ? slash + 1 : name);
    char key[kTypeNameSize];
    while (keys->Next(key, sizeof key)) {
        bool match;
        if (IsPathPattern(key)) {
            // A rooted pattern names whole paths; any other is matched
            // below every folder level ("docs/*.txt", "**/docs/*.txt").
            match = MatchPath(key, name);
            for (const char* level = name; !match && key[0] != '/' && (level = std::strchr(level, '/'));)
                match = MatchPath(key, ++level);
        } else {
            char lowered[kTypeNameSize];
            LowerCopy(lowered, sizeof lowered, key);
            match = MatchName(lowered, last);
        }
        if (match) {
            if (!config->GetString("FileTypes", key, nullptr, type, kTypeNameSize))
                type[0] = '\0';
            // The first match ends the search even when its value cannot be read, so the order of
            // the keys decides between overlapping patterns.
            return;
        }
    }
}

}  // namespace

// Works on the characters alone and never looks at the disk, so ".." after a symbolic link removes
// the link's name rather than following it. `output` is written only on success.
bool AbsoluteFileName(const char* name, char* output, std::size_t size)
{
    char joined[kPathSize * 2];
    std::size_t length = 0;
    if (name[0] != '/') {
        if (!file::CurrentDirectory(joined, kPathSize))
            return false;
        length = std::strlen(joined);
    }
    std::size_t name_length = std::strlen(name);
    if (length + 1 + name_length >= sizeof joined)
        return false;
    // A rooted name now begins with two slashes, which is harmless because empty components are
    // skipped below.
    joined[length] = '/';
    std::memcpy(joined + length + 1, name, name_length + 1);

    // Components: empty ones and "." go, ".." goes up one level; any other
    // name, "..." included, is a name.
    char result[kPathSize * 2];
    std::size_t out = 0;
    const char* p = joined;
    while (*p) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        std::size_t part = static_cast<std::size_t>(p - start);
        if (part == 0 || (part == 1 && start[0] == '.'))
            continue;
        // From "/a/b" the first loop drops "b" and the step after it drops the slash, leaving
        // "/a". At the root `out` is already 0, so "/../x" becomes "/x".
        if (part == 2 && start[0] == '.' && start[1] == '.') {
            while (out > 0 && result[out - 1] != '/')
                --out;
            if (out > 0)
                --out;
            continue;
        }
        result[out++] = '/';
        std::memcpy(result + out, start, part);
        out += part;
    }
    if (out == 0)
        result[out++] = '/';
    if (out >= size || out >= kPathSize)
        return false;
    std::memcpy(output, result, out);
    output[out] = '\0';
    return true;
}

void InvalidNameMessage(const char* name, char* buffer, std::size_t size)
{
    // With the current folder known, only the length can make a name fail.
    char folder[kPathSize];
    if (name[0] == '/' || file::CurrentDirectory(folder, sizeof folder)) {
        BoundedCopy(buffer, size, kFileNameTooLong);
        AppendNumber(buffer, size, kPathSize - 1);
        BoundedAppend(buffer, size, " bytes.");
    } else {
        BoundedCopy(buffer, size, kInvalidFileName);
    }
}

Ref<Document> CreateDocument(Configuration* config, const char* name)
{
    PrepareSalvage();
    Ref<Document> document = Document::Make(config);
    if (!document)
        return nullptr;
    bool failed = false;
    bool read = false;
    if (name && name[0]) {
        char path[kPathSize];
        if (!AbsoluteFileName(name, path, sizeof path)) {
            char message[kMessageSize];
            InvalidNameMessage(name, message, sizeof message);
            progress::ReportError(name, message);
            failed = true;
        } else {
            document->SetName(path);
            FileIdentity identity;
            if (file::PathIdentity(path, true, &identity)) {
                read = true;
            } else if (file::LastError() != FileError::kMissing) {
                char message[kPathSize + 100];
                CannotReadMessage(path, file::LastErrorCode(), message, sizeof message);
                progress::ReportError(path, message);
                failed = true;
            }
        }
    }
    if (!failed && !progress::IsFailed()) {
        Ref<EditText> text = EditText::Create();
        if (!text) {
            progress::ReportLowMemory(kNoTextLocation);
            failed = true;
        } else {
            document->SetText(std::move(text));
            if (read && !LoadFile(document.Get(), document->GetName()))
                failed = true;
        }
    }
    if (failed || progress::IsFailed())
        document->DropText();
    else
        ApplyFileTypeSettings(document.Get());
    return document;
}

void ApplyFileTypeSettings(Document* document)
{
    document->show_virtual_space = false;
    document->save_backups = false;
    document->preserve_links = true;
    document->keep_undo_after_save = false;
    Configuration* config = document->GetConfig();
    if (!config)
        return;
    char type[kTypeNameSize];
    ChooseFileType(config, document->GetName(), type);
    Ref<ConfigSection> unnamed = MakeConfigSection(config, nullptr);
    Ref<ConfigSection> typed = type[0] ? MakeConfigSection(config, type) : unnamed;
    Ref<ConfigSection> cascade = MakeConfigCascade(typed.Get(), unnamed.Get(), nullptr);
    ConfigSection* settings = cascade ? cascade.Get() : unnamed.Get();
    document->show_virtual_space = ReadBoolean(settings, "ShowVirtualSpace", false);
    document->save_backups = ReadBoolean(settings, "SaveBackups", false);
    document->preserve_links = ReadBoolean(settings, "PreserveFileLinks", true);
    document->keep_undo_after_save = ReadBoolean(settings, "KeepUndoAfterSave", false);
    if (EditText* text = document->Text())
        text->ApplySettings(settings);
}

bool ChangedOnDisk(Document* document)
{
    if (!document->GetName()[0])
        return false;
    FileIdentity now;
    if (!file::PathIdentity(document->GetName(), true, &now))
        return false;
    if (!document->disk_known)
        return true;  // made since the document looked
    const FileIdentity& then = document->disk;
    return now.device != then.device || now.inode != then.inode || now.size != then.size ||
           now.time != then.time;
}

bool FindSafetyCopy(Document* document, char* output)
{
    // Beside the file itself, where the in-place save made it.
    char file_name[kPathSize];
    FileIdentity named;
    if (!document->disk_known || !document->GetName()[0] || !file::PathIdentity(document->GetName(), false, &named))
        return false;
    if (!named.symbolic_link)
        BoundedCopy(file_name, sizeof file_name, document->GetName());
    else if (!file::ResolveLinks(document->GetName(), file_name, sizeof file_name))
        return false;
    std::uint64_t newest = 0;
    output[0] = '\0';
    for (unsigned n = 0; n < kSafetyCopyNames; ++n) {
        char name[kPathSize];
        FileIdentity copy;
        // Saves take the lowest free number: past the first free one there
        // are none of theirs.
        if (!SiblingName(file_name, ".sav", n, name, sizeof name) || !file::PathIdentity(name, false, &copy))
            break;
        // A copy takes its file's time and a mode only once it is complete;
        // one in the making, or a temporary of the other road, has no mode
        // (and is newer than the file until the file is saved again).
        if (std::strcmp(name, file_name) == 0 || !copy.regular ||
            (copy.mode & 0777) == 0 || copy.time == 0 || copy.time >= document->disk.time || copy.time < newest)
            continue;
        newest = copy.time;
        BoundedCopy(output, kPathSize, name);
    }
    return output[0] != '\0';
}

// Replaces a short extension and puts "~n" before the new one when n > 0: "/d/report.txt" with
// ".bak" gives "/d/report.bak" for 0 and "/d/report~12.bak" for 12. It does not check whether the
// name is taken.
bool SiblingName(const char* path, const char* extension, unsigned n, char* output, std::size_t size)
{
    std::size_t length = std::strlen(path);
    std::size_t name_start = length;
    while (name_start > 0 && path[name_start - 1] != '/')
        --name_start;
    // The extension starts at the last "." that does not begin the name and
    // lies fewer than 6 characters before the end.
    std::size_t stem = length;
    // Only the last dot counts. ".html" is 5 characters and is replaced, while "app.config" keeps
    // its 7 and becomes "app.config.bak". The bound skips a leading dot, so ".profile" becomes
    // ".profile.bak".
    for (std::size_t i = length; i > name_start + 1; --i) {
        if (path[i - 1] == '.') {
            if (length - (i - 1) < 6)
                stem = i - 1;
            break;
        }
    }
    char number[12];
    std::size_t digits = 0;
    if (n > 0) {
        // Ten digits hold the largest 32-bit value, and `number` adds one place for the "~".
        // Digits come out lowest first, so they are copied back in reverse.
        char reversed[10];
        std::size_t count = 0;
        for (unsigned v = n; v > 0; v /= 10)
            reversed[count++] = static_cast<char>('0' + v % 10);
        number[digits++] = '~';
        while (count > 0)
            number[digits++] = reversed[--count];
    }
    std::size_t extension_length = std::strlen(extension);
    // Using >= leaves room for the terminating zero, which the last memcpy copies along with the
    // extension.
    if (stem + digits + extension_length >= size || stem + digits + extension_length >= kPathSize)
        return false;
    // `output` may be `path` itself; the stem is then already in place and only the tail is
    // overwritten.
    if (output != path)
        std::memmove(output, path, stem);
    std::memcpy(output + stem, number, digits);
    std::memcpy(output + stem + digits, extension, extension_length + 1);
    return true;
}

}  // namespace tsl
