// tslw end to end under Xvfb: the real program with a private HOME opens a
// file, takes typed keys from xdotool, saves it byte for byte, ends when
// its window is closed, salvages on SIGTERM, SIGHUP and a lost display,
// and without a display prints its messages as tsl does.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using tsl::test::OnPath;
using tsl::test::WaitFor;

// A private X server; the number comes back through -displayfd.
class Xvfb {
public:
    Xvfb()
    {
        name_ = tsl::test::StartXvfb(&pid_);
        display_ = name_.empty() ? nullptr : XOpenDisplay(name_.c_str());
        // A window can go between finding it and reading its properties
        // (a helper that ends, a box that closes); Xlib's default handler
        // would end the test process for that, leaving tslw running.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Xvfb()
    {
        if (display_)
            XCloseDisplay(display_);
        Kill();
    }
    void Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    void Disconnect()
    {
        if (display_)
            XCloseDisplay(display_);
        display_ = nullptr;
    }
    const std::string& Name() const { return name_; }
    Display* X() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

std::string WindowName(Display* x, Window w)
{
    Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom net_name = XInternAtom(x, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(x, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// The top-level window whose title starts with `prefix` (0 if none).
Window FindWindow(Display* x, const std::string& prefix, std::string* title = nullptr)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        const std::string name = WindowName(x, children[i]);
        if (name.compare(0, prefix.size(), prefix) == 0) {
            found = children[i];
            if (title)
                *title = name;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the user closes a window.
void SendClose(Display* x, Window w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &event);
    XFlush(x);
}

class TslwWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "xdg");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Skips unless the X tools are there; starts the server.
    bool NeedX()
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            return false;
        xvfb_ = std::make_unique<Xvfb>();
        return xvfb_->X() != nullptr;
    }

    // Starts tslw in dir/work (or dir/`folder`); `display` empty runs it
    // without any.
    // `program` is the build's tslw unless a test runs a copy of its own.
    void Start(const std::vector<std::string>& args, const std::string& display, const std::string& folder = "work",
               const std::string& program_path = TSL_BUILD_DIR "/programs/tslw")
    {
        std::string program = program_path;
        pid_ = fork();
        if (pid_ == 0) {
            chdir((dir_ / folder).c_str());
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", (dir_ / "home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
            freopen((dir_ / "out").c_str(), "w", stdout);
            freopen((dir_ / "err").c_str(), "w", stderr);
            std::vector<char*> argv;
            argv.push_back(program.data());
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }

    // The exit status once tslw has ended; -1 when it did not end in time,
    // 128 + n for a signal.
    int Ended()
    {
        int status = 0;
        const bool done = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!done)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Title(Window w) { return WindowName(xvfb_->X(), w); }

    // Waits for the editor window (title beginning `prefix`).
    Window Editor(const std::string& prefix)
    {
        Window w = 0;
        WaitFor([&] { return (w = FindWindow(xvfb_->X(), prefix)) != 0; });
        return w;
    }

    // Gives the window the keyboard once it is on screen, as a click on it
    // would; true when it has the focus.
    bool Focus(Window w)
    {
        Display* x = xvfb_->X();
        return WaitFor([&] {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(x, w, &attributes) || attributes.map_state != IsViewable)
                return false;
            XSetInputFocus(x, w, RevertToParent, CurrentTime);
            XSync(x, False);
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(x, &focused, &revert);
            return focused == w;
        });
    }

    bool Viewable(Window w)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(xvfb_->X(), w, &attributes) && attributes.map_state == IsViewable;
    }

    void XDo(const std::string& arguments)
    {
        const std::string command = "DISPLAY=" + xvfb_->Name() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::string Path(const std::string& name) { return dir_ / ("work/" + name); }

    tsl::test::TempDir dir_;
    std::unique_ptr<Xvfb> xvfb_;
    pid_t pid_ = -1;
};

const char kFile[] = "first line\r\nsecond\tcolumn\n\x80\x9f\xe9\xff no final line feed";

TEST_F(TslwWindowTest, OpensTypesSavesByteForByteAndEndsWhenItsWindowCloses)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    dir_.WriteFile("work/a.txt", std::string(kFile, sizeof kFile - 1));
    const std::string path = Path("a.txt");
    Start({"a.txt"}, xvfb_->Name());
    const Window w = Editor("Tslw");
    ASSERT_NE(w, 0u) << dir_.ReadFile("err");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,1 \"" + path + "\""; })) << Title(w);
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'ab'");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,3 \"" + path + "\"*"; })) << Title(w);
    XDo("key ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,3 \"" + path + "\""; })) << Title(w);
    EXPECT_EQ(dir_.ReadFile("work/a.txt"), "ab" + std::string(kFile, sizeof kFile - 1));
    SendClose(xvfb_->X(), w);
    EXPECT_EQ(Ended(), 0);
}

