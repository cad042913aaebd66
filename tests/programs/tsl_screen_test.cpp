// End-to-end tests of tsl: the real program runs in a pseudo-terminal with a
// private HOME, its screen is read back through libvterm, and the files it
// writes are checked byte for byte.
#include "tests/programs/tsl_screen.h"

namespace {

TEST_F(TslScreen, StatusLineShowsPositionNameAndModifiedMark)
{
    WriteFile(Path("a.c"), "int x;\n");
    Start({"a.c"});
    const std::string name = "\"" + Path("a.c") + "\"";
    EXPECT_TRUE(WaitRowIs(kRows - 1, "[] tsl  1,1 " + name)) << Screen();
    EXPECT_TRUE(WaitRowIs(0, "int x;")) << Screen();
    Send("ab");
    ASSERT_TRUE(WaitStatus("1,3 " + name + "*")) << Screen();
    EXPECT_TRUE(WaitRowIs(0, "abint x;")) << Screen();
    Send("\x1b[C\x1b[C");  // Right, Right
    ASSERT_TRUE(WaitStatus("1,5 " + name + "*")) << Screen();
    // The terminal's title follows the status text once it settles.
    EXPECT_TRUE(pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return s.title == "tsl  1,5 " + name + "*"; }))
        << pty_->WithScreen([](tsl::test::VtermScreen& s) { return s.title; });
}

// At 80 columns a long path gives way from the left so that the file's name
// and its marks stay on the status line; the terminal's title keeps it whole.
TEST_F(TslScreen, ALongPathIsShortenedFromTheLeftOnTheStatusLine)
{
    std::string folder = dir_.Path();
    for (const char* part : {"/a-long-folder-name", "/another-long-folder-name", "/src"}) {
        folder += part;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string path = folder + "/main.c";
    WriteFile(path, "int main;\n");
    Start({path});
    Send("x");
    ASSERT_TRUE(WaitStatusEnd("/src/main.c\"*")) << Screen();
    const std::string status = Row(kRows - 1);
    EXPECT_LE(status.size(), static_cast<std::size_t>(kCols)) << status;
    EXPECT_EQ(status.rfind("[] tsl  1,2 \"...", 0), 0u) << status;
    EXPECT_TRUE(pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return s.title == "tsl  1,2 \"" + path + "\"*"; }))
        << pty_->WithScreen([](tsl::test::VtermScreen& s) { return s.title; });
    // Wider, the whole path fits again.
    pty_->Resize(200, kRows);
    EXPECT_TRUE(WaitRow(kRows - 1, "[] tsl  1,2 \"" + path + "\"*")) << pty_->Row(kRows - 1);
}

// A sticky modifier shows on the status line until the next key uses it.
TEST_F(TslScreen, APendingStickyModifierShowsOnTheStatusLine)
{
    WriteFile(Path("s.txt"), "sticky\n");
    Start({"s.txt"});
    Send("\x0a");  // Ctrl+J: Shift for the next key
    ASSERT_TRUE(WaitStatus("  1,1 Shift+ \"")) << Screen();
    Send("\x1b[C");  // Right, with Shift: selects
    ASSERT_TRUE(WaitStatus("  1,2 \"")) << Screen();
    EXPECT_EQ(Row(kRows - 1).find("Shift+"), std::string::npos) << Screen();
    Send("X");  // the selection is replaced
    EXPECT_TRUE(WaitRow(0, "Xticky")) << Screen();
}

TEST_F(TslScreen, StatusLineFormats)
{
    WriteFile(Path("dos.txt"), "one\r\ntwo\n");
    const std::string dos = "\"" + Path("dos.txt") + "\"";
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::string status;  // the whole status line
    } cases[] = {
        {{"-dShowLineFeed=1", "dos.txt"}, "", "[] tsl  1,1 rn " + dos},
        {{"-dShowLineFeed=1", "dos.txt"}, "\x1b[B", "[] tsl  2,1 n " + dos},
        {{"dos.txt"}, "\x1b[B", "[] tsl  2,1 " + dos},
        {{"dos.txt"}, "\x1b[18~", "[] tsl  1,1 REC " + dos},  // F7: record a quick macro
        {{"-dTitle=Mine", "dos.txt"}, "", "[] Mine  1,1 " + dos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Start(c.args);
        if (!c.keys.empty())
            Send(c.keys);
        EXPECT_TRUE(WaitStatusEnd(c.status.substr(c.status.size() - 10))) << Screen();
        EXPECT_TRUE(pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return Trimmed(s.Row(kRows - 1)) == c.status; }))
            << Row(kRows - 1);
        pty_.reset();
    }
}

TEST_F(TslScreen, NoFileOpensOneUnnamedDocument)
{
    Start({});
    EXPECT_TRUE(WaitRowIs(kRows - 1, "[] tsl  1,1 (unnamed)")) << Screen();
}

