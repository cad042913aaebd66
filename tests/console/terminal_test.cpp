// The driver end to end on a real pseudo-terminal: a child process opens
// /dev/tty, the terminal's screen is read back through libvterm.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/fault_handler.h"
#include "console/console_driver.h"
#include "foundation/clipboard_store.h"
#include "tests/console/pty_terminal.h"

namespace tsl {
namespace {

using test::PtyTerminal;
using test::Report;

// Gives an event the one-line form that the tests compare: a key as "K key/state/character" in
// hex, so that Ctrl+C becomes "K 43/2/00", and a mouse event as "M column,row changed/down state".
// Whatever is not a key is read through the mouse member, so callers must pass key or mouse events
// and nothing else.
std::string KeyText(const ConsoleEvent& e)
{
    char text[64];
    if (e.kind == kConEventKey)
        std::snprintf(text, sizeof text, "K %02X/%X/%02X", e.key.virtual_key, e.key.state, e.key.character);
    else
        std::snprintf(text, sizeof text, "M %d,%d %X/%X %X", e.mouse.column, e.mouse.row, e.mouse.changed,
                      e.mouse.down, e.mouse.state);
    return text;
}

// Dots everywhere, "READY w h" on the first row, '#' in the last cell.
void Paint()
{
    std::int32_t w, h;
    ConGetSize(&w, &h);
    // The fill comes before the label and the '#', which overwrite its dots. It must cover the
    // whole screen, since ResizeLeavesNoStaleCells compares complete rows.
    ConFill(0, 0, w, h, '.', 0x07);
    const std::string label = "READY " + std::to_string(w) + " " + std::to_string(h);
    ConText(0, 0, label.c_str(), static_cast<std::int32_t>(label.size()), 0x1F);
    ConFill(w - 1, h - 1, 1, 1, '#', 0x07);
    ConSetCursor(2, 2, kConCursorUnderline);
    ConFlush();
}

// The child: reports every event; F10 ends it through exit (so the exit
// hook restores the terminal), a close request through ConShutdown.
void EventChild(int report)
{
    if (!ConOpen({})) {
        Report(report, "OPENFAIL");
        // _exit skips the exit hooks and static destructors that the forked child shares with the
        // test program. The F10 branch below uses std::exit instead, because there the exit hook
        // is what is being tested.
        _exit(1);
    }
    Paint();
    std::int32_t w, h;
    ConGetSize(&w, &h);
    // Sent after ConOpen and Paint have returned. The tests read this report before they send
    // input or signals, so the bytes reach a console that is already open.
    Report(report, "OPEN " + std::to_string(w) + " " + std::to_string(h));
    // The count and the hash live outside the loop because one paste may arrive in several events.
    // They are not reset after the report, so a child describes one paste correctly, not several
    // in a row.
    std::uint64_t pasted = 0;
    std::uint32_t hash = 2166136261u;
    for (;;) {
        ConsoleEvent e;
        if (!ConWaitEvent(300, &e)) {
            ConFlush();  // a timer-driven flush with nothing new
            continue;
        }
        switch (e.kind) {
        case kConEventKey:
            // F10 is F1 plus nine. The release is excluded, so it is the key-down that ends the
            // child, and a stray F10 release is reported like another key.
            if (e.key.virtual_key == kVkF1 + 9 && !(e.key.state & kKeyReleased))
                std::exit(0);
            Report(report, KeyText(e));
            break;
        case kConEventMouse:
            Report(report, KeyText(e));
            break;
        case kConEventResize:
            // Paint asks for the current size itself and flushes before the report goes out, while
            // the report carries the size from the event. The test thus checks both sources, one
            // on the screen and one in the text.
            Paint();
            Report(report, "RESIZE " + std::to_string(e.resize.width) + " " + std::to_string(e.resize.height));
            break;
        case kConEventPaste:
            for (std::uint32_t i = 0; i < e.paste.size; ++i)
                hash = (hash ^ e.paste.bytes[i]) * 16777619u;
            pasted += e.paste.size;
            // Reported once, at the last piece. The hash takes one byte after another and depends
            // on their order, but not on where the driver split the paste.
            if (e.paste.flags & kConPasteEnd)
                Report(report, "PASTE " + std::to_string(pasted) + " " + std::to_string(hash));
            break;
        case kConEventClose:
            Report(report, "CLOSE");
            // The close path restores the terminal explicitly and then leaves with _exit, so it
            // does not lean on the exit hook that the F10 path uses.
            ConShutdown();
            _exit(0);
        default:
            break;
        }
    }
}

// With a start position of 0, rfind can match at index 0 alone, so this tests the prefix without
// searching the rest of the string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(Terminal, OpensAndLeavesTheTerminalAsItWas)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild, "PROMPT$ "));
    ASSERT_EQ(pty.ReportStarting("OPEN"), "OPEN 80 24");
    EXPECT_TRUE(pty.TermiosRaw());
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return s.alt_screen && StartsWith(s.Row(0), "READY 80 24"); }));
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return s.Row(23).back() == '#'; }));
    pty.Send("\x1b[21~");  // F10: the child exits
    // Status 0 comes from std::exit in the F10 branch. The checks that follow therefore see what
    // the exit hook left behind, as that branch never calls ConShutdown.
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_TRUE(pty.TermiosRestored());
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return !s.alt_screen && StartsWith(s.Row(0), "PROMPT$ "); }));
    EXPECT_TRUE(pty.WithScreen([](test::VtermScreen& s) { return s.cursor_visible; }));
}

