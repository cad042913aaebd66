// Key translation from Qt key codes to virtual-key codes, as tables.
#include "windowed/qt_keys.h"

#include <QKeyEvent>

#include "windowed/cell_text.h"

namespace tsl {
namespace {

// Qt's keys 0x20-0x7E are the characters of those codes (letters in upper
// case): each as its key on the US layout.
constexpr std::uint8_t kPrintable[95] = {
    kVkSpace, '1', kVkQuote, '3', '4', '5', '7', kVkQuote,  // space ! " # $ % & '
    '9', '0', '8', kVkEquals, kVkComma, kVkMinus, kVkPeriod, kVkSlash,  // ( ) * + , - . /
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',  // 0-9
    kVkSemicolon, kVkSemicolon, kVkComma, kVkEquals, kVkPeriod, kVkSlash, '2',  // : ; < = > ? @
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    kVkLeftBracket, kVkBackslash, kVkRightBracket, '6', kVkMinus, kVkBackquote,  // [ \ ] ^ _ `
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    kVkLeftBracket, kVkBackslash, kVkRightBracket, kVkBackquote,  // { | } ~
};
static_assert(kPrintable['!' - 0x20] == '1' && kPrintable['~' - 0x20] == kVkBackquote);
static_assert(kPrintable['Z' - 0x20] == 'Z' && kPrintable['@' - 0x20] == '2');

// The keys of the main block by their place: X keycodes (evdev + 8) of the
// PC keyboard, 10 to 61.
constexpr std::uint32_t kFirstPlace = 10;
constexpr std::uint8_t kPlaces[] = {
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kVkMinus, kVkEquals,  // 10-21
    0, 0,  // Backspace, Tab
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', kVkLeftBracket, kVkRightBracket,  // 24-35
    0, 0,  // Return, Control
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', kVkSemicolon, kVkQuote, kVkBackquote,  // 38-49
    0,  // left Shift
    kVkBackslash, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', kVkComma, kVkPeriod, kVkSlash,  // 51-61
};
static_assert(sizeof kPlaces == 61 - kFirstPlace + 1);
static_assert(kPlaces[24 - kFirstPlace] == 'Q' && kPlaces[38 - kFirstPlace] == 'A' && kPlaces[52 - kFirstPlace] == 'Z');

struct NamedKey {
    int qt_key;
    std::uint8_t vk;
};
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Escape, kVkEscape},       {Qt::Key_Tab, kVkTab},           {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Backspace, kVkBackspace}, {Qt::Key_Return, kVkEnter},      {Qt::Key_Enter, kVkEnter},
    {Qt::Key_Insert, kVkInsert},       {Qt::Key_Delete, kVkDelete},     {Qt::Key_Pause, kVkPause},
    {Qt::Key_Print, kVkPrintScreen},   {Qt::Key_SysReq, kVkPrintScreen}, {Qt::Key_Clear, kVkCenter},
    {Qt::Key_Home, kVkHome},           {Qt::Key_End, kVkEnd},           {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},               {Qt::Key_Right, kVkRight},       {Qt::Key_Down, kVkDown},
    {Qt::Key_PageUp, kVkPageUp},       {Qt::Key_PageDown, kVkPageDown}, {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},     {Qt::Key_Alt, kVkAlt},           {Qt::Key_AltGr, kVkAlt},
    {Qt::Key_Meta, kVkLeftWindows},    {Qt::Key_Super_L, kVkLeftWindows}, {Qt::Key_Super_R, kVkRightWindows},
    {Qt::Key_Menu, kVkApplications},   {Qt::Key_CapsLock, kVkCapsLock}, {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScrollLock},
};

// Keys of the keypad that differ from their twins on the main block; the
// others (arrows, Home, Clear without Num Lock) keep their codes.
constexpr NamedKey kPadKeys[] = {
    {Qt::Key_0, kVkPad0},           {Qt::Key_1, kVkPad0 + 1}, {Qt::Key_2, kVkPad0 + 2}, {Qt::Key_3, kVkPad0 + 3},
    {Qt::Key_4, kVkPad0 + 4},       {Qt::Key_5, kVkPad0 + 5}, {Qt::Key_6, kVkPad0 + 6}, {Qt::Key_7, kVkPad0 + 7},
    {Qt::Key_8, kVkPad0 + 8},       {Qt::Key_9, kVkPad0 + 9}, {Qt::Key_Asterisk, kVkMultiply},
    {Qt::Key_Plus, kVkAdd},         {Qt::Key_Minus, kVkSubtract}, {Qt::Key_Period, kVkDecimal},
    {Qt::Key_Comma, kVkDecimal},    {Qt::Key_Slash, kVkDivide},
};

template <std::size_t N>
std::uint8_t Lookup(const NamedKey (&table)[N], int qt_key)
{
    for (const NamedKey& entry : table)
        if (entry.qt_key == qt_key)
            return entry.vk;
    return 0;
}

