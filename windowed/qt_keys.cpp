// Key translation from Qt key codes to virtual-key codes.
#include "windowed/qt_keys.h"

#include <QList>

#include "editor/key_codes.h"
#include "windowed/cell_text.h"

namespace tsl {
namespace {

struct KeyCode {
    int qt_key;
    std::uint8_t virtual_key;
};

constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, kVkBackspace}, {Qt::Key_Tab, kVkTab},       {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkEnter},        {Qt::Key_Enter, kVkEnter},   {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},     {Qt::Key_Alt, kVkAlt},       {Qt::Key_Pause, kVkPause},
    {Qt::Key_Escape, kVkEscape},       {Qt::Key_Space, kVkSpace},   {Qt::Key_PageUp, kVkPageUp},
    {Qt::Key_PageDown, kVkPageDown},   {Qt::Key_End, kVkEnd},       {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},           {Qt::Key_Up, kVkUp},         {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},           {Qt::Key_Insert, kVkInsert}, {Qt::Key_Delete, kVkDelete},
    {Qt::Key_Clear, kVkCenter},        {Qt::Key_Semicolon, kVkSemicolon}, {Qt::Key_Colon, kVkSemicolon},
    {Qt::Key_Equal, kVkEquals},        {Qt::Key_Plus, kVkEquals},   {Qt::Key_Comma, kVkComma},
    {Qt::Key_Less, kVkComma},          {Qt::Key_Minus, kVkMinus},   {Qt::Key_Underscore, kVkMinus},
    {Qt::Key_Period, kVkPeriod},       {Qt::Key_Greater, kVkPeriod}, {Qt::Key_Slash, kVkSlash},
    {Qt::Key_Question, kVkSlash},      {Qt::Key_QuoteLeft, kVkBackquote}, {Qt::Key_AsciiTilde, kVkBackquote},
    {Qt::Key_BracketLeft, kVkLeftBracket}, {Qt::Key_BraceLeft, kVkLeftBracket},
    {Qt::Key_Backslash, kVkBackslash}, {Qt::Key_Bar, kVkBackslash}, {Qt::Key_BracketRight, kVkRightBracket},
    {Qt::Key_BraceRight, kVkRightBracket}, {Qt::Key_Apostrophe, kVkQuote}, {Qt::Key_QuoteDbl, kVkQuote},
};

// Keypad keys that differ from their main-keyboard twins.
constexpr KeyCode kPadKeys[] = {
    {Qt::Key_Asterisk, kVkMultiply}, {Qt::Key_Plus, kVkAdd},      {Qt::Key_Minus, kVkSubtract},
    {Qt::Key_Period, kVkDecimal},    {Qt::Key_Slash, kVkDivide}, {Qt::Key_Enter, kVkPadEnter},
};

std::uint8_t Lookup(const KeyCode* table, std::size_t count, int qt_key)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].qt_key == qt_key)
            return table[i].virtual_key;
    return 0;
}

}  // namespace

std::uint8_t ByteForCharacter(char32_t character)
{
    if (character < 0x80)
        return static_cast<std::uint8_t>(character);
    for (unsigned b = 0x80; b < 0x100; ++b)
        if (DisplayCharacter(static_cast<std::uint8_t>(b)) == character && character != U'\uFFFD')
            return static_cast<std::uint8_t>(b);
    return 0;
}

KeyStroke TranslateKey(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text, bool keypad,
                       bool released, bool repeat)
{
    KeyStroke stroke;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        stroke.virtual_key = static_cast<std::uint32_t>('A' + (qt_key - Qt::Key_A));
    else if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        stroke.virtual_key = keypad ? static_cast<std::uint32_t>(kVkPad0 + (qt_key - Qt::Key_0))
                                    : static_cast<std::uint32_t>('0' + (qt_key - Qt::Key_0));
    else if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        stroke.virtual_key = static_cast<std::uint32_t>(kVkF1 + (qt_key - Qt::Key_F1));
    else if (keypad && Lookup(kPadKeys, sizeof kPadKeys / sizeof kPadKeys[0], qt_key))
        stroke.virtual_key = Lookup(kPadKeys, sizeof kPadKeys / sizeof kPadKeys[0], qt_key);
    else
        stroke.virtual_key = Lookup(kKeys, sizeof kKeys / sizeof kKeys[0], qt_key);
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (modifiers & Qt::ShiftModifier)
        stroke.state |= kKeyShift;
    if (modifiers & Qt::GroupSwitchModifier)
        stroke.state |= kKeyAltGr;
    else {
        if (control)
            stroke.state |= kKeyControl;
        if (alt)
            stroke.state |= kKeyAlt;
    }
    if (released)
        stroke.state |= kKeyReleased;
    if (repeat)
        stroke.state |= kKeyRepeat;
    // Only a printable character is typed; Control+letter gives a control
    // character, which the core never inserts.
    if (!released && text.size() > 0) {
        const char32_t c = text.toUcs4().value(0);
        if (c >= 0x20 && c != 0x7F)
            stroke.character = ByteForCharacter(c);
    }
    return stroke;
}

}  // namespace tsl