TEST_F(TslwWindowTest, TypedTextGoesInAsUtf8UnlessTheFileIs8Bit)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const std::string file = "caf\xC3\xA9 \xE4\xB8\xAD\n";
    const struct {
        std::vector<std::string> args;
        std::string saved;
    } cases[] = {
        {{"u.txt"}, "\xC3\xA9" + file},
        {{"-dTextEncoding=8bit", "u.txt"}, "\xE9" + file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        dir_.WriteFile("work/u.txt", file);
        const std::string path = Path("u.txt");
        Start(c.args, xvfb_->Name());
        const Window w = Editor("Tslw");
        ASSERT_NE(w, 0u) << dir_.ReadFile("err");
        // The file is shown (its encoding known) before the key comes.
        ASSERT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,1 \"" + path + "\""; })) << Title(w);
        ASSERT_TRUE(Focus(w));
        // One character, one column on, in either mode.
        XDo("type --delay 20 '\xC3\xA9'");
        EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,2 \"" + path + "\"*"; })) << Title(w);
        XDo("key ctrl+s");
        EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  1,2 \"" + path + "\""; })) << Title(w);
        EXPECT_EQ(dir_.ReadFile("work/u.txt"), c.saved);
        SendClose(xvfb_->X(), w);
        EXPECT_EQ(Ended(), 0);
    }
}

TEST_F(TslwWindowTest, ClosingAskedAboutChangesSavesOnYesAndEnds)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    dir_.WriteFile("work/q.txt", "abc\n");
    Start({"q.txt"}, xvfb_->Name());
    const Window w = Editor("Tslw");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'new '");
    ASSERT_TRUE(WaitFor([&] { return Title(w).find("*") != std::string::npos; })) << Title(w);
    SendClose(xvfb_->X(), w);
    const Window box = Editor("Save Changes?");
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(Focus(box));
    XDo("key Return");
    EXPECT_EQ(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("work/q.txt"), "new abc\n");
}

TEST_F(TslwWindowTest, EscapeInSaveChangesKeepsTheEditorNoLeavesTheFileAndYesSavesIt)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const struct {
        const char* key;
        std::string file;
    } cases[] = {
        {"alt+n", "abc\n"},
        {"alt+y", "new abc\n"},
    };
    for (const auto& c : cases) {
        dir_.WriteFile("work/q.txt", "abc\n");
        Start({"q.txt"}, xvfb_->Name());
        const Window w = Editor("Tslw");
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(Focus(w));
        XDo("type --delay 20 'new '");
        ASSERT_TRUE(WaitFor([&] { return Title(w).find("*") != std::string::npos; })) << Title(w);
        XDo("key alt+x");
        const Window box = Editor("Save Changes?");
        ASSERT_NE(box, 0u) << c.key;
        ASSERT_TRUE(Focus(box));
        XDo("key Escape");
        EXPECT_TRUE(WaitFor([&] { return !Viewable(box); })) << c.key;
        EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "Escape keeps the editor";
        EXPECT_EQ(dir_.ReadFile("work/q.txt"), "abc\n");
        ASSERT_TRUE(Focus(w));
        XDo("key alt+x");
        ASSERT_TRUE(Focus(box)) << c.key;
        XDo(std::string("key ") + c.key);
        EXPECT_EQ(Ended(), 0) << c.key;
        EXPECT_EQ(dir_.ReadFile("work/q.txt"), c.file) << c.key;
    }
}

