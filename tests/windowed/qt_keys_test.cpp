// Qt keys as the core's strokes: the table from Qt keys, places and the
// keypad to virtual keys, the state bits, typed bytes, and what a reader
// keeps between events (repeats, held modifiers, Scroll Lock).
#include "windowed/qt_keys.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

// Fills in a key press. The text is read as UTF-8, so the cases below write characters outside
// ASCII as byte escapes; a scan code of 0 stands for an event that tells no place.
QtKeyInput Press(int key, Qt::KeyboardModifiers modifiers = {}, const char* text = "", std::uint32_t scan = 0,
                 std::uint32_t native = 0)
{
    QtKeyInput input;
    input.key = key;
    input.modifiers = modifiers;
    input.text = QString::fromUtf8(text);
    input.scan_code = scan;
    input.native_modifiers = native;
    // Not zero, so the stroke takes its time from the event: the table test passes 5 as the tick
    // and still expects 1000.
    input.timestamp = 1000;
    return input;
}

// Starts from a press with no text and scan code 0, so the key code alone must lead back to the
// virtual key that the press gave.
QtKeyInput Release(int key, Qt::KeyboardModifiers modifiers = {}, bool auto_repeat = false)
{
    QtKeyInput input = Press(key, modifiers);
    input.released = true;
    // Qt can report a held key as pairs of release and press, both marked as auto-repeat; the
    // sequence test uses this flag to tell such a release from a real one.
    input.auto_repeat = auto_repeat;
    return input;
}

TEST(QtKeysTest, KeysBecomeVirtualKeysStateBitsAndTypedBytes)
{
    constexpr auto kShift = Qt::ShiftModifier;
    constexpr auto kControl = Qt::ControlModifier;
    constexpr auto kAlt = Qt::AltModifier;
    constexpr auto kPad = Qt::KeypadModifier;
    // One event and the whole stroke expected from it. The character is a single Windows-1252
    // byte, and 0 where the key types nothing or its character has no byte: the euro sign gives
    // 0x80, the Cyrillic letter 0. With scan code 10 both "!" and "&" give the virtual key '1',
    // because the place decides there, while the Dvorak row keeps 'O' because a Latin letter wins
    // over its place.
    const struct {
        const char* what;
        QtKeyInput input;
        std::uint32_t vk;
        std::uint32_t state;
        std::uint8_t character;
    } cases[] = {
        {"a", Press(Qt::Key_A, {}, "a", 38), 'A', 0, 'a'},
        {"Shift+1 by its place", Press(Qt::Key_Exclam, kShift, "!", 10), '1', kKeyShift, '!'},
        {"Shift+1 with scan code 0", Press(Qt::Key_Exclam, kShift, "!"), '1', kKeyShift, '!'},
        {"Shift+2 with scan code 0", Press(Qt::Key_At, kShift, "@"), '2', kKeyShift, '@'},
        {"Shift+; with scan code 0", Press(Qt::Key_Colon, kShift, ":"), kVkSemicolon, kKeyShift, ':'},
        {"the AZERTY & key is the 1 key", Press(Qt::Key_Ampersand, {}, "&", 10), '1', 0, '&'},
        {"the German ß key is the - key", Press(Qt::Key_ssharp, {}, "\xc3\x9f", 20), kVkMinus, 0, 0xDF},
        {"Dvorak keeps the letter of the layout", Press(Qt::Key_O, {}, "o", 39), 'O', 0, 'o'},
        {"a Cyrillic letter is the key at its place", Press(0x421, {}, "\xd1\x81", 54), 'C', 0, 0},
        {"Ctrl+A types no control character", Press(Qt::Key_A, kControl, "\x01", 38), 'A', kKeyControl, 0},
        {"Alt+F", Press(Qt::Key_F, kAlt, "f", 41), 'F', kKeyAlt, 'f'},
        {"Ctrl+Alt is AltGr", Press(Qt::Key_E, kControl | kAlt, "\xe2\x82\xac", 26), 'E', kKeyAltGr, 0x80},
        {"AltGr from the native state", Press(Qt::Key_At, {}, "@", 24, kNativeAltGr), 'Q', kKeyAltGr, '@'},
        {"AltGr from the group switch", Press(Qt::Key_At, Qt::GroupSwitchModifier, "@", 24), 'Q', kKeyAltGr, '@'},
        {"Shift+AltGr keeps Shift", Press(Qt::Key_E, kShift | kControl | kAlt, "E", 26), 'E', kKeyShift | kKeyAltGr,
         'E'},
        {"keypad 5", Press(Qt::Key_5, kPad, "5", 84), kVkPad0 + 5, 0, '5'},
        {"keypad 5 without Num Lock", Press(Qt::Key_Clear, kPad, "", 84), kVkCenter, 0, 0},
        {"keypad Home", Press(Qt::Key_Home, kPad, "", 79), kVkHome, 0, 0},
        {"keypad +", Press(Qt::Key_Plus, kPad, "+", 86), kVkAdd, 0, '+'},
        {"main + is the = key", Press(Qt::Key_Plus, kShift, "+", 21), kVkEquals, kKeyShift, '+'},
        {"keypad /", Press(Qt::Key_Slash, kPad, "/", 106), kVkDivide, 0, '/'},
        {"keypad Enter", Press(Qt::Key_Enter, kPad, "\r", 104), kVkEnter, 0, 0},
        {"Shift+Tab", Press(Qt::Key_Backtab, kShift, "", 23), kVkTab, kKeyShift, 0},
        {"F5", Press(Qt::Key_F5, {}, "", 71), kVkF5, 0, 0},
        {"F24", Press(Qt::Key_F24), kVkF24, 0, 0},
        {"Escape types nothing", Press(Qt::Key_Escape, {}, "\x1b", 9), kVkEscape, 0, 0},
        {"Delete types nothing", Press(Qt::Key_Delete, {}, "\x7f", 119), kVkDelete, 0, 0},
        {"a key without a code types its byte", Press(Qt::Key_Eacute, {}, "\xc3\xa9"), kVkPacket, 0, 0xE9},
        {"Windows-1252 beyond Latin-1", Press(0x152, {}, "\xc5\x92"), kVkPacket, 0, 0x8C},
        {"Caps and Num Lock", Press(Qt::Key_A, kShift, "A", 38, kNativeCapsLock | kNativeNumLock), 'A',
         kKeyShift | kKeyCapsLock | kKeyNumLock, 'A'},
        {"a release types nothing", Release(Qt::Key_A), 'A', kKeyReleased, 0},
        {"the menu key", Press(Qt::Key_Menu), kVkApplications, 0, 0},
    };
    for (const auto& c : cases) {
        // A new reader for each row, because a reader remembers held keys. The rows press A and
        // the 1 key more than once without a release, and a shared reader could add kKeyRepeat to
        // the expected state.
        KeyReader reader;
        KeyStroke stroke;
        // Stops at the first event that gives no stroke, since the fields compared next would then
        // mean nothing.
        ASSERT_TRUE(reader.Translate(c.input, 5, &stroke)) << c.what;
        EXPECT_EQ(stroke.virtual_key, c.vk) << c.what;
        EXPECT_EQ(stroke.state, c.state) << c.what;
        EXPECT_EQ(stroke.character, c.character) << c.what;
        EXPECT_EQ(stroke.time, 1000u) << c.what;
    }
}

