// The undo layer over a real paged stream: the log records byte for byte,
// checkpoint forms and rules, undo and redo with the cursor, the modified
// state, cancellation, and the broken state after a failed checkpoint write.
#include "editor/undo_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/page_store.h"
#include "foundation/progress.h"
#include "tests/text/stream_model.h"
#include "text/buffered_stream.h"
#include "text/paged_stream.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/page_drought.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using LogKind = UndoLayer::LogKind;
using Bytes = std::vector<std::uint8_t>;

// A plain copy of the layer's cursor record with comparison and zero defaults, so a test can write
// Cursor{} for the start of the text and compare with EXPECT_EQ.
struct Cursor {
    std::uint8_t mode = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::uint64_t anchor_line = 0;
    std::uint64_t anchor_column = 0;
    bool operator==(const Cursor&) const = default;
};

// The record the layer takes and gives back.
CursorRecord Record(const Cursor& c)
{
    return {c.mode, {Line{c.line}, Column{c.column}}, {Line{c.anchor_line}, Column{c.anchor_column}}};
}
CursorRecord Record(std::uint8_t mode, std::uint64_t line, std::uint64_t column,
                    std::uint64_t anchor_line, std::uint64_t anchor_column)
{
    return Record(Cursor{mode, line, column, anchor_line, anchor_column});
}
Cursor FromRecord(const CursorRecord& r)
{
    return {r.mode, r.cursor.line.Get(), r.cursor.column.Get(), r.anchor.line.Get(),
            r.anchor.column.Get()};
}
// Undo or Redo into a test cursor, which is left alone when the layer does
// not fill the record.
bool StepInto(UndoLayer* layer, bool redo, ByteStream* target, bool* applied, Cursor* c)
{
    CursorRecord r = Record(*c);
    // The record starts with the caller's values, so converting it back afterwards changes nothing
    // when the layer had nothing to give.
    const bool ok = redo ? layer->Redo(target, applied, &r) : layer->Undo(target, applied, &r);
    *c = FromRecord(r);
    return ok;
}

std::ostream& operator<<(std::ostream& out, const Cursor& c)
{
    // The mode is widened to int because a std::uint8_t would be printed as a character, and small
    // modes are unprintable ones.
    return out << "{mode " << int{c.mode} << ", " << c.line << ":" << c.column << ", anchor "
               << c.anchor_line << ":" << c.anchor_column << "}";
}

// Repeats every 26 bytes, so the byte at an offset can be computed without the text. Offset
// 0x1000000 is 16777216, which leaves 14 when divided by 26, so the byte there is 'o'.
char PatternByte(std::uint64_t i) { return static_cast<char>('a' + i % 26); }

