// Edit line keys, clicks, clipboard keys and number reading.
#include "console/edit_line_model.h"

#include <cstring>
#include <new>

#include "config/config_value.h"
#include "console/console_driver.h"
#include "foundation/clipboard.h"
#include "foundation/text_encoding.h"
#include "text/unicode.h"

namespace tsl {
namespace {

// Edits one line held in a fixed buffer, where cursor, anchor and scroll are byte offsets that
// stay within the text. Typing, deleting, cutting and pasting all end in ReplaceSelection, which
// checks the capacity before it touches anything, while plain movements and clicks go through
// Move. UnitAfter and UnitBefore keep steps on character boundaries when the front end uses UTF-8.
// Edits and movements may leave the cursor outside the shown part, so the owner calls
// KeepCursorInView afterwards with the field's width.
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Length of `text` up to its first CR or LF (or `length`).
std::size_t LineLength(const char* text, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n')
        ++n;
    return n;
}

}  // namespace

void EditLineModel::SetCapacity(std::size_t capacity)
{
    capacity_ = capacity < kLongestEditLine ? capacity : kLongestEditLine;
    // The length is cut first, since the three offsets below are then held to the new length.
    if (length_ > capacity_) {
        length_ = capacity_;
        text_[length_] = 0;
    }
    if (cursor_ > length_)
        cursor_ = length_;
    if (anchor_ > length_)
        anchor_ = length_;
    if (scroll_ > length_)
        scroll_ = length_;
}

void EditLineModel::SetText(const char* text, std::size_t length)
{
    if (!text)
        text = "";
    // An explicit length of 0 cannot mean empty text here; pass "" or null for that.
    if (length == 0)
        length = std::strlen(text);
    length = LineLength(text, length);
    if (length > capacity_)
        length = capacity_;
    std::memcpy(text_, text, length);
    text_[length] = 0;
    length_ = length;
    cursor_ = 0;
    anchor_ = length;
    scroll_ = 0;
}

void EditLineModel::SetState(std::size_t cursor, std::size_t anchor, bool sticky)
{
    cursor_ = cursor > length_ ? length_ : cursor;
    anchor_ = anchor > length_ ? length_ : anchor;
    sticky_ = sticky;
    if (scroll_ > length_)
        scroll_ = length_;
}

// Does not check `to`: callers pass an offset already within the text.
void EditLineModel::Move(std::size_t to, bool extend)
{
    cursor_ = to;
    if (!extend)
        anchor_ = to;
}

// With a UTF-8 front end the cursor steps over whole characters (a
// character with its marks, or one invalid byte); else over bytes.
std::size_t EditLineModel::UnitAfter(std::size_t at) const
{
    if (at >= length_)
        return length_;
    if (!FrontEndUsesUtf8())
        return at + 1;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text_);
    // Decoding gets only the bytes that remain, so a character cut short at the end does not read
    // past the text.
    return at + unicode::DecodeUnit(p + at, length_ - at).bytes;
}

std::size_t EditLineModel::UnitBefore(std::size_t at) const
{
    if (at == 0)
        return 0;
    if (!FrontEndUsesUtf8())
        return at - 1;
    // Boundaries are found by walking from the start, since a character may carry marks. With
    // boundaries 0, 2 and 3, asking before 3 gives 2 and before 2 gives 0. `at` must not exceed
    // length_: UnitAfter stops there and the loop would not end.
    std::size_t start = 0;
    for (std::size_t next = 0; (next = UnitAfter(start)) < at;)
        start = next;
    return start;
}

bool EditLineModel::ReplaceSelection(const char* text, std::size_t length)
{
    // Without a selection start equals end, and this is a plain insertion at the cursor.
    std::size_t start = SelectionStart();
    std::size_t end = SelectionEnd();
    std::size_t kept = length_ - (end - start);
    if (kept + length > capacity_)
        return false;
    // The tail moves first, with its NUL, before the new text can overwrite it. Replacing 1 to 3
    // of "abcdef" by "X" moves the four bytes of "def" and NUL from 3 to 2, giving "aXdef" with
    // the cursor at 2.
    std::memmove(text_ + start + length, text_ + end, length_ - end + 1);
    std::memcpy(text_ + start, text, length);
    length_ = kept + length;
    cursor_ = anchor_ = start + length;
    if (scroll_ > length_)
        scroll_ = length_;
    return true;
}

