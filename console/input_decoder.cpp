// Terminal input decoding: byte strings to console events.
#include "console/input_decoder.h"

#include <cstring>
#include "text/unicode.h"

namespace tsl {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// The bracket that ends a paste.
constexpr std::uint8_t kPasteEnd[] = {kEsc, '[', '2', '0', '1', '~'};

// Printable ASCII 0x20-0x7E as typed on the US layout: the virtual key and
// whether Shift makes it.
struct TypedKey {
    std::uint8_t vk;
    bool shift;
};
constexpr TypedKey kPrintable[95] = {
    {kVkSpace, false}, {'1', true},  {kVkQuote, true},  {'3', true},  // space ! " #
    {'4', true},  {'5', true},  {'7', true},  {kVkQuote, false},  // $ % & '
    {'9', true},  {'0', true},  {'8', true},  {kVkEquals, true},  // ( ) * +
    {kVkComma, false}, {kVkMinus, false}, {kVkPeriod, false}, {kVkSlash, false},  // , - . /
    {'0', false}, {'1', false}, {'2', false}, {'3', false}, {'4', false},
    {'5', false}, {'6', false}, {'7', false}, {'8', false}, {'9', false},
    {kVkSemicolon, true},  {kVkSemicolon, false}, {kVkComma, true}, {kVkEquals, false},  // : ; < =
    {kVkPeriod, true}, {kVkSlash, true}, {'2', true},  // > ? @
    {'A', true}, {'B', true}, {'C', true}, {'D', true}, {'E', true}, {'F', true}, {'G', true},
    {'H', true}, {'I', true}, {'J', true}, {'K', true}, {'L', true}, {'M', true}, {'N', true},
    {'O', true}, {'P', true}, {'Q', true}, {'R', true}, {'S', true}, {'T', true}, {'U', true},
    {'V', true}, {'W', true}, {'X', true}, {'Y', true}, {'Z', true},
    {kVkLeftBracket, false}, {kVkBackslash, false}, {kVkRightBracket, false}, {'6', true}, {kVkMinus, true},  // [ \ ] ^ _
    {kVkBackquote, false},  // `
    {'A', false}, {'B', false}, {'C', false}, {'D', false}, {'E', false}, {'F', false}, {'G', false},
    {'H', false}, {'I', false}, {'J', false}, {'K', false}, {'L', false}, {'M', false}, {'N', false},
    {'O', false}, {'P', false}, {'Q', false}, {'R', false}, {'S', false}, {'T', false}, {'U', false},
    {'V', false}, {'W', false}, {'X', false}, {'Y', false}, {'Z', false},
    {kVkLeftBracket, true}, {kVkBackslash, true}, {kVkRightBracket, true}, {kVkBackquote, true},  // { | } ~
};

// Control bytes that are not Ctrl+letter.
struct ControlByte {
    std::uint8_t byte;
    std::uint8_t vk;
    std::uint32_t flags;
};
constexpr ControlByte kControlBytes[] = {
    {0x00, kVkSpace, kKeyControl},
    {0x09, kVkTab, 0},
    {0x0D, kVkEnter, 0},
    {0x1C, kVkBackslash, kKeyControl},
    {0x1D, kVkRightBracket, kKeyControl},
    {0x1E, '6', kKeyControl | kKeyShift},
    {0x1F, kVkMinus, kKeyControl | kKeyShift},
};

// Final bytes of CSI and SS3 that name a key.
struct FinalKey {
    std::uint8_t final_byte;
    std::uint8_t vk;
    std::uint32_t flags;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', kVkUp, 0},   {'B', kVkDown, 0}, {'C', kVkRight, 0}, {'D', kVkLeft, 0},
    {'H', kVkHome, 0}, {'F', kVkEnd, 0},  {'E', kVkCenter, 0}, {'G', kVkCenter, 0},
    {'P', kVkF1, 0},   {'Q', kVkF1 + 1, 0}, {'R', kVkF1 + 2, 0}, {'S', kVkF1 + 3, 0},
    {'Z', kVkTab, kKeyShift},
    // rxvt: Shift with arrows.
    {'a', kVkUp, kKeyShift}, {'b', kVkDown, kKeyShift}, {'c', kVkRight, kKeyShift},
    {'d', kVkLeft, kKeyShift},
};
// SS3 finals: the cursor keys, F1-F4 and the keypad in application mode.
struct KeypadKey {
    std::uint8_t final_byte;
    std::uint8_t vk;
    std::uint8_t character;
    std::uint32_t flags;
};
constexpr KeypadKey kSs3Finals[] = {
    {'A', kVkUp, 0, 0},   {'B', kVkDown, 0, 0}, {'C', kVkRight, 0, 0}, {'D', kVkLeft, 0, 0},
    {'H', kVkHome, 0, 0}, {'F', kVkEnd, 0, 0},  {'E', kVkCenter, 0, 0},
    {'P', kVkF1, 0, 0},   {'Q', kVkF1 + 1, 0, 0}, {'R', kVkF1 + 2, 0, 0}, {'S', kVkF1 + 3, 0, 0},
    {'M', kVkEnter, 0, 0}, {'j', kVkMultiply, '*', 0}, {'k', kVkAdd, '+', 0},
    {'l', kVkAdd, '+', 0}, {'m', kVkSubtract, '-', 0}, {'n', kVkDecimal, '.', 0},
    {'o', kVkDivide, '/', 0}, {'X', kVkEquals, '=', 0},
    {'p', kVkPad0, '0', 0}, {'q', kVkPad0 + 1, '1', 0}, {'r', kVkPad0 + 2, '2', 0},
    {'s', kVkPad0 + 3, '3', 0}, {'t', kVkPad0 + 4, '4', 0}, {'u', kVkPad0 + 5, '5', 0},
    {'v', kVkPad0 + 6, '6', 0}, {'w', kVkPad0 + 7, '7', 0}, {'x', kVkPad0 + 8, '8', 0},
    {'y', kVkPad0 + 9, '9', 0},
    // rxvt: Control with arrows.
    {'a', kVkUp, 0, kKeyControl}, {'b', kVkDown, 0, kKeyControl},
    {'c', kVkRight, 0, kKeyControl}, {'d', kVkLeft, 0, kKeyControl},
};

// CSI n ~ keys.
struct TildeKey {
    std::uint8_t number;
    std::uint8_t vk;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kVkHome},     {2, kVkInsert},    {3, kVkDelete},    {4, kVkEnd},
    {5, kVkPageUp},    {6, kVkPageDown},      {7, kVkHome},      {8, kVkEnd},
    {11, kVkF1},      {12, kVkF1 + 1},   {13, kVkF1 + 2},   {14, kVkF1 + 3},
    {15, kVkF1 + 4},  {17, kVkF1 + 5},   {18, kVkF1 + 6},   {19, kVkF1 + 7},
    {20, kVkF1 + 8},  {21, kVkF1 + 9},   {23, kVkF1 + 10},  {24, kVkF1 + 11},
    {25, kVkF1 + 12}, {26, kVkF1 + 13},  {28, kVkF1 + 14},  {29, kVkF1 + 15},
    {31, kVkF1 + 16}, {32, kVkF1 + 17},  {33, kVkF1 + 18},  {34, kVkF1 + 19},
};
// The Linux console's F1-F5: CSI [ A to CSI [ E.
constexpr std::uint8_t kLinuxFunctionFirst = 'A';
constexpr std::uint8_t kLinuxFunctionLast = 'E';

