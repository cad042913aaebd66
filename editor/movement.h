// Cursor movement: the one Move algorithm, parameterised by a row rule, a
// column rule and flags, the movement commands as a table over it, the
// absolute move of clicks and Go To, and the strict reading of the numbers
// that macros, the mouse and Go To pass as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "editor/selection.h"
#include "foundation/units.h"

namespace tsl {

class EditText;

// Row and column rules. Values other than the named ones are deltas.
inline constexpr std::int64_t kRuleMin = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kRuleMax = std::numeric_limits<std::int64_t>::max();
// Rows.
inline constexpr std::int64_t kRowTop = kRuleMin;
inline constexpr std::int64_t kRowBottom = kRuleMax;
inline constexpr std::int64_t kRowColumnRunUp = kRuleMin + 1;
inline constexpr std::int64_t kRowColumnRunDown = kRuleMax - 1;
inline constexpr std::int64_t kRowFirstVisible = kRuleMin + 2;
inline constexpr std::int64_t kRowLastVisible = kRuleMax - 2;
// Columns.
inline constexpr std::int64_t kColumnStart = kRuleMin;
inline constexpr std::int64_t kColumnEnd = kRuleMax;
inline constexpr std::int64_t kColumnWordLeft = kRuleMin + 1;
inline constexpr std::int64_t kColumnWordRight = kRuleMax - 1;
inline constexpr std::int64_t kColumnFirstVisible = kRuleMin + 2;
inline constexpr std::int64_t kColumnLastVisible = kRuleMax - 2;
// One character left or right: a wide character is stepped over whole (in
// 8-bit mode one column, as the deltas -1 and +1).
inline constexpr std::int64_t kColumnCharLeft = kRuleMin + 3;
inline constexpr std::int64_t kColumnCharRight = kRuleMax - 3;
// The range of plain deltas, which never alias a rule value.
inline constexpr std::int64_t kDeltaMin = kRuleMin + 4;
inline constexpr std::int64_t kDeltaMax = kRuleMax - 4;

// Movement flags.
inline constexpr std::uint32_t kMoveLock = 0x1;          // the view scrolls with the cursor
inline constexpr std::uint32_t kMoveSelect = 0x2;        // start or extend a stream selection
inline constexpr std::uint32_t kMoveColumnSelect = 0x4;  // start or extend a column selection
inline constexpr std::uint32_t kMovePlain = 0x8;         // drop any selection

// Lines a column run looks down or up at most.
inline constexpr std::uint64_t kColumnRunLimit = 10;
// The largest column a cursor takes when no view says otherwise.
inline constexpr Column kDefaultColumnLimit{0x7FFFFFFF};

// What Move needs of the view besides the cursor.
struct ViewFrame {
    Position first_visible;  // the visible range, both ends included
    Position last_visible;
    std::uint64_t page_lines = 1;
    // The cursor never goes right of this column.
    Column column_limit = kDefaultColumnLimit;
};

// A new cursor state and whether the view follows it (SetCursor's follow).
struct MoveResult {
    CursorState state;
    bool follow = false;
};

// Moves the cursor of `from` by the rules; `text` must not be null. The line
// is clamped to the text, the column to the frame's column limit (virtual
// space past a line's end is allowed).
MoveResult Move(EditText* text, const CursorState& from, const ViewFrame& frame,
                std::int64_t row_rule, std::int64_t column_rule, std::uint32_t flags);

// The cursor to (line, column), the line clamped to the text and the column
// to the limit, with the selection rule and the lock flag of Move.
MoveResult MoveTo(EditText* text, const CursorState& from, const ViewFrame& frame, Position to,
                  std::uint32_t flags);

// A movement command without arguments: its rules and flags.
struct Movement {
    const char* name;
    // Row rule; ignored when `page` is not 0.
    std::int64_t row;
    // -1 or +1: the row rule is that many pages (the view's page lines).
    std::int8_t page;
    std::int64_t column;
    std::uint32_t flags;
};

// The movement commands without arguments: each movement in its plain form,
// its MoveSelect form and its MoveAltSelect form, generated at compile time
// from the movements and the selection families and checked against the
// command table's names.
extern const Movement* const kMovements;
extern const std::size_t kMovementCount;

// The movement called `name` (letter case ignored), or null.
const Movement* FindMovement(const char* name);

// A movement command with numbers as arguments.
struct ArgumentMove {
    const char* name;
    bool absolute;  // line and column, else line and column deltas
    std::uint32_t flags;
};
extern const ArgumentMove kArgumentMoves[];
extern const std::size_t kArgumentMoveCount;
const ArgumentMove* FindArgumentMove(const char* name);

// Strict decimal reading: an optional sign and at least one digit, nothing
// else; values beyond the type saturate. False for anything else.
bool ParseDecimal(const char* text, std::int64_t* value);

// Runs an argument move with its two texts (either may be null). Without a
// valid first number nothing happens (false). Deltas are clamped so that
// they never read as rule values; an absolute line below 0 counts as 0, a
// missing absolute column is the line's indentation, a missing delta 0.
bool RunArgumentMove(EditText* text, const CursorState& from, const ViewFrame& frame,
                     const ArgumentMove& move, const char* first, const char* second,
                     MoveResult* result);

// Runs a movement command.
MoveResult RunMovement(EditText* text, const CursorState& from, const ViewFrame& frame,
                       const Movement& movement);

}  // namespace tsl
