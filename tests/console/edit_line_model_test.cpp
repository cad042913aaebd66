// The edit line's model: keys against text, cursor, anchor and the sticky
// flag; the 299-character limit; clipboard keys; the number field.
#include "console/edit_line_model.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_driver.h"
#include "editor/clipboard_kinds.h"
#include "foundation/clipboard.h"
#include "foundation/text_encoding.h"
#include "tests/support/private_clipboard.h"

namespace tsl {
namespace {

// One key applied to a given state, and the state wanted afterwards. Cursor and anchor are byte
// offsets; the selection lies between them, in either order, and equal values mean no selection.
struct KeyCase {
    const char* name;
    const char* text;
    std::size_t cursor, anchor;
    bool sticky;
    std::uint8_t key;
    std::uint16_t flags;
    std::uint8_t character;
    const char* want_text;
    std::size_t want_cursor, want_anchor;
    // Tells whether the line took the key, not whether anything changed: Left at the start is used
    // without effect, while Tab is left to the caller.
    bool want_used;
};

constexpr std::uint16_t S = kKeyShift;
constexpr std::uint16_t C = kKeyControl;

// Moving with Shift or the sticky flag leaves the anchor behind: Left from 3,3 gives cursor 2,
// anchor 3. Without them a selection collapses to the end that the key points at, so cursor 4,
// anchor 1 becomes 1,1 on Left. Ctrl+A puts the cursor at 0 and the anchor at the end, the same
// state that SetText leaves.
const KeyCase kKeyCases[] = {
    {"left collapses a selection to its left end", "hello", 4, 1, false, kVkLeft, 0, 0, "hello", 1, 1, true},
    {"right collapses to the right end", "hello", 1, 4, false, kVkRight, 0, 0, "hello", 4, 4, true},
    {"shift+left extends", "hello", 3, 3, false, kVkLeft, S, 0, "hello", 2, 3, true},
    {"sticky left extends without shift", "hello", 3, 3, true, kVkLeft, 0, 0, "hello", 2, 3, true},
    {"left stops at the start", "hello", 0, 0, false, kVkLeft, 0, 0, "hello", 0, 0, true},
    {"right stops at the end", "hello", 5, 5, false, kVkRight, 0, 0, "hello", 5, 5, true},
    {"home", "hello", 3, 3, false, kVkHome, 0, 0, "hello", 0, 0, true},
    {"shift+end selects to the end", "hello", 1, 1, false, kVkEnd, S, 0, "hello", 5, 1, true},
    {"backspace deletes before the cursor", "hello", 2, 2, false, kVkBackspace, 0, 0, "hllo", 1, 1, true},
    {"backspace at the start does nothing", "hello", 0, 0, false, kVkBackspace, 0, 0, "hello", 0, 0, true},
    {"backspace deletes the selection", "hello", 1, 4, false, kVkBackspace, 0, 0, "ho", 1, 1, true},
    {"delete at the cursor", "hello", 0, 0, false, kVkDelete, 0, 0, "ello", 0, 0, true},
    {"delete at the end does nothing", "hello", 5, 5, false, kVkDelete, 0, 0, "hello", 5, 5, true},
    {"typing replaces the selection", "hello", 0, 5, false, 'X', S, 'X', "X", 1, 1, true},
    {"typing inserts at the cursor", "hello", 2, 2, false, 'Z', 0, 'z', "hezllo", 3, 3, true},
    {"ctrl+a selects all", "hello", 2, 2, false, 'A', C, 0, "hello", 0, 5, true},
    {"ctrl+t toggles sticky and collapses", "hello", 1, 4, false, 'T', C, 0, "hello", 1, 1, true},
    {"tab is not the edit line's", "hello", 1, 1, false, kVkTab, 0, 0, "hello", 1, 1, false},
    {"enter is not the edit line's", "hello", 1, 1, false, kVkEnter, 0, 0, "hello", 1, 1, false},
    {"key-ups change nothing", "hello", 1, 1, false, 'Q', kKeyReleased, 0, "hello", 1, 1, false},
    {"a character with control is not typed", "hello", 1, 1, false, 'Q', C, 0, "hello", 1, 1, false},
};

TEST(EditLineModelTest, KeysChangeTextCursorAndAnchor)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        EditLineModel model(false, kClipStream);
        model.SetText(c.text);
        // Has to follow SetText, which selects the whole text and would overwrite this state.
        model.SetState(c.cursor, c.anchor, c.sticky);
        EditKeyResult result = model.Key(KeyStroke{c.key, c.flags, c.character});
        EXPECT_STREQ(model.Text(), c.want_text);
        EXPECT_EQ(model.Cursor(), c.want_cursor);
        EXPECT_EQ(model.Anchor(), c.want_anchor);
        EXPECT_EQ(result.used, c.want_used);
        // The expected flag comes from comparing the texts, so a key that is used without effect,
        // such as Backspace at the start, must report no change.
        EXPECT_EQ(result.text_changed, std::string(c.text) != c.want_text);
    }
}

