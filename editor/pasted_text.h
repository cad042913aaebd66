// Text pasted into a view from outside (a terminal's bracketed paste, a
// desktop drop): it goes in as "Insert" commands, so that it is typed as
// text (no key bindings, no indentation added) and a quick macro replays it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/edit_text.h"

namespace tsl {

class EditView;

// Bytes of pasted text per "Insert" command; well below the argument
// budget of a queued command.
inline constexpr std::size_t kPasteChunk = 480;

// One paste, fed in pieces as they arrive. Line breaks (carriage return and
// line feed, either alone, or the pair, also when a piece ends between the
// two) become the document's new-line bytes, NUL bytes are dropped, and no
// command splits a line break. With a line or column selection only the
// first line goes in. The paste forms one undo step of its own.
class PasteWriter {
public:
    // Nothing is queued without a current document (Ok is false).
    explicit PasteWriter(EditView* edit_view);
    PasteWriter(const PasteWriter&) = delete;
    PasteWriter& operator=(const PasteWriter&) = delete;

    bool Ok() const { return ok_; }
    // False once a command could not be queued (the rest is dropped).
    bool Add(const char* bytes, std::size_t size);
    // Queues what is still held back.
    bool Finish();

private:
    bool Put(char c);
    bool PutLineBreak();
    bool Flush();

    EditView* edit_view_;
    bool ok_ = false;
    bool first_line_only_ = false;
    bool done_ = false;  // the first line ended (first_line_only_)
    bool after_return_ = false;  // the last byte was a carriage return
    std::uint8_t new_line_[EditText::kMaxNewLine] = {};
    std::size_t new_line_length_ = 0;
    char chunk_[kPasteChunk + EditText::kMaxNewLine + 1] = {};
    std::size_t length_ = 0;
};

// A whole paste at once.
bool QueuePastedText(EditView* edit_view, const char* bytes, std::size_t size);

}  // namespace tsl
