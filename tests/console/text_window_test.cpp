// Windows on a headless console: painting under overlap, ring order with
// topmost windows, focus, capture across a close, modal blocking, resize,
// timers, a repaint pass that cannot spin, and the low-memory reserve.
#include "console/text_window.h"

#include <gtest/gtest.h>

#include "console/toolkit_state.h"
#include "tests/console/probe_client.h"
#include "tests/console/toolkit_support.h"
#include "tests/foundation/failing_allocator.h"

namespace tsl {
namespace {

using test::Probe;
using test::Row;

// Puts text windows on a 40 by 12 headless console and checks two things: the characters left in
// the cell grid and what the Probe clients recorded. A typical test makes windows over probes,
// changes one or posts input, then pumps the loop, because queued events and pending repaints are
// handled there. A probe fills its window with its own letter, so a row read back as text shows
// which window is in front where. The base fixture opens a new console for each test and closes
// leftover windows afterwards, so tests need not close their own.
class TextWindowTest : public test::ToolkitTest {
protected:
    // The result is null when creation fails. A width and height of -1 make the window fill the
    // screen, and such a window follows later screen resizes. Without a parent the window joins
    // the ring of the screen.
    Ref<TextWindow> Make(Probe* probe, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::uint32_t style = 0, TextWindow* parent = nullptr)
    {
        return TextWindow::Create(parent, probe, x, y, w, h, style, config_.Get());
    }
};

TEST_F(TextWindowTest, OverlappedCellsArePaintedOnceByTheFrontWindow)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<Probe> front = MakeRef<Probe>('b');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, -1, -1);
    Ref<TextWindow> b = Make(front.Get(), 5, 2, 10, 4);
    ASSERT_TRUE(a && b);
    test::Pump();
    EXPECT_EQ(Row(1), std::string(40, 'a'));
    EXPECT_EQ(Row(2), std::string(5, 'a') + std::string(10, 'b') + std::string(25, 'a'));
    // The grid has 480 cells and b hides 40 of them, so a must paint exactly 440. A higher count
    // would mean that hidden cells were painted first and then overwritten.
    EXPECT_EQ(back->painted, 40 * 12 - 40);
    EXPECT_EQ(front->painted, 40);

    // Invalidating the back window repaints only what shows of it, and the
    // front window's cells stay untouched.
    back->painted = front->painted = 0;
    a->InvalidateAll();
    test::Pump();
    EXPECT_EQ(back->painted, 40 * 12 - 40);
    EXPECT_EQ(front->painted, 0);

    back->painted = front->painted = 0;
    a->Invalidate(4, 1, 3, 3);  // two of the nine cells lie under b
    test::Pump();
    // The request covers columns 4 to 6 of rows 1 to 3. Window b starts at column 5, row 2 and so
    // hides four of those nine cells, which leaves five for a.
    EXPECT_EQ(back->painted, 9 - 4);
    EXPECT_EQ(front->painted, 0);

    // Moving the front window repaints the uncovered cells with the back one.
    back->painted = front->painted = 0;
    b->Move(20, 2, 10, 4);
    test::Pump();
    EXPECT_EQ(Row(3), std::string(20, 'a') + std::string(10, 'b') + std::string(10, 'a'));
    // The old place, columns 5 to 14, and the new one, columns 20 to 29, do not overlap. So all 40
    // old cells go back to a, and b paints its 40 cells again at the new place.
    EXPECT_EQ(back->painted, 40);
    EXPECT_EQ(front->painted, 40);
}

TEST_F(TextWindowTest, ClosingUncoversAndHandsTheFocusOn)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<Probe> front = MakeRef<Probe>('b');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, -1, -1, kWindowTakesKeys);
    Ref<TextWindow> b = Make(front.Get(), 5, 2, 10, 4, kWindowTakesKeys);
    test::Pump();
    // Both windows take keys, and the one created last becomes active without a call to Activate.
    EXPECT_EQ(GetFocusWindow(), b);
    EXPECT_TRUE(back->Has("deactivated"));
    b->Close();
    test::Pump();
    EXPECT_TRUE(b->IsClosed());
    EXPECT_EQ(Row(3), std::string(40, 'a'));
    EXPECT_EQ(GetFocusWindow(), a);
    EXPECT_TRUE(a->IsActive());
    test::Type(kVkEnter);
    test::Pump();
    EXPECT_TRUE(back->Has("key 13"));
    EXPECT_FALSE(front->Has("key 13"));
}

