// Text pasted into a view from outside (a terminal's bracketed paste, a
// desktop drop): it goes in as "Insert" commands, so that it is typed as
// text (no key bindings, no indentation added) and a quick macro replays it.
// A paste that arrives in pieces is gathered first, so that it is one
// insertion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/edit_text.h"
#include "foundation/heap.h"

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

// What a piece of a paste leaves to do.
enum class PasteStep : std::uint8_t {
    kGathering,  // more pieces are to come
    kComplete,  // the last piece came: Text() and Size() hold the paste
    kSpilled,  // memory ran out: what was gathered and the piece were queued at once
};

// Gathers the pieces of one paste, from its first to its last, so that one
// paste becomes one insertion.
class PasteGatherer {
public:
    // Adds a piece; `first` starts a new paste, `last` ends it. When memory
    // runs out the text gathered so far and this piece are queued on
    // `edit_view` as two insertions rather than lost (none: dropped), and
    // the gatherer is empty again.
    PasteStep Piece(EditView* edit_view, const char* bytes, std::size_t size, bool first, bool last);
    const char* Text() const { return text_.Chars(); }
    std::size_t Size() const { return text_.Size(); }
    // Empties the gatherer after a complete paste; a large buffer is freed.
    void Done();

private:
    // Above this a finished paste's buffer is freed rather than kept.
    static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    GrowBuffer text_;
};

}  // namespace tsl