TEST(Terminal, KeysAndMouseArriveDecoded)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    // bytes is what a terminal would send and down is the first report expected for it. SGR mouse
    // positions count from 1 and events from 0, so "10;5" becomes column 9, row 4. State 2 is Ctrl
    // and 4 is Alt, as in Ctrl+C and Alt+x.
    struct Case {
        const char* bytes;
        const char* down;
    } cases[] = {
        {"a", "K 41/0/61"},
        {"\x03", "K 43/2/00"},  // Ctrl+C is a key, not a signal
        {"\x1a", "K 5A/2/00"},  // Ctrl+Z too
        {"\x13\x11", "K 53/2/00"},  // no flow control
        {"\x1b[1;5C", "K 27/2/00"},
        {"\x1b[<0;10;5M", "M 9,4 1/1 200"},
        {"\x1b[<0;10;5m", "M 9,4 1/0 8"},
        {"\x1b[<65;3;3M", "M 2,2 0/0 800"},
        {"\x1b", "K 1B/0/00"},  // lone Esc, told by time
        {"\x1bx", "K 58/4/78"},  // Alt+x
    };
    for (const Case& c : cases) {
        pty.Send(c.bytes);
        std::string got = pty.NextReport();
        EXPECT_EQ(got, c.down) << c.bytes;
        if (!got.empty() && got[0] == 'K') {
            // The bytes hold a key-down alone, yet a second report follows for the release. Five
            // characters, such as "K 41/", compare the key code and leave out the state, which
            // differs by the release flag.
            EXPECT_EQ(pty.NextReport().substr(0, 5), std::string(c.down).substr(0, 5));  // its release
        }
        // This case sends two keys in one write. The down and release of Ctrl+S are consumed
        // above; Ctrl+Q's down is checked here and its release read away, or the next case would
        // start with a leftover report.
        if (std::string(c.bytes) == "\x13\x11") {
            EXPECT_EQ(pty.NextReport(), "K 51/2/00");
            pty.NextReport();
        }
    }
}

TEST(Terminal, BurstOfTypedTextLosesNothing)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    std::string burst;
    // The letters run in a repeating a to z cycle, so a lost, doubled or swapped key shifts the
    // pattern and shows in the final comparison.
    for (int i = 0; i < 3000; ++i)
        burst += static_cast<char>('a' + i % 26);
    pty.Send(burst);
    std::string typed;
    while (typed.size() < burst.size()) {
        std::string line = pty.NextReport();
        // An empty report ends the loop. If keys were lost, the test then fails on the comparison
        // instead of waiting for a length that never comes.
        if (line.empty())
            break;
        unsigned vk, flags, ch;
        // Three fields must parse, and releases are skipped, so a letter counts once although it
        // causes two reports.
        if (std::sscanf(line.c_str(), "K %x/%x/%x", &vk, &flags, &ch) == 3 && !(flags & kKeyReleased))
            typed += static_cast<char>(ch);
    }
    EXPECT_EQ(typed, burst);
}

