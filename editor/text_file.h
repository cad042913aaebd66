// Loading a file into a document, the file-type settings, saving that never
// damages a file, and the salvage of unsaved text after a fatal fault.
//
// Files are plain 8-bit bytes: loading copies them into the text unchanged
// and saving writes the text's bytes unchanged.
//
// A save takes one of three roads, and on each a failure, a cancel or a
// crash leaves the file with either all of its old bytes or all of its new
// ones:
// - a new file is created, written and flushed, and deleted again on failure;
// - through a temporary ".sav" file beside the file, whenever a new file can
//   keep what the user has (the file has no other hard links, or links need
//   not be kept, and its owner, group, mode and extended attributes can be
//   given to the new file): the finished, flushed temporary replaces the file
//   in one rename; on failure only the temporary goes;
// - in place otherwise (keeping hard links, owner and mode): the old bytes
//   are kept first (a flushed safety copy beside the file, else a copy in
//   memory), space for the new size is reserved, the new bytes are written
//   and flushed, and on failure the old bytes are written back into the same
//   file. The safety copy goes only once the new bytes are on disk, so a
//   crash in between leaves it for the next open to offer (FindSafetyCopy).
//   Without any place to keep the old bytes the save fails before the first
//   byte is written.
// A backup goes to the ".bak" name only as a complete, flushed file (a copy or
// a hard link under a unique temporary name, then one rename over the ".bak").
// A symbolic link stays a link: the roads work on the file it points to, and
// a link to a missing file makes that file when its folder exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"
#include "editor/document.h"
#include "foundation/object.h"

namespace tsl {

// Load progress counts in units of this many bytes.
inline constexpr std::uint64_t kLoadProgressUnit = 256;

// Texts reported by loading.
inline constexpr char kInvalidFileName[] = "Invalid file name.";
// Followed by the longest path the system takes, in bytes, and ".".
inline constexpr char kFileNameTooLong[] = "File name too long: a path may have at most ";
inline constexpr char kCannotReadFile[] = "Cannot read file.";
inline constexpr char kNotARegularFile[] = "It is not a regular file (a FIFO, device or socket).";
inline constexpr char kErrorReadingFile[] = "Error reading file.";
inline constexpr char kNoTextLocation[] = "editor\\textfile 569";

// Makes `name` absolute against the current directory: empty components and
// "." go, ".." goes up one level, and any other component ("..." included)
// is a name. False when the result has kPathSize characters or more (a name
// is never cut).
bool AbsoluteFileName(const char* name, char* output, std::size_t size);

// Why AbsoluteFileName failed for `name`: kInvalidFileName, or, for a path
// beyond the system's limit, kFileNameTooLong with the limit.
void InvalidNameMessage(const char* name, char* buffer, std::size_t size);

// "Cannot read file." and why on a second line: "<name> is a folder." for
// EISDIR, kNotARegularFile for error 0, else the system's words for `error`.
void CannotReadMessage(const char* path, int error, char* buffer, std::size_t size);

// Creates a document for `name` (null or empty: an unnamed document) under
// `config`: makes the name absolute, and loads the file when it exists. An
// existing name that is not a regular file, or cannot be read, is reported
// as "Cannot read file." with the reason (CannotReadMessage); a file whose
// size changes while it loads as "Error reading file.". When loading failed or was cancelled the document has
// no text and must not be shown. Null only when memory runs out.
Ref<Document> CreateDocument(Configuration* config, const char* name);

// Chooses the file type from the "FileTypes" section, resets the document's
// settings, reads "ShowVirtualSpace", "SaveBackups", "KeepUndoAfterSave" and "PreserveFileLinks"
// from the type's section over the unnamed one, and hands that cascade to the
// text.
void ApplyFileTypeSettings(Document* document);

// What a failed WriteDocument tells its caller.
struct SaveReport {
    // The file beside it that still holds the old bytes, when even putting
    // them back failed (the disk gave out); empty otherwise.
    char kept[kPathSize];
    // The system's error number of the failure, 0 when there was none.
    int error;
    // With `must_create`: the file was there after all.
    bool appeared;
    // The name is a symbolic link to a file in a folder that does not exist:
    // that file's name.
    char missing_link_target[kPathSize];
};

// Writes the document's text to `path` (absolute), keeping a ".bak" copy
// when `keep_backup` is set. True on success: the text's history is cleared
// (marked saved with KeepUndoAfterSave) and the document remembers the file
// as written. On failure the file holds
// its old bytes and `report` (optional) says why; the read-only flag tells
// whether the file could not be opened for writing. With `must_create` the
// save fails with `appeared` set when the file exists instead of writing
// over it. Reports nothing itself but low memory.
bool WriteDocument(Document* document, const char* path, bool keep_backup, SaveReport* report = nullptr,
                   bool must_create = false);

// The safety copy an interrupted in-place save of the document's file left
// beside it ("name.sav", or "name~n.sav"): complete (a file still being
// written has no permissions yet), and older than the file as it was read
// (the save that made it went on to write the file). False when there is
// none; the newest one goes to `output` (kPathSize bytes).
bool FindSafetyCopy(Document* document, char* output);

// Whether the document's file was changed on disk (or replaced) since it was
// last read or written, or made by someone else when the document had none;
// false for a file that is gone.
bool ChangedOnDisk(Document* document);

// Forms `path` with its extension replaced by `extension` (".sav"), and
// with "~n" before it when n > 0 (notes~2.sav). False when it does not fit.
// Safe in a signal handler.
bool SiblingName(const char* path, const char* extension, unsigned n, char* output, std::size_t size);

// Writes every modified document of the list to a new ".chk" file beside it
// (an unnamed one as "unnamed.chk" in the current directory, or in the home
// directory when that is not writable). Safe in a fatal-signal handler: no
// locks, no allocation; one document's failure does not stop the others.
void SalvageAll();
// Remembers the home directory for SalvageAll (called when documents are
// made, outside any signal handler).
void PrepareSalvage();

}  // namespace tsl
