// The append-kind rule of the editor's clipboard kinds.
#include "editor/clipboard_kinds.h"

namespace tsl {

// Decides by the added kind first, then by the existing one, whose unlisted values fall through to
// stream text.
std::uint32_t AppendedClipboardKind(std::uint32_t kind, std::uint32_t width,
                                    std::uint32_t added_kind, std::uint32_t added_width,
                                    std::uint32_t* new_width)
{
    std::uint32_t result;
    if (added_kind == kClipColumns) {
        if (kind == kClipLines)
            result = kClipLines;
        else if (kind == kClipColumns)
            result = width == added_width ? kClipColumns : kClipLines;
        else
            result = kClipStream;
    } else {
        result = kind == kClipLines || kind == kClipColumns ? kClipLines : kClipStream;
    }
    // Only a column block keeps a width: columns of 5 after columns of 7 give kClipLines and width
    // 0.
    if (new_width)
        *new_width = result == kClipColumns ? width : 0;
    return result;
}

}  // namespace tsl
