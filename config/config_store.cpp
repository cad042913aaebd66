// One configuration file in memory: lookup, change in place, save, reload.
#include "config/config_store.h"

#include <cstring>
#include <new>
#include <string_view>

#include "config/config_value.h"
#include "foundation/bytes.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Keeps the configuration as raw bytes and parses it again, line by line, for each lookup, so
// there is no index to hold in step with the text. Find turns a section, key and match into byte
// offsets; the getters copy or parse the value at those offsets, and the setters build a new line
// and splice it in. A splice or a load makes earlier offsets stale, so a change calls Reload
// before Find and uses the result at once. Save compares the text with the size and checksum noted
// before the first change, then overwrites the file in place.
constexpr std::size_t kSlack = 400;
// A new file that holds a user's settings (search strings can be secrets).
constexpr std::uint32_t kPrivateMode = 0600;

constexpr bool IsBlank(char c) { return IsBlankByte(c); }

// The lengths are compared first, so neither text needs a terminating NUL and ranges inside the
// file's bytes can be passed directly.
bool EqualNoCase(const char* a, std::size_t a_length, const char* b, std::size_t b_length)
{
    if (a_length != b_length)
        return false;
    for (std::size_t i = 0; i < a_length; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

bool ContainsNoCase(const char* text, std::size_t length, const char* needle, std::size_t needle_length)
{
    // An empty needle is found in everything, so an empty match filters no line out, just like a
    // null one.
    if (needle_length == 0)
        return true;
    // The sum is compared rather than length - needle_length, which would wrap round when the
    // needle is longer than the text.
    for (std::size_t i = 0; i + needle_length <= length; ++i) {
        if (EqualNoCase(text + i, needle_length, needle, needle_length))
            return true;
    }
    return false;
}

// A name given by a caller, trimmed: null is the empty name.
struct Name {
    const char* text;
    std::size_t length;
};

// The result points into the caller's text and is no copy, so it is valid only as long as that
// text.
Name Trimmed(const char* text)
{
    if (!text)
        return {"", 0};
    while (IsBlank(*text))
        ++text;
    std::size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1]))
        --length;
    return {text, length};
}

// Unlike a key, a section name is not trimmed. ReadLine does not trim inside the brackets either,
// so "[ a ]" is found only as " a ".
Name Section(const char* section) { return section ? Name{section, std::strlen(section)} : Name{"", 0}; }

// One line of the text, classified.
enum class LineKind { kBlank, kComment, kHeader, kSetting };

// All positions are offsets into the whole text, not into the line. The name range is set for
// headers and settings only, so check the kind before reading it.
struct Line {
    std::size_t start;  // first byte
    std::size_t next;  // start of the next line, or the end of the text
    LineKind kind;
    std::size_t name_start, name_end;  // header name or key
    std::size_t equals;  // position of "=", or the trimmed end when there is none
    std::size_t end;  // trimmed end
    std::size_t value_start, value_end;
};

