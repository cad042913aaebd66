// The text, cursor and selection of an edit line, apart from its window:
// keys and clicks change the model, and the control repaints from it.
//
// The selection lies between cursor and anchor. The text holds at most
// its capacity (kEditLineCapacity unless set, up to kLongestEditLine for a
// path) and is always NUL-terminated; an insertion that does not fit is
// refused whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/key_codes.h"

namespace tsl {

inline constexpr std::size_t kEditLineCapacity = 299;
// A file name up to the system's limit (PATH_MAX less its NUL).
inline constexpr std::size_t kLongestEditLine = 4095;

struct EditKeyResult {
    bool used = false;  // the key was the edit line's (else navigation takes it)
    bool text_changed = false;
};

class EditLineModel {
public:
    // Copies go to the clipboard as `clipboard_kind` (the owner's kind of
    // plain text).
    EditLineModel(bool number_field, std::uint32_t clipboard_kind)
        : number_(number_field), clipboard_kind_(clipboard_kind)
    {
    }

    // The most characters the line takes (at most kLongestEditLine); a
    // longer text is cut.
    void SetCapacity(std::size_t capacity);
    std::size_t Capacity() const { return capacity_; }

    // Takes at most the capacity's characters (`length` 0: up to the NUL),
    // cut at the first CR or LF, and selects all with the cursor at 0.
    void SetText(const char* text, std::size_t length = 0);
    const char* Text() const { return text_; }
    std::size_t Length() const { return length_; }
    std::size_t Cursor() const { return cursor_; }
    std::size_t Anchor() const { return anchor_; }
    std::size_t Scroll() const { return scroll_; }
    bool Sticky() const { return sticky_; }
    bool IsNumberField() const { return number_; }
    bool HasSelection() const { return cursor_ != anchor_; }
    std::size_t SelectionStart() const { return cursor_ < anchor_ ? cursor_ : anchor_; }
    std::size_t SelectionEnd() const { return cursor_ < anchor_ ? anchor_ : cursor_; }
    // The start of the character after or before the byte `at`.
    std::size_t UnitAfter(std::size_t at) const;
    std::size_t UnitBefore(std::size_t at) const;
    bool IsAllSelected() const { return SelectionStart() == 0 && SelectionEnd() == length_; }

    // Sets cursor and anchor (cut to the text) and the sticky flag.
    void SetState(std::size_t cursor, std::size_t anchor, bool sticky);
    void Deselect() { anchor_ = cursor_; }

    // One key stroke; key-ups are not used.
    EditKeyResult Key(const KeyStroke& stroke);
    // A click or drag at `column` of the shown text: places the cursor there
    // (cut to the text); the anchor follows unless `extend`.
    void Click(std::int32_t column, bool extend);
    // Inserts pasted text in place of the selection (tabs and NULs become
    // spaces, cut at the first CR or LF and to the room left).
    bool Paste(const char* text, std::size_t length);

    // Moves the scroll offset so that the cursor lies in a field `width` wide.
    void KeepCursorInView(std::int32_t width);

    // The number the text reads as; a run of digits too large saturates.
    std::uint64_t Number() const;
    // Writes `value` in decimal, selecting all.
    void SetNumber(std::uint64_t value);
    // Reads the text as a number and writes it back in decimal.
    void Normalise() { SetNumber(Number()); }

private:
    bool ReplaceSelection(const char* text, std::size_t length);
    void Move(std::size_t to, bool extend);
    bool CopySelection();

    char text_[kLongestEditLine + 1] = {};
    std::size_t capacity_ = kEditLineCapacity;  // <= kLongestEditLine
    std::size_t length_ = 0;  // <= capacity_; text_[length_] == 0
    std::size_t cursor_ = 0;  // <= length_
    std::size_t anchor_ = 0;  // <= length_
    std::size_t scroll_ = 0;  // first character shown; <= length_
    bool sticky_ = false;  // movements extend the selection without Shift
    bool number_;  // digits only
    std::uint32_t clipboard_kind_;
};

}  // namespace tsl
