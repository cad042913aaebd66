// Two editor threads sharing one document: while one is inside a clipboard
// transfer and has given the run token up (reading or writing the system
// clipboard), the other edits the same text. The transfer then works on the
// text as it stands when it reads it, as if the other edit had come first,
// and a cut never deletes text other than what it copied.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/clipboard_kinds.h"
#include "editor/edit_text.h"
#include "foundation/clipboard.h"
#include "foundation/clipboard_store.h"
#include "foundation/run_token.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::At;
using test::Between;
using test::Bytes;
using test::MakeText;

// A desktop clipboard that holds the thread reading or writing it, with
// the run token given up, until the test lets it go. It keeps no text, so
// the clipboard store answers reads.
class HeldDesktop final : public DesktopClipboard {
public:
    bool hold_reads = false;
    bool hold_writes = false;

    bool IsAvailable() override { return true; }
    Text ReadText(ClipboardContent*) override
    {
        if (hold_reads)
            Hold();
        return Text::kNone;
    }
    ClipboardFailure WriteText(const std::uint8_t*, std::uint32_t, std::uint32_t,
                               std::uint32_t) override
    {
        if (hold_writes)
            Hold();
        return ClipboardFailure::kNone;
    }

    // Polls, with the token given up so that the other thread can get to
    // the desktop clipboard, until that thread is held there.
    bool AwaitHeld()
    {
        BlockingCall outside;
        for (int i = 0; i < 20000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (held_)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        event_.notify_all();
    }

private:
    void Hold()
    {
        BlockingCall outside;
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        event_.wait(lock, [this] { return released_; });
        held_ = false;
        released_ = false;
    }

    std::mutex mutex_;
    std::condition_variable event_;
    bool held_ = false;
    bool released_ = false;
};

std::string ClipboardText()
{
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record)
        return "(none)";
    std::string text(record->Size(), '\0');
    record->Read(0, text.data(), text.size());
    return text;
}

void PutClipboard(const std::string& text, std::uint32_t kind)
{
    Ref<ClipboardRecord> record = CreateClipboardForWriting(text.size(), kind, 0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->Write(0, text.data(), text.size()));
    ASSERT_TRUE(record->Commit());
}

using Change = std::function<bool(EditText&)>;

struct Row {
    const char* name;
    std::string text;
    std::string clipboard;  // before the transfer, as stream text
    bool hold_reads, hold_writes;
    Change transfer;  // on the worker thread
    Change other;     // on this thread while the worker is held
};

class EditTextThreads : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetDesktopClipboard(&desktop_); }
    void TearDown() override { SetDesktopClipboard(previous_); }

    test::PrivateClipboard clipboard_;
    HeldDesktop desktop_;
    DesktopClipboard* previous_ = nullptr;
};

TEST_F(EditTextThreads, ASecondThreadEditsWhileATransferWaitsForTheClipboard)
{
    const std::vector<Row> rows = {
        {"an appending copy reads the text after the other edit", "hello world\r\nsecond line",
         "old ", true, false,
         [](EditText& t) { return t.CopyStream(true, Between(0, 6, 1, 6)); },
         [](EditText& t) { return t.DeleteRange(Between(0, 0, 0, 6)); }},
        {"an appending line copy too", "one\r\ntwo\r\nthree", "old\r\n", true, false,
         [](EditText& t) { return t.CopyLines(true, Line{1}, Line{2}); },
         [](EditText& t) { return t.InsertText(At(1, 0), "a long new start of the line "); }},
        {"an appending column copy too", "abcdef\r\nghijkl", "", true, false,
         [](EditText& t) { return t.CopyColumns(true, Between(0, 1, 1, 4)); },
         [](EditText& t) { return t.DeleteRange(Between(0, 0, 1, 3)); }},
        {"a paste inserts where the text then stands", "abc\r\ndef", "XY", true, false,
         [](EditText& t) {
             Position end;
             std::uint32_t kind;
             return t.Paste(At(1, 1), &end, &kind);
         },
         [](EditText& t) { return t.DeleteLines(Line{0}, Line{0}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // As if the other edit had come first.
        desktop_.hold_reads = desktop_.hold_writes = false;
        PutClipboard(row.clipboard, kClipStream);
        Ref<EditText> serial = MakeText(row.text);
        ASSERT_TRUE(row.other(*serial));
        ASSERT_TRUE(row.transfer(*serial));
        const std::string serial_clipboard = ClipboardText();

        PutClipboard(row.clipboard, kClipStream);
        Ref<EditText> text = MakeText(row.text);
        desktop_.hold_reads = row.hold_reads;
        desktop_.hold_writes = row.hold_writes;
        bool transferred = false;
        test::Worker worker{[&] { transferred = row.transfer(*text); }};
        ASSERT_TRUE(test::Start(&worker));
        ASSERT_TRUE(desktop_.AwaitHeld());
        EXPECT_TRUE(row.other(*text));
        desktop_.Release();
        test::Finish(1);
        desktop_.hold_reads = desktop_.hold_writes = false;

        EXPECT_TRUE(transferred);
        EXPECT_EQ(Bytes(text.Get()), Bytes(serial.Get()));
        EXPECT_EQ(ClipboardText(), serial_clipboard);
        EXPECT_TRUE(text->CachesConsistent());
    }
}

TEST_F(EditTextThreads, ACutWhoseTextChangedMeanwhileKeepsTheText)
{
    // The other thread edits while the cut commits its copy: the range the
    // cut was given no longer holds what it copied, so it deletes nothing
    // and fails; the copy stays on the clipboard.
    Ref<EditText> text = MakeText("abc\r\ndef");
    desktop_.hold_writes = true;
    bool cut = true;
    test::Worker worker{[&] { cut = text->CutStream(false, Between(0, 1, 0, 3)); }};
    ASSERT_TRUE(test::Start(&worker));
    ASSERT_TRUE(desktop_.AwaitHeld());
    EXPECT_TRUE(text->InsertText(At(0, 0), "XY"));
    desktop_.Release();
    test::Finish(1);
    desktop_.hold_writes = false;

    EXPECT_FALSE(cut);
    EXPECT_EQ(Bytes(text.Get()), "XYabc\r\ndef");
    EXPECT_EQ(ClipboardText(), "bc");
    EXPECT_TRUE(text->CachesConsistent());

    // Without the other edit the same cut deletes what it copied.
    Ref<EditText> alone = MakeText("abc\r\ndef");
    desktop_.hold_writes = false;
    ASSERT_TRUE(alone->CutStream(false, Between(0, 1, 0, 3)));
    EXPECT_EQ(Bytes(alone.Get()), "a\r\ndef");
}

}  // namespace
}  // namespace tsl
