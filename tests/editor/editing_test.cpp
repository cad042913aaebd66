// The editing and clipboard commands on small texts: each row gives the
// text, the cursor state and caret shape before, the command, and the bytes
// and cursor state after; every change is then undone back to the original
// bytes and cursor and redone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "editor/editing.h"
#include "foundation/clipboard.h"
#include "tests/editor/cursor_support.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/private_clipboard.h"

namespace tsl {
namespace {

using test::Bytes;
using test::Caret;
using test::kHard;
using test::kKeep;
using test::MakeText;
using test::Sel;

using Command = std::function<bool(EditCall&)>;

// One table entry, filled by position, so the member order is part of each table. A row that needs
// a late member must spell out the ones before it: a paste row writes false, kHard, "XY" just to
// reach the clipboard text.
struct Row {
    const char* name;
    std::string before;
    // Lines and columns count from 0. In Sel the first pair is the cursor and the second the other
    // end of the selection, so Sel(0, 5, 0, 1, kSelectStream) has its cursor at column 5 and
    // covers columns 1 to 4.
    CursorState from;
    // Commands whose only parameter is the EditCall, such as EditDelete, go into a table by name;
    // those that take more are wrapped by the factories below.
    Command command;
    std::string after;
    CursorState to;
    // Overwrite mode as the command sees it in the EditCall. It is separate from the choice of
    // command: the Overwrite rows on kText leave it false, while backspace behaves differently
    // when it is true.
    bool overwrite = false;
    // The default suits most rows: the expected bytes show tab stops every 4 columns, indentation
    // written with tabs, and blanks left at the end of a split line dropped. The kKeep rows expect
    // trailing blanks to stay.
    test::TextSetup setup = kHard;
    // Put on the clipboard first (as stream text), when not null.
    const char* clip = nullptr;
};

Command Insert(std::string s)
{
    // The string is captured by value because the command runs long after this factory has
    // returned; a reference to the parameter would dangle by then.
    return [s](EditCall& c) { return EditInsert(c, s.data(), s.size()); };
}
Command Overwrite(char ch)
{
    return [ch](EditCall& c) { return EditOverwrite(c, ch); };
}
Command Cut(bool append = false)
{
    return [append](EditCall& c) { return EditCut(c, append); };
}
Command Copy(bool append = false)
{
    return [append](EditCall& c) { return EditCopy(c, append); };
}

// Runs each row on a fresh text through command, undo and redo. The ASSERT macros return from this
// function, so a failed one skips the remaining rows, while a failed EXPECT lets the row go on.
// The trace names the row in either case.
void CheckRows(const std::vector<Row>& rows)
{
    // One clipboard serves the whole table and must exist before the first row uses it. Its
    // content is not reset between rows, so a row that pastes should set its own clip instead of
    // relying on what an earlier row cut or copied.
    test::PrivateClipboard clipboard;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.clip != nullptr) {
            // The length is measured up to the first zero byte, so a clip cannot contain one.
            ASSERT_TRUE(ClipText(row.clip, std::string(row.clip).size()));
        }
        Ref<EditText> text = MakeText(row.before, row.setup);
        ASSERT_TRUE(text);
        // The checkpoint has to come before the command, as it records the cursor state that undo
        // is later expected to bring back.
        ASSERT_TRUE(text->AddCheckpoint(true, row.from.Record()));
        EditCall call;
        call.text = text.Get();
        call.state = row.from;
        call.overwrite = row.overwrite;
        // True is expected even where nothing changes, as with backspace at the very start of the
        // text, so the result does not tell whether bytes were altered.
        EXPECT_TRUE(row.command(call));
        EXPECT_EQ(Bytes(text.Get()), row.after);
        // The command updates the state inside the call. The whole state is compared, so a wrong
        // selection kind or a wrong far end fails the row as well as a wrong cursor.
        EXPECT_EQ(call.state, row.to);

