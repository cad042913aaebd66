// The console view on the driver's headless grid: text rows and columns
// beside the bars and the status line, the visible range, and the scrolling
// clamps for documents shorter than the view and for terminals of one or
// two rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/console_view.h"
#include "console/event_loop.h"
#include "console/text_screen.h"
#include "foundation/run_token.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

class ConsoleViewLayout : public test::ToolkitTest {
protected:
    void TearDown() override
    {
        if (view_) {
            view_->Close();
            test::Pump();
            view_.Reset();
        }
        ConsoleView::ReleaseRetired();
        test::ToolkitTest::TearDown();
    }

    // Opens a view on a w x h console showing a file of `lines` short lines
    // and one of `long_line` columns.
    void Show(std::int32_t w, std::int32_t h, int lines, int long_line = 0)
    {
        Open(w, h);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += i == 0 && long_line ? std::string(static_cast<std::size_t>(long_line), 'x') + "\n" : "l\n";
        const std::string path = dir_.Path() + "/f.txt";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        view_ = ConsoleView::Create(config_.Get());
        ASSERT_TRUE(view_);
        const char* names[] = {path.c_str()};
        view_->OpenFiles(names, 1);
        Settle();
        ASSERT_TRUE(view_->StatusText()[0]);
    }

    // Runs the loop and the worker until both are idle.
    void Settle()
    {
        for (int i = 0; i < 5000; ++i) {
            test::Pump();
            EditView* edit = view_ ? view_->Edit() : nullptr;
            if (edit && edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle() && i > 5)
                break;
            Wait(1);
        }
        test::Pump();
    }

    test::TempDir dir_;
    Ref<ConsoleView> view_;
};

TEST_F(ConsoleViewLayout, TextAreaBesideTheBarsAndTheStatusLine)
{
    struct Case {
        std::int32_t w, h;
        int lines, long_line;
        std::int64_t rows, width;
    } cases[] = {
        {80, 30, 10, 0, 29, 80},  // nothing to scroll: no bars
        {80, 30, 100, 0, 29, 79},  // the vertical bar
        {80, 30, 10, 200, 28, 80},  // the horizontal bar, once the long line was painted
        {80, 30, 100, 200, 28, 79},
        {40, 2, 10, 0, 1, 39},
        {40, 1, 10, 0, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.lines));
        Show(c.w, c.h, c.lines, c.long_line);
        EXPECT_EQ(view_->TextRows(), c.rows);
        EXPECT_EQ(view_->TextWidth(), c.width);
        EXPECT_EQ(view_->PageLines(), static_cast<std::uint64_t>(c.rows > 1 ? c.rows - 1 : 0));
        const Range visible = view_->GetVisibleRange();
        EXPECT_LE(visible.begin.line, visible.end.line);
        EXPECT_LE(visible.begin.column, visible.end.column);
        view_->Close();
        test::Pump();
        view_.Reset();
        ConsoleView::ReleaseRetired();
        test::CloseAllWindows();
        ConShutdown();
    }
}

TEST_F(ConsoleViewLayout, ScrollingStaysWithinTheDocument)
{
    struct Case {
        std::int32_t h;
        int lines;
        std::int64_t scroll;
        std::int64_t top;
    } cases[] = {
        {12, 5, 3, 0},  // shorter than the view: nothing moves
        {12, 5, INT64_MAX, 0},
        {12, 100, INT64_MAX, 101 - 11},  // 101 lines with the empty last one
        {12, 100, 1000, 101 - 11},
        {12, 100, -5, 0},
        {12, 100, INT64_MIN, 0},
        {2, 100, INT64_MAX, 100},
        {1, 100, 7, 7},  // no text rows: the top still stays within the lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " rows, " + std::to_string(c.lines) + " lines, " + std::to_string(c.scroll));
        Show(40, c.h, c.lines);
        view_->Scroll(c.scroll, 0);
        EXPECT_EQ(view_->TopLine(), c.top);
        view_->ScrollCursorToBottom();
        EXPECT_GE(view_->TopLine(), 0);
        view_->ScrollCursorToCenter();
        EXPECT_GE(view_->TopLine(), 0);
        EXPECT_LE(view_->TopLine(), std::max<std::int64_t>(0, 101 - view_->TextRows()));
        // Mouse events on an empty text area are ignored, others go to the core.
        test::Click(3, 0);
        Settle();
        EXPECT_GE(view_->TopLine(), 0);
        view_->Close();
        test::Pump();
        view_.Reset();
        ConsoleView::ReleaseRetired();
        test::CloseAllWindows();
        ConShutdown();
    }
}