TEST_F(TslwWindowTest, GotoLineMovesToTheLineAndFindSelectsTheMatch)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += i == 40 ? "here is a needle\n" : "line " + std::to_string(i) + "\n";
    dir_.WriteFile("work/g.txt", text);
    const std::string path = Path("g.txt");
    Start({"g.txt"}, xvfb_->Name());
    const Window w = Editor("Tslw");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(Focus(w));
    XDo("key ctrl+g");
    const Window go = Editor("Goto Line");
    ASSERT_NE(go, 0u);
    ASSERT_TRUE(Focus(go));
    XDo("type --delay 20 '25'");
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  25,1 \"" + path + "\""; })) << Title(w);
    ASSERT_TRUE(Focus(w));
    XDo("key ctrl+f");
    const Window find = Editor("Find");
    ASSERT_NE(find, 0u);
    ASSERT_TRUE(Focus(find));
    XDo("type --delay 20 'needle'");
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == "Tslw  40,11 \"" + path + "\""; })) << Title(w);
    // Escape closes either dialog and moves nothing.
    for (const char* key : {"ctrl+g", "ctrl+f"}) {
        ASSERT_TRUE(Focus(w));
        XDo(std::string("key ") + key);
        const Window dialog = Editor(key == std::string("ctrl+g") ? "Goto Line" : "Find");
        ASSERT_NE(dialog, 0u) << key;
        ASSERT_TRUE(Focus(dialog));
        XDo("type --delay 20 '7'");
        XDo("key Escape");
        EXPECT_TRUE(WaitFor([&] {
            return FindWindow(xvfb_->X(), "Goto Line") == 0 && FindWindow(xvfb_->X(), "Find") == 0;
        })) << key;
        EXPECT_EQ(Title(w), "Tslw  40,11 \"" + path + "\"") << key;
    }
    SendClose(xvfb_->X(), w);
    EXPECT_EQ(Ended(), 0);
}

TEST_F(TslwWindowTest, GettingStartedFromTheHelpMenuKeepsTheProcessUntilItIsClosed)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Closed by Escape, or with everything else by SIGTERM.
    for (const int signal_number : {0, SIGTERM}) {
        Start({}, xvfb_->Name());
        const Window w = Editor("Tslw");
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(Focus(w));
        // F1 opens the first menu; Left goes round to Help, G picks Getting Started.
        XDo("key F1");
        XDo("key Left");
        XDo("key g");
        const Window text = Editor("Getting Started");
        ASSERT_NE(text, 0u);
        // The editor window goes; its text window keeps the process.
        SendClose(xvfb_->X(), w);
        EXPECT_TRUE(WaitFor([&] { return FindWindow(xvfb_->X(), "Tslw") == 0; }));
        EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "ended with the text window open";
        if (signal_number) {
            kill(pid_, signal_number);
        } else {
            ASSERT_TRUE(Focus(text));
            XDo("key Escape");
        }
        EXPECT_EQ(Ended(), 0) << "signal " << signal_number;
    }
}

TEST_F(TslwWindowTest, TitleNamesTheProgramThePositionAndTheDocument)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    dir_.WriteFile("work/b.txt", "b\n");
    const struct {
        std::vector<std::string> args;
        std::string prefix;
        std::string title;
    } cases[] = {
        {{}, "Tslw", "Tslw  1,1 (unnamed)"},
        {{"-dTitle=T", "b.txt"}, "T  ", "T  1,1 \"" + Path("b.txt") + "\""},
    };
    for (const auto& c : cases) {
        Start(c.args, xvfb_->Name());
        const Window w = Editor(c.prefix);
        ASSERT_NE(w, 0u) << c.title;
        EXPECT_TRUE(WaitFor([&] { return Title(w) == c.title; })) << Title(w);
        SendClose(xvfb_->X(), w);
        EXPECT_EQ(Ended(), 0) << c.title;
    }
}

TEST_F(TslwWindowTest, CloseSignalsSalvageTheEditsAndLeaveTheFile)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        dir_.WriteFile("work/s.txt", "keep\n");
        std::error_code ignored;
        fs::remove(Path("s.chk"), ignored);
        Start({"s.txt"}, xvfb_->Name());
        const Window w = Editor("Tslw");
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(Focus(w));
        XDo("type --delay 20 'typed '");
        ASSERT_TRUE(WaitFor([&] { return Title(w).find("*") != std::string::npos; })) << Title(w);
        kill(pid_, signal_number);
        // Every window closes without a question, and the process ends as
        // after the last window was closed.
        EXPECT_EQ(Ended(), 0) << "signal " << signal_number;
        EXPECT_EQ(dir_.ReadFile("work/s.chk"), "typed keep\n") << "signal " << signal_number;
        EXPECT_EQ(dir_.ReadFile("work/s.txt"), "keep\n");
    }
}

