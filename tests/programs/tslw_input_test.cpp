// tslw's keys, menus and placement end to end under Xvfb, driven by
// xdotool: a lone Alt leaves the keys with the editor, Alt+F opens File and
// X exits, a window started without its menu bar still opens File on Alt+F
// (showing the bar only while the menu is open), and a window opens where
// it was closed, in sight, with the font settings a fresh home got.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The shell's own lookup decides, and only its exit status counts: 0 when the tool is found.
bool OnPath(const char* tool)
{
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Looks every 20 ms for up to 20 seconds, so a test passes as soon as its condition holds and only
// a failing one takes the full time. The condition may run many times and must bear repetition.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return done();
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard output of a shell command, without the last line feed.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    // Strips every trailing line feed but keeps inner ones: "12\n15\n" becomes "12\n15". MenuOpen
    // counts on that to tell one window from several.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class TslwInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"home", "xdg", "run", "work"})
            fs::create_directories(dir_ / folder);
        // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
        fs::permissions(dir_ / "run", fs::perms::owner_all);
    }
    void TearDown() override
    {
        // The editor goes before the server it draws on. The test for a positive pid matters: kill
        // with -1 would signal every process the user may signal.
        for (pid_t* pid : {&tslw_, &xvfb_}) {
            if (*pid > 0) {
                kill(*pid, SIGKILL);
                waitpid(*pid, nullptr, 0);
            }
        }
    }

    // Starts the X server; false when the tools are missing.
    bool StartX()
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import") || !OnPath("convert"))
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // With -displayfd the server picks a free display number itself and writes it, with a
            // line feed, once it is ready. Test runs side by side therefore don't collide, and no
            // separate wait for the server is needed.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop its copy of the write end: if Xvfb dies early, read then returns 0
        // at once instead of poll waiting out its 20 seconds.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        display_ = ":" + number;
        // No number means the server ended or stayed silent; the callers then skip, just as for a
        // missing tool.
        return !number.empty();
    }

    // Returns right after the fork, before any window exists, so callers go on with Editor().
    // StartX must have set display_ first.
    void Start(const std::vector<std::string>& args)
    {
        tslw_ = fork();
        if (tslw_ == 0) {
            chdir((dir_ / "work").c_str());
            // Either variable could steer Qt away from the X server named in DISPLAY below.
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            // A style whose menu bar takes the keyboard on a lone Alt.
            setenv("QT_STYLE_OVERRIDE", "Windows", 1);
            setenv("DISPLAY", display_.c_str(), 1);
            setenv("HOME", (dir_ / "home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
            // Kept in a file so that a test can show it when no window appears.
            freopen((dir_ / "err").c_str(), "w", stderr);
            static std::string program = TSL_BUILD_DIR "/programs/tslw";
            std::vector<char*> argv{program.data()};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only if execv fails; _exit keeps the child from running the test program's
            // own exit handlers.
            _exit(127);
        }
    }

    // The exit status, 128 + n for a signal (SIGKILL, 9, gives 137), or -1 when the process is
    // still running after the wait.
    int Ended()
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(tslw_, &status, WNOHANG) == tslw_; }))
            return -1;
        // The process is reaped and its pid may be reused, so TearDown must not signal it. After a
        // timeout the pid stays, and TearDown kills the process.
        tslw_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string XDo(const std::string& arguments) { return Output("DISPLAY=" + display_ + " xdotool " + arguments); }

    // The editor window once it is on screen and has the keyboard.
    std::string Editor()
    {
        std::string id;
        WaitFor([&] {
            id = XDo("search --onlyvisible --name '^Tslw' 2>/dev/null | head -1");
            // The echo turns xdotool's exit status into text to compare, and any error message
            // spoils the match. A window that is found but cannot take the focus yet is tried
            // again. StartX runs no window manager that would give it the keyboard.
            return !id.empty() && Output("DISPLAY=" + display_ + " xdotool windowfocus --sync " + id +
                                         " 2>&1 && echo focused") == "focused";
        });
        return id;
    }
    std::string Title(const std::string& id) { return XDo("getwindowname " + id); }
    // Whether a menu is open: a popup is a window of the program's own.
    bool MenuOpen(const std::string& editor)
    {
        const std::string windows = XDo("search --onlyvisible --classname tslw 2>/dev/null");
        return windows.find('\n') != std::string::npos || (!windows.empty() && windows != editor);
    }

    // The colour of a pixel of the window, as ImageMagick names it.
    std::string Pixel(const std::string& id, int x, int y)
    {
        return Output("DISPLAY=" + display_ + " import -window " + id + " png:- 2>/dev/null | convert - -format '%[pixel:p{" +
                      std::to_string(x) + "," + std::to_string(y) + "}]' info:");
    }
    int Width(const std::string& id)
    {
        const std::string geometry = XDo("getwindowgeometry " + id);
        const std::size_t at = geometry.find("Geometry: ");
        // Skips the 10 characters of "Geometry: "; atoi stops at the x, so "500x400" gives 500.
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + 10);
    }

    tsl::test::TempDir dir_;
    std::string display_;
    // -1 means there is no process to kill or reap.
    pid_t xvfb_ = -1;
    pid_t tslw_ = -1;
};

