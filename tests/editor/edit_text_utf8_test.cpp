// The edit text in UTF-8 mode: the setting that chooses it, the cells a
// front end draws, whole characters, long lines against a plain decoder,
// and the differential check that ASCII texts read, edit, copy and search
// the same in both modes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "editor/editing.h"
#include "foundation/clipboard.h"
#include "foundation/text_encoding.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/private_clipboard.h"
#include "text/unicode.h"

namespace tsl {
namespace {

using test::At;
using test::Between;
using test::Bytes;
using test::MakeText;
using U = std::uint64_t;

// The two bytes of é make the mode visible in the line length: one column in UTF-8, two in 8-bit.
// The rows show that utf8 and 8bit, in either letter case, override the front end, while a setting
// that is unset, auto or unknown, such as latin1, follows it.
TEST(EditTextUtf8, TheSettingChoosesTheMode)
{
    struct Row {
        const char* value;  // null: not set
        bool front_end, utf8;
    };
    const std::vector<Row> rows = {
        {nullptr, false, false}, {nullptr, true, true},  {"auto", false, false},
        {"auto", true, true},    {"utf8", false, true},  {"UTF-8", false, true},
        {"8bit", true, false},   {"8BIT", true, false},  {"latin1", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value ? row.value : "-") + (row.front_end ? " utf8" : " 8bit"));
        // The flag is set before MakeText so that the new text is created under it. It does not
        // belong to the text, so it stays set until the reset after the loop; without that, the
        // last row's true would carry over to the checks below and to later tests.
        SetFrontEndUsesUtf8(row.front_end);
        test::TextSetup setup;
        setup.encoding = row.value;
        Ref<EditText> text = MakeText("\xC3\xA9", setup);
        EXPECT_EQ(text->IsUtf8(), row.utf8);
        EXPECT_EQ(text->LineLength(Line{0}), Column{row.utf8 ? 1u : 2u});
    }
    SetFrontEndUsesUtf8(false);
    // Without settings, and before any, a text is 8-bit.
    Ref<EditText> text = EditText::Create();
    text->ApplySettings(nullptr);
    EXPECT_FALSE(text->IsUtf8());
}

// Walks one line that holds a unit of every cell kind and compares the cells with a hand-made
// table. The bytes lie as follows: a at 0, the tab at 1, 中 at 2 to 4, e with its two marks at 5 to
// 9, the invalid byte at 10, the C1 control at 11 and 12, the control byte at 13.
TEST(EditTextUtf8, CellsShowWhatEachUnitIs)
{
    using Kind = EditText::CellKind;
    struct Want {
        U column;
        U offset;
        std::uint8_t width;
        Kind kind;
        std::string text;
    };
    // a, tab (columns 1 to 3), 中, e + mark, an orphan mark, an invalid
    // byte, a C1 control, a control byte.
    const std::string line = "a\t\xE4\xB8\xAD" "e\xCC\x81\xCC\x81\xFF\xC2\x85\x01";
    Ref<EditText> text = MakeText(line, test::kUtf8);
    // A tab gives one entry per column, and its three entries share offset 1. A wide character
    // gives a single entry of width 2, so the entry after column 4 is at column 6. Both marks
    // behind the e join its cell, which therefore has five bytes of text.
    const std::vector<Want> wants = {
        {0, 0, 1, Kind::kText, "a"},
        {1, 1, 1, Kind::kTab, " "},
        {2, 1, 1, Kind::kTab, " "},
        {3, 1, 1, Kind::kTab, " "},
        {4, 2, 2, Kind::kWide, "\xE4\xB8\xAD"},
        {6, 5, 1, Kind::kText, "e\xCC\x81\xCC\x81"},
        {7, 10, 1, Kind::kInvalid, "\xEF\xBF\xBD"},
        {8, 11, 1, Kind::kSubstitute, "\xEF\xBF\xBD"},
        {9, 13, 1, Kind::kByte, "\x01"},
    };
    EditText::Cell cells[16];
    // The count is asserted, not just expected, because the loop below reads that many entries and
    // would otherwise compare cells that were not filled in.
    ASSERT_EQ(text->Cells(Line{0}, Column{0}, cells, 16), wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].column, wants[i].column);
        EXPECT_EQ(cells[i].offset, wants[i].offset);
        EXPECT_EQ(cells[i].width, wants[i].width);
        EXPECT_EQ(cells[i].kind, wants[i].kind);
        // The cell's text is taken by its length; the comparison does not count on a terminating
        // zero.
        EXPECT_EQ(std::string(cells[i].text, cells[i].length), wants[i].text);
    }
    // The flag tells the first column of a tab from its other columns, which have the same offset
    // and kind.
    EXPECT_TRUE(cells[1].first);
    EXPECT_FALSE(cells[2].first);
    // From the second column of 中 the cells start with 中 itself.
    ASSERT_EQ(text->Cells(Line{0}, Column{5}, cells, 1), 1u);
    // Column 5 is the right half of 中, so the cell reported starts left of the column asked for. A
    // caller that draws from a given column must expect this and cannot assume that the first cell
    // starts there.
    EXPECT_EQ(cells[0].column, 4u);
    // An orphan mark is drawn on a dotted circle.
    Ref<EditText> orphan = MakeText("\xCC\x81x", test::kUtf8);
    // With no letter before it the mark becomes a unit of its own, so there are two cells: the
    // mark with its circle, five bytes of text in all, and the x.
    ASSERT_EQ(orphan->Cells(Line{0}, Column{0}, cells, 16), 2u);
    EXPECT_EQ(std::string(cells[0].text, cells[0].length), "\xE2\x97\x8C\xCC\x81");

    // One byte per column: code page 437 where it has the character.
    Ref<EditText> shown = MakeText("caf\xC3\xA9 \xE4\xB8\xAD\xFF" "e\xCC\x81", test::kUtf8);
    // The output keeps one byte for each column: é becomes 0x82, 中 gives two question marks for
    // its two columns, and the invalid byte gives the third.
    EXPECT_EQ(test::LineText(shown.Get(), 0), "caf\x82 ???e");  // a marked letter shows its base

    // CharacterAt fills the buffer and returns the length, which the string is built from. Column
    // 5 is the second half of 中 and still yields the whole character; column 2 inside the tab and
    // column 40 past the end both yield a space.
    char unit[8];
    EXPECT_EQ(std::string(unit, text->CharacterAt(At(0, 5), unit, sizeof unit)), "\xE4\xB8\xAD");
    EXPECT_EQ(std::string(unit, text->CharacterAt(At(0, 2), unit, sizeof unit)), " ");
    EXPECT_EQ(std::string(unit, text->CharacterAt(At(0, 40), unit, sizeof unit)), " ");
    EXPECT_EQ(text->PositionOf(Offset{3}), At(0, 4));  // inside 中: its column
    // Offset 6 is the first mark behind the e, so it maps back to column 6, where the e stands,
    // and not to a column of its own.
    EXPECT_EQ(text->PositionOf(Offset{6}), At(0, 6));
}