TEST_F(TslwWindowTest, ALostDisplaySalvagesTheEdits)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    dir_.WriteFile("work/d.txt", "keep\n");
    Start({"d.txt"}, xvfb_->Name());
    const Window w = Editor("Tslw");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'lost '");
    ASSERT_TRUE(WaitFor([&] { return Title(w).find("*") != std::string::npos; })) << Title(w);
    xvfb_->Disconnect();
    xvfb_->Kill();
    EXPECT_GE(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("work/d.chk"), "lost keep\n");
    EXPECT_EQ(dir_.ReadFile("work/d.txt"), "keep\n");
}

TEST_F(TslwWindowTest, WithADisplayTheHelpIsAWindowUntilItIsClosed)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Start({"-?"}, xvfb_->Name());
    const Window w = Editor("Command Line Help");
    ASSERT_NE(w, 0u);
    SendClose(xvfb_->X(), w);
    EXPECT_EQ(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("out"), "");
}

TEST_F(TslwWindowTest, StartMessagesShowBesideTheEditorUnderTheProgramsPath)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // A user configuration that cannot be used is a message of the start.
    // The default file beside the program then takes the settings tslw
    // writes, so the test runs a copy of its own rather than change the
    // build's file under the other tests.
    fs::create_directories(dir_ / "xdg/tslw.cfg");
    fs::create_directories(dir_ / "bin");
    fs::copy_file(TSL_BUILD_DIR "/programs/tslw", dir_ / "bin/tslw");
    fs::copy_file(TSL_BUILD_DIR "/programs/tslw.cfg", dir_ / "bin/tslw.cfg");
    dir_.WriteFile("work/m.txt", "m\n");
    Start({"m.txt"}, xvfb_->Name(), "work", dir_ / "bin/tslw");
    const Window editor = Editor("Tslw");
    ASSERT_NE(editor, 0u);
    const Window box = Editor(fs::canonical(dir_ / "bin/tslw").string());
    ASSERT_NE(box, 0u);
    // The process lives while either is open.
    ASSERT_TRUE(Focus(editor));
    SendClose(xvfb_->X(), editor);
    ASSERT_TRUE(WaitFor([&] { return FindWindow(xvfb_->X(), "Tslw") == 0; }));
    ASSERT_TRUE(Focus(box));
    SendClose(xvfb_->X(), box);
    EXPECT_EQ(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("out"), "");
}

TEST_F(TslwWindowTest, WithoutADisplayTheMessagesGoToStandardOutput)
{
    const struct {
        std::vector<std::string> args;
        std::string display;
        std::string expected;
        int status;
    } cases[] = {
        {{"a.txt"}, "", "ERROR:  unable to initialize display\n", 1},
        {{"a.txt"}, ":99999", "ERROR:  unable to initialize display\n", 1},
        {{"-?"}, "", "-u  open files in existing window\n", 0},
    };
    for (const auto& c : cases) {
        Start(c.args, c.display);
        EXPECT_EQ(Ended(), c.status) << c.args[0] << " on '" << c.display << "'";
        EXPECT_NE(dir_.ReadFile("out").find(c.expected), std::string::npos) << dir_.ReadFile("out");
    }
}