TEST_F(TslwInputTest, ALoneAltLeavesTheKeysWithTheEditorAndAltFThenXExits)
{
    if (!StartX())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    dir_.WriteFile("work/a.txt", "abc\n");
    const std::string path = dir_ / "work/a.txt";
    Start({"a.txt"});
    const std::string w = Editor();
    ASSERT_FALSE(w.empty()) << dir_.ReadFile("err");
    XDo("key alt");
    XDo("type --delay 20 q");
    // The q landed in the text if the column went from 1 to 2 and the title got its asterisk.
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,2 \"" + path + "\"*"; })) << Title(w);
    EXPECT_FALSE(MenuOpen(w));
    XDo("key ctrl+s");
    // The asterisk has to go before X is pressed, so that no unsaved change stands in the way of
    // the exit.
    ASSERT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,2 \"" + path + "\""; })) << Title(w);
    XDo("key alt+f");
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(w); }));
    XDo("key x");
    EXPECT_EQ(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("work/a.txt"), "qabc\n");
}

TEST_F(TslwInputTest, WithoutTheBarAltFStillOpensFileAndTheBarShowsOnlyMeanwhile)
{
    if (!StartX())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    Start({"-dWindowMenu=0"});
    const std::string w = Editor();
    ASSERT_FALSE(w.empty()) << dir_.ReadFile("err");
    const int x = Width(w) - 10;
    ASSERT_GT(x, 0);
    // The top row is the text's background, as far down as the middle.
    std::string text_background;
    // Both points are read anew each time, since a window not yet painted could give a passing
    // colour; an empty answer from a failed capture doesn't count as a match.
    ASSERT_TRUE(WaitFor([&] {
        text_background = Pixel(w, x, 300);
        return !text_background.empty() && Pixel(w, x, 5) == text_background;
    })) << Pixel(w, x, 5) << " " << text_background;
    XDo("key alt+f");
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(w); }));
    EXPECT_TRUE(WaitFor([&] { return Pixel(w, x, 5) != text_background; })) << "the bar shows while File is open";
    XDo("key Escape");
    EXPECT_TRUE(WaitFor([&] { return !MenuOpen(w) && Pixel(w, x, 5) == text_background; })) << "and goes after";
    XDo("key alt+f");
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(w); }));
    XDo("key x");
    EXPECT_EQ(Ended(), 0);
}

