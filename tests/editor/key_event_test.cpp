// Key handling: sequences of key strokes (key, state bits, character, time)
// and what each stroke queued or showed, with "BriefKeys" off and on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/key_codes.h"
#include "editor/key_event.h"

namespace tsl {
namespace {

// Short names for the state bits keep a stroke on one row. They are or-ed together, so S | Up is a
// key released with the Shift bit still set, and C | A is Control and Alt held at once.
constexpr std::uint32_t S = kKeyShift, C = kKeyControl, A = kKeyAlt, Up = kKeyReleased, Rep = kKeyRepeat;

// Records what the key handling asks of its view; sticky commands set their
// modifiers the way their handlers do.
class FakeHost final : public KeyHost {
public:
    // The host keeps a reference, not a copy. It has to be the same KeyState that the strokes are
    // sent to, and that object has to outlive the host, or sticky commands would change nothing
    // the next stroke can see.
    FakeHost(KeyState& keys, bool brief) : keys_(keys), brief_(brief) {}

    // Called while KeyEvent is still running. The entry is the command's name, followed by the
    // argument in quotes when there is one, so typing an a is logged as Insert 'a' and Ctrl+C as
    // plain Copy.
    void QueueKeyCommand(const CommandRecord* command, const char* argument) override
    {
        // A failed ASSERT returns from this function, so the name below is read only from a
        // pointer known to be a command record.
        ASSERT_TRUE(IsCommandRecord(command));
        std::string entry = command->name;
        if (argument)
            entry += std::string(" '") + argument + "'";
        Log(entry);
        // Runs for ordinary commands too, for which StickyModifiersOf gives 0, as for kInsert. The
        // modifiers are added before KeyEvent returns, so the stroke that queued StickyControl
        // must not clear them on its way out. Otherwise Ctrl+K then D would type 'd' instead of
        // running MovePageDown.
        keys_.AddSticky(StickyModifiersOf(CommandIdOf(command)));
    }
    bool BriefKeys() override { return brief_; }
    bool IsIdle() override { return idle; }
    bool HasSelection() override { return selection; }
    bool IsStickySelectionPending() override { return sticky_selection; }
    bool IsOverwriting() override { return overwrite; }
    bool IsMenuBarShown() override { return menu_bar; }
    void SetStatusText(const char* text) override { Log(std::string("status: ") + text); }

    // What the stroke in progress did, entries joined by "; ".
    std::string TakeLog() { return std::exchange(log_, std::string()); }

    // These five answers can be changed between strokes without a new host. RunSequences
    // overwrites all of them from the sequence before the first stroke.
    bool idle = true;
    bool selection = false;
    bool sticky_selection = false;
    bool overwrite = false;
    bool menu_bar = false;

private:
    // Entries keep the order of the calls. A hint followed by a command therefore reads "status:
    // ...; Unselect", and a row that expects this text also checks that the hint came first.
    void Log(const std::string& entry) { log_ += (log_.empty() ? "" : "; ") + entry; }