// The first screen says how to reach the menu and quit, unless told not to;
// the first key is typed while the hint is still up.
TEST_F(TslScreen, TheStartHintShowsOnceUnlessTurnedOff)
{
    const std::string hint = "F1 or Ctrl+]: menu   Alt+X: quit";
    WriteFile(Path("h.txt"), "hint\n");
    struct Case {
        std::vector<std::string> args;
        bool shown;
    } cases[] = {{{"h.txt"}, true}, {{"-dStartHint=0", "h.txt"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Start(c.args);
        Send("x");
        ASSERT_TRUE(WaitRow(0, "xhint")) << Screen();
        EXPECT_EQ(Screen().find(hint) != std::string::npos, c.shown) << Screen();
        pty_.reset();
    }
}

// A terminal that reports neither through the kitty protocol nor through
// modifyOtherKeys sends Ctrl+Shift+Z as Ctrl+Z: the start says the sticky way.
TEST_F(TslScreen, ATerminalWithoutModifiedKeysHearsTheStickyWayToRedo)
{
    WriteFile(Path("k.txt"), "keys\n");
    struct Case {
        const char* answers;
        void (*prepare)(tsl::test::PtyTerminal&);
        bool said;
    } cases[] = {
        {"neither", nullptr, true},
        {"kitty", [](tsl::test::PtyTerminal& t) { t.AnswerKittyQuery(); }, false},
        {"modifyOtherKeys", [](tsl::test::PtyTerminal& t) { t.AnswerOtherKeysQuery(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        prepare_ = c.prepare;
        Start({"k.txt"});
        Send("x");
        ASSERT_TRUE(WaitRow(0, "xkeys")) << Screen();
        EXPECT_TRUE(WaitScreenHas("Alt+X: quit")) << Screen();
        EXPECT_EQ(Screen().find("Ctrl+J then Ctrl+Z: redo;") != std::string::npos, c.said) << Screen();
        pty_.reset();
    }
}

// A bad value is said at start, in the hint's place, and the default is used.
TEST_F(TslScreen, ABadSettingIsSaidAtStart)
{
    WriteFile(Path("b.txt"), "bad\n");
    struct Case {
        const char* definition;
        const char* said;  // wrapped over the popup's lines
    } cases[] = {
        {"-dColorScheme=bogus", "ColorScheme: unknown value bogus, using black"},
        {"-dTabSize=0", "TabSize: unknown value 0, using 4"},
    };
    // The screen's words in order: frames and runs of blanks read as one blank.
    auto words = [](tsl::test::VtermScreen& s) {
        std::string all;
        for (int r = 0; r < kRows; ++r) {
            for (char ch : s.Row(r) + " ") {
                const char c = (ch & 0x80) ? ' ' : ch;
                if (c != ' ' || (!all.empty() && all.back() != ' '))
                    all += c;
            }
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        Start({c.definition, "b.txt"});
        EXPECT_TRUE(pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return words(s).find(c.said) != std::string::npos; }))
            << Screen();
        EXPECT_EQ(Screen().find("Alt+X: quit"), std::string::npos) << Screen();
        pty_.reset();
    }
    // The default is in force: a tab goes to column 5.
    Start({"-dTabSize=0", "-dColorScheme=bogus", "b.txt"});
    Send("\t");
    EXPECT_TRUE(WaitStatus("  1,5 ")) << Screen();
    EXPECT_TRUE(WaitCellColours(5, 0, 7, 0)) << "black: grey on black";
}

TEST_F(TslScreen, TypedTextIsSavedByteForByte)
{
    WriteFile(Path("t.txt"), "one\ntwo\n");
    Start({"t.txt"});
    Send("\x1b[B");  // Down
    ASSERT_TRUE(WaitStatus("2,1")) << Screen();
    Send("new ");
    ASSERT_TRUE(WaitStatus("2,5")) << Screen();
    Send("\x13");  // Ctrl+S
    // The line ends at the closing quote, so the modified mark has gone.
    ASSERT_TRUE(WaitStatusEnd("2,5 \"" + Path("t.txt") + "\"")) << Screen();
    EXPECT_TRUE(WaitScreenHas("file saved")) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("t.txt"), "one\nnew two\n")) << ReadFile(Path("t.txt"));
}

// Undo stops at a save, or with KeepUndoAfterSave=1 steps back over it and
// shows the "*" again.
TEST_F(TslScreen, UndoAfterASaveStopsUnlessTheHistoryIsKept)
{
    struct Case {
        const char* setting;
        const char* row;
        const char* status_end;
    } cases[] = {{"-dKeepUndoAfterSave=0", "new old", "\""}, {"-dKeepUndoAfterSave=1", "old", "\"*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        WriteFile(Path("u.txt"), "old\n");
        Start({c.setting, "u.txt"});
        Send("new ");
        ASSERT_TRUE(WaitStatusEnd("\"*")) << Screen();
        Send("\x13");  // Ctrl+S
        ASSERT_TRUE(WaitStatusEnd("\"" + Path("u.txt") + "\"")) << Screen();
        ASSERT_TRUE(WaitFileIs(Path("u.txt"), "new old\n")) << ReadFile(Path("u.txt"));
        Send("\x1a\x1b[F");  // Ctrl+Z, then End: a frame after the undo's
        ASSERT_TRUE(WaitStatus(std::string(",") + (std::string(c.row) == "old" ? "4 " : "8 "))) << Screen();
        EXPECT_TRUE(WaitRowIs(0, c.row)) << Screen();
        EXPECT_TRUE(WaitStatusEnd(c.status_end)) << Screen();
        pty_.reset();
    }
}

// In a UTF-8 locale a file's characters show in their own cells and the
// cursor steps over them; with -dTextEncoding=8bit the same bytes show as
// code page 437 glyphs, a byte a column. Typing é and taking it back with
// Backspace saves the file as it was.
TEST_F(TslScreen, Utf8TextShowsInItsCellsAndKeepsItsBytes)
{
    const std::string bytes = "caf\xC3\xA9\n\xE4\xB8\xAD\xE6\x96\x87x\ne\xCC\x81x\nbad\xFF\n";
    WriteFile(Path("u.txt"), bytes);
    Start({"-dStartHint=0", "u.txt"});
    EXPECT_TRUE(WaitRowIs(0, "caf\xC3\xA9")) << Screen();
    EXPECT_TRUE(WaitRowIs(1, "\xE4\xB8\xAD\xE6\x96\x87x")) << Screen();
    EXPECT_TRUE(WaitRowIs(2, "e\xCC\x81x")) << Screen();
    EXPECT_TRUE(WaitRowIs(3, "bad\xEF\xBF\xBD")) << Screen();
    Send("\xC3\xA9");
    ASSERT_TRUE(WaitStatus("1,2")) << Screen();
    EXPECT_TRUE(WaitRowIs(0, "\xC3\xA9" "caf\xC3\xA9")) << Screen();
    Send("\x7f");  // Backspace
    ASSERT_TRUE(WaitStatus("1,1")) << Screen();
    Send("\x1b[B\x1b[C");  // Down, Right: over 中
    ASSERT_TRUE(WaitStatus("2,3")) << Screen();
    Send("\x13");  // Ctrl+S
    EXPECT_TRUE(WaitScreenHas("file saved")) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("u.txt"), bytes)) << ReadFile(Path("u.txt"));
}

TEST_F(TslScreen, EightBitModeShowsTheSameBytesAsGlyphs)
{
    WriteFile(Path("b.txt"), "caf\xC3\xA9\n");
    Start({"-dStartHint=0", "-dTextEncoding=8bit", "b.txt"});
    EXPECT_TRUE(WaitRowIs(0, "caf\xE2\x94\x9C\xE2\x8C\x90")) << Screen();  // caf├⌐
    Send("\x1b[F");  // End
    EXPECT_TRUE(WaitStatus("1,6")) << Screen();
}

TEST_F(TslScreen, ACursorMoveWithoutSelectionRewritesNoTextRow)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "text row " + std::to_string(i) + "\n";
    WriteFile(Path("c.txt"), text);
    Start({"-dColorScheme=black", "c.txt"});
    struct Case {
        const char* keys;
        const char* status;
        bool rewrites;  // a selection's cells change
    } cases[] = {
        {"\x1b[B", "2,1", false}, {"\x1b[C\x1b[C", "2,3", false}, {"\x1b[F", "2,11", false},
        {"\x1b[1;2D", "2,10", true}, {"\x1b[D", "2,9", true},  // the move ends the selection
        {"\x1b[A", "1,9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::size_t before = pty_->Raw().size();
        Send(c.keys);
        ASSERT_TRUE(WaitStatus(std::string("  ") + c.status + " ")) << Screen();
        const std::string written = pty_->Raw().substr(before);
        // Text cells come in the text's colours (grey on black, or white on
        // blue when selected); the status line has its own.
        const bool text_cells = written.find("\x1b[37;40m") != std::string::npos ||
                                written.find("\x1b[97;44m") != std::string::npos;
        EXPECT_EQ(text_cells, c.rewrites) << written;
    }
}

// The new empty line pushes b and c one row down, so a repaint of the cursor's row alone would
// leave old text below.
TEST_F(TslScreen, EnterAtTheEndOfALineRepaintsEveryRowBelow)
{
    WriteFile(Path("l.txt"), "a\nb\nc\n");
    Start({"l.txt"});
    Send("\x1b[F\r");  // End, Enter
    ASSERT_TRUE(WaitStatus("2,1")) << Screen();
    ASSERT_TRUE(WaitRow(3, "c")) << Screen();
    EXPECT_EQ(Row(0), "a");
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "b");
    EXPECT_EQ(Row(3), "c");
}

