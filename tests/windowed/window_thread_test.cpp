// The window thread: calls from editor threads while the window paints,
// one wake per empty-to-non-empty queue, the loop ending during a flood,
// window destruction from another thread.
#include "windowed/window_thread.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <vector>

#include "foundation/run_token.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

WindowApplication* App()
{
    static int argc = 1;
    static char name[] = "window_thread_test";
    static char* argv[] = {name, nullptr};
    static WindowApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new WindowApplication(argc, argv);
    }();
    return app;
}

// Paints all the time, so that calls meet paint events in the loop.
class BusyWidget final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), paints % 2 ? Qt::black : Qt::white);
        ++paints;
        update();
    }
};

struct Record {
    int thread;
    int sequence;
};
std::vector<Record> records;  // changed on the window thread only
int finished = 0;
int served = 0;
bool wrong_thread = false;

struct Call {
    int thread;
    int sequence;
};

void Note(void* argument)
{
    const Call* call = static_cast<const Call*>(argument);
    if (!OnWindowThread() || !CallerHoldsToken())
        wrong_thread = true;
    records.push_back(Record{call->thread, call->sequence});
}

void ThreadDone(void*)
{
    if (++finished == 8)
        DecreaseLiveCount();
}

TEST(WindowThreadTest, CallsFromEightThreadsRunInOrderWhileTheWindowPaints)
{
    ASSERT_TRUE(App()->Ok());
    records.clear();
    finished = 0;
    wrong_thread = false;
    BusyWidget widget;
    widget.resize(200, 100);
    widget.show();
    IncreaseLiveCount();
    constexpr int kCalls = 300;
    std::vector<std::vector<Call>> calls(8, std::vector<Call>(kCalls));
    std::vector<test::Worker> workers(8);
    for (int t = 0; t < 8; ++t) {
        workers[t].body = [t, &calls] {
            for (int i = 0; i < kCalls; ++i) {
                calls[t][i] = Call{t, i};
                // Half wait for their call, half only queue it (their
                // frame lives in `calls` beyond the loop).
                if (i % 2)
                    ASSERT_TRUE(CallOnWindowThread(Note, &calls[t][i]));
                else
                    ASSERT_TRUE(RunOnWindowThread(Note, &calls[t][i]));
            }
            ASSERT_TRUE(RunOnWindowThread(ThreadDone, nullptr));
        };
        ASSERT_NE(test::Start(&workers[t]), nullptr);
    }
    App()->Run();
    test::Finish(8);
    EXPECT_FALSE(wrong_thread);
    ASSERT_EQ(records.size(), 8u * kCalls);
    std::vector<int> next(8, 0);
    for (const Record& r : records) {
        EXPECT_EQ(r.sequence, next[r.thread]) << "thread " << r.thread;
        next[r.thread] = r.sequence + 1;
    }
    EXPECT_GT(widget.paints, 0);
    EXPECT_EQ(LiveCount(), 0);
}

TEST(WindowThreadTest, ABurstOfCallsPostsOneWakeAndRunsInOnePass)
{
    ASSERT_TRUE(App()->Ok());
    records.clear();
    const std::uint64_t wakes = WakesPosted();
    const std::uint64_t passes = QueuePasses();
    std::vector<Call> calls(50);
    std::uint64_t wakes_during_burst = 0;
    std::uint64_t queued_during_burst = 0;
    test::Worker worker;
    worker.body = [&] {
        for (int i = 0; i < 50; ++i) {
            calls[i] = Call{0, i};
            ASSERT_TRUE(RunOnWindowThread(Note, &calls[i]));
        }
        wakes_during_burst = WakesPosted() - wakes;
        queued_during_burst = QueuedCalls();
        ASSERT_TRUE(RunOnWindowThread([](void*) { DecreaseLiveCount(); }, nullptr));
    };
    IncreaseLiveCount();
    ASSERT_NE(test::Start(&worker), nullptr);
    // The window thread is not in its loop yet: the calls pile up.
    test::Finish(1);
    EXPECT_EQ(wakes_during_burst, 1u);
    EXPECT_EQ(queued_during_burst, 50u);
    App()->Run();
    EXPECT_EQ(records.size(), 50u);
    EXPECT_EQ(WakesPosted() - wakes, 1u);
    EXPECT_EQ(QueuePasses() - passes, 1u);
    EXPECT_EQ(QueuedCalls(), 0u);
}

void Serve(void*)
{
    if (++served == 500)
        DecreaseLiveCount();
}

TEST(WindowThreadTest, ClosingDuringAFloodEndsAndLaterCallsFallBack)
{
    ASSERT_TRUE(App()->Ok());
    served = 0;
    std::vector<test::Worker> workers(8);
    std::vector<int> refused(8, 0);
    for (int t = 0; t < 8; ++t) {
        workers[t].body = [t, &refused] {
            for (int i = 0; i < 1000000; ++i) {
                if (!CallOnWindowThread(Serve, nullptr)) {
                    refused[t] = 1;
                    return;
                }
            }
        };
    }
    IncreaseLiveCount();
    for (test::Worker& w : workers)
        ASSERT_NE(test::Start(&w), nullptr);
    App()->Run();
    const int at_end = served;
    test::Finish(8);
    EXPECT_GE(at_end, 500);
    EXPECT_EQ(served, at_end);  // nothing ran once the loop had ended
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(refused[t], 1) << "thread " << t;
}

TEST(WindowThreadTest, AWindowIsDestroyedFromAnEditorThread)
{
    ASSERT_TRUE(App()->Ok());
    QPointer<QWidget> window = new QWidget;
    window->show();
    test::Worker worker;
    worker.body = [&] {
        DestroyWindow(window.data());
        ASSERT_TRUE(RunOnWindowThread([](void*) { DecreaseLiveCount(); }, nullptr));
    };
    IncreaseLiveCount();
    ASSERT_NE(test::Start(&worker), nullptr);
    App()->Run();
    test::Finish(1);
    // The deletion was posted by the queued call and ran before the loop
    // returned, or runs at the next event pass.
    for (int i = 0; i < 1000 && window; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace tsl