TEST(Terminal, LargePasteArrivesWhole)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    std::string text;
    text.reserve(10u << 20);
    std::uint32_t seed = 1;
    while (text.size() < (10u << 20)) {
        // A fixed seed gives the same text on each run, and unsigned arithmetic wraps by
        // definition, so the overflow is harmless.
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) % 64;
        // Values 2 to 63 give the characters '"' (0x22) to '_' (0x5F). No ESC can occur, so the
        // text never contains the marker that ends the paste.
        text += r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(' ' + r);
    }
    std::uint32_t hash = 2166136261u;
    std::uint64_t size = 0;
    // Works out what the child should receive: a CR LF pair and a lone CR both count as one '\n'.
    // For "a\r\nb\r" that is "a\nb\n", 4 bytes. The look back reads the unchanged text, so the CR
    // is still there to be found.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' && i > 0 && text[i - 1] == '\r')
            continue;
        if (c == '\r')
            c = '\n';
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
        ++size;
    }
    pty.Send("\x1b[200~" + text + "\x1b[201~");
    // Size and hash stand in for the 10 MiB of text, which keeps the report to one short line. The
    // hash must be computed exactly as in EventChild.
    EXPECT_EQ(pty.ReportStarting("PASTE", 60000), "PASTE " + std::to_string(size) + " " + std::to_string(hash));
}

TEST(Terminal, ResizeLeavesNoStaleCells)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    struct Size {
        int w, h;
    } sizes[] = {{40, 10}, {100, 30}, {100, 31}, {20, 5}};
    // The sizes are applied one after another to the same child, so each starts from the picture
    // of the one before: smaller, larger, one row more, then much smaller.
    for (const Size& size : sizes) {
        pty.Resize(size.w, size.h);
        EXPECT_EQ(pty.ReportStarting("RESIZE"), "RESIZE " + std::to_string(size.w) + " " + std::to_string(size.h));
        const std::string label = "READY " + std::to_string(size.w) + " " + std::to_string(size.h);
        // Whole rows are compared, so a leftover '#' or label from the previous size fails. At 40
        // x 10, row 0 must be "READY 40 10" with 29 dots and row 9 must be 39 dots and '#'.
        const bool shown = pty.WaitScreen([&](test::VtermScreen& s) {
            for (int y = 0; y < size.h; ++y) {
                std::string want(static_cast<std::size_t>(size.w), '.');
                if (y == 0)
                    want.replace(0, label.size(), label);
                if (y == size.h - 1)
                    want.back() = '#';
                if (s.Row(y) != want)
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(shown) << size.w << "x" << size.h << ": " << pty.Row(0) << " / " << pty.Row(size.h - 1);
    }
}

void InjectionChild(int report)
{
    if (!ConOpen({}))
        _exit(1);
    Paint();
    // A document line and a file name with terminal controls in them.
    static const char line[] = "\x1b]2;pwned\x07\x1b[2J\x1b[?1049l\x9b" "31m\x07tail";
    // The length is passed without the literal's terminating zero, so the controls and the text
    // after them are drawn, but no extra cell for the zero.
    ConText(0, 1, line, sizeof line - 1, 0x07);
    ConSetTitle("name\x1b]2;x\x07\r\nend\x9b");
    ConFlush();
    Report(report, "DRAWN");
    ConsoleEvent e;
    // Keeps the drawn screen up until a close request arrives, which the test causes with SIGTERM.
    // A false return from the wait ends the loop as well.
    while (ConWaitEvent(kConWaitForever, &e))
        if (e.kind == kConEventClose)
            break;
    ConShutdown();
    _exit(0);
}

TEST(Terminal, DocumentBytesNeverActOnTheTerminal)
{
    struct Case {
        const char* lang;
        std::string line;  // what row 1 starts with
        std::string title;
    } cases[] = {
        // ESC shows as its arrow glyph, BEL as a bullet, the rest as text.
        {"C.UTF-8",
         "\xE2\x86\x90]2;pwned\xE2\x80\xA2\xE2\x86\x90[2J\xE2\x86\x90[?1049l\xC2\xA2" "31m\xE2\x80\xA2tail",
         "name]2;xend\xC2\xA2"},
        // Without UTF-8 the same cells are ASCII substitutes.
        {"C", "<]2;pwned*<[2J<[?1049lc31m*tail", "name]2;xendc"},
    };
    for (const Case& c : cases) {
        PtyTerminal pty(80, 24);
        ASSERT_TRUE(pty.Start(InjectionChild, "", c.lang));
        ASSERT_EQ(pty.ReportStarting("DRAWN"), "DRAWN");
        EXPECT_TRUE(pty.WaitScreen([&](test::VtermScreen& s) { return StartsWith(s.Row(1), c.line); }))
            << c.lang << ": " << pty.Row(1);
        // Each check answers one control in the drawn line or title: still on the alternate screen
        // means "[?1049l" was not obeyed, no bell means BEL was not, an intact row 0 means "[2J"
        // was not, and the title is not "pwned".
        pty.WithScreen([&](test::VtermScreen& s) {
            EXPECT_TRUE(s.alt_screen);
            EXPECT_EQ(s.bells, 0);
            EXPECT_TRUE(StartsWith(s.Row(0), "READY"));
            EXPECT_EQ(s.title, c.title);
            return 0;
        });
        pty.Signal(SIGTERM);
        EXPECT_EQ(pty.Wait(), 0);
    }
}

TEST(Terminal, SuspendRestoresAndContinueRedraws)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild, "PROMPT$ "));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    ASSERT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return StartsWith(s.Row(0), "READY"); }));
    pty.Signal(SIGTSTP);
    // The checks wait for the stop, because the child has to restore the terminal before it stops;
    // once stopped it can change nothing more.
    ASSERT_TRUE(pty.WaitStopped());
    EXPECT_TRUE(pty.TermiosRestored());
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return !s.alt_screen && StartsWith(s.Row(0), "PROMPT$ "); }));
    // Keys typed while stopped wait in the terminal.
    pty.Signal(SIGCONT);
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) {
        return s.alt_screen && StartsWith(s.Row(0), "READY 80 24") && s.Row(23).back() == '#';
    })) << pty.Row(0);
    EXPECT_TRUE(pty.TermiosRaw());
    // A redrawn screen does not prove that input works again, so a key is sent through the whole
    // path as well.
    pty.Send("z");
    EXPECT_EQ(pty.ReportStarting("K 5A"), "K 5A/0/7A");
}

