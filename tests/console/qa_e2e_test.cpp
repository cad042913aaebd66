// End-to-end checks of tsl found by using it: the real program runs in a
// pseudo-terminal with a private HOME, its screen is read back through
// libvterm. Tests named DISABLED_ show faults that are still open; each
// passes once its fault is mended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;

std::string Trimmed(std::string row)
{
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

class QaScreen : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& args)
    {
        pty_ = std::make_unique<tsl::test::PtyTerminal>(kCols, kRows);
        const std::string home = dir_.Path();
        const std::string program = TSL_BUILD_DIR "/programs/tsl";
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(pty_->Start([home, program, argv](int) {
            if (chdir(home.c_str()) != 0)
                _exit(126);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            unsetenv("NO_COLOR");
            std::vector<char*> v;
            for (const std::string& a : argv)
                v.push_back(const_cast<char*>(a.c_str()));
            v.push_back(nullptr);
            execv(program.c_str(), v.data());
            _exit(127);
        }));
        ASSERT_TRUE(WaitStatus("[] ")) << Screen();
    }
    bool WaitStatus(const std::string& text)
    {
        return pty_->WaitScreen(
            [&](tsl::test::VtermScreen& s) { return s.Row(kRows - 1).find(text) != std::string::npos; });
    }
    // Waits until the status line ends with `text`.
    bool WaitStatusEnd(const std::string& text)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) {
            const std::string row = Trimmed(s.Row(kRows - 1));
            return row.size() >= text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0;
        });
    }
    bool WaitScreenHas(const std::string& text)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) {
            for (int r = 0; r < kRows; ++r)
                if (s.Row(r).find(text) != std::string::npos)
                    return true;
            return false;
        });
    }
    std::string Row(int row) { return Trimmed(pty_->Row(row)); }
    std::string Screen()
    {
        std::string all;
        for (int r = 0; r < kRows; ++r)
            all += Row(r) + "\n";
        return all;
    }
    void Send(const std::string& keys) { pty_->Send(keys); }
    std::string Path(const std::string& name) { return dir_.Path() + "/" + name; }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    tsl::test::TempDir dir_;
    std::unique_ptr<tsl::test::PtyTerminal> pty_;
};

// Undoing a Replace All brings the text back to the bytes on disk, so the
// document must no longer show as modified (as after undoing typed text).
TEST_F(QaScreen, UndoOfReplaceAllLeavesTheDocumentUnmodified)
{
    Write("r.txt", "cat\n");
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
    Settle();
    Send("\x1a");  // Ctrl+Z
    ASSERT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(0).rfind("cat", 0) == 0; }))
        << Screen();
    EXPECT_TRUE(WaitStatusEnd(name)) << Screen();
}

// A folder named on the command line cannot be opened: after the error the
// editor holds an unnamed document that takes typing, as with no names.
TEST_F(QaScreen, AFolderOnTheCommandLineLeavesAnUnnamedDocument)
{
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
    Start({"folder"});
    ASSERT_TRUE(WaitScreenHas("Cannot read file.")) << Screen();
    Send("\r");
    ASSERT_TRUE(WaitStatusEnd("(unnamed)")) << Screen();
    Send("typed");
    EXPECT_TRUE(pty_->WaitScreen([](tsl::test::VtermScreen& s) { return s.Row(0).rfind("typed", 0) == 0; }))
        << Screen();
}

// A close request (SIGHUP, SIGTERM) that comes while a question or message
// box waits for an answer must still end the program: today the salvage is
// written but the process stays, with the terminal left in raw mode.
TEST_F(QaScreen, CloseRequestDuringAQuestionEndsTheProgram)
{
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        Write("q.txt", "keep\n");
        unlink(Path("q.chk").c_str());
        Start({"q.txt"});
        Send("typed ");
        ASSERT_TRUE(WaitStatus("1,7")) << Screen();
        Send("\x1b" "x");  // Alt+X
        ASSERT_TRUE(WaitScreenHas("Save Changes?")) << Screen();
        pty_->Signal(signal);
        EXPECT_EQ(pty_->Wait(5000), 0) << "still running after the close request";
        EXPECT_TRUE(pty_->TermiosRestored());
        EXPECT_EQ(Read("q.chk"), "typed keep\n");
        EXPECT_EQ(Read("q.txt"), "keep\n");
        pty_.reset();
    }
}

}  // namespace
