// What the editor's dialogs mean, apart from how a front end draws them: the
// Goto Line field's reading and limits, when Command Progress shows, the
// folder the file dialogs remember, and the texts of Getting Started, About
// and the low-memory message. Every front end uses these, so the dialogs
// behave alike in each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/units.h"

namespace tsl {

// --- Goto Line ---------------------------------------------------------------

// The largest line number the dialog hands on; the core takes a line past
// the end as the last line.
inline constexpr std::uint64_t kGotoLineMax = 0x7FFFFFFFFFFFFFFF;

// The line (from 0) a Goto Line field's text asks for: a number of digits
// only (spaces around it allowed), less one, saturating at kGotoLineMax; 0,
// an empty field and any other text give the first line.
Line GotoLineOf(const char* text);
// The same for a number: less one, at least 0, saturating.
Line GotoLineOf(std::uint64_t number);

// --- Command Progress --------------------------------------------------------

// A command shows its progress only once it has been busy this long.
inline constexpr std::uint32_t kProgressShowDelayMs = 2000;
// How often a shown progress display is brought up to date.
inline constexpr std::uint32_t kProgressUpdateMs = 200;

// --- Open File and Save As ---------------------------------------------------

// The folder a chosen name leaves for the next file dialog: its part up to
// the last "/" before any "?" or "*" ("/" itself for a name in the root),
// cut to size - 1 bytes. False, and `folder` untouched, for an empty name or
// one without a folder.
bool LastFolderOf(const char* name, char* folder, std::size_t size);

// --- Messages ----------------------------------------------------------------

inline constexpr char kGettingStartedTitle[] = "Getting Started";
// The README is installed beside the program as "README.md".
inline constexpr char kGettingStartedText[] =
    "Use F1 or ctrl+] to open the menu. The menu indicates key mappings for most commands. Many commands "
    "have multiple key mappings so try key mappings you are familiar with from other programs. On platforms "
    "where all shift key combinations are not usable use the \"sticky\" modifier keys, Ctrl+J for shift, "
    "Ctrl+K for control, and Ctrl+L for alt. For example: enter alt+X by pressing ctrl+L then X. Refer to "
    "the \"README.md\" file beside the program for more information.";

inline constexpr char kLowMemoryText[] = "Unable to complete operation due to low memory.";

inline constexpr char kAboutTitle[] = "About";
// The About text: the program's banner from start-up, or its title before
// a start has set one.
const char* AboutText();

}  // namespace tsl