// Columns of a line without tabs, unit by unit, straight from the bytes.
std::vector<U> PlainColumns(const std::string& bytes, std::vector<U>* offsets)
{
    std::vector<U> starts;  // column of each unit
    U column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // The decoder is given all the bytes that are left, so a unit can take in the marks that
        // follow its letter and cannot read past the end.
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + i;
        const unicode::Unit unit = unicode::DecodeUnit(p, bytes.size() - i);
        // One entry is added per column, not per unit: 中 at the start of a line adds offset 0
        // twice. The size of offsets is therefore the width of the line, and offsets[column] is
        // the byte where the unit covering that column starts.
        for (U c = 0; c < unit.cells; ++c)
            offsets->push_back(i);
        starts.push_back(column);
        column += unit.cells;
        i += unit.bytes;
    }
    return starts;
}

// Builds a line from pieces of one to four bytes, among them marks, an invalid byte and a cut-off
// sequence. No piece starts with a continuation byte, so the cut-off one stays incomplete whatever
// follows. There is no tab or line feed, as PlainColumns requires. The last piece is added whole,
// so the line may be up to three bytes longer than asked for.
std::string MixedLine(std::mt19937& random, std::size_t bytes)
{
    const std::vector<std::string> pieces = {"a",  "b ",          "\xC3\xA9", "\xE4\xB8\xAD",
                                             "e\xCC\x81", "\xFF", "\xF0\x9F\x98\x80", "\xCC\x81",
                                             "\xE4\xB8", "x"};
    std::string line;
    while (line.size() < bytes)
        line += pieces[random() % pieces.size()];
    return line;
}

