// The Move algorithm, its row and column rules, the movement tables and the
// argument moves.
#include "editor/movement.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editor/command_table.h"
#include "editor/edit_text.h"
#include "foundation/strings.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// Adds a signed delta to an unsigned line or column number and stops at 0 or at the largest 64-bit
// value instead of wrapping. With value 5, a delta of -3 gives 2 and a delta of -8 gives 0.
std::uint64_t AddSaturating(std::uint64_t value, std::int64_t delta)
{
    if (delta < 0) {
        // Negating the smallest 64-bit integer would overflow, so the delta is raised by one
        // before the negation and the one is added back unsigned.
        std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
        return back > value ? 0 : value - back;
    }
    return value + std::min(static_cast<std::uint64_t>(delta), ~std::uint64_t{0} - value);
}

// Follows the run of lines that show the same character at the column, at
// most kColumnRunLimit lines; one line when the very next one differs.
Line ColumnRun(EditText* text, Position from, Line last, bool down)
{
    if (down ? from.line >= last : from.line == Line{0})
        return from.line;
    // Whole characters are compared (in 8-bit mode, the byte shown).
    char c[unicode::kMaxUnitBytes], other[unicode::kMaxUnitBytes];
    const std::uint64_t n = text->CharacterAt(from, c, sizeof c);
    Line row = from.line;
    for (std::uint64_t k = 0; k < kColumnRunLimit; ++k) {
        Line next = down ? row + 1 : row - 1;
        if (text->CharacterAt({next, from.column}, other, sizeof other) != n ||
            std::memcmp(c, other, n) != 0)
            break;
        row = next;
        if (down ? row >= last : row == Line{0})
            break;
    }
    if (row == from.line)
        row = down ? from.line + 1 : from.line - 1;
    return row;
}

// Turns a row rule into a line that may still lie past the end of the text; Move clamps it
// afterwards.
Line RowOf(EditText* text, const CursorState& from, const ViewFrame& frame, std::int64_t rule,
           Line last)
{
    // The cursor may stand below the last line, so a clamped copy serves the column runs, which
    // read characters there.
    const Position at{std::min(from.cursor.line, last), from.cursor.column};
    switch (rule) {
    case kRowTop:
        return Line{0};
    case kRowBottom:
        return last;
    case kRowColumnRunUp:
        return ColumnRun(text, at, last, false);
    case kRowColumnRunDown:
        return ColumnRun(text, at, last, true);
    case kRowFirstVisible:
        return frame.first_visible.line;
    case kRowLastVisible:
        return frame.last_visible.line;
    default:
        // A plain delta counts from the cursor's unclamped line. Rule 0 keeps the line.
        return Line{AddSaturating(from.cursor.line.Get(), rule)};
    }
}

Column ColumnOf(EditText* text, Position at, const ViewFrame& frame, std::int64_t rule)
{
    switch (rule) {
    case kColumnStart:
        return Column{0};
    case kColumnEnd:
        return text->LineLength(at.line);
    case kColumnWordLeft:
        return text->WordLeft(at);
    case kColumnWordRight:
        return text->WordRight(at);
    case kColumnFirstVisible:
        return frame.first_visible.column;
    case kColumnLastVisible:
        return frame.last_visible.column;
    case kColumnCharLeft:
        return text->CharLeft(at);
    case kColumnCharRight:
        return text->CharRight(at);
    default:
        return Column{AddSaturating(at.column.Get(), rule)};
    }
}

// Applies the selection rule shared by Move and MoveTo. An existing selection keeps its mode and
// anchor unless kMovePlain drops it, so a column-select move made during a stream selection
// extends the stream selection.
MoveResult Place(const CursorState& from, Position to, std::uint32_t flags)
{
    MoveResult result;
    CursorState& s = result.state;
    s = from;
    s.cursor = to;
    if (from.mode != kSelectNone) {
        if (flags & kMovePlain)
            s = CursorState::At(to);
    } else if (flags & kMoveColumnSelect) {
        // Starting a selection leaves the anchor as it was in the old state; only the cursor moves
        // away from it.
        s.mode = kSelectColumn;
    } else if (flags & kMoveSelect) {
        s.mode = kSelectStream;
    } else {
        // Without a selection the anchor travels with the cursor, so that a later selecting move
        // starts from here.
        s.anchor = to;
    }
    result.follow = (flags & kMoveLock) != 0;
    return result;
}

}  // namespace

MoveResult Move(EditText* text, const CursorState& from, const ViewFrame& frame,
                std::int64_t row_rule, std::int64_t column_rule, std::uint32_t flags)
{
    // Lines count from 0, and the text must have at least one for this subtraction to give a real
    // line.
    const Line last = text->LineCount() - 1;
    // The row has to be final before the column is worked out, because ColumnOf reads the text of
    // that line.
    const Line row = std::min(RowOf(text, from, frame, row_rule, last), last);
    const Column column =
        std::min(ColumnOf(text, {row, from.cursor.column}, frame, column_rule), frame.column_limit);
    return Place(from, {row, column}, flags);
}

