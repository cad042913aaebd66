// Helpers shared by the movement, editing and search tests: cursor states
// and selections written with plain numbers, and their printing.
#pragma once

#include <cstdint>
#include <ostream>

#include "editor/selection.h"
#include "foundation/units.h"

namespace tsl {

inline std::ostream& operator<<(std::ostream& os, const CursorState& s)
{
    return os << "(" << s.cursor.line << "," << s.cursor.column << " anchor " << s.anchor.line
              << "," << s.anchor.column << " mode " << s.mode << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Selection& s)
{
    return os << "mode " << s.mode << " (" << s.first.line << "," << s.first.column << ")-("
              << s.last.line << "," << s.last.column << ")";
}

namespace test {

constexpr Position P(std::uint64_t line, std::uint64_t column)
{
    return {Line{line}, Column{column}};
}
// The cursor at (l, c) without a selection.
constexpr CursorState Caret(std::uint64_t l, std::uint64_t c) { return CursorState::At(P(l, c)); }
// The cursor at (l, c), the anchor at (al, ac).
constexpr CursorState Sel(std::uint64_t l, std::uint64_t c, std::uint64_t al, std::uint64_t ac,
                          SelectionMode mode)
{
    return {P(l, c), P(al, ac), mode};
}
// The same with the mode's stored number.
constexpr CursorState Sel(std::uint64_t l, std::uint64_t c, std::uint64_t al, std::uint64_t ac,
                          std::uint32_t mode)
{
    return Sel(l, c, al, ac, ModeOfNumber(mode));
}
constexpr Selection Sn(SelectionMode mode, std::uint64_t l1, std::uint64_t c1, std::uint64_t l2,
                       std::uint64_t c2)
{
    return {mode, P(l1, c1), P(l2, c2)};
}

}  // namespace test
}  // namespace tsl
