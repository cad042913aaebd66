// Pasted text as "Insert" commands.
#include "editor/pasted_text.h"

#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/selection.h"

namespace tsl {

bool QueuePastedText(EditView* edit_view, const char* bytes, std::size_t size)
{
    Ref<EditText> text = QueryAs<EditText>(edit_view->GetView(), kTextStreamName);
    if (!text)
        return false;
    std::size_t new_line_length = 0;
    const std::uint8_t* new_line = text->NewLine(&new_line_length);
    const std::uint32_t mode = edit_view->GetSelection(nullptr);
    const bool first_line_only = mode == kSelectLine || mode == kSelectColumn;

    // The paste is an undo step of its own (its Inserts merge with each
    // other): without a selection, an Unselect (which then does nothing)
    // ends any run of typing before it. A selection is never left by an
    // edit that merges, so then nothing is needed.
    if (mode == kSelectNone && !edit_view->Queue(Command(CommandId::kUnselect)))
        return false;
    char chunk[kPasteChunk + EditText::kMaxNewLine + 1];
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        const bool line_break = c == '\n' || c == '\r';
        if (line_break && first_line_only)
            break;
        if (line_break) {
            if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
                ++i;
            for (std::size_t k = 0; k < new_line_length; ++k)
                chunk[n++] = static_cast<char>(new_line[k]);
        } else if (c != '\0') {
            chunk[n++] = c;
        }
        if (n > 0 && (line_break || n >= kPasteChunk || i + 1 == size)) {
            chunk[n] = '\0';
            if (!edit_view->Queue(Command(CommandId::kInsert), chunk))
                return false;
            n = 0;
        }
    }
    if (n > 0) {
        chunk[n] = '\0';
        if (!edit_view->Queue(Command(CommandId::kInsert), chunk))
            return false;
    }
    return true;
}

}  // namespace tsl
