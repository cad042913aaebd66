// The append-kind rule of the editor's clipboard kinds.
#include "editor/clipboard_kinds.h"

namespace tsl {

// Picks the kind of the joined clipboard content, first by the appended kind and then by the old
// one.
std::uint32_t AppendedClipboardKind(std::uint32_t kind, std::uint32_t width,
                                    std::uint32_t added_kind, std::uint32_t added_width,
                                    std::uint32_t* new_width)
{
    std::uint32_t result;
    if (IsColumnKind(added_kind)) {
        if (kind == kClipLines)
            result = kClipLines;
        else if (IsColumnKind(kind))
            result = width != added_width ? kClipLines
                     : kind == kClipCells || added_kind == kClipCells ? kClipCells
                                                                      : kClipColumns;
        else
            result = kClipStream;
    } else {
        result = kind == kClipLines || IsColumnKind(kind) ? kClipLines : kClipStream;
    }
    // A column result needs two blocks of equal width, so `width` fits both; a block of 10 and one
    // of 12 give lines and width 0.
    if (new_width)
        *new_width = IsColumnKind(result) ? width : 0;
    return result;
}

}  // namespace tsl
