// Controls in a dialog on a headless console: tab order in one lap, Enter
// and Esc routing, hot keys, push button and check box semantics, the title
// bar's close box and dragging, static text wrapping and Fit, pasted text.
#include "console/text_control.h"

#include <gtest/gtest.h>

#include "console/static_text.h"
#include "console/title_bar.h"
#include "editor/clipboard_kinds.h"
#include "tests/console/dialog_support.h"
#include "tests/console/toolkit_support.h"
#include "tests/foundation/failing_allocator.h"

namespace tsl {
namespace {

using test::Log;
using test::Row;
using test::TestContent;

// Gives each test a screen and a config by keeping one window open for its whole length. Dialogs
// made through Dialog() sit at (2, 1), so a control at (3, 2) in the dialog appears at screen
// column 5, row 3; the expected positions in the tests rest on this.
class TextControlTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The screen comes with the first window; dialogs need the config.
        Ref<TextWindow> first = TextWindow::Create(nullptr, nullptr, -1000, -1000, 1, 1, 0, config_.Get());
        // One cell at (-1000, -1000) is far outside the screen, so the window does not show up in
        // the cells that the tests read.
        ASSERT_TRUE(first);
        anchor_ = first;
    }
    void TearDown() override
    {
        // The window is released before the base class tears the toolkit down, the reverse of the
        // order in SetUp.
        anchor_ = nullptr;
        ToolkitTest::TearDown();
    }
    Ref<TextDialog> Dialog(TestContent* content, std::int32_t w = 30, std::int32_t h = 10,
                           const char* title = "Test")
    {
        return TextDialog::Create(content, title, 2, 1, w, h, kWindowModal | kWindowTopmost);
    }
    Ref<TextWindow> anchor_;
};

// The standard little form: a label, an edit field, a check box and the two
// buttons, in that tab order.
struct Form {
    // Members are destroyed in reverse order, so the order here matters: the controls go first,
    // then the listeners they point to, then the log the listeners write to.
    Log log;
    test::LoggingButtons buttons{&log};
    test::LoggingEdits edits{&log};
    test::LoggingChecks checks{&log};
    Ref<StaticText> label;
    Ref<EditLine> edit;
    Ref<CheckBox> check;
    Ref<PushButton> ok;
    Ref<PushButton> cancel;
    bool logging_buttons = false;

    bool Build(TextWindow* window)
    {
        // The label comes directly before the edit field because its hot key passes the focus to
        // the control after it. The order of creation is the tab order that the tests expect.
        label = CreateStaticText(window, "&Line", 2, 1, 10, 1, kControlHotKey);
        edit = CreateEditLine(window, &edits, "12", 2, 2, 12, 1, 0, kClipStream);
        check = CreateCheckBox(window, &checks, "&Ignore case", 2, 3, 16, 0);
        // Without a listener a click ends the dialog with the button's id: 2 for OK and 1 for
        // Cancel.
        PushButtonListener* listener = logging_buttons ? &buttons : nullptr;
        ok = CreatePushButton(window, listener, "OK", 2, 2, 5, 10, kControlDefault);
        cancel = CreatePushButton(window, listener, "Cancel", 1, 14, 5, 10, kControlCancel);
        return label && edit && check && ok && cancel;
    }
};

TEST_F(TextControlTest, TabVisitsControlsThatTakeKeysInOneLap)
{
    Form form;
    // The lambda fills form by reference, so form is declared before the content and the dialog
    // and outlives both.
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) { return form.Build(w); });
    Ref<TextDialog> dialog = Dialog(content.Get());
    ASSERT_TRUE(dialog);
    form.edit->Activate();
    // Starting from the edit field, the lap goes on to the check box and the buttons and comes
    // back to the field. The label is passed over, as it takes no keys.
    const TextWindow* order[] = {form.check->Window(), form.ok->Window(), form.cancel->Window(),
                                 form.edit->Window()};
    for (const TextWindow* expected : order) {
        test::Type(kVkTab);
        // Type merely queues the key; the focus moves when Pump handles the queue.
        test::Pump();
        EXPECT_EQ(GetFocusWindow().Get(), expected);
    }
    // Going back from the edit field, the first control that takes keys, wraps round to the last
    // one.
    test::Type(kVkTab, kKeyShift);
    test::Pump();
    EXPECT_EQ(GetFocusWindow().Get(), form.cancel->Window());
    dialog->Close();
}