    KeyState& keys_;
    bool brief_;
    std::string log_;
};

// The rows fill these fields by position: key, state, character, time, expected.
struct Stroke {
    std::uint32_t key;
    std::uint32_t state;
    // Wide enough for a whole code point, such as 0x1F600 in a row with kKeyUnicode. Without that
    // flag the rows expect only values that fit a byte to be typed.
    std::uint32_t character;
    // A tick count in milliseconds. It is unsigned and may wrap to zero between two strokes of one
    // sequence.
    std::uint32_t time;
    std::string expected;  // what the stroke queued or showed; "" for nothing
};

// One scenario, run from a fresh key state. The flags after the strokes are set by position, so a
// row that needs the last one must spell out those before it: "false, false, true, false, true"
// keeps idle on and sets sticky_selection.
struct Sequence {
    const char* what;
    bool brief;
    std::vector<Stroke> strokes;
    bool selection = false;
    bool menu_bar = false;
    bool idle = true;
    bool overwrite = false;
    bool sticky_selection = false;
};

// Carries the "status: " prefix that SetStatusText adds to the log. It is a plain pointer, so rows
// that append to it need a std::string on the other side of the plus sign.
constexpr const char* kHint = "status: Press F1 or Ctrl+] to display menu.";

// Strokes of one sequence share their state, which is what repeat counts, sticky modifiers and
// double taps depend on. Sequences share nothing, so their order in a table does not matter.
void RunSequences(const std::vector<Sequence>& sequences)
{
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.what);
        // Declared before the host, which refers to it, and so destroyed after it.
        KeyState keys;
        FakeHost host(keys, seq.brief);
        host.selection = seq.selection;
        host.menu_bar = seq.menu_bar;
        host.idle = seq.idle;
        host.overwrite = seq.overwrite;
        host.sticky_selection = seq.sticky_selection;
        int n = 0;
        for (const Stroke& s : seq.strokes) {
            ++n;
            bool consumed = keys.KeyEvent(host, KeyStroke{s.key, s.state, s.character, s.time});
            // Emptying the log after each stroke ties every entry to the stroke that caused it. A
            // command queued one stroke late would fail both rows.
            std::string got = host.TakeLog();
            // EXPECT lets the remaining strokes run after a mismatch. The number in the message
            // counts from 1 within the sequence, and the trace above names the sequence.
            EXPECT_EQ(got, s.expected) << "stroke " << n;
            // Consumed exactly when a command went to the queue.
            bool queued = !got.empty() && got.rfind("status: ", 0) != 0;
            // A log that starts with a hint may still hold a command behind it. Esc while idle
            // logs the hint and then Unselect, and the separator between the two shows that a
            // command was queued. The hint texts themselves contain no "; ".
            if (got.find("; ") != std::string::npos)
                queued = true;
            // A stroke that only changes state, such as a Shift press or a sticky Control used on
            // an unbound key, has an empty log and must be reported as not consumed.
            EXPECT_EQ(consumed, queued) << "stroke " << n;
        }
    }
}

// With BriefKeys, pressing Home again goes further: line, page, then the top of the text, where a
// fourth press stays. Releasing the key does not break the run, but pressing another key or a
// modifier does. In the Shift row, End pressed after Shift starts at MoveSelectEnd, not at the
// page end.
TEST(KeyEvent, RepeatedKeys)
{
    // The last two rows set bits in the incoming state that KeyEvent must ignore. If
    // kKeyThirdPress were taken over, the very first Home would run MoveTopHome, and kKeySelecting
    // would turn MoveDown into a selecting move.
    RunSequences({
        {"Home three and four times with BriefKeys",
         true,
         {{kVkHome, 0, 0, 0, "MoveHome"},
          {kVkHome, Up, 0, 10, ""},
          {kVkHome, 0, 0, 20, "MovePageHome"},
          {kVkHome, Up, 0, 30, ""},
          {kVkHome, 0, 0, 40, "MoveTopHome"},
          {kVkHome, Up, 0, 50, ""},
          {kVkHome, 0, 0, 60, "MoveTopHome"}}},
        {"Home three times without BriefKeys",
         false,
         {{kVkHome, 0, 0, 0, "MoveHome"}, {kVkHome, 0, 0, 20, "MoveHome"}, {kVkHome, 0, 0, 40, "MoveHome"}}},
        {"another key in between starts the count again",
         true,
         {{kVkHome, 0, 0, 0, "MoveHome"},
          {kVkHome, 0, 0, 10, "MovePageHome"},
          {kVkLeft, 0, 0, 20, "MoveLeft"},
          {kVkHome, 0, 0, 30, "MoveHome"},
          {kVkHome, 0, 0, 40, "MovePageHome"}}},
        {"a modifier pressed in between starts the count again",
         true,
         {{kVkEnd, 0, 0, 0, "MoveEnd"}, {kVkShift, S, 0, 10, ""}, {kVkEnd, S, 0, 20, "MoveSelectEnd"},
          {kVkEnd, S, 0, 30, "MoveSelectPageEnd"}}},
        {"the front end's auto-repeat bit is not a second press",
         true,
         {{kVkHome, Rep, 0, 0, "MoveHome"}, {kVkHome, Rep, 0, 30, "MovePageHome"}}},
        {"bits only the core sets are not taken from the front end",
         true,
         {{kVkHome, kKeyThirdPress | Rep | kKeyColumnToggle, 0, 0, "MoveHome"},
          {kVkDown, kKeySelecting, 0, 10, "MoveDown"},
          {'W', C | kKeyControlTwice, 0, 20, "MoveHome"}}},
    });
}