TEST(Terminal, SignalsAndHangUpBecomeCloseRequests)
{
    enum How { kTerm, kHup, kHangUp };
    for (How how : {kTerm, kHup, kHangUp}) {
        PtyTerminal pty(80, 24);
        ASSERT_TRUE(pty.Start(EventChild));
        ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
        if (how == kTerm)
            pty.Signal(SIGTERM);
        else if (how == kHup)
            pty.Signal(SIGHUP);
        else
            pty.HangUp();
        EXPECT_EQ(pty.ReportStarting("CLOSE"), "CLOSE") << how;
        // Status 0 shows that the child left through its close branch. Death by an unhandled
        // SIGTERM or SIGHUP would not give it.
        EXPECT_EQ(pty.Wait(), 0) << how;
    }
}

TEST(Terminal, IdleWritesNothing)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    ASSERT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return StartsWith(s.Row(0), "READY"); }));
    // Lets the output of opening and painting settle before the count is taken, so late start-up
    // bytes are not mistaken for idle output.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t before = pty.BytesSeen();
    // Meanwhile the child's wait keeps timing out and calling ConFlush, so this also shows that a
    // flush with nothing changed sends no bytes.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(pty.BytesSeen(), before);
}

TEST(Terminal, KittyKeyboardIsPushedAndPoppedOnTheAlternateScreen)
{
    PtyTerminal pty(80, 24);
    // Set before the child starts, so that the answer is ready when the driver asks for the
    // protocol.
    pty.AnswerKittyQuery();
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    // Releases are reported now: a key-down alone, then its release.
    pty.Send("\x1b[97u");
    EXPECT_EQ(pty.NextReport(), "K 41/0/61");
    // Three events in one write: left Shift down, left Shift released, A released. The protocol
    // sends modifiers plus one, so 2 means Shift, and ":3" marks a release, which the driver
    // reports as state 8.
    pty.Send("\x1b[57441;2u\x1b[57441;1:3u\x1b[97;1:3u");
    EXPECT_EQ(pty.NextReport(), "K 10/1/00");  // lone Shift
    EXPECT_EQ(pty.NextReport(), "K 10/8/00");
    EXPECT_EQ(pty.NextReport(), "K 41/8/00");
    pty.Send("\x1b[21~");
    EXPECT_EQ(pty.Wait(), 0);
    // Everything the child wrote has arrived once the main screen is back.
    EXPECT_TRUE(pty.WaitRaw("\x1b[?1049l"));
    const std::string raw = pty.Raw();
    const std::size_t alt_on = raw.find("\x1b[?1049h"), push = raw.find("\x1b[>31u");
    const std::size_t pop = raw.find("\x1b[<u"), alt_off = raw.find("\x1b[?1049l");
    // These must come before the order checks: npos is the largest size_t, so a missing push would
    // pass as "after the switch to the alternate screen".
    ASSERT_NE(push, std::string::npos);
    ASSERT_NE(pop, std::string::npos);
    EXPECT_LT(alt_on, push);
    // Kitty keeps separate keyboard stacks for the main and the alternate screen, so the pop has
    // to come before the switch back or it would act on the wrong one.
    EXPECT_LT(pop, alt_off);
    EXPECT_EQ(raw.find("\x1b[>4;2m"), std::string::npos);
}

