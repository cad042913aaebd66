// The loop on real threads: closes from other threads wake it, windows run
// from other threads wait for the loop thread, nested loops, the loop thread
// is the screen's creator, and close requests reach their handler.
#include "console/event_loop.h"

#include <gtest/gtest.h>

#include "foundation/run_token.h"
#include "tests/console/probe_client.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::Probe;
using test::Worker;

class EventLoopTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // A watchdog: should a loop never end, it closes everything after a
        // long while instead of hanging the test, and says so.
        watchdog_ = MakeRef<Probe>(' ');
        dog_ = TextWindow::Create(nullptr, watchdog_.Get(), -1000, -1000, 1, 1, 0, config_.Get());
        ASSERT_TRUE(dog_);
        dog_->SetTimer(20000);
        watchdog_->on_timer = [this] {
            ADD_FAILURE() << "the loop did not end";
            test::CloseAllWindows();
        };
    }
    void TearDown() override
    {
        EXPECT_EQ(watchdog_->timer_calls, 0);
        dog_ = nullptr;
        ToolkitTest::TearDown();
        EXPECT_EQ(ThreadCount(), 1);
    }
    Ref<TextWindow> Make(Probe* probe, std::uint32_t style = kWindowTakesKeys)
    {
        return TextWindow::Create(nullptr, probe, 2, 2, 10, 4, style, config_.Get());
    }

    Ref<Probe> watchdog_;
    Ref<TextWindow> dog_;
};

TEST_F(EventLoopTest, ACloseFromAnotherThreadWakesTheLoopAtOnce)
{
    Ref<Probe> probe = MakeRef<Probe>('w');
    Ref<TextWindow> w = Make(probe.Get());
    Worker worker;
    worker.body = [&] {
        w->Close();
        // Deferred to the loop, which is the only thread that closes.
        EXPECT_FALSE(probe->Has("closed"));
    };
    ASSERT_TRUE(test::Start(&worker));
    RunWindow(w.Get());
    EXPECT_TRUE(w->IsClosed());
    EXPECT_TRUE(probe->Has("closed"));
    test::Finish(1);
}

TEST_F(EventLoopTest, NestedLoopsEndInnermostFirstAndAnInnerWindowClosedElsewhereEndsItsLoop)
{
    Ref<Probe> outer = MakeRef<Probe>('o');
    Ref<Probe> inner = MakeRef<Probe>('i');
    Ref<TextWindow> a = Make(outer.Get());
    std::vector<std::string> order;
    Worker worker;
    outer->on_key = [&](std::uint8_t key, std::uint16_t flags) {
        if (key != 'N' || (flags & kKeyReleased))
            return;
        Ref<TextWindow> b = Make(inner.Get());
        worker.body = [&b] { b->Close(); };
        ASSERT_TRUE(test::Start(&worker));
        order.push_back("inner runs");
        RunWindow(b.Get());
        order.push_back("inner ended");
        outer->window_->Close();
    };
    test::Post(test::KeyEvent('N'));
    RunWindow(a.Get());
    order.push_back("outer ended");
    EXPECT_EQ(order, (std::vector<std::string>{"inner runs", "inner ended", "outer ended"}));
    EXPECT_TRUE(inner->Has("closed"));
    test::Finish(1);
}

TEST_F(EventLoopTest, AWindowRunFromAnotherThreadWaitsForTheLoopThreadToCloseIt)
{
    // The screen exists (made by this thread) before the worker shows its
    // box, as at start-up when a worker reports an error early.
    Ref<Probe> main_window = MakeRef<Probe>('m');
    Ref<TextWindow> m = Make(main_window.Get(), 0);
    Ref<Probe> box = MakeRef<Probe>('b');
    ThreadRecord* key_thread = nullptr;
    box->on_key = [&](std::uint8_t, std::uint16_t flags) {
        key_thread = CurrentThreadRecord();
        if (!(flags & kKeyReleased))
            box->window_->Close();
    };
    bool returned = false;
    Worker worker;
    worker.body = [&] {
        Ref<TextWindow> b = Make(box.Get());
        ASSERT_TRUE(b);
        RunWindow(b.Get());  // waits: this thread is not the loop thread
        returned = b->IsClosed();
        m->Close();
    };
    ASSERT_TRUE(test::Start(&worker));
    EXPECT_FALSE(returned);
    test::Post(test::KeyEvent(kVkEnter));
    RunWindow(m.Get());
    test::Finish(1);
    EXPECT_TRUE(returned);
    EXPECT_EQ(key_thread, CurrentThreadRecord());
}