// Compares the text's mapping between columns and offsets with PlainColumns, which decodes from
// the first byte and keeps no index. The fixed seed makes the same lines on each run, so a failure
// can be repeated.
TEST(EditTextUtf8, LongLinesMapLikeAPlainDecoder)
{
    std::mt19937 random(7);
    for (const std::size_t size : {std::size_t{70} << 10, std::size_t{20} << 20}) {
        SCOPED_TRACE(size);
        const std::string line = MixedLine(random, size);
        // The second line puts a line feed behind the long one, so its length has to stop there
        // and not at the end of the text.
        Ref<EditText> text = MakeText(line + "\nend", test::kUtf8Keep);
        std::vector<U> offsets;
        PlainColumns(line, &offsets);
        ASSERT_EQ(text->LineLength(Line{0}).Get(), offsets.size());
        // The columns are sampled, since checking every one of a 20 MiB line would take far
        // longer. The stride is a prime, so the samples do not keep falling on the same place
        // within a round-sized step of the index.
        for (U column = 0; column < offsets.size(); column += 997) {
            Offset offset;
            ASSERT_TRUE(text->OffsetOf(At(0, column), &offset));
            ASSERT_EQ(offset.Get(), offsets[column]) << column;
            // The way back gives the start of the character, not always the column asked for: from
            // the right half of a wide character it lands one column to the left. CharStart makes
            // the same move, so the two can be compared.
            EXPECT_EQ(text->PositionOf(offset), text->CharStart(At(0, column))) << column;
        }
        EXPECT_TRUE(text->CachesConsistent());
    }
}

// A keystroke on a long CJK line decodes a few steps of bytes, not the line:
// the column index is patched, not rebuilt.
TEST(EditTextUtf8, TypingOnALongLineDecodesLittle)
{
    std::string line;
    line.reserve(std::size_t{64} << 20);
    while (line.size() < (std::size_t{64} << 20))
        line += "\xE4\xB8\xAD\xE6\x96\x87";
    Ref<EditText> text = MakeText(line, test::kUtf8Keep);
    // Measuring here builds the column index before any cost is counted; otherwise the first
    // keystroke would be charged for decoding the whole line. The line ends up as 67108866 bytes,
    // or 22369622 characters of two columns each, which makes 44739244 columns.
    const Column end = text->LineLength(Line{0});  // the first measure
    EXPECT_EQ(end.Get(), (line.size() / 3) * 2);
    // The checkpoints' step: doubled until they are few enough.
    std::uint64_t step = ColumnIndex::kFirstStep;
    // Follows the doubling of the index, so that the limit fits the step in use for a line of this
    // length. The 400 bytes typed later are not counted in.
    while (line.size() / step > ColumnIndex::kMaxCheckpoints)
        step *= 2;
    const std::uint64_t limit = 4 * step;
    for (const bool at_end : {false, true}) {
        // Column 10 lies between two wide characters, five of them to its left, so the insert does
        // not split one. For the second pass the length is read again, because the first pass has
        // already added 100 columns.
        Position at = At(0, at_end ? text->LineLength(Line{0}).Get() : 10);
        for (int i = 0; i < 100; ++i) {
            // DecodedBytes is a running total, so the difference across the call is the cost of
            // this one insert.
            const std::uint64_t before = text->DecodedBytes();
            Position after;
            ASSERT_TRUE(text->InsertText(at, "\xC3\xA9", 2, &after));
            EXPECT_EQ(after, At(0, at.column.Get() + 1));
            at = after;
            ASSERT_LT(text->DecodedBytes() - before, limit) << (at_end ? "end " : "column 10 ") << i;
        }
    }
    // Two passes of 100 inserts, each é one column wide.
    EXPECT_EQ(text->LineLength(Line{0}), end + 200);
}