bool EditLineModel::CopySelection()
{
    std::size_t start = SelectionStart();
    std::size_t count = SelectionEnd() - start;
    // False also for an empty selection, so a cut with nothing selected removes nothing.
    if (count == 0)
        return false;
    Ref<ClipboardRecord> record = CreateClipboardForWriting(count, clipboard_kind_, 0);
    if (!record || !record->Write(0, text_ + start, count))
        return false;
    return record->Commit();
}

bool EditLineModel::Paste(const char* text, std::size_t length)
{
    char piece[kLongestEditLine];
    length = LineLength(text, length);
    // The selection counts as free since it will be replaced: capacity 299, length 290 and 20
    // selected leave room for 29. ReplaceSelection therefore does not refuse the piece.
    std::size_t room = capacity_ - (length_ - (SelectionEnd() - SelectionStart()));
    std::size_t n = 0;
    for (std::size_t i = 0; i < length && n < room; ++i) {
        char c = text[i];
        if (c == '\t' || c == 0)
            c = ' ';
        // Dropped characters take no room, so "1,234" goes into a number field as "1234".
        if (number_ && !IsDigit(static_cast<std::uint8_t>(c)))
            continue;
        piece[n++] = c;
    }
    // When nothing usable remains but there is a selection, the selection is still removed.
    if (n == 0 && !HasSelection())
        return false;
    return ReplaceSelection(piece, n);
}

EditKeyResult EditLineModel::Key(const KeyStroke& stroke)
{
    const std::uint32_t key = stroke.virtual_key;
    const std::uint32_t flags = stroke.state;
    const std::uint8_t character = StrokeByte(stroke);
    EditKeyResult result;
    if ((flags & kKeyReleased) || key == kVkControl || key == kVkAlt)
        return result;
    const bool extend = (flags & kKeyShift) || sticky_;
    const bool control = (flags & kKeyControl) != 0;
    const bool alt = (flags & kKeyAlt) != 0;
    // Assumed used from here on; the paths that do not take the key set it back to false.
    result.used = true;
    switch (key) {
    case kVkLeft:
        // Without extending, Left and Right first collapse a selection to its near end instead of
        // stepping from the cursor.
        if (HasSelection() && !extend)
            Move(SelectionStart(), false);
        else
            Move(UnitBefore(cursor_), extend);
        return result;
    case kVkRight:
        if (HasSelection() && !extend)
            Move(SelectionEnd(), false);
        else
            Move(UnitAfter(cursor_), extend);
        return result;
    case kVkHome:
        Move(0, extend);
        return result;
    case kVkEnd:
        Move(length_, extend);
        return result;
    case kVkBackspace:
        // With no selection, the character before the cursor becomes one, so both cases are
        // deleted alike. At offset 0 the key is used but changes nothing.
        if (!HasSelection() && cursor_ > 0)
            anchor_ = UnitBefore(cursor_);
        result.text_changed = HasSelection() && ReplaceSelection("", 0);
        return result;
    case kVkDelete:
        if (!HasSelection() && cursor_ < length_)
            anchor_ = UnitAfter(cursor_);
        result.text_changed = HasSelection() && ReplaceSelection("", 0);
        return result;
    default:
        break;
    }
    if (control && !alt) {
        switch (key) {
        case 'A':
            // The cursor goes to the front and the anchor to the end, so selecting all shows the
            // start of the text.
            cursor_ = 0;
            anchor_ = length_;
            scroll_ = 0;
            return result;
        case 'B':
        case 'M':
        case 'T':
            sticky_ = !sticky_;
            // Turning the mode on or off drops the current selection, and extending starts afresh
            // at the cursor.
            anchor_ = cursor_;
            return result;
        case 'C':
            CopySelection();
            return result;
        case 'X':
            // The text is removed only after the copy succeeded, so a failed clipboard write loses
            // nothing.
            if (CopySelection())
                result.text_changed = ReplaceSelection("", 0);
            return result;
        case 'V': {
            Ref<ClipboardRecord> record = OpenClipboardForReading();
            if (!record)
                return result;
            char buffer[kLongestEditLine];
            std::uint64_t size = record->Size();
            // At most kLongestEditLine bytes of a larger record are read; Paste then cuts them to
            // the line and the room.
            std::size_t n = size < sizeof buffer ? static_cast<std::size_t>(size) : sizeof buffer;
            record->Read(0, buffer, n);
            result.text_changed = Paste(buffer, n);
            return result;
        }
        default:
            break;
        }
    }
    if ((flags & kKeyUnicode) && stroke.character >= 0x80) {
        // A character typed as a code point goes in as its UTF-8, whole or
        // not at all.
        std::uint8_t bytes[4];
        const std::uint32_t n = stroke.character >= 0xA0 && !control && !alt && !number_
                                    ? unicode::Encode(stroke.character, bytes)
                                    : 0;
        // Codes 0x80 to 0x9F, and characters with Ctrl or Alt or in a number field, are left to
        // navigation.
        if (n == 0) {
            result.used = false;
            return result;
        }
        // With 297 of 299 bytes taken, a three-byte character is refused, and the key still counts
        // as used.
        result.text_changed = ReplaceSelection(reinterpret_cast<const char*>(bytes), n);
        return result;
    }
    if (character >= 32 && !control && !alt) {
        // A refused character is still used up, so it does not reach navigation.
        if (number_ && !IsDigit(character))
            return result;
        char c = static_cast<char>(character);
        result.text_changed = ReplaceSelection(&c, 1);
        return result;
    }
    result.used = false;
    return result;
}