TEST_F(TextWindowTest, TopmostWindowsStayInFrontOfNormalOnes)
{
    Ref<Probe> normal1 = MakeRef<Probe>('n');
    Ref<Probe> top = MakeRef<Probe>('t');
    Ref<Probe> normal2 = MakeRef<Probe>('m');
    Ref<TextWindow> n = Make(normal1.Get(), 0, 0, 20, 5, kWindowTakesKeys);
    Ref<TextWindow> t = Make(top.Get(), 10, 0, 20, 5, kWindowTopmost);
    Ref<TextWindow> m = Make(normal2.Get(), 5, 0, 20, 5, kWindowTakesKeys);
    test::Pump();
    // m is in front of n but behind t, though t was the active window.
    EXPECT_EQ(test::Cells(0, 0, 30), std::string(5, 'n') + std::string(5, 'm') + std::string(20, 't'));
    // Activation moves n ahead of m but not past t, so columns 5 to 9 change from m to n while t
    // keeps columns 10 to 29.
    n->Activate();
    test::Pump();
    EXPECT_EQ(test::Cells(0, 0, 30), std::string(10, 'n') + std::string(20, 't'));
    Ref<TextWindow> screen = GetScreen();
    EXPECT_EQ(screen->GetFrontChild(), t);
    EXPECT_EQ(t->GetNext(), n);
    EXPECT_EQ(n->GetNext(), m);
    EXPECT_EQ(m->GetNext(), t);  // a ring
}

TEST_F(TextWindowTest, ActivatingAChildBringsItsWholeParentForward)
{
    Ref<Probe> pa = MakeRef<Probe>('a');
    Ref<Probe> pb = MakeRef<Probe>('b');
    Ref<Probe> pc = MakeRef<Probe>('c');
    Ref<TextWindow> a = Make(pa.Get(), 0, 0, 20, 5, kWindowTakesKeys);
    Ref<TextWindow> c = Make(pc.Get(), 0, 0, 2, 1, kWindowTakesKeys, a.Get());
    Ref<TextWindow> b = Make(pb.Get(), 10, 0, 20, 5, kWindowTakesKeys);
    test::Pump();
    EXPECT_EQ(test::Cells(0, 1, 30), std::string(10, 'a') + std::string(20, 'b'));
    // The child gets the focus, but its parent must move in the ring of the screen too. Otherwise
    // b would still cover columns 10 to 19 of a.
    c->Activate();
    test::Pump();
    EXPECT_EQ(GetFocusWindow(), c);
    EXPECT_EQ(test::Cells(0, 0, 30), "cc" + std::string(18, 'a') + std::string(10, 'b'));
    EXPECT_EQ(test::Cells(0, 1, 30), std::string(20, 'a') + std::string(10, 'b'));
}

TEST_F(TextWindowTest, ModalWindowDropsClicksOutsideIt)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<Probe> modal = MakeRef<Probe>('m');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, -1, -1, kWindowTakesKeys);
    Ref<TextWindow> m = Make(modal.Get(), 10, 3, 10, 4, kWindowModal | kWindowTopmost | kWindowTakesKeys);
    test::Pump();
    // Losing activation to the modal window is logged as well, so the log has to be emptied before
    // it can prove that no click arrived.
    back->log.clear();
    test::Click(1, 1);
    test::Click(12, 4);
    test::Pump();
    EXPECT_TRUE(back->log.empty());
    // Clients get positions relative to their window: column 12, row 4 on the screen is 2,1 in a
    // window placed at 10,3. The last pair is the changed buttons and the buttons now down, so 1/1
    // is the press and 1/0 the release.
    EXPECT_TRUE(modal->Has("mouse 2,1 1/1"));
    EXPECT_TRUE(modal->Has("mouse 2,1 1/0"));
}

TEST_F(TextWindowTest, CloseOnPressClearsTheCaptureSoTheReleaseGoesElsewhere)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, -1, -1);
    Ref<Probe> box = MakeRef<Probe>('d');
    Ref<TextWindow> d = Make(box.Get(), 5, 2, 10, 4);
    box->on_mouse = [&](std::int32_t, std::int32_t, std::uint8_t changed, std::uint8_t down) {
        if (changed & down)
            box->window_->Close();
    };
    d = nullptr;  // only the screen's ring holds it now
    // Press and release are both queued before the loop runs, so the window closes between the
    // two. The release must then be aimed afresh by position, and it reaches the window behind at
    // 6,3.
    test::Click(6, 3);
    test::Pump();
    EXPECT_TRUE(box->Has("mouse 1,1 1/1"));
    EXPECT_TRUE(box->Has("closed"));
    EXPECT_FALSE(box->Has("mouse 1,1 1/0"));
    EXPECT_TRUE(back->Has("mouse 6,3 1/0"));
}