        // The next command's checkpoint, then back and forth.
        ASSERT_TRUE(text->AddCheckpoint(true, call.state.Record()));
        // Undo gets a call of its own, starting from the state the command left, so call.state
        // stays untouched and undo.state shows just what undo restored.
        EditCall undo{text.Get(), call.state};
        EXPECT_TRUE(EditUndo(undo));
        EXPECT_EQ(Bytes(text.Get()), row.before) << "after undo";
        // Rows that leave the bytes alone stop here: undo must succeed and keep the bytes, but
        // neither the cursor it gives nor redo is checked. Copying without a selection is such a
        // row, though it does change the state.
        if (row.after == row.before)
            continue;
        EXPECT_EQ(undo.state, row.from) << "after undo";
        EditCall redo{text.Get(), undo.state};
        // A checkpoint between undo and redo, with no edit in between, must not discard what can
        // be redone; the redo below relies on that.
        ASSERT_TRUE(text->AddCheckpoint(true, undo.state.Record()));
        EXPECT_TRUE(EditRedo(redo));
        EXPECT_EQ(Bytes(text.Get()), row.after) << "after redo";
        EXPECT_EQ(redo.state, row.to) << "after redo";
    }
}

// Three lines of 7 columns with a blank at column 3 and no break after the last line. Columns from
// 7 on are therefore virtual space. The expected bytes in the tables are written against this
// layout, so changing it means redoing them.
const std::string kText = "abc def\nghi jkl\nmno pqr";

TEST(Editing, InsertAndOverwrite)
{
    // Typing beyond a line's end first fills the gap: at column 10 of a 7-column line, three
    // blanks precede the x. In a block the text goes in at the left edge, whichever end the cursor
    // is on, and both columns move: "xy" turns 4 and 2 into 6 and 4. Overwriting in a block moves
    // only the left edge, so columns 4 and 2 become 4 and 3, until the block is one column wide;
    // then both edges move, 3 and 2 becoming 4 and 3.
    CheckRows({
        {"insert at the cursor", kText, Caret(0, 3), Insert("x"), "abcx def\nghi jkl\nmno pqr",
         Caret(0, 4)},
        {"a tab counts to its stop", kText, Caret(0, 1), Insert("\tz"),
         "a\tzbc def\nghi jkl\nmno pqr", Caret(0, 5)},
        {"a line feed starts a line", kText, Caret(0, 3), Insert("x\ny"),
         "abcx\ny def\nghi jkl\nmno pqr", Caret(1, 1)},
        {"carriage return and line feed", kText, Caret(0, 3), Insert("x\r\nyz"),
         "abcx\r\nyz def\nghi jkl\nmno pqr", Caret(1, 2)},
        {"past the end of the line", kText, Caret(0, 10), Insert("x"),
         "abc def   x\nghi jkl\nmno pqr", Caret(0, 11)},
        {"a blank at the end moves the cursor only", kText, Caret(0, 7), Insert(" "), kText,
         Caret(0, 8)},
        {"a stream selection is replaced", kText, Sel(0, 5, 0, 1, kSelectStream), Insert("Z"),
         "aZef\nghi jkl\nmno pqr", Caret(0, 2)},
        {"a stream selection over lines", kText, Sel(0, 1, 1, 2, kSelectStream), Insert("Z"),
         "aZi jkl\nmno pqr", Caret(0, 2)},
        {"a word selection is replaced whole", kText, Sel(0, 5, 0, 5, kSelectWord), Insert("X"),
         "abc X\nghi jkl\nmno pqr", Caret(0, 5)},
        {"a line selection: on every line", kText, Sel(1, 2, 0, 2, kSelectLine), Insert("x"),
         "abxc def\nghxi jkl\nmno pqr", Sel(1, 3, 0, 3, kSelectLine)},
        {"a column selection: on every line", kText, Sel(1, 4, 0, 2, kSelectColumn),
         Insert("xy"), "abxyc def\nghxyi jkl\nmno pqr", Sel(1, 6, 0, 4, kSelectColumn)},
        {"a column selection takes only the first line", kText, Sel(1, 4, 0, 2, kSelectColumn),
         Insert("p\nq"), "abpc def\nghpi jkl\nmno pqr", Sel(1, 5, 0, 3, kSelectColumn)},
        {"a line selection takes only the first line", kText, Sel(0, 0, 1, 0, kSelectLine),
         Insert("p\r\nq"), "pabc def\npghi jkl\nmno pqr", Sel(0, 1, 1, 1, kSelectLine)},
        {"overwrite a character", kText, Caret(0, 1), Overwrite('X'), "aXc def\nghi jkl\nmno pqr",
         Caret(0, 2)},
        {"overwrite past the end", kText, Caret(0, 8), Overwrite('X'),
         "abc def X\nghi jkl\nmno pqr", Caret(0, 9)},
        {"overwrite a stream selection", kText, Sel(0, 0, 0, 3, kSelectStream), Overwrite('Q'),
         "Qdef\nghi jkl\nmno pqr", Caret(0, 1)},
        {"overwrite in a column block", kText, Sel(1, 4, 0, 2, kSelectColumn), Overwrite('Z'),
         "abZ def\nghZ jkl\nmno pqr", Sel(1, 4, 0, 3, kSelectColumn)},
        {"overwrite in a one-column block", kText, Sel(1, 3, 0, 2, kSelectColumn),
         Overwrite('Z'), "abZ def\nghZ jkl\nmno pqr", Sel(1, 4, 0, 3, kSelectColumn)},
        {"overwrite in a block with the cursor left", kText, Sel(0, 1, 1, 4, kSelectColumn),
         Overwrite('Z'), "aZc def\ngZi jkl\nmno pqr", Sel(0, 2, 1, 4, kSelectColumn)},
        {"overwrite on lines", kText, Sel(1, 2, 0, 0, kSelectLine), Overwrite('Z'),
         "abZ def\nghZ jkl\nmno pqr", Sel(1, 3, 0, 1, kSelectLine)},
    });
}

