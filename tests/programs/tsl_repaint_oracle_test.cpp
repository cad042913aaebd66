// tsl's repaint oracle, end to end: after every key of random and chosen
// sequences (8-bit and UTF-8 text) the screen equals a full repaint of the
// same state, cell by cell, colours and cursor included.
#include <random>
#include <string>

#include "tests/programs/tsl_screen.h"

namespace {

// The screen as text, colours and cursor, for comparing two screens.
std::string Snapshot(tsl::test::VtermScreen& s, int cols, int rows)
{
    std::string out;
    for (int r = 0; r < rows; ++r) {
        out += s.Row(r) + "|";
        for (int c = 0; c < cols; ++c) {
            int fg = 0;
            int bg = 0;
            bool bold = false;
            // The second column of a wide character shows the first one's
            // colours; what the emulator keeps for it is not seen.
            const int shown = c > 0 && s.CellText(c, r).empty() ? c - 1 : c;
            s.CellColours(shown, r, &fg, &bg, &bold);
            out += static_cast<char>('A' + (fg + 1)) + std::string(1, static_cast<char>('A' + (bg + 1)));
        }
        out += "\n";
    }
    int x = 0;
    int y = 0;
    s.CursorPosition(&x, &y);
    out += "cursor " + std::to_string(x) + "," + std::to_string(y) + (s.cursor_visible ? " shown" : " hidden");
    return out;
}

class TslOracle : public TslScreen {
protected:
    // Sends `key` and waits until the program has handled it: F7 after it
    // starts recording a quick macro, and the " REC" mark comes in a frame
    // painted after the key's own. F7 again stops, once the screen is taken.
    void SendAndWait(const std::string& key)
    {
        Send(key + "\x1b[18~");
        ASSERT_TRUE(WaitStatus(" REC ")) << Screen();
    }
    void StopRecording()
    {
        Send("\x1b[18~");
        ASSERT_TRUE(pty_->WaitScreen(
            [](tsl::test::VtermScreen& s) { return s.Row(kRows - 1).find(" REC ") == std::string::npos; }))
            << Screen();
    }
    std::string Take()
    {
        return pty_->WithScreen([](tsl::test::VtermScreen& s) { return Snapshot(s, kCols, kRows); });
    }
    // Every cell painted again from the editor's state: a resize to a
    // smaller size and back lays the view out and repaints it whole.
    std::string Repainted()
    {
        for (int cols : {kCols - 1, kCols}) {
            const std::size_t before = pty_->Frames();
            pty_->Resize(cols, cols == kCols ? kRows : kRows - 1);
            EXPECT_TRUE(pty_->WaitFrameAfter(before)) << "no frame after the resize";
        }
        return Take();
    }
};

TEST_F(TslOracle, AfterEveryKeyTheScreenEqualsAFullRepaint)
{
    static const char* const kKeys[] = {
        "a", "b", " ", "\r", "\x7f", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[1;2A", "\x1b[1;2B",
        "\x1b[1;2C", "\x1b[1;2D", "\x1b[H", "\x1b[F", "\x1b[5~", "\x1b[6~", "\x1b[3~", "\t", "\x1a", "xyz",
        "\x1b[1;2F", "\x1b[1;2H", "\x01",
    };
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + (i % 7 == 0 ? std::string(90, '=') : std::string()) + "\n";
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        WriteFile(Path("o.txt"), text);
        Start({"o.txt"});
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kKeys / sizeof kKeys[0] - 1);
        for (int step = 0; step < 40; ++step) {
            const char* key = kKeys[pick(random)];
            SCOPED_TRACE(step);
            SendAndWait(key);
            const std::string incremental = Take();
            const std::string full = Repainted();
            ASSERT_EQ(incremental, full) << "after key " << step;
            StopRecording();
        }
        pty_.reset();
    }
}

// Keys found in use that left row 0 of a line wider than the screen
// scrolled one column off: an undo that moves the cursor back into a
// selection made at the right edge.
TEST_F(TslOracle, AfterUndoOnALongLineTheScreenEqualsAFullRepaint)
{
    static const char* const kKeys[] = {
        "\x1b[1;2C", "q", "\x1b[F", "\t", "\x7f", " ", "\x1b[D", "\x1b[1;2C",
        "\x1a", "\x1b[C", "\x1a", "w", "\r", "\x7f",
    };
    WriteFile(Path("long.txt"), "line 0" + std::string(90, '=') + "\nline 1\n");
    Start({"long.txt"});
    for (std::size_t step = 0; step < sizeof kKeys / sizeof kKeys[0]; ++step) {
        SCOPED_TRACE(step);
        SendAndWait(kKeys[step]);
        const std::string incremental = Take();
        const std::string full = Repainted();
        ASSERT_EQ(incremental, full) << "after key " << step;
        StopRecording();
    }
}

// The same with a UTF-8 text: wide characters, marks and invalid bytes,
// and typed characters beyond ASCII.
TEST_F(TslOracle, AfterEveryKeyAUtf8ScreenEqualsAFullRepaint)
{
    static const char* const kKeys[] = {
        "\xC3\xA9", "\xE4\xB8\xAD", " ", "\r", "\x7f", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",
        "\x1b[1;2C", "\x1b[1;2D", "\x1b[H", "\x1b[F", "\x1b[3~", "\t", "\x1a", "x",
    };
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "l\xC3\xADnea " + std::to_string(i) + " \xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81 \xFF" +
                (i % 5 == 0 ? std::string(20, 'a') + "\xE5\xAD\x97\xE5\xAD\x97\xE5\xAD\x97" + std::string(10, '=') : "") +
                "\n";
    WriteFile(Path("u.txt"), text);
    Start({"u.txt"});
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kKeys / sizeof kKeys[0] - 1);
    for (int step = 0; step < 40; ++step) {
        const char* key = kKeys[pick(random)];
        SCOPED_TRACE(step);
        SendAndWait(key);
        const std::string incremental = Take();
        const std::string full = Repainted();
        ASSERT_EQ(incremental, full) << "after key " << step;
        StopRecording();
    }
}

// Undoing a Replace All brings the text back to the bytes on disk, so the
// document must no longer show as modified (as after undoing typed text).

}  // namespace
