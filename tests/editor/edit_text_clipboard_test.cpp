// Edit text clipboard transfers on a private clipboard store: what each copy
// puts on the clipboard (bytes, kind, width), the append rules, cutting, and
// pasting each kind with the end position it reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/clipboard_kinds.h"
#include "editor/edit_text.h"
#include "foundation/clipboard.h"
#include "tests/editor/edit_text_support.h"

namespace tsl {
namespace {

using test::At;
using test::Between;
using test::Bytes;
using test::CheckEdit;
using test::EditRow;
using test::kHard;
using test::MakeText;
using test::Op;
using U = std::uint64_t;

// Checks what copying and cutting put on the clipboard and what pasting makes of it, byte for
// byte. Put and Get write and read the clipboard as a Clip, so a test can seed it, run an EditText
// transfer and compare text, kind and width together. Neither is told which clipboard to use, so a
// PrivateClipboard must be alive before they are called; the fixture holds one. The tables store
// transfers as closures, built first and applied to a text later. Stream and column ranges leave
// out the end column, while line ranges include both lines, and tab stops are four columns apart.
struct Clip {
    std::string text;
    std::uint32_t kind = 0;
    std::uint32_t width = 0;
    bool operator==(const Clip&) const = default;
};

// The test framework finds this operator when it reports a mismatch; without it a Clip would be
// printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const Clip& clip)
{
    return out << "{\"" << clip.text << "\", kind " << clip.kind << ", width " << clip.width
               << "}";
}

// The record is created with its exact final size, filled, and then committed. A failed ASSERT
// leaves only this function, so the calling test goes on with whatever the clipboard held before.
void Put(const Clip& clip)
{
    Ref<ClipboardRecord> record =
        CreateClipboardForWriting(clip.text.size(), clip.kind, clip.width);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->Write(0, clip.text.data(), clip.text.size()));
    ASSERT_TRUE(record->Commit());
}

// With no record to open the result is nullopt, which never equals a Clip, so a copy that stored
// nothing fails the comparison instead of crashing it.
std::optional<Clip> Get()
{
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record)
        return std::nullopt;
    Clip clip;
    clip.text.resize(record->Size());
    record->Read(0, clip.text.data(), clip.text.size());
    clip.kind = record->Kind();
    clip.width = record->Width();
    return clip;
}

using Transfer = std::function<bool(EditText&)>;

// The numbers are captured by value, because the closure outlives this call and runs only when the
// loop over the rows reaches it.
Transfer CopyStream(bool append, U l1, U c1, U l2, U c2)
{
    return [=](EditText& t) { return t.CopyStream(append, Between(l1, c1, l2, c2)); };
}
Transfer CopyColumns(bool append, U l1, U c1, U l2, U c2)
{
    return [=](EditText& t) { return t.CopyColumns(append, Between(l1, c1, l2, c2)); };
}
Transfer CopyLines(bool append, U l1, U l2)
{
    return [=](EditText& t) { return t.CopyLines(append, Line{l1}, Line{l2}); };
}

class EditTextClipboard : public ::testing::Test {
protected:
    test::PrivateClipboard clipboard_;
};

