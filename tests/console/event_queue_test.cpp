// The event queue's waiting side: the reader's keys and close requests wait
// for room instead of being dropped, paste pieces are bounded, Stop frees a
// waiting reader.
#include "console/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tsl {
namespace {

ConsoleEvent Key(int n)
{
    ConsoleEvent e;
    e.kind = kConEventKey;
    e.key.virtual_key = static_cast<std::uint8_t>(n);
    return e;
}

TEST(EventQueue, ReaderWaitsForRoomAndLosesNothing)
{
    EventQueue queue;
    std::atomic<int> posted{0};
    std::thread reader([&] {
        for (int i = 0; i < 250; ++i) {
            ConsoleEvent e = Key(i);
            ASSERT_TRUE(queue.PostWaiting(e));
            ++posted;
        }
        ConsoleEvent close;
        close.kind = kConEventClose;
        ASSERT_TRUE(queue.PostWaiting(close));
    });
    while (queue.Count() < EventQueue::kCapacity)
        std::this_thread::yield();
    // Full: a plain post fails, the reader waits.
    ConsoleEvent extra = Key(255);
    EXPECT_FALSE(queue.Post(&extra));
    EXPECT_EQ(posted.load(), EventQueue::kCapacity);
    for (int i = 0; i < 250; ++i) {
        ConsoleEvent e;
        ASSERT_TRUE(queue.Take(1000, &e));
        ASSERT_EQ(e.key.virtual_key, static_cast<std::uint8_t>(i));
    }
    ConsoleEvent e;
    ASSERT_TRUE(queue.Take(1000, &e));
    EXPECT_EQ(e.kind, kConEventClose);
    reader.join();
}

TEST(EventQueue, PastePiecesAreBoundedAndStopFreesTheReader)
{
    EventQueue queue;
    std::atomic<int> posted{0};
    std::atomic<bool> last_result{true};
    std::thread reader([&] {
        for (int i = 0; i < EventQueue::kMaxPastePieces + 2; ++i) {
            ConsoleEvent e;
            e.kind = kConEventPaste;
            std::uint8_t bytes[16];  // the queue copies them
            std::memset(bytes, 'a' + i, 16);
            e.paste.bytes = bytes;
            e.paste.size = 16;
            last_result = queue.PostWaiting(e);
            if (!last_result)
                return;
            ++posted;
        }
    });
    while (posted < EventQueue::kMaxPastePieces)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted.load(), EventQueue::kMaxPastePieces);  // bounded memory
    ConsoleEvent e;
    ASSERT_TRUE(queue.Take(0, &e));
    EXPECT_EQ(e.paste.bytes[0], 'a');
    while (posted < EventQueue::kMaxPastePieces + 1)
        std::this_thread::yield();
    queue.Stop();  // the reader waiting for the last piece gives up
    reader.join();
    EXPECT_FALSE(last_result.load());
    // Pieces still queued are freed by the queue (checked under ASan).
}

TEST(EventQueue, APieceHandedOutKeepsItsBytesWhileTheQueueRefills)
{
    EventQueue queue;
    // Rounds of: fill the pieces up, take one, refill, read the one taken.
    std::uint8_t next = 'a';
    auto post = [&] {
        std::uint8_t bytes[8];
        std::memset(bytes, next++, sizeof bytes);
        ConsoleEvent e;
        e.kind = kConEventPaste;
        e.paste.bytes = bytes;
        e.paste.size = sizeof bytes;
        return queue.Post(&e);
    };
    for (int i = 0; i < EventQueue::kMaxPastePieces; ++i)
        ASSERT_TRUE(post());
    std::uint8_t expected = 'a';
    for (int round = 0; round < 3 * (EventQueue::kMaxPastePieces + 1); ++round) {
        ConsoleEvent taken;
        ASSERT_TRUE(queue.Take(0, &taken));
        ASSERT_EQ(taken.paste.size, 8u);
        ASSERT_TRUE(post()) << round;  // the queue is full of pieces again
        EXPECT_FALSE(post()) << round;
        --next;  // the refused piece is posted again next round
        for (std::uint32_t k = 0; k < taken.paste.size; ++k)
            ASSERT_EQ(taken.paste.bytes[k], expected) << round;
        ++expected;
    }
}

}  // namespace
}  // namespace tsl