// A sticky modifier acts on the next key that is not itself a modifier and is then gone. After
// Ctrl+K the first D runs MovePageDown and the second types 'd'. It is spent even when the
// combination has no binding, as with P, whose character is dropped once.
TEST(KeyEvent, BriefKeysAndStickyModifiers)
{
    // Control that is both sticky and held counts as Control twice. Without BriefKeys this tells
    // Ctrl+K Ctrl+D (MoveBottom) from Ctrl+K D (MovePageDown), while with BriefKeys both run
    // ScrollPageDown. Pressing Shift cancels a sticky Shift, but pressing Control or Alt leaves a
    // sticky Alt in place.
    RunSequences({
        {"Ctrl+C without BriefKeys", false, {{'C', C, 0, 0, "Copy"}}},
        {"Ctrl+C with BriefKeys", true, {{'C', C, 0, 0, "ScrollCursorCenter"}}},
        {"Ctrl+K then Ctrl+D: Control twice",
         false,
         {{'K', C, 0, 0, "StickyControl"}, {'K', C | Up, 0, 10, ""}, {'D', C, 0, 20, "MoveBottom"}}},
        {"Ctrl+K then D", false, {{'K', C, 0, 0, "StickyControl"}, {'D', 0, 'd', 20, "MovePageDown"}}},
        {"Ctrl+K then Ctrl+D with BriefKeys",
         true,
         {{'K', C, 0, 0, "StickyControl"}, {'D', C, 0, 20, "ScrollPageDown"}}},
        {"Ctrl+K then D with BriefKeys", true, {{'K', C, 0, 0, "StickyControl"}, {'D', 0, 'd', 20, "ScrollPageDown"}}},
        {"sticky Control is used once",
         false,
         {{'K', C, 0, 0, "StickyControl"}, {'D', 0, 'd', 10, "MovePageDown"}, {'D', 0, 'd', 20, "Insert 'd'"}}},
        {"sticky Control drops the character of an unbound key",
         false,
         {{'K', C, 0, 0, "StickyControl"}, {'P', 0, 'p', 10, ""}, {'P', 0, 'p', 20, "Insert 'p'"}}},
        {"sticky Shift selects",
         false,
         {{'J', C, 0, 0, "StickyShift"}, {kVkDown, 0, 0, 10, "MoveSelectDown"}, {kVkDown, 0, 0, 20, "MoveDown"}}},
        {"pressing Shift drops a sticky Shift",
         false,
         {{'J', C, 0, 0, "StickyShift"}, {kVkShift, S, 0, 10, ""}, {kVkShift, Up, 0, 20, ""},
          {kVkDown, 0, 0, 30, "MoveDown"}}},
        {"sticky Alt", false, {{'L', C, 0, 0, "StickyAlt"}, {'X', 0, 'x', 10, "QueryClose"}}},
        {"Control twice J, then a key with Control and Shift",
         false,
         {{'K', C, 0, 0, "StickyControl"}, {'J', C, 0, 10, "StickyControlShift"},
          {kVkDown, 0, 0, 20, "MoveSelectColumnDown"}}},
        {"Ctrl+Alt+K: Control and Alt for the next key",
         false,
         {{'K', C | A, 0, 0, "StickyControlAlt"}, {'D', 0, 'd', 10, "ScrollPageDown"}}},
        {"Control and Alt keys alone keep the stickies",
         false,
         {{'L', C, 0, 0, "StickyAlt"}, {kVkControl, C, 0, 5, ""}, {kVkAlt, A, 0, 6, ""}, {'X', 0, 'x', 10, "QueryClose"}}},
        {"a sticky selection selects with plain movement keys",
         false,
         {{kVkDown, 0, 0, 0, "MoveSelectDown"}, {kVkHome, C, 0, 10, "MoveSelectTopHome"}},
         false, false, true, false, true},
    });
}