TEST_F(TextControlTest, EnterAndEscReachTheDefaultAndCancelButtons)
{
    struct Case {
        std::uint8_t key;
        std::uint32_t result;
    } cases[] = {{kVkEnter, 2}, {kVkEscape, 1}};
    for (const Case& c : cases) {
        Form form;
        Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) { return form.Build(w); });
        Ref<TextDialog> dialog = Dialog(content.Get());
        ASSERT_TRUE(dialog);
        // A result that neither button has, so a dialog that ended without its button being
        // clicked would not pass.
        dialog->SetResult(99);
        form.edit->Activate();
        // The key is queued before RunModal, which then handles it and returns. The focus is in
        // the edit field, so the key must be routed from there to the default or cancel button.
        test::Type(c.key);
        EXPECT_EQ(dialog->RunModal(), c.result);
        EXPECT_EQ(content->results, std::vector<std::uint32_t>{c.result});
    }
}

TEST_F(TextControlTest, HotKeysFocusTheControlAfterALabelAndToggleCheckBoxes)
{
    Form form;
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) { return form.Build(w); });
    Ref<TextDialog> dialog = Dialog(content.Get());
    ASSERT_TRUE(dialog);
    // The focus starts on a button, so finding it in the edit field later proves that the label's
    // hot key moved it.
    form.ok->Activate();
    test::Post(test::KeyEvent('L', kKeyAlt));
    test::Pump();
    EXPECT_EQ(GetFocusWindow().Get(), form.edit->Window());
    // One hot key does two things to a check box: it toggles it and gives it the focus. The Space
    // below goes to that focus and toggles it back.
    test::Post(test::KeyEvent('I', kKeyAlt));
    test::Pump();
    EXPECT_TRUE(form.check->IsChecked());
    EXPECT_EQ(GetFocusWindow().Get(), form.check->Window());
    test::Type(kVkSpace, 0, ' ');
    test::Pump();
    EXPECT_FALSE(form.check->IsChecked());
    EXPECT_EQ(form.log.entries, (std::vector<std::string>{"checked", "unchecked"}));
    form.check->SetChecked(false);  // no change, no call
    EXPECT_EQ(form.log.entries.size(), 2u);
    dialog->Close();
}

TEST_F(TextControlTest, HotKeyMarkers)
{
    // An '&' before a letter is dropped and makes that letter the hot key, kept in upper case:
    // "Re&verse" shows "Reverse" with 'V'. At the end of the text or before a space it stays an
    // ordinary character and gives no hot key.
    struct Case {
        const char* text;
        const char* shown;
        std::uint8_t hot;
    } cases[] = {
        {"&Line", "Line", 'L'},
        {"Re&verse", "Reverse", 'V'},
        {"Save &", "Save &", 0},
        {"a & b &c", "a & b c", 'C'},
        {"plain", "plain", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Ref<StaticText> label = CreateStaticText(anchor_.Get(), c.text, 0, 0, 10, 1, kControlHotKey);
        ASSERT_TRUE(label);
        char text[50];
        label->GetText(text, sizeof text);
        EXPECT_STREQ(text, c.shown);
        EXPECT_EQ(label->HotKeyLetter(), c.hot);
        label->Close();
    }
}

// The events are queued together and then handled in one go. The log lists the listener calls
// expected from them, and pressed_after tells whether the button must still be down at the end.
struct ButtonCase {
    const char* name;
    std::vector<ConsoleEvent> events;
    std::vector<std::string> log;
    bool pressed_after;
};

// A click takes a press and a matching release with nothing in between to cancel it. For Space,
// Enter, Space up, Enter up: Space logs "pressed 7", Enter lifts the button without pressing it
// again, and both releases then find nothing to click.
TEST_F(TextControlTest, PushButtonKeysAndMouse)
{
    using test::KeyEvent;
    using test::MouseEvent;
    // The button "&Beta" (id 7, cancel) lies at screen columns 5..14, rows 3..5.
    const ButtonCase cases[] = {
        {"enter presses on key-down and clicks on its release",
         {KeyEvent(kVkEnter), KeyEvent(kVkEnter, kKeyReleased)},
         {"pressed 7", "clicked 7"},
         false},
        {"a repeat of the key keeps it pressed",
         {KeyEvent(kVkSpace), KeyEvent(kVkSpace, kKeyRepeat)},
         {"pressed 7"},
         true},
        {"another key before the release unpresses it without a click",
         {KeyEvent(kVkSpace), KeyEvent(kVkEnter), KeyEvent(kVkSpace, kKeyReleased),
          KeyEvent(kVkEnter, kKeyReleased)},
         {"pressed 7"},
         false},
        {"esc presses a cancel button", {KeyEvent(kVkEscape), KeyEvent(kVkEscape, kKeyReleased)},
         {"pressed 7", "clicked 7"}, false},
        {"with a modifier enter does not press", {KeyEvent(kVkEnter, kKeyShift)}, {}, false},
        {"its hot key presses, the key's release clicks", {KeyEvent('B', kKeyAlt), KeyEvent('B', kKeyAlt | kKeyReleased)},
         {"pressed 7", "clicked 7"}, false},
        {"press and release inside click",
         {MouseEvent(7, 4, kMouseButtonLeft, kMouseButtonLeft), MouseEvent(8, 4, kMouseButtonLeft, 0)},
         {"pressed 7", "clicked 7"},
         false},
        {"dragging out unpresses and the release outside does nothing",
         {MouseEvent(7, 4, kMouseButtonLeft, kMouseButtonLeft), MouseEvent(20, 4, 0, kMouseButtonLeft, kMouseMoved),
          MouseEvent(20, 4, kMouseButtonLeft, 0)},
         {"pressed 7"},
         false},
        {"a press outside does nothing",
         {MouseEvent(20, 4, kMouseButtonLeft, kMouseButtonLeft), MouseEvent(7, 4, kMouseButtonLeft, 0)},
         {},
         false},
    };
    // Log, listener and dialog are new for each case, so a button left pressed, as in the repeat
    // case, cannot affect the next one.
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        test::LoggingButtons listener(&log);
        Ref<PushButton> button;
        Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) {
            button = CreatePushButton(w, &listener, "&Beta", 7, 3, 2, 10, kControlCancel);
            // The content reports whether it could be built; a button that was not created makes
            // it return false.
            return bool(button);
        });
        Ref<TextDialog> dialog = Dialog(content.Get());
        ASSERT_TRUE(dialog);
        // The key cases need the focus on the button. The mouse cases go by position: column 7
        // lies within 5 to 14 and column 20 does not.
        button->Activate();
        for (const ConsoleEvent& e : c.events)
            test::Post(e);
        test::Pump();
        EXPECT_EQ(log.entries, c.log);
        EXPECT_EQ(button->IsPressed(), c.pressed_after);
        dialog->Close();
        test::Pump();
    }
}