// A later start from another folder: its names open in the running
// instance, relative to that folder, and the start ends at once.
class TslwInstanceTest : public TslwWindowTest {
protected:
    // Windows come and go between a listing and a look at one of them (a
    // helper's dialog, a box): such a look fails quietly instead of ending
    // the test program.
    TslwInstanceTest() { XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); }

    // Runs a later start from `folder` and gives its exit status; the
    // instance's process stays the fixture's.
    int HandOff(const std::vector<std::string>& args, const std::string& folder = "other")
    {
        const pid_t instance = pid_;
        Start(args, xvfb_->Name(), folder);
        const int status = Ended();
        pid_ = instance;
        return status;
    }
    std::string TitleOf(const std::string& folder, const std::string& name)
    {
        return "Tslw  1,1 \"" + (dir_ / (folder + "/" + name)) + "\"";
    }
    // The window whose title is exactly `title`, once there.
    Window Titled(const std::string& title)
    {
        Window w = 0;
        WaitFor([&] {
            std::string found;
            w = FindWindow(xvfb_->X(), title, &found);
            return w != 0 && found == title;
        });
        return w;
    }
    // Top-level windows titled exactly `title`; with `shown`, only those
    // on screen.
    int CountTitled(const std::string& title, bool shown = false, Window* last = nullptr)
    {
        Display* x = xvfb_->X();
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        int found = 0;
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (WindowName(x, children[i]) != title ||
                (shown && (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable)))
                continue;
            ++found;
            if (last)
                *last = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }
    // Closes every editor window; the instance ends with the last.
    void CloseAll()
    {
        while (Window w = FindWindow(xvfb_->X(), "Tslw  ")) {
            SendClose(xvfb_->X(), w);
            WaitFor([&] { return FindWindow(xvfb_->X(), "Tslw  ") != w; });
        }
    }
};

TEST_F(TslwInstanceTest, ALaterStartHandsItsNamesToTheInstanceRelativeToItsOwnFolder)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fs::create_directories(dir_ / "other");
    dir_.WriteFile("work/a.txt", "a\n");
    dir_.WriteFile("other/b.txt", "b\n");
    dir_.WriteFile("other/c.txt", "c\n");
    dir_.WriteFile("other/my \"odd\" name.txt", "odd\n");
    Start({"a.txt"}, xvfb_->Name());
    const Window first = Titled(TitleOf("work", "a.txt"));
    ASSERT_NE(first, 0u) << dir_.ReadFile("err");

    EXPECT_EQ(HandOff({"b.txt", "new.txt", "my \"odd\" name.txt"}), 0);
    const Window second = Titled(TitleOf("other", "b.txt"));
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The ring of that window holds the other names, exactly.
    ASSERT_TRUE(Focus(second));
    XDo("key shift+F6");
    EXPECT_TRUE(WaitFor([&] { return Title(second) == TitleOf("other", "my \"odd\" name.txt"); })) << Title(second);
    XDo("key shift+F6");
    EXPECT_TRUE(WaitFor([&] { return Title(second) == TitleOf("other", "new.txt"); })) << Title(second);
    XDo("type --delay 20 'n'");
    XDo("key ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return dir_.Exists("other/new.txt"); }));
    EXPECT_EQ(dir_.ReadFile("other/new.txt"), "n");
    EXPECT_FALSE(dir_.Exists("work/new.txt"));

    // -u reuses the first window; with SingleWindow set, -m opens a new one.
    EXPECT_EQ(HandOff({"-u", "c.txt"}), 0);
    EXPECT_TRUE(WaitFor([&] { return Title(first) == TitleOf("other", "c.txt"); })) << Title(first);
    dir_.WriteFile("xdg/tslw.cfg", "SingleWindow=1\r\n");
    EXPECT_EQ(HandOff({"-m", "c.txt"}), 0);
    EXPECT_TRUE(WaitFor([&] { return CountTitled(TitleOf("other", "c.txt")) == 2; }));
    EXPECT_EQ(HandOff({"b.txt"}), 0);
    EXPECT_TRUE(WaitFor([&] { return Title(first) == TitleOf("other", "b.txt"); })) << Title(first);

    CloseAll();
    EXPECT_EQ(Ended(), 0);
    // Each window of the one process kept its own placement.
    const std::string settings = dir_.ReadFile("xdg/tslw.cfg");
    EXPECT_NE(settings.find("[Window.1]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[Window.2]"), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(dir_ / "run/tslw") && !fs::is_empty(dir_ / "run/tslw") &&
                 std::any_of(fs::directory_iterator(dir_ / "run/tslw"), fs::directory_iterator(),
                             [](const fs::directory_entry& e) { return e.is_socket(); }))
        << "the ended instance leaves no socket";
}