TEST_F(EditTextClipboard, Copy)
{
    struct Row {
        const char* name;
        std::string text;
        Transfer copy;
        Clip clip;
    };
    // A tab that is wholly covered stays a tab in a stream, while a partly covered one turns into
    // the blanks that were selected. In the first row the tab fills columns 1 to 3, so starting at
    // column 2 gives two blanks, then "b", the separator, "cd" and two blanks for columns 2 and 3
    // past the text. Column blocks pad every row to the block's width, even for lines below the
    // text, and put CR LF after the last row too.
    const std::vector<Row> rows = {
        {"stream from inside a tab into virtual space", "a\tb\r\ncd",
         CopyStream(false, 0, 2, 1, 4), {"  b\r\ncd  ", kClipStream, 0}},
        {"stream within a line", "abcdef", CopyStream(false, 0, 1, 0, 4),
         {"bcd", kClipStream, 0}},
        {"stream keeps tabs", "a\tb", CopyStream(false, 0, 0, 0, 5), {"a\tb", kClipStream, 0}},
        {"stream ending inside a tab", "a\tb", CopyStream(false, 0, 0, 0, 3),
         {"a  ", kClipStream, 0}},
        {"stream inside one tab", "a\tb", CopyStream(false, 0, 2, 0, 3), {" ", kClipStream, 0}},
        {"stream in virtual space", "ab", CopyStream(false, 0, 3, 0, 6),
         {"   ", kClipStream, 0}},
        {"stream from virtual space over a separator", "ab\r\ncd", CopyStream(false, 0, 5, 1, 1),
         {"\r\nc", kClipStream, 0}},
        {"stream keeps line feeds and carriage returns", "a\rb\nc", CopyStream(false, 0, 0, 1, 1),
         {"a\rb\nc", kClipStream, 0}},
        {"lines", "a\r\nb\r\nc", CopyLines(false, 0, 1), {"a\r\nb\r\n", kClipLines, 0}},
        {"the last line gets a separator", "a\r\nb\r\nc", CopyLines(false, 2, 2),
         {"c\r\n", kClipLines, 0}},
        {"the separator of a line-feed text", "a\nb", CopyLines(false, 1, 1),
         {"b\n", kClipLines, 0}},
        {"the last line without its trailing blanks", "a\r\nb  ", CopyLines(false, 0, 1),
         {"a\r\nb\r\n", kClipLines, 0}},
        {"columns over short lines", "abcdef\r\nab\r\n\r\nabcdefgh", CopyColumns(false, 0, 2, 3, 5),
         {"cde\r\n   \r\n   \r\ncde\r\n", kClipColumns, 3}},
        {"columns expand tabs", "a\tb", CopyColumns(false, 0, 0, 0, 6),
         {"a   b \r\n", kClipColumns, 6}},
        {"columns past the text", "ab", CopyColumns(false, 0, 1, 1, 3),
         {"b \r\n  \r\n", kClipColumns, 2}},
        {"an empty column block", "ab\r\ncd", CopyColumns(false, 0, 1, 1, 1),
         {"\r\n\r\n", kClipColumns, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old record must be gone after the copy; a copy that did nothing would leave "old"
        // and fail.
        Put({"old", kClipLines, 0});
        Ref<EditText> text = MakeText(row.text);
        ASSERT_TRUE(row.copy(*text));
        EXPECT_EQ(Bytes(text.Get()), row.text);
        EXPECT_EQ(Get(), row.clip);
    }
}

TEST_F(EditTextClipboard, AppendKinds)
{
    struct Row {
        const char* name;
        std::optional<Clip> before;  // none: an empty clipboard
        Transfer copy;
        Clip after;
    };
    // On "abc\r\ndef": the stream "ab", the line "def\r\n", columns 0-3 and 0-2.
    const Transfer stream = CopyStream(true, 0, 0, 0, 2);
    const Transfer line = CopyLines(true, 1, 1);
    const Transfer columns3 = CopyColumns(true, 0, 0, 1, 3);
    const Transfer columns2 = CopyColumns(true, 0, 0, 1, 2);
    // What is already on the clipboard decides the kind. Stream and line records keep theirs
    // whatever is added, and foreign text becomes a stream. A column record stays one only when
    // columns of the same width follow: 3 after 3 remains a block, but 3 after 2 would no longer
    // be a rectangle and becomes lines with width 0. An empty clipboard takes the kind of the
    // copy.
    const std::vector<Row> rows = {
        {"stream after stream", Clip{"X", kClipStream, 0}, stream, {"Xab", kClipStream, 0}},
        {"stream after lines", Clip{"L\r\n", kClipLines, 0}, stream, {"L\r\nab", kClipLines, 0}},
        {"stream after columns", Clip{"XY\r\n", kClipColumns, 2}, stream,
         {"XY\r\nab", kClipLines, 0}},
        {"stream after foreign text", Clip{"F", kClipForeign, 0}, stream,
         {"Fab", kClipStream, 0}},
        {"lines after stream", Clip{"X", kClipStream, 0}, line, {"Xdef\r\n", kClipStream, 0}},
        {"lines after lines", Clip{"L\r\n", kClipLines, 0}, line, {"L\r\ndef\r\n", kClipLines, 0}},
        {"columns after lines", Clip{"L\r\n", kClipLines, 0}, columns2,
         {"L\r\nab\r\nde\r\n", kClipLines, 0}},
        {"columns after columns of the same width", Clip{"XYZ\r\n", kClipColumns, 3}, columns3,
         {"XYZ\r\nabc\r\ndef\r\n", kClipColumns, 3}},
        {"columns after columns of another width", Clip{"XY\r\n", kClipColumns, 2}, columns3,
         {"XY\r\nabc\r\ndef\r\n", kClipLines, 0}},
        {"columns after stream", Clip{"X", kClipStream, 0}, columns2,
         {"Xab\r\nde\r\n", kClipStream, 0}},
        {"lines appended to an empty clipboard", std::nullopt, line, {"def\r\n", kClipLines, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own store, or the row that expects an empty clipboard would append to
        // the record left by the row before it.
        test::PrivateClipboard fresh;
        if (row.before)
            Put(*row.before);
        Ref<EditText> text = MakeText("abc\r\ndef");
        ASSERT_TRUE(row.copy(*text));
        EXPECT_EQ(Get(), row.after);
    }
}

TEST_F(EditTextClipboard, CopyWithoutAppendReplaces)
{
    Put({"old", kClipColumns, 1});
    Ref<EditText> text = MakeText("abc");
    ASSERT_TRUE(text->CopyStream(false, Between(0, 0, 0, 1)));
    EXPECT_EQ(Get(), (Clip{"a", kClipStream, 0}));
}

TEST_F(EditTextClipboard, Cut)
{
    struct Row {
        EditRow edit;
        Clip clip;
    };
    // Fits a cut, which takes only the text, to the Op signature; the number pointer is ignored.
    auto cut = [](std::function<bool(EditText&)> f) -> Op {
        return [f](EditText& t, U*) { return f(t); };
    };
    const std::vector<Row> rows = {
        {{"stream", kHard, "abc\r\ndef",
          cut([](EditText& t) { return t.CutStream(false, Between(0, 1, 1, 1)); }), "aef"},
         {"bc\r\nd", kClipStream, 0}},
        {{"columns", kHard, "abcd\r\nxy",
          cut([](EditText& t) { return t.CutColumns(false, Between(0, 1, 1, 3)); }), "ad\r\nx"},
         {"bc\r\ny \r\n", kClipColumns, 2}},
        {{"lines", kHard, "a\r\nb\r\nc",
          cut([](EditText& t) { return t.CutLines(false, Line{1}, Line{1}); }), "a\r\nc"},
         {"b\r\n", kClipLines, 0}},
        {{"append", kHard, "a\r\nb",
          cut([](EditText& t) { return t.CutLines(true, Line{1}, Line{1}); }), "a\r\n"},
         {"L\r\nb\r\n", kClipLines, 0}},
    };
    for (const Row& row : rows) {
        // The same line record is seeded for every row: the first three cuts must replace it and
        // the last must append to it. The column row shows that padding reaches only the
        // clipboard, where "xy" gives "y " while the text keeps just "x".
        Put({"L\r\n", kClipLines, 0});
        CheckEdit(row.edit);
        EXPECT_EQ(Get(), row.clip) << row.edit.name;
    }
}

Op PasteAt(U line, U column, U end_line, U end_column, std::uint32_t kind)
{
    return [=](EditText& t, U*) {
        // The outputs start at 99, a value no row expects, so a paste that forgets to set them is
        // noticed.
        Position end = At(99, 99);
        std::uint32_t k = 99;
        bool ok = t.Paste(At(line, column), &end, &k);
        EXPECT_EQ(end, At(end_line, end_column));
        EXPECT_EQ(k, kind);
        return ok;
    };
}

TEST_F(EditTextClipboard, PasteEachKind)
{
    struct Row {
        Clip clip;
        EditRow edit;
    };
    const Clip block{"xyz\r\nuvw\r\n", kClipColumns, 3};
    // A column block is padded out to its start column: at column 4, "ab" becomes "ab  xyz", and
    // the end is 4 + 3 = 7 on the last row. Line records ignore the column and go in above the
    // line. In the rows with a wrong width the size alone proves nothing: width 5 plus CR LF is 7
    // bytes, just the length of "xyz\r\nuv", but its last two bytes are no separator. Such a
    // record is pasted as a stream, and the reported kind says so.
    const std::vector<Row> rows = {
        {{"xy", kClipStream, 0},
         {"stream", kHard, "ab", PasteAt(0, 1, 0, 3, kClipStream), "axyb"}},
        {{"x\r\ny", kClipStream, 0},
         {"stream over lines", kHard, "ab", PasteAt(0, 1, 1, 1, kClipStream), "ax\r\nyb"}},
        {{"x\ny", kClipStream, 0},
         {"line feeds stay bytes", kHard, "ab\r\n", PasteAt(0, 1, 1, 1, kClipStream),
          "ax\nyb\r\n"}},
        {{"xy", kClipForeign, 0},
         {"foreign text is stream text", kHard, "ab", PasteAt(0, 2, 0, 4, kClipStream),
          "abxy"}},
        {{"x  ", kClipStream, 0},
         {"trailing blanks of a stream at the end", kHard, "ab",
          PasteAt(0, 2, 0, 3, kClipStream), "abx"}},
        {{"x", kClipStream, 0},
         {"stream past the end", kHard, "ab", PasteAt(0, 4, 0, 5, kClipStream), "ab  x"}},
        {{"xy", kClipStream, 0},
         {"stream inside a tab", kHard, "a\tb", PasteAt(0, 2, 0, 4, kClipStream), "a xy  b"}},
        {{"l1\r\nl2\r\n", kClipLines, 0},
         {"lines go to column 0", kHard, "a\r\nb\r\nc", PasteAt(1, 3, 2, 0, kClipLines),
          "a\r\nl1\r\nl2\r\nb\r\nc"}},
        {{"l\r\n", kClipLines, 0},
         {"lines after the last line", kHard, "a", PasteAt(1, 0, 1, 0, kClipLines),
          "a\r\nl\r\n"}},
        {block,
         {"a column block", kHard, "ab\r\ncd", PasteAt(0, 1, 1, 4, kClipColumns),
          "axyzb\r\ncuvwd"}},
        {block,
         {"a column block over short lines", kHard, "ab\r\ncdefgh",
          PasteAt(0, 4, 1, 7, kClipColumns), "ab  xyz\r\ncdefuvwgh"}},
        {block,
         {"a column block past the last line", kHard, "ab\r\ncd",
          PasteAt(1, 2, 2, 5, kClipColumns), "ab\r\ncdxyz\r\n  uvw"}},
        {{"   \r\nxyz\r\n", kClipColumns, 3},
         {"a blank row at the end of a line", kHard, "ab\r\ncd",
          PasteAt(0, 2, 1, 5, kClipColumns), "ab\r\ncdxyz"}},
        {{"   \r\nxyz\r\n", kClipColumns, 3},
         {"rows below the text", kHard, "ab", PasteAt(1, 0, 2, 3, kClipColumns),
          "ab\r\n\r\nxyz"}},
        // The clipboard store keeps whatever width it was given; a block whose
        // rows do not match its width is pasted as the text it holds.
        {{"xyz\r\nuv", kClipColumns, 5},
         {"a width that cuts rows apart", kHard, "ab\r\ncd", PasteAt(0, 1, 1, 2, kClipStream),
          "axyz\r\nuvb\r\ncd"}},
        {{"xyz\r\nuv", kClipColumns, 100},
         {"a width larger than the text", kHard, "ab\r\ncd", PasteAt(0, 1, 1, 2, kClipStream),
          "axyz\r\nuvb\r\ncd"}},
        {{"xyz\r\nuvw\r\n", kClipColumns, 0},
         {"a width smaller than the rows", kHard, "ab", PasteAt(0, 1, 2, 0, kClipStream),
          "axyz\r\nuvw\r\nb"}},
        {{"x\ny\r\n", kClipColumns, 3},
         {"a line feed inside a row", kHard, "ab", PasteAt(0, 1, 2, 0, kClipStream),
          "ax\ny\r\nb"}},
    };
    for (const Row& row : rows) {
        Put(row.clip);
        CheckEdit(row.edit);
    }
}

TEST_F(EditTextClipboard, PasteFromAnEmptyClipboard)
{
    Ref<EditText> text = MakeText("ab");
    Position end = At(99, 99);
    std::uint32_t k = 99;
    // Having nothing to paste counts as success, and both outputs are still set: the end is the
    // start position and the kind is a stream.
    ASSERT_TRUE(text->Paste(At(0, 1), &end, &k));
    EXPECT_EQ(Bytes(text.Get()), "ab");
    EXPECT_EQ(end, At(0, 1));
    EXPECT_EQ(k, kClipStream);
}

TEST_F(EditTextClipboard, CopiedColumnsPasteBack)
{
    Ref<EditText> text = MakeText("a\tbc\r\nxyz\r\nq");
    ASSERT_TRUE(text->CutColumns(false, Between(0, 1, 2, 6)));
    EXPECT_EQ(Bytes(text.Get()), "a\r\nx\r\nq");
    Position end;
    std::uint32_t k;
    ASSERT_TRUE(text->Paste(At(0, 1), &end, &k));
    EXPECT_EQ(Bytes(text.Get()), "a   bc\r\nxyz\r\nq");
    EXPECT_EQ(end, At(2, 6));
}

// The block of columns [1, 3) over the lines a中b, abcd, 中中, in a UTF-8
// text: a unit is in a row only when all its cells are.
const std::string kCellLines = "a\xE4\xB8\xAD" "b\r\nabcd\r\n\xE4\xB8\xAD\xE4\xB8\xAD";

TEST_F(EditTextClipboard, Utf8ColumnBlocks)
{
    Ref<EditText> text = MakeText(kCellLines, test::kUtf8);
    ASSERT_TRUE(text->CopyColumns(false, Between(0, 1, 2, 3)));
    const Clip cells{"\xE4\xB8\xAD\r\nbc\r\n  \r\n", kClipCells, 2};
    EXPECT_EQ(Get(), cells);

    // The same bytes in an 8-bit text: three columns of bytes each.
    Ref<EditText> bytes = MakeText(kCellLines, kHard);
    ASSERT_TRUE(bytes->CopyColumns(false, Between(0, 1, 2, 3)));
    EXPECT_EQ(Get(), (Clip{"\xE4\xB8\r\nbc\r\n\xB8\xAD\r\n", kClipColumns, 2}));

    // An ASCII block is the byte form, as in 8-bit mode.
    Ref<EditText> ascii = MakeText("a\tb\r\nxy", test::kUtf8);
    ASSERT_TRUE(ascii->CopyColumns(false, Between(0, 1, 1, 4)));
    EXPECT_EQ(Get(), (Clip{"   \r\ny  \r\n", kClipColumns, 3}));

    // Delete keeps partly covered characters.
    ASSERT_TRUE(text->DeleteColumnsOnLines(Between(0, 1, 2, 3)));
    EXPECT_EQ(Bytes(text.Get()), "ab\r\nad\r\n\xE4\xB8\xAD\xE4\xB8\xAD");
    EXPECT_TRUE(text->CachesConsistent());
}

TEST_F(EditTextClipboard, Utf8CellBlocksPasteByRows)
{
    Put({"\xE4\xB8\xAD\r\nbc\r\n  \r\n", kClipCells, 2});
    Ref<EditText> text = MakeText("xy\r\nxy\r\nxy", test::kUtf8);
    Position end;
    std::uint32_t kind = 0;
    ASSERT_TRUE(text->Paste(At(0, 1), &end, &kind));
    EXPECT_EQ(Bytes(text.Get()), "x\xE4\xB8\xADy\r\nxbcy\r\nx  y");
    EXPECT_EQ(end, At(2, 3));
    EXPECT_EQ(kind, kClipCells);

    // Where the kind is not known it is stream text.
    Ref<EditText> bytes = MakeText("xy", kHard);
    ASSERT_TRUE(bytes->Paste(At(0, 1), &end, &kind));
    EXPECT_EQ(Bytes(bytes.Get()), "x\xE4\xB8\xAD\r\nbc\r\n  \r\ny");
    EXPECT_EQ(kind, kClipStream);

    // A record that is not rows is pasted as what it holds.
    Put({"a\nb", kClipCells, 1});
    Ref<EditText> loose = MakeText("xy", test::kUtf8);
    ASSERT_TRUE(loose->Paste(At(0, 1), &end, &kind));
    EXPECT_EQ(Bytes(loose.Get()), "xa\nby");
    EXPECT_EQ(kind, kClipStream);
}

TEST_F(EditTextClipboard, Utf8ClipboardBytesAreTheTextsOwn)
{
    // None of the three bytes forms a printable UTF-8 character: FF is never valid, 01 is a
    // control code and C3 lacks its second byte. Each takes one cell, which gives width 3, and the
    // bytes must come back unchanged rather than as replacement characters.
    const std::string odd = "\xFF\x01\xC3";
    Ref<EditText> text = MakeText(odd, test::kUtf8);
    ASSERT_TRUE(text->CopyStream(false, Between(0, 0, 0, 3)));
    EXPECT_EQ(Get()->text, odd);
    ASSERT_TRUE(text->CopyColumns(false, Between(0, 0, 0, 3)));
    EXPECT_EQ(Get(), (Clip{odd + "\r\n", kClipCells, 3}));
    Ref<EditText> other = MakeText("", test::kUtf8);
    Position end;
    std::uint32_t kind = 0;
    ASSERT_TRUE(other->Paste(At(0, 0), &end, &kind));
    EXPECT_EQ(Bytes(other.Get()), odd);
    EXPECT_EQ(end, At(0, 3));
}

}  // namespace
}  // namespace tsl