TEST_F(EventLoopTest, CloseRequestsReachTheirHandlerOrEndTheLoop)
{
    Ref<Probe> probe = MakeRef<Probe>('w');
    Ref<TextWindow> w = Make(probe.Get());
    int requests = 0;
    struct Context {
        int* requests;
        TextWindow* window;
    } context{&requests, w.Get()};
    SetCloseRequestHandler(
        [](void* raw) {
            auto* c = static_cast<Context*>(raw);
            ++*c->requests;
            c->window->Close();
        },
        &context);
    ConsoleEvent close;
    close.kind = kConEventClose;
    test::Post(close);
    RunWindow(w.Get());
    EXPECT_EQ(requests, 1);
    SetCloseRequestHandler(nullptr, nullptr);

    // Without a handler the request closes every window.
    Ref<Probe> other = MakeRef<Probe>('x');
    Ref<TextWindow> x = Make(other.Get());
    test::Post(close);
    RunWindow(nullptr);
    EXPECT_TRUE(x->IsClosed());
    EXPECT_FALSE(GetScreen());
}

TEST_F(EventLoopTest, AKeystrokeThatInvalidatesOftenPostsOneWakeUp)
{
    Ref<Probe> probe = MakeRef<Probe>('w');
    Ref<TextWindow> w = Make(probe.Get());
    probe->on_key = [&](std::uint8_t, std::uint16_t) {
        probe->window_->Invalidate(0, 0, 3, 1);
        probe->window_->Invalidate(5, 1, 2, 1);
        probe->window_->SetCursor(1, 1, 1);
    };
    test::Pump();
    probe->painted = 0;
    const std::uint64_t wakes = PostedWakeCount();
    const std::uint64_t passes = LoopPassCount();
    test::Post(test::KeyEvent('A', 0, 'a'));
    test::Pump();
    EXPECT_EQ(PostedWakeCount() - wakes, 1u);
    EXPECT_EQ(LoopPassCount() - passes, 2u);  // the key, then its repaint
    EXPECT_EQ(probe->painted, 5);
    EXPECT_TRUE(probe->Has("key 65"));
}

// Keys typed before a box opened reach it before anything typed later, and
// are dropped once it has closed.
TEST_F(EventLoopTest, ReplayedKeysComeBeforeQueuedOnesWhileTheirWindowIsOpen)
{
    Ref<Probe> probe = MakeRef<Probe>('w');
    Ref<TextWindow> w = Make(probe.Get());
    test::Pump();
    probe->log.clear();
    test::Post(test::KeyEvent('B', 0, 'b'));
    KeyStroke typed[2];
    typed[0].virtual_key = 'A';
    typed[1].virtual_key = 'A';
    typed[1].state = kKeyReleased;
    ReplayKeysTo(w.Get(), typed, 2);
    test::Pump();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"key 65", "key 65 up", "key 66"}));

    Ref<Probe> gone = MakeRef<Probe>('g');
    Ref<TextWindow> box = Make(gone.Get());
    ReplayKeysTo(box.Get(), typed, 1);
    box->Close();
    probe->log.clear();
    test::Pump();
    EXPECT_FALSE(gone->Has("key 65"));
    EXPECT_FALSE(probe->Has("key 65")) << "a closed box's keys go nowhere else";
}

}  // namespace
}  // namespace tsl