// Applies random edits, undos and redos to one long line and after each compares the caches with a
// fresh decoding. A mistake in patching the index would otherwise show only later, as a wrong
// column far from the edit.
TEST(EditTextUtf8, EditsOnALongLineKeepTheCachesTrue)
{
    std::mt19937 random(11);
    const std::string line = MixedLine(random, std::size_t{70} << 10);
    Ref<EditText> text = MakeText(line, test::kUtf8Keep);
    const std::vector<std::string> inserts = {"x", "\xE4\xB8\xAD", "\xCC\x81", "\xFF", "\t"};
    for (int step = 0; step < 50; ++step) {
        ASSERT_TRUE(text->AddCheckpoint(false, test::Cursor(0, 0)));
        const U width = text->LineLength(Line{0}).Get();
        // The column can be one past the end of the line, so edits at and beyond the end are tried
        // too.
        const U column = random() % (width + 2);
        // Value 3 has no case of its own and falls to the default, which is redo.
        switch (random() % 6) {
        case 0: {
            const std::string& s = inserts[random() % inserts.size()];
            ASSERT_TRUE(text->InsertText(At(0, column), s.c_str()));
            break;
        }
        case 1:
            ASSERT_TRUE(text->DeleteChar(At(0, column)));
            break;
        case 4:
            // Across several checkpoints.
            ASSERT_TRUE(text->DeleteRange(Between(0, column, 0, column + random() % 3000)));
            break;
        case 5: {
            // More than a patch adds: the index is built again.
            const std::string big = MixedLine(random, 100000);
            ASSERT_TRUE(text->InsertText(At(0, column), big.c_str()));
            break;
        }
        case 2: {
            // The history may have nothing to take back at this point. The call must still
            // succeed, and applied is left unchecked.
            bool applied;
            CursorRecord state;
            ASSERT_TRUE(text->Undo(&applied, &state));
            break;
        }
        default: {
            bool applied;
            CursorRecord state;
            ASSERT_TRUE(text->Redo(&applied, &state));
            break;
        }
        }
        Offset offset;
        // The column was chosen before the edit and may now lie past the end, for example after an
        // undone large insert. The lookup has to succeed there as well.
        ASSERT_TRUE(text->OffsetOf(At(0, column), &offset));
        ASSERT_TRUE(text->CachesConsistent()) << step;
        std::vector<U> offsets;
        PlainColumns(Bytes(text.Get()), &offsets);
        ASSERT_EQ(text->LineLength(Line{0}).Get(), offsets.size()) << step;
    }
}

// --- The differential check ---------------------------------------------------

// What an operation saw: numbers it reported and the bytes after it.
struct Outcome {
    bool ok = true;
    std::vector<U> numbers;
    std::string bytes;
    std::string clip;
    // The defaulted comparison covers every field, so a field added later is compared without
    // further work.
    bool operator==(const Outcome&) const = default;
};

std::string RandomAscii(std::mt19937& random)
{
    // Tabs and spaces are repeated to make them more frequent. A carriage return can stand alone
    // inside a line, or come right before the line feed added below and so turn into a CR LF pair.
    static const char kChars[] = "ab_ x\t\t  .9\r";
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 5);
    for (int l = 0; l < lines; ++l) {
        // About one line in twelve has 250 to 279 bytes, the others 0 to 13. The long ones are
        // what the columns from 250 up in RandomStep aim at.
        std::size_t length = random() % 12 == 0 ? 250 + random() % 30 : random() % 14;
        for (std::size_t i = 0; i < length; ++i)
            text += kChars[random() % (sizeof kChars - 1)];
        if (l + 1 < lines)
            text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    return text;
}