// Kitty's key numbers outside Unicode text (and the C0 keys it reports by
// their codes), with the virtual key and the character they type.
struct KittyKeyCode {
    std::uint32_t code;
    std::uint8_t vk;
    std::uint8_t character;
};
constexpr KittyKeyCode kKittyKeys[] = {
    {9, kVkTab, 0}, {13, kVkEnter, 0}, {27, kVkEscape, 0}, {127, kVkBackspace, 0},
    {8, kVkBackspace, 0},
    {57358, kVkCapsLock, 0}, {57359, kVkScrollLock, 0}, {57360, kVkNumLock, 0},
    {57361, kVkPrintScreen, 0}, {57362, kVkPause, 0}, {57363, kVkApplications, 0},
    {57399, kVkPad0, '0'}, {57400, kVkPad0 + 1, '1'}, {57401, kVkPad0 + 2, '2'},
    {57402, kVkPad0 + 3, '3'}, {57403, kVkPad0 + 4, '4'}, {57404, kVkPad0 + 5, '5'},
    {57405, kVkPad0 + 6, '6'}, {57406, kVkPad0 + 7, '7'}, {57407, kVkPad0 + 8, '8'},
    {57408, kVkPad0 + 9, '9'}, {57409, kVkDecimal, '.'}, {57410, kVkDivide, '/'},
    {57411, kVkMultiply, '*'}, {57412, kVkSubtract, '-'}, {57413, kVkAdd, '+'},
    {57414, kVkEnter, 0}, {57415, kVkEquals, '='}, {57416, kVkComma, ','},
    {57417, kVkLeft, 0}, {57418, kVkRight, 0}, {57419, kVkUp, 0}, {57420, kVkDown, 0},
    {57421, kVkPageUp, 0}, {57422, kVkPageDown, 0}, {57423, kVkHome, 0}, {57424, kVkEnd, 0},
    {57425, kVkInsert, 0}, {57426, kVkDelete, 0}, {57427, kVkCenter, 0},
    {57441, kVkShift, 0}, {57442, kVkControl, 0}, {57443, kVkAlt, 0},
    {57444, kVkLeftWindows, 0}, {57447, kVkShift, 0}, {57448, kVkControl, 0},
    {57449, kVkAlt, 0}, {57450, kVkRightWindows, 0},
};
// Kitty F13-F35 run from 57376; virtual keys stop at F24.
constexpr std::uint32_t kKittyF13 = 57376;