TEST_F(TextWindowTest, ResizeFollowsFullScreenWindowsAndKeepsOthersReachable)
{
    Ref<Probe> full = MakeRef<Probe>('f');
    Ref<Probe> dialog = MakeRef<Probe>('d');
    Ref<Probe> hidden = MakeRef<Probe>('h');
    Ref<Probe> small = MakeRef<Probe>('s');
    Ref<TextWindow> f = Make(full.Get(), 0, 0, -1, -1);
    Ref<TextWindow> d = Make(dialog.Get(), 25, 8, 14, 4, kWindowTopmost);
    Ref<TextWindow> s = Make(small.Get(), 2, 1, 5, 2, kWindowTopmost);
    Ref<TextWindow> h = Make(hidden.Get(), 0, 0, 10, 3, kWindowTopmost);
    h->Hide();
    test::Pump();
    ConsoleEvent resize;
    resize.kind = kConEventResize;
    resize.resize.width = 30;
    resize.resize.height = 8;
    test::Post(resize);
    test::Pump();
    std::int32_t x, y, w, hh;
    f->GetRect(&x, &y, &w, &hh);
    EXPECT_EQ((std::vector<int>{x, y, w, hh}), (std::vector<int>{0, 0, 30, 8}));
    d->GetRect(&x, &y, &w, &hh);
    // On a 30 by 8 screen a 14 by 4 window fits no further right than column 16 (30 - 14) and no
    // lower than row 4 (8 - 4), so it is pulled in from 25,8 with its size kept.
    EXPECT_EQ((std::vector<int>{x, y, w, hh}), (std::vector<int>{16, 4, 14, 4}));
    s->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{2, 1}));
    h->GetRect(&x, &y, nullptr, nullptr);
    // A hidden window sits far off the screen, and a resize must not pull it back into view as it
    // does the dialog.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{-1000, -1000}));
    // Row reads the width from the console, so this match also shows that the grid itself is now
    // 30 columns wide.
    EXPECT_EQ(Row(7), std::string(16, 'f') + std::string(14, 'd'));

    // A window larger than the screen keeps its top left on it.
    d->Move(3, 3, 50, 20);
    // Plain centring would give negative positions here, (30 - 50) / 2 = -10 across and (8 - 20) /
    // 2 = -6 down, so both are held at 0.
    d->Centre();
    d->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{0, 0}));
}

TEST_F(TextWindowTest, TimersSurviveWindowsClosedByOtherTimers)
{
    Ref<Probe> one = MakeRef<Probe>('1');
    Ref<Probe> two = MakeRef<Probe>('2');
    Ref<TextWindow> a = Make(one.Get(), 0, 0, 5, 5);
    Ref<TextWindow> b = Make(two.Get(), 5, 0, 5, 5);
    a->SetTimer(0);
    b->SetTimer(0);
    one->on_timer = [&] {
        if (two->window_)
            two->window_->Close();
    };
    two->on_timer = [&] {
        if (one->window_)
            one->window_->Close();
    };
    // With the local references gone, closing a window from the other one's timer can release it
    // while timers are still being run.
    b = nullptr;
    a = nullptr;
    test::Pump();
    // Whichever ran first closed the other; nothing ran on a closed window.
    EXPECT_EQ(one->timer_calls + two->timer_calls, 1);
}

TEST_F(TextWindowTest, ARepaintPassThatKeepsInvalidatingStops)
{
    Ref<Probe> restless = MakeRef<Probe>('r');
    Ref<TextWindow> w = Make(restless.Get(), 0, 0, 5, 5);
    restless->on_paint = [&] { restless->window_->InvalidateAll(); };
    // Painting marks the window dirty again, so a pass that ran until nothing was dirty would
    // never end. The range accepts a few rounds without fixing their number.
    RepaintScreen();
    EXPECT_GE(restless->paint_calls, 1);
    EXPECT_LE(restless->paint_calls, 4);
    // The handler refers to a local variable and TearDown runs the loop again, so it is removed
    // before the body ends. The pump can then paint what is still dirty without causing more.
    restless->on_paint = nullptr;
    test::Pump();
}