// Puts the content, kind and width of the clipboard into one string, so that comparing two strings
// also catches a copy that has the right bytes but the wrong kind or width.
std::string ClipboardText()
{
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record)
        return "<none>";
    std::string text(record->Size(), '\0');
    record->Read(0, text.data(), text.size());
    return text + "|" + std::to_string(record->Kind()) + "|" + std::to_string(record->Width());
}

using Step = std::function<bool(EditText&, std::vector<U>&)>;

// Draws all random values first and returns a closure that holds copies of them. The same step can
// then run on both texts; drawing inside the closure would give the second text a different
// operation. The text passed in serves only for its line count.
Step RandomStep(std::mt19937& random, EditText& text)
{
    const U lines = text.LineCount().Get();
    // The line can equal the line count, and columns often lie past the end of a short line, so
    // positions outside the text are part of the check.
    const U line = random() % (lines + 1);
    const U column = random() % 24 + (random() % 8 == 0 ? 250 : 0);
    const U line2 = std::min<U>(line + random() % 3, lines);
    const U column2 = random() % 24;
    static const std::vector<std::string> kInserts = {"x", " ", "\t", "ab\r\ncd", "  ", "q\n"};
    const std::string insert = kInserts[random() % kInserts.size()];
    static const std::vector<std::string> kPatterns = {"a", "b_", "x ", "A", "  ", "ab", "_9"};
    const std::string pattern = kPatterns[random() % kPatterns.size()];
    const std::uint32_t options = static_cast<std::uint32_t>(random() % 8);
    const bool append = random() % 2 == 0;
    const Position at = At(line, column);
    // The lines are in order, but on a single line column2 may be left of column, so a range can
    // run backwards. The column operations below sort their two columns with min and max.
    const Range range = Between(std::min(line, line2), column, line2, column2);
    // The values 0 to 20 have their own cases; 21 goes to the default, which is undo.
    switch (random() % 22) {
    case 0:
        return [=](EditText& t, std::vector<U>& n) {
            Position end;
            const bool ok = t.InsertText(at, insert.c_str(), insert.size(), &end);
            // The numbers are stored whether or not the call succeeded, so what a refused call
            // leaves in its results has to match in both modes too.
            n = {end.line.Get(), end.column.Get()};
            return ok;
        };
    case 1:
        return [=](EditText& t, std::vector<U>&) { return t.DeleteRange(range); };
    case 2:
        return [=](EditText& t, std::vector<U>&) { return t.DeleteChar(at); };
    case 3:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.Backspace(at, &c);
            n = {c.Get()};
            return ok;
        };
    case 4:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.BackspaceToSpace(at, &c);
            n = {c.Get()};
            return ok;
        };
    case 5:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.SplitLine(at, &c);
            n = {c.Get()};
            return ok;
        };
    case 6:
        return [=](EditText& t, std::vector<U>&) { return t.JoinLine(at, Column{column2}); };
    case 7:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.InsertTab(at, &c);
            n = {c.Get()};
            return ok;
        };
    case 8:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.BackTab(at, &c);
            n = {c.Get()};
            return ok;
        };
    case 9:
        return [=](EditText& t, std::vector<U>&) {
            return t.UnindentLines(range.begin.line, range.end.line);
        };
    case 10:
        return [=](EditText& t, std::vector<U>&) {
            return t.DeleteColumnsOnLines(
                Between(range.begin.line.Get(), std::min(column, column2), range.end.line.Get(),
                        std::max(column, column2)));
        };
    case 11:
        return [=](EditText& t, std::vector<U>&) { return t.OverwriteChar(at, 'z'); };
    case 12:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            U count = 0;
            const bool ok = t.ReplaceAll(at, pattern.c_str(), "yy", options, &c, &count);
            n = {c.Get(), count};
            return ok;
        };
    case 13:
        return [=](EditText& t, std::vector<U>& n) {
            Range found;
            const bool hit = t.Search(at, pattern.c_str(), options, &found);
            n = {hit, found.begin.line.Get(), found.begin.column.Get(), found.end.column.Get()};
            // Finding nothing is not a failure of the step, so the hit is stored among the numbers
            // instead of being returned.
            return true;
        };
    case 14:
        return [=](EditText& t, std::vector<U>&) { return t.CopyStream(false, range); };
    case 15:
        return [=](EditText& t, std::vector<U>&) {
            return t.CopyColumns(append,
                                 Between(range.begin.line.Get(), std::min(column, column2),
                                         range.end.line.Get(), std::max(column, column2)));
        };
    case 16:
        return [=](EditText& t, std::vector<U>&) {
            return t.CopyLines(false, range.begin.line, range.end.line);
        };
    case 17:
        return [=](EditText& t, std::vector<U>& n) {
            Position end;
            std::uint32_t kind = 0;
            const bool ok = t.Paste(at, &end, &kind);
            n = {end.line.Get(), end.column.Get(), kind};
            return ok;
        };
    case 18:
        return [=](EditText& t, std::vector<U>& n) {
            Column c;
            const bool ok = t.InsertTabOnLines(range.begin.line, at.column, range.end.line, &c);
            n = {c.Get()};
            return ok;
        };
    case 19:
        return [=](EditText& t, std::vector<U>&) {
            return t.InsertTextOnLines(range.begin.line, at.column, range.end.line, "k");
        };
    case 20:
        return [=](EditText& t, std::vector<U>&) { return t.IndentLines(range.begin.line, range.end.line); };
    default:
        return [=](EditText& t, std::vector<U>& n) {
            bool applied = false;
            CursorRecord state;
            const bool ok = t.Undo(&applied, &state);
            n = {applied};
            return ok;
        };
    }
}