// Modifier parameter (value - 1) bits to event flags.
std::uint32_t ModifierFlags(std::uint32_t param)
{
    if (param < 1)
        return 0;
    const std::uint32_t m = param - 1;
    std::uint32_t flags = 0;
    if (m & 1)
        flags |= kKeyShift;
    if (m & (2 | 32))  // Alt, Meta
        flags |= kKeyAlt;
    if (m & 4)
        flags |= kKeyControl;
    if (m & 64)
        flags |= kKeyCapsLock;
    if (m & 128)
        flags |= kKeyNumLock;
    return flags;
}

// Parameters of a CSI: up to 8, each with up to 4 colon-separated parts;
// a missing part is 0 and `given` tells which were present.
struct Params {
    static constexpr int kMax = 8;
    static constexpr int kParts = 4;
    // Only the slots below count and parts[] are set (a sequence is parsed
    // for every key, so nothing else is cleared).
    std::uint32_t value[kMax][kParts];
    bool given[kMax][kParts];
    int count = 0;
    int parts[kMax];
    std::uint8_t marker = 0;  // '<', '=', '>', '?' before the numbers, or 0
    std::uint8_t intermediate = 0;  // the last byte 0x20-0x2F, or 0
    bool bad = false;

    std::uint32_t At(int i, std::uint32_t fallback = 0) const
    {
        return i < count && given[i][0] ? value[i][0] : fallback;
    }
    std::uint32_t Part(int i, int p, std::uint32_t fallback = 0) const
    {
        return i < count && p < parts[i] && given[i][p] ? value[i][p] : fallback;
    }
};

Params ParseParams(const std::uint8_t* bytes, std::size_t size)
{
    Params p;
    std::size_t i = 0;
    if (i < size && bytes[i] >= '<' && bytes[i] <= '?') {
        p.marker = bytes[i];
        ++i;
    }
    p.count = 1;
    p.parts[0] = 1;
    p.value[0][0] = 0;
    p.given[0][0] = false;
    for (; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        int& n = p.count;
        if (b >= '0' && b <= '9') {
            if (p.intermediate) {
                p.bad = true;
                continue;
            }
            std::uint32_t& v = p.value[n - 1][p.parts[n - 1] - 1];
            if (v < 100000000u)
                v = v * 10 + (b - '0');
            p.given[n - 1][p.parts[n - 1] - 1] = true;
        } else if (b == ';') {
            if (n == Params::kMax) {
                p.bad = true;
                continue;
            }
            ++n;
            p.parts[n - 1] = 1;
            p.value[n - 1][0] = 0;
            p.given[n - 1][0] = false;
        } else if (b == ':') {
            if (p.parts[n - 1] == Params::kParts) {
                p.bad = true;
                continue;
            }
            const int part = p.parts[n - 1]++;
            p.value[n - 1][part] = 0;
            p.given[n - 1][part] = false;
        } else if (b >= 0x20 && b <= 0x2F) {
            p.intermediate = b;
        } else {
            p.bad = true;
        }
    }
    return p;
}

// Event type of kitty's "modifiers:type" (1 press, 2 repeat, 3 release).
int EventType(const Params& p, int index) { return static_cast<int>(p.Part(index, 1, 1)); }

}  // namespace

void InputDecoder::Key(std::uint8_t vk, std::uint32_t flags, std::uint32_t character, int event_type)
{
    ConsoleEvent e;
    e.kind = kConEventKey;
    e.key.time = now_;
    // Control drops the character; Control with Alt and a character is AltGr
    // on a terminal that reports it so, and the character stays.
    if ((flags & (kKeyControl | kKeyAlt)) == (kKeyControl | kKeyAlt) && character >= 32) {
        flags = (flags & ~(kKeyControl | kKeyAlt)) | kKeyAltGr;
    } else if (flags & kKeyControl) {
        character = 0;
    }
    if (vk == kVkBackspace || character < 32)
        character = 0;
    e.key.virtual_key = vk;
    e.key.character = character;
    if (event_type == 3) {
        e.key.state = flags | kKeyReleased;
        e.key.character = 0;
        sink_->Event(e);
        return;
    }
    e.key.state = flags | (event_type == 2 ? kKeyRepeat : 0);
    sink_->Event(e);
    if (!releases_reported_) {
        // Controls act on release; without reports every key comes back up
        // at once.
        e.key.state = flags | kKeyReleased;
        e.key.character = 0;
        sink_->Event(e);
    }
}