TEST(Editing, Deletions)
{
    // Joining lines drops the next line's indentation only as far as the cursor column. With "ab"
    // and four blanks before "cd", the cursor at 2 takes two blanks and "cd" stays at column 4;
    // with the cursor at 10 all four go and seven blanks fill the gap after "foo". Delete removes
    // a block's content, but backspace removes the one column left of it and shifts both edges. In
    // overwrite mode that column is blanked instead and only the left edge moves.
    CheckRows({
        {"delete a character", kText, Caret(0, 1), EditDelete, "ac def\nghi jkl\nmno pqr",
         Caret(0, 1)},
        {"delete at the end joins", kText, Caret(0, 7), EditDelete, "abc defghi jkl\nmno pqr",
         Caret(0, 7)},
        {"delete at the end drops the next indentation up to the column", "ab\n    cd",
         Caret(0, 2), EditDelete, "ab  cd", Caret(0, 2)},
        {"delete in virtual space fills the gap and joins at the cursor", kText, Caret(0, 10),
         EditDelete, "abc def   ghi jkl\nmno pqr", Caret(0, 10)},
        {"delete in virtual space drops the next indentation up to the cursor", "foo\n    bar",
         Caret(0, 10), EditDelete, "foo       bar", Caret(0, 10)},
        {"delete at the end of the text", kText, Caret(2, 9), EditDelete, kText, Caret(2, 9)},
        {"delete a stream selection", kText, Sel(1, 2, 0, 1, kSelectStream), EditDelete,
         "ai jkl\nmno pqr", Caret(0, 1)},
        {"delete a line selection", kText, Sel(1, 3, 0, 0, kSelectLine), EditDelete, "mno pqr",
         Caret(0, 3)},
        {"delete a column block", kText, Sel(0, 1, 1, 3, kSelectColumn), EditDelete,
         "a def\ng jkl\nmno pqr", Caret(0, 1)},
        {"backspace a character", kText, Caret(0, 2), EditBackspace, "ac def\nghi jkl\nmno pqr",
         Caret(0, 1)},
        {"backspace at column 0 joins", kText, Caret(1, 0), EditBackspace,
         "abc defghi jkl\nmno pqr", Caret(0, 7)},
        {"backspace at the very start", kText, Caret(0, 0), EditBackspace, kText, Caret(0, 0)},
        {"backspace in virtual space", kText, Caret(0, 10), EditBackspace, kText, Caret(0, 9)},
        {"backspace in overwrite mode", kText, Caret(0, 2), EditBackspace,
         "a c def\nghi jkl\nmno pqr", Caret(0, 1), true},
        {"backspace a stream selection", kText, Sel(0, 2, 0, 6, kSelectStream), EditBackspace,
         "abf\nghi jkl\nmno pqr", Caret(0, 2)},
        {"backspace a column block", kText, Sel(1, 3, 0, 1, kSelectColumn), EditBackspace,
         "bc def\nhi jkl\nmno pqr", Sel(1, 2, 0, 0, kSelectColumn)},
        {"backspace a column block in overwrite mode", kText, Sel(1, 3, 0, 1, kSelectColumn),
         EditBackspace, " bc def\n hi jkl\nmno pqr", Sel(1, 3, 0, 0, kSelectColumn), true},
        {"backspace lines at column 0", kText, Sel(1, 0, 0, 5, kSelectLine), EditBackspace,
         "bc def\nhi jkl\nmno pqr", Sel(1, 0, 0, 0, kSelectLine)},
        {"backspace lines at column 0 in overwrite mode", kText, Sel(1, 0, 0, 5, kSelectLine),
         EditBackspace, kText, Sel(1, 0, 0, 5, kSelectLine), true},
        {"delete the line", kText, Sel(1, 3, 0, 0, kSelectStream), EditDeleteLine,
         "abc def\nmno pqr", Caret(1, 3)},
        {"delete to the end of the line", kText, Caret(0, 3), EditDeleteEndOfLine,
         "abc\nghi jkl\nmno pqr", Caret(0, 3)},
        {"delete to the end from virtual space", kText, Caret(0, 9), EditDeleteEndOfLine, kText,
         Caret(0, 9)},
        {"delete to the start of the line", kText, Caret(0, 4), EditDeleteStartOfLine,
         "def\nghi jkl\nmno pqr", Caret(0, 0)},
        {"delete to the start from virtual space", kText, Caret(0, 12), EditDeleteStartOfLine,
         "\nghi jkl\nmno pqr", Caret(0, 0)},
        {"delete a word", kText, Caret(0, 4), EditDeleteWord, "abc\nghi jkl\nmno pqr",
         Caret(0, 4)},
        {"delete the blanks before a word", kText, Caret(0, 3), EditDeleteWord,
         "abcdef\nghi jkl\nmno pqr", Caret(0, 3)},
        {"delete a word in virtual space", kText, Caret(0, 9), EditDeleteWord, kText,
         Caret(0, 9)},
        {"backspace a word", kText, Caret(0, 6), EditBackspaceWord, "abc f\nghi jkl\nmno pqr",
         Caret(0, 4)},
        {"backspace a word from virtual space", kText, Caret(0, 12), EditBackspaceWord, kText,
         Caret(0, 7)},
        {"virtual-space deletions keep trailing blanks", "ab  ", Caret(0, 9), EditDeleteWord,
         "ab  ", Caret(0, 9), false, kKeep},
        {"backspace in virtual space adds no blanks", "ab  ", Caret(0, 9), EditBackspace,
         "ab  ", Caret(0, 8), false, kKeep},
        {"backspace just past the end", "ab  ", Caret(0, 4), EditBackspace, "ab ", Caret(0, 3),
         false, kKeep},
    });
}

