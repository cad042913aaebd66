// Lists, scroll bars and progress bars as controls: keys and clicks on a
// list, its bar, the sorted search, typing handed to the edit line, scroll
// bar presses, repeat and drag, and progress fill.
#include "console/list_box.h"

#include <gtest/gtest.h>

#include "console/progress_bar.h"
#include "console/scroll_bar.h"
#include "editor/clipboard_kinds.h"
#include "tests/console/dialog_support.h"
#include "tests/console/toolkit_support.h"

namespace tsl {
namespace {

using test::Log;

// Checks list boxes, scroll bars and the progress fill from the outside: input events go in, and
// the tests compare what comes back. Lists and Bars write each callback as a line into a Log, so
// both the kind and the order of notifications can be compared. The ListBoxTest cases create their
// controls in the window of a dialog made anew for each test, and those that post input call Pump
// before they check results. ProgressFill is a plain calculation and is tested without a window.
class Lists final : public ListBoxListener {
public:
    explicit Lists(Log* log) : log_(log) {}
    void SelectionChanged(ListBox* list) override
    {
        // The callback brings only the list, so the text is read back from it; the log shows the
        // selection as it stands during the call.
        char text[100];
        list->GetSelected(text, sizeof text);
        log_->Add(std::string("selected ") + text);
    }
    void Activated(ListBox*) override { log_->Add("activated"); }

private:
    Log* log_;
};

// Only a moved thumb brings a position. The other callbacks are requests, and since this listener
// just logs them, the bar stays where it was.
class Bars final : public ScrollBarListener {
public:
    explicit Bars(Log* log) : log_(log) {}
    void ThumbMoved(ScrollBar*, std::uint64_t position) override { log_->Add("thumb " + std::to_string(position)); }
    void LineBack(ScrollBar*) override { log_->Add("line back"); }
    void LineForward(ScrollBar*) override { log_->Add("line forward"); }
    void PageBack(ScrollBar*) override { log_->Add("page back"); }
    void PageForward(ScrollBar*) override { log_->Add("page forward"); }
    void ToStart(ScrollBar*) override { log_->Add("to start"); }
    void ToEnd(ScrollBar*) override { log_->Add("to end"); }

private:
    Log* log_;
};

class ListBoxTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        content_ = MakeRef<test::TestContent>([](TextDialog*, TextWindow*) { return true; });
        dialog_ = TextDialog::Create(content_.Get(), nullptr, 0, 0, 40, 12, 0);
        ASSERT_TRUE(dialog_);
    }
    void TearDown() override
    {
        // The references go before the base class shuts down; left to the destructors, they would
        // be dropped only after TearDown had ended.
        dialog_ = nullptr;
        content_ = nullptr;
        ToolkitTest::TearDown();
    }
    TextWindow* Window() { return dialog_->Window(); }

    Ref<test::TestContent> content_;
    Ref<TextDialog> dialog_;
};

TEST_F(ListBoxTest, KeysMoveTheSelectionAndTheBarFollows)
{
    Log log;
    Lists listener(&log);
    Ref<ListBox> list = CreateListBox(Window(), &listener, 1, 1, 20, 4, 0);
    ASSERT_TRUE(list);
    const char* names[] = {"alpha", "beta", "delta", "epsilon", "gamma", "zeta"};
    for (const char* name : names)
        ASSERT_TRUE(list->InsertItem(list->Count(), name));
    list->Activate();
    list->Select(0);
    log.entries.clear();
    struct Step {
        std::uint8_t key;
        const char* selected;
        std::int64_t top;
    } steps[] = {
        {kVkDown, "beta", 0},    {kVkPageDown, "gamma", 1}, {kVkEnd, "zeta", 2},
        {kVkDown, "zeta", 2},    {kVkPageUp, "delta", 2},  {kVkHome, "alpha", 0},
        {kVkUp, "alpha", 0},
    };
    for (const Step& s : steps) {
        test::Type(s.key);
        test::Pump();
        char text[20];
        list->GetSelected(text, sizeof text);
        EXPECT_STREQ(text, s.selected);
        EXPECT_EQ(list->TopIndex(), s.top);
    }
    std::uint64_t range = 0, page = 0, position = 0;
    EXPECT_TRUE(list->Bar()->Get(&range, &page, &position));
    EXPECT_EQ((std::vector<std::uint64_t>{range, page, position}), (std::vector<std::uint64_t>{6, 4, 0}));
    test::Type(kVkEnter);
    test::Pump();
    EXPECT_EQ(log.entries.back(), "activated");
    EXPECT_EQ(test::Cells(1, 1, 19), "alpha              ");
    EXPECT_EQ(test::AttributeAt(1, 1), GetToolkitColors().selection);
    EXPECT_EQ(test::AttributeAt(1, 2), GetToolkitColors().focus);
}