// Every read of the text, line by line and column by column; `where`
// names each.
std::vector<U> Reads(EditText& t, std::vector<std::string>* where = nullptr)
{
    std::vector<U> r;
    // Value and name are added together, so index i of the result and index i of where belong to
    // the same read.
    auto put = [&](U value, const std::string& name) {
        r.push_back(value);
        if (where)
            where->push_back(name);
    };
    const U lines = t.LineCount().Get();
    put(lines, "lines");
    for (U line = 0; line <= lines; ++line) {
        const Line l{line};
        const std::string at = std::to_string(line);
        const U length = t.LineLength(l).Get();
        put(length, "length " + at);
        put(t.Indentation(l).Get(), "indentation " + at);
        put(t.LineFeedName(l) ? t.LineFeedName(l)[1] : 0, "line feed " + at);
        // The cast gives both list elements the same type; a bare nullptr beside a string literal
        // would not let the list's type be deduced.
        for (const char* glyphs : {static_cast<const char*>(nullptr), "^~."}) {
            // At most 400 bytes are compared here. A long line full of tabs can be wider; its
            // remaining columns are covered by the CharAt reads below.
            char shown[400];
            const U n = t.DisplayText(l, Column{0}, shown, sizeof shown, glyphs);
            put(n, "shown " + at);
            for (U i = 0; i < n; ++i)
                put(static_cast<unsigned char>(shown[i]), "shown " + at + ":" + std::to_string(i));
        }
        for (U c = 0; c <= length + 2; ++c) {
            const Position p = At(line, c);
            const std::string pc = at + ":" + std::to_string(c);
            put(static_cast<unsigned char>(t.CharAt(p)), "char " + pc);
            put(t.WordLeft(p).Get(), "word left " + pc);
            put(t.WordRight(p).Get(), "word right " + pc);
            put(t.CharLeft(p).Get(), "char left " + pc);
            put(t.CharRight(p).Get(), "char right " + pc);
            put(t.CharStart(p).column.Get(), "char start " + pc);
            // The starting value is fixed so that a lookup which fails without writing leaves the
            // same 99 for both texts.
            Offset offset{99};
            put(t.OffsetOf(p, &offset), "has offset " + pc);
            put(offset.Get(), "offset " + pc);
        }
    }
    for (U offset = 0; offset <= t.Size(); ++offset) {
        const Position p = t.PositionOf(Offset{offset});
        put(p.line.Get(), "line of " + std::to_string(offset));
        put(p.column.Get(), "column of " + std::to_string(offset));
    }
    return r;
}

