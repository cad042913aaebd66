// Clipboard transfers to and from paged streams: steps, progress, tabs,
// cancellation and a failing stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/clipboard.h"
#include "foundation/clipboard_store.h"
#include "foundation/progress.h"
#include "tests/support/temp_dir.h"
#include "text/paged_stream.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/private_clipboard.h"

namespace tsl {
namespace {

// The exchange carries kinds as plain numbers; these are the editor's.
constexpr std::uint32_t kClipStream = 1;
constexpr std::uint32_t kClipLines = 3;
constexpr std::uint32_t kClipColumns = 4;

// Bytes the tests expect a transfer to move between two progress reports; the last step may be
// shorter.
constexpr std::uint64_t kStep = 131072;

// Text of n bytes over several pages, with tabs and line ends in it.
std::string Sample(std::uint64_t n)
{
    // The running number makes the lines differ, so a step that is skipped, repeated or misplaced
    // shows up in a comparison. The final resize may cut a line in the middle.
    std::string s;
    s.reserve(n);
    for (std::uint64_t i = 0; s.size() < n; ++i)
        s += "line\t" + std::to_string(i) + "\r\n";
    s.resize(n);
    return s;
}

Ref<PagedStream> StreamOf(const std::string& text)
{
    // Uses EXPECT because ASSERT can't return from a function with a result; if creation fails,
    // the caller gets null.
    Ref<PagedStream> stream = PagedStream::Create();
    EXPECT_TRUE(stream);
    if (stream && !text.empty()) {
        EXPECT_TRUE(stream->Write(0, text.data(), text.size()));
    }
    return stream;
}

std::string Contents(ByteStream* stream)
{
    std::string s(stream->Size(), '\0');
    stream->Read(0, s.data(), s.size());
    return s;
}

// The caller gives the size because a stopped copy fills only the front of a record, and only that
// part can be compared.
std::string Contents(ClipboardRecord* record, std::uint64_t size)
{
    std::string s(size, '\0');
    record->Read(0, s.data(), size);
    return s;
}

// A paged stream whose Write fails from the n-th call on.
class FailingStream final : public Object<ByteStream> {
public:
    FailingStream(Ref<PagedStream> inner, int fail_from) : inner_(inner), fail_from_(fail_from) {}
    void Clear() override { inner_->Clear(); }
    std::uint64_t Size() override { return inner_->Size(); }
    void Read(std::uint64_t o, void* b, std::uint64_t n) override { inner_->Read(o, b, n); }
    bool Write(std::uint64_t o, const void* d, std::uint64_t n) override
    {
        // Calls count from 1: with fail_from 2 the first write passes and the second fails. A
        // failing write returns before it reaches the inner stream, so it stores nothing.
        return ++writes_ < fail_from_ && inner_->Write(o, d, n);
    }
    bool Delete(std::uint64_t o, std::uint64_t n) override { return inner_->Delete(o, n); }
    std::uint8_t ByteAt(std::uint64_t o) override { return inner_->ByteAt(o); }
    // Both insert operations refuse outright, so a transfer into this stream can succeed only
    // through Write.
    bool InsertFill(std::uint64_t, std::uint8_t, std::uint64_t, bool) override { return false; }
    bool InsertCopy(std::uint64_t, ByteStream*, std::uint64_t, std::uint64_t, bool) override
    {
        return false;
    }
    void GetName(char* buffer, std::uint64_t size) override { inner_->GetName(buffer, size); }

private:
    Ref<PagedStream> inner_;
    int fail_from_;
    int writes_ = 0;
};

TEST(ClipboardTransferTest, CopyFromAStreamRunsInStepsAndTurnsTabsIntoSpacesOnRequest)
{
    const std::string text = Sample(2 * kStep + 1000);
    Ref<PagedStream> stream = StreamOf(text);
    // Starting inside the text, and stopping short of its end, shows that the source offset and
    // the count are both respected.
    const std::uint64_t from = 500;
    const std::uint64_t count = 2 * kStep + 100;
    struct Case {
        const char* name;
        bool tabs_to_spaces;
        int steps_before_cancel;  // -1: never
        bool ok;
        std::vector<std::uint64_t> positions;
    };
    const Case cases[] = {
        {"tabs kept", false, -1, true, {kStep, 2 * kStep, count}},
        {"tabs to spaces", true, -1, true, {kStep, 2 * kStep, count}},
        {"cancelled after two steps", false, 2, false, {kStep, 2 * kStep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number limits IsFailed questions, not steps. With 2, the first two questions answer
        // false and the third true, so exactly two steps run only if the transfer asks once before
        // each step.
        test::RecordingTracker tracker(c.steps_before_cancel);
        ScopedTracker scope(&tracker);
        // Three extra bytes hold the "<<<" prefix, which must survive a copy that starts at record
        // offset 3.
        Ref<ClipboardRecord> record = CreateClipboardForWriting(count + 3, kClipStream, 0);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->Write(0, "<<<", 3));
        EXPECT_EQ(record->CopyFrom(3, stream.Get(), from, count, c.tabs_to_spaces), c.ok);
        // The level is opened once with the full count, even when the copy is cancelled later.
        EXPECT_EQ(tracker.totals, std::vector<std::uint64_t>{count});
        EXPECT_EQ(tracker.positions, c.positions);
        // The last position reported is the number of bytes copied: 262244 for a whole copy,
        // 262144 when cancelled after two steps.
        std::string expected = text.substr(from, c.positions.back());
        // One tab becomes one space, whatever its column, so lengths and step positions are the
        // same with and without the conversion.
        if (c.tabs_to_spaces)
            for (char& ch : expected)
                if (ch == '\t')
                    ch = ' ';
        EXPECT_EQ(Contents(record.Get(), 3 + c.positions.back()), "<<<" + expected);
    }
    // The stream itself never changes.
    EXPECT_EQ(Contents(stream.Get()), text);
}

TEST(ClipboardTransferTest, CopyToAStreamInsertsInStepsAndKeepsOnlyWholeStepsWhenStopped)
{
    // Two full steps and a last one of 7 bytes. The record has 10 more in front, so the copy from
    // offset 10 runs exactly to its end.
    const std::uint64_t count = 2 * kStep + 7;
    const std::string text = Sample(count + 10);
    Ref<ClipboardRecord> record = CreateClipboardForWriting(text.size(), kClipLines, 0);
    ASSERT_TRUE(record->Write(0, text.data(), text.size()));
    struct Case {
        const char* name;
        int steps_before_cancel;  // -1: never
        int failing_write;  // 0: none
        bool ok;
        std::uint64_t inserted;
    };
    const Case cases[] = {
        {"whole transfer", -1, 0, true, count},
        {"cancelled after one step", 1, 0, false, kStep},
        {"second write fails", -1, 2, false, kStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingTracker tracker(c.steps_before_cancel);
        ScopedTracker scope(&tracker);
        Ref<PagedStream> paged = StreamOf("[]");
        Ref<ByteStream> target = paged;
        // The wrapper passes its writes on to paged, so the checks below can read paged directly
        // in each case.
        if (c.failing_write)
            target = MakeRef<FailingStream>(paged, c.failing_write);
        EXPECT_EQ(record->CopyTo(10, target.Get(), 1, count), c.ok);
        // Inserting at 1 puts the text between the brackets. The steps must go in one behind the
        // other, with "]" pushed along after them.
        EXPECT_EQ(Contents(paged.Get()), "[" + text.substr(10, c.inserted) + "]");
        // A position may be reported only after its write succeeded: when the second write fails,
        // the last one stays at 131072.
        EXPECT_EQ(tracker.positions.empty() ? 0 : tracker.positions.back(), c.inserted);
    }
}

TEST(ClipboardTransferTest, TransfersOutsideTheRecordOrTheStreamAreRefused)
{
    Ref<PagedStream> stream = StreamOf("0123456789");
    Ref<ClipboardRecord> record = CreateClipboardForWriting(4, kClipStream, 0);
    ASSERT_TRUE(record->Write(0, "abcd", 4));
    EXPECT_FALSE(record->CopyFrom(0, stream.Get(), 8, 3, false));  // past the stream
    EXPECT_FALSE(record->CopyFrom(2, stream.Get(), 0, 3, false));  // past the record
    EXPECT_FALSE(record->CopyFrom(0, nullptr, 0, 1, false));
    EXPECT_FALSE(record->CopyTo(2, stream.Get(), 0, 3));  // past the record
    EXPECT_FALSE(record->CopyTo(0, stream.Get(), 11, 1));  // beyond the stream's end
    EXPECT_FALSE(record->CopyTo(0, nullptr, 0, 1));
    // A refusal must come before any byte moves. The copy of 3 bytes from offset 8, for example,
    // must not store "89" first and then fail.
    EXPECT_EQ(Contents(stream.Get()), "0123456789");
    EXPECT_EQ(Contents(record.Get(), 4), "abcd");
}

// The copy and paste commands' round trip through the system clipboard
// (the store only: no desktop clipboard).
TEST(ClipboardTransferTest, ColumnBlockCopiedFromOneStreamPastesIntoAnother)
{
    // Must exist before the first clipboard call and outlive the last, since it redirects the
    // environment only while it lives.
    test::PrivateClipboard clipboard;
    // Three rows of 5 bytes, each with its line end. The tab counts as one byte, so turning it
    // into one space keeps the second row at the block's width of 5.
    const std::string block = "abcde\r\nfg\t  \r\nhijkl\r\n";
    Ref<PagedStream> source = StreamOf("xx" + block + "yy");
    Ref<ClipboardRecord> copy = CreateClipboardForWriting(block.size(), kClipColumns, 5);
    ASSERT_TRUE(copy->CopyFrom(0, source.Get(), 2, block.size(), true));
    ASSERT_TRUE(copy->Commit());
    // Drops the writer's record, so the paste below depends on what Commit stored.
    copy.Reset();

    Ref<ClipboardRecord> paste = OpenClipboardForReading();
    ASSERT_TRUE(paste);
    // Kind and width must come back with the bytes, as the text alone doesn't tell a column block
    // from ordinary lines.
    EXPECT_EQ(paste->Kind(), kClipColumns);
    EXPECT_EQ(paste->Width(), 5u);
    Ref<PagedStream> target = StreamOf("<>");
    ASSERT_TRUE(paste->CopyTo(0, target.Get(), 1, paste->Size()));
    EXPECT_EQ(Contents(target.Get()), "<abcde\r\nfg   \r\nhijkl\r\n>");
}

}  // namespace
}  // namespace tsl
