// Strong types for places in a text: a line number, a display column and a
// byte offset are each their own type, so that one cannot be passed where
// another is meant. A value is made explicitly (Line{3}) and read back with
// Get(); values of one kind compare with each other and add up, and a plain
// count may be added to or taken from a value ("the next line" is line + 1).
// Mixing kinds (a line plus a column) does not compile.
//
// A Position is a line and a column; positions order by line, then column.
// A Range runs from its begin to its end position; operations document
// whether the end is included and whether the range is a stream of text or
// the corners of a column block.
#pragma once

#include <compare>
#include <cstdint>

namespace tsl {

// `value` held to low .. high (a high below low counts as low): the one
// clamp of signed positions and offsets.
constexpr std::int64_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    if (high < low)
        high = low;
    return value < low ? low : (value > high ? high : value);
}

template <class Tag>
class Unit {
public:
    constexpr Unit() = default;
    constexpr explicit Unit(std::uint64_t value) : value_(value) {}

    constexpr std::uint64_t Get() const { return value_; }
    // The largest value; as a column it stands for "the end of the line".
    static constexpr Unit Max() { return Unit{~std::uint64_t{0}}; }

    friend constexpr bool operator==(Unit a, Unit b) = default;
    friend constexpr auto operator<=>(Unit a, Unit b) = default;

    // Sums and differences of one kind. Like the numbers below, they wrap;
    // SaturatingAdd and DistanceTo are for sums that may not.
    friend constexpr Unit operator+(Unit a, Unit b) { return Unit{a.value_ + b.value_}; }
    friend constexpr Unit operator-(Unit a, Unit b) { return Unit{a.value_ - b.value_}; }
    friend constexpr Unit operator+(Unit a, std::uint64_t n) { return Unit{a.value_ + n}; }
    friend constexpr Unit operator-(Unit a, std::uint64_t n) { return Unit{a.value_ - n}; }
    constexpr Unit& operator+=(Unit b) { value_ += b.value_; return *this; }
    constexpr Unit& operator-=(Unit b) { value_ -= b.value_; return *this; }
    constexpr Unit& operator+=(std::uint64_t n) { value_ += n; return *this; }
    constexpr Unit& operator-=(std::uint64_t n) { value_ -= n; return *this; }
    constexpr Unit& operator++() { ++value_; return *this; }
    constexpr Unit& operator--() { --value_; return *this; }

    // value + n, or Max() when that does not fit.
    constexpr Unit SaturatingAdd(std::uint64_t n) const
    {
        return Unit{n > ~std::uint64_t{0} - value_ ? ~std::uint64_t{0} : value_ + n};
    }
    // to - this, or 0 when `to` lies before this value.
    constexpr std::uint64_t DistanceTo(Unit to) const
    {
        return to.value_ > value_ ? to.value_ - value_ : 0;
    }

    // Printing for streams that take a 64-bit number (tests, diagnostics),
    // without making this header depend on the stream library.
    template <class Stream>
        requires requires(Stream& s, std::uint64_t v) { s << v; }
    friend Stream& operator<<(Stream& s, Unit u)
    {
        s << u.value_;
        return s;
    }

private:
    std::uint64_t value_ = 0;
};

// A line number, from 0; as a count, the number of lines.
using Line = Unit<struct LineTag>;
// A display column, from 0; as a count, a width in columns.
using Column = Unit<struct ColumnTag>;
// A byte offset in a stream, from 0; as a count, a number of bytes.
using Offset = Unit<struct OffsetTag>;

struct Position {
    Line line;
    Column column;

    friend constexpr bool operator==(const Position& a, const Position& b) = default;
    friend constexpr auto operator<=>(const Position& a, const Position& b) = default;
};

struct Range {
    Position begin;
    Position end;

    friend constexpr bool operator==(const Range& a, const Range& b) = default;
};

// Rows from `first` to `last` (both included); 0 when last lies before first
// and never wrapping, so a range over every line has the largest count.
constexpr std::uint64_t RowCount(Line first, Line last)
{
    if (last < first)
        return 0;
    const std::uint64_t span = last.Get() - first.Get();
    return span == ~std::uint64_t{0} ? span : span + 1;
}

}  // namespace tsl
