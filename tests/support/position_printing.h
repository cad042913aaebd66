// Failure messages show positions as line:column and ranges as two of them.
#pragma once

#include <ostream>

#include "foundation/units.h"

namespace tsl {

inline void PrintTo(const Position& p, std::ostream* out) { *out << p.line << ":" << p.column; }
inline void PrintTo(const Range& r, std::ostream* out)
{
    PrintTo(r.begin, out);
    *out << "-";
    PrintTo(r.end, out);
}

}  // namespace tsl