TEST_F(TslScreen, QuitAsksToSaveAndEachAnswerDoesWhatItSays)
{
    struct Case {
        const char* answer;
        bool saved;
        bool exits;
    } cases[] = {{"y", true, true}, {"n", false, true}, {"\x1b", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Written anew each time, because the case that answers "y" changes the file.
        WriteFile(Path("q.txt"), "text\n");
        Start({"q.txt"});
        Send("X");
        ASSERT_TRUE(WaitStatus("*")) << Screen();
        Send("\x1bx");  // Alt+X
        ASSERT_TRUE(WaitScreenHas("Save Changes?")) << Screen();
        Send(c.answer);
        if (c.exits) {
            // Zero is the exit status. The terminal's settings must also be back as they were
            // before the start.
            EXPECT_EQ(pty_->Wait(5000), 0);
            EXPECT_TRUE(pty_->TermiosRestored());
        } else {
            // Waits until no row shows the question, so that row 0 is read after the box has gone.
            ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) {
                for (int r = 0; r < kRows; ++r)
                    if (s.Row(r).find("Save Changes?") != std::string::npos)
                        return false;
                return true;
            })) << Screen();
            EXPECT_EQ(Row(0), "Xtext");
        }
        // After Escape the typed letter is on the screen only, so the file still holds the old
        // text.
        EXPECT_TRUE(WaitFileIs(Path("q.txt"), c.saved ? "Xtext\n" : "text\n")) << ReadFile(Path("q.txt"));
        pty_.reset();
    }
}