void InputDecoder::Text(std::uint32_t codepoint, std::uint8_t vk, std::uint32_t flags, int event_type)
{
    if (codepoint < 0x80 || (!options_.utf8 && codepoint < 0x100)) {
        Key(vk, flags, static_cast<std::uint8_t>(codepoint), event_type);
        return;
    }
    if (!options_.utf8 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
        return;  // not a character of this locale
    // One key with the code point; the core types its UTF-8.
    Key(vk, flags | kKeyUnicode, codepoint, event_type);
}

void InputDecoder::StartSequence(std::uint8_t lead, bool alt)
{
    sequence_[0] = lead;
    sequence_size_ = 1;
    sequence_need_ = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    sequence_alt_ = alt;
}

void InputDecoder::FinishSequence()
{
    std::uint32_t code = 0;
    if (unicode::Decode(sequence_, sequence_size_, &code) != sequence_size_) {
        // Overlong, a surrogate or past U+10FFFF: the bytes go as they are.
        FlushSequence();
        return;
    }
    sequence_size_ = 0;
    Key(kVkPacket, (sequence_alt_ ? kKeyAlt : 0) | kKeyUnicode, code, 1);
}

// The bytes of an unfinished sequence, each a key of its own as before.
void InputDecoder::FlushSequence()
{
    const std::uint8_t size = sequence_size_;
    sequence_size_ = 0;
    for (std::uint8_t i = 0; i < size; ++i)
        Key(kVkPacket, i == 0 && sequence_alt_ ? kKeyAlt : 0, sequence_[i], 1);
}

void InputDecoder::Ground(std::uint8_t byte, bool alt)
{
    const std::uint32_t alt_flag = alt ? kKeyAlt : 0;
    if (byte == options_.erase_byte) {
        Key(kVkBackspace, alt_flag, 0, 1);
        return;
    }
    if (byte == 0x08 || byte == 0x7F) {
        // The other of the two erase bytes: Ctrl+Backspace on the terminals
        // that send the one for Backspace and the other with Control.
        Key(kVkBackspace, alt_flag | kKeyControl, 0, 1);
        return;
    }
    if (byte < 0x20) {
        for (const ControlByte& c : kControlBytes) {
            if (c.byte == byte) {
                Key(c.vk, c.flags | alt_flag, 0, 1);
                return;
            }
        }
        // Ctrl+A .. Ctrl+Z (0x1B, Esc, never gets here).
        Key(static_cast<std::uint8_t>('A' + byte - 1), kKeyControl | alt_flag, 0, 1);
        return;
    }
    if (byte < 0x7F) {
        const TypedKey& k = kPrintable[byte - 0x20];
        Key(k.vk, (k.shift ? kKeyShift : 0) | alt_flag, byte, 1);
        return;
    }
    // Bytes 128-255: in a UTF-8 locale the bytes of one character, else
    // characters of their own; either way each byte is one character.
    Key(kVkPacket, alt_flag, byte, 1);
}

void InputDecoder::Mouse(std::uint32_t code, std::int32_t column, std::int32_t row, bool release)
{
    ConsoleEvent e;
    e.kind = kConEventMouse;
    e.mouse.time = now_;
    std::uint32_t flags = 0;
    if (code & 4)
        flags |= kKeyShift;
    if (code & 8)
        flags |= kKeyAlt;
    if (code & 16)
        flags |= kKeyControl;
    column -= 1;
    row -= 1;
    if (column < 0)
        column = 0;
    if (row < 0)
        row = 0;
    if (column > 32767)
        column = 32767;
    if (row > 32767)
        row = 32767;
    e.mouse.column = column;
    e.mouse.row = row;
    if (code & 64) {
        // Wheel notches (64 up, 65 down; 66 and 67, sideways, are ignored).
        if (release || (code & 3) > 1)
            return;
        e.mouse.state = flags | ((code & 1) ? kMouseWheelDown : kMouseWheelUp);
        e.mouse.down = buttons_;
        sink_->Event(e);
        return;
    }
    if (code & 128)
        return;  // extra buttons 8-11
    // Terminal buttons 0 left, 1 middle, 2 right; 3 is "none" in motion.
    static constexpr std::uint8_t kButtonBits[4] = {kMouseButtonLeft, kMouseButtonMiddle, kMouseButtonRight, 0};
    const std::uint8_t bit = kButtonBits[code & 3];
    std::uint8_t down = buttons_;
    if (code & 32) {
        // Motion: the button field names the button held (or none).
    } else if (release) {
        down = static_cast<std::uint8_t>(down & ~bit);
    } else {
        down = static_cast<std::uint8_t>(down | bit);
    }
    const std::uint8_t changed = static_cast<std::uint8_t>(down ^ buttons_);
    const bool moved = column != mouse_column_ || row != mouse_row_;
    if (changed > down)
        flags |= kKeyReleased;
    if (moved)
        flags |= kMouseMoved;
    buttons_ = down;
    mouse_column_ = column;
    mouse_row_ = row;
    if (!moved && changed == 0)
        return;
    if (changed && (down & changed)) {
        // A press: the second press of one button on one cell within the
        // double-click time is a double click (a third starts over).
        if (!last_press_was_double_ && changed == last_press_button_ && column == last_press_column_ &&
            row == last_press_row_ && now_ - last_press_time_ <= kDoubleClickMs) {
            flags |= kMouseDoubleClick;
            last_press_was_double_ = true;
        } else {
            last_press_was_double_ = false;
        }
        last_press_button_ = changed;
        last_press_column_ = column;
        last_press_row_ = row;
        last_press_time_ = now_;
    }
    e.mouse.state = flags;
    e.mouse.changed = changed;
    e.mouse.down = down;
    sink_->Event(e);
}

void InputDecoder::ReleaseButtons(std::uint32_t now)
{
    now_ = now;
    if (!buttons_)
        return;
    ConsoleEvent e;
    e.kind = kConEventMouse;
    e.mouse.time = now_;
    e.mouse.state = kKeyReleased;
    e.mouse.column = -1;
    e.mouse.row = -1;
    e.mouse.changed = buttons_;
    e.mouse.down = 0;
    buttons_ = 0;
    mouse_column_ = -1;
    mouse_row_ = -1;
    sink_->Event(e);
}

void InputDecoder::KittyKey(std::uint32_t code, std::uint32_t base, std::uint32_t shifted, std::uint32_t mods,
                            int event_type, const std::uint32_t* text, int text_count)
{
    std::uint32_t flags = ModifierFlags(mods);
    if (event_type < 1 || event_type > 3)
        event_type = 1;
    // The key on the base (US) layout names the virtual key, so Ctrl+C is
    // Ctrl+C whatever the layout.
    const std::uint32_t key = base ? base : code;
    std::uint8_t vk_code = 0;
    std::uint8_t character = 0;
    bool found = false;
    for (const KittyKeyCode& k : kKittyKeys) {
        if (k.code == key) {
            vk_code = k.vk;
            character = k.character;
            found = true;
            break;
        }
    }
    if (!found && key >= kKittyF13 && key < kKittyF13 + 12) {
        vk_code = static_cast<std::uint8_t>(kVkF1 + 12 + (key - kKittyF13));
        found = true;
    }
    if (!found && key >= 0x20 && key < 0x7F) {
        vk_code = kPrintable[key - 0x20].vk;
        found = true;
    }
    if (!found && (key < 0x20 || (key >= 57344 && key <= 63743)))
        return;  // other functional keys (media, level shifts) mean nothing here
    if (!found)
        vk_code = kVkPacket;
    if (event_type == 3) {
        Key(vk_code, flags, 0, 3);
        return;
    }
    if (text_count > 0) {
        for (int i = 0; i < text_count; ++i)
            Text(text[i], i == 0 ? vk_code : kVkPacket, flags, event_type);
        return;
    }
    if (!character && !(flags & (kKeyControl | kKeyAlt))) {
        // No associated text: a printable key types itself (shifted when
        // the terminal says what Shift makes).
        std::uint32_t typed = code;
        if ((flags & kKeyShift) && shifted)
            typed = shifted;
        else if ((flags & kKeyShift) && typed >= 'a' && typed <= 'z')
            typed -= 32;
        if (typed >= 0x20 && typed != 0x7F && typed < 57344) {
            Text(typed, vk_code, flags, event_type);
            return;
        }
    } else if (!character && (flags & kKeyAlt) && !(flags & kKeyControl) && code >= 0x20 && code < 0x7F) {
        // Alt+letter keeps its character as the console reports it.
        std::uint32_t typed = code;
        if ((flags & kKeyShift) && shifted)
            typed = shifted;
        else if ((flags & kKeyShift) && typed >= 'a' && typed <= 'z')
            typed -= 32;
        character = typed < 0x80 ? static_cast<std::uint8_t>(typed) : 0;
    }
    Key(vk_code, flags, character, event_type);
}

void InputDecoder::Sequence()
{
    if (seq_overflow_ || seq_size_ == 0)
        return;
    const std::uint8_t final_byte = seq_[seq_size_ - 1];
    const Params p = ParseParams(seq_, seq_size_ - 1);
    if (p.bad)
        return;
    const bool alt = esc_alt_;
    const std::uint32_t alt_flag = alt ? kKeyAlt : 0;

    if (p.marker == '<' && (final_byte == 'M' || final_byte == 'm')) {
        if (p.count >= 3)
            Mouse(p.At(0), static_cast<std::int32_t>(p.At(1, 1)), static_cast<std::int32_t>(p.At(2, 1)),
                  final_byte == 'm');
        return;
    }
    if (p.marker == '?') {
        TerminalReply reply;
        if (final_byte == 'u') {
            reply.kind = TerminalReply::kKittyFlags;
            reply.value = p.At(0);
            sink_->Reply(reply);
        } else if (final_byte == 'y' && p.intermediate == '$') {
            reply.kind = TerminalReply::kPrivateMode;
            reply.mode = p.At(0);
            reply.value = p.At(1);
            sink_->Reply(reply);
        } else if (final_byte == 'c') {
            reply.kind = TerminalReply::kDeviceAttributes;
            sink_->Reply(reply);
        }
        return;  // other replies are consumed
    }
    if (p.marker == '>' && final_byte == 'm' && !p.intermediate) {
        // The answer to the modifyOtherKeys query; other "CSI > ... m" are consumed.
        if (p.At(0) == 4) {
            TerminalReply reply;
            reply.kind = TerminalReply::kModifyOtherKeys;
            reply.mode = 4;
            reply.value = p.At(1);
            sink_->Reply(reply);
        }
        return;
    }
    if (p.marker || p.intermediate)
        return;
    if (final_byte == 'I' && p.count == 1 && !p.given[0][0])
        return;  // focus in
    if (final_byte == 'O' && p.count == 1 && !p.given[0][0]) {
        ReleaseButtons(now_);
        return;
    }
    if (final_byte == 'u') {
        std::uint32_t text[Params::kParts];
        int text_count = 0;
        if (p.count > 2)
            for (int i = 0; i < p.parts[2]; ++i)
                if (p.given[2][i] && p.value[2][i])
                    text[text_count++] = p.value[2][i];
        KittyKey(p.At(0), p.Part(0, 2), p.Part(0, 1), p.At(1, 1), EventType(p, 1), text, text_count);
        return;
    }
    if (final_byte == '~') {
        const std::uint32_t n = p.At(0);
        if (n == 200) {
            state_ = State::kPaste;
            paste_size_ = 0;
            end_matched_ = 0;
            paste_cr_ = false;
            paste_started_ = false;
            paste_total_ = 0;
            return;
        }
        if (n == 27 && p.count >= 3) {
            // xterm modifyOtherKeys: CSI 27 ; modifiers ; key ~
            KittyKey(p.At(2), 0, 0, p.At(1, 1), 1, nullptr, 0);
            return;
        }
        for (const TildeKey& k : kTildeKeys) {
            if (k.number == n) {
                Key(k.vk, ModifierFlags(p.At(1, 1)) | alt_flag, 0, EventType(p, 1));
                return;
            }
        }
        return;
    }
    if (final_byte == '^' || final_byte == '@') {
        // rxvt: Control (^) or Control and Shift (@) with the CSI n ~ keys.
        const std::uint32_t extra =
            final_byte == '^' ? kKeyControl : kKeyControl | kKeyShift;
        for (const TildeKey& k : kTildeKeys)
            if (k.number == p.At(0))
                Key(k.vk, extra | alt_flag, 0, 1);
        return;
    }
    for (const FinalKey& k : kCsiFinals) {
        if (k.final_byte == final_byte) {
            // CSI 1 ; m X carries the modifiers in the second parameter.
            const std::uint32_t mods = p.count >= 2 ? ModifierFlags(p.At(1, 1)) : 0;
            Key(k.vk, k.flags | mods | alt_flag, 0, EventType(p, 1));
            return;
        }
    }
}

void InputDecoder::Ss3(std::uint8_t final_byte)
{
    // Old xterms put the modifier between SS3 and the final: ESC O 5 A.
    std::uint32_t modifier = 0;
    for (std::size_t i = 0; i < seq_size_; ++i)
        if (seq_[i] >= '0' && seq_[i] <= '9' && modifier < 1000)
            modifier = modifier * 10 + (seq_[i] - '0');
    const std::uint32_t flags = (esc_alt_ ? kKeyAlt : 0) | ModifierFlags(modifier);
    for (const KeypadKey& k : kSs3Finals) {
        if (k.final_byte == final_byte) {
            Key(k.vk, k.flags | flags, (flags & (kKeyControl | kKeyAlt)) ? 0 : k.character,
                1);
            return;
        }
    }
}

void InputDecoder::FlushPaste(bool end)
{
    if (paste_size_ == 0 && !end)
        return;
    // A piece that is not the last never ends inside a UTF-8 sequence: the
    // sequence's first bytes open the next piece.
    std::uint32_t kept = 0;
    if (!end && options_.utf8) {
        for (std::uint32_t back = 1; back <= 3 && back <= paste_size_; ++back) {
            const std::uint8_t b = paste_[paste_size_ - back];
            if ((b & 0xC0) == 0x80)
                continue;
            const std::uint32_t wants = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (wants > back && back < paste_size_)
                kept = back;
            break;
        }
    }
    sink_->Paste(paste_, paste_size_ - kept, !paste_started_, end);
    paste_started_ = true;
    std::memmove(paste_, paste_ + paste_size_ - kept, kept);
    paste_size_ = kept;
}

void InputDecoder::PasteByte(std::uint8_t byte)
{
    if (byte == '\n' && paste_cr_) {
        paste_cr_ = false;
        return;
    }
    paste_cr_ = byte == '\r';
    if (paste_cr_)
        byte = '\n';
    if (paste_size_ == kConPastePiece)
        FlushPaste(false);
    paste_[paste_size_++] = byte;
}

void InputDecoder::ReleaseHeldBracket()
{
    const std::uint8_t held = end_matched_;
    end_matched_ = 0;
    for (std::uint8_t k = 0; k < held; ++k)
        PasteByte(kPasteEnd[k]);
}

void InputDecoder::EndPaste()
{
    // Bytes held back as the start of an end bracket were text after all.
    ReleaseHeldBracket();
    FlushPaste(true);
    state_ = State::kGround;
}

void InputDecoder::FeedPaste(const std::uint8_t* bytes, std::size_t size, std::size_t* used)
{
    std::size_t i = *used;
    while (i < size) {
        if (paste_total_ >= options_.max_paste) {
            EndPaste();
            *used = i;
            return;
        }
        if (end_matched_ > 0) {
            if (bytes[i] == kPasteEnd[end_matched_]) {
                ++end_matched_;
                ++i;
                ++paste_total_;
                if (end_matched_ == sizeof kPasteEnd) {
                    FlushPaste(true);
                    state_ = State::kGround;
                    end_matched_ = 0;
                    *used = i;
                    return;
                }
                continue;
            }
            // Not the end bracket after all: the bytes held back are text.
            ReleaseHeldBracket();
            continue;
        }
        // Plain text up to the next Esc goes in by blocks.
        const std::uint8_t* start = bytes + i;
        const void* esc = std::memchr(start, kEsc, size - i);
        std::size_t run = esc ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - start) : size - i;
        const std::uint64_t allowed = options_.max_paste - paste_total_;
        if (run > allowed)
            run = static_cast<std::size_t>(allowed);
        paste_total_ += run;
        std::size_t k = 0;
        while (k < run) {
            // Copy stretches without CR directly.
            const std::uint8_t* s = start + k;
            std::size_t stretch = run - k;
            const void* cr = std::memchr(s, '\r', stretch);
            if (cr)
                stretch = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - s);
            if (stretch > 0 && paste_cr_ && s[0] == '\n') {
                paste_cr_ = false;
                ++k;
                continue;
            }
            while (stretch > 0) {
                if (paste_size_ == kConPastePiece)
                    FlushPaste(false);
                std::size_t room = kConPastePiece - paste_size_;
                std::size_t n = stretch < room ? stretch : room;
                std::memcpy(paste_ + paste_size_, s, n);
                paste_size_ += static_cast<std::uint32_t>(n);
                paste_cr_ = false;
                s += n;
                k += n;
                stretch -= n;
            }
            if (k < run) {
                PasteByte(start[k]);  // the CR
                ++k;
            }
        }
        i += run;
        if (i < size && bytes[i] == kEsc && paste_total_ < options_.max_paste) {
            end_matched_ = 1;
            ++i;
            ++paste_total_;
        }
    }
    *used = i;
}