TEST(Editing, LinesAndIndentation)
{
    // A text without any line break gets a carriage return and line feed for its new line, while
    // kText keeps its bare line feeds. A stream selection becomes a line selection when indented,
    // and its last line is left out if the selection ends there at column 0. A block is indented
    // at its left edge: from column 1 the tab reaches 4, so both columns move by 3. Unindenting a
    // block removes blanks to the left of it: with three blanks before column 4, columns 4 and 6
    // become 1 and 3.
    CheckRows({
        {"split a line", kText, Caret(0, 4), EditSplitLine, "abc\ndef\nghi jkl\nmno pqr",
         Caret(1, 0)},
        {"split keeps the indentation", "    foo bar", Caret(0, 8), EditSplitLine,
         "    foo\r\n\tbar", Caret(1, 4)},
        {"split a stream selection", kText, Sel(0, 1, 0, 3, kSelectStream), EditSplitLine,
         "a\n def\nghi jkl\nmno pqr", Caret(1, 0)},
        {"new line opens a line below", kText, Caret(0, 2), EditNewLine,
         "abc def\n\nghi jkl\nmno pqr", Caret(1, 0)},
        {"new line keeps the indentation", "  x", Caret(0, 0), EditNewLine, "  x\r\n",
         Caret(1, 2)},
        {"indent at the cursor", kText, Caret(0, 1), EditIndent, "a\tbc def\nghi jkl\nmno pqr",
         Caret(0, 4)},
        {"indent lines", kText, Sel(1, 2, 0, 0, kSelectLine), EditIndent,
         "\tabc def\n\tghi jkl\nmno pqr", Sel(1, 2, 0, 0, kSelectLine)},
        {"indent a stream selection ending at column 0", kText, Sel(2, 0, 0, 2, kSelectStream),
         EditIndent, "\tabc def\n\tghi jkl\nmno pqr", Sel(1, 0, 0, 0, kSelectLine)},
        {"indent a stream selection", kText, Sel(0, 2, 1, 1, kSelectStream), EditIndent,
         "\tabc def\n\tghi jkl\nmno pqr", Sel(0, 2, 1, 2, kSelectLine)},
        {"indent a column block", kText, Sel(1, 2, 0, 1, kSelectColumn), EditIndent,
         "a\tbc def\ng\thi jkl\nmno pqr", Sel(1, 5, 0, 4, kSelectColumn)},
        {"unindent lines", "\tabc\n    ghi\nx", Sel(1, 0, 0, 0, kSelectLine), EditUnindent,
         "abc\nghi\nx", Sel(1, 0, 0, 0, kSelectLine)},
        {"unindent moves the cursor with the text", "    abc", Caret(0, 4), EditUnindent, "abc",
         Caret(0, 0)},
        {"unindent a column block", "a   bc\nd   ef", Sel(1, 4, 0, 6, kSelectColumn),
         EditUnindent, "abc\ndef", Sel(1, 1, 0, 3, kSelectColumn)},
        {"unindent a block at column 0", kText, Sel(1, 0, 0, 3, kSelectColumn), EditUnindent,
         kText, Sel(1, 0, 0, 3, kSelectColumn)},
    });
}