TEST_F(TextControlTest, ButtonPaintsItsFrameAndCentredText)
{
    Ref<PushButton> button;
    Ref<PushButton> other;  // holds the focus, which would colour "Yes" otherwise
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) {
        button = CreatePushButton(w, nullptr, "&Yes", 2, 3, 2, 10, 0);
        other = CreatePushButton(w, nullptr, "&No", 1, 15, 2, 10, 0);
        return button && other;
    });
    Ref<TextDialog> dialog = Dialog(content.Get());
    // Moves the focus away from "Yes", so that its letters show the plain face colour and its hot
    // key colour.
    other->Activate();
    test::Pump();
    // Dialog at (2, 1): the button's cells start at column 5, row 3.
    EXPECT_EQ(test::Cells(5, 4, 10), std::string("\xB3") + "  Yes   " + "\xB3");
    // Inside the frame there are 8 cells for 3 letters; the odd space goes to the right, so 'Y'
    // lands on 5 + 1 + 2 = 8. It has the hot key colour, while 'e' beside it has that of the face.
    EXPECT_EQ(test::AttributeAt(8, 4), GetToolkitColors().hot_key);
    EXPECT_EQ(test::AttributeAt(9, 4), GetToolkitColors().face);
    // The frame is light at its top left corner and dark at its bottom right, which is (5 + 9, 3 +
    // 2) = (14, 5).
    EXPECT_EQ(test::AttributeAt(5, 3), kFrameLight);
    EXPECT_EQ(test::AttributeAt(14, 5), kFrameDark);
    dialog->Close();
}