void EditLineModel::Click(std::int32_t column, bool extend)
{
    if (FrontEndUsesUtf8()) {
        // Columns are characters' cells: the click lands on the start of
        // the character shown there.
        std::size_t at = scroll_;
        std::int32_t cells = 0;
        const auto* p = reinterpret_cast<const std::uint8_t*>(text_);
        while (at < length_) {
            const unicode::Unit unit = unicode::DecodeUnit(p + at, length_ - at);
            const std::int32_t wide = unit.kind == unicode::UnitKind::kWide ? 2 : 1;
            // Stops at the character covering the column: on a wide one at cells 0 and 1, column 1
            // gives its start and column 2 the next character. A negative column stops at once, at
            // the scroll offset.
            if (cells + wide > column)
                break;
            cells += wide;
            at += unit.bytes;
        }
        Move(at, extend);
        return;
    }
    // Added in 64 bits so that a large column cannot overflow before the cut to the text.
    std::int64_t at = static_cast<std::int64_t>(scroll_) + (column < 0 ? 0 : column);
    Move(at > static_cast<std::int64_t>(length_) ? length_ : static_cast<std::size_t>(at), extend);
}

void EditLineModel::KeepCursorInView(std::int32_t width)
{
    std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
    // Scrolls no further than needed: with width 10, scroll 0 and cursor 12, scroll becomes 3 and
    // the cursor sits in the last column.
    if (cursor_ < scroll_)
        scroll_ = cursor_;
    else if (cursor_ >= scroll_ + w)
        scroll_ = cursor_ - w + 1;
    // The field starts at a character, never inside one.
    if (FrontEndUsesUtf8() && scroll_ > 0 && scroll_ < length_) {
        // Asking before scroll_ + 1 gives the start at or before scroll_. If that differs, the
        // offset is inside a character and moves on to the next: with boundaries 0 and 3, scroll 1
        // becomes 3.
        const std::size_t start = UnitBefore(scroll_ + 1);
        if (start != scroll_)
            scroll_ = UnitAfter(start);
    }
}

std::uint64_t EditLineModel::Number() const
{
    bool digits = length_ > 0;
    for (std::size_t i = 0; i < length_ && digits; ++i)
        digits = IsDigit(static_cast<std::uint8_t>(text_[i]));
    // Empty text and anything with a non-digit goes to ParseValue; only plain digits are read
    // below.
    if (!digits)
        return ParseValue(text_, length_, nullptr);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length_; ++i) {
        std::uint64_t digit = static_cast<std::uint8_t>(text_[i]) - '0';
        // Tested before multiplying, as the product could wrap. After 1844674407370955161 a digit
        // 5 still fits, giving exactly UINT64_MAX, while a 6 saturates.
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

void EditLineModel::SetNumber(std::uint64_t value)
{
    // Formatted apart from text_, since SetText copies with memcpy and its source must not overlap
    // the buffer.
    char text[kValueTextSize];
    FormatValue(value, 0, text, sizeof text);
    SetText(text);
}

}  // namespace tsl