MoveResult MoveTo(EditText* text, const CursorState& from, const ViewFrame& frame, Position to,
                  std::uint32_t flags)
{
    const Line last = text->LineCount() - 1;
    return Place(from, {std::min(to.line, last), std::min(to.column, frame.column_limit)}, flags);
}

namespace {

// One movement before its selection family is applied: the command name
// after the family's prefix, its rules and whether the view follows.
struct BaseMovement {
    const char* suffix;
    std::int64_t row;
    std::int8_t page;
    std::int64_t column;
    bool lock;
};

constexpr BaseMovement kBaseMovements[] = {
    {"Up", -1, 0, 0, false},
    {"Down", 1, 0, 0, false},
    {"Left", 0, 0, kColumnCharLeft, false},
    {"Right", 0, 0, kColumnCharRight, false},
    {"WordLeft", 0, 0, kColumnWordLeft, false},
    {"WordRight", 0, 0, kColumnWordRight, false},
    {"Home", 0, 0, kColumnStart, false},
    {"End", 0, 0, kColumnEnd, false},
    {"PageUp", 0, -1, 0, true},
    {"PageDown", 0, 1, 0, true},
    {"Top", kRowTop, 0, 0, false},
    {"Bottom", kRowBottom, 0, 0, false},
    {"ColumnUp", kRowColumnRunUp, 0, 0, true},
    {"ColumnDown", kRowColumnRunDown, 0, 0, true},
    {"PageLeft", 0, 0, kColumnFirstVisible, false},
    {"PageRight", 0, 0, kColumnLastVisible, false},
    {"PageTop", kRowFirstVisible, 0, 0, false},
    {"PageBottom", kRowLastVisible, 0, 0, false},
    {"PageHome", kRowFirstVisible, 0, kColumnStart, false},
    {"PageEnd", kRowLastVisible, 0, kColumnEnd, false},
    {"TopHome", kRowTop, 0, kColumnStart, false},
    {"BottomEnd", kRowBottom, 0, kColumnEnd, false},
};

// The selection families: the command name's prefix and the flags it adds.
struct SelectionFamily {
    const char* prefix;
    std::uint32_t flags;
};

constexpr SelectionFamily kFamilies[] = {
    {"Move", kMovePlain},
    {"MoveSelect", kMoveSelect},
    {"MoveAltSelect", kMoveColumnSelect},
};

constexpr std::size_t kBaseCount = sizeof kBaseMovements / sizeof kBaseMovements[0];
constexpr std::size_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

// Whether `name` is `prefix` followed by `suffix`, letter case kept.
constexpr bool IsJoined(const char* name, const char* prefix, const char* suffix)
{
    for (; *prefix; ++prefix, ++name)
        if (*name != *prefix)
            return false;
    for (; *suffix; ++suffix, ++name)
        if (*name != *suffix)
            return false;
    return *name == 0;
}

// The command table's name for prefix + suffix, or null when it has none.
constexpr const char* CommandName(const char* prefix, const char* suffix)
{
    for (const char* name : kCommandNames)
        if (IsJoined(name, prefix, suffix))
            return name;
    return nullptr;
}

constexpr std::array<Movement, kBaseCount * kFamilyCount> Generate()
{
    std::array<Movement, kBaseCount * kFamilyCount> movements{};
    std::size_t i = 0;
    for (const SelectionFamily& family : kFamilies) {
        for (const BaseMovement& base : kBaseMovements) {
            movements[i++] = {CommandName(family.prefix, base.suffix), base.row, base.page, base.column,
                              family.flags | (base.lock ? kMoveLock : 0u)};
        }
    }
    return movements;
}

constexpr std::array<Movement, kBaseCount * kFamilyCount> kGenerated = Generate();

constexpr bool EveryMovementIsACommand()
{
    for (const Movement& m : kGenerated)
        if (m.name == nullptr)
            return false;
    return true;
}
static_assert(EveryMovementIsACommand(), "each movement in each family is a command of the table");

}  // namespace

const Movement* const kMovements = kGenerated.data();
const std::size_t kMovementCount = kGenerated.size();

extern constexpr ArgumentMove kArgumentMoves[] = {
    {"MoveRel", false, kMovePlain},
    {"MoveRelLock", false, kMovePlain | kMoveLock},
    {"MoveAbs", true, kMovePlain},
    {"MoveAbsLock", true, kMovePlain | kMoveLock},
    {"MoveSelectRel", false, kMoveSelect},
    {"MoveSelectRelLock", false, kMoveSelect | kMoveLock},
    {"MoveSelectAbs", true, kMoveSelect},
    {"MoveSelectAbsLock", true, kMoveSelect | kMoveLock},
    {"MoveAltSelectRel", false, kMoveColumnSelect},
    {"MoveAltSelectRelLock", false, kMoveColumnSelect | kMoveLock},
    {"MoveAltSelectAbs", true, kMoveColumnSelect},
    {"MoveAltSelectAbsLock", true, kMoveColumnSelect | kMoveLock},
};