// Example: for key = "a" followed by CR LF at offset 0, the line feed is at 10, next is 11 and the
// trimmed end is 9. The name is 0 to 3, equals is 4, and the value without its quotes is 7 to 8.
// For a start inside the text, next is beyond start, which is what ends the loops over lines.
void ReadLine(const char* text, std::size_t size, std::size_t start, Line* line)
{
    line->start = start;
    const void* lf = std::memchr(text + start, kLineFeedChar, size - start);
    std::size_t raw_end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
    line->next = lf ? raw_end + 1 : size;
    std::size_t b = start, e = raw_end;
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    line->end = e;
    line->equals = e;
    // A bare key keeps this empty range and therefore reads as an empty value.
    line->value_start = line->value_end = e;
    if (b == e) {
        line->kind = LineKind::kBlank;
        return;
    }
    if (text[b] == '#' || text[b] == ';') {
        line->kind = LineKind::kComment;
        return;
    }
    if (text[b] == '[') {
        line->kind = LineKind::kHeader;
        line->name_start = b + 1;
        const void* close = std::memchr(text + b + 1, ']', e - b - 1);
        // A header without "]" takes the rest of the trimmed line as its name; text after the
        // first "]" is ignored.
        line->name_end = close ? static_cast<std::size_t>(static_cast<const char*>(close) - text) : e;
        return;
    }
    line->kind = LineKind::kSetting;
    line->name_start = b;
    // The first "=" splits the line, so a=b=c is key a with value b=c.
    const void* eq = std::memchr(text + b, '=', e - b);
    std::size_t key_end = eq ? static_cast<std::size_t>(static_cast<const char*>(eq) - text) : e;
    line->equals = key_end;
    while (key_end > b && IsBlank(text[key_end - 1]))
        --key_end;
    line->name_end = key_end;
    if (eq) {
        std::size_t vb = line->equals + 1;
        while (vb < e && IsBlank(text[vb]))
            ++vb;
        std::size_t ve = e;
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one. Just one pair is removed, which SetString relies on when it wraps a value that has
        // quotes of its own.
        if (ve - vb >= 2 && text[vb] == '"' && text[ve - 1] == '"') {
            ++vb;
            --ve;
        }
        line->value_start = vb;
        line->value_end = ve;
    }
}

// What a change may write: a key that reads back as the same key, a value
// and a section name that stay on their one line.
bool IsWritableKey(Name key)
{
    // The key is already trimmed, so its first byte is the one ReadLine would classify the line
    // by; these three would turn the setting into a comment or a header.
    if (key.length == 0 || key.text[0] == '#' || key.text[0] == ';' || key.text[0] == '[')
        return false;
    return !std::memchr(key.text, '=', key.length) && !std::memchr(key.text, '\n', key.length);
}

bool IsWritableSection(Name section)
{
    return !std::memchr(section.text, ']', section.length) && !std::memchr(section.text, '\n', section.length);
}

// Built at compile time: each entry is its index after eight shifts, low bit first. Entry 128 is
// shifted down to 1 in seven steps, and the eighth makes it 0xEDB88320.
struct CrcTable {
    std::uint32_t entries[256];
    constexpr CrcTable() : entries()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
constexpr CrcTable kCrcTable;

}  // namespace