TEST(Terminal, WithoutKittyModifyOtherKeysIsRequested)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(EventChild));
    ASSERT_FALSE(pty.ReportStarting("OPEN").empty());
    // The modifier is sent plus one here too: 6 is 1 + Shift (1) + Ctrl (4). The driver's own bits
    // are 1 and 2, hence state 3 in the report.
    pty.Send("\x1b[27;6;65~");  // Ctrl+Shift+A as modifyOtherKeys sends it
    EXPECT_EQ(pty.NextReport(), "K 41/3/00");
    pty.Send("\x1b[21~");
    EXPECT_EQ(pty.Wait(), 0);
    // Everything the child wrote has arrived once the main screen is back.
    EXPECT_TRUE(pty.WaitRaw("\x1b[?1049l"));
    const std::string raw = pty.Raw();
    EXPECT_NE(raw.find("\x1b[>4;2m"), std::string::npos);
    EXPECT_LT(raw.find("\x1b[>4;2m"), raw.find("\x1b[>4;0m"));
    EXPECT_EQ(raw.find("\x1b[>31u"), std::string::npos);
    // SGR mouse only; no X10 mode without SGR encoding.
    EXPECT_NE(raw.find("\x1b[?1006h"), std::string::npos);
}

void ClipboardChild(int report)
{
    if (!ConOpen({}))
        _exit(1);
    Paint();
    const char text[] = "copied\ttext";
    DesktopClipboard* desktop = CurrentDesktopClipboard();
    // WriteText runs only if the clipboard says it is available, so "NOCOPY" covers both an
    // unavailable clipboard and a failed write. The length leaves out the terminating zero.
    Report(report, desktop->IsAvailable() &&
                           desktop->WriteText(reinterpret_cast<const std::uint8_t*>(text),
                                              sizeof text - 1, 0, 0) == ClipboardFailure::kNone
                       ? "COPIED"
                       : "NOCOPY");
    // Too large for the terminal: refused, not cut.
    static std::uint8_t big[200000];
    Report(report, desktop->WriteText(big, sizeof big, 0, 0) == ClipboardFailure::kNone ? "BIG" : "NOBIG");
    ConShutdown();
    // The old pointer is compared and not used, since the console that provided it has been shut
    // down.
    Report(report, CurrentDesktopClipboard() == desktop ? "STILL" : "GONE");
    _exit(0);
}

TEST(Terminal, CopiesReachTheTerminalClipboardWithoutADesktop)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(ClipboardChild));
    EXPECT_EQ(pty.NextReport(), "COPIED");
    EXPECT_EQ(pty.NextReport(), "NOBIG");
    EXPECT_EQ(pty.NextReport(), "GONE");
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_TRUE(pty.WaitRaw("\x1b[?1049l"));
    // OSC 52 carries the text in base64: the 11 bytes of "copied\ttext" become 16 characters, the
    // last one padding.
    EXPECT_NE(pty.Raw().find("\x1b]52;c;Y29waWVkCXRleHQ=\x07"), std::string::npos);
}

void FaultChild(int)
{
    if (!ConOpen({}))
        _exit(1);
    Paint();
    // As the program does: the fault handler restores the terminal.
    SetFaultScreenRestore(ConFaultRestore);
    // Exit code 2 tells a handler that could not be installed from a console that could not be
    // opened, which gives 1.
    if (!InstallFaultHandler(EditorFaultText))
        _exit(2);
    // The abort happens on a thread that did not open the console. The join holds the main thread
    // back, so _exit(0) cannot end the process first and hide the fault.
    std::thread([] { std::abort(); }).join();
    _exit(0);
}

TEST(Terminal, FatalFaultOnAnyThreadRestoresTheTerminal)
{
    PtyTerminal pty(80, 24);
    ASSERT_TRUE(pty.Start(FaultChild, "PROMPT$ "));
    EXPECT_EQ(pty.Wait(), 128 + SIGABRT);
    EXPECT_TRUE(pty.TermiosRestored());
    EXPECT_TRUE(pty.WaitScreen([](test::VtermScreen& s) { return !s.alt_screen && StartsWith(s.Row(0), "PROMPT$ "); }));
}

}  // namespace
}  // namespace tsl