TEST_F(TslwInputTest, TheNextStartOpensWhereTheWindowWasAndInSight)
{
    if (!StartX())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    const std::string geometry = "  Position: 120,80 (screen: 0)\n  Geometry: 500x400";
    Start({});
    std::string w = Editor();
    ASSERT_FALSE(w.empty()) << dir_.ReadFile("err");
    XDo("windowsize " + w + " 500 400 windowmove " + w + " 120 80");
    // The new placement must have taken effect before the close, as the stored values are compared
    // with it.
    ASSERT_TRUE(WaitFor([&] { return XDo("getwindowgeometry " + w).find(geometry) != std::string::npos; }))
        << XDo("getwindowgeometry " + w);
    XDo("key alt+f");
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(w); }));
    XDo("key x");
    ASSERT_EQ(Ended(), 0);
    const std::string stored = dir_.ReadFile("xdg/tslw.cfg");
    EXPECT_NE(stored.find("[Window.1]\nWindowState=1\nWindowX=120\nWindowY=80\nWindowWidth=500\nWindowHeight=400\n"
                          "WindowMenu=1\n"),
              std::string::npos)
        << stored;
    // A fresh home gets the font it used, measured.
    for (const char* key : {"\nFontName=", "\nFontHeight=", "\nFontWidth=", "\nFontType=1\n", "\nFontCharSet=0\n"})
        EXPECT_NE(("\n" + stored).find(key), std::string::npos) << key << " in " << stored;

    Start({});
    w = Editor();
    ASSERT_FALSE(w.empty());
    EXPECT_TRUE(WaitFor([&] { return XDo("getwindowgeometry " + w).find(geometry) != std::string::npos; }))
        << XDo("getwindowgeometry " + w);
    // SIGKILL cannot be caught, so this run gets no chance to save its settings over the file
    // written next.
    kill(tslw_, SIGKILL);
    waitpid(tslw_, nullptr, 0);
    tslw_ = -1;

    // Closed minimised on a monitor that has gone: it opens normal, in sight.
    dir_.WriteFile("xdg/tslw.cfg", "[Window.1]\r\nWindowState=2\r\nWindowX=3000\r\nWindowY=2000\r\n"
                                   "WindowWidth=500\r\nWindowHeight=400\r\n");
    Start({});
    w = Editor();
    ASSERT_FALSE(w.empty()) << "a visible window";
    EXPECT_TRUE(WaitFor([&] {
        // Pushed back to the bottom right corner of the 1024x768 screen: 1024 - 500 = 524 and 768
        // - 400 = 368.
        return XDo("getwindowgeometry " + w).find("  Position: 524,368 (screen: 0)\n  Geometry: 500x400") !=
               std::string::npos;
    })) << XDo("getwindowgeometry " + w);
}

TEST_F(TslwInputTest, WithoutItsOwnSettingsFileTheWindowLeavesTheSharedDefaultsAlone)
{
    if (!StartX())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    const std::string defaults = TSL_BUILD_DIR "/programs/tslw.cfg";
    const std::string before = Slurp(defaults);
    // The user's file cannot be made: settings would go beside the program.
    fs::create_directories(dir_ / "xdg/tslw.cfg");
    Start({});
    const std::string w = Editor();
    ASSERT_FALSE(w.empty()) << dir_.ReadFile("err");
    // Gives the window a placement of its own, so there is something new to store.
    XDo("windowmove " + w + " 130 90");
    ASSERT_TRUE(WaitFor([&] { return XDo("getwindowgeometry " + w).find("Position: 130,90") != std::string::npos; }));
    // The message box of the start may hold the keyboard, so the editor takes it back before
    // Alt+F.
    XDo("windowfocus --sync " + w + " key alt+f");
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(w); }));
    XDo("key x");
    // The start's message box keeps the process; the window has gone.
    ASSERT_TRUE(WaitFor([&] { return XDo("search --onlyvisible --name '^Tslw' 2>/dev/null").empty(); }));
    // The process still runs here, so the test doesn't call Ended(); TearDown kills it.
    EXPECT_EQ(Slurp(defaults), before);
}

}  // namespace
