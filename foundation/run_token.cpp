// The run token, the counting Wait/Wake and editor thread creation on POSIX
// threads.
//
// The token mutex guards the holder, the queue and the priorities; a
// record's mutex guards its wait count and its grant flag. Neither is held
// while a thread blocks (the condition variables release their mutex), and
// the token mutex is always taken before a record's mutex.
#include "foundation/run_token.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "foundation/fault_signals.h"
#include "foundation/process_state.h"

namespace tsl {

namespace {

std::mutex token_mutex;
// The first thread's record; never destroyed, as threads that outlive main
// may still queue behind it.
NeverDestroyed<ThreadRecord> first_record_storage;
ThreadRecord& first_record = first_record_storage.Get();
// Set by the first CreateThread; before that the token operations do nothing.
std::atomic<bool> active{false};
ThreadRecord* holder = &first_record;
ThreadRecord* queue_head = nullptr;
int queue_length = 0;
std::atomic<int> thread_count{1};
std::atomic<bool> fault_in_progress{false};
thread_local ThreadRecord* current_record = nullptr;

void SetSignature(ThreadRecord* record);

// The thread the process started on: it owns first_record. Taken during
// static initialisation, which runs on that thread.
const pthread_t first_thread = pthread_self();
// Set for the thread that CreateThread made; threads with their own
// TokenScope record and the first thread leave it clear.
thread_local bool made_by_layer = false;
// The first thread is in a blocking call that began while the machinery was
// off; guarded by token_mutex.
bool first_outside = false;

bool IsFirstThread() { return pthread_equal(pthread_self(), first_thread) != 0; }

// Switches the token machinery on, with the first thread holding the token
// (it is the only thread that ran editor code so far). Called by the first
// CreateThread and by a TokenScope on another thread.
void Activate()
{
    std::lock_guard<std::mutex> lock(token_mutex);
    if (active.load())
        return;
    SetSignature(&first_record);
    if (IsFirstThread())
        first_record.thread_id = static_cast<std::uint32_t>(gettid());
    // A first thread that is blocked holds nothing: it queues on its return.
    holder = first_outside ? nullptr : &first_record;
    active.store(true);
}

// The record a thread outside the thread layer uses for its TokenScopes.
ThreadRecord* AdoptedRecord()
{
    thread_local ThreadRecord record;
    if (record.signature[0] == 0) {
        SetSignature(&record);
        record.thread_id = static_cast<std::uint32_t>(gettid());
    }
    return &record;
}

void SetSignature(ThreadRecord* record) { std::memcpy(record->signature, "THRD", 4); }

std::uint32_t SystemThreadId() { return static_cast<std::uint32_t>(gettid()); }

// Under the token mutex: the first waiter (or nobody) becomes the holder.
void HandOverLocked()
{
    ThreadRecord* next = queue_head;
    if (next) {
        queue_head = next->next;
        next->next = nullptr;
        --queue_length;
    }
    holder = next;
    if (next) {
        // Notify under the record's mutex: the waiter cannot return (and its
        // record cannot go away) before we are done with it.
        std::lock_guard<std::mutex> record_lock(next->mutex);
        next->granted = true;
        next->event.notify_all();
    }
}

// Under the token mutex (released meanwhile): queue `record` behind every
// waiter of greater or equal priority and block until it holds the token.
void QueueAndWaitLocked(ThreadRecord* record, std::unique_lock<std::mutex>& lock)
{
    {
        std::lock_guard<std::mutex> record_lock(record->mutex);
        record->granted = false;
    }
    ThreadRecord** link = &queue_head;
    while (*link && (*link)->priority >= record->priority)
        link = &(*link)->next;
    record->next = *link;
    *link = record;
    ++queue_length;
    lock.unlock();
    std::unique_lock<std::mutex> record_lock(record->mutex);
    record->event.wait(record_lock, [record] { return record->granted; });
}

struct StartInfo {
    ThreadFunction function;
    void* argument;
    std::mutex mutex;
    std::condition_variable published_event;
    ThreadRecord* published = nullptr;
    bool done = false;
};

void* ThreadMain(void* raw)
{
    auto* info = static_cast<StartInfo*>(raw);
    ThreadFunction function = info->function;
    void* argument = info->argument;

    // Editor threads can fault too; the salvage needs a stack that still
    // works. A thread without one is not started.
    if (!PrepareThreadFaultStack()) {
        std::lock_guard<std::mutex> lock(info->mutex);
        info->done = true;
        info->published_event.notify_all();
        return nullptr;
    }
    made_by_layer = true;
    ThreadRecord record;
    SetSignature(&record);
    record.thread_id = SystemThreadId();
    current_record = &record;
    TakeToken(&record);
    thread_count.fetch_add(1);
    {
        // The creator may drop `info` as soon as it sees `done`.
        std::lock_guard<std::mutex> lock(info->mutex);
        info->published = &record;
        info->done = true;
        info->published_event.notify_all();
    }

    function(argument);

    thread_count.fetch_sub(1);
    GiveToken();
    current_record = nullptr;
    std::memset(record.signature, 0, sizeof record.signature);
    ReleaseThreadFaultStack();
    return nullptr;
}

}  // namespace

ThreadRecord* CurrentThreadRecord()
{
    if (current_record)
        return current_record;
    return !active.load() || IsFirstThread() ? &first_record : nullptr;
}

void TakeToken(ThreadRecord* record)
{
    if (!active.load() || !record)
        return;
    std::unique_lock<std::mutex> lock(token_mutex);
    if (!holder) {
        holder = record;
        return;
    }
    if (holder == record)
        return;
    QueueAndWaitLocked(record, lock);
}

void GiveToken()
{
    if (!active.load())
        return;
    ThreadRecord* self = CurrentThreadRecord();
    std::lock_guard<std::mutex> lock(token_mutex);
    // Only the holder can give the token away.
    if (self && holder == self)
        HandOverLocked();
}

bool Yield()
{
    if (!active.load() || fault_in_progress.load())
        return false;
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return false;
    bool given = false;
    std::unique_lock<std::mutex> lock(token_mutex);
    while (holder == self && queue_head && queue_head->priority > self->priority) {
        HandOverLocked();
        QueueAndWaitLocked(self, lock);
        given = true;
        lock.lock();
    }
    return given;
}

ThreadRecord* CurrentHolder()
{
    if (!active.load())
        return holder;
    ThreadRecord* self = CurrentThreadRecord();
    std::lock_guard<std::mutex> lock(token_mutex);
    if (thread_count.load() == 1)
        return holder;
    return holder && holder == self ? holder : nullptr;
}

std::int32_t SetPriority(std::int32_t priority)
{
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return 0;
    std::int32_t old;
    {
        std::lock_guard<std::mutex> lock(token_mutex);
        old = self->priority;
        self->priority = priority;
    }
    Yield();
    return old;
}

ThreadRecord* Leave()
{
    if (!active.load() || fault_in_progress.load())
        return nullptr;
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return nullptr;
    std::lock_guard<std::mutex> lock(token_mutex);
    if (holder != self)
        return nullptr;
    HandOverLocked();
    return self;
}

void Enter(ThreadRecord* record)
{
    if (record)
        TakeToken(record);
}

ThreadRecord* LeaveForBlocking()
{
    if (!active.load() && IsFirstThread() && !fault_in_progress.load()) {
        std::lock_guard<std::mutex> lock(token_mutex);
        if (!active.load()) {
            first_outside = true;
            return &first_record;
        }
    }
    return Leave();
}

void EnterAfterBlocking(ThreadRecord* record)
{
    if (record == &first_record) {
        std::lock_guard<std::mutex> lock(token_mutex);
        first_outside = false;
    }
    Enter(record);
}

bool Wait(std::uint32_t timeout_ms)
{
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return false;
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->wait_count;
    }
    ThreadRecord* held = nullptr;
    bool left = false;
    if (active.load() && !fault_in_progress.load()) {
        // Marked as waiting in the same step that gives the token up, so
        // that the next holder's Wake always finds the mark.
        std::lock_guard<std::mutex> lock(token_mutex);
        if (holder == self) {
            self->in_wait = true;
            HandOverLocked();
            held = self;
        }
        left = true;
    }
    if (!left)
        held = LeaveForBlocking();
    bool woken = true;
    bool queued = false;
    {
        std::unique_lock<std::mutex> lock(self->mutex);
        // Queued by a Wake, the thread sleeps on until the token is its.
        auto is_woken = [self] { return self->wait_count <= 0 && (!self->queued_by_wake || self->granted); };
        if (timeout_ms == kInfinite)
            self->event.wait(lock, is_woken);
        else
            woken = self->event.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_woken);
        if (!woken && self->wait_count <= 0) {
            // Woken in time, but the token has not come yet.
            woken = true;
            self->event.wait(lock, is_woken);
        }
    }
    if (held == self && left) {
        std::unique_lock<std::mutex> token_lock(token_mutex);
        self->in_wait = false;
        queued = self->queued_by_wake;
        if (queued) {
            // A Wake may have queued it after the time-out: that Wake
            // counts, and the thread waits for the token it was queued for.
            woken = true;
            token_lock.unlock();
            std::unique_lock<std::mutex> lock(self->mutex);
            self->event.wait(lock, [self] { return self->granted; });
            self->queued_by_wake = false;
        }
    }
    // A thread queued by its Wake holds the token already.
    if (!queued)
        EnterAfterBlocking(held);
    if (!woken) {
        // Take our count back; a Wake that came after the timeout stays
        // pending for the next Wait.
        std::lock_guard<std::mutex> lock(self->mutex);
        --self->wait_count;
    }
    return woken;
}

