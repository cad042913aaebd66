// ChunkQueue against a plain string: random writes, deletes and reads at
// the ends and in the middle, across chunk boundaries.
#include "editor/chunk_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace tsl {
namespace {

std::string Contents(ChunkQueue* queue)
{
    std::string out(queue->Size(), '\0');
    queue->Read(0, out.data(), out.size());
    return out;
}

TEST(ChunkQueue, RandomEditsMatchAPlainString)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Ref<ChunkQueue> queue = ChunkQueue::Create();
        ASSERT_TRUE(queue);
        std::string model;
        std::mt19937 random(seed);
        auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n)(random); };
        for (int step = 0; step < 3000; ++step) {
            std::uint64_t kind = pick(9);
            if (kind <= 3) {  // append, sometimes more than a chunk
                std::string bytes(pick(kind == 0 ? 3 * ChunkQueue::kChunkSize : 40), static_cast<char>('a' + step % 26));
                ASSERT_TRUE(queue->Write(model.size(), bytes.data(), bytes.size()));
                model += bytes;
            } else if (kind <= 5) {  // take from the front
                std::uint64_t n = pick(std::min<std::uint64_t>(model.size(), 2 * ChunkQueue::kChunkSize));
                ASSERT_TRUE(queue->Delete(0, n));
                model.erase(0, n);
            } else if (kind == 6) {  // insert anywhere
                std::uint64_t at = pick(model.size());
                std::string bytes(pick(30), static_cast<char>('A' + step % 26));
                ASSERT_TRUE(queue->Write(at, bytes.data(), bytes.size()));
                model.insert(at, bytes);
            } else if (kind == 7) {  // delete anywhere, also past the end
                std::uint64_t at = pick(model.size());
                std::uint64_t n = pick(200);
                ASSERT_TRUE(queue->Delete(at, n));
                model.erase(at, n);
            } else if (kind == 8 && pick(50) == 0) {
                queue->Clear();
                model.clear();
            } else if (!model.empty()) {  // read a piece, partly past the end
                std::uint64_t at = pick(model.size() - 1);
                std::string piece(pick(100) + 1, 'x');
                queue->Read(at, piece.data(), piece.size());
                std::string expected = model.substr(at, piece.size());
                expected.resize(piece.size(), '\0');
                ASSERT_EQ(piece, expected);
                ASSERT_EQ(queue->ByteAt(at), static_cast<std::uint8_t>(model[at]));
            }
            ASSERT_EQ(queue->Size(), model.size());
            // Memory follows the bytes held: at most two chunks beyond them.
            ASSERT_LE(queue->ChunkCount(), model.size() / ChunkQueue::kChunkSize + 3);
        }
        EXPECT_EQ(Contents(queue.Get()), model);
    }
}

TEST(ChunkQueue, BadArgumentsFailWithoutChange)
{
    Ref<ChunkQueue> queue = ChunkQueue::Create();
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->Write(0, "abc", 3));
    EXPECT_FALSE(queue->Write(4, "x", 1));
    EXPECT_FALSE(queue->Write(0, nullptr, 1));
    EXPECT_FALSE(queue->Delete(4, 1));
    EXPECT_TRUE(queue->Write(1, "", 0));
    EXPECT_EQ(Contents(queue.Get()), "abc");
    EXPECT_EQ(queue->ByteAt(3), 0);
    // Copies between queues go through the shared transfer.
    Ref<ChunkQueue> other = ChunkQueue::Create();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->InsertCopy(0, queue.Get(), 1, 2, true));
    ASSERT_TRUE(other->InsertFill(1, '-', 3, true));
    EXPECT_EQ(Contents(other.Get()), "b---c");
}

}  // namespace
}  // namespace tsl