// The register starts inverted, so leading zero bytes affect the result, and it is inverted again
// at the end. Empty data gives 0.
std::uint32_t Crc32(const void* data, std::size_t length)
{
    auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i)
        crc = kCrcTable.entries[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Where Find ended up, as offsets into text_ that hold until the text next changes. When the key
// is missing but section_found is set, section_end tells WriteLine where the section stops.
struct ConfigStore::Hit {
    bool found = false;
    std::size_t line_start = 0, next_line = 0;
    std::size_t value_start = 0, value_end = 0;
    bool section_found = false;
    std::size_t section_end = 0;
};

// Without a path, Reload does nothing and Save just clears the modified flag and reports success.
Ref<ConfigStore> ConfigStore::MakeMemory()
{
    auto store = Ref<ConfigStore>::Adopt(new (std::nothrow) ConfigStore);
    if (!store)
        return nullptr;
    if (!store->text_.Reserve(kSlack))
        return nullptr;
    return store;
}

Ref<ConfigStore> ConfigStore::Open(const char* path, StoreOpen mode)
{
    // A path that does not fit path_ with its NUL is refused, since a shortened copy would make
    // later reloads and saves open a different file.
    if (!path || !*path || std::strlen(path) >= kPathSize)
        return nullptr;
    auto store = Ref<ConfigStore>::Adopt(new (std::nothrow) ConfigStore);
    if (!store)
        return nullptr;
    FileHandle file = 0;
    switch (mode) {
    case StoreOpen::kReadWrite:
        file = file::OpenReadWrite(path);
        break;
    case StoreOpen::kReadOnly:
        file = file::OpenRead(path);
        break;
    case StoreOpen::kCreate:
        file = file::CreateNew(path, nullptr);
        break;
    case StoreOpen::kCreatePrivate:
        file = file::CreateExclusive(path, kPrivateMode);
        break;
    }
    if (!file)
        return nullptr;
    // A newly created file is loaded too, because this records the size and time that Reload and
    // Save compare with the disk.
    bool loaded = store->Load(file, mode != StoreOpen::kReadOnly);
    file::Close(file);
    if (!loaded)
        return nullptr;
    BoundedCopy(store->path_, sizeof store->path_, path);
    store->has_path_ = true;
    store->read_only_ = mode == StoreOpen::kReadOnly;
    store->private_ = mode == StoreOpen::kCreatePrivate;
    return store;
}

// Reads into a separate buffer and swaps it in at the end, so a failure leaves the text, size and
// time as they were. It would discard unsaved changes, so the caller must rule those out first, as
// Reload does.
bool ConfigStore::Load(FileHandle file, bool writable)
{
    std::uint64_t size = file::Size(file);
    if (size >= kConfigSizeLimit)
        return false;
    GrowBuffer text;
    // A writable store asks for spare room up front for the lines that changes will add.
    if (!text.Reserve(static_cast<std::size_t>(size) + (writable ? kSlack : 0)))
        return false;
    std::uint64_t position = 0;
    std::size_t done = 0;
    bool ok = file::Seek(file, 0, SeekOrigin::kStart, &position);
    while (ok && done < size) {
        std::uint32_t read = 0;
        // A read of zero bytes counts as a failure; otherwise a file that shrank after its size
        // was taken would keep this loop running forever.
        ok = file::Read(file, text.Data() + done, static_cast<std::uint32_t>(size - done), &read) && read > 0;
        done += read;
    }
    if (!ok)
        return false;
    text.SetSize(done);
    text_.Swap(text);
    disk_size_ = size;
    disk_time_ = file::LastWriteTime(file);
    return true;
}

void ConfigStore::Reload()
{
    // Unsaved changes take precedence over the disk: from the first change until a successful
    // Save, the text in memory is not replaced. A read-only store keeps the text it was opened
    // with.
    if (!has_path_ || read_only_ || modified_)
        return;
    FileHandle file = file::OpenRead(path_);
    if (!file)
        return;
    std::uint64_t size = file::Size(file);
    // When loading fails, disk_size_ and disk_time_ keep their old values, so the next Reload sees
    // the difference again and retries. A load that succeeds clears unread_change_.
    std::uint64_t time = file::LastWriteTime(file);
    // Load replaces the text only when the whole file was read.
    if (size != disk_size_ || time != disk_time_)
        unread_change_ = size >= kConfigSizeLimit || !Load(file, true);
    file::Close(file);
}

bool ConfigStore::Save()
{
    if (!modified_ || !has_path_) {
        modified_ = false;
        return true;
    }
    // The sizes are compared first, so the checksum is computed only when they agree.
    if (text_.Size() == first_change_size_ && Crc32(text_.Data(), text_.Size()) == first_change_crc_) {
        // The changes cancelled out: the file keeps its bytes and its time.
        modified_ = false;
        return true;
    }
    FileHandle file = file::OpenReadWrite(path_);
    // A file that has gone missing is made again, with owner-only access if the store was opened
    // as a private one.
    if (!file)
        file = private_ ? file::CreateExclusive(path_, kPrivateMode) : file::CreateNew(path_, nullptr);
    if (!file)
        return false;
    std::uint64_t old_size = file::Size(file);
    // The file changed on disk into something this store never read (it
    // grew too large, or could not be read): writing the old text over it
    // would lose that change.
    if ((old_size != disk_size_ || file::LastWriteTime(file) != disk_time_) &&
        (old_size >= kConfigSizeLimit || unread_change_)) {
        file::Close(file);
        progress::ReportError(path_, "The file changed on disk and cannot be read again; it was not overwritten.");
        return false;
    }
    // The bytes the text will overwrite, so that a write that stops midway
    // (disk full, quota, I/O error) can put the user's file back as it was.
    std::size_t kept = old_size < text_.Size() ? static_cast<std::size_t>(old_size) : text_.Size();
    HeapArray<char> old_bytes;
    std::uint64_t position = 0;
    std::uint32_t read = 0;
    // With nothing to overwrite, the allocation and the read are skipped. Otherwise all the old
    // bytes must be in hand before writing starts, or the save ends here.
    bool ok = kept == 0 || (old_bytes.Allocate(kept) && file::Seek(file, 0, SeekOrigin::kStart, &position) &&
                            file::Read(file, old_bytes.Get(), static_cast<std::uint32_t>(kept), &read) && read == kept);
    // Growing comes before writing and cutting after it. From 100 to 120 bytes the file is
    // extended first, so a refusal costs no old byte; from 120 to 100 the last 20 bytes stay until
    // the new text is fully written.
    if (!ok || (old_size <= text_.Size() && !file::SetLength(file, text_.Size()))) {
        file::Close(file);
        return false;
    }
    // Reading the old bytes moved the file position, so it has to go back to the start.
    ok = file::Seek(file, 0, SeekOrigin::kStart, &position);
    std::size_t done = 0;
    while (ok && done < text_.Size()) {
        std::uint32_t written = 0;
        ok = file::Write(file, text_.Chars() + done, static_cast<std::uint32_t>(text_.Size() - done), &written) && written > 0;
        done += written;
    }
    if (ok && old_size > text_.Size())
        ok = file::SetLength(file, text_.Size());
    if (!ok) {
        // Best effort: the save has failed either way, and a file that
        // cannot be written now may not take its old bytes back either.
        std::size_t damaged = done < kept ? done : kept;
        // Example: 100 old bytes, 120 new ones and a write that stops at 110 give damaged = 100.
        // Those 100 bytes are written back and the length is then set to 100 again.
        std::uint32_t written = 0;
        if (damaged && file::Seek(file, 0, SeekOrigin::kStart, &position))
            (void)file::Write(file, old_bytes.Get(), static_cast<std::uint32_t>(damaged), &written);
        if (old_size < text_.Size())
            (void)file::SetLength(file, old_size);
    }
    file::Close(file);
    // Opened again rather than looked up: a path may hold wildcard characters.
    if (FileHandle written = file::OpenRead(path_)) {
        std::uint64_t size = file::Size(written);
        // Only a file exactly as long as the text is taken to be in step with it; otherwise the
        // recorded size and time stay unchanged.
        if (size == text_.Size()) {
            disk_size_ = size;
            disk_time_ = file::LastWriteTime(written);
        }
        file::Close(written);
    }
    // After a failure modified_ stays set, so Reload does not drop the changes and Save can be
    // called again.
    if (ok) {
        modified_ = false;
        unread_change_ = false;
    }
    return ok;
}

// Walks the text from the top and takes the first matching line. It never clears found, so each
// call needs a fresh Hit. In "[a]\nx=1\n[b]\n", looking for z in section a finds no line but sets
// section_end to 8, the start of "[b]", where a new line can go.
void ConfigStore::Find(const char* section, const char* key, const char* match, Hit* hit) const
{
    Name wanted_section = Section(section);
    Name wanted_key = Trimmed(key);
    std::size_t match_length = match ? std::strlen(match) : 0;
    // The unnamed section is open from the first byte, before any header is seen.
    bool open = wanted_section.length == 0;
    bool end_known = false;
    hit->section_found = open;
    Line line;
    for (std::size_t at = 0; at < text_.Size() && !(hit->found && end_known); at = line.next) {
        ReadLine(text_.Chars(), text_.Size(), at, &line);
        if (line.kind == LineKind::kHeader) {
            if (EqualNoCase(text_.Chars() + line.name_start, line.name_end - line.name_start, wanted_section.text,
                            wanted_section.length)) {
                open = true;
                hit->section_found = true;
            } else if (open) {
                open = false;
                // A section may appear several times and all its parts are searched, but
                // section_end is the end of the first part.
                if (!end_known) {
                    hit->section_end = line.start;
                    end_known = true;
                }
            }
            continue;
        }
        if (line.kind != LineKind::kSetting || !open || hit->found)
            continue;
        // A line such as "=value" has an empty key and is skipped, so an empty or null key finds
        // nothing.
        if (line.name_end == line.name_start)
            continue;
        if (!EqualNoCase(text_.Chars() + line.name_start, line.name_end - line.name_start, wanted_key.text,
                         wanted_key.length))
            continue;
        // The searched range begins at the "=" itself and includes any quotes, so a match of "=a"
        // accepts k=abc but not k=ba. For a bare key the range is empty.
        if (match && !ContainsNoCase(text_.Chars() + line.equals, line.end - line.equals, match, match_length))
            continue;
        hit->found = true;
        hit->line_start = line.start;
        hit->next_line = line.next;
        hit->value_start = line.value_start;
        hit->value_end = line.value_end;
    }
    // No other header followed, so the section runs to the end of the text.
    if (hit->section_found && !end_known)
        hit->section_end = text_.Size();
}

// Works on the text as last loaded, without a Reload. A null buffer or a zero size just tests
// whether the key exists, and a value that is cut short still counts as success: "abcdef" in a
// 4-byte buffer becomes "abc".
bool ConfigStore::GetString(const char* section, const char* key, const char* match, char* buffer,
                            std::size_t size)
{
    Hit hit;
    Find(section, key, match, &hit);
    if (!hit.found)
        return false;
    if (buffer && size > 0) {
        std::size_t n = hit.value_end - hit.value_start;
        if (n > size - 1)
            n = size - 1;
        std::memcpy(buffer, text_.Chars() + hit.value_start, n);
        buffer[n] = '\0';
    }
    return true;
}

bool ConfigStore::GetNumber(const char* section, const char* key, int width, void* out)
{
    // An invalid width or a missing key returns before out is touched.
    if (!IsValidWidth(width))
        return false;
    Hit hit;
    Find(section, key, nullptr, &hit);
    if (!hit.found)
        return false;
    std::uint64_t value = ParseValue(text_.Chars() + hit.value_start, hit.value_end - hit.value_start, nullptr);
    return StoreByWidth(value, width, out);
}

bool ConfigStore::SetString(const char* section, const char* key, const char* match, const char* value)
{
    if (!value)
        value = "";
    std::size_t length = std::strlen(value);
    // Quotes go round a value whose outer blanks ReadLine would trim or whose outer quotes it
    // would strip. The value "x" with its quotes is stored as ""x"" and loses one pair when read.
    // The length test comes first because an empty value has no last character.
    bool quoted = length > 0 && (IsBlank(value[0]) || value[0] == '"' || IsBlank(value[length - 1]) ||
                                 value[length - 1] == '"');
    return WriteLine(section, key, match, value, length, quoted);
}

bool ConfigStore::SetNumber(const char* section, const char* key, int width, std::uint64_t value)
{
    // The style of the old value is taken from the line as it is now, so a change on disk has to
    // come in before Find runs.
    Reload();
    std::uint32_t style = 0;
    value = FitToWidth(value, width, &style);
    Hit hit;
    Find(section, key, nullptr, &hit);
    if (hit.found) {
        std::uint32_t old_style = 0;
        ParseValue(text_.Chars() + hit.value_start, hit.value_end - hit.value_start, &old_style);
        // The new number keeps the style bits of the old line, except kStyleSigned, which must
        // come from fitting the new value.
        style |= old_style & ~static_cast<std::uint32_t>(kStyleSigned);
    }
    char text[kValueTextSize];
    FormatValue(value, style, text, sizeof text);
    return WriteLine(section, key, nullptr, text, std::strlen(text), false);
}

// Works out the position, builds everything to insert as one block and hands it to a single
// Splice, so the change happens whole or not at all.
bool ConfigStore::WriteLine(const char* section, const char* key, const char* match, const char* value,
                            std::size_t value_length, bool quoted)
{
    Reload();
    if (read_only_)
        return false;
    Name name = Trimmed(key);
    Name section_name = Section(section);
    // A line feed in the value would start a second line, which would be read as a setting or
    // header of its own.
    if (!IsWritableKey(name) || !IsWritableSection(section_name) || std::memchr(value, '\n', value_length))
        return false;
    // Bounds the lengths before they are added up below; Splice checks the final size of the text.
    if (name.length + value_length + section_name.length >= kConfigSizeLimit)
        return false;

    Hit hit;
    Find(section, key, match, &hit);
    const std::string_view eol = LineEnd();
    std::size_t at, remove = 0;
    std::string_view prefix = "";
    bool header = false;
    if (hit.found) {
        at = hit.line_start;
        // The whole line is replaced, line end included, so the key takes the caller's spelling
        // and spacing round the old "=" is lost.
        remove = hit.next_line - hit.line_start;
    } else if (hit.section_found) {
        // After the section's last non-blank line; blank lines that end the
        // section stay after the new line.
        std::size_t p = hit.section_end;
        // Example: in "[a]\nx=1\n\n[b]\n" section a ends at 9. Stepping back over blanks gives 7,
        // the line feed found there gives 8, and the new line goes in at 8, before the blank line.
        while (p > 0 && IsBlank(text_.Chars()[p - 1]))
            --p;
        // When only blanks or nothing come before the section's end, as for the unnamed section of
        // a text that begins with a header, the line goes to the very start.
        if (p > 0) {
            const void* lf = std::memchr(text_.Chars() + p, kLineFeedChar, hit.section_end - p);
            p = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.Chars()) + 1 : hit.section_end;
        }
        at = p;
        // The last line has no line end yet; without this prefix the new setting would be joined
        // to it.
        if (at > 0 && text_.Chars()[at - 1] != kLineFeedChar)
            prefix = eol;
    } else {
        at = text_.Size();
        // After a text that ends in a line end this leaves a blank line before the new header;
        // after an unterminated line it only ends that line.
        prefix = eol;
        header = true;
    }

    const bool equals = value_length || equals_always_;
    // Both lengths must count exactly what the put calls below write. Adding k=2 in a new section
    // a with LF line ends gives a line of 4 and an insert of 1 + 4 + 4 = 9 bytes.
    std::size_t line_length = name.length + (equals ? 1 : 0) + value_length + (quoted ? 2 : 0) + eol.size();
    std::size_t insert_length = prefix.size() + (header ? 2 + section_name.length + eol.size() : 0) + line_length;
    HeapArray<char> insert;
    if (!insert.Allocate(insert_length))
        return false;
    char* p = insert.Get();
    // Copies and advances without a bounds check; insert_length is what keeps it inside the block.
    auto put = [&p](const char* s, std::size_t n) {
        std::memcpy(p, s, n);
        p += n;
    };
    put(prefix.data(), prefix.size());
    if (header) {
        put("[", 1);
        put(section_name.text, section_name.length);
        put("]", 1);
        put(eol.data(), eol.size());
    }
    put(name.text, name.length);
    if (equals)
        put("=", 1);
    if (quoted)
        put("\"", 1);
    put(value, value_length);
    if (quoted)
        put("\"", 1);
    put(eol.data(), eol.size());
    return Splice(at, remove, insert.Get(), insert_length);
}