// Keys typed ahead of a question belong to it, in order: Alt+X and the
// answer in one write.
TEST_F(TslScreen, AnAnswerTypedAheadOfTheQuestionReachesIt)
{
    struct Case {
        const char* keys;
        const char* file;
    } cases[] = {{"\x1bxn", "text\n"}, {"\x1bxy", "Xtext\n"}, {"\x1bx\x1b[Dn", "text\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + 1);
        WriteFile(Path("a.txt"), "text\n");
        Start({"a.txt"});
        Send("X");
        ASSERT_TRUE(WaitStatus("*")) << Screen();
        Send(c.keys);
        EXPECT_EQ(pty_->Wait(5000), 0) << Screen();
        EXPECT_TRUE(WaitFileIs(Path("a.txt"), c.file)) << ReadFile(Path("a.txt"));
        pty_.reset();
    }
}

TEST_F(TslScreen, CloseRequestSalvagesModifiedDocumentsAndRestoresTheTerminal)
{
    // 0: the terminal itself goes away.
    for (int signal : {SIGHUP, SIGTERM, 0}) {
        SCOPED_TRACE(signal);
        WriteFile(Path("s.txt"), "keep\n");
        unlink(Path("s.chk").c_str());
        Start({"s.txt"});
        Send("typed ");
        ASSERT_TRUE(WaitStatus("1,7")) << Screen();
        // The end is told by the status: 128 + the signal, a hang-up as
        // SIGHUP, so that "tsl f && next" does not go on.
        if (signal) {
            pty_->Signal(signal);
            EXPECT_EQ(pty_->Wait(5000), 128 + signal);
            EXPECT_TRUE(pty_->TermiosRestored());
        } else {
            pty_->HangUp();
            EXPECT_EQ(pty_->Wait(5000), 128 + SIGHUP) << "still running after the hang-up, or a wrong status";
        }
        EXPECT_TRUE(WaitFileIs(Path("s.chk"), "typed keep\n")) << ReadFile(Path("s.chk"));
        EXPECT_TRUE(WaitFileIs(Path("s.txt"), "keep\n")) << ReadFile(Path("s.txt"));
        pty_.reset();
    }
}

TEST_F(TslScreen, ACloseRequestDuringTheQuitQuestionStillEndsWithTheSalvage)
{
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(Path("w.txt"), "keep\n");
        unlink(Path("w.chk").c_str());
        Start({"w.txt"});
        Send("typed ");
        ASSERT_TRUE(WaitStatus("1,7")) << Screen();
        Send("\x1bx");  // Alt+X
        ASSERT_TRUE(WaitScreenHas("Save Changes?")) << Screen();
        pty_->Signal(signal);
        EXPECT_EQ(pty_->Wait(5000), 128 + signal) << "still running after the close request, or a wrong status";
        EXPECT_TRUE(pty_->TermiosRestored());
        EXPECT_TRUE(WaitFileIs(Path("w.chk"), "typed keep\n")) << ReadFile(Path("w.chk"));
        EXPECT_TRUE(WaitFileIs(Path("w.txt"), "keep\n")) << ReadFile(Path("w.txt"));
        pty_.reset();
    }
}

TEST_F(TslScreen, MenuEscapeRunsNothingAndEnterRunsTheItem)
{
    WriteFile(Path("m.txt"), "menu\n");
    Start({"m.txt"});
    Send("\x1bOP");  // F1
    ASSERT_TRUE(WaitRow(1, "File")) << Screen();
    Send("\r");  // File
    ASSERT_TRUE(WaitScreenHas("Save As")) << Screen();
    // Two Escapes: one for File and one for the menu it was opened from.
    Send("\x1b");
    Send("\x1b");
    ASSERT_TRUE(WaitRow(0, "menu")) << Screen();
    EXPECT_EQ(Row(0), "menu");
    // Alt+F opens File; Down to Open, Down to Close... Enter on Save runs it.
    Send("Z");
    ASSERT_TRUE(WaitStatus("*")) << Screen();
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \x1b escape.
    Send("\x1b" "f");
    ASSERT_TRUE(WaitScreenHas("Save As")) << Screen();
    // New is chosen when the menu opens, so three moves down reach Save.
    Send("\x1b[B\x1b[B\x1b[B\r");  // New, Open, Close, Save
    ASSERT_TRUE(WaitStatusEnd("1,2 \"" + Path("m.txt") + "\"")) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("m.txt"), "Zmenu\n")) << ReadFile(Path("m.txt"));
}

TEST_F(TslScreen, GotoLineClampsAndReadsDigits)
{
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(Path("g.txt"), text);
    struct Case {
        const char* typed;
        const char* status;
    } cases[] = {{"7", "7,1"}, {"0", "1,1"}, {"99999999999999999999999", "51,1"}, {"50", "50,1"}};
    Start({"g.txt"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Send("\x07");  // Ctrl+G
        ASSERT_TRUE(WaitScreenHas("Goto Line")) << Screen();
        Send(std::string("\x15") + c.typed + "\r");  // clear the field first
        // The blanks in front keep "1,1" from matching inside "51,1".
        ASSERT_TRUE(WaitStatus(std::string("  ") + c.status + " ")) << Screen();
    }
}

TEST_F(TslScreen, FindAndReplaceAllChangeTheText)
{
    WriteFile(Path("f.txt"), "cat dog cat\nbird cat\n");
    Start({"f.txt"});
    Send("\x06");  // Ctrl+F
    ASSERT_TRUE(WaitScreenHas("Replace with")) << Screen();
    Send("cat\t");
    Send("cow");
    Send("\x1b" "a");  // Alt+A: Replace All
    ASSERT_TRUE(WaitRow(1, "bird cow")) << Screen();
    EXPECT_EQ(Row(0), "cow dog cow");
    EXPECT_TRUE(WaitScreenHas("3 change(s) made")) << Screen();
    Send("\x13");
    ASSERT_TRUE(WaitStatusEnd("\"" + Path("f.txt") + "\"")) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("f.txt"), "cow dog cow\nbird cow\n")) << ReadFile(Path("f.txt"));
}

TEST_F(TslScreen, ResizeMovesTheStatusLine)
{
    WriteFile(Path("r.txt"), "resize\n");
    Start({"r.txt"});
    pty_->Resize(60, 12);
    ASSERT_TRUE(WaitRow(11, "[] tsl  1,1")) << Screen();
    EXPECT_EQ(Row(0), "resize");
    Send("ab");
    ASSERT_TRUE(WaitRow(11, "1,3")) << Screen();
}

