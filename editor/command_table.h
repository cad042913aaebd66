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
inline constexpr std::uint8_t kCommandNoFlags = 0x00;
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

// The commands in declaration order (the index into kCommands), generated
// from the command list.
enum class CommandId : std::uint8_t {
#define TSL_COMMAND(id, flags, handler) k##id,
#include "editor/command_list.h"
#undef TSL_COMMAND
};

// The command names by CommandId, for tables that are checked against the
// command table at compile time.
inline constexpr const char* kCommandNames[] = {
#define TSL_COMMAND(id, flags, handler) #id,
#include "editor/command_list.h"
#undef TSL_COMMAND
};
static_assert(sizeof kCommandNames / sizeof kCommandNames[0] == kCommandCount,
              "the command list holds kCommandCount commands");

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