std::string_view ConfigStore::LineEnd() const
{
    // A hand-edited file keeps its own convention; a file without line ends
    // yet (new, empty, or one unterminated line) gets the system's.
    const char* text = text_.Chars();
    const void* lf = text_.Size() ? std::memchr(text, kLineFeedChar, text_.Size()) : nullptr;
    // The first test stops a text that begins with a line feed from being read at the byte before
    // its start.
    if (lf && lf != text && static_cast<const char*>(lf)[-1] == kCarriageReturnChar)
        return "\r\n";
    return "\n";
}

// Removes only the first matching line, so a later line with the same key becomes the one that is
// read. A section header stays even when its last key goes.
bool ConfigStore::Delete(const char* section, const char* key, const char* match)
{
    Reload();
    if (read_only_)
        return false;
    Hit hit;
    Find(section, key, match, &hit);
    if (!hit.found)
        return false;
    return Splice(hit.line_start, hit.next_line - hit.line_start, nullptr, 0);
}

// Must run before modified_ is set, since later changes must not replace the values that Save
// compares with.
void ConfigStore::NoteFirstChange()
{
    if (modified_)
        return;
    first_change_size_ = text_.Size();
    first_change_crc_ = Crc32(text_.Data(), text_.Size());
}

bool ConfigStore::Splice(std::size_t at, std::size_t remove, const char* insert, std::size_t length)
{
    // Subtracting first is sound because the removed range lies inside the text. At 29990 bytes,
    // replacing 10 bytes with 20 would give 30000 and is refused.
    if (text_.Size() - remove + length >= kConfigSizeLimit)
        return false;
    // The checksum is of the text before the change; a failed splice changes
    // nothing.
    NoteFirstChange();
    if (!text_.Splice(at, remove, insert, length, kSlack))
        return false;
    modified_ = true;
    return true;
}

