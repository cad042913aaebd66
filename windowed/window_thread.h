// The window thread of tslw: Qt's GUI thread, which owns every window of the
// process. Editor threads never touch a window; they hand it work through
// the call queue, either without waiting (RunOnWindowThread) or waiting on
// their own stack for the result (CallOnWindowThread).
//
// The window thread runs window code under the run token: every event the
// application delivers is wrapped in a TokenScope, and the token is given up
// while Qt waits for the next event. The queue is a FIFO of pool nodes,
// changed only under the token; one wake event is posted when it goes from
// empty to non-empty, and each wake drains it whole (calls queued by a call
// run in the same pass). The live count keeps the process running: each
// editor window and each modeless dialog counts; the loop quits at 0.
#pragma once

#include <QApplication>

#include <cstdint>

class QWidget;

namespace tsl {

using WindowCall = void (*)(void* argument);

// Priority of the window thread for the run token: above every editor
// thread, so that a window does not wait behind a long command.
inline constexpr std::int32_t kWindowThreadPriority = 100;

class WindowApplication final : public QApplication {
public:
    // Makes the calling thread the window thread and the pool of the call
    // queue (Ok() is false when the pool could not be made).
    WindowApplication(int& argc, char** argv);
    ~WindowApplication() override;
    bool Ok() const { return ok_; }

    // Runs the loop until the live count has gone to 0, with the run token
    // given up while Qt waits; calls still queued afterwards run before it
    // returns. Returns at once when the live count is already 0.
    void Run();

    // Delivers every event under the run token.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool ok_ = false;
};

// True on the window thread (and on every thread while no window thread
// exists, so that code made for both runs its work at once).
bool OnWindowThread();

// Runs `function(argument)` on the window thread: at once when called
// there, otherwise queued without waiting. False when no node could be had,
// or when nothing would serve the call: the live count is 0 outside Run
// (the loop has ended). The caller applies its own fallback. The caller
// holds the run token.
[[nodiscard]] bool RunOnWindowThread(WindowCall function, void* argument);

// Runs `function(argument)` on the window thread and returns once it has
// run: the call's frame lives on the caller's stack and the caller waits
// with the run token given up (Wait/Wake). False, without running it, when
// it could not be queued or the calling thread has no thread record.
[[nodiscard]] bool CallOnWindowThread(WindowCall function, void* argument);

// Destroys a top-level window from any thread: on the window thread it is
// hidden at once and deleted when control is back in the loop; from another
// thread the same is queued, and when even that fails its deletion is
// posted to Qt directly.
void DestroyWindow(QWidget* window);

// The live count; the loop quits when a decrease brings it to 0.
void IncreaseLiveCount();
void DecreaseLiveCount();
std::int32_t LiveCount();

// The longest time the window thread waited for the run token before it
// could deliver an event, in microseconds, since the last reset (for
// benchmarks: a long command that does not yield shows here).
std::uint64_t LongestTokenWaitUs();
void ResetTokenWaitStatistics();

// Diagnostics for tests: wake events posted and queue passes run so far,
// and the calls queued now.
std::uint64_t WakesPosted();
std::uint64_t QueuePasses();
std::uint64_t QueuedCalls();

}  // namespace tsl