TEST(Editing, Clipboard)
{
    // Pasted stream text ends up selected with the cursor at its start, as in Sel(0, 3, 0, 5,
    // kSelectStream) for "XY" at column 3. Pasting into a block or lines inserts only the first
    // clipboard line on every selected line and replaces nothing. There a tab becomes a single
    // blank, not a run up to the next stop: "X Y" is three characters wide and moves both columns
    // from 1 to 4.
    CheckRows({
        {"cut a stream selection", kText, Sel(0, 1, 0, 5, kSelectStream), Cut(),
         "aef\nghi jkl\nmno pqr", Caret(0, 1)},
        {"cut lines", kText, Sel(0, 2, 1, 4, kSelectLine), Cut(), "mno pqr", Caret(0, 2)},
        {"cut a column block", kText, Sel(1, 1, 0, 3, kSelectColumn), Cut(),
         "a def\ng jkl\nmno pqr", Caret(1, 1)},
        {"cut without a selection takes the line", kText, Caret(1, 2), Cut(),
         "abc def\nmno pqr", Caret(1, 2)},
        {"copy without a selection selects the line", kText, Caret(1, 2), Copy(), kText,
         Sel(1, 2, 1, 2, kSelectLine)},
        {"paste stream text", kText, Caret(0, 3), EditPaste, "abcXY def\nghi jkl\nmno pqr",
         Sel(0, 3, 0, 5, kSelectStream), false, kHard, "XY"},
        {"paste over a stream selection", kText, Sel(0, 0, 0, 3, kSelectStream), EditPaste,
         "X\nY def\nghi jkl\nmno pqr", Sel(0, 0, 1, 1, kSelectStream), false, kHard, "X\nY"},
        {"paste the first line into a column block", kText, Sel(1, 2, 0, 1, kSelectColumn),
         EditPaste, "aXYbc def\ngXYhi jkl\nmno pqr", Sel(1, 4, 0, 3, kSelectColumn), false,
         kHard, "XY\nZ"},
        {"paste into lines turns tabs into spaces", kText, Sel(1, 1, 0, 1, kSelectLine),
         EditPaste, "aX Ybc def\ngX Yhi jkl\nmno pqr", Sel(1, 4, 0, 4, kSelectLine), false,
         kHard, "X\tY\r\nZ"},
    });
}