Ref<NameList> ConfigStore::ListSections()
{
    NameBuilder names;
    Line line;
    for (std::size_t at = 0; at < text_.Size(); at = line.next) {
        ReadLine(text_.Chars(), text_.Size(), at, &line);
        // When a name cannot be added the result is none rather than a partial list.
        if (line.kind == LineKind::kHeader && !names.Add(text_.Chars() + line.name_start, line.name_end - line.name_start))
            return nullptr;
    }
    return names.Make();
}

Ref<NameList> ConfigStore::ListKeys(const char* section)
{
    Name wanted = Section(section);
    bool open = wanted.length == 0;
    NameBuilder names;
    Line line;
    for (std::size_t at = 0; at < text_.Size(); at = line.next) {
        ReadLine(text_.Chars(), text_.Size(), at, &line);
        if (line.kind == LineKind::kHeader) {
            // Decided anew at each header, so keys are gathered from every part of a section that
            // appears more than once, as Find searches them.
            open = EqualNoCase(text_.Chars() + line.name_start, line.name_end - line.name_start, wanted.text, wanted.length);
        } else if (line.kind == LineKind::kSetting && open && line.name_end > line.name_start) {
            if (!names.Add(text_.Chars() + line.name_start, line.name_end - line.name_start))
                return nullptr;
        }
    }
    return names.Make();
}

bool ApplyDefinition(Configuration* config, const char* definition)
{
    if (!config || !definition || !*definition)
        return false;
    // The "=" is found before any colon is looked for, so "k=c:d" has no section and the value
    // c:d, while "a:b=c" sets b in section a.
    const char* equals = std::strchr(definition, '=');
    const char* value = equals ? equals + 1 : "";
    std::size_t head_length = equals ? static_cast<std::size_t>(equals - definition) : std::strlen(definition);
    char head[100];
    // Section and key together are cut to 99 bytes; the value is passed on from the caller's text
    // and has no such limit.
    if (head_length > sizeof head - 1)
        head_length = sizeof head - 1;
    std::memcpy(head, definition, head_length);
    head[head_length] = '\0';
    char* colon = std::strchr(head, ':');
    const char* section = nullptr;
    const char* key = head;
    if (colon) {
        *colon = '\0';
        section = head;
        key = colon + 1;
    }
    // Catches definitions such as "=x" and "a:=x", which name no key.
    if (!*key)
        return false;
    return config->SetString(section, key, nullptr, value);
}

}  // namespace tsl