TEST_F(TslScreen, ASmallerTerminalKeepsTheCursorOnScreen)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(Path("k.txt"), text);
    Start({"k.txt"});
    std::string down;
    for (int i = 0; i < 22; ++i)
        down += "\x1b[B";
    Send(down);
    ASSERT_TRUE(WaitStatus("23,1")) << Screen();
    EXPECT_EQ(Row(0).rfind("line 1 ", 0), 0u) << Screen();
    pty_->Resize(40, 10);
    // The cursor's line moves up to the last text row (the status is on 9).
    ASSERT_TRUE(WaitRow(8, "line 23")) << pty_->Row(8);
    int x = -1;
    int y = -1;
    pty_->WithScreen([&](tsl::test::VtermScreen& s) {
        s.CursorPosition(&x, &y);
        return true;
    });
    EXPECT_EQ(y, 8);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(pty_->Row(0).rfind("line 15 ", 0), 0u) << pty_->Row(0);
}

TEST_F(TslScreen, MouseClickMovesTheCursorAndTheWheelScrolls)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "row " + std::to_string(i) + "\n";
    WriteFile(Path("w.txt"), text);
    Start({"w.txt"});
    // SGR mouse: left press and release at column 3, row 5 (1-based).
    Send("\x1b[<0;3;5M\x1b[<0;3;5m");
    ASSERT_TRUE(WaitStatus("5,3")) << Screen();
    // Button code 65 is the wheel turning down. One notch moves the view three rows, from row 1 to
    // row 4 at the top.
    Send("\x1b[<65;3;5M");  // wheel down
    ASSERT_TRUE(WaitRow(0, "row 4 ")) << Screen();
    EXPECT_EQ(Row(1).rfind("row 5 ", 0), 0u) << Screen();
}

TEST_F(TslScreen, ScrollBarArrowsAndMiddleDragScrollTheView)
{
    std::string text;
    for (int i = 1; i <= 500; ++i)
        text += "row " + std::to_string(i) + "\n";
    WriteFile(Path("v.txt"), text);
    Start({"v.txt"});
    // The vertical bar's down arrow is the last cell above the status line.
    Send("\x1b[<0;80;23M\x1b[<0;80;23m");
    ASSERT_TRUE(WaitRow(0, "row 2 ")) << Screen();
    // The cursor stays where it was.
    EXPECT_TRUE(WaitStatus("  1,1 ")) << Screen();
    // A middle drag ten rows down scrolls at 10^3 / 10 + 5 * 10 = 150 rows a
    // second until the button goes up.
    Send("\x1b[<1;10;5M\x1b[<33;10;15M");
    ASSERT_TRUE(WaitRow(0, "row 3")) << Screen();
    ASSERT_TRUE(WaitRow(0, "row 2")) << Screen();  // row 20 and on
    Send("\x1b[<1;10;15m");
    // The frame in flight at the release may still come.
    for (int i = 0; i < 50 && !NoFrameFor(200); ++i) {
    }
    const std::string stopped = Row(0);
    EXPECT_TRUE(NoFrameFor(300)) << "still scrolling after the release";
    EXPECT_EQ(Row(0), stopped);
    EXPECT_TRUE(WaitStatus("  1,1 ")) << Screen();
}

TEST_F(TslScreen, ColourSchemesColourTheTextAndTheSelection)
{
    struct Case {
        std::vector<std::string> args;
        int text_fg, text_bg;  // vterm colour indexes, -1 the terminal's default
        int selected_fg, selected_bg;
    } cases[] = {
        {{}, -1, -1, 15, 4},  // the terminal's own colours
        {{"-dColorScheme=black"}, 7, 0, 15, 4},
        {{"-dColorScheme=BLUE"}, 15, 4, 15, 2},
        {{"-dColorScheme=white"}, 0, 15, 15, 4},
        {{"-dColorScheme=white", "-m"}, 0, 7, 7, 0},  // "inverse": black on grey, selection grey on black
    };
    WriteFile(Path("col.txt"), "colour\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "default" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = c.args;
        args.push_back("col.txt");
        Start(args);
        Send("\x1b[1;2C");  // Shift+Right selects "c"
        ASSERT_TRUE(WaitStatus("1,2")) << Screen();
        EXPECT_TRUE(WaitCellColours(0, 0, c.selected_fg, c.selected_bg)) << "selected";
        EXPECT_TRUE(WaitCellColours(3, 0, c.text_fg, c.text_bg)) << "text";
        pty_.reset();
    }
}

TEST_F(TslScreen, OpenFileEntersFoldersAndOpensTheChosenFile)
{
    mkdir(Path("sub").c_str(), 0755);
    WriteFile(Path("sub/x.txt"), "inside x\n");
    WriteFile(Path("a.txt"), "a\n");
    Start({"a.txt"});
    Send("\x0f");  // Ctrl+O
    ASSERT_TRUE(WaitScreenHas("Open File")) << Screen();
    // Folders are listed in brackets, which tells them from files.
    ASSERT_TRUE(WaitScreenHas(" [sub]")) << Screen();
    // Entering a folder's name leaves the dialog open and lists that folder instead.
    Send("sub\r");
    ASSERT_TRUE(WaitScreenHas("Folder: " + Path("sub"))) << Screen();
    ASSERT_TRUE(WaitScreenHas("x.txt")) << Screen();
    Send("x.txt\r");
    ASSERT_TRUE(WaitStatusEnd("\"" + Path("sub/x.txt") + "\"")) << Screen();
    EXPECT_EQ(Row(0), "inside x");
    // The view has the keys again.
    Send("K");
    ASSERT_TRUE(WaitRow(0, "Kinside x")) << Screen();
}