std::string Pattern(std::uint64_t size)
{
    std::string s(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        s[i] = PatternByte(i);
    return s;
}

// Low byte first, with higher bits dropped: 300 is 0x012C and becomes 2C 01.
void Append16(Bytes& b, std::uint64_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Eight bytes, low byte first: 70000 is 0x11170 and becomes 70 11 01 followed by five zeros.
void Append64(Bytes& b, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Compares long texts without printing them.
testing::AssertionResult Same(const std::string& got, const std::string& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    std::size_t i = 0;
    // Stops at the shorter size when one text is the start of the other, so "abc" against "abcde"
    // reports its first difference at 3.
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                       << ", first difference at " << i;
}

testing::AssertionResult Same(const Bytes& got, const Bytes& want)
{
    return Same(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));
}

void AppendText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Holds a paged stream and the layer over it. Tests go through layer_ so that changes are logged,
// and use text_ to look at, or reach past, the layer.
class UndoLayerTest : public ::testing::Test {
protected:
    // Tests with a table of cases also call this by hand to get an empty text and a new history
    // for each case.
    void SetUp() override
    {
        text_ = PagedStream::Create();
        ASSERT_TRUE(text_);
        layer_ = UndoLayer::Create(text_.Get());
        ASSERT_TRUE(layer_);
    }

    // Puts bytes in without logging, as loading a file does.
    void Load(const std::string& s)
    {
        // Between BeginLoad and EndLoad a Write reaches the text without a record. EndLoad has to
        // follow before the test edits, or the edits would leave no history either.
        layer_->BeginLoad();
        ASSERT_TRUE(layer_->Write(0, s.data(), s.size()));
        layer_->EndLoad();
    }

    std::string Text()
    {
        std::string s(layer_->Size(), '\0');
        // An empty text or log is not read, so the layer gets no call for zero bytes.
        if (!s.empty())
            layer_->Read(0, s.data(), s.size());
        return s;
    }

    Bytes Log(LogKind kind)
    {
        Bytes b(layer_->LogSize(kind));
        if (!b.empty())
            layer_->ReadLog(kind, 0, b.data(), b.size());
        return b;
    }

    // With replace set, a checkpoint that already ends the log gives way to the new one, as it
    // does before a worker's command.
    bool Checkpoint(const Cursor& c, bool replace = true)
    {
        return layer_->AddCheckpoint(replace, Record(c));
    }

    // The target is the stream the undone changes are written through. It has to lead through the
    // layer, which logs the opposite change for Redo; null leaves the choice to the layer.
    bool Undo(bool* applied, Cursor* c, ByteStream* target = nullptr)
    {
        return StepInto(layer_.Get(), false, target, applied, c);
    }

    bool Redo(bool* applied, Cursor* c, ByteStream* target = nullptr)
    {
        return StepInto(layer_.Get(), true, target, applied, c);
    }

    // Write inserts and moves the rest up, it does not overwrite: "q" at offset 1 of "abc" gives
    // "aqbc".
    bool Type(std::uint64_t offset, const std::string& s)
    {
        return layer_->Write(offset, s.data(), s.size());
    }

    Ref<PagedStream> text_;
    Ref<UndoLayer> layer_;
};

// The worker thread's part: a checkpoint with the cursor before every
// command, and MergeWithPrevious for an edit that follows an edit.
class Worker {
public:
    explicit Worker(UndoLayer* layer) : layer_(layer) {}

    void Type(std::uint64_t offset, char c)
    {
        // The checkpoint must come before the write so that it holds the cursor from before the
        // letter; the column moves on afterwards. Undoing the letter then puts the cursor back in
        // front of it.
        Begin(true);
        ASSERT_TRUE(layer_->Write(offset, &c, 1));
        ++cursor.column;
    }

    // Any other edit command.
    void Edit(const std::function<bool()>& change)
    {
        Begin(true);
        ASSERT_TRUE(change());
    }

    void Move(const Cursor& to)
    {
        // The old position is recorded first. That checkpoint follows no new change when the
        // cursor moves again, so a run of moves leaves one checkpoint, not many.
        Begin(false);
        cursor = to;
    }

    // Undo or Redo as the command handler runs it: on success with a change
    // the cursor goes where the checkpoint says.
    bool Step(bool redo, bool* applied)
    {
        // The checkpoint made here keeps the cursor of this moment, and the opposite step gives it
        // back later. It also ends an edit run, so typing after an undo starts a new step.
        Begin(false);
        Cursor c;
        const bool ok = StepInto(layer_, redo, nullptr, applied, &c);
        if (ok && *applied)
            cursor = c;
        return ok;
    }

    Cursor cursor;

private:
    void Begin(bool edit)
    {
        // The order is fixed: first add the checkpoint, then let MergeWithPrevious take it away
        // again when an edit follows an edit. Without that checkpoint between them, both changes
        // belong to one undo step.
        layer_->AddCheckpoint(true, Record(cursor));
        if (edit && previous_edit_)
            layer_->MergeWithPrevious();
        previous_edit_ = edit;
    }

    UndoLayer* layer_;
    // False at first, so the first edit keeps its checkpoint and Undo has a cursor to go back to.
    bool previous_edit_ = false;
};

TEST_F(UndoLayerTest, RecordsHaveTheirByteLayouts)
{
    // The first offset that needs a 25th bit. The short one-byte records have three bytes for the
    // offset, so from here on even a single byte takes the long form.
    const std::uint64_t big = 0x1000000;
    struct Case {
        const char* name;
        std::uint64_t text_size;
        std::function<bool(UndoLayer&)> act;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"one byte inserted at a 24-bit offset", 0x123460,
         [](UndoLayer& u) { return u.Write(0x123456, "x", 1); },
         {0x56, 0x34, 0x12, 3}},
        {"one byte inserted at the largest 24-bit offset", big,
         [](UndoLayer& u) { return u.Write(0xFFFFFF, "x", 1); },
         {0xFF, 0xFF, 0xFF, 3}},
        {"one byte inserted past 24 bits", big + 1,
         [&](UndoLayer& u) { return u.Write(big, "x", 1); },
         [&] { Bytes b; Append64(b, big); Append16(b, 1); b.push_back(4); return b; }()},
        {"three bytes inserted", 10, [](UndoLayer& u) { return u.Write(5, "xyz", 3); },
         {5, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4}},
        {"one byte removed", 10, [](UndoLayer& u) { return u.Delete(2, 1); },
         {'c', 2, 0, 0, 5}},
        {"one byte removed past 24 bits", big + 1,
         [&](UndoLayer& u) { return u.Delete(big, 1); },
         [&] {
             // A removal record starts with the removed bytes, which Undo needs to put them back;
             // an insertion record needs no content.
             Bytes b{static_cast<std::uint8_t>(PatternByte(big))};
             Append64(b, big);
             Append16(b, 1);
             b.push_back(6);
             return b;
         }()},
        {"three bytes removed", 10, [](UndoLayer& u) { return u.Delete(1, 3); },
         {'b', 'c', 'd', 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 6}},
        {"short checkpoint", 0,
         [](UndoLayer& u) { return u.AddCheckpoint(false, Record(3, 7, 300, 7, 290)); },
         {7, 0, 0x2C, 0x01, 0xF6, 8, 3, 1}},
        {"long checkpoint", 0,
         [](UndoLayer& u) { return u.AddCheckpoint(false, Record(4, 70000, 5, 69999, 6)); },
         [] {
             Bytes b;
             // Cursor and anchor as four 8-byte numbers, then the end of the previous checkpoint,
             // 0 when there is none. With mode and kind that makes 42 bytes.
             for (std::uint64_t v : {70000, 5, 69999, 6, 0})
                 Append64(b, v);
             b.push_back(4);
             b.push_back(2);
             return b;
         }()},
        {"short checkpoint counts back over the records", 10,
         [](UndoLayer& u) { return u.Write(0, "x", 1) && u.AddCheckpoint(false, Record(1, 0, 2, 0, 0)); },
         {0, 0, 0, 3, 0, 0, 2, 0, 0xFE, 12, 1, 1}},
        {"long checkpoint holds the previous checkpoint end", 10,
         [](UndoLayer& u) {
             // The first checkpoint ends at 8 and the insertion at 12. The second has its anchor
             // on another line, so it takes the long form and stores that 8 as an absolute
             // position.
             return u.AddCheckpoint(false, Record(0, 0, 0, 0, 0)) && u.Write(0, "x", 1) &&
                    u.AddCheckpoint(false, Record(0, 1, 0, 2, 0));
         },
         [] {
             Bytes b{0, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0, 3};
             for (std::uint64_t v : {1, 0, 2, 0, 8})
                 Append64(b, v);
             b.push_back(0);
             b.push_back(2);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layer for each case, since the whole log is compared and must hold nothing from
        // the case before.
        SetUp();
        Load(Pattern(c.text_size));
        ASSERT_TRUE(c.act(*layer_));
        EXPECT_EQ(Log(LogKind::kUndo), c.expected);
    }
}

TEST_F(UndoLayerTest, LongChangesAreLoggedInPiecesAndRemovalsFromTheEndBackwards)
{
    const std::string original = Pattern(200000);
    Load(original);
    std::string data(130001, '\0');
    // The bytes repeat every 256, which does not divide 65000, so pieces put in the wrong order
    // would show in the text.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    // 130001 bytes are two pieces of 65000 and one byte. The pieces start at 10, 65010 and 130010,
    // and the last one, a single byte below 24 bits, gets the 4-byte record.
    ASSERT_TRUE(Type(10, data));
    Bytes expected;
    Append64(expected, 10);
    Append16(expected, 65000);
    expected.push_back(4);
    Append64(expected, 65010);
    Append16(expected, 65000);
    expected.push_back(4);
    Append16(expected, 130010 & 0xFFFF);
    expected.push_back(130010 >> 16);
    expected.push_back(3);
    EXPECT_TRUE(Same(Log(LogKind::kUndo), expected));
    EXPECT_TRUE(Same(Text(), original.substr(0, 10) + data + original.substr(10)));

    // Back to the original text with an empty log, so the removal below is compared on its own.
    layer_->BeginLoad();
    layer_->Clear();
    ASSERT_TRUE(layer_->Write(0, original.data(), original.size()));
    layer_->EndLoad();
    // The range is 5 to 130005. Working from its end, the pieces start at 65006 and 6 and leave
    // one byte at 5. Removing the higher piece first leaves the lower offsets valid.
    ASSERT_TRUE(layer_->Delete(5, 130001));
    expected.clear();
    AppendText(expected, original.substr(65006, 65000));
    Append64(expected, 65006);
    Append16(expected, 65000);
    expected.push_back(6);
    AppendText(expected, original.substr(6, 65000));
    Append64(expected, 6);
    Append16(expected, 65000);
    expected.push_back(6);
    expected.insert(expected.end(), {static_cast<std::uint8_t>(original[5]), 5, 0, 0, 5});
    EXPECT_TRUE(Same(Log(LogKind::kUndo), expected));
    // The text goes on at 130006, which is 5 + 130001.
    EXPECT_TRUE(Same(Text(), original.substr(0, 5) + original.substr(130006)));
}

TEST_F(UndoLayerTest, CheckpointIsShortExactlyWithinEachLimit)
{
    // A checkpoint is short when line and column fit 16 bits, the anchor is on the same line
    // within -128 to 127 columns, and the distance back fits one byte. Each pair of cases stands
    // on both sides of one limit.
    struct Case {
        const char* name;
        std::uint64_t logged_before;  // log bytes in front of the checkpoint
        Cursor at;
        bool is_short;
    };
    const Case cases[] = {
        {"line 65535", 0, {1, 65535, 3, 65535, 3}, true},
        {"line 65536", 0, {1, 65536, 3, 65536, 3}, false},
        {"column 65535", 0, {2, 4, 65535, 4, 65535}, true},
        {"column 65536", 0, {2, 4, 65536, 4, 65536}, false},
        {"anchor 127 columns right", 0, {1, 9, 100, 9, 227}, true},
        {"anchor 128 columns right", 0, {1, 9, 100, 9, 228}, false},
        {"anchor 128 columns left", 0, {4, 9, 200, 9, 72}, true},
        {"anchor 129 columns left", 0, {4, 9, 200, 9, 71}, false},
        {"anchor column 0, column 128", 0, {1, 0, 128, 0, 0}, true},
        {"anchor on another line", 0, {3, 9, 100, 10, 100}, false},
        {"distance back 255", 247, {0, 1, 2, 1, 2}, true},
        {"distance back 256", 248, {0, 1, 2, 1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Load(Pattern(1000));
        if (c.logged_before > 0) {
            // A removal record is its bytes plus 11, so removing 236 bytes logs 247. With the 8
            // bytes of a short checkpoint the distance back is then 255, the largest that fits;
            // from 248 it would be 256.
            ASSERT_TRUE(layer_->Delete(0, c.logged_before - 11));  // one removal record
        }
        ASSERT_EQ(layer_->LogSize(LogKind::kUndo), c.logged_before);
        ASSERT_TRUE(Checkpoint(c.at));
        const Bytes log = Log(LogKind::kUndo);
        EXPECT_EQ(log.size(), c.logged_before + (c.is_short ? 8 : 42));
        EXPECT_EQ(log.back(), c.is_short ? 1 : 2);
        EXPECT_EQ(layer_->LastCheckpointEnd(LogKind::kUndo), log.size());
        // The values come back unchanged from whichever form was written.
        ASSERT_TRUE(Type(0, "z"));
        // Stands for the command that runs Undo. Its zero cursor differs from the expected one, so
        // giving back the wrong checkpoint would show.
        ASSERT_TRUE(Checkpoint({}));
        bool applied = false;
        Cursor got;
        ASSERT_TRUE(Undo(&applied, &got));
        EXPECT_TRUE(applied);
        EXPECT_EQ(got, c.at);
        // Undo removes the change and also the checkpoint in front of it, leaving the log as long
        // as before the checkpoint.
        EXPECT_EQ(layer_->LogSize(LogKind::kUndo), c.logged_before);
    }
}

TEST_F(UndoLayerTest, CheckpointsNeverFollowOneAnother)
{
    Load("text");
    const Cursor a{1, 2, 3, 2, 4};
    // The anchor lies on another line, so this one takes 42 bytes while a takes 8. Swapping the
    // two changes the log size, which the sums below follow.
    const Cursor far{0, 1, 2, 100000, 2};
    ASSERT_TRUE(Checkpoint(a, false));
    const Bytes first = Log(LogKind::kUndo);
    ASSERT_TRUE(Checkpoint({0, 9, 9, 9, 9}, false));
    EXPECT_EQ(Log(LogKind::kUndo), first) << "without replace the older one stays";

    ASSERT_TRUE(Checkpoint(far, true));
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 42u) << "replaced, long form";
    EXPECT_EQ(layer_->LastCheckpointEnd(LogKind::kUndo), 42u);
    ASSERT_TRUE(Type(0, "x"));
    ASSERT_TRUE(Checkpoint(a, true));
    // 42 for the long checkpoint, 4 for the insertion, 8 for the new short one.
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 54u);
    ASSERT_TRUE(Checkpoint(far, true));
    // The 8 bytes after 46 are cut off and 42 written in their place.
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 88u) << "short replaced by long";
    EXPECT_EQ(layer_->LastCheckpointEnd(LogKind::kUndo), 88u);

    layer_->MergeWithPrevious();
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 88u)
        << "the replaced checkpoint followed a command that logged nothing: it stays";

    ASSERT_TRUE(Type(0, "w"));
    ASSERT_TRUE(Checkpoint(far, true));
    // 88 plus a 4-byte insertion and a long checkpoint of 42.
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 134u);
    layer_->MergeWithPrevious();
    // The last checkpoint had a change in front of it, so merging removes its 42 bytes.
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 92u);
    EXPECT_EQ(layer_->LastCheckpointEnd(LogKind::kUndo), 88u) << "end restored from long";
    layer_->MergeWithPrevious();
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 92u) << "a record at the end stays";

    ASSERT_TRUE(Checkpoint(a, true));
    // The short checkpoint before this ends at 100, the record at 104 and the next checkpoint at
    // 112. Merging cuts back to 104, and 112 minus the stored distance 12 gives the older end,
    // 100.
    ASSERT_TRUE(Type(0, "y"));
    ASSERT_TRUE(Checkpoint(a, true));
    layer_->MergeWithPrevious();
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 104u);
    EXPECT_EQ(layer_->LastCheckpointEnd(LogKind::kUndo), 100u) << "end restored from short";
}