TEST_F(ConsoleViewLayout, SetCursorKeepsTheCursorInViewAndFollowMovesTheView)
{
    // 40 x 12: 11 text rows; 101 lines.
    struct Case {
        std::uint64_t start_top;  // the view is first scrolled here
        std::uint64_t line;  // the cursor goes here
        bool follow;
        std::int64_t top;
    } cases[] = {
        {0, 5, false, 0},  // on screen: the view stays
        {0, 30, false, 30 - 10},  // below: the least move puts it on the last row
        {40, 30, false, 30},  // above: on the first row
        {10, 15, true, 15},  // follow: the view moves with the cursor (by 15 - 0)
        {85, 95, true, 90},  // follow is cut at the end of the document
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start_top) + " -> " + std::to_string(c.line));
        Show(40, 12, 100);
        view_->SetCursor(Position{Line{0}, Column{0}}, Position{Line{0}, Column{0}}, SelectionMode::kNone, false);
        view_->Scroll(static_cast<std::int64_t>(c.start_top), 0);
        ASSERT_EQ(view_->TopLine(), static_cast<std::int64_t>(c.start_top));
        view_->SetCursor(Position{Line{c.line}, Column{0}}, kKeepPosition, kKeepMode, c.follow);
        EXPECT_EQ(view_->TopLine(), c.top);
        Position cursor;
        view_->GetCursor(&cursor, nullptr);
        EXPECT_EQ(cursor.line.Get(), c.line);
        const Range visible = view_->GetVisibleRange();
        EXPECT_LE(visible.begin.line.Get(), c.line);
        EXPECT_GE(visible.end.line.Get(), c.line);
        view_->Close();
        test::Pump();
        view_.Reset();
        ConsoleView::ReleaseRetired();
        test::CloseAllWindows();
        ConShutdown();
    }
}

TEST_F(ConsoleViewLayout, OnlyRowsWhoseLookChangedAreRepainted)
{
    auto at = [](std::uint64_t line, std::uint64_t column) { return Position{Line{line}, Column{column}}; };
    struct Step {
        Position cursor;
        Position anchor;
        std::uint32_t mode;
        std::uint64_t rows;  // rows repainted by this step
    } steps[] = {
        {at(3, 0), at(3, 0), 0, 0},  // a move without a selection repaints nothing
        {at(3, 1), at(3, 1), 0, 0},
        {at(3, 1), at(3, 1), 1, 0},  // an empty stream selection looks like none
        {at(4, 1), at(3, 1), 1, 2},  // one line more: from the old to the new end
        {at(5, 1), at(3, 1), 1, 2},
        {at(5, 3), at(3, 1), 1, 1},  // the end moves within its line
        {at(5, 3), at(3, 1), 4, 6},  // another mode: the old span and the new one
        {at(6, 3), at(3, 1), 4, 1},  // a block one row taller: only the new row
        {at(7, 3), at(7, 3), 0, 4},  // the selection goes: its rows
    };
    Show(40, 12, 20);
    std::uint64_t before = view_->InvalidatedRows();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.cursor.line.Get()) + "," + std::to_string(step.cursor.column.Get()) +
                     " mode " + std::to_string(step.mode));
        view_->SetCursor(step.cursor, step.anchor, ModeOfNumber(step.mode), false);
        const std::uint64_t now = view_->InvalidatedRows();
        EXPECT_EQ(now - before, step.rows);
        before = now;
    }
}

// A double click (or Ctrl+click) selects the word under the pointer with
// the cursor on the anchor; the word must be drawn selected at once, or the
// next key replaces a selection nobody saw.
TEST_F(ConsoleViewLayout, AWordSelectedByAClickIsDrawnAtOnce)
{
    for (const std::uint32_t flags : {kMouseDoubleClick, kKeyControl}) {
        SCOPED_TRACE(flags);
        Show(40, 12, 20);
        const std::uint16_t plain = test::AttributeAt(0, 4);
        ASSERT_EQ(test::AttributeAt(0, 3), plain);
        test::Post(test::MouseEvent(0, 3, kMouseButtonLeft, kMouseButtonLeft, flags));
        test::Post(test::MouseEvent(0, 3, kMouseButtonLeft, 0, flags));
        Settle();
        ASSERT_EQ(view_->GetCursor(nullptr, nullptr), SelectionMode::kWord);
        EXPECT_NE(test::AttributeAt(0, 3), plain) << "the selected word looks like plain text";
        EXPECT_EQ(test::AttributeAt(0, 4), plain);
        TearDown();
    }
}

}  // namespace
}  // namespace tsl
