// Edits that fail half-way, because the command is cancelled or page memory
// runs out at any point inside them, leave the text and its undo history as
// they were; the same edit then succeeds once nothing stops it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/clipboard_kinds.h"
#include "editor/edit_text.h"
#include "foundation/clipboard.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/page_drought.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using test::At;
using test::Between;
using test::Bytes;
using test::Cursor;
using test::MakeText;

using Edit = std::function<bool(EditText&)>;

// Holds one edit to be failed at every point. The edit must return false when it fails, and it
// must give the same result each time, because the tests run it on a fresh text to learn the
// expected bytes, again under the failure, and once more as the retry.
struct Row {
    const char* name;
    std::string line;  // line 1; line 0 fills the page so that growing needs a new one
    Edit edit;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"typing inside a tab", "a\tb", [](EditText& t) { return t.InsertText(At(1, 2), "y"); }},
        {"typing past the end", "ab", [](EditText& t) { return t.InsertText(At(1, 10), "x"); }},
        {"typing after stripping trailing blanks", "ab  ",
         [](EditText& t) { return t.InsertText(At(1, 1), "xyz"); }},
        {"deleting from a tab into a tab", "a\tb\tc",
         [](EditText& t) { return t.DeleteRange(Between(1, 2, 1, 6)); }},
        {"deleting from virtual space to the next line", "ab\r\ncd",
         [](EditText& t) { return t.DeleteRange(Between(1, 5, 2, 1)); }},
        {"backspace inside a tab", "a\tb",
         [](EditText& t) {
             Column c;
             return t.Backspace(At(1, 3), &c);
         }},
        {"overwriting inside a tab", "a\tb", [](EditText& t) { return t.OverwriteChar(At(1, 2), 'x'); }},
        {"splitting an indented line", "    foo bar",
         [](EditText& t) {
             Column c;
             return t.SplitLine(At(1, 8), &c);
         }},
        {"joining lines", "ab  \r\n    cd", [](EditText& t) { return t.JoinLine(At(1, 0), Column{9}); }},
        {"a tab inside a tab", "a\tb",
         [](EditText& t) {
             Column c;
             return t.InsertTab(At(1, 2), &c);
         }},
        {"back tab", "ab    c",
         [](EditText& t) {
             Column c;
             return t.BackTab(At(1, 6), &c);
         }},
        {"cutting from inside a tab", "a\tbc", [](EditText& t) { return t.CutStream(false, Between(1, 2, 1, 5)); }},
        {"pasting lines inside a tab", "a\tb",
         [](EditText& t) {
             Position end;
             std::uint32_t kind;
             return t.Paste(At(1, 2), &end, &kind);
         }},
        {"deleting lines", "a\r\nb", [](EditText& t) { return t.DeleteLines(Line{1}, Line{2}); }},
    };
    return rows;
}

// Line 0 fills the first page to its last byte.
std::string Padded(const std::string& line)
{
    // The filler, the two bytes of the line end and the line add up to exactly kPageSize. The line
    // must not exceed kPageSize - 2 bytes, or the unsigned subtraction wraps round.
    return std::string(pages::kPageSize - 2 - line.size(), 'f') + "\r\n" + line;
}

// An ASSERT here returns only from this helper. Called from SetUp, the fatal failure still makes
// gtest skip the test body.
void PutClipboard(const std::string& text, std::uint32_t kind)
{
    Ref<ClipboardRecord> record = CreateClipboardForWriting(text.size(), kind, 0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->Write(0, text.data(), text.size()));
    ASSERT_TRUE(record->Commit());
}

class EditTextFailure : public ::testing::Test {
protected:
    // The paste row needs something on the clipboard. gtest calls this once for each TEST_F, not
    // once for each row.
    void SetUp() override { PutClipboard("x\r\ny", kClipStream); }

    // A fresh text for the row with a checkpoint before the edit.
    Ref<EditText> Prepare(const Row& row)
    {
        Ref<EditText> text = MakeText(Padded(row.line));
        // A null result covers both a text that could not be made and a checkpoint that failed, so
        // callers have to test it before use.
        if (text && !text->AddCheckpoint(true, Cursor(1, 0)))
            return nullptr;
        return text;
    }

    // The text as the edit leaves it when nothing fails.
    std::string Done(const Row& row)
    {
        Ref<EditText> text = Prepare(row);
        // EXPECT is used because ASSERT needs a function returning void. No tracker or drought of
        // the tests is active at this point.
        EXPECT_TRUE(text && row.edit(*text));
        return text ? Bytes(text.Get()) : std::string();
    }