TEST(EditLineModelTest, SetTextKeeps299CharactersAllSelectedAndStopsAtALineEnd)
{
    EditLineModel model(false, kClipStream);
    std::string long_text(400, 'x');
    model.SetText(long_text.c_str());
    EXPECT_EQ(model.Length(), kEditLineCapacity);
    EXPECT_EQ(model.Cursor(), 0u);
    EXPECT_EQ(model.Anchor(), kEditLineCapacity);
    EXPECT_TRUE(model.IsAllSelected());
    model.SetText("one\rtwo");
    EXPECT_STREQ(model.Text(), "one");
}

// A file name field takes a path up to the system's limit, and no more.
TEST(EditLineModelTest, ALineForAPathTakesUpToTheSystemsLimit)
{
    EditLineModel model(false, kClipStream);
    // Raised before the text is set; under the default capacity SetText would cut the path.
    model.SetCapacity(kLongestEditLine);
    // The slash and kLongestEditLine - 2 letters leave room for exactly one more character: the x
    // below fits and the y is refused.
    std::string path = "/" + std::string(kLongestEditLine - 2, 'p');
    model.SetText(path.c_str());
    EXPECT_EQ(std::string(model.Text()), path);
    // Drops the selection made by SetText; otherwise the typed x would replace the whole path.
    model.SetState(model.Length(), model.Length(), false);
    EXPECT_TRUE(model.Key(KeyStroke{'X', 0, 'x'}).text_changed);
    EXPECT_EQ(model.Length(), kLongestEditLine);
    EXPECT_FALSE(model.Key(KeyStroke{'Y', 0, 'y'}).text_changed);
    // A smaller capacity cuts what is there.
    model.SetCapacity(10);
    EXPECT_EQ(model.Length(), 10u);
    // The cursor stood at the old end and has to be pulled back into the shortened text.
    EXPECT_LE(model.Cursor(), 10u);
}

TEST(EditLineModelTest, AFullLineRefusesAnInsertionWithoutLosingItsLastCharacter)
{
    EditLineModel model(false, kClipStream);
    // The text fills the line and ends in a z, so an insertion that pushed out the last character
    // would show.
    std::string text(kEditLineCapacity - 1, 'a');
    text += 'z';
    model.SetText(text.c_str());
    model.SetState(0, 0, false);
    EditKeyResult result = model.Key(KeyStroke{'B', 0, 'b'});
    EXPECT_FALSE(result.text_changed);
    EXPECT_EQ(std::string(model.Text()), text);
    // With a selection there is room again.
    model.SetState(0, 1, false);
    // The selected first a makes way for the b, so the length is again the full capacity and the z
    // keeps its place.
    result = model.Key(KeyStroke{'B', 0, 'b'});
    EXPECT_TRUE(result.text_changed);
    EXPECT_EQ(model.Text()[0], 'b');
    EXPECT_EQ(model.Text()[kEditLineCapacity - 1], 'z');
}