void InputDecoder::Feed(const std::uint8_t* bytes, std::size_t size, std::uint32_t now)
{
    now_ = now;
    std::size_t i = 0;
    while (i < size) {
        if (state_ == State::kPaste) {
            FeedPaste(bytes, size, &i);
            continue;
        }
        const std::uint8_t b = bytes[i++];
        switch (state_) {
        case State::kGround:
            OnGround(b);
            break;
        case State::kEsc:
            OnEsc(b);
            break;
        case State::kEscEsc:
            if (!OnEscEsc(b))
                --i;  // the byte starts over after the Esc key
            break;
        case State::kCsi:
            OnCsi(b, bytes, size, &i);
            break;
        case State::kSs3:
            OnSs3(b);
            break;
        case State::kString:
            OnString(b);
            break;
        case State::kStringEsc:
            state_ = b == '\\' ? State::kGround : State::kString;
            break;
        case State::kPaste:
            break;
        }
    }
}

void InputDecoder::OnGround(std::uint8_t b)
{
    if (sequence_size_ > 0) {
        if ((b & 0xC0) == 0x80) {
            sequence_[sequence_size_++] = b;
            if (sequence_size_ == sequence_need_)
                FinishSequence();
            return;
        }
        FlushSequence();
    }
    if (options_.utf8 && b >= 0xC2 && b <= 0xF4) {
        alt_continuation_ = 0;
        StartSequence(b, false);
        return;
    }
    if (b == kEsc) {
        state_ = State::kEsc;
        esc_alt_ = false;
    } else if (alt_continuation_ && b >= 0x80 && b < 0xC0) {
        --alt_continuation_;
        Ground(b, true);
    } else {
        alt_continuation_ = 0;
        Ground(b, false);
    }
}

