// Replace All in one pass: on random texts it gives what replacing match
// after match gives (text, count, start column, Undo and Redo), one Undo and
// one Redo take the whole change back and forth, a cancel leaves the text as
// it was, and a damaged list in the undo log is refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "editor/replacement_list.h"
#include "editor/undo_layer.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using test::Bytes;
using test::MakeText;
using U = std::uint64_t;

// The type byte of the undo log's last record.
std::uint8_t LastRecordType(EditText* text)
{
    const UndoLayer& history = text->History();
    const U size = history.LogSize(UndoLayer::LogKind::kUndo);
    if (size == 0)
        return 0;
    std::uint8_t type = 0;
    history.ReadLog(UndoLayer::LogKind::kUndo, size - 1, &type, 1);
    return type;
}

struct Outcome {
    bool ok = false;
    std::string bytes;
    U count = 0;
    Column column;
};

Outcome Replace(EditText* text, Position from, const std::string& search,
                const std::string& replace, std::uint32_t options)
{
    Outcome out;
    out.ok = text->ReplaceAll(from, search.c_str(), replace.c_str(), options, &out.column,
                              &out.count);
    out.bytes = Bytes(text);
    return out;
}

TEST(ReplaceAllOnePass, RandomTextsMatchReplacingEachMatch)
{
    // Short lines of a few letters, blanks, tabs, commas and both line ends,
    // some with trailing blanks, so that matches touch, overlap, sit next to
    // tabs and at line ends; patterns and replacements that fit the one pass
    // and some that do not.
    // UTF-8 texts add letters of two and three bytes (a Kelvin sign folds
    // to "k").
    const std::vector<std::string> pieces = {"a", "b", "A", "B", "ab", "ba", "_", ",", " ",
                                             "\t", "\r\n", "\n", "aa", "  ", "\r",
                                             "\xC3\xA9", "\xC3\x89", "k", "\xE2\x84\xAA"};
    const std::vector<std::string> patterns = {"a", "ab", "aB", "ba", "aa", "a_", ",", "b,",
                                               "a b", "a ", "\xC3\xA9", "a\xC3\xA9", "k"};
    const std::vector<std::string> replacements = {"", "x", "ab", "a", "A b", "b ", "xyz_",
                                                   ",", "\r\n", "\xC3\xA9"};
    const test::TextSetup setups[] = {test::kHard, test::kSoft, test::kKeep, test::kUtf8,
                                      test::kUtf8Keep};
    std::mt19937 random(26);
    int one_pass = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        const std::string& search = patterns[random() % patterns.size()];
        const std::string& replace = replacements[random() % replacements.size()];
        const auto options = static_cast<std::uint32_t>(random() % 8) &
                             (kSearchIgnoreCase | kSearchWholeWords | kSearchReverse);
        const test::TextSetup& setup = setups[random() % 5];
        const Position from = test::At(random() % 4, random() % 8);
        SCOPED_TRACE("round " + std::to_string(round) + " text \"" + bytes + "\" \"" + search +
                     "\" -> \"" + replace + "\" options " + std::to_string(options) +
                     " from " + std::to_string(from.line.Get()) + ":" +
                     std::to_string(from.column.Get()));

        Ref<EditText> each = MakeText(bytes, setup);
        Ref<EditText> once = MakeText(bytes, setup);
        ASSERT_TRUE(each && once);
        each->SetOnePassReplace(false);
        ASSERT_TRUE(each->AddCheckpoint(true, test::Cursor(0, 0)));
        ASSERT_TRUE(once->AddCheckpoint(true, test::Cursor(0, 0)));
        const Outcome want = Replace(each.Get(), from, search, replace, options);
        const Outcome got = Replace(once.Get(), from, search, replace, options);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.column, want.column);
        if (LastRecordType(once.Get()) == UndoLayer::kReplacedPlaces)
            ++one_pass;
        EXPECT_TRUE(once->CachesConsistent());

        // One Undo gives the text back, one Redo the replaced text; as the
        // worker does, each starts with a checkpoint.
        bool applied = false;
        CursorRecord state;
        ASSERT_TRUE(once->AddCheckpoint(true, test::Cursor(1, 1)));
        ASSERT_TRUE(once->Undo(&applied, &state));
        EXPECT_EQ(applied, got.count > 0);
        EXPECT_EQ(Bytes(once.Get()), bytes);
        if (!applied)
            continue;
        ASSERT_TRUE(once->AddCheckpoint(true, test::Cursor(0, 0)));
        ASSERT_TRUE(once->Redo(&applied, &state));
        EXPECT_EQ(Bytes(once.Get()), want.bytes);
        EXPECT_TRUE(once->CachesConsistent());
    }
    // Many rounds must have taken the one pass (the others hold spaces,
    // trailing blanks or line breaks that leave it to the edits), or the
    // comparison says little about it.
    EXPECT_GT(one_pass, 100);
}