// A code point typed in a field goes in as its UTF-8; with a UTF-8 front
// end the cursor and the erasing keys step over whole characters, with an
// 8-bit one over bytes.
TEST(EditLineModelTest, TypedCharactersAreWholeUnits)
{
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf8" : "8bit");
        // This setting outlives the model and the test, which is why it is put back to false after
        // the loop.
        SetFrontEndUsesUtf8(utf8);
        EditLineModel model(false, kClipStream);
        // U+00E9 is stored as the two bytes C3 A9 in both modes; the modes differ in how the keys
        // step over them. Backspace then removes both bytes, or just A9 with an 8-bit front end.
        EXPECT_TRUE(model.Key(KeyStroke{kVkPacket, kKeyUnicode, 0xE9}).text_changed);
        EXPECT_EQ(std::string(model.Text()), "\xC3\xA9");
        EXPECT_EQ(model.Cursor(), 2u);
        model.Key(KeyStroke{kVkBackspace, 0, 0});
        EXPECT_EQ(std::string(model.Text()), utf8 ? "" : "\xC3");

        // The bytes are a at 0, a three-byte character at 1 to 3, e at 4 and a combining accent at
        // 5 and 6. The literal is split because the e would otherwise be read as part of the hex
        // escape.
        model.SetText("a\xE4\xB8\xAD" "e\xCC\x81");
        model.SetState(0, 0, false);
        model.Key(KeyStroke{kVkRight, 0, 0});
        model.Key(KeyStroke{kVkRight, 0, 0});
        // Two steps right go 0, 1, 4 over characters and 0, 1, 2 over bytes.
        EXPECT_EQ(model.Cursor(), utf8 ? 4u : 2u);
        model.Key(KeyStroke{kVkDelete, 0, 0});
        // In UTF-8 mode Delete takes the e together with its accent; in 8-bit mode it takes the
        // single byte B8 at offset 2.
        EXPECT_EQ(std::string(model.Text()), utf8 ? "a\xE4\xB8\xAD" : "a\xE4\xAD" "e\xCC\x81");
        model.Key(KeyStroke{kVkLeft, 0, 0});
        EXPECT_EQ(model.Cursor(), utf8 ? 1u : 1u);

        // 298 bytes and a two-byte character: refused whole.
        model.SetText(std::string(kEditLineCapacity - 1, 'a').c_str());
        model.SetState(kEditLineCapacity - 1, kEditLineCapacity - 1, false);
        // 298 + 2 is 300, one more than fits, and storing the first byte alone would leave a
        // broken character.
        EXPECT_FALSE(model.Key(KeyStroke{kVkPacket, kKeyUnicode, 0xE9}).text_changed);
        EXPECT_EQ(std::string(model.Text()), std::string(kEditLineCapacity - 1, 'a'));
        // A C1 code point is not typed, nor a code point as a hot letter.
        EXPECT_FALSE(model.Key(KeyStroke{kVkPacket, kKeyUnicode, 0x85}).text_changed);

        // A click lands on the character shown in its column.
        model.SetText("\xE4\xB8\xAD\xE4\xB8\xAD" "abc");
        model.SetState(0, 0, false);
        model.Click(3, false);
        // Both wide characters take two columns in UTF-8 mode, so column 3 is the right half of
        // the second one, which starts at byte 3. In 8-bit mode column 3 is byte 3 as well.
        EXPECT_EQ(model.Cursor(), utf8 ? 3u : 3u);
        model.Click(4, false);
        // Column 4 is the a after the two wide characters, at byte 6, or plain byte 4 in 8-bit
        // mode.
        EXPECT_EQ(model.Cursor(), utf8 ? 6u : 4u);
        // A narrow field scrolls to a character's start.
        model.SetState(9, 9, false);
        model.KeepCursorInView(5);
        // The cursor needs a column of its own after the text. In bytes that gives 9 - 5 + 1 = 5.
        // In UTF-8 mode a start at byte 3 would need 2 + 3 + 1 = 6 columns, so the view moves on
        // to byte 6.
        EXPECT_EQ(model.Scroll(), utf8 ? 6u : 5u);
    }
    SetFrontEndUsesUtf8(false);
}