void InputDecoder::OnEsc(std::uint8_t b)
{
    if (b == '[') {
        state_ = State::kCsi;
        seq_size_ = 0;
        seq_overflow_ = false;
    } else if (b == 'O') {
        state_ = State::kSs3;
        seq_size_ = 0;
    } else if (b == ']') {
        // Operating system commands are skipped. (DCS, APC, PM and SOS are
        // never asked for: ESC P, _, ^ and X are Alt keys.)
        state_ = State::kString;
        string_size_ = 0;
    } else if (b == kEsc) {
        // Esc twice: the first is the Esc key. (An Esc prefix on a sequence,
        // Alt with a special key, arrives as ESC ESC [ ...: then the second
        // starts the sequence with Alt.)
        state_ = State::kEscEsc;
    } else {
        state_ = State::kGround;
        // Alt arrives as an Esc prefix; a UTF-8 character after it is
        // gathered with the Alt.
        if (options_.utf8 && b >= 0xC2 && b <= 0xF4)
            StartSequence(b, true);
        else
            Ground(b, true);
    }
}

bool InputDecoder::OnEscEsc(std::uint8_t b)
{
    if (b == '[' || b == 'O') {
        esc_alt_ = true;
        state_ = b == '[' ? State::kCsi : State::kSs3;
        seq_size_ = 0;
        seq_overflow_ = false;
        return true;
    }
    // Not a sequence: the first Esc is the key, the second starts over with
    // this byte.
    Key(kVkEscape, 0, 0, 1);
    state_ = State::kEsc;
    return false;
}

