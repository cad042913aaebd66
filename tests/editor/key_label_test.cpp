// Key names and menu labels made from the key map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/command_table.h"
#include "editor/key_codes.h"
#include "editor/key_label.h"

namespace tsl {
namespace {

// The modifiers come in a fixed order, Ctrl, Ctrl, Alt, Shft, Dbl, Sel, whatever order the bits
// are given in. Repeated presses are written by repeating the key after a comma, without the
// modifiers: "Sel+End,End,End". Codes without a name, such as 0, 300 or the one after F12, become
// "?".
TEST(KeyLabel, KeyNames)
{
    struct Row {
        std::uint32_t key;
        std::uint32_t state;
        const char* name;
    };
    const Row rows[] = {
        {'A', 0, "A"},
        {'Z', kKeyShift, "Shft+Z"},
        {'0', 0, "0"},
        {kVkF1, 0, "F1"},
        {kVkF1 + 8, 0, "F9"},
        {kVkF10, 0, "F10"},
        {kVkF12, 0, "F12"},
        {kVkF1 + 12, 0, "?"},
        {kVkPad0, 0, "Pad0"},
        {kVkPad0 + 9, 0, "Pad9"},
        {kVkCenter, 0, "Center(Pad5)"},
        {kVkSpace, 0, "Spc"},
        {kVkPageUp, kKeyControl, "Ctrl+PageUp"},
        {kVkPadEnter, 0, "PadEnter"},
        {kVkQuote, 0, "\""},
        {kVkBackslash, kKeyControl, "Ctrl+\\"},
        {kVkBackquote, kKeyAlt, "Alt+`"},
        {kVkHome, kKeyRepeat, "Home,Home"},
        {kVkHome, kKeyRepeat | kKeyThirdPress, "Home,Home,Home"},
        // A three-press pattern names three presses even without the
        // second-press bit.
        {kVkEnd, kKeySelecting | kKeyThirdPress, "Sel+End,End,End"},
        {'J', kKeyControlTwice | kKeyControl | kKeyAlt, "Ctrl+Ctrl+Alt+J"},
        {kVkLeft, kKeyShift | kKeyControl | kKeyAlt | kKeyColumnToggle | kKeySelecting, "Ctrl+Alt+Shft+Dbl+Sel+Left"},
        {0, 0, "?"},
        {300, 0, "?"},
    };
    for (const Row& row : rows) {
        // The buffer has to hold a terminated string beforehand, since the name is appended to
        // what is there.
        char buffer[60] = "";
        AppendKeyName(row.key, row.state, buffer, sizeof buffer);
        EXPECT_EQ(buffer, std::string("\t") + row.name) << row.name;
    }
}

// The separator depends on the text so far: without a tab the name is preceded by one, otherwise
// by "|". "Go" thus becomes "Go\tCtrl+G" and then "Go\tCtrl+G|F1", the form MenuHintFromLabel
// takes apart.
TEST(KeyLabel, SeparatorIsATabOnceAndABarAfter)
{
    char buffer[40] = "Go";
    AppendKeyName('G', kKeyControl, buffer, sizeof buffer);
    AppendKeyName(kVkF1, 0, buffer, sizeof buffer);
    AppendKeyName(kVkHome, kKeyRepeat, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Go\tCtrl+G|F1|Home,Home");
}

TEST(KeyLabel, NamesAreCutToTheBuffer)
{
    char buffer[8];
    // The bytes after the first are not zero, so the cut string ends properly only if
    // AppendKeyName writes the null itself. Eight bytes leave room for the tab and the six
    // characters "Ctrl+H".
    std::memset(buffer, 'x', sizeof buffer);
    buffer[0] = '\0';
    AppendKeyName(kVkHome, kKeyControl | kKeyRepeat | kKeyThirdPress, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "\tCtrl+H");
    AppendKeyName('A', 0, buffer, 0);  // no room at all: nothing written
    EXPECT_STREQ(buffer, "\tCtrl+H");
}

// A key is listed if pressing it would really run the command. With the second set on, Ctrl+PageUp
// runs MoveTopHome, so MoveTop loses that key. Without all_keys the hidden keys are left out too,
// unless no shown key remains; then the first one in force is used, as for StickyShift.
TEST(KeyLabel, LabelsFromTheKeyMap)
{
    // A null label stands for the command's own name, and a null command gives the label without
    // keys.
    struct Row {
        const char* what;
        const char* label;
        const char* command;
        bool all_keys;
        bool brief;
        const char* expected;
    };
    const Row rows[] = {
        {"F1 is in force but not shown", nullptr, "QueryMainMenu", false, false, "QueryMainMenu\tCtrl+]"},
        {"all keys, in key code order", nullptr, "QueryMainMenu", true, false, "QueryMainMenu\tF1|Ctrl+]"},
        {"all keys with the second set", nullptr, "QueryMainMenu", true, true, "QueryMainMenu\tAlt+H|F1|Ctrl+]"},
        {"shown keys with the second set", nullptr, "QueryMainMenu", false, true, "QueryMainMenu\tAlt+H|Ctrl+]"},
        {"a given label", "&Undo", "Undo", false, false, "&Undo\tCtrl+Z"},
        {"hidden, set-02 and shadowed keys left out", nullptr, "Undo", false, true, "Undo\tAlt+U|Ctrl+Z"},
        {"all keys of Undo", nullptr, "Undo", true, false, "Undo\tAlt+Backspace|Ctrl+Z"},
        {"second-set keys while it is off", nullptr, "QueryAbout", true, false, "QueryAbout"},
        {"second-set keys while it is on", nullptr, "QueryAbout", false, true, "QueryAbout\tAlt+V"},
        {"every key hidden by an earlier binding", nullptr, "MoveTop", true, true, "MoveTop"},
        {"the same keys in force", nullptr, "MoveTop", true, false, "MoveTop\tCtrl+PageUp|Ctrl+Ctrl+E"},
        {"no shown key: the first in force", nullptr, "StickyShift", false, false, "StickyShift\tCtrl+J"},
        {"one shown key among hidden ones", nullptr, "NextFile", false, false, "NextFile\tAlt+."},
        {"repeat bindings", nullptr, "MoveTopHome", true, true,
         "MoveTopHome\tCtrl+PageUp|Home,Home,Home|Ctrl+Ctrl+W"},
        {"column selection", nullptr, "MoveAltSelectLeft", false, false, "MoveAltSelectLeft\tDbl+Sel+Left"},
        {"a command without keys", "&New", "OpenFile", true, true, "&New"},
        {"no command", "Label", nullptr, true, false, "Label"},
    };
    for (const Row& row : rows) {
        char buffer[100];
        std::memset(buffer, 'x', sizeof buffer);
        const CommandRecord* command = row.command ? FindCommand(row.command) : nullptr;
        // KeyLabel accepts a null command, so a misspelled name would go unnoticed in the "&New"
        // row, which expects no keys anyway.
        if (row.command) {
            ASSERT_NE(command, nullptr) << row.command;
        }
        const char* result = KeyLabel(row.label, command, row.all_keys, row.brief, buffer, sizeof buffer);
        EXPECT_EQ(result, buffer) << row.what;
        EXPECT_STREQ(buffer, row.expected) << row.what;
    }
}

// Sixteen bytes hold the 13 letters of the name, the tab, one letter of "F1" and the null. With a
// size of 0 not even the null may be written, which the single 'x' shows.
TEST(KeyLabel, LabelIsCutToTheBuffer)
{
    char buffer[16];
    const CommandRecord* menu = Command(CommandId::kQueryMainMenu);
    KeyLabel(nullptr, menu, true, false, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "QueryMainMenu\tF");
    char one[1] = {'x'};
    KeyLabel(nullptr, menu, true, false, one, 0);
    EXPECT_EQ(one[0], 'x');
}

// A record that only looks like the table's (same name) has no keys.
TEST(KeyLabel, RecordOutsideTheTableHasNoKeys)
{
    // The copy has the same contents at another address. Its name still makes the label, but its
    // keys are not found, although the table's own record has Ctrl+C.
    CommandRecord copy = *Command(CommandId::kCopy);
    char buffer[40];
    KeyLabel(nullptr, &copy, true, false, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Copy");
}

}  // namespace
}  // namespace tsl
