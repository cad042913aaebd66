// The texts the file commands show, and the questions they ask.
#pragma once

#include <cstddef>

namespace tsl {

inline constexpr std::size_t kMessageSize = 400;

inline constexpr char kFileSaved[] = "file saved";
inline constexpr char kSaveNoFileName[] = "Save Failed.\nNo file name.";
inline constexpr char kSaveReadOnly[] = "Save Failed.\nFile is read only.";
inline constexpr char kSaveFailed[] = "Save Failed.\nMake sure directory exists and check file permissions.";
// Followed by the name of the file that holds the old bytes.
inline constexpr char kSaveFailedKept[] = "Save Failed.\nThe file could not be put back; its old contents are in ";
// Followed by the name of the missing file.
inline constexpr char kSaveDanglingLink[] =
    "Save Failed.\nThe name is a symbolic link to a missing file in a folder that does not exist: ";
inline constexpr char kSaveLocked[] = "Save Failed.\nAnother program kept the file locked; try again.";
inline constexpr char kFileNotSaved[] = "File has not been saved.";
inline constexpr char kFileAlreadyOpen[] = "File is already open.";
inline constexpr char kUnnamed[] = "(unnamed)";
inline constexpr char kNoDocumentLocation[] = "editor\\textfile 661";

inline constexpr char kSaveChangesTitle[] = "Save Changes?";
inline constexpr char kOverwriteTitle[] = "File Already Exists";
inline constexpr char kChangedOnDiskTitle[] = "File Changed";
inline constexpr char kSafetyCopyTitle[] = "Safety Copy";

// "Save contents of "<name>" before exit?"; an empty name gives
// "Save contents of (unnamed) before exit?". Cut to fit `size`.
void SaveChangesQuestion(const char* name, char* buffer, std::size_t size);
// ""<name>" already exists.\nOverwrite existing file?"
void OverwriteQuestion(const char* name, char* buffer, std::size_t size);
// ""<name>" has changed on disk since it was read.\nOverwrite it?"
void ChangedOnDiskQuestion(const char* name, char* buffer, std::size_t size);
// "A safety copy of this file exists: <copy>\nOpen it?", with the copy's
// last path element when it lies beside `file`, else its whole name.
void SafetyCopyQuestion(const char* file, const char* copy, char* buffer, std::size_t size);

}  // namespace tsl
