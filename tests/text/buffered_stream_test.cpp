// BufferedStream: where writes and deletes land (front buffer or inner
// stream), and random edits against a std::string.
#include "text/buffered_stream.h"

#include "stream_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tsl {
namespace {

using test::Contents;

// Checks a stream that keeps its first bytes in a buffer of fixed capacity and the rest in an
// inner stream. The tests edit it, compare the joined contents with the expected text, and use
// BufferFill to see which side holds the bytes. The table rows give a starting text, one insertion
// and the fill it must leave, while the random test keeps a std::string in step with the stream.
struct PlacementCase {
    const char* name;
    std::string before;  // written at 0 first
    std::uint64_t offset;
    std::string data;
    std::size_t fill;  // buffer bytes afterwards
};

TEST(BufferedStreamTest, WritesStayInTheBufferWhileTheyFit)
{
    // Buffer of 8 bytes.
    const PlacementCase cases[] = {
        {"into empty", "", 0, "abc", 3},
        {"inside the fill", "abcd", 2, "XY", 6},
        {"filling it exactly", "abcd", 4, "WXYZ", 8},
        {"overflow moves the bytes behind the offset out", "abcdef", 2, "XYZ", 2},
        {"overflow at the front", "abcdef", 0, "123", 0},
        {"larger than the buffer", "", 0, "0123456789", 0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<BufferedStream> s = BufferedStream::Create(8);
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->Write(0, c.before.data(), c.before.size()));
        ASSERT_TRUE(s->Write(c.offset, c.data.data(), c.data.size()));
        std::string expected = c.before;
        expected.insert(c.offset, c.data);
        EXPECT_EQ(Contents(s.Get()), expected);
        EXPECT_EQ(s->BufferFill(), c.fill);
        // Whatever isn't in the buffer must be inside. For "XYZ" at 2 in "abcdef", 9 bytes exceed
        // the 8: "cdef" moves out and "XYZ" goes in front of it, so "ab" stays as a fill of 2 and
        // the inner stream has 7.
        EXPECT_EQ(s->Inner()->Size(), expected.size() - c.fill);
    }
}

TEST(BufferedStreamTest, WritesBeyondTheFillGoToTheInnerStream)
{
    Ref<BufferedStream> s = BufferedStream::Create(4);
    ASSERT_TRUE(s->Write(0, "abcdefgh", 8));  // all inner
    ASSERT_TRUE(s->Write(0, "12", 2));        // buffer
    // The buffer still has room for one byte, but offset 5 lies past the fill of 2, so the byte
    // goes to the inner stream at 5 - 2 = 3.
    ASSERT_TRUE(s->Write(5, "Q", 1));         // inner, behind the fill
    EXPECT_EQ(Contents(s.Get()), "12abcQdefgh");
    EXPECT_EQ(s->BufferFill(), 2u);
    EXPECT_EQ(s->ByteAt(1), '2');
    EXPECT_EQ(s->ByteAt(2), 'a');
    // The stream has 11 bytes now, so 12 is beyond the end and the write must fail.
    EXPECT_FALSE(s->Write(12, "x", 1));

    // A delete across the buffer's end takes the rest from the inner stream.
    ASSERT_TRUE(s->Delete(1, 4));
    EXPECT_EQ(Contents(s.Get()), "1Qdefgh");
    EXPECT_EQ(s->BufferFill(), 1u);
    // A count that runs past the end is cut to what is there, whereas an offset past the end, as
    // in the delete at 4 of 3 bytes below, is an error.
    ASSERT_TRUE(s->Delete(3, 100));
    EXPECT_EQ(Contents(s.Get()), "1Qd");
    EXPECT_FALSE(s->Delete(4, 1));

    EXPECT_EQ(QueryAs<Interface>(s.Get(), kLineFeedIndexName), nullptr);
    // Filled beforehand so that the check proves GetName stores an empty name rather than leaving
    // the buffer alone.
    char name[4] = "abc";
    s->GetName(name, sizeof name);
    EXPECT_STREQ(name, "");
    s->Clear();
    EXPECT_EQ(s->Size(), 0u);
    EXPECT_EQ(s->BufferFill(), 0u);
}

TEST(BufferedStreamTest, RandomEditsMatchAString)
{
    for (std::size_t capacity : {0u, 1u, 300u, 3000u}) {
        SCOPED_TRACE(capacity);
        // The seed depends only on the capacity, so a failing step comes up again on the next run.
        std::mt19937 rng(static_cast<unsigned>(capacity) + 5);
        Ref<BufferedStream> s = BufferedStream::Create(capacity);
        Ref<PagedStream> other = PagedStream::Create();
        ASSERT_TRUE(other->Write(0, std::string(5000, 'o').data(), 5000));
        std::string text;
        for (int step = 0; step < 400; ++step) {
            std::uint64_t size = text.size();
            std::uint64_t count = rng() % 3 == 0 ? 1 + rng() % 5000 : 1 + rng() % 40;
            std::uint64_t at = rng() % (size + 1);
            switch (rng() % 5) {
            case 0:
            case 1: {
                std::string data(count, '\0');
                for (char& c : data)
                    c = static_cast<char>('a' + rng() % 26);
                ASSERT_TRUE(s->Write(at, data.data(), count));
                text.insert(at, data);
                break;
            }
            case 2:
                // At the end of the text this gives 0, so a delete of nothing at offset == size
                // has to succeed too.
                count = std::min(count, size - at);
                ASSERT_TRUE(s->Delete(at, count));
                text.erase(at, count);
                break;
            case 3:
                ASSERT_TRUE(s->InsertFill(at, '#', count, true));
                text.insert(at, count, '#');
                break;
            default:
                count = std::min<std::uint64_t>(count, 5000);
                // The source range ends exactly at the last byte of the other stream, which is all
                // 'o', so the model needs only the count.
                ASSERT_TRUE(s->InsertCopy(at, other.Get(), 5000 - count, count, true));
                text.insert(at, count, 'o');
            }
            // Keeps the full comparison after each step affordable, and makes a large delete from
            // the front part of the run.
            if (text.size() > 100000) {
                ASSERT_TRUE(s->Delete(0, 60000));
                text.erase(0, 60000);
            }
            ASSERT_LE(s->BufferFill(), capacity);
            ASSERT_EQ(s->Size(), text.size());
            ASSERT_EQ(Contents(s.Get()), text) << "step " << step;
            if (!text.empty()) {
                std::uint64_t probe = rng() % text.size();
                ASSERT_EQ(s->ByteAt(probe), static_cast<std::uint8_t>(text[probe]));
            }
        }
    }
}

}  // namespace
}  // namespace tsl
