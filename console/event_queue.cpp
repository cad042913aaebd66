// The console driver's event queue.
#include "console/event_queue.h"

#include <chrono>
#include <cstdlib>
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

bool EventQueue::AppendLocked(const ConsoleEvent& event)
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
    ring_[(head_ + count_) % kCapacity] = event;
    ++count_;
    if (event.kind == kConEventPaste)
        ++pieces_;
    not_empty_.notify_all();
    return true;
}

bool EventQueue::Post(const ConsoleEvent* event)
{
    ConsoleEvent copy;
    if (event)
        copy = *event;
    if (copy.kind != kConEventPaste) {
        copy.paste = {};
        std::lock_guard<std::mutex> lock(mutex_);
        return AppendLocked(copy);
    }
    std::uint8_t* bytes = nullptr;
    if (copy.paste.size > 0) {
        if (!copy.paste.bytes)
            return false;
        bytes = static_cast<std::uint8_t*>(std::malloc(copy.paste.size));
        if (!bytes)
            return false;
        std::memcpy(bytes, copy.paste.bytes, copy.paste.size);
    }
    copy.paste.bytes = bytes;
    std::lock_guard<std::mutex> lock(mutex_);
    if (pieces_ >= kMaxPastePieces || !AppendLocked(copy)) {
        std::free(bytes);
        return false;
    }
    return true;
}

bool EventQueue::PostWaiting(const ConsoleEvent& event)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool piece = event.kind == kConEventPaste;
    for (;;) {
        if (stopped_)
            break;
        if (!(piece && pieces_ >= kMaxPastePieces) && AppendLocked(event))
            return true;
        room_.wait(lock);
    }
    if (piece)
        std::free(const_cast<std::uint8_t*>(event.paste.bytes));
    return false;
}

void EventQueue::FreeCurrentPiece()
{
    std::free(current_piece_);
    current_piece_ = nullptr;
}

bool EventQueue::Take(std::uint32_t timeout_ms, ConsoleEvent* event)
{
    std::unique_lock<std::mutex> lock(mutex_);
    FreeCurrentPiece();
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
        --pieces_;
        current_piece_ = const_cast<std::uint8_t*>(taken.paste.bytes);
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
    while (count_ > 0) {
        ConsoleEvent& e = ring_[head_];
        if (e.kind == kConEventPaste)
            std::free(const_cast<std::uint8_t*>(e.paste.bytes));
        e = ConsoleEvent{};
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
    head_ = 0;
    pieces_ = 0;
    stopped_ = false;
    FreeCurrentPiece();
    room_.notify_all();
}

int EventQueue::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

}  // namespace tsl
