// The Move algorithm, its row and column rules, the movement tables and the
// argument moves.
#include "editor/movement.h"

#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "foundation/strings.h"
#include "text/unicode.h"

namespace tsl {

namespace {

std::uint64_t AddSaturating(std::uint64_t value, std::int64_t delta)
{
    if (delta < 0) {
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

Line RowOf(EditText* text, const CursorState& from, const ViewFrame& frame, std::int64_t rule,
           Line last)
{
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
        s.mode = kSelectColumn;
    } else if (flags & kMoveSelect) {
        s.mode = kSelectStream;
    } else {
        s.anchor = to;
    }
    result.follow = (flags & kMoveLock) != 0;
    return result;
}

}  // namespace

MoveResult Move(EditText* text, const CursorState& from, const ViewFrame& frame,
                std::int64_t row_rule, std::int64_t column_rule, std::uint32_t flags)
{
    const Line last = text->LineCount() - 1;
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

const Movement kMovements[] = {
    // Move
    {"MoveUp", -1, 0, 0, 0x8},
    {"MoveDown", 1, 0, 0, 0x8},
    {"MoveLeft", 0, 0, -1, 0x8},
    {"MoveRight", 0, 0, 1, 0x8},
    {"MoveWordLeft", 0, 0, kColumnWordLeft, 0x8},
    {"MoveWordRight", 0, 0, kColumnWordRight, 0x8},
    {"MoveHome", 0, 0, kColumnStart, 0x8},
    {"MoveEnd", 0, 0, kColumnEnd, 0x8},
    {"MovePageUp", 0, -1, 0, 0x9},
    {"MovePageDown", 0, 1, 0, 0x9},
    {"MoveTop", kRowTop, 0, 0, 0x8},
    {"MoveBottom", kRowBottom, 0, 0, 0x8},
    {"MoveColumnUp", kRowColumnRunUp, 0, 0, 0x9},
    {"MoveColumnDown", kRowColumnRunDown, 0, 0, 0x9},
    {"MovePageLeft", 0, 0, kColumnFirstVisible, 0x8},
    {"MovePageRight", 0, 0, kColumnLastVisible, 0x8},
    {"MovePageTop", kRowFirstVisible, 0, 0, 0x8},
    {"MovePageBottom", kRowLastVisible, 0, 0, 0x8},
    {"MovePageHome", kRowFirstVisible, 0, kColumnStart, 0x8},
    {"MovePageEnd", kRowLastVisible, 0, kColumnEnd, 0x8},
    {"MoveTopHome", kRowTop, 0, kColumnStart, 0x8},
    {"MoveBottomEnd", kRowBottom, 0, kColumnEnd, 0x8},
    // MoveSelect
    {"MoveSelectUp", -1, 0, 0, 0x2},
    {"MoveSelectDown", 1, 0, 0, 0x2},
    {"MoveSelectLeft", 0, 0, -1, 0x2},
    {"MoveSelectRight", 0, 0, 1, 0x2},
    {"MoveSelectWordLeft", 0, 0, kColumnWordLeft, 0x2},
    {"MoveSelectWordRight", 0, 0, kColumnWordRight, 0x2},
    {"MoveSelectHome", 0, 0, kColumnStart, 0x2},
    {"MoveSelectEnd", 0, 0, kColumnEnd, 0x2},
    {"MoveSelectPageUp", 0, -1, 0, 0x3},
    {"MoveSelectPageDown", 0, 1, 0, 0x3},
    {"MoveSelectTop", kRowTop, 0, 0, 0x2},
    {"MoveSelectBottom", kRowBottom, 0, 0, 0x2},
    {"MoveSelectColumnUp", kRowColumnRunUp, 0, 0, 0x3},
    {"MoveSelectColumnDown", kRowColumnRunDown, 0, 0, 0x3},
    {"MoveSelectPageLeft", 0, 0, kColumnFirstVisible, 0x2},
    {"MoveSelectPageRight", 0, 0, kColumnLastVisible, 0x2},
    {"MoveSelectPageTop", kRowFirstVisible, 0, 0, 0x2},
    {"MoveSelectPageBottom", kRowLastVisible, 0, 0, 0x2},
    {"MoveSelectPageHome", kRowFirstVisible, 0, kColumnStart, 0x2},
    {"MoveSelectPageEnd", kRowLastVisible, 0, kColumnEnd, 0x2},
    {"MoveSelectTopHome", kRowTop, 0, kColumnStart, 0x2},
    {"MoveSelectBottomEnd", kRowBottom, 0, kColumnEnd, 0x2},
    // MoveAltSelect
    {"MoveAltSelectUp", -1, 0, 0, 0x4},
    {"MoveAltSelectDown", 1, 0, 0, 0x4},
    {"MoveAltSelectLeft", 0, 0, -1, 0x4},
    {"MoveAltSelectRight", 0, 0, 1, 0x4},
    {"MoveAltSelectWordLeft", 0, 0, kColumnWordLeft, 0x4},
    {"MoveAltSelectWordRight", 0, 0, kColumnWordRight, 0x4},
    {"MoveAltSelectHome", 0, 0, kColumnStart, 0x4},
    {"MoveAltSelectEnd", 0, 0, kColumnEnd, 0x4},
    {"MoveAltSelectPageUp", 0, -1, 0, 0x5},
    {"MoveAltSelectPageDown", 0, 1, 0, 0x5},
    {"MoveAltSelectTop", kRowTop, 0, 0, 0x4},
    {"MoveAltSelectBottom", kRowBottom, 0, 0, 0x4},
    {"MoveAltSelectColumnUp", kRowColumnRunUp, 0, 0, 0x5},
    {"MoveAltSelectColumnDown", kRowColumnRunDown, 0, 0, 0x5},
    {"MoveAltSelectPageLeft", 0, 0, kColumnFirstVisible, 0x4},
    {"MoveAltSelectPageRight", 0, 0, kColumnLastVisible, 0x4},
    {"MoveAltSelectPageTop", kRowFirstVisible, 0, 0, 0x4},
    {"MoveAltSelectPageBottom", kRowLastVisible, 0, 0, 0x4},
    {"MoveAltSelectPageHome", kRowFirstVisible, 0, kColumnStart, 0x4},
    {"MoveAltSelectPageEnd", kRowLastVisible, 0, kColumnEnd, 0x4},
    {"MoveAltSelectTopHome", kRowTop, 0, kColumnStart, 0x4},
    {"MoveAltSelectBottomEnd", kRowBottom, 0, kColumnEnd, 0x4},
};
const std::size_t kMovementCount = sizeof kMovements / sizeof kMovements[0];

const ArgumentMove kArgumentMoves[] = {
    {"MoveRel", false, 0x8},
    {"MoveRelLock", false, 0x9},
    {"MoveAbs", true, 0x8},
    {"MoveAbsLock", true, 0x9},
    {"MoveSelectRel", false, 0x2},
    {"MoveSelectRelLock", false, 0x3},
    {"MoveSelectAbs", true, 0x2},
    {"MoveSelectAbsLock", true, 0x3},
    {"MoveAltSelectRel", false, 0x4},
    {"MoveAltSelectRelLock", false, 0x5},
    {"MoveAltSelectAbs", true, 0x4},
    {"MoveAltSelectAbsLock", true, 0x5},
};
const std::size_t kArgumentMoveCount = sizeof kArgumentMoves / sizeof kArgumentMoves[0];

const Movement* FindMovement(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Movement& m : kMovements)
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

bool ParseDecimal(const char* text, std::int64_t* value)
{
    if (text == nullptr)
        return false;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    // Accumulate towards the sign's side so that the smallest value fits.
    std::int64_t v = 0;
    bool saturated = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        if (saturated)
            continue;
        if (negative) {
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
    bool has_second = second != nullptr && *second != '\0';
    if (has_second && !ParseDecimal(second, &b))
        return false;
    if (!move.absolute) {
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
        std::uint64_t page = std::min<std::uint64_t>(frame.page_lines, kDeltaMax);
        row = movement.page * static_cast<std::int64_t>(page);
    }
    return Move(text, from, frame, row, movement.column, movement.flags);
}

}  // namespace tsl