// Translate returns false when neither the key nor its text leads to a stroke. The third input has
// the euro sign's code as its key, and that character does have a byte, but its text is U+2028,
// which has none: the text decides.
TEST(QtKeysTest, KeysWithoutCodeOrTextGiveNothingAndATimeOfZeroIsTheTick)
{
    KeyReader reader;
    KeyStroke stroke;
    EXPECT_FALSE(reader.Translate(Press(Qt::Key_unknown), 5, &stroke));
    EXPECT_FALSE(reader.Translate(Press(Qt::Key_VolumeUp), 5, &stroke));
    EXPECT_FALSE(reader.Translate(Press(0x20AC, {}, "\xe2\x80\xa8"), 5, &stroke)) << "a character no byte shows";
    QtKeyInput untimed = Press(Qt::Key_B, {}, "b");
    // Zero counts as no time given, so the stroke takes the tick from the second argument, here
    // 77.
    untimed.timestamp = 0;
    ASSERT_TRUE(reader.Translate(untimed, 77, &stroke));
    EXPECT_EQ(stroke.time, 77u);
}

TEST(QtKeysTest, RepeatsHeldModifiersAndScrollLockFollowTheSequence)
{
    // Takes the input by value and returns the marked copy, so Press can be wrapped in place
    // inside the table.
    auto repeated = [](QtKeyInput input) {
        input.auto_repeat = true;
        return input;
    };
    // One event in a row of events. A step that is not delivered has 0 as its state only to fill
    // the field; the loop doesn't compare it.
    struct Step {
        const char* what;
        QtKeyInput input;
        bool delivered;
        std::uint32_t state;  // when delivered
    };
    // The order matters, as each step relies on what the earlier ones left in the reader. The
    // auto-repeat release is swallowed and A stays held, so the next two presses carry kKeyRepeat,
    // even the one not marked as a repeat; only the real release makes the following press a first
    // one. A held Shift gives no further strokes at all. Scroll Lock changes on a first press
    // only: on, unchanged by repeat and release, then off.
    const Step steps[] = {
        {"a", Press(Qt::Key_A, {}, "a", 38), true, 0},
        {"auto-repeat release", Release(Qt::Key_A, {}, true), false, 0},
        {"auto-repeat press", repeated(Press(Qt::Key_A, {}, "a", 38)), true, kKeyRepeat},
        {"a second press without a release", Press(Qt::Key_A, {}, "a", 38), true, kKeyRepeat},
        {"the release", Release(Qt::Key_A), true, kKeyReleased},
        {"a again", Press(Qt::Key_A, {}, "a", 38), true, 0},
        {"Shift", Press(Qt::Key_Shift, Qt::ShiftModifier), true, kKeyShift},
        {"Shift held", repeated(Press(Qt::Key_Shift, Qt::ShiftModifier)), false, 0},
        {"Shift pressed again unreleased", Press(Qt::Key_Shift, Qt::ShiftModifier), false, 0},
        {"Shift released", Release(Qt::Key_Shift), true, kKeyReleased},
        {"Scroll Lock turns on", Press(Qt::Key_ScrollLock), true, kKeyScrollLock},
        {"held, it stays on", repeated(Press(Qt::Key_ScrollLock)), true, kKeyScrollLock | kKeyRepeat},
        {"released, it stays on", Release(Qt::Key_ScrollLock), true, kKeyScrollLock | kKeyReleased},
        {"other keys carry it", Press(Qt::Key_Down), true, kKeyScrollLock},
        {"pressed again it goes", Press(Qt::Key_ScrollLock), true, 0},
    };
    // One reader for the whole sequence, and ASSERT in the loop: after one wrong answer the later
    // steps would fail for the same reason.
    KeyReader reader;
    for (const Step& step : steps) {
        KeyStroke stroke;
        ASSERT_EQ(reader.Translate(step.input, 0, &stroke), step.delivered) << step.what;
        if (step.delivered) {
            EXPECT_EQ(stroke.state, step.state) << step.what;
        }
    }
    // The last step switched Scroll Lock off, and none of the steps had a native lock bit, so no
    // lock may be left over.
    EXPECT_FALSE(reader.ScrollLock());
    EXPECT_EQ(reader.LockBits(), 0u);
    KeyStroke locked;
    // The Caps Lock bit comes with the event's native state and stays readable after the call.
    ASSERT_TRUE(reader.Translate(Press(Qt::Key_B, {}, "B", 56, kNativeCapsLock), 0, &locked));
    EXPECT_EQ(reader.LockBits(), kKeyCapsLock) << "for the pointer events that follow";

    // Focus gone: a key released elsewhere is not held any more.
    KeyStroke stroke;
    // The first press leaves Control held. Without the Reset the second one would be dropped, as
    // the repeated Shift was above, and Translate would return false.
    ASSERT_TRUE(reader.Translate(Press(Qt::Key_Control, Qt::ControlModifier), 0, &stroke));
    reader.Reset();
    ASSERT_TRUE(reader.Translate(Press(Qt::Key_Control, Qt::ControlModifier), 0, &stroke));
    EXPECT_EQ(stroke.state, kKeyControl);
}

TEST(QtKeysTest, TypedCharactersAreTheBytesTheWindowShowsThem)
{
    // A byte of 0 means that no byte shows the character. The rows take in the range where
    // Windows-1252 differs from Latin-1 (U+20AC is 0x80), the end of the shared range (U+00FF is
    // 0xFF) and a character beyond 16 bits.
    const struct {
        char32_t character;
        std::uint8_t byte;
    } cases[] = {
        {U'a', 'a'}, {U'\u20AC', 0x80}, {U'\u0152', 0x8C}, {U'\u00E9', 0xE9}, {U'\u00FF', 0xFF},
        {U'\u0441', 0}, {U'\uFFFD', 0}, {U'\U0001F600', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteForCharacter(c.character), c.byte) << static_cast<std::uint32_t>(c.character);
}

}  // namespace
}  // namespace tsl