TEST(Editing, PasteByKind)
{
    // Here the clipboard is filled by EditCopy itself, not by ClipText, so the same paste command
    // has to act differently according to the kind of selection that was copied.
    test::PrivateClipboard clipboard;
    // Hides the outer Row inside this test: it needs two cursor states on the same text, one for
    // copying and one for pasting.
    struct Row {
        const char* name;
        std::string source;
        CursorState copied;
        CursorState paste_at;
        std::string after;
        CursorState selected;
    };
    // Each digit equals its column, so the expected bytes show which columns were copied: columns
    // 2 to 4 give "234", and pasting at column 8 yields "01234567", "234", "89". The lines are all
    // alike, so a whole-line paste shows only in the line count and the selection.
    const std::string text = "0123456789\n0123456789\n0123456789\n0123456789";
    const std::vector<Row> rows = {
        {"lines go in whole at column 0", text, Caret(1, 4), Caret(3, 6),
         "0123456789\n0123456789\n0123456789\n0123456789\n0123456789",
         Sel(3, 0, 3, 0, kSelectLine)},
        {"a column block of width 3 over 2 rows", text, Sel(1, 5, 0, 2, kSelectColumn),
         Caret(2, 8), "0123456789\n0123456789\n0123456723489\n0123456723489",
         Sel(2, 8, 3, 11, kSelectColumn)},
        {"a stream over lines", text, Sel(1, 2, 0, 8, kSelectStream), Caret(3, 1),
         "0123456789\n0123456789\n0123456789\n089\n01123456789",
         Sel(3, 1, 4, 2, kSelectStream)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<EditText> t = MakeText(row.source);
        ASSERT_TRUE(t);
        EditCall copy{t.Get(), row.copied};
        ASSERT_TRUE(EditCopy(copy, false));
        // Pasting uses a separate call because copying may change the state it is given, for
        // example by selecting the line when there was no selection.
        EditCall paste{t.Get(), row.paste_at};
        ASSERT_TRUE(EditPaste(paste));
        EXPECT_EQ(Bytes(t.Get()), row.after);
        EXPECT_EQ(paste.state, row.selected);
    }
}

TEST(Editing, PositionAfter)
{
    struct Row {
        std::string text;
        Position at;
        Position end;
    };
    const std::vector<Row> rows = {
        {"", test::P(2, 3), test::P(2, 3)},
        {"abc", test::P(2, 3), test::P(2, 6)},
        {"a\tb", test::P(0, 2), test::P(0, 5)},
        {"\t", test::P(0, 4), test::P(0, 8)},
        {"x\r\ny\nzz", test::P(1, 9), test::P(3, 2)},
        {"x\ry", test::P(0, 0), test::P(0, 3)},  // a lone carriage return is a character
        {"ab\r", test::P(0, 0), test::P(0, 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The last argument is the tab width, which the tab rows above depend on.
        EXPECT_EQ(PositionAfter(row.at, row.text.data(), row.text.size(), 4), row.end);
    }
    // The carriage return before the line feed belongs to the break and is not counted.
    EXPECT_EQ(FirstLineLength("ab\r\ncd", 6), 2u);
    // The given size is the limit, not the end of the literal, so the fourth letter is ignored.
    EXPECT_EQ(FirstLineLength("abcd", 3), 3u);
    // Text that begins with a break has an empty first line.
    EXPECT_EQ(FirstLineLength("\nx", 2), 0u);
}

Command OverwriteText(std::string s)
{
    // Takes a string where Overwrite takes a single char, since one UTF-8 character can need
    // several bytes. The capture is by value for the same reason as in Insert.
    return [s](EditCall& c) { return EditOverwriteText(c, s.data(), s.size()); };
}
Command Backspace()
{
    return [](EditCall& c) { return EditBackspace(c); };
}
Command Delete()
{
    return [](EditCall& c) { return EditDelete(c); };
}

// Three bytes in UTF-8, written as escapes so that the test data does not depend on how the
// compiler reads the source file.
const std::string kZhong = "\xE4\xB8\xAD";  // 中, two columns
const std::string kWen = "\xE6\x96\x87";    // 文

// Rows in a UTF-8 text, each with its 8-bit twin where the bytes mean
// something there too: the 8-bit result is the old one.
TEST(Editing, Utf8Units)
{
    // Only rows that name this setup are UTF-8. The 8-bit twins leave it out and fall back to
    // kHard, where each byte is a character one column wide.
    const test::TextSetup utf8 = test::kUtf8;
    // Columns count display width, not bytes: "caf" plus the two-byte letter ends at column 4 here
    // but at 5 in the 8-bit twin. A combining mark adds no column and goes together with its
    // letter. A column inside a wide character counts as the place before it, so a selection from
    // 0 to 2 over "a" and a wide character deletes just the "a". The literal "a\xFF" "b" is split
    // because a hex escape would otherwise take in the b as another digit.
    CheckRows({
        {"backspace removes a two-byte letter", "caf\xC3\xA9", Caret(0, 4), Backspace(), "caf",
         Caret(0, 3), false, utf8},
        {"8-bit: backspace removes one byte", "caf\xC3\xA9", Caret(0, 5), Backspace(),
         "caf\xC3", Caret(0, 4)},
        {"backspace removes a letter with its mark", "e\xCC\x81", Caret(0, 1), Backspace(), "",
         Caret(0, 0), false, utf8},
        {"delete removes a wide character", kZhong + kWen, Caret(0, 0), Delete(), kWen,
         Caret(0, 0), false, utf8},
        {"8-bit: delete removes one byte", kZhong + kWen, Caret(0, 0), Delete(),
         "\xB8\xAD" + kWen, Caret(0, 0)},
        {"delete removes one invalid byte", "a\xFF" "b", Caret(0, 1), Delete(), "ab", Caret(0, 1),
         false, utf8},
        {"8-bit: the same", "a\xFF" "b", Caret(0, 1), Delete(), "ab", Caret(0, 1)},
        {"typing a two-byte letter moves one column", "", Caret(0, 0), Insert("\xC3\xA9"),
         "\xC3\xA9", Caret(0, 1), false, utf8},
        {"8-bit: two columns", "", Caret(0, 0), Insert("\xC3\xA9"), "\xC3\xA9", Caret(0, 2)},
        {"typing a wide character", "ab", Caret(0, 1), Insert(kZhong), "a" + kZhong + "b",
         Caret(0, 3), false, utf8},
        {"typing a mark joins the letter", "e", Caret(0, 1), Insert("\xCC\x81"), "e\xCC\x81",
         Caret(0, 1), false, utf8},
        {"overwriting a wide character", kZhong + "b", Caret(0, 0), Overwrite('x'), "xb",
         Caret(0, 1), true, utf8},
        {"overwriting with a wide character", "ab", Caret(0, 0), OverwriteText(kZhong),
         kZhong + "b", Caret(0, 2), true, utf8},
        {"overwrite-mode backspace blanks a wide character", kZhong + "b", Caret(0, 2),
         Backspace(), "  b", Caret(0, 0), true, utf8},
        {"typing inside a wide character goes before it", kZhong + "b", Caret(0, 1), Insert("x"),
         "x" + kZhong + "b", Caret(0, 1), false, utf8},
        {"typing on lines goes before the unit at the column", "ab\r\n" + kZhong,
         Sel(1, 1, 0, 1, kSelectColumn), Insert("x"), "axb\r\nx" + kZhong,
         Sel(1, 2, 0, 2, kSelectColumn), false, utf8},
        {"a typed wide character on lines moves the columns by two", "ab\r\ncd",
         Sel(1, 1, 0, 1, kSelectColumn), Insert(kZhong), "a" + kZhong + "b\r\nc" + kZhong + "d",
         Sel(1, 3, 0, 3, kSelectColumn), false, utf8},
        {"a stream selection ending inside a wide character", "a" + kZhong + "b",
         Sel(0, 2, 0, 0, kSelectStream), Delete(), kZhong + "b", Caret(0, 0), false, utf8},
    });
}

}  // namespace
}  // namespace tsl