TEST_F(TslScreen, SaveAsListsPatternsAndSavesUnderTheNewName)
{
    WriteFile(Path("s.txt"), "save\n");
    WriteFile(Path("other.c"), "c\n");
    Start({"s.txt"});
    Send("\x1bOP\r");  // F1, File
    ASSERT_TRUE(WaitScreenHas("Save As")) << Screen();
    Send("\x1b[B\x1b[B\x1b[B\x1b[B\r");  // Save As
    ASSERT_TRUE(WaitScreenHas("Folder: " + dir_.Path())) << Screen();
    ASSERT_TRUE(WaitScreenHas("other.c")) << Screen();
    // It proposes the document's own name.
    EXPECT_TRUE(WaitScreenHas(" s.txt ")) << Screen();
    Send("\x15*.txt\r");
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) {
        for (int r = 0; r < kRows; ++r)
            if (s.Row(r).find("other.c") != std::string::npos)
                return false;
        return true;
    })) << Screen();
    EXPECT_TRUE(WaitScreenHas("*.txt")) << Screen();
    Send("\x15new.txt\r");
    ASSERT_TRUE(WaitStatusEnd("\"" + Path("new.txt") + "\"")) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("new.txt"), "save\n")) << ReadFile(Path("new.txt"));
    EXPECT_TRUE(WaitFileIs(Path("s.txt"), "save\n")) << ReadFile(Path("s.txt"));
}

TEST_F(TslScreen, RightClickOpensTheContextMenuAndEscapeRunsNothing)
{
    WriteFile(Path("c.txt"), "context\n");
    Start({"c.txt"});
    // Button 2 is the right one. The click at column 10, row 6 is cell 9,5 counted from 0.
    Send("\x1b[<2;10;6M\x1b[<2;10;6m");
    ASSERT_TRUE(WaitScreenHas("Undo")) << Screen();
    // At the pointer: the frame on its row, the first item below.
    auto cell = [this](int col, int row) {
        return pty_->WithScreen([&](tsl::test::VtermScreen& s) { return s.CellText(col, row); });
    };
    // One cell right of and below the pointer, just inside the frame.
    EXPECT_EQ(cell(10, 6), "F") << Screen();  // Full Menu
    EXPECT_EQ(cell(10, 8), "U") << Screen();  // Undo
    Send("\x1b");
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(8).find("Undo") == std::string::npos; }))
        << Screen();
    EXPECT_EQ(Row(0), "context");
    // Still at 1,1 and with no star, so neither the click nor Escape changed the document.
    EXPECT_TRUE(WaitStatusEnd("1,1 \"" + Path("c.txt") + "\""));
}

TEST_F(TslScreen, DraggingSelectsAndTypingReplacesTheSelection)
{
    WriteFile(Path("d.txt"), "abcdefgh\n");
    Start({"d.txt"});
    // Left press at column 3, drag to column 6, release (1-based cells).
    Send("\x1b[<0;3;1M\x1b[<32;6;1M\x1b[<0;6;1m");
    ASSERT_TRUE(WaitStatus("1,6")) << Screen();
    // The drag from column 3 to column 6 selects c, d and e but not the cell it ends on, so Z
    // turns abcdefgh into abZfgh.
    Send("Z");
    ASSERT_TRUE(WaitRow(0, "abZfgh")) << Screen();
}

TEST_F(TslScreen, FindDialogTakesItsTextsAndTabMovesTheFocus)
{
    WriteFile(Path("n.txt"), "one two\nthree two\n");
    Start({"n.txt"});
    Send("\x06");  // Ctrl+F
    ASSERT_TRUE(WaitScreenHas("Find Next")) << Screen();
    for (const char* text : {"Ignore case", "Whole words", "Reverse", "Replace All", "Cancel"})
        EXPECT_TRUE(WaitScreenHas(text)) << text;
    Send("two\r");  // OK finds and closes
    ASSERT_TRUE(WaitStatus("1,")) << Screen();
    // The dialog has to be gone before the next key, which would otherwise go into its field.
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) {
        for (int r = 0; r < kRows; ++r)
            if (s.Row(r).find("Find Next") != std::string::npos)
                return false;
        return true;
    })) << Screen();
    // The match is selected: typing replaces it.
    Send("2");
    ASSERT_TRUE(WaitRow(0, "one 2")) << Screen();
}

TEST_F(TslScreen, AMatchBehindTheFindDialogIsScrolledAboveIt)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += (i == 20 ? std::string("the needle here") : "line " + std::to_string(i)) + "\n";
    WriteFile(Path("m.txt"), text);
    Start({"m.txt"});
    Send("\x06");  // Ctrl+F: the cursor is high, so the dialog goes low
    ASSERT_TRUE(WaitScreenHas("Find Next")) << Screen();
    int dialog_top = -1;
    for (int r = 0; r < kRows && dialog_top < 0; ++r)
        if (Row(r).find("Find") != std::string::npos && Row(r).find("[]") != std::string::npos)
            dialog_top = r;
    ASSERT_EQ(dialog_top, kRows - 13) << Screen();
    Send("needle\x1b" "f");  // Alt+F: Find Next keeps the dialog open
    ASSERT_TRUE(WaitStatus("20,")) << Screen();
    // The match's row is above the dialog, not behind it.
    int match_row = -1;
    for (int r = 0; r < dialog_top; ++r)
        if (Row(r).find("the needle here") != std::string::npos)
            match_row = r;
    EXPECT_GE(match_row, 0) << Screen();
    EXPECT_TRUE(WaitScreenHas("Find Next")) << "the dialog stays open";
}