TEST_F(TslwInstanceTest, SixtyNamesOpenAtTheFirstStartAndThroughAHandOff)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fs::create_directories(dir_ / "other");
    std::vector<std::string> first_names, later_names;
    for (int i = 0; i < 60; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        first_names.push_back("f" + n + ".txt");
        later_names.push_back("g" + n + ".txt");
        dir_.WriteFile("work/f" + n + ".txt", "f\n");
        dir_.WriteFile("other/g" + n + ".txt", "g\n");
    }
    Start(first_names, xvfb_->Name());
    const struct {
        std::string folder;
        std::string first;
        std::string last;
    } cases[] = {{"work", "f00.txt", "f59.txt"}, {"other", "g00.txt", "g59.txt"}};
    for (const auto& c : cases) {
        if (c.folder == "other") {
            ASSERT_EQ(HandOff(later_names), 0);
        }
        const Window w = Titled(TitleOf(c.folder, c.first));
        ASSERT_NE(w, 0u) << c.first;
        // The ring wraps: before the first name comes the last one.
        ASSERT_TRUE(Focus(w));
        XDo("key shift+F6");
        EXPECT_TRUE(WaitFor([&] { return Title(w) == TitleOf(c.folder, c.last); })) << Title(w);
    }
    CloseAll();
    EXPECT_EQ(Ended(), 0);
}

// The process that owns a window (0 if it does not say).
pid_t WindowPid(Display* x, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Processes whose parent is `parent`.
int ChildrenOf(pid_t parent)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        count += ppid == parent;
    }
    return count;
}

TEST_F(TslwInstanceTest, OpenIsShownByOneHelperProcessAndAKilledHelperLeavesTheEditorUsable)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    dir_.WriteFile("work/a.txt", "a\n");
    dir_.WriteFile("work/pick.txt", "picked\n");
    Start({"a.txt"}, xvfb_->Name());
    const Window w = Titled(TitleOf("work", "a.txt"));
    ASSERT_NE(w, 0u) << dir_.ReadFile("err");
    ASSERT_TRUE(Focus(w));
    XDo("key ctrl+o");
    const Window open = Titled("Open");
    ASSERT_NE(open, 0u);
    const pid_t helper = WindowPid(xvfb_->X(), open);
    EXPECT_NE(helper, pid_);
    EXPECT_NE(helper, 0);
    // The editor still takes keys while the dialog is up; Ctrl+O again
    // brings that dialog forward (when the X server lets it take the focus)
    // and starts no other helper: the one helper ends with the choice below.
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'z'");
    ASSERT_TRUE(WaitFor([&] { return Title(w).find("*") != std::string::npos; })) << Title(w);
    ASSERT_TRUE(Focus(w));
    XDo("key ctrl+o");
    EXPECT_EQ(ChildrenOf(pid_), 1);
    EXPECT_EQ(CountTitled("Open"), 1);
    ASSERT_TRUE(Focus(open));
    XDo("type --delay 20 'pick.txt'");
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return Title(w) == TitleOf("work", "pick.txt"); })) << Title(w);
    EXPECT_TRUE(WaitFor([&] { return ChildrenOf(pid_) == 0; })) << "the helper ends with the choice";

    // A helper killed while its dialog is up: the editor says so and goes on.
    ASSERT_TRUE(Focus(w));
    XDo("key ctrl+o");
    const Window second = Titled("Open");
    ASSERT_NE(second, 0u);
    const pid_t killed = WindowPid(xvfb_->X(), second);
    ASSERT_GT(killed, 0);
    ASSERT_NE(killed, pid_);
    kill(killed, SIGKILL);
    // The message box, captioned with the title.
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return CountTitled("Tslw", true, &box) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return ChildrenOf(pid_) == 0; }));
    ASSERT_TRUE(Focus(box));
    XDo("key Return");
    // Alt+X still works: it asks about the typed change, which is saved.
    ASSERT_TRUE(WaitFor([&] { return CountTitled("Tslw", true) == 0; }));
    ASSERT_TRUE(Focus(w));
    XDo("key alt+x");
    const Window question = Editor("Save Changes?");
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(Focus(question));
    XDo("key Return");
    EXPECT_EQ(Ended(), 0);
    EXPECT_EQ(dir_.ReadFile("work/a.txt"), "za\n");
}