// A program text where the pattern is dense.
std::string Program(int lines)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "\tif (value == Element) return elsewhere(e);\r\n";
    return bytes;
}

TEST(ReplaceAllOnePass, UndoAndRedoTakeTheWholeChange)
{
    // Long enough for several chunks of the rewrite.
    const std::string before = Program(60000);
    Ref<EditText> text = MakeText(before);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->AddCheckpoint(true, test::Cursor(0, 0)));
    const Outcome done = Replace(text.Get(), test::At(0, 0), "e", "E#", kSearchIgnoreCase);
    ASSERT_TRUE(done.ok);
    EXPECT_EQ(done.count, U{60000} * 10);
    EXPECT_EQ(LastRecordType(text.Get()), UndoLayer::kReplacedPlaces);
    EXPECT_EQ(done.bytes.substr(0, 55),
              "\tif (valuE# == E#lE#mE#nt) rE#turn E#lsE#whE#rE#(E#);\r\n");
    EXPECT_EQ(done.bytes.size(), before.size() + 60000 * 10);
    for (int trip = 0; trip < 2; ++trip) {
        bool applied = false;
        CursorRecord state;
        ASSERT_TRUE(text->AddCheckpoint(true, test::Cursor(5, 5)));
        ASSERT_TRUE(text->Undo(&applied, &state));
        EXPECT_TRUE(applied);
        EXPECT_EQ(Bytes(text.Get()), before);
        EXPECT_EQ(state, test::Cursor(0, 0));
        EXPECT_FALSE(text->IsModified());
        ASSERT_TRUE(text->AddCheckpoint(true, test::Cursor(0, 0)));
        ASSERT_TRUE(text->Redo(&applied, &state));
        EXPECT_TRUE(applied);
        EXPECT_EQ(Bytes(text.Get()), done.bytes);
        EXPECT_EQ(state, test::Cursor(5, 5));
        EXPECT_TRUE(text->CachesConsistent());
    }
    EXPECT_EQ(text->LineCount(), Line{60001});
}

// Cancelled at the n-th question: every cancel leaves the text and its
// history as they were.
class CancelledAtCall : public test::RecordingTracker {
public:
    explicit CancelledAtCall(int n) : n_(n) {}
    bool IsFailed() override { return seen = seen || ++calls_ >= n_; }
    bool seen = false;

private:
    int n_;
    int calls_ = 0;
};

TEST(ReplaceAllOnePass, ACancelLeavesTheTextAsItWas)
{
    const std::string before = "cat\r\nx\r\ncat cat\r\nx\r\ncat\r\nx\r\ncat";
    for (bool one_pass : {true, false}) {
        for (int n = 1; n <= 14; ++n) {
            SCOPED_TRACE(std::string(one_pass ? "one pass" : "each match") + ", cancelled at " +
                         std::to_string(n));
            Ref<EditText> text = MakeText(before);
            text->SetOnePassReplace(one_pass);
            CancelledAtCall tracker(n);
            ScopedTracker scope(&tracker);
            const Outcome out = Replace(text.Get(), test::At(0, 0), "cat", "dog", 0);
            if (tracker.seen) {
                EXPECT_FALSE(out.ok);
                EXPECT_EQ(out.bytes, before);
                EXPECT_FALSE(text->IsModified());
            } else {
                EXPECT_TRUE(out.ok);
                EXPECT_EQ(out.count, 5u);
            }
            EXPECT_TRUE(text->CachesConsistent());
        }
    }
}

TEST(ReplacementList, ADamagedListIsRefused)
{
    ReplacementList list;
    const std::uint8_t shared[] = {'x', 'y'};
    ASSERT_TRUE(list.Begin(1, shared, 2));
    const std::uint8_t old = 'a';
    ASSERT_TRUE(list.Add(3, &old));
    ASSERT_TRUE(list.Add(200, &old));
    EXPECT_FALSE(list.Add(100, &old));  // out of order
    Ref<EditText> log = MakeText("");
    ASSERT_TRUE(log->Write(0, list.Data(), list.Size()));
    ReplacementList back;
    ASSERT_TRUE(back.Load(log.Get(), 0, list.Size()));
    EXPECT_EQ(back.Count(), 2u);
    // Cut short, or with a byte too many, it is refused.
    EXPECT_FALSE(back.Load(log.Get(), 0, list.Size() - 1));
    ASSERT_TRUE(log->Write(list.Size(), "z", 1));
    EXPECT_FALSE(back.Load(log.Get(), 0, list.Size() + 1));
}

}  // namespace
}  // namespace tsl