TEST_F(UndoLayerTest, TypingMovingTypingUndoesInTwoStepsWithTheirCursors)
{
    // The first three letters merge into one step. The move in between stops the merging, so 'd'
    // gets a step of its own, with the moved cursor in front of it.
    Worker w(layer_.Get());
    w.Type(0, 'a');
    w.Type(1, 'b');
    w.Type(2, 'c');
    const Cursor moved{1, 0, 1, 0, 3};  // stream selection back to the end
    w.Move(moved);
    w.Type(1, 'd');
    ASSERT_EQ(Text(), "adbc");
    // Worker::Type advances the column and leaves the anchor, so this is column 2 with the anchor
    // still at 3.
    const Cursor after_d = w.cursor;

    bool applied = false;
    ASSERT_TRUE(w.Step(false, &applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(w.cursor, moved);
    ASSERT_TRUE(w.Step(false, &applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(w.cursor, Cursor{});
    // Kept to show that an Undo with nothing to do adds nothing to the redo log, although a
    // checkpoint is made before it.
    const Bytes redo = Log(LogKind::kRedo);
    ASSERT_TRUE(w.Step(false, &applied));
    EXPECT_FALSE(applied) << "nothing left to undo";
    EXPECT_EQ(w.cursor, Cursor{});
    EXPECT_EQ(Log(LogKind::kRedo), redo);

    // Redo goes in the reverse order of the undos: the step undone last, "abc", comes back first,
    // with the cursor recorded as that undo began.
    ASSERT_TRUE(w.Step(true, &applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(w.cursor, moved) << "where the cursor stood when the step was undone";
    ASSERT_TRUE(w.Step(true, &applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "adbc");
    EXPECT_EQ(w.cursor, after_d);
    ASSERT_TRUE(w.Step(true, &applied));
    EXPECT_FALSE(applied);

    // And back again through the history that Redo rebuilt.
    ASSERT_TRUE(w.Step(false, &applied));
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(w.cursor, moved);
    ASSERT_TRUE(w.Step(false, &applied));
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(w.cursor, Cursor{});
}

TEST_F(UndoLayerTest, AnEditThatChangedNothingJoinsNoStepToTheNext)
{
    // An edit command that changes nothing (a backspace in virtual space, a
    // blank that trailing-space stripping drops) is followed by a merging
    // edit: that edit starts a step of its own, also at the start of the
    // history, and each Undo gives the cursor from before its step.
    struct Case {
        const char* name;
        std::string loaded;
        bool type_first;  // type "a" and move away before the no-op edit
    };
    const std::vector<Case> cases = {
        {"after typing and moving", "", true},
        {"at the start of the history", "xy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.loaded);
        // The layer is shared by the cases, so the history of the one before has to go.
        layer_->ClearHistory();
        Worker w(layer_.Get());
        std::uint64_t at = c.loaded.size();
        std::string before_b = c.loaded;
        if (c.type_first) {
            w.Type(at++, 'a');
            before_b += "a";
            w.Move({0, 0, 9, 0, 9});
        }
        // The worker counts this as an edit although nothing is logged, so the next edit will ask
        // for a merge. The layer must refuse it, or 'b' would join the step before.
        w.Edit([] { return true; });
        const Cursor cursor_before_b = w.cursor;
        w.Type(at, 'b');
        ASSERT_EQ(Text(), before_b + "b");

        bool applied = false;
        // In the first case "ab" goes back to "a", then to "", and a third Undo finds nothing. In
        // the second "xyb" goes back to "xy" and there is no further step.
        ASSERT_TRUE(w.Step(false, &applied));
        EXPECT_TRUE(applied);
        EXPECT_EQ(Text(), before_b) << "only the last edit is undone";
        EXPECT_EQ(w.cursor, cursor_before_b);
        if (c.type_first) {
            ASSERT_TRUE(w.Step(false, &applied));
            EXPECT_TRUE(applied);
            EXPECT_EQ(Text(), c.loaded);
        }
        ASSERT_TRUE(w.Step(false, &applied));
        EXPECT_FALSE(applied);
        // Empties the stream below the layer, so the next Load starts from no text.
        text_->Clear();
    }
}

TEST_F(UndoLayerTest, UndoGivesACursorWheneverItApplied)
{
    // Changes logged before any checkpoint: Undo takes them back and gives
    // the cursor it has, the one recorded after them.
    Load("abc");
    ASSERT_TRUE(Type(1, "q"));
    const Cursor after{0, 0, 2, 0, 2};
    ASSERT_TRUE(Checkpoint(after));
    bool applied = false;
    // The sevens match neither the recorded cursor nor a zero one, so a record left unfilled would
    // be noticed.
    Cursor got{7, 7, 7, 7, 7};
    ASSERT_TRUE(Undo(&applied, &got));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(got, after);
    ASSERT_TRUE(Redo(&applied, &got));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), "aqbc");
}

TEST_F(UndoLayerTest, ANewEditEndsTheRedoChainButMovingDoesNot)
{
    Worker w(layer_.Get());
    // The two letters merge into one step, so a single Undo empties the text.
    w.Type(0, 'a');
    w.Type(1, 'b');
    bool applied = false;
    ASSERT_TRUE(w.Step(false, &applied));
    ASSERT_EQ(Text(), "");
    w.Move({0, 5, 5, 5, 5});
    ASSERT_TRUE(w.Step(true, &applied));
    EXPECT_TRUE(applied) << "a move in between keeps the redo chain";
    EXPECT_EQ(Text(), "ab");

    ASSERT_TRUE(w.Step(false, &applied));
    // Makes sure there was something to redo; otherwise the zero size after the new edit would
    // prove nothing.
    ASSERT_GT(layer_->LogSize(LogKind::kRedo), 0u);
    w.Type(0, 'x');
    EXPECT_EQ(layer_->LogSize(LogKind::kRedo), 0u);
    ASSERT_TRUE(w.Step(true, &applied));
    EXPECT_FALSE(applied);
    EXPECT_EQ(Text(), "x");
}

TEST_F(UndoLayerTest, IsModifiedFollowsTheHistorySinceTheLastClear)
{
    Load("hello");
    Worker w(layer_.Get());
    bool applied = false;
    // The steps share one layer and run in order, each starting from the text and history the one
    // before left. Moving or removing one changes what the later ones see.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"loaded", [] {}},
        {"typed", [&] { w.Type(5, '!'); }},
        {"saved", [&] { layer_->ClearHistory(); }},
        {"undo after the save does nothing",
         [&] {
             ASSERT_TRUE(w.Step(false, &applied));
             EXPECT_FALSE(applied);
             EXPECT_EQ(Text(), "hello!");
         }},
        {"typed again", [&] { w.Type(6, '?'); }},
        {"undone back to the save", [&] { ASSERT_TRUE(w.Step(false, &applied)); }},
        {"redone", [&] { ASSERT_TRUE(w.Step(true, &applied)); }},
        {"reloaded",
         [&] {
             // Loading drops the history as well: the redone change is still logged when this
             // begins, yet the text counts as unmodified after it. The new bytes go in front of
             // "hello!?".
             layer_->BeginLoad();
             ASSERT_TRUE(Type(0, "more"));
             layer_->EndLoad();
         }},
        {"one byte changed without any checkpoint", [&] { ASSERT_TRUE(Type(0, "x")); }},
        {"the same undone",
         [&] {
             const Cursor after{0, 0, 1, 0, 1};
             Checkpoint(after);
             // No checkpoint in front of the change: the text goes back and
             // the cursor is the one recorded after it.
             w.cursor = {};
             EXPECT_TRUE(Undo(&applied, &w.cursor));
             EXPECT_TRUE(applied);
             EXPECT_EQ(w.cursor, after);
             EXPECT_EQ(Text(), "morehello!?");
         }},
        {"one byte removed without any checkpoint",
         [&] {
             layer_->ClearHistory();
             ASSERT_TRUE(layer_->Delete(0, 1));
         }},
        {"cleared, then a long checkpoint alone",
         [&] {
             // Leaves 42 bytes in the log but no change, so the modified state cannot be read from
             // the log's size alone.
             layer_->ClearHistory();
             ASSERT_TRUE(Checkpoint({0, 1, 0, 5, 0}));
         }},
    };
    const bool expected[] = {false, true, false, false, true, false,
                             true,  false, true, false, true, false};
    // The two lists are matched by position, so a step added without its expected answer stops the
    // test here.
    ASSERT_EQ(std::size(expected), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].first);
        steps[i].second();
        EXPECT_EQ(layer_->IsModified(), expected[i]);
    }
}

Cursor RandomCursor(std::mt19937_64& rng)
{
    Cursor c;
    c.mode = static_cast<std::uint8_t>(rng() % 5);
    if (rng() % 3 == 0) {
        // The random shift spreads the values over every magnitude up to 64 bits, where plain
        // random numbers would nearly all be huge.
        c.line = rng() >> (rng() % 64);
        c.column = rng() >> (rng() % 64);
        c.anchor_line = rng() >> (rng() % 64);
        c.anchor_column = rng() >> (rng() % 64);
    } else {
        // 70000 lies a little above the 16-bit limit, so both checkpoint forms come up.
        c.line = rng() % 70000;
        c.column = rng() % 70000;
        c.anchor_line = rng() % 8 == 0 ? rng() % 70000 : c.line;
        // The anchor ends up between 150 columns left and 149 right of the cursor, on both sides
        // of the one-byte limits. Column 1000 with 20 added becomes 870, which is -130 and too far
        // for the short form. Subtracting from 150 up keeps small columns from wrapping below
        // zero.
        c.anchor_column = c.column + rng() % 300;
        if (c.anchor_column >= 150)
            c.anchor_column -= 150;
    }
    return c;
}

TEST_F(UndoLayerTest, RandomEditsUndoToTheOriginalAndRedoToTheFinal)
{
    // A fixed seed repeats the same edits on a further run, so a failure can be studied.
    std::mt19937_64 rng(0x5eed1234);
    auto pick = [&](std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    std::string model = Pattern(0x1000000 + 400000);
    Load(model);
    const std::string original = model;
    // Half of the edits land beyond the 24-bit offsets of the short records.
    auto offset = [&](std::uint64_t room) {
        // The highest offset at which room bytes still fit, so a removal or a copy source stays
        // inside the text. An insertion passes 0 and may also use the very end.
        const std::uint64_t top = model.size() - room;
        const std::uint64_t low = top > 0x1000000 && pick(0, 1) ? 0x1000000 - 3 : 0;
        return pick(low, top);
    };
    auto bytes = [&](std::uint64_t n) {
        std::string s(n, '\0');
        for (char& ch : s)
            ch = static_cast<char>(rng());
        return s;
    };

    // Grows only when a command is not merged, so its size is the number of undo steps and not the
    // number of commands.
    std::vector<Cursor> before;  // the checkpoint in front of each undo step
    std::string middle;
    std::size_t middle_steps = 0;
    bool previous_edit = false;
    const int kCommands = 120;
    for (int command = 0; command < kCommands; ++command) {
        const Cursor c = RandomCursor(rng);
        ASSERT_TRUE(Checkpoint(c));
        if (previous_edit && pick(0, 3) == 0) {
            layer_->MergeWithPrevious();
        } else {
            before.push_back(c);
            // Taken once, at the first unmerged command of the second half. The model has not yet
            // been changed by that command, so it is the text that undoing the step must bring
            // back.
            if (command >= kCommands / 2 && middle.empty()) {
                middle = model;  // the text in front of step middle_steps
                middle_steps = before.size() - 1;
            }
        }
        for (int op = static_cast<int>(pick(1, 3)); op > 0; --op) {
            const int kind = static_cast<int>(pick(0, 9));
            // One byte takes a short record where the offset allows, 2 to 100 bytes one long
            // record, and from 65001 on the change needs more than one piece.
            std::uint64_t n = kind <= 4 ? 1 : kind <= 6 ? pick(2, 100) : pick(65001, 140000);
            if (kind == 9)
                n = pick(1, 70000);
            if (kind == 3 || kind == 4 || kind == 6 || kind == 8) {
                const std::uint64_t at = offset(n);
                ASSERT_TRUE(layer_->Delete(at, n));
                model.erase(at, n);
            } else if (kind == 9 && pick(0, 1)) {
                const std::uint64_t at = offset(0);
                const auto fill = static_cast<char>(rng());
                ASSERT_TRUE(layer_->InsertFill(at, static_cast<std::uint8_t>(fill), n, true));
                model.insert(at, n, fill);
            } else if (kind == 9) {
                const std::uint64_t from = offset(n);
                const std::uint64_t at = offset(0);
                ASSERT_TRUE(layer_->InsertCopy(at, layer_.Get(), from, n, true));
                // substr copies the bytes before insert moves them, which gives the model the text
                // as it was, even when the source surrounds the insertion.
                model.insert(at, model.substr(from, n));
            } else {
                const std::uint64_t at = offset(0);
                const std::string s = bytes(n);
                ASSERT_TRUE(layer_->Write(at, s.data(), n));
                model.insert(at, s);
            }
        }
        previous_edit = true;
        ASSERT_TRUE(layer_->Consistent());
    }
    const std::string final_text = model;
    ASSERT_TRUE(Same(Text(), final_text));

    std::vector<Cursor> at_undo(before.size());
    bool applied = false;
    Cursor got;
    // From the newest step to the oldest. The cursor recorded before each Undo is kept under the
    // same index, because the matching Redo has to give it back.
    for (std::size_t i = before.size(); i-- > 0;) {
        at_undo[i] = RandomCursor(rng);
        ASSERT_TRUE(Checkpoint(at_undo[i]));
        ASSERT_TRUE(Undo(&applied, &got, layer_.Get()));
        ASSERT_TRUE(applied);
        EXPECT_EQ(got, before[i]) << "step " << i;
        ASSERT_TRUE(layer_->Consistent());
        if (i == middle_steps) {
            EXPECT_TRUE(Same(Text(), middle));
        }
    }
    // The history must be used up after exactly as many undos as there were steps; a missed merge
    // would leave one more.
    ASSERT_TRUE(Undo(&applied, &got));
    EXPECT_FALSE(applied);
    EXPECT_TRUE(Same(Text(), original));
    EXPECT_FALSE(layer_->IsModified());

    for (std::size_t i = 0; i < before.size(); ++i) {
        // These cursors are not compared here. A checkpoint alone does not end the redo chain, so
        // the Redo after it still finds its step.
        ASSERT_TRUE(Checkpoint(RandomCursor(rng)));
        ASSERT_TRUE(Redo(&applied, &got, layer_.Get()));
        ASSERT_TRUE(applied);
        EXPECT_EQ(got, at_undo[i]) << "step " << i;
    }
    ASSERT_TRUE(Redo(&applied, &got));
    EXPECT_FALSE(applied);
    EXPECT_TRUE(Same(Text(), final_text));
    EXPECT_TRUE(layer_->IsModified());
}

TEST_F(UndoLayerTest, CancelledUndoOrRedoLeavesAConsistentHistory)
{
    // One step of 300 scattered insertions, undone one record at a time.
    const std::string original = Pattern(1000);
    struct Case {
        // 300 records are undone in this step, so the values stop the work before the first, after
        // a few, and close to the end.
        long answers;  // IsFailed answers before the tracker fails
        bool cancel_redo;
    };
    const Case cases[] = {{0, false},   {1, false},  {5, false},  {40, false},
                          {299, false}, {598, false}, {0, true},   {77, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answers << (c.cancel_redo ? " redo" : " undo"));
        SetUp();
        Load(original);
        ASSERT_TRUE(Checkpoint({}));
        // Each new byte lands three places after the last, leaving two original bytes between
        // them, so the records cannot be joined into one run.
        for (std::uint64_t i = 0; i < 300; ++i)
            ASSERT_TRUE(Type(i * 3, std::string(1, static_cast<char>('A' + i % 26))));
        const std::string edited = Text();
        bool applied = false;
        Cursor got;
        ASSERT_TRUE(Checkpoint({0, 1, 1, 1, 1}));
        if (c.cancel_redo) {
            // A redo needs something undone first. This runs without the failing tracker, so the
            // step is undone completely.
            ASSERT_TRUE(Undo(&applied, &got));
            ASSERT_TRUE(Checkpoint({}));
        }
        const std::string start = Text();
        {
            test::RecordingTracker tracker(c.answers);
            ScopedTracker scope(&tracker);
            EXPECT_FALSE(c.cancel_redo ? Redo(&applied, &got) : Undo(&applied, &got));
            // The call fails, but applied still has to tell whether the text moved, since a caller
            // must then update its view.
            EXPECT_EQ(applied, Text() != start);
            EXPECT_EQ(tracker.depth, 0) << "every level popped";
        }
        // Carry on without the tracker: the text ends exactly where it would.
        const std::string target = c.cancel_redo ? edited : original;
        // The part not yet undone stays in the log and a later call goes on with it. The limit of
        // three rounds ends the loop if the text never gets there.
        for (int round = 0; round < 3 && Text() != target; ++round) {
            ASSERT_TRUE(Checkpoint({}));
            ASSERT_TRUE(c.cancel_redo ? Redo(&applied, &got) : Undo(&applied, &got));
        }
        EXPECT_TRUE(Same(Text(), target));
        // And the other way round through what the cancelled step logged.
        const std::string back = c.cancel_redo ? original : edited;
        // The part done before the cancel was logged for the other direction too, so going back
        // may take more than one step.
        for (int round = 0; round < 3 && Text() != back; ++round) {
            ASSERT_TRUE(Checkpoint({}));
            ASSERT_TRUE(c.cancel_redo ? Undo(&applied, &got) : Redo(&applied, &got));
        }
        EXPECT_TRUE(Same(Text(), back));
    }
}

TEST_F(UndoLayerTest, CancelledLongChangeIsUndoneOrStaysUndoable)
{
    const std::string original = Pattern(300000);
    Ref<PagedStream> source = PagedStream::Create();
    ASSERT_TRUE(source);
    // Starts seven letters later than the text's own pattern, so bytes copied from the wrong
    // stream would be noticed.
    const std::string other = Pattern(250000).substr(7);
    ASSERT_TRUE(source->Write(0, other.data(), other.size()));
    const std::string data(200000, '#');
    struct Case {
        const char* name;
        std::function<bool(UndoLayer&)> act;
        // Fill and copy, called with true at the end, remove what they had inserted when they are
        // cancelled. Write and Delete keep the finished pieces together with their records.
        bool takes_itself_back;
    };
    const Case cases[] = {
        {"write", [&](UndoLayer& u) { return u.Write(100, data.data(), data.size()); }, false},
        {"delete", [&](UndoLayer& u) { return u.Delete(50, 200000); }, false},
        {"fill with undo", [&](UndoLayer& u) { return u.InsertFill(9, '#', 200000, true); },
         true},
        {"copy with undo",
         [&](UndoLayer& u) { return u.InsertCopy(9, source.Get(), 3, 200000, true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Load(original);
        ASSERT_TRUE(Checkpoint({}));
        const std::uint64_t log_before = layer_->LogSize(LogKind::kUndo);
        {
            // 200000 bytes need more than three pieces of 65000, so a tracker that fails after two
            // answers stops the work part of the way.
            test::RecordingTracker tracker(2);
            ScopedTracker scope(&tracker);
            EXPECT_FALSE(c.act(*layer_));
            EXPECT_EQ(tracker.depth, 0);
        }
        if (c.takes_itself_back) {
            EXPECT_TRUE(Same(Text(), original));
            // The records of the removed pieces must go as well, or a later Undo would take out
            // bytes that are no longer there.
            EXPECT_EQ(layer_->LogSize(LogKind::kUndo), log_before);
            continue;
        }
        EXPECT_NE(Text(), original) << "the pieces made before the cancel stay";
        ASSERT_TRUE(Checkpoint({}));
        bool applied = false;
        Cursor got;
        // The finished pieces are ordinary logged changes behind the checkpoint, so one Undo
        // clears them.
        ASSERT_TRUE(Undo(&applied, &got));
        EXPECT_TRUE(applied);
        EXPECT_TRUE(Same(Text(), original));
    }
}


TEST_F(UndoLayerTest, RunsOfEditsUndoAsOneChange)
{
    // Each run is one undo step; undoing it logs one record for the redo.
    struct Case {
        const char* name;
        std::function<void(Worker&)> run;
        std::string edited;
        // An inverse record that removes n bytes takes n + 11, one that inserts takes 11. Typing
        // five letters gives 8 + 5 + 11 = 24. Had the five been undone one by one, there would be
        // five removal records of 5 bytes.
        std::uint64_t redo_log_size;  // checkpoint + the one inverse record
    };
    const Case cases[] = {
        {"typing forward",
         [](Worker& w) {
             for (std::uint64_t i = 0; i < 5; ++i)
                 w.Type(4 + i, static_cast<char>('A' + i));
         },
         "0123ABCDE456789", 8 + 5 + 11},
        {"delete key",
         [this](Worker& w) {
             // layer_ is read when the case runs, after SetUp has replaced it. The offset stays at
             // 3 because the following bytes move down, taking out "3456".
             for (int i = 0; i < 4; ++i)
                 w.Edit([&] { return layer_->Delete(3, 1); });
         },
         "012789", 8 + 11},
        {"backspace",
         [this](Worker& w) {
             // Counts down from 7 to 4, as the cursor would, and takes out "7654" in that order.
             // Undo has to put them back as one insertion at 4.
             for (int i = 7; i > 3; --i)
                 w.Edit([&] { return layer_->Delete(i, 1); });
         },
         "012389", 8 + 11},
        {"typed then rubbed out again",
         [this](Worker& w) {
             // Undoing this removes 'z' (5 bytes), puts "xy" back in one insertion (11), then
             // removes both again (2 + 11 = 13). Runs in opposite directions are not joined, hence
             // three records after the checkpoint.
             w.Type(2, 'x');
             w.Type(3, 'y');
             w.Edit([&] { return layer_->Delete(3, 1); });
             w.Edit([&] { return layer_->Delete(2, 1); });
             w.Type(2, 'z');
         },
         "01z23456789", 8 + 5 + 11 + 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Load("0123456789");
        Worker w(layer_.Get());
        c.run(w);
        ASSERT_EQ(Text(), c.edited);
        bool applied = false;
        ASSERT_TRUE(w.Step(false, &applied));
        EXPECT_TRUE(applied);
        EXPECT_EQ(Text(), "0123456789");
        EXPECT_EQ(layer_->LogSize(LogKind::kRedo), c.redo_log_size);
        ASSERT_TRUE(w.Step(true, &applied));
        EXPECT_EQ(Text(), c.edited);
        ASSERT_TRUE(w.Step(false, &applied));
        EXPECT_EQ(Text(), "0123456789");
    }
}

TEST_F(UndoLayerTest, InsertCopyFromItselfCopiesTheTextAsItWas)
{
    // 150000 bytes go in three chunks; later chunks must still read the
    // source bytes that the earlier ones pushed up.
    const std::string original = Pattern(400000);
    struct Case {
        const char* name;
        // The offset decides where the source bytes go as the copy grows. With 80000 and a source
        // from 7, the part of the source behind 80000 moves up by each finished chunk, while the
        // part in front stays.
        std::uint64_t at;
        std::uint64_t from;
    };
    const Case cases[] = {
        {"source in front", 300000, 1000},
        {"source behind", 5, 100000},
        {"insertion inside the source", 80000, 7},
        {"insertion at the source start", 20000, 20000},
    };
    const std::uint64_t n = 150000;
    // The stream below the layer shows the same bytes, so it is the same
    // source as far as the copy is concerned.
    for (bool from_below : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (from_below ? ", from the stream below" : ""));
        SetUp();
        Load(original);
        ASSERT_TRUE(Checkpoint({}));
        ByteStream* source = from_below ? static_cast<ByteStream*>(text_.Get()) : layer_.Get();
        ASSERT_TRUE(layer_->InsertCopy(c.at, source, c.from, n, false));
        std::string want = original;
        // Taken from the untouched original, so the expected text cannot be affected by the order
        // of the chunks.
        want.insert(c.at, original.substr(c.from, n));
        EXPECT_TRUE(Same(Text(), want));
        ASSERT_TRUE(Checkpoint({}));
        bool applied = false;
        Cursor got;
        ASSERT_TRUE(Undo(&applied, &got));
        EXPECT_TRUE(Same(Text(), original));
    }
}

// Holds every free page of the page store and stops the store from getting
// more memory, so that a stream needing a new page fails to grow.
using test::PageDrought;

TEST_F(UndoLayerTest, AStreamThatCannotGrowFailsTheEditAndTakesBackItsRecord)
{
    // One full page: inserting a byte needs a second one. The record still
    // fits in the log's front buffer, which is not in the page store.
    const std::string full = Pattern(pages::kPageSize);
    Load(full);
    ASSERT_TRUE(Checkpoint({}));
    const Bytes log = Log(LogKind::kUndo);
    {
        // Lives only inside these braces; the pages are given back before the same insertion is
        // tried again.
        PageDrought drought;
        EXPECT_FALSE(Type(100, "x"));
    }
    EXPECT_TRUE(Same(Text(), full));
    // The record is written before the text, so it has to be cut off when the text fails. Left in
    // place, it would make Undo remove a byte that was never inserted.
    EXPECT_EQ(Log(LogKind::kUndo), log);
    EXPECT_FALSE(layer_->IsBroken());
    ASSERT_TRUE(Type(100, "x"));
    ASSERT_TRUE(Checkpoint({}));
    bool applied = false;
    Cursor got;
    ASSERT_TRUE(Undo(&applied, &got));
    EXPECT_TRUE(Same(Text(), full));
}

TEST_F(UndoLayerTest, AFailedFillThatCannotBeTakenBackStaysUndoable)
{
    Load("abc");
    auto faulty = MakeRef<test::FaultyStream>(text_.Get());
    // A second layer over the same text, with the faulty stream between them. The fixture's own
    // layer stays unused for edits.
    Ref<UndoLayer> layer = UndoLayer::Create(faulty.Get());
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->AddCheckpoint(true, Record({})));
    // The second chunk of the fill fails, and so does taking back the first.
    faulty->writes_before_failing = 1;
    // Makes the clean-up fail as well, so the layer is left with text it can neither finish nor
    // remove.
    faulty->failing_deletes = 1;
    EXPECT_FALSE(layer->InsertFill(1, 'x', 100000, true));
    EXPECT_GT(text_->Size(), 3u) << "the first chunk could not be taken back";
    // Keeping the records is the right answer here: they describe bytes that are really in the
    // text.
    EXPECT_TRUE(layer->Consistent());
    // Its records stayed, so Undo takes it back.
    faulty->writes_before_failing = -1;
    ASSERT_TRUE(layer->AddCheckpoint(true, Record({})));
    bool applied = false;
    CursorRecord state;
    ASSERT_TRUE(layer->Undo(nullptr, &applied, &state));
    EXPECT_TRUE(applied);
    // Text() reads through the fixture's own layer, which passes reads on to the same stream. Its
    // own history knows nothing of these changes.
    EXPECT_TRUE(Text() == "abc");
}

TEST_F(UndoLayerTest, ALogThatCannotBeCutBackBreaksTheLayer)
{
    Ref<BufferedStream> undo_log = BufferedStream::Create(UndoLayer::kLogBufferSize);
    Ref<BufferedStream> redo_log = BufferedStream::Create(UndoLayer::kLogBufferSize);
    ASSERT_TRUE(undo_log && redo_log);
    auto faulty = MakeRef<test::FaultyStream>(undo_log.Get());
    // Takes ready-made logs, which lets the test put a faulty stream in place of the undo log
    // while the text stream works normally.
    Ref<UndoLayer> layer = UndoLayer::CreateWithLogs(text_.Get(), faulty.Get(), redo_log.Get());
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->AddCheckpoint(true, Record({})));
    // A record half written, and the half cannot be removed.
    faulty->writes_before_failing = 0;
    // Two bytes of the failing write still reach the log, and the delete that should remove them
    // fails too. The log then ends in the middle of a record, where reading back from the end
    // would go wrong.
    faulty->partial = 2;
    faulty->failing_deletes = 1;
    EXPECT_FALSE(layer->Write(0, "x", 1));
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(layer->Consistent()) << "the log's size is what the log holds";
    EXPECT_TRUE(layer->IsBroken()) << "a log with a torn record cannot be trusted";
    faulty->writes_before_failing = -1;
    // The log can be written again, yet the layer keeps refusing, because the torn record is still
    // at its end. ClearHistory empties the log and with it the reason.
    EXPECT_FALSE(layer->Write(0, "y", 1));
    layer->ClearHistory();
    EXPECT_TRUE(layer->Write(0, "y", 1));
}

TEST_F(UndoLayerTest, AFailedCheckpointWriteBreaksTheLayerUntilClearHistory)
{
    Load(Pattern(100));
    ASSERT_TRUE(Checkpoint({}));
    {
        PageDrought drought;
        // Log one-byte insertions until the log cannot grow any more: the
        // edit that fails leaves text and log as they were.
        std::string text;
        std::uint64_t log_size = 0;
        for (int i = 0; i < 200000; ++i) {
            // Text and log size are taken before each attempt, so after the break they describe
            // the state in front of the failed edit. The log grows by four bytes for each byte of
            // text.
            text = Text();
            log_size = layer_->LogSize(LogKind::kUndo);
            if (!Type(0, "x"))
                break;
        }
        // If the loop ran to its end, the last insertion would have succeeded and the text would
        // be one byte longer than the copy.
        ASSERT_TRUE(Same(Text(), text)) << "the log never filled up";
        EXPECT_EQ(layer_->LogSize(LogKind::kUndo), log_size);
        EXPECT_FALSE(layer_->IsBroken()) << "a failed edit alone does not break it";

        // Without this checkpoint the next change would join the step before it, so a failure here
        // counts for more than a failed edit.
        EXPECT_FALSE(Checkpoint({0, 1, 1, 1, 1}));
        EXPECT_TRUE(layer_->IsBroken());
    }
    // Memory is back, but the history has a hole: every logged change fails.
    const std::string text = Text();
    const std::uint64_t log_size = layer_->LogSize(LogKind::kUndo);
    // Starts as true so that the refused Undo must clear it itself.
    bool applied = true;
    Cursor got;
    EXPECT_FALSE(Type(0, "y"));
    EXPECT_FALSE(layer_->Delete(0, 1));
    EXPECT_FALSE(layer_->InsertFill(0, 'z', 5, true));
    EXPECT_FALSE(Checkpoint({}));
    EXPECT_FALSE(Undo(&applied, &got));
    EXPECT_FALSE(applied);
    EXPECT_FALSE(Redo(&applied, &got));
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), log_size);
    // The text still differs from its last saved state, and the failure must not hide that.
    EXPECT_TRUE(layer_->IsModified());

    // The way out of the broken state: with both logs empty there is no hole left. The text stays
    // as it is and becomes the new unmodified state.
    layer_->ClearHistory();
    EXPECT_FALSE(layer_->IsBroken());
    EXPECT_FALSE(layer_->IsModified());
    ASSERT_TRUE(Checkpoint({}));
    ASSERT_TRUE(Type(0, "y"));
    ASSERT_TRUE(Checkpoint({}));
    ASSERT_TRUE(Undo(&applied, &got));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Text(), text);
}

TEST_F(UndoLayerTest, UndoThroughAStreamThatBypassesTheLayerBreaksIt)
{
    Load("abc");
    ASSERT_TRUE(Checkpoint({}));
    ASSERT_TRUE(Type(3, "e"));
    ASSERT_TRUE(Checkpoint({}));
    bool applied = false;
    Cursor got;
    // High enough that the tracker does not cancel, so the failure below comes from the wrong
    // target.
    test::RecordingTracker tracker(1000);
    ScopedTracker scope(&tracker);
    // The removal goes straight to the stream below, so no opposite change is logged and the
    // history no longer fits the text. The layer notices, gives one message and stops taking
    // changes.
    EXPECT_FALSE(Undo(&applied, &got, text_.Get()));
    EXPECT_EQ(static_cast<int>(tracker.errors.size()), 1);
    EXPECT_TRUE(layer_->IsBroken());
    EXPECT_TRUE(layer_->IsModified());
    EXPECT_FALSE(Type(0, "x"));
    EXPECT_FALSE(Undo(&applied, &got));
    EXPECT_FALSE(applied);
}

// A fill longer than the page store can ever hold fails at once as out of
// memory: nothing is written or logged, and the tracker (which would cancel
// a fill that had started) is never asked.
TEST_F(UndoLayerTest, FillLongerThanAnyStoreFailsAtOnce)
{
    Load("abc");
    ASSERT_TRUE(Checkpoint({}));
    const Bytes log = Log(LogKind::kUndo);
    // The second value is 2^64 - 1; added to the offset 1 it would wrap round to 0, so a plain
    // end-of-range sum would look small.
    for (std::uint64_t count : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        SCOPED_TRACE(count);
        test::RecordingTracker tracker(2);
        {
            ScopedTracker scope(&tracker);
            EXPECT_FALSE(layer_->InsertFill(1, 'x', count, true));
        }
        // The failure is reported once as low memory. A cancel would have left this list empty.
        EXPECT_EQ(tracker.low_memory.size(), 1);
        EXPECT_EQ(tracker.depth, 0);
        EXPECT_EQ(Text(), "abc");
        EXPECT_TRUE(Same(Log(LogKind::kUndo), log));
        EXPECT_FALSE(layer_->IsModified());
    }
}

TEST_F(UndoLayerTest, PassesReadsThroughAndClearEmptiesTextAndHistory)
{
    EXPECT_FALSE(UndoLayer::Create(nullptr));
    Load("0123456789");
    ASSERT_TRUE(Checkpoint({}));
    ASSERT_TRUE(Type(10, "ab"));
    EXPECT_EQ(layer_->Size(), 12u);
    EXPECT_EQ(layer_->ByteAt(10), 'a');
    EXPECT_EQ(text_->Size(), 12u);
    // The text holds 12 bytes: 12 would append, 13 would leave a gap and is refused.
    EXPECT_FALSE(layer_->Write(13, "x", 1)) << "past the end";
    // The range starts inside the text but ends at 13, one past its size. It is refused as a whole
    // and not shortened.
    EXPECT_FALSE(layer_->Delete(11, 2)) << "past the end";
    // Filled beforehand, so the empty name has to be written by GetName.
    char name[4] = "abc";
    layer_->GetName(name, sizeof name);
    EXPECT_STREQ(name, "");
    layer_->Clear();
    EXPECT_EQ(text_->Size(), 0u);
    EXPECT_EQ(layer_->LogSize(LogKind::kUndo), 0u);
    EXPECT_FALSE(layer_->IsModified());
}

// Follows the stream like a view: a mirror of the text checked on every
// report, and the line count rebuilt from the reported line feeds alone.
class LineCountingObserver final : public ChangeObserver {
public:
    // Has to be attached while the stream is empty: the mirror and the line count both start from
    // nothing and grow by the reports alone.
    explicit LineCountingObserver(ByteStream* stream) : mirror_(stream) {}

    void Inserted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                  std::uint64_t line_feeds) override
    {
        mirror_.Inserted(offset, count, line, line_feeds);
        // Adds the count the stream reports and does not look at the bytes, so a wrong report
        // shows up as a wrong total at the end of a command.
        lines += line_feeds;
    }
    void Deleted(std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                 std::uint64_t line_feeds) override
    {
        mirror_.Deleted(offset, count, line, line_feeds);
        lines -= line_feeds;
    }
    const std::string& Mirror() const { return mirror_.mirror; }

    std::uint64_t lines = 0;

private:
    test::MirrorObserver mirror_;
};

// The worker's commands on a layer over a stream that counts line feeds:
// random edits (copies from the text itself and from a buffered stream
// among them) with undo and redo mixed in, each checked against a model of
// the text and of the two histories, and the stream's line answers and
// change reports checked after every command.
TEST(UndoLayerLinesTest, RandomCommandsKeepTextLinesAndReportsExact)
{
    constexpr std::uint64_t P = pages::kPageSize;
    std::mt19937_64 rng(0x11feed5);
    auto pick = [&](std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    Ref<PagedStream> stream = PagedStream::Create();
    ASSERT_TRUE(stream);
    Ref<LineFeedIndex> index =
        QueryAs<LineFeedIndex>(static_cast<ByteStream*>(stream.Get()), kLineFeedIndexName);
    ASSERT_TRUE(index);
    LineCountingObserver observer(stream.Get());
    // Set before the first write, as the observer counts from an empty stream.
    index->SetObserver(&observer);
    Ref<UndoLayer> layer = UndoLayer::Create(stream.Get());
    Ref<BufferedStream> source = BufferedStream::Create(3000);
    ASSERT_TRUE(layer && source);

    std::string text;
    std::string source_text;
    // The model's own history. A step holds the whole text to go back to, so Undo and Redo are
    // compared with copies and not with a second set of rules.
    struct Step {
        std::string text;  // before the step (undo) or after it (redo)
        Cursor cursor;     // what Undo or Redo gives back
    };
    std::vector<Step> undo, redo;

    auto size = [&]() -> std::uint64_t {
        // Sizes on and next to limits, among them one page and the 65000 bytes a single log record
        // can cover. The other choices give up to two pages or, half of the time, 1 to 40 bytes.
        static const std::uint64_t kSizes[] = {1, 2, 31, 32, 33, 299, 300, 301,
                                               P - 1, P, P + 1, 65000, 65001};
        switch (pick(0, 3)) {
        case 0:
            return kSizes[pick(0, std::size(kSizes) - 1)];
        case 1:
            return pick(1, 2 * P);
        default:
            return pick(1, 40);
        }
    };
    auto bytes = [&](std::uint64_t n) {
        // The share of line feeds: one in 200 for long data, otherwise one in 3 or one in 30, so
        // that both crowded and long lines appear.
        const std::uint64_t one_in = n > 500 ? 200 : pick(0, 1) ? 3 : 30;
        std::string s(n, '\0');
        for (char& c : s) {
            const std::uint64_t r = rng();
            c = r % one_in == 0 ? '\n' : static_cast<char>('a' + (r >> 32) % 26);
        }
        return s;
    };
    // The ends, page starts and gaps and their neighbours, or anywhere.
    auto offset = [&](std::uint64_t top) {
        std::uint64_t at = 0;
        const std::uint64_t pages = stream->PageCount();
        switch (pick(0, 4)) {
        case 0:
            at = pick(0, 1) ? 0 : top;
            break;
        case 1:
            // The check for pages comes first, because with none pages - 1 would wrap to a huge
            // number.
            if (pages)
                at = stream->Tree()->StartOf(pick(0, pages - 1), 0);
            break;
        case 2:
            if (pages) {
                const std::uint64_t p = pick(0, pages - 1);
                at = stream->Tree()->StartOf(p, 0) + stream->PageGap(p);
            }
            break;
        default:
            at = pick(0, top);
        }
        // Moves the offset by -1, 0 or 1. At 0 the subtraction wraps to the largest number, which
        // the next line sees as beyond top and turns into top or 0.
        at = at + pick(0, 2) - 1;
        return at > top ? (pick(0, 1) ? top : 0) : at;
    };

    // One logged change; false when there was nothing to change.
    auto edit = [&]() -> bool {
        const std::uint64_t n = size();
        // Above two pages the text is only cut, which keeps the full comparisons after each
        // command short.
        switch (text.size() > 2 * P ? 1 : pick(0, 6)) {
        case 0: {
            const std::uint64_t at = offset(text.size());
            const std::string data = bytes(n);
            EXPECT_TRUE(layer->Write(at, data.data(), n));
            text.insert(at, data);
            return true;
        }
        case 1: {
            if (text.empty())
                return false;
            // top is the last byte and not the end, so at least one byte is removed; the count is
            // then cut to what follows the offset.
            const std::uint64_t at = offset(text.size() - 1);
            const std::uint64_t count = std::min(n, text.size() - at);
            EXPECT_TRUE(layer->Delete(at, count));
            text.erase(at, count);
            return true;
        }
        case 2: {
            const std::uint64_t at = offset(text.size());
            // Long runs of line feeds would make checking every line slow.
            const char fill = n <= 300 && pick(0, 1) ? '\n' : 'f';
            EXPECT_TRUE(layer->InsertFill(at, static_cast<std::uint8_t>(fill), n, true));
            text.insert(at, n, fill);
            return true;
        }
        case 3:
        case 4: {
            // From the text itself, through the layer or the stream below it.
            if (text.empty())
                return false;
            const std::uint64_t from = pick(0, text.size() - 1);
            const std::uint64_t count = std::min(n, text.size() - from);
            const std::uint64_t at = offset(text.size());
            // Both streams show the same bytes, but through the lower one the layer must find out
            // by itself that it is copying from its own text.
            ByteStream* from_stream = pick(0, 1) ? static_cast<ByteStream*>(layer.Get())
                                                 : static_cast<ByteStream*>(stream.Get());
            EXPECT_TRUE(layer->InsertCopy(at, from_stream, from, count, true));
            text.insert(at, text.substr(from, count));
            return true;
        }
        default: {
            // From a buffered stream, after an edit of it that may straddle
            // its buffer's fill.
            if (source_text.size() > 2 * P || (!source_text.empty() && pick(0, 2) == 0)) {
                // Once the source exceeds two pages this branch is taken without a draw, so the
                // source stays small as well.
                const std::uint64_t at = pick(0, source_text.size() - 1);
                const std::uint64_t count = std::min(size(), source_text.size() - at);
                EXPECT_TRUE(source->Delete(at, count));
                source_text.erase(at, count);
            } else {
                const std::uint64_t fill = source->BufferFill();
                // Aims at the last three bytes of the buffer or its end. The inner minimum keeps
                // the subtraction from wrapping when the buffer holds fewer.
                std::uint64_t at = pick(0, 1) ? fill - std::min<std::uint64_t>(fill, pick(0, 3))
                                              : pick(0, source_text.size());
                at = std::min<std::uint64_t>(at, source_text.size());
                const std::string data = bytes(size());
                EXPECT_TRUE(source->Write(at, data.data(), data.size()));
                source_text.insert(at, data);
            }
            // Checked before the copy, so that a fault of the buffered stream is not taken for one
            // of the layer.
            EXPECT_EQ(test::Contents(source.Get()), source_text);
            if (source_text.empty())
                return false;
            const std::uint64_t from = pick(0, source_text.size() - 1);
            const std::uint64_t count = std::min(n, source_text.size() - from);
            const std::uint64_t at = offset(text.size());
            EXPECT_TRUE(layer->InsertCopy(at, source.Get(), from, count, true));
            text.insert(at, source_text.substr(from, count));
            return true;
        }
        }
    };

    bool previous_edit = false;
    for (int command = 0; command < 200; ++command) {
        SCOPED_TRACE(command);
        const Cursor c = RandomCursor(rng);
        // Made before every command, also before undo, redo and moves, as the worker does. Its
        // cursor c becomes the one of the new step or of the opposite step.
        ASSERT_TRUE(layer->AddCheckpoint(true, Record(c)));
        // Six in ten commands edit, two undo, one redoes, and 9 just moves.
        const std::uint64_t kind = pick(0, 9);
        if (kind < 6) {
            const bool merge = previous_edit && pick(0, 2) == 0;
            if (merge)
                layer->MergeWithPrevious();
            const std::string before = text;
            bool changed = false;
            // edit() stands first in the condition so that it runs even when an earlier change has
            // set the flag.
            for (int op = static_cast<int>(pick(1, 3)); op > 0; --op)
                changed = edit() || changed;
            if (changed) {
                // A merged edit adds no step: the one on top already holds the text from before
                // the run, and undoing goes back to there.
                if (!merge)
                    undo.push_back({before, c});
                redo.clear();
            }
            // A command without a change does not count as an edit here, so the next one is not
            // merged.
            previous_edit = changed;
        } else if (kind != 9) {
            const bool redoing = kind == 8;
            std::vector<Step>& from = redoing ? redo : undo;
            std::vector<Step>& to = redoing ? undo : redo;
            bool applied = true;
            Cursor got;
            ASSERT_TRUE(StepInto(layer.Get(), redoing, nullptr, &applied, &got));
            // The call succeeds with an empty history too; applied must be true exactly when the
            // model has a step to take.
            ASSERT_EQ(applied, !from.empty());
            if (applied) {
                EXPECT_EQ(got, from.back().cursor);
                // The text and cursor of this moment go to the other history first, since the next
                // line overwrites the text.
                to.push_back({text, c});
                text = from.back().text;
                from.pop_back();
            }
            previous_edit = false;
        } else {
            previous_edit = false;  // a command that moves only
        }
        ASSERT_TRUE(Same(test::Contents(stream.Get()), text));
        ASSERT_TRUE(Same(observer.Mirror(), text));
        ASSERT_EQ(observer.lines, test::LineFeeds(text, 0, text.size()));
        // Nothing is saved or cleared in this test, so the text counts as modified exactly while
        // there is a step to undo.
        EXPECT_EQ(layer->IsModified(), !undo.empty());
        EXPECT_TRUE(layer->Consistent());
        test::ExpectSoundPages(stream.Get(), text);
        test::ExpectLines(index.Get(), text);
        // A fatal failure inside a helper leaves just that helper. Stopping here avoids a flood of
        // failures from commands run on a model that no longer fits.
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace tsl
