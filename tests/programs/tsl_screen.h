// The fixture of tsl's end-to-end tests: the real program in a
// pseudo-terminal with a private HOME, its screen read back through
// libvterm, and helpers for the files it writes.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/console/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Trimmed(std::string row)
{
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

class TslScreen : public ::testing::Test {
protected:
    // Starts tsl in the temporary folder with `args` and waits until the
    // status line shows `ready` (the first document's position by default).
    void Start(const std::vector<std::string>& args, int cols = kCols, int rows = kRows,
               const char* ready = "  1,1 ")
    {
        Launch(args, cols, rows);
        ASSERT_TRUE(WaitRow(rows - 1, ready)) << Screen();
    }
    // Starts tsl without waiting for it; `silent`: the terminal answers none
    // of its queries.
    void Launch(const std::vector<std::string>& args, int cols = kCols, int rows = kRows, bool silent = false)
    {
        pty_ = std::make_unique<tsl::test::PtyTerminal>(cols, rows);
        if (silent)
            pty_->AnswerNoQueries();
        else
            pty_->AnswerSynchronizedQuery();
        if (prepare_)
            prepare_(*pty_);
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
    }

    bool WaitRow(int row, const std::string& text, int ms = 5000)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return s.Row(row).find(text) != std::string::npos; },
                                ms);
    }
    bool WaitStatus(const std::string& text, int rows = kRows) { return WaitRow(rows - 1, text); }
    // Waits until the status line ends with `text`.
    bool WaitStatusEnd(const std::string& text)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) {
            const std::string row = Trimmed(s.Row(kRows - 1));
            return row.size() >= text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0;
        });
    }
    bool WaitScreenHas(const std::string& text, int ms = 5000)
    {
        return pty_->WaitScreen(
            [&](tsl::test::VtermScreen& s) {
                for (int r = 0; r < 60; ++r)
                    if (s.Row(r).find(text) != std::string::npos)
                        return true;
                return false;
            },
            ms);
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
    // Waits until trimmed row `row` reads exactly `text`.
    bool WaitRowIs(int row, const std::string& text)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) { return Trimmed(s.Row(row)) == text; });
    }
    // Waits until the file at `path` holds exactly `bytes`: the program
    // writes it on its own schedule after the screen has shown the save.
    bool WaitFileIs(const std::string& path, const std::string& bytes)
    {
        for (int i = 0; i < 1000; ++i) {
            if (ReadFile(path) == bytes)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Waits until the cell at `col`, `row` has the colours `fg` on `bg`.
    bool WaitCellColours(int col, int row, int fg, int bg)
    {
        return pty_->WaitScreen([&](tsl::test::VtermScreen& s) {
            int cell_fg = 0;
            int cell_bg = 0;
            bool bold = false;
            s.CellColours(col, row, &cell_fg, &cell_bg, &bold);
            return cell_fg == fg && cell_bg == bg;
        });
    }
    // For the few checks that something does not change: true when the
    // program finishes no frame for `ms`.
    bool NoFrameFor(int ms) { return !pty_->WaitFrameAfter(pty_->Frames(), ms); }

    tsl::test::TempDir dir_;
    std::unique_ptr<tsl::test::PtyTerminal> pty_;
    // Tells each terminal Launch makes what more to answer.
    void (*prepare_)(tsl::test::PtyTerminal&) = nullptr;
};

}  // namespace
