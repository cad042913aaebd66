// ConfigStore: one configuration file held whole in memory, read and changed
// line by line and saved in place so that every byte a change does not touch
// stays as it was (comments, order, spacing, quoting, line ends).
//
// File format: lines end at a line feed; white space (a carriage return
// included) at either end of a line is ignored. "#" or ";" first begins a
// comment, "[" a section header (the name runs to the first "]"). Other lines
// are "key=value" or a bare key; keys and section names ignore letter case,
// the first line of a key wins, a value in double quotes loses them. Lines
// the store writes end like the first line of the file (carriage return and
// line feed, or a line feed alone); in a file without line ends yet, with a
// line feed.
//
// Saving rewrites the file in place (extend, write, cut) rather than writing
// a temporary and renaming it: the file stays the same file, so symbolic
// links (a dotfile repository's link to ~/.config/tsl.cfg), hard links,
// owner, mode and extended attributes are kept, and a file that is writable
// in a folder that is not can still be saved. The text is below 30000 bytes
// and goes out in one write; a write that fails midway puts the old bytes
// back. What remains is a kill between extending and writing, which leaves
// at most the file's tail as zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/configuration.h"
#include "foundation/file_system.h"
#include "foundation/heap.h"

namespace tsl {

// A store never holds this many bytes or more: larger files are refused and
// a change that would reach the limit fails.
inline constexpr std::size_t kConfigSizeLimit = 30000;

enum class StoreOpen {
    kReadWrite,  // an existing file, for reading and writing
    kReadOnly,  // an existing file; every change fails
    kCreate,  // a new, empty file; fails when the file exists
    kCreatePrivate,  // as kCreate, readable and writable by its owner only
};

class ConfigStore final : public Object<Configuration> {
public:
    // Fails (none) when the file cannot be opened or read whole, or holds
    // kConfigSizeLimit bytes or more.
    static Ref<ConfigStore> Open(const char* path, StoreOpen mode);
    // An empty store with no file (the layer of command-line definitions).
    static Ref<ConfigStore> MakeMemory();

    void Reload() override;
    [[nodiscard]] bool Save() override;
    const char* FilePath() override { return has_path_ ? path_ : nullptr; }
    bool GetString(const char* section, const char* key, const char* match, char* buffer,
                   std::size_t size) override;
    bool SetString(const char* section, const char* key, const char* match, const char* value) override;
    bool Delete(const char* section, const char* key, const char* match) override;
    bool GetNumber(const char* section, const char* key, int width, void* out) override;
    bool SetNumber(const char* section, const char* key, int width, std::uint64_t value) override;
    Ref<NameList> ListSections() override;
    Ref<NameList> ListKeys(const char* section) override;
    bool Reserved() override { return false; }

    // Settings files write "key=" for an empty value, so that every setting
    // line reads as one to other tools and people; lists of names (as the
    // installer's records keep) write the name alone, the default.
    void WriteEqualsForEmptyValues() { equals_always_ = true; }

    bool IsReadOnly() const { return read_only_; }
    bool IsModified() const { return modified_; }
    // The text as it would be saved (not NUL-terminated).
    const char* Text() const { return text_.Chars(); }
    std::size_t TextSize() const { return text_.Size(); }

private:
    struct Hit;

    ConfigStore() = default;

    bool Load(FileHandle file, bool writable);
    void Find(const char* section, const char* key, const char* match, Hit* hit) const;
    bool WriteLine(const char* section, const char* key, const char* match, const char* value,
                   std::size_t value_length, bool quoted);
    bool Splice(std::size_t at, std::size_t remove, const char* insert, std::size_t length);
    void NoteFirstChange();
    // The line end that written lines get: that of the text's first line, LF
    // when it has none.
    std::string_view LineEnd() const;

    char path_[kPathSize] = {};
    bool has_path_ = false;
    GrowBuffer text_;  // the file's bytes; below kConfigSizeLimit
    bool read_only_ = false;
    bool private_ = false;  // made by kCreatePrivate: made again that way
    bool equals_always_ = false;
    bool modified_ = false;
    std::size_t first_change_size_ = 0;
    std::uint32_t first_change_crc_ = 0;
    std::uint64_t disk_size_ = 0;
    std::uint64_t disk_time_ = 0;
    // The file on disk changed since disk size and time were taken, and
    // Reload could not take the change in; Save refuses to write over it.
    bool unread_change_ = false;
};

// Applies a definition "[<section>:]<key>=<value>" (the value with its "="
// may be left out) to `config` with SetString. Fails for an empty text or key.
bool ApplyDefinition(Configuration* config, const char* definition);

// The CRC-32 of zlib and Ethernet.
std::uint32_t Crc32(const void* data, std::size_t length);

}  // namespace tsl