TEST_F(TslScreen, ASaveThatFailsSaysSoAndKeepsTheText)
{
    WriteFile(Path("e.txt"), "keep\n");
    Start({"e.txt"});
    Send("typed ");
    ASSERT_TRUE(WaitStatus("1,7")) << Screen();
    Send("\x1bOP\r\x1b[B\x1b[B\x1b[B\x1b[B\r");  // F1, File, Save As
    ASSERT_TRUE(WaitScreenHas("Folder: ")) << Screen();
    // Neither folder in this path exists, so the file cannot be created.
    Send("\x15" + Path("missing/dir/e.txt") + "\r");
    ASSERT_TRUE(WaitScreenHas("Save Failed.")) << Screen();
    EXPECT_TRUE(WaitScreenHas("Make sure directory exists")) << Screen();
    Send("\r");  // OK
    // The document keeps its old name and its star: a failed save must not make it look saved.
    ASSERT_TRUE(WaitStatusEnd("\"" + Path("e.txt") + "\"*")) << Screen();
    EXPECT_EQ(Row(0), "typed keep");
    EXPECT_TRUE(WaitFileIs(Path("e.txt"), "keep\n")) << ReadFile(Path("e.txt"));
}

TEST_F(TslScreen, AltDragSelectsAColumnBlock)
{
    WriteFile(Path("b.txt"), "abcdef\nghijkl\nmnopqr\n");
    Start({"b.txt"});
    // Alt (8) + left press at column 2, row 1; drag to column 4, row 3.
    Send("\x1b[<8;2;1M\x1b[<40;4;3M\x1b[<8;4;3m");
    ASSERT_TRUE(WaitStatus("3,4")) << Screen();
    auto selected = [this](int col, int row) {
        int fg = 0;
        int bg = 0;
        bool bold = false;
        pty_->WithScreen([&](tsl::test::VtermScreen& s) {
            s.CellColours(col, row, &fg, &bg, &bold);
            return true;
        });
        return bg == 4;
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(selected(0, row));
        EXPECT_TRUE(selected(1, row));
        EXPECT_TRUE(selected(2, row));
        EXPECT_FALSE(selected(4, row));
    }
}

TEST_F(TslScreen, MenusByMouseShowAbout)
{
    Start({});
    Send("\x1bOP");  // F1
    ASSERT_TRUE(WaitRow(4, "Help")) << Screen();
    Send("\x1b[<0;3;5M\x1b[<0;3;5m");  // Help (row 4, 0-based)
    ASSERT_TRUE(WaitScreenHas("Getting Started")) << Screen();
    // The item's row is searched for, so the test does not depend on the order of the Help menu.
    int about = -1;
    for (int r = 0; r < kRows && about < 0; ++r)
        if (Row(r).find("About") != std::string::npos)
            about = r;
    ASSERT_GE(about, 0) << Screen();
    // Mouse rows count from 1, hence the plus one. A closing M makes the report a press, a small m
    // a release.
    const std::string click = "\x1b[<0;10;" + std::to_string(about + 1);
    Send(click + "M" + click + "m");
    ASSERT_TRUE(WaitScreenHas(" - programmer's text editor")) << Screen();  // the banner
    Send("\r");
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) {
        for (int r = 0; r < kRows; ++r)
            if (s.Row(r).find("programmer's") != std::string::npos)
                return false;
        return true;
    })) << Screen();
    // The view has the keys again.
    Send("k");
    ASSERT_TRUE(WaitRow(0, "k")) << Screen();
}

TEST_F(TslScreen, DoubleClickOnTheCloseBoxAsksToClose)
{
    WriteFile(Path("b.txt"), "box\n");
    Start({"b.txt"});
    Send("x");
    ASSERT_TRUE(WaitStatus("*")) << Screen();
    // Column 2 of the bottom row lies on the "[]" that starts the status line.
    const std::string click = "\x1b[<0;2;" + std::to_string(kRows) + "M\x1b[<0;2;" + std::to_string(kRows) + "m";
    // Both clicks go out in one write, so they come close enough together to count as a double
    // click.
    Send(click + click);
    ASSERT_TRUE(WaitScreenHas("Save Changes?")) << Screen();
    Send("n");
    EXPECT_EQ(pty_->Wait(5000), 0);
    EXPECT_TRUE(WaitFileIs(Path("b.txt"), "box\n")) << ReadFile(Path("b.txt"));
}

// Typed in by keys, the same text would be indented after the first line, and its Ctrl+S would
// save the file.
TEST_F(TslScreen, APasteIsOneInsertionAndOneUndoStep)
{
    WriteFile(Path("p.txt"), "end\n");
    Start({"p.txt"});
    // Bracketed paste: no auto-indent, and the tab and Ctrl+S inside are text.
    Send("\x1b[200~    one\n  two\tx\x13\n\x1b[201~");
    ASSERT_TRUE(WaitStatus("3,1")) << Screen();
    EXPECT_EQ(Row(0), "    one");
    EXPECT_EQ(Row(2), "end");
    Send("\x1a");  // Ctrl+Z
    ASSERT_TRUE(WaitStatus("1,1")) << Screen();
    ASSERT_TRUE(WaitRow(0, "end")) << Screen();
    // A single undo has to take back every pasted line, not just the last one.
    EXPECT_EQ(Row(1), "");
    // The old bytes on disk show that the Ctrl+S inside the paste did not save.
    EXPECT_TRUE(WaitFileIs(Path("p.txt"), "end\n")) << ReadFile(Path("p.txt"));
}