bool IsModifier(std::uint8_t vk) { return vk == kVkShift || vk == kVkControl || vk == kVkAlt; }

}  // namespace

QtKeyInput ReadKeyEvent(const QKeyEvent& event)
{
    QtKeyInput input;
    input.key = event.key();
    input.modifiers = event.modifiers();
    input.scan_code = event.nativeScanCode();
    input.native_modifiers = event.nativeModifiers();
    input.text = event.text();
    input.released = event.type() == QEvent::KeyRelease;
    input.auto_repeat = event.isAutoRepeat();
    input.timestamp = event.timestamp();
    return input;
}

std::uint8_t VirtualKeyFor(int qt_key, bool keypad, std::uint32_t scan_code)
{
    if (keypad) {
        if (const std::uint8_t vk = Lookup(kPadKeys, qt_key))
            return vk;
    }
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return static_cast<std::uint8_t>('A' + (qt_key - Qt::Key_A));
    if (!keypad && scan_code >= kFirstPlace && scan_code < kFirstPlace + sizeof kPlaces) {
        // Letters that the layout put here came out above; a letter's
        // place stands for a key that types something else (Cyrillic,
        // Greek, AltGr+Q as "@").
        if (const std::uint8_t vk = kPlaces[scan_code - kFirstPlace])
            return vk;
    }
    if (qt_key >= 0x20 && qt_key <= 0x7E)
        return kPrintable[qt_key - 0x20];
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return static_cast<std::uint8_t>(kVkF1 + (qt_key - Qt::Key_F1));
    return Lookup(kNamedKeys, qt_key);
}

std::uint8_t ByteForCharacter(char32_t character)
{
    if (character < 0x80)
        return static_cast<std::uint8_t>(character);
    if (character == U'\uFFFD')
        return 0;
    for (unsigned b = 0x80; b < 0x100; ++b)
        if (DisplayCharacter(static_cast<std::uint8_t>(b)) == character)
            return static_cast<std::uint8_t>(b);
    return 0;
}

void KeyReader::SetDown(std::uint8_t key, bool down)
{
    const std::uint64_t bit = std::uint64_t{1} << (key % 64);
    down_[key / 64] = down ? (down_[key / 64] | bit) : (down_[key / 64] & ~bit);
}

void KeyReader::Reset()
{
    for (std::uint64_t& word : down_)
        word = 0;
}

bool KeyReader::Translate(const QtKeyInput& input, std::uint32_t now, KeyStroke* stroke)
{
    *stroke = KeyStroke{};
    const bool keypad = (input.modifiers & Qt::KeypadModifier) != 0;
    std::uint8_t vk = VirtualKeyFor(input.key, keypad, input.scan_code);
    std::uint8_t character = 0;
    if (!input.released && !input.text.isEmpty()) {
        const char32_t c = input.text.toUcs4().value(0);
        // Control characters (Ctrl+letter) are never typed.
        if (c >= 0x20 && c != 0x7F)
            character = ByteForCharacter(c);
    }
    if (!vk && character)
        vk = kVkPacket;
    if (!vk)
        return false;
    // X11 auto-repeat comes as release and press pairs: the releases go,
    // the presses are repeats.
    if (input.released && input.auto_repeat)
        return false;
    bool repeat = input.auto_repeat;
    if (input.released) {
        SetDown(vk, false);
    } else {
        repeat = repeat || IsDown(vk);
        SetDown(vk, true);
        // Holding Shift, Control or Alt is one event.
        if (repeat && IsModifier(vk))
            return false;
        if (vk == kVkScrollLock && !repeat)
            scroll_lock_ = !scroll_lock_;
    }

    std::uint32_t state = 0;
    if (input.modifiers & Qt::ShiftModifier)
        state |= kKeyShift;
    const bool control = (input.modifiers & Qt::ControlModifier) != 0;
    const bool alt = (input.modifiers & Qt::AltModifier) != 0;
    const bool alt_gr = (input.modifiers & Qt::GroupSwitchModifier) || (input.native_modifiers & kNativeAltGr) ||
                        input.key == Qt::Key_AltGr;
    if (alt_gr || (control && alt))
        state |= kKeyAltGr;
    else
        state |= (control ? kKeyControl : 0) | (alt ? kKeyAlt : 0);
    if (input.released)
        state |= kKeyReleased;
    if (repeat)
        state |= kKeyRepeat;
    if (scroll_lock_)
        state |= kKeyScrollLock;
    if (input.native_modifiers & kNativeCapsLock)
        state |= kKeyCapsLock;
    if (input.native_modifiers & kNativeNumLock)
        state |= kKeyNumLock;
    locks_ = state & (kKeyCapsLock | kKeyNumLock);

    stroke->virtual_key = vk;
    stroke->state = state;
    stroke->character = character;
    stroke->time = input.timestamp ? static_cast<std::uint32_t>(input.timestamp) : now;
    return true;
}

}  // namespace tsl