TEST_F(TslwInstanceTest, TheFontIsChosenInAHelperAndItsKeysAreWrittenAgain)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // A width that no font measures: accepting the font writes the keys anew.
    dir_.WriteFile("xdg/tslw.cfg", "FontName=DejaVu Sans Mono\nFontHeight=20\nFontWidth=999\n");
    dir_.WriteFile("work/a.txt", "a\n");
    Start({"a.txt"}, xvfb_->Name());
    const Window w = Titled(TitleOf("work", "a.txt"));
    ASSERT_NE(w, 0u) << dir_.ReadFile("err");
    ASSERT_TRUE(Focus(w));
    XDo("key alt+s");
    XDo("key f");
    const Window font = Titled("Font");
    ASSERT_NE(font, 0u);
    const pid_t helper = WindowPid(xvfb_->X(), font);
    EXPECT_NE(helper, pid_);
    EXPECT_GT(helper, 0);
    EXPECT_EQ(ChildrenOf(pid_), 1);
    ASSERT_TRUE(Focus(font));
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return ChildrenOf(pid_) == 0; })) << "the helper ends with the choice";
    ASSERT_TRUE(WaitFor([&] { return dir_.ReadFile("xdg/tslw.cfg").find("FontWidth=999") == std::string::npos; }))
        << dir_.ReadFile("xdg/tslw.cfg");
    const std::string settings = dir_.ReadFile("xdg/tslw.cfg");
    EXPECT_NE(settings.find("FontName=DejaVu Sans Mono"), std::string::npos) << settings;
    EXPECT_NE(settings.find("FontHeight=20"), std::string::npos) << "the same font keeps its line height: " << settings;
    ASSERT_TRUE(Focus(w));
    XDo("key alt+x");
    EXPECT_EQ(Ended(), 0);
}

TEST_F(TslwInstanceTest, SaveAsComesFromAHelperAndAKilledOneLeavesTheEditorUsable)
{
    if (!NeedX())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Start({}, xvfb_->Name());
    const Window w = Titled("Tslw  1,1 (unnamed)");
    ASSERT_NE(w, 0u) << dir_.ReadFile("err");
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'x'");
    ASSERT_TRUE(WaitFor([&] { return Title(w).compare(0, 9, "Tslw  1,2") == 0; })) << Title(w);
    XDo("key ctrl+s");
    const Window dialog = Titled("Save As");
    ASSERT_NE(dialog, 0u);
    EXPECT_NE(WindowPid(xvfb_->X(), dialog), pid_);
    ASSERT_TRUE(Focus(dialog));
    XDo("type --delay 10 '" + Path("saved.txt") + "'");
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return dir_.ReadFile("work/saved.txt") == "x"; }));
    EXPECT_TRUE(WaitFor([&] { return ChildrenOf(pid_) == 0; }));

    // Killed while an editor thread waits for it, in a second window.
    ASSERT_EQ(HandOff({}, "work"), 0);
    const Window other = Titled("Tslw  1,1 (unnamed)");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(Focus(other));
    XDo("type --delay 20 'y'");
    ASSERT_TRUE(WaitFor([&] { return Title(other).compare(0, 9, "Tslw  1,2") == 0; })) << Title(other);
    XDo("key ctrl+s");
    const Window second = Titled("Save As");
    ASSERT_NE(second, 0u);
    const pid_t helper = WindowPid(xvfb_->X(), second);
    ASSERT_GT(helper, 0);
    ASSERT_NE(helper, pid_);
    kill(helper, SIGKILL);
    // The message, captioned with the title; then the editor goes on.
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return CountTitled("Tslw", true, &box) == 1; }));
    ASSERT_TRUE(Focus(box));
    XDo("key Return");
    ASSERT_TRUE(WaitFor([&] { return CountTitled("Tslw", true) == 0; }));
    ASSERT_TRUE(Focus(w));
    XDo("type --delay 20 'z'");
    XDo("key ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return dir_.ReadFile("work/saved.txt") == "xz"; }));
    ASSERT_TRUE(Focus(other));
    XDo("key ctrl+s");
    const Window again = Titled("Save As");
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(Focus(again));
    XDo("type --delay 10 '" + Path("other.txt") + "'");
    XDo("key Return");
    EXPECT_TRUE(WaitFor([&] { return dir_.ReadFile("work/other.txt") == "y"; }));
    CloseAll();
    EXPECT_EQ(Ended(), 0);
}

}  // namespace