TEST_F(TslScreen, ALargePasteIntoATerminalThatAnswersNothingArrivesWhole)
{
    WriteFile(Path("big.txt"), "");
    Launch({"big.txt"}, kCols, kRows, true);
    std::string text;
    for (int i = 0; text.size() < 10u * 1000 * 1000; ++i)
        text += "line " + std::to_string(i) + " of a large paste, every byte of it kept\n";
    const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
    // At once, while tsl still waits for the replies that never come.
    for (std::size_t at = 0; at < bytes.size(); at += 65536)
        Send(bytes.substr(at, 65536));
    Send("\x13");  // Ctrl+S
    EXPECT_TRUE(WaitScreenHas("file saved", 60000)) << Screen();
    EXPECT_TRUE(WaitFileIs(Path("big.txt"), text)) << ReadFile(Path("big.txt")).size() << " of " << text.size() << Screen();
}

TEST_F(TslScreen, APasteWithoutItsEndEndsAfterAPauseAndKeysAreKeysAgain)
{
    for (const char* start : {"\x1b[200~", "\x1b[200;5~"}) {
        WriteFile(Path("open.txt"), "");
        Start({"open.txt"});
        Send(std::string(start) + "ab\tc");
        ASSERT_TRUE(WaitRow(0, "ab")) << Screen();  // the paste ended and was inserted
        Send("d\x13");  // a key, then Ctrl+S, are keys again
        EXPECT_TRUE(WaitScreenHas("file saved")) << Screen();
        EXPECT_TRUE(WaitFileIs(Path("open.txt"), "ab\tcd")) << ReadFile(Path("open.txt"));
        Send("\x11");  // Ctrl+Q
        EXPECT_EQ(pty_->Wait(5000), 0) << start;
        pty_.reset();
    }
}

TEST_F(TslScreen, TinyTerminalsAndShortDocumentsKeepWorking)
{
    for (int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        WriteFile(Path("tiny.txt"), "a\nb\nc\nd\n");
        pty_ = std::make_unique<tsl::test::PtyTerminal>(20, rows);
        const std::string home = dir_.Path();
        const std::string program = TSL_BUILD_DIR "/programs/tsl";
        ASSERT_TRUE(pty_->Start([home, program](int) {
            if (chdir(home.c_str()) != 0)
                _exit(126);
            setenv("HOME", home.c_str(), 1);
            execl(program.c_str(), program.c_str(), "tiny.txt", static_cast<char*>(nullptr));
            _exit(127);
        }));
        ASSERT_TRUE(WaitRow(rows - 1, "1,1")) << pty_->Row(rows - 1);
        // Clicks, the wheel and moves past the end on an empty or tiny text area.
        Send("\x1b[<0;1;1M\x1b[<0;1;1m\x1b[<65;1;1M\x1b[<64;1;1M");
        Send("\x1b[6~\x1b[6~\x1b[B\x1b[B\x1b[B\x1b[B\x1b[BZ");
        ASSERT_TRUE(WaitRow(rows - 1, "5,2")) << pty_->Row(rows - 1);
        Send("\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A");
        ASSERT_TRUE(WaitRow(rows - 1, "1,2")) << pty_->Row(rows - 1);
        // The question box does not fit: No is its hot key all the same,
        // typed ahead of it.
        Send("\x1bxn");
        EXPECT_EQ(pty_->Wait(5000), 0);
        EXPECT_TRUE(WaitFileIs(Path("tiny.txt"), "a\nb\nc\nd\n")) << ReadFile(Path("tiny.txt"));
        pty_.reset();
    }
}

TEST_F(TslScreen, UndoOfReplaceAllLeavesTheDocumentUnmodified)
{
    WriteFile(Path("r.txt"), "cat\n");
    Start({"r.txt"});
    std::string name = "\"";
    name += Path("r.txt");
    name += '"';
    Send("\x06");  // Ctrl+F
    ASSERT_TRUE(WaitScreenHas("Replace with")) << Screen();
    Send("\x15" "cat\t\x15" "cow");  // Ctrl+U clears each field first
    Send("\x1b" "a");  // Alt+A: Replace All
    ASSERT_TRUE(WaitScreenHas("1 change(s) made")) << Screen();
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(0).rfind("cow", 0) == 0; }))
        << Screen();
    Send("\x1a");  // Ctrl+Z
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(0).rfind("cat", 0) == 0; }))
        << Screen();
    EXPECT_TRUE(WaitStatusEnd(name)) << Screen();
}

// A folder named alone on the command line opens the Open File dialog in it,
// over an unnamed document that takes typing once the dialog goes; beside
// other names it cannot be opened and the message says it is a folder.
TEST_F(TslScreen, AFolderOnTheCommandLineSaysItIsAFolder)
{
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
    WriteFile(Path("folder/in.txt"), "in\n");
    Start({"folder"}, kCols, kRows, "[] ");
    ASSERT_TRUE(WaitScreenHas("Folder: " + Path("folder"))) << Screen();
    EXPECT_TRUE(WaitScreenHas("in.txt")) << Screen();
    EXPECT_TRUE(WaitScreenHas("folder is a folder")) << Screen();
    Send("\x1b");
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) {
        for (int r = 0; r < kRows; ++r)
            if (s.Row(r).find("Open File") != std::string::npos)
                return false;
        return true;
    })) << Screen();
    ASSERT_TRUE(WaitStatusEnd("(unnamed)")) << Screen();
    Send("typed");
    EXPECT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(0).rfind("typed", 0) == 0; }))
        << Screen();
    pty_.reset();

    WriteFile(Path("a.txt"), "a\n");
    Start({"a.txt", "folder"}, kCols, kRows, "[] ");
    ASSERT_TRUE(WaitScreenHas("Cannot read file.")) << Screen();
    EXPECT_TRUE(WaitScreenHas("folder is a folder.")) << Screen();
    Send("\r");
    EXPECT_TRUE(WaitStatusEnd("\"" + Path("a.txt") + "\"")) << Screen();
}


}  // namespace