TEST_F(TextControlTest, TheFocusedButtonIsDrawnInTheFocusColour)
{
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        // The colours are fixed when the screen is made: start it again.
        anchor_ = nullptr;
        // All windows must be closed before the setting changes, because the colours are chosen
        // when the next first window makes the screen. With a window left open, the second round
        // would keep the colours of the first.
        test::CloseAllWindows();
        Set("ForceMono", mono ? "1" : "0");
        anchor_ = TextWindow::Create(nullptr, nullptr, -1000, -1000, 1, 1, 0, config_.Get());
        ASSERT_TRUE(anchor_);
        const ToolkitColors& colors = GetToolkitColors();
        // If the two colours were equal, the checks below would pass whichever button had the
        // focus.
        ASSERT_NE(colors.focus, colors.face);
        Form form;
        Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) { return form.Build(w); });
        Ref<TextDialog> dialog = Dialog(content.Get());
        ASSERT_TRUE(dialog);
        // Dialog at (2, 1): "OK" starts at screen column 8 and "Cancel" at 18, row 7.
        form.ok->Activate();
        test::Pump();
        EXPECT_EQ(test::Cells(8, 7, 2), "OK");
        EXPECT_EQ(test::AttributeAt(8, 7), colors.focus);
        EXPECT_EQ(test::AttributeAt(18, 7), colors.face);
        // Tab moves the focus from OK to Cancel, so both must be painted again: one loses the
        // focus colour and the other gains it.
        test::Type(kVkTab);
        test::Pump();
        EXPECT_EQ(test::AttributeAt(8, 7), colors.face);
        EXPECT_EQ(test::AttributeAt(18, 7), colors.focus);
        // Column 23 is the last letter of "Cancel", 18 + 5, which shows that the colour covers the
        // word and not just its first cell.
        EXPECT_EQ(test::AttributeAt(23, 7), colors.focus);
        dialog->Close();
        test::Pump();
    }
}

TEST_F(TextControlTest, DoubleClickOnTheCloseBoxEndsTheDialogWithCancel)
{
    Ref<TestContent> content = MakeRef<TestContent>([](TextDialog*, TextWindow*) { return true; });
    Ref<TextDialog> dialog = Dialog(content.Get());
    ASSERT_TRUE(dialog);
    // A value other than kDialogCancel, so the final check proves that the double click set the
    // result.
    dialog->SetResult(5);
    test::Pump();
    EXPECT_EQ(test::Cells(3, 1, 7), "[] Test");
    // The dialog is at (2, 1); its title bar at (3, 1).
    test::Post(test::MouseEvent(3, 1, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(3, 1, kMouseButtonLeft, 0));
    // The second press falls on ']' and the first on '['. Both cells of the box count, and it is
    // the double-click flag on this press that closes the dialog.
    test::Post(test::MouseEvent(4, 1, kMouseButtonLeft, kMouseButtonLeft, kMouseDoubleClick));
    test::Post(test::MouseEvent(4, 1, kMouseButtonLeft, 0));
    EXPECT_EQ(dialog->RunModal(), kDialogCancel);
}

TEST_F(TextControlTest, DraggingTheTitleBarKeepsTheDialogOnScreen)
{
    Ref<TestContent> content = MakeRef<TestContent>([](TextDialog*, TextWindow*) { return true; });
    Ref<TextDialog> dialog = Dialog(content.Get(), 30, 10);
    ASSERT_TRUE(dialog);
    std::int32_t x = 0, y = 0;
    // The bar is taken hold of at column 10, which is 8 cells to the right of the dialog's edge.
    // Later positions are the mouse position less (8, 0), held within the screen.
    test::Post(test::MouseEvent(10, 1, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(14, 3, 0, kMouseButtonLeft, kMouseMoved));
    test::Pump();
    dialog->Window()->GetRect(&x, &y, nullptr, nullptr);
    // The mouse moved by (4, 2), which would give (6, 3). A dialog 10 rows high on 12 rows can
    // start at row 2 at most, so y stays at 2.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{6, 2}));
    test::Post(test::MouseEvent(39, 11, 0, kMouseButtonLeft, kMouseMoved));
    // The move before this one would put the dialog at column 31, held at 10; this one would put
    // it at -8, held at 0. The position comes from where the mouse is, so the earlier limit leaves
    // no error behind.
    test::Post(test::MouseEvent(0, 0, 0, kMouseButtonLeft, kMouseMoved));
    test::Pump();
    dialog->Window()->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{0, 0}));
    test::Post(test::MouseEvent(39, 11, 0, kMouseButtonLeft, kMouseMoved));
    test::Post(test::MouseEvent(39, 11, kMouseButtonLeft, 0));
    test::Pump();
    dialog->Window()->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{10, 2}));  // 40 x 12 screen
    dialog->Close();

    // Larger than the screen: the top left stays at the screen's corner.
    Ref<TextDialog> big = Dialog(content.Get(), 60, 20);
    ASSERT_TRUE(big);
    test::Post(test::MouseEvent(10, 1, kMouseButtonLeft, kMouseButtonLeft));
    // For a width of 60 on 40 columns the right-hand limit is 40 - 60 = -20, below zero. The limit
    // at zero has to win, or the title bar and its close box could leave the screen.
    test::Post(test::MouseEvent(2, 0, 0, kMouseButtonLeft, kMouseMoved));
    test::Post(test::MouseEvent(2, 0, kMouseButtonLeft, 0));
    test::Pump();
    big->Window()->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{0, 0}));
    big->Close();
}