// Where the reads of the two texts first differ, for the failure message.
std::string FirstDifference(EditText& a, EditText& b)
{
    std::vector<std::string> where;
    // Names are collected for the first text only. If the second has more reads, the index runs
    // past the names and the message says end.
    const std::vector<U> x = Reads(a, &where), y = Reads(b);
    std::size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i])
        ++i;
    if (i == x.size() && i == y.size())
        return "";
    return (i < where.size() ? where[i] : "end") + ": " +
           (i < x.size() ? std::to_string(x[i]) : "-") + " against " +
           (i < y.size() ? std::to_string(y[i]) : "-");
}

TEST(EditTextUtf8, AsciiTextsBehaveTheSameInBothModes)
{
    test::PrivateClipboard clipboard;
    std::mt19937 random(2024);
    // The two setups of a pair differ in the encoding alone, so any difference in behaviour comes
    // from the mode. With 60 rounds each pair is used 20 times.
    const std::vector<std::pair<test::TextSetup, test::TextSetup>> setups = {
        {{true, 4, true, "8bit"}, {true, 4, true, "utf8"}},
        {{false, 4, true, "8bit"}, {false, 4, true, "utf8"}},
        {{true, 8, false, "8bit"}, {true, 8, false, "utf8"}},
    };
    for (int round = 0; round < 60; ++round) {
        const std::string start = RandomAscii(random);
        const auto& [bytes_setup, utf8_setup] = setups[round % setups.size()];
        Ref<EditText> bytes = MakeText(start, bytes_setup);
        Ref<EditText> cells = MakeText(start, utf8_setup);
        ASSERT_TRUE(cells->IsUtf8());
        ASSERT_FALSE(bytes->IsUtf8());
        ASSERT_EQ(FirstDifference(*bytes, *cells), "") << start;
        for (int i = 0; i < 12; ++i) {
            Step step = RandomStep(random, *bytes);
            // Both texts start from the same clipboard.
            ASSERT_TRUE(ClipText("p\tq\r\n", 5));
            Outcome a, b;
            ASSERT_TRUE(bytes->AddCheckpoint(false, test::Cursor(0, 0)));
            ASSERT_TRUE(cells->AddCheckpoint(false, test::Cursor(0, 0)));
            a.ok = step(*bytes, a.numbers);
            // The clipboard is read before it is refilled for the second text, because a copy or
            // cut by the first would be lost, and a later paste would otherwise see different
            // content.
            a.clip = ClipboardText();
            ASSERT_TRUE(ClipText("p\tq\r\n", 5));
            b.ok = step(*cells, b.numbers);
            b.clip = ClipboardText();
            a.bytes = Bytes(bytes.Get());
            b.bytes = Bytes(cells.Get());
            // Stops at the first difference; once the texts differ, the following steps would only
            // report its consequences.
            ASSERT_EQ(a, b) << "round " << round << " step " << i << " from " << start;
            ASSERT_TRUE(cells->CachesConsistent());
        }
        // The full reads go through every column and offset, so they are made at the start and end
        // of a round, while single steps compare results, bytes and clipboard.
        ASSERT_EQ(FirstDifference(*bytes, *cells), "") << Bytes(bytes.Get());
    }
}

}  // namespace
}  // namespace tsl