// A character is typed only when no command is bound to the stroke and the state allows text:
// Control or Alt alone blocks it, both together count as AltGr and let it through. Releases and
// modifier keys type nothing, whatever character they carry.
TEST(KeyEvent, Typing)
{
    // The flag decides how values from 0x80 up are read. Without it 0xE9 is inserted as that
    // single byte, and 0x80 is accepted too. With it 0xE9 is a code point and becomes the bytes C3
    // A9, while 0x85 is refused as a C1 control.
    RunSequences({
        {"a plain character", false, {{'A', 0, 'a', 0, "Insert 'a'"}, {'A', S, 'A', 10, "Insert 'A'"}}},
        {"overwrite mode", false, {{'A', 0, 'a', 0, "Overwrite 'a'"}}, false, false, true, true},
        {"AltGr characters are typed",
         false,
         {{'Q', kKeyAltGr, '@', 0, "Insert '@'"}, {'E', kKeyAltGr, 0x80, 10, "Insert '\x80'"}}},
        {"Control and Alt together count as AltGr", false, {{'Q', C | A, '@', 0, "Insert '@'"}}},
        {"a code point is typed as its UTF-8 in one command",
         false,
         {{0, kKeyUnicode, 0xE9, 0, "Insert '\xC3\xA9'"},
          {0, kKeyUnicode | S, 0x4E2D, 10, "Insert '\xE4\xB8\xAD'"},
          {0, kKeyUnicode, 0x1F600, 20, "Insert '\xF0\x9F\x98\x80'"},
          {0, kKeyUnicode, 'a', 30, "Insert 'a'"}}},
        {"a code point in overwrite mode", false, {{0, kKeyUnicode, 0xE9, 0, "Overwrite '\xC3\xA9'"}},
         false, false, true, true},
        {"control, C1 and surrogate code points are not typed",
         false,
         {{0, kKeyUnicode, 0x85, 0, ""}, {0, kKeyUnicode, 0x0D, 10, ""}, {0, kKeyUnicode, 0xD800, 20, ""},
          {0, kKeyUnicode, 0x110000, 30, ""}}},
        {"without the flag a value past a byte is not typed", false, {{0, 0, 0x4E2D, 0, ""}}},
        {"Alt+letter without a binding types nothing", false, {{'Z', A, 'z', 0, ""}}},
        {"Control+letter without a binding types nothing", false, {{'P', C, 'p', 0, ""}}},
        {"a bound Alt+letter runs its command", true, {{'D', A, 'd', 0, "DeleteLine"}}},
        {"control characters are never typed",
         false,
         {{kVkEnter, S, '\r', 0, ""},
          {kVkBackspace, S, 8, 10, ""},
          {kVkEscape, S, 27, 20, ""},
          {'A', 0, 1, 30, ""},
          {0, 0, 127, 40, ""},
          {kVkTab, C | A, '\t', 50, ""},
          {'B', 0, 31, 60, ""},
          {kVkSpace, 0, ' ', 70, "Insert ' '"}}},
        {"bytes above 127 are typed", false, {{0xE7, 0, 0xE9, 0, "Insert '\xe9'"}}},
        {"a key release never types", false, {{'A', Up, 'a', 0, ""}}},
        {"a modifier key never types", false, {{kVkShift, S, 'x', 0, ""}}},
    });
}