void InputDecoder::OnCsi(std::uint8_t b, const std::uint8_t* bytes, std::size_t size, std::size_t* i)
{
    if (seq_size_ == 0 && b == '[') {
        // The Linux console's function keys: CSI [ A .. E.
        if (*i < size && bytes[*i] >= kLinuxFunctionFirst && bytes[*i] <= kLinuxFunctionLast) {
            Key(static_cast<std::uint8_t>(kVkF1 + bytes[*i] - kLinuxFunctionFirst), esc_alt_ ? kKeyAlt : 0, 0, 1);
            ++*i;
            state_ = State::kGround;
            return;
        }
        if (*i == size) {
            seq_[seq_size_++] = b;  // decided by the next byte
            return;
        }
        state_ = State::kGround;
        return;
    }
    if (seq_size_ == 1 && seq_[0] == '[') {
        if (b >= kLinuxFunctionFirst && b <= kLinuxFunctionLast)
            Key(static_cast<std::uint8_t>(kVkF1 + b - kLinuxFunctionFirst), esc_alt_ ? kKeyAlt : 0, 0, 1);
        state_ = State::kGround;
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (seq_size_ < kMaxSequence)
            seq_[seq_size_++] = b;
        else
            seq_overflow_ = true;
        state_ = State::kGround;
        Sequence();
    } else if (b >= 0x20 && b <= 0x3F) {
        if (seq_size_ < kMaxSequence - 1)
            seq_[seq_size_++] = b;
        else
            seq_overflow_ = true;
    } else {
        // A control byte inside a sequence ends it unfinished; the byte is
        // taken as typed.
        state_ = State::kGround;
        if (b == kEsc) {
            state_ = State::kEsc;
            esc_alt_ = false;
        } else {
            Ground(b, false);
        }
    }
}

