// Pasted text as "Insert" commands.
#include "editor/pasted_text.h"

#include <algorithm>

#include "editor/edit_view.h"
#include "editor/selection.h"

namespace tsl {

PasteWriter::PasteWriter(EditView* edit_view) : edit_view_(edit_view)
{
    Ref<EditText> text = QueryAs<EditText>(edit_view->GetView(), kTextStreamName);
    if (!text)
        return;
    const std::uint8_t* new_line = text->NewLine(&new_line_length_);
    new_line_length_ = std::min(new_line_length_, sizeof new_line_);
    std::copy(new_line, new_line + new_line_length_, new_line_);
    const SelectionMode mode = edit_view->GetSelection(nullptr);
    first_line_only_ = mode == kSelectLine || mode == kSelectColumn;
    // The paste is an undo step of its own (its Inserts merge with each
    // other): without a selection, an Unselect (which then does nothing)
    // ends any run of typing before it. A selection is never left by an
    // edit that merges, so then nothing is needed.
    ok_ = mode != kSelectNone || edit_view->Queue(Command(CommandId::kUnselect));
}

bool PasteWriter::Flush()
{
    if (length_ == 0)
        return true;
    chunk_[length_] = '\0';
    length_ = 0;
    ok_ = edit_view_->Queue(Command(CommandId::kInsert), chunk_);
    return ok_;
}

bool PasteWriter::PutLineBreak()
{
    if (first_line_only_) {
        done_ = true;
        return true;
    }
    std::copy(new_line_, new_line_ + new_line_length_, chunk_ + length_);
    length_ += new_line_length_;
    // A command ends after each line break, never inside one.
    return Flush();
}

bool PasteWriter::Put(char c)
{
    if (c == '\n' && after_return_) {
        // The second half of a carriage return + line feed.
        after_return_ = false;
        return true;
    }
    after_return_ = c == '\r';
    if (c == '\r' || c == '\n')
        return PutLineBreak();
    if (c == '\0')
        return true;
    chunk_[length_++] = c;
    return length_ < kPasteChunk || Flush();
}

bool PasteWriter::Add(const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size && ok_ && !done_; ++i)
        if (!Put(bytes[i]))
            return false;
    return ok_;
}

bool PasteWriter::Finish() { return ok_ && Flush(); }

bool QueuePastedText(EditView* edit_view, const char* bytes, std::size_t size)
{
    PasteWriter writer(edit_view);
    return writer.Ok() && writer.Add(bytes, size) && writer.Finish();
}

PasteStep PasteGatherer::Piece(EditView* edit_view, const char* bytes, std::size_t size, bool first, bool last)
{
    if (first)
        text_.Clear();
    // The first allocation takes 4096 bytes, a usual paste's size.
    if (size && (!text_.ReserveMore(size, 4096) || !text_.Append(bytes, size))) {
        if (edit_view) {
            (void)QueuePastedText(edit_view, text_.Chars(), text_.Size());  // best effort: memory is short
            (void)QueuePastedText(edit_view, bytes, size);
        }
        text_.Clear();
        return PasteStep::kSpilled;
    }
    return last ? PasteStep::kComplete : PasteStep::kGathering;
}

void PasteGatherer::Done()
{
    if (text_.Capacity() > kKeptCapacity)
        text_.Reset();
    else
        text_.Clear();
}

}  // namespace tsl