namespace {

// The commands the Move handler runs, from the command list: each one
// without arguments is a generated movement, each one with arguments an
// argument move, and nothing else is either.
struct ListedCommand {
    const char* name;
    bool takes_arguments;
    bool moves;
};
constexpr bool IsMoveHandler(const char* handler) { return IsJoined(handler, "Move", ""); }
constexpr ListedCommand kListed[] = {
#define TSL_COMMAND(id, flags, handler) {#id, ((flags) & kCommandTakesArguments) != 0, IsMoveHandler(#handler)},
#include "editor/command_list.h"
};
#undef TSL_COMMAND

constexpr bool SameName(const char* a, const char* b) { return IsJoined(a, b, ""); }

constexpr bool MoveCommandsMatchTheTables()
{
    std::size_t movements = 0;
    std::size_t argument_moves = 0;
    for (const ListedCommand& command : kListed) {
        if (!command.moves)
            continue;
        bool found = false;
        if (command.takes_arguments) {
            ++argument_moves;
            for (const ArgumentMove& m : kArgumentMoves)
                found = found || SameName(m.name, command.name);
        } else {
            ++movements;
            for (const Movement& m : kGenerated)
                found = found || SameName(m.name, command.name);
        }
        if (!found)
            return false;
    }
    return movements == kGenerated.size() && argument_moves == sizeof kArgumentMoves / sizeof kArgumentMoves[0];
}
static_assert(MoveCommandsMatchTheTables(), "every command of the Move handler has its row, and no row more");

}  // namespace

const std::size_t kArgumentMoveCount = sizeof kArgumentMoves / sizeof kArgumentMoves[0];

const Movement* FindMovement(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Movement& m : kGenerated)
        if (CompareNoCase(m.name, name) == 0)
            return &m;
    return nullptr;
}

const ArgumentMove* FindArgumentMove(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ArgumentMove& m : kArgumentMoves)
        if (CompareNoCase(m.name, name) == 0)
            return &m;
    return nullptr;
}

// On failure the target value is left untouched.
bool ParseDecimal(const char* text, std::int64_t* value)
{
    if (text == nullptr)
        return false;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // Rejects an empty text, a lone sign and a second sign.
    if (*text < '0' || *text > '9')
        return false;
    // Accumulate towards the sign's side so that the smallest value fits.
    std::int64_t v = 0;
    bool saturated = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        // Further digits are still consumed after saturation, so that the check for trailing
        // characters covers the whole text.
        if (saturated)
            continue;
        if (negative) {
            // Tests for overflow before multiplying. With v at -922337203685477580, a digit 8
            // still fits and gives exactly kRuleMin, while a 9 saturates.
            if (v < (kRuleMin + digit) / 10) {
                v = kRuleMin;
                saturated = true;
            } else {
                v = v * 10 - digit;
            }
        } else if (v > (kRuleMax - digit) / 10) {
            v = kRuleMax;
            saturated = true;
        } else {
            v = v * 10 + digit;
        }
    }
    if (*text != '\0')
        return false;
    *value = v;
    return true;
}

bool RunArgumentMove(EditText* text, const CursorState& from, const ViewFrame& frame,
                     const ArgumentMove& move, const char* first, const char* second,
                     MoveResult* result)
{
    std::int64_t a = 0;
    if (!ParseDecimal(first, &a))
        return false;
    std::int64_t b = 0;
    // An empty second text counts as missing, but a malformed one makes the whole command fail.
    bool has_second = second != nullptr && *second != '\0';
    if (has_second && !ParseDecimal(second, &b))
        return false;
    if (!move.absolute) {
        // ParseDecimal can return kRuleMax for a huge number, which Move would read as kRowBottom
        // or kColumnEnd. Clamping keeps it a plain, very large delta.
        a = std::clamp(a, kDeltaMin, kDeltaMax);
        b = std::clamp(b, kDeltaMin, kDeltaMax);
        *result = Move(text, from, frame, a, b, move.flags);
        return true;
    }
    const Line last = text->LineCount() - 1;
    const Line line = a < 0 ? Line{0} : std::min(Line{static_cast<std::uint64_t>(a)}, last);
    Column column;
    if (!has_second)
        column = text->Indentation(line);
    else
        column = Column{b < 0 ? 0 : static_cast<std::uint64_t>(b)};
    *result = MoveTo(text, from, frame, {line, column}, move.flags);
    return true;
}

MoveResult RunMovement(EditText* text, const CursorState& from, const ViewFrame& frame,
                       const Movement& movement)
{
    std::int64_t row = movement.row;
    if (movement.page != 0) {
        // The cap keeps the cast in range and the product, in either direction, within the plain
        // deltas. A page of 40 lines with page -1 gives a row delta of -40.
        std::uint64_t page = std::min<std::uint64_t>(frame.page_lines, kDeltaMax);
        row = movement.page * static_cast<std::int64_t>(page);
    }
    return Move(text, from, frame, row, movement.column, movement.flags);
}

}  // namespace tsl
