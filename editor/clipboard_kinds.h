// What the kind of a clipboard record means to the editor, and how the kind
// changes when a copy is appended to the clipboard's content (the commands
// CopyAppend and CutAppend). The clipboard exchange of foundation/ carries
// kind and width as plain numbers.
#pragma once

#include <cstdint>

#include "foundation/clipboard.h"

namespace tsl {

// Text copied from a stream selection (and text from another program, kind
// kClipForeign, when it is pasted).
inline constexpr std::uint32_t kClipStream = 1;
// Whole lines, each with its line end.
inline constexpr std::uint32_t kClipLines = 3;
// A column block: rows of `width` bytes, each followed by carriage return
// and line feed.
inline constexpr std::uint32_t kClipColumns = 4;
// A column block of a UTF-8 text with other than ASCII bytes: rows of
// `width` cells, each of any number of bytes ending in carriage return and
// line feed. A text in 8-bit mode pastes it as stream text.
inline constexpr std::uint32_t kClipCells = 5;

// Whether the kind is a column block of either form.
inline constexpr bool IsColumnKind(std::uint32_t kind)
{
    return kind == kClipColumns || kind == kClipCells;
}

// Kind (and, through `new_width`, width) of the clipboard after a copy of
// `added_kind`/`added_width` was appended to content of `kind`/`width`:
// stream and line copies give lines after lines or a column block, else
// stream text; a column copy keeps lines, keeps a column block of its own
// width, turns one of another width into lines, and anything else into
// stream text. Column blocks of the two forms join as cells when either is.
std::uint32_t AppendedClipboardKind(std::uint32_t kind, std::uint32_t width,
                                    std::uint32_t added_kind, std::uint32_t added_width,
                                    std::uint32_t* new_width);

}  // namespace tsl