TEST_F(TextWindowTest, CursorShowsOnlyWhereTheFocusWindowIsUncovered)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<Probe> front = MakeRef<Probe>('b');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, -1, -1, kWindowTakesKeys);
    Ref<TextWindow> b = Make(front.Get(), 10, 0, 5, 5, kWindowTopmost);
    a->Activate();
    a->SetCursor(3, 1, 2);
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(a->GetCursor(&x, &y), 2);
    EXPECT_EQ(HitTest(3, 1), a);
    EXPECT_EQ(HitTest(11, 1), b);
    // Column 50 lies beyond the 40 columns of the screen, so no window is found there, not even
    // the full-screen one.
    EXPECT_EQ(HitTest(50, 1), nullptr);
    test::Pump();
}

TEST_F(TextWindowTest, CreationFailsCleanlyWithoutMemoryAndTheReserveComesBack)
{
    Ref<Probe> probe = MakeRef<Probe>('p');
    {
        // The failure applies inside these braces, so the next Make can succeed with the same
        // probe.
        test::FailNothrowAllocations fail(1);
        EXPECT_FALSE(Make(probe.Get(), 0, 0, 5, 5));
    }
    // A failed creation must not leave behind a screen with no windows.
    EXPECT_FALSE(GetScreen());
    Ref<TextWindow> w = Make(probe.Get(), 0, 0, 5, 5);
    ASSERT_TRUE(w);
    EXPECT_TRUE(ReserveExists());
    ReleaseReserve();
    EXPECT_FALSE(ReserveExists());
    RestoreReserve();
    EXPECT_TRUE(ReserveExists());

    Ref<Probe> refuses = MakeRef<Probe>('x');
    refuses->fail_create = true;
    EXPECT_FALSE(Make(refuses.Get(), 0, 0, 5, 5));
    // Only the local reference may remain; a higher count would mean that the refused window still
    // held its client.
    EXPECT_EQ(refuses->RefCount(), 1u);
}

TEST_F(TextWindowTest, WithoutRegionNodesEveryWindowIsRepaintedWhole)
{
    Ref<Probe> back = MakeRef<Probe>('a');
    Ref<Probe> front = MakeRef<Probe>('b');
    Ref<TextWindow> a = Make(back.Get(), 0, 0, 20, 5);
    Ref<TextWindow> b = Make(front.Get(), 5, 2, 10, 4);
    test::Pump();
    back->painted = front->painted = 0;
    // The limit is set after the first pump, so the windows are already painted and clean when the
    // region runs out of nodes. One dirty cell then costs a full repaint of both windows.
    DirtyRegion::SetNodeLimitForTesting(0);
    a->Invalidate(0, 0, 1, 1);
    test::Pump();
    // The limit belongs to no single window, and left at 0 it would carry over into later tests. A
    // failed assertion inside Pump returns from Pump alone, so this line is still reached.
    DirtyRegion::SetNodeLimitForTesting(-1);
    // Back to front, each window whole; the screen shows '+'.
    EXPECT_EQ(back->painted, 20 * 5);
    EXPECT_EQ(front->painted, 10 * 4);
    EXPECT_EQ(Row(3), "aaaaa" + std::string(10, 'b') + "aaaaa" + std::string(20, '+'));
    EXPECT_EQ(Row(5).substr(0, 16), "+++++" + std::string(10, 'b') + "+");
}

TEST_F(TextWindowTest, SuspendedWindowsWaitForResume)
{
    Ref<Probe> probe = MakeRef<Probe>('a');
    Ref<TextWindow> a = Make(probe.Get(), 0, 0, 5, 5);
    test::Pump();
    probe->painted = 0;
    a->Suspend();
    a->Invalidate(0, 0, 2, 2);
    test::Pump();
    EXPECT_EQ(probe->painted, 0);
    a->Resume();
    test::Pump();
    // The 2 by 2 area marked during the suspension is kept, and resuming paints just those four
    // cells, not all 25.
    EXPECT_EQ(probe->painted, 4);
}

TEST_F(TextWindowTest, PastedTextReachesTheFocusWindow)
{
    Ref<Probe> probe = MakeRef<Probe>('p');
    Ref<TextWindow> w = Make(probe.Get(), 0, 0, 5, 5, kWindowTakesKeys);
    static const std::uint8_t text[] = {'h', 'i'};
    ConsoleEvent paste;
    paste.kind = kConEventPaste;
    // Both flags on one event make it a complete paste, with no further pieces to wait for.
    paste.paste.flags = kConPasteBegin | kConPasteEnd;
    paste.paste.bytes = text;
    // The bytes have no terminating zero, so the size alone marks their end.
    paste.paste.size = 2;
    test::Post(paste);
    test::Pump();
    EXPECT_TRUE(probe->Has("paste hi"));
}

}  // namespace
}  // namespace tsl
