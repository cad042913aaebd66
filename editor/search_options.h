// The search option bits: what the Find dialogs hand to EditView::Find, what
// the search state keeps and what EditText::Search reads. One set for every
// front end and the core.
#pragma once

#include <cstdint>

namespace tsl {

inline constexpr std::uint32_t kSearchIgnoreCase = 0x01;
inline constexpr std::uint32_t kSearchWholeWords = 0x02;
inline constexpr std::uint32_t kSearchReverse = 0x04;
// The bits the search state keeps and the text's search reads.
inline constexpr std::uint32_t kSearchOptionBits = kSearchIgnoreCase | kSearchWholeWords | kSearchReverse;
// Bits only a Find dialog passes with its request: replace the match, and
// with kFindReplace every match.
inline constexpr std::uint32_t kFindReplace = 0x08;
inline constexpr std::uint32_t kFindReplaceAll = 0x10;

}  // namespace tsl
