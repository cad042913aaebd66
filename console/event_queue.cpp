// The console driver's event queue.
#include "console/event_queue.h"

#include <chrono>
#include <cstring>

namespace tsl {

namespace {

bool IsPlainMove(const ConsoleEvent& e)
{
    return e.kind == kConEventMouse && e.mouse.changed == 0 &&
           (e.mouse.state & (kMouseWheelUp | kMouseWheelDown)) == 0;
}

}  // namespace

EventQueue::~EventQueue() { Reset(); }

bool EventQueue::AppendLocked(const ConsoleEvent& event, bool need_bytes)
{
    if (count_ > 0) {
        ConsoleEvent& last = ring_[(head_ + count_ - 1) % kCapacity];
        if (event.kind == kConEventWake)
            return true;
        if (IsPlainMove(event) && IsPlainMove(last)) {
            last.mouse.column = event.mouse.column;
            last.mouse.row = event.mouse.row;
            return true;
        }
        if (event.kind == kConEventResize && last.kind == kConEventResize) {
            last.resize = event.resize;
            return true;
        }
    }
    if (count_ == kCapacity)
        return false;
    ConsoleEvent queued = event;
    if (event.kind == kConEventPaste) {
        if (pieces_ >= kMaxPastePieces)
            return false;
        // Never the buffer of the piece handed out last: it lives until the
        // next Take.
        GrowBuffer& bytes = piece_bytes_[(first_piece_ + pieces_) % (kMaxPastePieces + 1)];
        bytes.Clear();
        const bool copied = event.paste.size > 0 && event.paste.bytes && bytes.Append(event.paste.bytes, event.paste.size);
        if (!copied && event.paste.size > 0 && need_bytes)
            return false;
        queued.paste.bytes = copied ? bytes.Data() : nullptr;
        queued.paste.size = copied ? event.paste.size : 0;
        ++pieces_;
    } else {
        queued.paste = {};
    }
    ring_[(head_ + count_) % kCapacity] = queued;
    ++count_;
    not_empty_.notify_all();
    return true;
}

bool EventQueue::Post(const ConsoleEvent* event)
{
    ConsoleEvent copy;
    if (event)
        copy = *event;
    std::lock_guard<std::mutex> lock(mutex_);
    return AppendLocked(copy, true);
}

bool EventQueue::PostWaiting(const ConsoleEvent& event)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_) {
        if (AppendLocked(event, false))
            return true;
        room_.wait(lock);
    }
    return false;
}

bool EventQueue::Take(std::uint32_t timeout_ms, ConsoleEvent* event)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (count_ == 0 && timeout_ms == 0)
        return false;  // no wait, not even a system call's worth
    if (timeout_ms == kConWaitForever) {
        not_empty_.wait(lock, [this] { return count_ > 0; });
    } else if (!not_empty_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                    [this] { return count_ > 0; })) {
        return false;
    }
    ConsoleEvent taken = ring_[head_];
    ring_[head_] = ConsoleEvent{};
    head_ = (head_ + 1) % kCapacity;
    --count_;
    if (taken.kind == kConEventPaste) {
        // Its buffer stays as it is until the next piece after the four
        // queued now, which is after the next Take.
        --pieces_;
        first_piece_ = (first_piece_ + 1) % (kMaxPastePieces + 1);
    }
    room_.notify_all();
    if (event)
        *event = taken;
    return true;
}

void EventQueue::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    room_.notify_all();
}

void EventQueue::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (ConsoleEvent& e : ring_)
        e = ConsoleEvent{};
    head_ = 0;
    count_ = 0;
    pieces_ = 0;
    first_piece_ = 0;
    for (GrowBuffer& bytes : piece_bytes_)
        bytes.Reset();
    stopped_ = false;
    room_.notify_all();
}

int EventQueue::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

}  // namespace tsl
