// Text pasted into a view from outside (a terminal's bracketed paste, a
// desktop drop): it goes in as "Insert" commands, so that it is typed as
// text (no key bindings, no indentation added) and a quick macro replays it.
#pragma once

#include <cstddef>

namespace tsl {

class EditView;

// Bytes of pasted text per "Insert" command; well below the argument
// budget of a queued command.
inline constexpr std::size_t kPasteChunk = 480;

// Queues `size` bytes of pasted text for the view's current document. Line
// breaks (carriage return and line feed, either alone, or the pair) become
// the document's new-line bytes, NUL bytes are dropped, and no command
// splits a line break. With a line or column selection only the first line
// goes in. The paste forms one undo step of its own. False when there is no
// document or a command could not be queued.
bool QueuePastedText(EditView* edit_view, const char* bytes, std::size_t size);

}  // namespace tsl