void InputDecoder::OnSs3(std::uint8_t b)
{
    if (((b >= '0' && b <= '9') || b == ';') && seq_size_ < 8) {
        seq_[seq_size_++] = b;
        return;
    }
    state_ = State::kGround;
    if (b >= 0x40 && b <= 0x7E)
        Ss3(b);
}

void InputDecoder::OnString(std::uint8_t b)
{
    // Skipped up to BEL or ST; one longer than the bound is given up so that
    // a lost terminator cannot swallow the keyboard.
    if (b == 0x07 || ++string_size_ > kMaxString)
        state_ = State::kGround;
    else if (b == kEsc)
        state_ = State::kStringEsc;
}

void InputDecoder::Reset()
{
    releases_reported_ = false;
    state_ = State::kGround;
    esc_alt_ = false;
    seq_size_ = 0;
    seq_overflow_ = false;
    string_size_ = 0;
    alt_continuation_ = 0;
    sequence_size_ = 0;
    buttons_ = 0;
    mouse_column_ = mouse_row_ = -1;
    last_press_button_ = 0;
    last_press_column_ = last_press_row_ = -1;
    last_press_time_ = 0;
    last_press_was_double_ = false;
    paste_size_ = 0;
    end_matched_ = 0;
    paste_cr_ = false;
    paste_started_ = false;
    paste_total_ = 0;
}

bool InputDecoder::Waiting() const
{
    return state_ == State::kEsc || state_ == State::kEscEsc || state_ == State::kCsi || state_ == State::kSs3 ||
           state_ == State::kString || state_ == State::kStringEsc || sequence_size_ > 0;
}

std::uint32_t InputDecoder::ExpiryMs() const
{
    if (state_ == State::kPaste)
        return kPasteTimeoutMs;
    return Waiting() ? kEscTimeoutMs : kNoExpiry;
}

void InputDecoder::Expire(std::uint32_t now)
{
    now_ = now;
    // An unfinished UTF-8 sequence goes out byte by byte.
    if (sequence_size_ > 0)
        FlushSequence();
    const bool alt = esc_alt_;
    switch (state_) {
    case State::kEsc:
        state_ = State::kGround;
        Key(kVkEscape, 0, 0, 1);
        break;
    case State::kEscEsc:
        state_ = State::kGround;
        Key(kVkEscape, 0, 0, 1);
        Key(kVkEscape, 0, 0, 1);
        break;
    case State::kCsi:
        state_ = State::kGround;
        if (seq_size_ == 0)
            Ground('[', true);
        else if (seq_size_ == 1 && seq_[0] == '[')
            Ground('[', true);  // lost the second: keep the first
        break;
    case State::kSs3:
        state_ = State::kGround;
        if (!alt && seq_size_ == 0)
            Ground('O', true);
        break;
    case State::kString:
        state_ = State::kGround;
        if (string_size_ == 0)
            Ground(']', true);  // Alt+] rather than a command
        break;
    case State::kStringEsc:
        state_ = State::kGround;
        break;
    case State::kPaste:
        EndPaste();
        break;
    default:
        break;
    }
}

}  // namespace tsl