void Wake(ThreadRecord* record)
{
    if (!record)
        return;
    if (active.load() && !fault_in_progress.load()) {
        ThreadRecord* self = CurrentThreadRecord();
        std::unique_lock<std::mutex> token_lock(token_mutex);
        if (self && holder == self && record != self && record->in_wait && !record->queued_by_wake) {
            std::lock_guard<std::mutex> lock(record->mutex);
            if (--record->wait_count <= 0) {
                // Woken now it would only queue for the token the caller
                // holds: it is queued here and runs when it is handed over.
                record->queued_by_wake = true;
                record->granted = false;
                ThreadRecord** link = &queue_head;
                while (*link && (*link)->priority >= record->priority)
                    link = &(*link)->next;
                record->next = *link;
                *link = record;
                ++queue_length;
            }
            return;
        }
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    if (--record->wait_count <= 0)
        record->event.notify_all();
}

std::int32_t WaitCount(ThreadRecord* record)
{
    if (!record)
        return 0;
    std::lock_guard<std::mutex> lock(record->mutex);
    return record->wait_count;
}

ThreadRecord* CreateThread(ThreadFunction function, void* argument)
{
    // A new thread could never take the token from a thread that keeps it.
    if (!function || fault_in_progress.load())
        return nullptr;
    if (!active.load()) {
        Activate();
        // The thread that starts the machinery counts as the first thread.
        if (!current_record && !IsFirstThread())
            current_record = &first_record;
    }

    StartInfo info{function, argument, {}, {}, nullptr, false};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return nullptr;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int started = pthread_create(&thread, &attributes, ThreadMain, &info);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        return nullptr;

    // The new thread queues for the token; let it run until it has
    // published its record.
    ThreadRecord* held = Leave();
    {
        std::unique_lock<std::mutex> lock(info.mutex);
        info.published_event.wait(lock, [&info] { return info.done; });
    }
    Enter(held);
    return info.published;
}

int ThreadCount() { return thread_count.load(); }

int TokenQueueLength()
{
    std::lock_guard<std::mutex> lock(token_mutex);
    return queue_length;
}

TokenScope::TokenScope() : taken_(nullptr), reentered_(false)
{
    if (!active.load() && IsFirstThread()) {
        // Alone so far: only note that the first thread is inside again, so
        // that a thread started in this scope does not take the token from
        // under it.
        std::lock_guard<std::mutex> lock(token_mutex);
        if (!active.load()) {
            reentered_ = first_outside;
            first_outside = false;
            return;
        }
    }
    ThreadRecord* record = CurrentThreadRecord();
    if (!record) {
        // A thread outside the layer while the machinery runs.
        record = AdoptedRecord();
        current_record = record;
    } else if (!active.load() && !IsFirstThread()) {
        // The first TokenScope of another thread: from now on the first
        // thread and this one take turns.
        record = AdoptedRecord();
        current_record = record;
        Activate();
    }
    if (!active.load() || CallerHoldsToken())
        return;
    TakeToken(record);
    taken_ = record;
}

TokenScope::~TokenScope()
{
    if (reentered_) {
        {
            std::lock_guard<std::mutex> lock(token_mutex);
            if (!active.load()) {
                first_outside = true;
                return;
            }
        }
        // The machinery started inside the scope, with this thread holding
        // the token; it goes back out to its blocking call without it.
        GiveToken();
        return;
    }
    if (taken_)
        GiveToken();
}

bool CallerHoldsToken()
{
    if (!active.load())
        return IsFirstThread() || current_record == &first_record;
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return false;
    // Outside fault handling the answer must be exact: a thread that was
    // just handed the token can run while the giver still holds the mutex,
    // and a bounded try would then answer false for the holder itself.
    if (!fault_in_progress.load()) {
        std::lock_guard<std::mutex> lock(token_mutex);
        return holder == self;
    }
    // The fault handler may interrupt this thread inside the token code:
    // never wait for the token mutex there.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::unique_lock<std::mutex> lock(token_mutex, std::try_to_lock);
        if (lock.owns_lock())
            return holder == self;
    }
    return false;
}

bool NobodyHoldsToken()
{
    if (!active.load())
        return false;
    // Outside fault handling the answer must be exact: a thread busy in the
    // token code holds the mutex only briefly, and a bounded try would then
    // answer "somebody holds it" while nobody does.
    if (!fault_in_progress.load()) {
        std::lock_guard<std::mutex> lock(token_mutex);
        return holder == nullptr;
    }
    // Inside the fault handler an undecided answer counts as "somebody":
    // salvaging while another thread may change editor state is worse than
    // not salvaging.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::unique_lock<std::mutex> lock(token_mutex, std::try_to_lock);
        if (lock.owns_lock())
            return holder == nullptr;
    }
    return false;
}

bool MayTouchEditorState() { return made_by_layer || CallerHoldsToken(); }

void CheckTokenHeld(const char* where)
{
    if (MayTouchEditorState())
        return;
    WriteFaultText(2, "tsl: editor state touched without the run token: ");
    WriteFaultText(2, where ? where : "");
    WriteFaultText(2, "\n");
    std::abort();
}

void SetFaultInProgress(bool in_progress) { fault_in_progress.store(in_progress); }

bool FaultInProgress() { return fault_in_progress.load(); }

}  // namespace tsl