    // After a failed edit: the bytes, the undo log and the caches as before.
    static void ExpectUntouched(EditText* text, const std::string& before, std::uint64_t log)
    {
        // Call this only after the failure has been lifted, since the checkpoint below has to
        // succeed. The log size is compared first because that checkpoint belongs to the check and
        // not to the edit.
        EXPECT_EQ(Bytes(text), before);
        EXPECT_EQ(text->History().LogSize(UndoLayer::LogKind::kUndo), log);
        EXPECT_FALSE(text->IsModified());
        EXPECT_TRUE(text->CachesConsistent());
        // Starts as true so that the test passes only if Undo itself writes false. Undo returns
        // true even when it had nothing to take back.
        bool applied = true;
        CursorRecord state;
        ASSERT_TRUE(text->AddCheckpoint(true, Cursor(1, 1)));
        ASSERT_TRUE(text->Undo(&applied, &state));
        EXPECT_FALSE(applied) << "nothing of the edit is left to undo";
    }

    test::PrivateClipboard clipboard_;
};

TEST_F(EditTextFailure, ACancelAnywhereInAnEditLeavesTextAndHistoryAsBefore)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::string done = Done(row);
        // The loop raises the count until the edit gets through. With asked at 0 the first
        // question already cancels; an edit that asks three questions would fail for 0, 1 and 2
        // and finish at 3. The limit of 100 keeps an edit that never finishes from looping
        // forever, and the check after the loop reports it.
        bool finished = false;
        // The cancel lands on each of the edit's questions in turn.
        for (int asked = 0; asked < 100 && !finished; ++asked) {
            SCOPED_TRACE("cancelled after " + std::to_string(asked) + " questions");
            Ref<EditText> text = Prepare(row);
            ASSERT_TRUE(text);
            const std::string before = Bytes(text.Get());
            // Taken after Prepare, so the checkpoint made there is part of the expected size.
            const std::uint64_t log = text->History().LogSize(UndoLayer::LogKind::kUndo);
            test::RecordingTracker tracker(asked);
            bool ok;
            {
                // The inner block takes the tracker away again before the checks and the retry,
                // which would otherwise be cancelled too.
                ScopedTracker scope(&tracker);
                ok = row.edit(*text);
            }
            if (ok) {
                finished = true;
                EXPECT_EQ(Bytes(text.Get()), done);
            } else {
                ExpectUntouched(text.Get(), before, log);
                // The retry uses the same text and not a fresh one, so leftovers of the failed
                // attempt would show up in the bytes.
                ASSERT_TRUE(row.edit(*text)) << "the edit works once nothing stops it";
                EXPECT_EQ(Bytes(text.Get()), done);
            }
        }
        EXPECT_TRUE(finished);
    }
}

TEST_F(EditTextFailure, PagesRunningOutAnywhereInAnEditLeaveTextAndHistoryAsBefore)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::string done = Done(row);
        // A row has to succeed with at most 7 new pages, or the check after the loop fails. An
        // edit that needs none succeeds at 0 and ends the loop at once.
        bool finished = false;
        // The page store gives out `left` more pages, then none.
        for (std::size_t left = 0; left < 8 && !finished; ++left) {
            SCOPED_TRACE("pages left " + std::to_string(left));
            Ref<EditText> text = Prepare(row);
            ASSERT_TRUE(text);
            const std::string before = Bytes(text.Get());
            const std::uint64_t log = text->History().LogSize(UndoLayer::LogKind::kUndo);
            // Built without a count, this tracker serves to record low-memory reports. It stays in
            // place through the retry.
            test::RecordingTracker tracker;
            ScopedTracker scope(&tracker);
            bool ok;
            {
                // The drought ends with this block, while the tracker lives on, so that the checks
                // and the retry can get pages again.
                test::PageDrought drought(left);
                ok = row.edit(*text);
            }
            if (ok) {
                finished = true;
                EXPECT_EQ(Bytes(text.Get()), done);
            } else {
                EXPECT_FALSE(tracker.low_memory.empty()) << "reported as low memory";
                ExpectUntouched(text.Get(), before, log);
                ASSERT_TRUE(row.edit(*text)) << "the edit works once memory is back";
                EXPECT_EQ(Bytes(text.Get()), done);
            }
        }
        EXPECT_TRUE(finished);
    }
}

}  // namespace
}  // namespace tsl
