// The window thread: the application's token-holding event delivery, the
// call queue with its wake event, call-and-wait frames, window destruction
// from any thread and the live count.
#include "windowed/window_thread.h"

#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <new>

#include "foundation/block_pool.h"
#include "foundation/run_token.h"

namespace tsl {
namespace {

struct CallNode {
    CallNode* next;
    WindowCall function;
    void* argument;
};

// The event that makes the loop drain the queue.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 100);

// Receives the wake events on the window thread and drains the queue.
class CallReceiver final : public QObject {
public:
    bool event(QEvent* event) override;
};

// The window thread's state. Everything below is changed only under the
// run token.
WindowApplication* application = nullptr;
ThreadRecord* window_record = nullptr;  // the window thread's record while the application lives
CallReceiver* receiver = nullptr;
Ref<BlockPool> pool;
CallNode* head = nullptr;  // non-empty queue: a wake event is pending or a pass runs
CallNode* tail = nullptr;
std::uint64_t queued = 0;
bool draining = false;
bool running = false;  // inside Run: calls are served even with the live count at 0
std::int32_t live_count = 0;
std::uint64_t wakes_posted = 0;
std::uint64_t passes = 0;  // passes that ran at least one call
// Written by the window thread before it holds the token, so atomic.
std::atomic<std::uint64_t> longest_wait_us{0};

void DrainQueue()
{
    if (draining || !head)
        return;
    draining = true;
    ++passes;
    while (head) {
        CallNode* node = head;
        // The node stays at the head while it runs, so that calls queued
        // meanwhile join this pass instead of posting another wake.
        node->function(node->argument);
        head = node->next;
        if (!head)
            tail = nullptr;
        --queued;
        pool->Free(node);
    }
    draining = false;
}

bool CallReceiver::event(QEvent* event)
{
    if (event->type() != kWakeEvent)
        return QObject::event(event);
    DrainQueue();
    return true;
}

void DestroyNow(void* argument)
{
    QWidget* window = static_cast<QWidget*>(argument);
    window->hide();
    window->deleteLater();
}

void QuitNow(void*)
{
    if (application && live_count == 0)
        application->quit();
}

struct CallFrame {
    ThreadRecord* waiter;
    WindowCall function;
    void* argument;
    bool done;  // set on the window thread once the call has run
};

void Forward(void* argument)
{
    CallFrame* frame = static_cast<CallFrame*>(argument);
    frame->function(frame->argument);
    frame->done = true;
    Wake(frame->waiter);
}

}  // namespace

WindowApplication::WindowApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Windows end the process through the live count, not by closing.
    setQuitOnLastWindowClosed(false);
    application = this;
    window_record = CurrentThreadRecord();
    pool = BlockPool::Create(sizeof(CallNode), 0);
    receiver = new (std::nothrow) CallReceiver;
    ok_ = pool && receiver && window_record;
}

WindowApplication::~WindowApplication()
{
    DrainQueue();
    delete receiver;
    receiver = nullptr;
    pool.Reset();
    window_record = nullptr;
    application = nullptr;
}

void WindowApplication::Run()
{
    (void)SetPriority(kWindowThreadPriority);
    running = true;
    if (live_count > 0) {
        BlockingCall outside;
        exec();
    }
    DrainQueue();
    running = false;
}

bool WindowApplication::notify(QObject* receiver_object, QEvent* event)
{
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver_object, event);
    const auto asked = std::chrono::steady_clock::now();
    TokenScope scope;
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked);
    const std::uint64_t us = static_cast<std::uint64_t>(waited.count());
    if (us > longest_wait_us.load(std::memory_order_relaxed))
        longest_wait_us.store(us, std::memory_order_relaxed);
    return QApplication::notify(receiver_object, event);
}

bool OnWindowThread() { return !application || CurrentThreadRecord() == window_record; }

bool RunOnWindowThread(WindowCall function, void* argument)
{
    if (!function)
        return false;
    if (OnWindowThread()) {
        function(argument);
        return true;
    }
    AssertTokenHeld("windowed\\window_thread");
    // Nothing keeps the loop alive: a call would never be served.
    if (!running && live_count == 0)
        return false;
    if (!pool || !receiver)
        return false;
    CallNode* node = static_cast<CallNode*>(pool->Allocate());
    if (!node)
        return false;
    node->next = nullptr;
    node->function = function;
    node->argument = argument;
    if (!head) {
        QEvent* wake = new (std::nothrow) QEvent(kWakeEvent);
        if (!wake) {
            pool->Free(node);
            return false;
        }
        head = tail = node;
        ++wakes_posted;
        QCoreApplication::postEvent(receiver, wake);
    } else {
        tail->next = node;
        tail = node;
    }
    ++queued;
    return true;
}

bool CallOnWindowThread(WindowCall function, void* argument)
{
    if (!function)
        return false;
    if (OnWindowThread()) {
        function(argument);
        return true;
    }
    CallFrame frame{CurrentThreadRecord(), function, argument, false};
    if (!frame.waiter || !RunOnWindowThread(Forward, &frame))
        return false;
    // A Wake left over from elsewhere may end a Wait early; the flag tells.
    while (!frame.done)
        (void)Wait(kInfinite);
    return true;
}

void DestroyWindow(QWidget* window)
{
    if (!window)
        return;
    if (RunOnWindowThread(DestroyNow, window))
        return;
    window->deleteLater();
}

void IncreaseLiveCount() { ++live_count; }

void DecreaseLiveCount()
{
    if (live_count > 0 && --live_count == 0 && !RunOnWindowThread(QuitNow, nullptr) && application)
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::int32_t LiveCount() { return live_count; }
std::uint64_t LongestTokenWaitUs() { return longest_wait_us.load(std::memory_order_relaxed); }
void ResetTokenWaitStatistics() { longest_wait_us.store(0, std::memory_order_relaxed); }
std::uint64_t WakesPosted() { return wakes_posted; }
std::uint64_t QueuePasses() { return passes; }
std::uint64_t QueuedCalls() { return queued; }

}  // namespace tsl