// The hint needs three things at once: an idle editor, no selection and no visible menu bar. Each
// of the rows with a lone Unselect breaks just one of them. The hint never replaces the command,
// which is queued right after it.
TEST(KeyEvent, MenuHint)
{
    RunSequences({
        {"Esc while idle without a selection",
         false,
         {{kVkEscape, 0, 27, 0, kHint + std::string("; Unselect")}}},
        {"Esc with a selection", false, {{kVkEscape, 0, 27, 0, "Unselect"}}, true},
        {"Esc with the menu bar shown", false, {{kVkEscape, 0, 27, 0, "Unselect"}}, false, true},
        {"Esc while a command runs", false, {{kVkEscape, 0, 27, 0, "Unselect"}}, false, false, false},
        {"Ctrl+\\ while idle", false, {{kVkBackslash, C, 0, 0, kHint + std::string("; Abort")}}},
        {"Ctrl+Alt+\\ shows no hint", false, {{kVkBackslash, C | A, 0, 0, ""}}},
        {"Esc with BriefKeys lists Alt+H too",
         true,
         {{kVkEscape, 0, 27, 0, "status: Press Alt+H or F1 or Ctrl+] to display menu.; Unselect"}}},
    });
}

// The window runs from the release of the first tap to the press of the second, not from press to
// press. A release at 100 and a press at 399 are 299 ms apart and count; a press at 400 does not.
TEST(KeyEvent, DoubleShiftColumnSelection)
{
    // Lies 256 ticks before the wrap. The release at kWrap + 100 and the press at 0x20 are 188 ms
    // apart in unsigned arithmetic. The same arithmetic makes a press at 1050 after a release at
    // 1100 a huge distance, so that pair is outside the window.
    const std::uint32_t kWrap = 0xFFFFFF00u;
    // The toggle serves one movement: the first Down selects a column, the second selects
    // normally, and letting go of Shift then queues nothing. If no movement used it, the release
    // queues SelectColumn instead. In that row the next tap comes 350 ms after the release and
    // starts afresh.
    RunSequences({
        {"Shift tapped twice within 300 ms selects a column",
         false,
         {{kVkShift, S, 0, 1000, ""},
          {kVkShift, S | Up, 0, 1050, ""},
          {kVkShift, S, 0, 1200, ""},
          {kVkDown, S, 0, 1300, "MoveAltSelectDown"},
          {kVkDown, S, 0, 1400, "MoveSelectDown"},
          {kVkShift, S | Up, 0, 1500, ""}}},
        {"299 ms is within the window",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 100, ""}, {kVkShift, S, 0, 399, ""},
          {kVkRight, S, 0, 450, "MoveAltSelectRight"}}},
        {"300 ms is not",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 100, ""}, {kVkShift, S, 0, 400, ""},
          {kVkRight, S, 0, 450, "MoveSelectRight"}}},
        {"the window spans a wrap of the tick count",
         false,
         {{kVkShift, S, 0, kWrap, ""}, {kVkShift, S | Up, 0, kWrap + 100, ""}, {kVkShift, S, 0, 0x20, ""},
          {kVkRight, S, 0, 0x40, "MoveAltSelectRight"}}},
        {"a press stamped before the release is not within the window",
         false,
         {{kVkShift, S, 0, 1000, ""}, {kVkShift, S | Up, 0, 1100, ""}, {kVkShift, S, 0, 1050, ""},
          {kVkRight, S, 0, 1200, "MoveSelectRight"}}},
        {"releasing the second tap alone queues SelectColumn",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {kVkShift, S, 0, 100, ""},
          {kVkShift, S | Up, 0, 150, "SelectColumn"}, {kVkShift, S, 0, 500, ""}, {kVkShift, S | Up, 0, 560, ""}}},
        {"auto-repeat of the held Shift keeps the toggle",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {kVkShift, S, 0, 100, ""},
          {kVkShift, S | Rep, 0, 900, ""}, {kVkShift, S | Rep, 0, 950, ""}, {kVkUp, S, 0, 1000, "MoveAltSelectUp"}}},
        {"another key pressed between the taps",
         false,
         {{kVkShift, S, 0, 0, ""}, {'A', S, 'A', 20, "Insert 'A'"}, {kVkShift, S | Up, 0, 50, ""},
          {kVkShift, S, 0, 100, ""}, {kVkUp, S, 0, 150, "MoveSelectUp"}}},
        {"another key released between the taps",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {'A', Up, 0, 60, ""},
          {kVkShift, S, 0, 100, ""}, {kVkUp, S, 0, 150, "MoveSelectUp"}}},
        {"Control pressed while toggled keeps the toggle",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {kVkShift, S, 0, 100, ""},
          {kVkControl, S | C, 0, 120, ""}, {kVkEnd, S | C, 0, 150, "MoveAltSelectBottomEnd"}}},
        {"a release of another key ends the toggle",
         false,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {kVkShift, S, 0, 100, ""},
          {kVkControl, S | C | Up, 0, 120, ""}, {kVkShift, S | Up, 0, 150, ""}}},
        {"with BriefKeys Home twice selects a column to the page start",
         true,
         {{kVkShift, S, 0, 0, ""}, {kVkShift, S | Up, 0, 50, ""}, {kVkShift, S, 0, 100, ""},
          {kVkHome, S, 0, 150, "MoveAltSelectHome"}, {kVkHome, S, 0, 160, "MoveSelectPageHome"}}},
    });
}

