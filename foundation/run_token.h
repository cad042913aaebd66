// The run token and the editor threads.
//
// Editor threads run one at a time, like coroutines on real threads: a thread
// must hold the process-wide run token to touch editor state, gives it up
// while it blocks in the system (Leave/Enter, Wait) and takes it back
// afterwards. Waiting threads are served by priority, higher first, and in
// arrival order among equals. Until the first CreateThread there is only one
// thread and no locking: the token operations do nothing.
//
// Wait and Wake count: every Wake cancels one Wait, so a Wake that comes
// before the matching Wait makes that Wait return at once.
//
// A thread started by CreateThread owns its ThreadRecord (on its own stack)
// until its function returns; pointers to it must not be used after that. A
// program that needs to know that a thread has finished lets the thread
// function Wake the interested thread as its last action: the waker keeps the
// token until it has left the token machinery, so by the time the woken
// thread runs again the finished thread no longer counts (ThreadCount) and
// no longer touches any shared state.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tsl {

// Wait timeout meaning "no timeout".
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

struct ThreadRecord {
    char signature[4] = {};  // "THRD" while the record is live, zeros afterwards
    std::int32_t wait_count = 0;  // balance of Wait and Wake; guarded by mutex
    std::int32_t priority = 0;  // run-token priority; higher runs first
    std::uint32_t thread_id = 0;  // system thread id
    std::mutex mutex;  // guards wait_count and granted
    std::condition_variable event;  // signalled when woken or handed the token
    bool granted = false;  // the token was handed over while this thread queued
    ThreadRecord* next = nullptr;  // next thread in the run-token queue
    // Guarded by the token mutex. In a Wait, having given the token up;
    // only then may a Wake queue the thread for the token.
    bool in_wait = false;
    // A Wake from the token's holder queued this thread for the token
    // instead of waking it (it would only block on the token at once): its
    // Wait returns once the token is handed to it. Only with in_wait.
    bool queued_by_wake = false;
};

using ThreadFunction = void (*)(void* argument);

// The calling thread's record: the one CreateThread made for it, the first
// thread's static record while the token machinery is off or for the thread
// that started it, else none (a thread the system made on its own).
ThreadRecord* CurrentThreadRecord();

// Takes the token with `record`, queueing behind every waiter of greater or
// equal priority until a GiveToken hands it over.
void TakeToken(ThreadRecord* record);
// The first waiter (or nobody) becomes the holder.
void GiveToken();
// Hands the token on while the first waiter's priority is strictly higher
// than the caller's, taking it back afterwards. Returns whether it was given
// away; false at once during fault handling.
bool Yield();
// The holder's record if it is the calling thread (or simply the holder while
// only one editor thread exists), else none.
ThreadRecord* CurrentHolder();
// Sets the calling thread's priority and then Yields; returns the old value.
std::int32_t SetPriority(std::int32_t priority);

// Around a blocking call: Leave gives the token up and returns the caller's
// record when it holds the token (none otherwise, and none while a fault is
// being handled); Enter takes it back with that record when it is not none.
ThreadRecord* Leave();
void Enter(ThreadRecord* record);

// Leave and Enter as BlockingCall and Wait use them: they also note that the
// first thread is outside while the machinery is still off, so that a
// TokenScope that switches it on meanwhile does not wait for a holder that is
// blocked, and the first thread queues for the token when it comes back.
ThreadRecord* LeaveForBlocking();
void EnterAfterBlocking(ThreadRecord* record);

// Leave for the lifetime of a scope.
class BlockingCall {
public:
    BlockingCall() : record_(LeaveForBlocking()) {}
    ~BlockingCall() { EnterAfterBlocking(record_); }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

private:
    ThreadRecord* record_;
};

// Holds the token for the lifetime of a scope: the reverse of BlockingCall,
// for threads that enter editor code from outside the thread layer (a
// terminal reader, the GUI thread of a window system, or the first thread
// between blocking calls). A thread that CreateThread did not make gets a
// record of its own on its first TokenScope; the first TokenScope of such a
// thread also starts the token machinery, with the first thread as the
// holder. Nested scopes, and scopes on a thread that already holds the
// token, change nothing.
class TokenScope {
public:
    TokenScope();
    ~TokenScope();
    TokenScope(const TokenScope&) = delete;
    TokenScope& operator=(const TokenScope&) = delete;

private:
    ThreadRecord* taken_;  // the record that took the token here, or none
    // The first thread came back inside from a blocking call while the
    // machinery was still off.
    bool reentered_;
};

// True when the calling thread holds the token: its record is the holder,
// or the machinery is off and it is the first thread.
bool CallerHoldsToken();
// True when the machinery is on and no thread holds the token (every
// editor thread is waiting or blocked in the system): nothing is changing
// editor state. Safe to ask from the fault handler.
bool NobodyHoldsToken();
// Whether the calling thread may touch editor state (the page store, the
// line caches, stream transfers): threads made by CreateThread always may
// (they run only with the token); any other thread only while it holds the
// token.
bool MayTouchEditorState();
// Ends the process with a message when MayTouchEditorState is false.
void CheckTokenHeld(const char* where);

// The debug check that editor state is touched under the token; nothing in
// builds without assertions.
#ifdef NDEBUG
inline void AssertTokenHeld(const char*) {}
#else
inline void AssertTokenHeld(const char* where) { CheckTokenHeld(where); }
#endif

// Waits until the calling thread is woken or `timeout_ms` (kInfinite for no
// limit) has passed, with the token given up meanwhile. Returns whether it
// was woken; a thread without a record returns false at once. During fault
// handling the token is kept across the wait.
bool Wait(std::uint32_t timeout_ms);
// Wakes `record`'s thread (or makes its next Wait return at once). Woken by
// the token's holder, a thread blocked in Wait is queued for the token
// instead and runs once it is handed the token, with no wake-up before.
void Wake(ThreadRecord* record);
// The record's wait count (for diagnostics and tests).
std::int32_t WaitCount(ThreadRecord* record);

// Starts `function(argument)` on a new editor thread holding the token and
// returns its record once the thread has published it, or none when the
// thread, its fault stack or the token machinery cannot be set up. The first call sets up the
// token machinery with the calling thread as the first thread.
[[nodiscard]] ThreadRecord* CreateThread(ThreadFunction function, void* argument);
// Number of started editor threads still running, plus one.
int ThreadCount();
// Number of threads queued for the token (for diagnostics and tests).
int TokenQueueLength();

// While set, threads keep the token across blocking calls and never yield it.
void SetFaultInProgress(bool in_progress);
bool FaultInProgress();

}  // namespace tsl
