// The selection mode of a shown document, as the view stores it and the
// core reads and writes it through GetCursor and SetCursor. The numbers are
// stored in undo checkpoints, so they never change.
#pragma once

#include <cstdint>

namespace tsl {

enum class SelectionMode : std::uint32_t {
    kNone = 0,    // no selection; the anchor follows the cursor
    kStream = 1,  // anchor to cursor, end excluded
    kWord = 2,    // a stream widened to whole words when read
    kLine = 3,    // whole lines, anchor line to cursor line
    kColumn = 4,  // a rectangle, right column excluded
    // In SetCursor only: keep the stored mode.
    kKeep = 0xFFFFFFFF,
};

// The stored number of a mode (undo records, tests).
constexpr std::uint32_t ModeNumber(SelectionMode mode) { return static_cast<std::uint32_t>(mode); }

// A stored number read back; numbers that name no mode read as none.
constexpr SelectionMode ModeOfNumber(std::uint32_t number)
{
    return number <= ModeNumber(SelectionMode::kColumn) ? static_cast<SelectionMode>(number) : SelectionMode::kNone;
}

// Printing for streams (tests, diagnostics) without including the stream
// library here.
template <class Stream>
    requires requires(Stream& s, std::uint32_t v) { s << v; }
Stream& operator<<(Stream& s, SelectionMode mode)
{
    s << ModeNumber(mode);
    return s;
}

}  // namespace tsl