TEST(EditLineModelTest, PasteTurnsTabsIntoSpacesAndStopsAtTheLineFeed)
{
    test::PrivateClipboard clipboard;
    const char pasted[] = "ab\tc\nd";
    Ref<ClipboardRecord> record = CreateClipboardForWriting(6, kClipStream, 0);
    ASSERT_TRUE(record && record->Write(0, pasted, 6) && record->Commit());
    // The test lets go of its record before the model reads the clipboard.
    record = nullptr;
    EditLineModel model(false, kClipStream);
    EditKeyResult result = model.Key(KeyStroke{'V', C, 0});
    EXPECT_TRUE(result.text_changed);
    // The tab becomes one space, and the line feed ends the paste, so the d is dropped.
    EXPECT_STREQ(model.Text(), "ab c");
    EXPECT_EQ(model.Cursor(), 4u);

    // Pasted text is cut to the room left.
    std::string full(kEditLineCapacity - 2, 'x');
    model.SetText(full.c_str());
    // Without this the text would still be selected, and the paste would replace it instead of
    // meeting a nearly full line.
    model.SetState(0, 0, false);
    model.Paste("12345", 5);
    // With 297 of 299 bytes taken, two of the five go in. A paste is shortened to fit, whereas a
    // typed character that does not fit is refused.
    EXPECT_EQ(model.Length(), kEditLineCapacity);
    EXPECT_EQ(std::string(model.Text(), 3), "12x");
}

TEST(EditLineModelTest, CopyAndCutWithoutASelectionLeaveTheClipboardAlone)
{
    test::PrivateClipboard clipboard;
    Ref<ClipboardRecord> record = CreateClipboardForWriting(4, kClipStream, 0);
    ASSERT_TRUE(record && record->Write(0, "keep", 4) && record->Commit());
    record = nullptr;
    EditLineModel model(false, kClipStream);
    model.SetText("hello");
    model.SetState(2, 2, false);
    model.Key(KeyStroke{'C', C, 0});
    model.Key(KeyStroke{'X', C, 0});
    EXPECT_STREQ(model.Text(), "hello");
    record = OpenClipboardForReading();
    ASSERT_TRUE(record);
    // Zeroed, so the four bytes read below are followed by a terminator.
    char text[8] = {};
    record->Read(0, text, 4);
    EXPECT_STREQ(text, "keep");
    record = nullptr;

    // Offsets 1 to 3 of "hello" select "el", with the cursor at the left end.
    model.SetState(1, 3, false);
    model.Key(KeyStroke{'X', C, 0});
    EXPECT_STREQ(model.Text(), "hlo");
    record = OpenClipboardForReading();
    ASSERT_TRUE(record);
    record->Read(0, text, 2);
    // The buffer still holds "keep" from the first read; without this terminator it would read
    // "elep".
    text[2] = 0;
    EXPECT_STREQ(text, "el");
}

TEST(EditLineModelTest, NumberFieldTakesDigitsAndSaturates)
{
    EditLineModel model(true, kClipStream);
    model.SetText("12");
    model.SetState(2, 2, false);
    // A letter is not accepted in the number field, so the 3 typed next follows the 12 directly.
    model.Key(KeyStroke{'A', 0, 'a'});
    model.Key(KeyStroke{'3', 0, '3'});
    EXPECT_STREQ(model.Text(), "123");
    EXPECT_EQ(model.Number(), 123u);
    model.SetText("99999999999999999999999");
    // The value is beyond 64 bits and stays at the maximum instead of wrapping; Normalise then
    // rewrites the text as that number.
    EXPECT_EQ(model.Number(), UINT64_MAX);
    model.Normalise();
    EXPECT_STREQ(model.Text(), "18446744073709551615");
    // The 0x prefix is read as hexadecimal, and Normalise writes the value back in decimal.
    model.SetText("0x10");
    model.Normalise();
    EXPECT_STREQ(model.Text(), "16");
}

TEST(EditLineModelTest, ScrollKeepsTheCursorInAField)
{
    EditLineModel model(false, kClipStream);
    model.SetText("abcdefghij");
    model.SetState(10, 10, false);
    model.KeepCursorInView(4);
    // The cursor after the last letter needs a column too: 10 - 4 + 1 = 7, which shows "hij" and
    // the cursor.
    EXPECT_EQ(model.Scroll(), 7u);
    model.Key(KeyStroke{kVkHome, 0, 0});
    model.KeepCursorInView(4);
    EXPECT_EQ(model.Scroll(), 0u);
    model.Click(2, false);
    EXPECT_EQ(model.Cursor(), 2u);
    // A column far past the text is cut to its end, and the true argument keeps the anchor at 2,
    // so the click extends the selection.
    model.Click(50, true);
    EXPECT_EQ(model.Cursor(), 10u);
    EXPECT_EQ(model.Anchor(), 2u);
}

}  // namespace
}  // namespace tsl
