// Names as the installer takes them from a setup configuration and writes
// them into files: the validator every configured name passes before
// anything is touched, the escaping of desktop entries and sh launchers,
// staging suffixes and the checksummed name of an uninstall record.
#pragma once

#include <cstddef>

namespace tsl::setup {

// Suffixes of the installer's own staging files. No configured name may end
// in them, so a staging file never has the name of a product file.
inline constexpr const char kNewSuffix[] = ".setup~new";
inline constexpr const char kOldSuffix[] = ".setup~old";

enum class NameKind {
    kRelativePath,  // a file below a base folder; may hold "/" between parts
    kSingleName,  // one name inside a folder: links and launchers
};

// Why a name was refused (kNone: accepted).
enum class NameProblem {
    kNone,
    kEmpty,
    kTooLong,
    kAbsolute,
    kEmptyPart,  // "a//b", a trailing "/"
    kDotsPart,  // a part made only of dots: ".", "..", "..."
    kControl,  // a byte below 0x20 or 0x7F
    kSeparator,  // "/" in a single name
    kStagingSuffix,
};

// One validator for install, removal and pending operations: no absolute
// names, no all-dots parts, no control bytes, no empty parts, nothing that
// could name a place outside its base folder, no staging suffix.
NameProblem CheckName(const char* name, NameKind kind);
inline bool IsValidName(const char* name, NameKind kind) { return CheckName(name, kind) == NameProblem::kNone; }

// An absolute, normalised path without control bytes ("/" alone included).
bool IsCleanAbsolutePath(const char* path);

// Copies `text` with each control byte but line feed and tab written as
// "\xNN", so that names from a configuration cannot drive a terminal; cut
// to fit.
void MakeVisible(const char* text, char* output, std::size_t size);

// Whether `text` is well-formed UTF-8 (desktop entries must be).
bool IsUtf8(const char* text);

// Appends `argument` to `output` as one quoted argument of a desktop entry's
// Exec key, already escaped as a string value: inside double quotes, '"',
// '`', '$' and '\' get a backslash, '%' is doubled, and then every backslash
// is doubled for the string level. False when it does not fit, the text is
// not UTF-8 or it holds a control byte.
bool AppendExecArgument(char* output, std::size_t size, const char* argument);
// Appends `text` escaped as a desktop entry string value ("\" as "\\").
// False when it does not fit, is not UTF-8 or holds a control byte.
bool AppendDesktopString(char* output, std::size_t size, const char* text);
// Appends `text` in sh single quotes ("'" written as '\'').
bool AppendShellQuoted(char* output, std::size_t size, const char* text);
// Appends `text` with the five XML special characters as entities.
bool AppendXmlText(char* output, std::size_t size, const char* text);

// A name usable as part of a desktop-file ID: letters, digits, "-", "_" and
// "." kept, everything else "_". False when it does not fit or is empty.
bool MakeIdPart(const char* text, char* output, std::size_t size);

// "0x" + the CRC-32 of the exact path in eight upper-case hex digits + "_" +
// the path with " ", "/", ":" and "\" turned into "_", cut from the front so
// that the whole fits `size` bytes (at most size - 12 characters of it).
bool UniquePathName(const char* path, char* output, std::size_t size);

}  // namespace tsl::setup

namespace tsl::setup {

// `a`, `b` and `c` run together; false (and an empty output) when they do
// not fit.
bool Concat(char* output, std::size_t size, const char* a, const char* b, const char* c = "");

}  // namespace tsl::setup