TEST_F(TextControlTest, FitGrowsTheTextAndMovesWhatLiesBelow)
{
    Ref<StaticText> text;
    Ref<PushButton> button;
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) {
        text = CreateStaticText(w, "one two three four five six seven eight nine ten eleven twelve thirteen", 2, 2,
                                36, 1, 0);
        button = CreatePushButton(w, nullptr, "OK", 2, 15, 3, 10, kControlDefault);
        return text && button;
    });
    // At (0, 0) window and screen coordinates are the same, so the rows read further down need no
    // offset.
    Ref<TextDialog> dialog = TextDialog::Create(content.Get(), "Box", 0, 0, 40, 7, kWindowModal | kWindowTopmost);
    ASSERT_TRUE(dialog);
    // The text needs three rows of 36 cells: "one" to "seven" take 33, and " eight" would make 39.
    // The two extra rows push the button from row 3 to 5 and raise the dialog's height from 7 to
    // 9.
    text->Fit();
    std::int32_t x, y, w, h;
    text->Window()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{2, 2, 36, 3}));
    button->Window()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{15, 5, 10, 3}));
    dialog->Window()->GetRect(nullptr, nullptr, &w, &h);
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{40, 9}));
    // The content is told the new size as well, so it can adjust whatever it lays out itself.
    EXPECT_EQ(content->resized.back(), "40x9");
    test::Pump();
    EXPECT_EQ(test::Cells(2, 2, 36), "one two three four five six seven   ");
    EXPECT_EQ(test::Cells(2, 3, 36), "eight nine ten eleven twelve        ");
    EXPECT_EQ(test::Cells(2, 4, 36), "thirteen                            ");
    dialog->Close();
}

TEST_F(TextControlTest, StaticTextWrapsCentresAndHardWrapsLongWords)
{
    // rows holds the expected cells padded to the width. "abcdefghij" has no space to break at and
    // is cut every 4 letters. For centred "there" in 6 cells the one spare cell goes to the right.
    // A width of 0 must be survived and draws nothing that can be compared.
    struct Case {
        const char* text;
        std::int32_t width;
        std::uint32_t style;
        std::vector<std::string> rows;
    } cases[] = {
        {"abcdefghij", 4, 0, {"abcd", "efgh", "ij  "}},
        {"ab cd\nef", 5, 0, {"ab cd", "ef   ", "     "}},
        {"hi there", 6, kStaticCentred, {"  hi  ", "there "}},
        {"x", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Ref<TestContent> content = MakeRef<TestContent>([](TextDialog*, TextWindow*) { return true; });
        Ref<TextDialog> dialog = TextDialog::Create(content.Get(), nullptr, 0, 0, 12, 5, 0);
        ASSERT_TRUE(dialog);
        Ref<StaticText> text = CreateStaticText(dialog->Window(), c.text, 1, 1, c.width, 3, c.style);
        ASSERT_TRUE(text);
        text->Fit();
        test::Pump();
        // Column 1 and row 1 are where the text was placed in a dialog at (0, 0). Trailing blanks
        // are compared too, so cells left over past the end of a row would fail.
        for (std::size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(test::Cells(1, 1 + static_cast<std::int32_t>(row), c.width), c.rows[row]);
        dialog->Close();
        test::Pump();
    }
}

TEST_F(TextControlTest, EditLineTakesKeysPastesAndHandsUpDownToItsListener)
{
    Form form;
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) { return form.Build(w); });
    Ref<TextDialog> dialog = Dialog(content.Get());
    ASSERT_TRUE(dialog);
    form.edit->Activate();
    // The field starts with "12", and the first letter replaces it: the log begins with "changed
    // a" and not "changed 12a".
    test::TypeText("ab");
    // Static, so the bytes are still there when the queued event, which holds just a pointer and a
    // size, is handled. The tab shows up as a space in this one-line field.
    static const std::uint8_t pasted[] = {'x', '\t', 'y'};
    ConsoleEvent paste;
    paste.kind = kConEventPaste;
    paste.paste.bytes = pasted;
    paste.paste.size = 3;
    test::Post(paste);
    test::Type(kVkUp);
    test::Pump();
    char text[300];
    form.edit->GetText(text, sizeof text);
    EXPECT_STREQ(text, "abx y");
    // The paste counts as one change although it brings three characters, and Up, which has no use
    // in a single line, is passed to the listener.
    EXPECT_EQ(form.log.entries,
              (std::vector<std::string>{"changed a", "changed ab", "changed abx y", "up"}));
    EXPECT_EQ(test::Cells(4, 3, 12), "abx y       ");
    EXPECT_EQ(test::AttributeAt(4, 3), GetToolkitColors().focus);
    dialog->Close();
}