TEST_F(ListBoxTest, ClicksSelectAndDoubleClicksActivate)
{
    Log log;
    Lists listener(&log);
    Ref<ListBox> list = CreateListBox(Window(), &listener, 1, 1, 20, 4, 0);
    ASSERT_TRUE(list);
    for (const char* name : {"one", "two", "three"})
        list->InsertItem(list->Count(), name);
    EXPECT_FALSE(list->Bar()->Get(nullptr, nullptr, nullptr));  // everything fits
    test::Post(test::MouseEvent(3, 2, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(3, 3, 0, kMouseButtonLeft, kMouseMoved));
    test::Post(test::MouseEvent(3, 3, kMouseButtonLeft, 0));
    test::Post(test::MouseEvent(3, 3, kMouseButtonLeft, kMouseButtonLeft, kMouseDoubleClick));
    test::Post(test::MouseEvent(3, 3, kMouseButtonLeft, 0));
    test::Post(test::MouseEvent(3, 4, kMouseButtonLeft, kMouseButtonLeft));  // below the items
    test::Post(test::MouseEvent(3, 4, kMouseButtonLeft, 0));
    test::Pump();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"selected two", "selected three", "activated"}));
    EXPECT_EQ(GetFocusWindow().Get(), list->Window());
}

TEST_F(ListBoxTest, FindItemSearchesSortedItemsWithoutCase)
{
    Ref<ListBox> list = CreateListBox(Window(), nullptr, 1, 1, 20, 4, 0);
    ASSERT_TRUE(list);
    for (const char* name : {" [bin]", " [src]", "Apple", "apricot", "banana", "Cherry"})
        list->InsertItem(list->Count(), name);
    // The range is half open, and the two groups, 0 to 2 and 2 to 6, are each sorted by
    // themselves. Without a full match the result is still the nearest item that shares a
    // beginning: "apq" sorts after Apple and before apricot, so it gives index 3 with 2 characters
    // matched. If not even the first character fits, as with "d", the index is -1. An empty text
    // gives the first item of the range.
    struct Case {
        std::size_t from, to;
        const char* text;
        std::int64_t index;
        std::size_t matched;
    } cases[] = {
        {2, 6, "ap", 2, 2}, {2, 6, "APR", 3, 3}, {2, 6, "b", 4, 1},   {2, 6, "c", 5, 1},
        {2, 6, "d", -1, 0}, {2, 6, "", 2, 0},    {0, 2, " [s", 1, 3}, {2, 6, "apq", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value no case expects, so a result of 0 must have been written by the call.
        std::size_t matched = 99;
        EXPECT_EQ(list->FindItem(c.from, c.to, c.text, &matched), c.index);
        EXPECT_EQ(matched, c.matched);
    }
}

TEST_F(ListBoxTest, TypingInAListGoesToTheEditLineBeforeIt)
{
    Log log;
    test::LoggingEdits edits(&log);
    Ref<EditLine> edit = CreateEditLine(Window(), &edits, "", 1, 1, 20, 1, 0, kClipStream);
    Ref<ListBox> list = CreateListBox(Window(), nullptr, 1, 2, 20, 4, kListTypingToEdit);
    ASSERT_TRUE(edit && list);
    list->InsertItem(0, "x");
    list->Activate();
    test::Type('Q', 0, 'q');
    test::Pump();
    EXPECT_EQ(log.entries, std::vector<std::string>{"changed q"});
    EXPECT_EQ(GetFocusWindow().Get(), edit->Window());
}

TEST_F(ListBoxTest, ScrollBarPressesDragAndShape)
{
    Log log;
    Bars listener(&log);
    Ref<ScrollBar> bar = CreateScrollBar(Window(), &listener, 1, 1, 1, 10, 0);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Set(100, 100, 0), kScrollHidden);
    EXPECT_EQ(bar->Set(200, 100, 0), kScrollShown | kScrollNewlyShown);
    test::Pump();
    // Track of 8 cells, thumb of 4 at the top.
    std::string column;
    for (int y = 1; y <= 10; ++y)
        column += static_cast<char>(ConGetCell(1, y).character);
    EXPECT_EQ(column, std::string("\x1E    \xB1\xB1\xB1\xB1\x1F"));
    test::Post(test::MouseEvent(1, 1, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(1, 1, kMouseButtonLeft, 0));
    test::Post(test::MouseEvent(1, 10, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(1, 10, kMouseButtonLeft, 0));
    test::Post(test::MouseEvent(1, 8, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(1, 8, kMouseButtonLeft, 0));
    test::Post(test::MouseEvent(1, 8, kMouseButtonLeft, kMouseButtonLeft, kMouseDoubleClick));
    test::Post(test::MouseEvent(1, 8, kMouseButtonLeft, 0));
    // Drag the thumb down by two cells.
    test::Post(test::MouseEvent(1, 3, kMouseButtonLeft, kMouseButtonLeft));
    test::Post(test::MouseEvent(1, 5, 0, kMouseButtonLeft, kMouseMoved));
    test::Post(test::MouseEvent(1, 5, kMouseButtonLeft, 0));
    test::Pump();
    ASSERT_EQ(log.entries.size(), 5u);
    EXPECT_EQ(log.entries[0], "line back");
    EXPECT_EQ(log.entries[1], "line forward");
    EXPECT_EQ(log.entries[2], "page forward");
    EXPECT_EQ(log.entries[3], "to end");
    EXPECT_EQ(log.entries[4], "thumb " + std::to_string(bar->Model().PositionForOffset(2)));
    std::uint64_t position = 0;
    bar->Get(nullptr, nullptr, &position);
    EXPECT_EQ(position, bar->Model().PositionForOffset(2));
    bar->MoveBy(INT64_MAX);
    bar->Get(nullptr, nullptr, &position);
    EXPECT_EQ(position, 100u);
}

TEST_F(ListBoxTest, HeldArrowRepeatsFromTheTimer)
{
    Log log;
    Bars listener(&log);
    Ref<ScrollBar> bar = CreateScrollBar(Window(), &listener, 1, 1, 10, 1, 0);
    ASSERT_TRUE(bar);
    bar->Set(200, 10, 50);
    test::Post(test::MouseEvent(1, 1, kMouseButtonLeft, kMouseButtonLeft));
    test::Pump();
    EXPECT_EQ(log.entries, std::vector<std::string>{"line back"});
    // Held: the timer repeats once the first delay has passed.
    std::uint32_t start = ConTickCount();
    while (log.entries.size() < 3 && ConTickCount() - start < 5000) {
        ConPostEvent(nullptr);  // a pass of the loop runs the timers
        RunPendingEvents();
    }
    EXPECT_GE(log.entries.size(), 3u);
    test::Post(test::MouseEvent(1, 1, kMouseButtonLeft, 0));
    test::Pump();
    std::size_t after_release = log.entries.size();
    test::Pump();
    EXPECT_EQ(log.entries.size(), after_release);
}

TEST(ProgressFillTest, FilledCellsNeverPassTheWidth)
{
    // Positions past the total fill the whole width; a zero total or a width of zero or less fills
    // nothing. With UINT64_MAX, width times position would overflow 64 bits. Half of it is rounded
    // down, so the exact quotient lies just under 5 and plain truncation would give 4.
    struct Case {
        std::int32_t width;
        std::uint64_t total, position;
        std::int32_t filled;
    } cases[] = {
        {36, 100, 0, 0},         {36, 100, 100, 36},       {36, 100, 50, 18},
        {36, 100, 500, 36},      {36, 0, 0, 0},            {36, 1, 1, 36},
        {10, UINT64_MAX, UINT64_MAX / 2, 5}, {10, UINT64_MAX, UINT64_MAX, 10}, {0, 10, 5, 0},
        {-3, 10, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.total) + " " + std::to_string(c.position));
        EXPECT_EQ(ProgressFill(c.width, c.total, c.position), c.filled);
    }
}

}  // namespace
}  // namespace tsl
