// The command table: every named command of the editor with its flags and
// handler, as one constant array in declaration order, the look-up by name
// (letter case ignored), and the command numbers (1-based positions in
// case-insensitive name order) that the menus use.
//
// A handler receives a CommandContext. Queued commands run on the worker
// thread of their EditView with the view's current text; immediate commands
// run at once on the thread that queued them, without a text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class EditText;
class EditView;
class View;
struct CommandRecord;

// Command flags.
inline constexpr std::uint8_t kCommandImmediate = 0x01;  // runs at once, never queued
inline constexpr std::uint8_t kCommandNotRecorded = 0x02;  // stays out of quick macros
inline constexpr std::uint8_t kCommandStartsSticky = 0x04;  // starts a sticky selection
inline constexpr std::uint8_t kCommandEndsSticky = 0x08;  // ends a pending sticky selection
inline constexpr std::uint8_t kCommandTakesArguments = 0x10;  // menus skip it

// Arguments a command can carry after its name.
inline constexpr std::size_t kMaxCommandArguments = 8;

// What a handler is handed for one run.
struct CommandContext {
    EditView* edit_view;
    View* view;  // the edit view's view
    // The view's current text ("TEXTSTREAM"), referenced for the call; null
    // without a current document and for immediate commands.
    EditText* text;
    const CommandRecord* command;
    // Null-terminated: args[0] is the command's name, args[1..count] its
    // arguments.
    const char* const* args;
    std::size_t count;

    // Argument i (1-based), or null past the last one.
    const char* Arg(std::size_t i) const { return i >= 1 && i <= count ? args[i] : nullptr; }
};

using CommandHandler = void (*)(const CommandContext& context);

struct CommandRecord {
    const char* name;
    std::uint8_t flags;
    CommandHandler handler;
};

inline constexpr std::size_t kCommandCount = 158;

// The commands in declaration order (the index into kCommands).
enum class CommandId : std::uint8_t {
    kQueryClose,
    kQueryOpenFile,
    kQueryCloseFile,
    kQuerySaveFile,
    kQuerySaveAsFile,
    kQuerySaveAndCloseFile,
    kOpenFile,
    kOpenFileInternal,
    kSaveFile,
    kCloseFile,
    kDiscardFile,
    kNextFile,
    kPreviousFile,
    kSelectFile,
    kInsert,
    kOverwrite,
    kDelete,
    kBackspace,
    kDeleteLine,
    kDeleteWord,
    kBackspaceWord,
    kDeleteStartOfLine,
    kDeleteEndOfLine,
    kNewLine,
    kSplitLine,
    kIndent,
    kUnindent,
    kUndo,
    kRedo,
    kMoveRel,
    kMoveRelLock,
    kMoveAbs,
    kMoveAbsLock,
    kMoveUp,
    kMoveDown,
    kMoveLeft,
    kMoveRight,
    kMoveHome,
    kMoveEnd,
    kMovePageUp,
    kMovePageDown,
    kMoveTop,
    kMoveBottom,
    kMoveWordLeft,
    kMoveWordRight,
    kMoveColumnUp,
    kMoveColumnDown,
    kMovePageLeft,
    kMovePageRight,
    kMovePageTop,
    kMovePageBottom,
    kMovePageHome,
    kMovePageEnd,
    kMoveTopHome,
    kMoveBottomEnd,
    kSelectStream,
    kSelectColumn,
    kSelectLine,
    kSelectWord,
    kSelectStreamSticky,
    kSelectColumnSticky,
    kSelectLineSticky,
    kSelectWordSticky,
    kSelectAll,
    kUnselect,
    kMoveSelectRel,
    kMoveSelectRelLock,
    kMoveSelectAbs,
    kMoveSelectAbsLock,
    kMoveAltSelectRel,
    kMoveAltSelectRelLock,
    kMoveAltSelectAbs,
    kMoveAltSelectAbsLock,
    kMoveSelectUp,
    kMoveSelectDown,
    kMoveSelectLeft,
    kMoveSelectRight,
    kMoveSelectHome,
    kMoveSelectEnd,
    kMoveSelectPageUp,
    kMoveSelectPageDown,
    kMoveSelectTop,
    kMoveSelectBottom,
    kMoveSelectWordLeft,
    kMoveSelectWordRight,
    kMoveSelectColumnUp,
    kMoveSelectColumnDown,
    kMoveSelectPageLeft,
    kMoveSelectPageRight,
    kMoveSelectPageTop,
    kMoveSelectPageBottom,
    kMoveSelectPageHome,
    kMoveSelectPageEnd,
    kMoveSelectTopHome,
    kMoveSelectBottomEnd,
    kMoveAltSelectUp,
    kMoveAltSelectDown,
    kMoveAltSelectLeft,
    kMoveAltSelectRight,
    kMoveAltSelectHome,
    kMoveAltSelectEnd,
    kMoveAltSelectPageUp,
    kMoveAltSelectPageDown,
    kMoveAltSelectTop,
    kMoveAltSelectBottom,
    kMoveAltSelectWordLeft,
    kMoveAltSelectWordRight,
    kMoveAltSelectColumnUp,
    kMoveAltSelectColumnDown,
    kMoveAltSelectPageLeft,
    kMoveAltSelectPageRight,
    kMoveAltSelectPageTop,
    kMoveAltSelectPageBottom,
    kMoveAltSelectPageHome,
    kMoveAltSelectPageEnd,
    kMoveAltSelectTopHome,
    kMoveAltSelectBottomEnd,
    kQuerySearch,
    kSearch,
    kSearchReverse,
    kReplace,
    kReplaceSearch,
    kReplaceSearchReverse,
    kReplaceAll,
    kToggleSearchIgnoreCase,
    kCut,
    kCutAppend,
    kCopy,
    kCopyAppend,
    kClip,
    kPaste,
    kToggleInsert,
    kStickyControl,
    kStickyControlAlt,
    kStickyControlShift,
    kStickyControlAltShift,
    kStickyAlt,
    kStickyAltShift,
    kStickyShift,
    kScrollUp,
    kScrollDown,
    kScrollLeft,
    kScrollRight,
    kScrollHome,
    kScrollEnd,
    kScrollPageUp,
    kScrollPageDown,
    kScrollCursorTop,
    kScrollCursorCenter,
    kScrollCursorBottom,
    kQueryGoto,
    kQueryAbout,
    kQueryMainMenu,
    kQuickMacroRecord,
    kQuickMacroPlay,
    kAbort,
    kOpenDefaultConfig,
    kOpenUserConfig,
};

extern const CommandRecord kCommands[kCommandCount];

inline const CommandRecord* Command(CommandId id) { return &kCommands[static_cast<std::size_t>(id)]; }
// True when `record` points at one of the table's records.
bool IsCommandRecord(const CommandRecord* record);
// The id of a record of the table.
CommandId CommandIdOf(const CommandRecord* record);
// Look-up by name ignoring letter case; null when there is no such command.
const CommandRecord* FindCommand(const char* name);
// 1 to kCommandCount; 0 for a record that is not in the table.
unsigned CommandNumber(const CommandRecord* record);
// The command with that number, or null outside 1 to kCommandCount.
const CommandRecord* CommandByNumber(unsigned number);

}  // namespace tsl