TEST_F(TextControlTest, SetTextWithoutMemoryCutsIntoTheOldBufferAndTerminates)
{
    Ref<StaticText> text = CreateStaticText(anchor_.Get(), "four", 0, 0, 10, 1, 0);
    ASSERT_TRUE(text);
    {
        // The failure lasts until the end of the inner block, so the later SetText("ok") can
        // allocate again.
        test::FailNothrowAllocations fail(1);
        EXPECT_FALSE(text->SetText("a much longer text"));
    }
    char buffer[50];
    // The buffer made for "four" has room for 4 characters and a terminator, so the new text is
    // cut to "a mu". The false result tells the caller that the text is incomplete.
    EXPECT_EQ(text->GetText(buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "a mu");
    EXPECT_TRUE(text->SetText("ok"));
    // A buffer of 2 holds one character and the terminating zero, so a short buffer also gives a
    // terminated string.
    text->GetText(buffer, 2);
    EXPECT_STREQ(buffer, "o");
    text->Close();
}

TEST_F(TextControlTest, GrowMovesSiblingsToTheRightAndWidensThoseAcrossTheEdge)
{
    Ref<StaticText> grown, right, across;
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) {
        grown = CreateStaticText(w, "x", 2, 2, 10, 1, 0);
        right = CreateStaticText(w, "r", 14, 2, 4, 1, 0);
        across = CreateStaticText(w, "a", 1, 4, 20, 1, 0);
        return grown && right && across;
    });
    Ref<TextDialog> dialog = Dialog(content.Get(), 30, 8);
    ASSERT_TRUE(dialog);
    // The text covers columns 2 to 11 and grows by 5. The sibling at 14 lies wholly to the right
    // and moves to 19; the one covering 1 to 20 crosses the old right edge and widens from 20 to
    // 25. The dialog grows by 5 too, and the height stays as it was.
    grown->Grow(15, 1);
    std::int32_t x, y, w, h;
    right->Window()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{19, 2, 4, 1}));
    across->Window()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1, 4, 25, 1}));
    dialog->Window()->GetRect(nullptr, nullptr, &w, &h);
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{35, 8}));
    dialog->Close();
}

TEST_F(TextControlTest, NumberFieldIsNormalisedWhenItLosesTheFocusAndStickyKeysExtend)
{
    Log log;
    test::LoggingEdits edits(&log);
    Ref<EditLine> number, text;
    Ref<TestContent> content = MakeRef<TestContent>([&](TextDialog*, TextWindow* w) {
        // A number field accepts hexadecimal and shows decimal, so "0x1F" reads back as "31"
        // before any key is typed.
        number = CreateEditLine(w, &edits, "0x1F", 2, 2, 10, 1, kEditNumber, kClipStream);
        text = CreateEditLine(w, nullptr, "hello", 2, 4, 10, 1, 0, kClipStream);
        return number && text;
    });
    Ref<TextDialog> dialog = Dialog(content.Get());
    ASSERT_TRUE(dialog);
    char buffer[32];
    number->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "31");  // normalised when made
    number->Activate();
    test::Type(kVkEnd);
    // Typed after "31" this gives "310x", which the field accepts while it is being edited. When
    // Tab takes the focus away the number is read up to the 'x', and 310 is left.
    test::TypeText("0x");
    test::Type(kVkTab);
    test::Pump();
    number->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "310");
    EXPECT_EQ(number->GetNumber(), 310u);

    // Ctrl+T makes movements extend the selection without Shift.
    test::Type(kVkHome);
    test::Type('T', kKeyControl);
    test::Type(kVkRight);
    test::Type(kVkRight);
    test::Pump();
    EXPECT_EQ(text->Model().SelectionStart(), 0u);
    EXPECT_EQ(text->Model().SelectionEnd(), 2u);
    EXPECT_TRUE(text->Model().Sticky());
    dialog->Close();
}

}  // namespace
}  // namespace tsl