// FakeHost relies on this mapping for every command it receives, so a wrong value here would also
// upset the sequences above.
TEST(KeyEvent, StickyModifiersOfCommands)
{
    struct Row {
        CommandId command;
        std::uint32_t modifiers;
    };
    // The first seven rows cover every combination of Shift, Control and Alt. kSelectStreamSticky
    // has to give 0 in spite of its name, since it sets no modifier for the next key.
    const Row rows[] = {
        {CommandId::kStickyShift, S},
        {CommandId::kStickyControl, C},
        {CommandId::kStickyAlt, A},
        {CommandId::kStickyControlShift, C | S},
        {CommandId::kStickyControlAlt, C | A},
        {CommandId::kStickyAltShift, A | S},
        {CommandId::kStickyControlAltShift, C | A | S},
        {CommandId::kSelectStreamSticky, 0},
        {CommandId::kInsert, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StickyModifiersOf(row.command), row.modifiers) << Command(row.command)->name;
}

// The tab in the label becomes a space, each "|" becomes " or ", and " to display menu." is added
// at the end. A label without a tab gets the ending directly.
TEST(KeyEvent, MenuHintText)
{
    struct Row {
        const char* label;
        std::size_t size;
        const char* hint;
    };
    // The size includes the terminating null. In 30 bytes, 29 characters fit, so the text stops
    // after the "o" of an " or "; in 12 bytes 11 fit, and size 1 leaves room for the null alone.
    const Row rows[] = {
        {"Press\tF1|Ctrl+]", 100, "Press F1 or Ctrl+] to display menu."},
        {"Press", 100, "Press to display menu."},
        {"Press\tA|B|C|D|E|F|G|H", 100, "Press A or B or C or D or E or F or G or H to display menu."},
        // Every "|" grows by three bytes: the hint is cut, never overrun.
        {"Press\tA|B|C|D|E|F|G|H", 30, "Press A or B or C or D or E o"},
        {"Press\t||||||||||", 12, "Press  or  "},
        {"Press\tF1", 1, ""},
    };
    for (const Row& row : rows) {
        // Eight marker bytes follow the part the function is told about. They belong to the
        // vector, so a write past the given size shows up as a changed marker instead of damaging
        // other memory.
        std::vector<char> buffer(row.size + 8, '#');
        MenuHintFromLabel(row.label, buffer.data(), row.size);
        EXPECT_STREQ(buffer.data(), row.hint) << row.label << " in " << row.size;
        for (std::size_t i = row.size; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
    }
    // The text built from the real menu label must equal kHint without its "status: " prefix.
    char hint[200];
    MenuHint(false, hint, sizeof hint);
    EXPECT_STREQ(hint, "Press F1 or Ctrl+] to display menu.");
}

}  // namespace
}  // namespace tsl
