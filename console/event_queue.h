// The console driver's event queue: a ring of 100 events shared by the
// reader thread, ConPostEvent callers and the loop that waits.
//
// Rules: a wake-up is not queued while events are pending (the loop is awake
// anyway); a mouse move with no button change replaces the position of a
// queued move that is last; a resize replaces a resize that is last. Posting
// into a full queue fails, but the reader's own events (keys, close requests,
// paste pieces) wait for room instead, so typed keys are never lost: the
// terminal buffers meanwhile. At most kMaxPastePieces paste pieces are
// queued at once, which bounds the memory of a paste of any size: their
// bytes are copied into buffers of the queue's own, kept for the next pieces.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "console/console_event.h"
#include "foundation/heap.h"

namespace tsl {

class EventQueue {
public:
    static constexpr int kCapacity = 100;
    static constexpr int kMaxPastePieces = 4;

    EventQueue() = default;
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Queues a copy of `event` (null: a wake-up) without waiting; false when
    // the queue is full (or without memory for a paste piece's bytes). A
    // paste event's bytes are copied.
    bool Post(const ConsoleEvent* event);
    // Queues a copy of `event`, waiting for room while the queue is full
    // (or, for a paste piece, while kMaxPastePieces are queued). A paste
    // event's bytes are copied; without memory for them the piece goes
    // without its bytes, so that the paste still ends. False only when the
    // queue was stopped.
    bool PostWaiting(const ConsoleEvent& event);
    // Waits up to `timeout_ms` (kConWaitForever) for an event and removes it
    // into `event` (may be null). A paste piece handed out stays owned by
    // the queue until the next Take. False on time-out.
    bool Take(std::uint32_t timeout_ms, ConsoleEvent* event);
    // Ends every PostWaiting (now and later) with false; Take still works.
    void Stop();
    // Drops every event and piece and lets posting resume.
    void Reset();
    int Count();

private:
    // Appends to the ring (a paste piece into the next piece buffer); false
    // when full, or without memory for a piece when `need_bytes`.
    bool AppendLocked(const ConsoleEvent& event, bool need_bytes);

    std::mutex mutex_;
    std::condition_variable not_empty_;
    std::condition_variable room_;
    ConsoleEvent ring_[kCapacity];
    int head_ = 0;  // index of the oldest event
    int count_ = 0;  // 0 .. kCapacity
    int pieces_ = 0;  // paste events among the queued ones, 0 .. kMaxPastePieces
    bool stopped_ = false;
    // Bytes of the paste pieces: the queued ones in pieces_[first_piece_]
    // and on (circularly), the one Take handed out last just before them.
    GrowBuffer piece_bytes_[kMaxPastePieces + 1];
    int first_piece_ = 0;
};

}  // namespace tsl
