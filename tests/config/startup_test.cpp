// The start-up routine with a front end that records what it was asked.
#include "config/startup.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/switches.h"
#include "tests/foundation/failing_allocator.h"
#include "tests/support/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace tsl {
namespace {

// Runs Startup with made-up command lines and checks its result, its message buffer and what it
// asked of the front end. The fixture's Run builds argv and the buffer; RecordingFrontEnd hands
// out a RecordingDisplay, and both keep what they were given for the test to compare.
// XDG_CONFIG_HOME points into a temporary directory, so a test sets the per-user configuration by
// writing a file there before Run. The title and the banner outlive a single Run, so a value set
// by one call is still there for the next. The fatal-fault case runs in a child process because it
// ends by exiting.
const SwitchList kSwitches{kEditorSwitches};

// The default file lies beside this program.
std::string DefaultFile()
{
    // Taken from the running binary, not from argv[0], which Run sets to a path elsewhere.
    return std::filesystem::read_symlink("/proc/self/exe").replace_extension(".cfg").string();
}

class RecordingDisplay final : public Object<Display> {
public:
    void OpenFiles(const char* const* names, std::size_t count) override
    {
        // The names are copied into strings, so they can be compared after Startup has returned.
        // The flag tells a call with no names from no call.
        opened = true;
        for (std::size_t i = 0; i < count; ++i)
            files.emplace_back(names[i]);
    }
    bool opened = false;
    std::vector<std::string> files;
};

class RecordingFrontEnd final : public FrontEnd {
public:
    Ref<Display> CreateDisplay(Config* config) override
    {
        ++displays;
        // Cleared first, so a run without a TabSize setting leaves "" and not the value of the run
        // before.
        tab_size.clear();
        char value[16];
        if (config->GetString(nullptr, "TabSize", nullptr, value, sizeof value))
            tab_size = value;
        // Hands out a second reference while the member keeps its own; a null one plays a display
        // that cannot be made.
        return give_display ? Ref<Display>(display) : nullptr;
    }
    bool ShowTextWindow(const char* title, const char* text) override
    {
        shown_title = title;
        shown_text = text;
        // True says that the text was shown, upon which Startup empties the message buffer; false
        // leaves the text there.
        return show_text;
    }

    Ref<RecordingDisplay> display = MakeRef<RecordingDisplay>();
    bool give_display = true;
    bool show_text = false;
    int displays = 0;
    std::string tab_size;
    std::string shown_title, shown_text;
};

class StartupTest : public ::testing::Test {
protected:

    StartResult Run(std::vector<const char*> args, std::size_t size = 1200)
    {
        std::vector<char*> argv{const_cast<char*>("/some/where/tsl")};
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        buffer_.assign(size + 1, '#');  // the byte after the buffer must stay
        // Makes the buffer an empty string, so Messages() gives "" when Startup writes nothing.
        buffer_[0] = '\0';
        StartResult result = Startup(static_cast<int>(argv.size()), argv.data(), &kSwitches, buffer_.data(), size,
                                     &front_end_);
        EXPECT_EQ(buffer_[size], '#');
        return result;
    }
    std::string Messages() const { return buffer_.data(); }
    void WriteUserFile(const std::string& text) const { dir_.WriteFile("config_startup_test.cfg", text); }

    // Must stay declared before xdg_, which is initialized from its path; members are built in
    // order of declaration and destroyed in reverse.
    test::TempDir dir_;
    // The per-user file goes into the temporary directory.
    test::ScopedEnv xdg_{"XDG_CONFIG_HOME", dir_.Path().c_str()};
    RecordingFrontEnd front_end_;
    std::vector<char> buffer_;
};

TEST_F(StartupTest, TitleTakesTheSettingCutTo49Characters)
{
    EXPECT_STREQ(Title(), "Tslw");
    Run({});
    EXPECT_STREQ(Title(), "Tslw");  // no setting: unchanged
    const std::string long_title(60, 'T');
    WriteUserFile("Title=" + long_title + "\r\n");
    Run({});
    EXPECT_EQ(Title(), long_title.substr(0, 49));
    // The user file still holds the long title, so this also shows that the command line wins over
    // it.
    Run({"-dTitle=Short"});
    EXPECT_STREQ(Title(), "Short");
}

TEST_F(StartupTest, HandsTheFileNamesToTheDisplay)
{
    // Without a name the display still gets one, the empty string. After "--" even "-q" is a file
    // name. An empty tab_size means that no setting was found.
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> files;
        const char* tab_size;
    } cases[] = {
        {{}, {""}, ""},
        {{"-v", "-i4"}, {""}, "4"},
        {{"b.txt", "-t", "a.txt"}, {"b.txt", "a.txt"}, ""},
        {{"--", "-q", "x"}, {"-q", "x"}, ""},
    };
    for (const Case& c : cases) {
        // A new display for each case, so that opened and files start out empty.
        front_end_.display = MakeRef<RecordingDisplay>();
        EXPECT_EQ(Run(c.args), StartResult::kDisplay);
        EXPECT_EQ(Messages(), "");
        EXPECT_TRUE(front_end_.display->opened);
        EXPECT_EQ(front_end_.display->files, c.files);
        EXPECT_EQ(front_end_.tab_size, c.tab_size);
        // The routine gave its reference back.
        EXPECT_EQ(front_end_.display->RefCount(), 1u);
    }
    // Nothing in this test writes the user file, so Startup itself has created it.
    EXPECT_TRUE(dir_.Exists("config_startup_test.cfg"));
}

TEST_F(StartupTest, KeepsEveryNameOfALongCommandLine)
{
    // A shell's "*.c" often gives more names than a fixed list holds.
    std::vector<std::string> names;
    // Sixty is more than the 49 names that ProcessArguments keeps at its default capacity.
    for (int i = 0; i < 60; ++i)
        names.push_back("f" + std::to_string(i) + ".c");
    std::vector<const char*> args;
    // The pointers are taken only once names is complete: growing the vector moves its strings and
    // would leave earlier pointers dangling.
    for (const std::string& name : names)
        args.push_back(name.c_str());
    EXPECT_EQ(Run(args), StartResult::kDisplay);
    EXPECT_EQ(front_end_.display->files, names);
}

TEST_F(StartupTest, HelpComesOnlyFromTheCommandLine)
{
    SetBanner("tsl 9.9 - test banner");
    for (const char* args : {"-?", "-h", "-dShowHelp=1"}) {
        front_end_.displays = 0;
        // A file name is given as well, and still no display is created: help ends the start
        // first.
        EXPECT_EQ(Run({args, "file"}), StartResult::kHelp) << args;
        EXPECT_EQ(front_end_.displays, 0) << args;
        // Only the beginning is compared, up to the first switch's line. The "tsl" after "syntax:"
        // is the last part of the argv[0] that Run passes.
        std::string expected = "tsl 9.9 - test banner\n"
                               "default configuration from \"" +
                               DefaultFile() + "\"\nuser configuration from \"" + dir_ / "config_startup_test.cfg" +
                               "\"\nsyntax:  tsl [switches] [<filename> ...]\nvalid switches:\n"
                               "-? or -h  show this help information\n";
        EXPECT_EQ(Messages().substr(0, expected.size()), expected) << args;
        EXPECT_EQ(front_end_.shown_title, "Command Line Help");
        EXPECT_EQ(front_end_.shown_text, Messages());
    }

    // A ShowHelp in a file does nothing.
    WriteUserFile("ShowHelp=1\r\n");
    EXPECT_EQ(Run({}), StartResult::kDisplay);
    EXPECT_EQ(Messages(), "");

    // A front end that showed the text empties the buffer.
    front_end_.show_text = true;
    EXPECT_EQ(Run({"-?"}), StartResult::kHelp);
    EXPECT_EQ(Messages(), "");
    EXPECT_NE(front_end_.shown_text.find("valid switches:\n"), std::string::npos);

    // A small buffer is cut, never overrun.
    front_end_.show_text = false;
    // Ten bytes hold nine characters and the terminating null, and Run checks that the byte behind
    // them is untouched.
    EXPECT_EQ(Run({"-?"}, 10), StartResult::kHelp);
    EXPECT_EQ(Messages(), "tsl 9.9 -");
}

TEST_F(StartupTest, ReportsAMissingDisplay)
{
    front_end_.give_display = false;
    EXPECT_EQ(Run({"a"}), StartResult::kNoDisplay);
    EXPECT_EQ(Messages(), "ERROR:  unable to initialize display\n");
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

TEST_F(StartupTest, SettingsThatGoElsewhereAreReported)
{
    // The folder is never created, so the user file cannot be written there. The start still goes
    // on to the display, and the message names the default file as the place for settings.
    std::string define = "-dConfigFile=" + dir_ / "no/such/folder/my.cfg";
    EXPECT_EQ(Run({define.c_str()}), StartResult::kDisplay);
    EXPECT_EQ(Messages(), "ERROR:  user configuration \"" + dir_ / "no/such/folder/my.cfg" +
                              "\" is in a folder that does not exist; settings are written to \"" + DefaultFile() +
                              "\"\n");
}

TEST_F(StartupTest, ASwitchMissingItsParameterStopsTheStart)
{
    // The switch is last on the line, so nothing can serve as its parameter. The start ends before
    // a display is asked for, although a.txt is a usable name.
    EXPECT_EQ(Run({"a.txt", "-i"}), StartResult::kBadSwitch);
    EXPECT_EQ(Messages(), "ERROR:  switch -i needs a parameter\n");
    EXPECT_EQ(front_end_.displays, 0);
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

[[noreturn]] void StartWithoutMemoryForTheFaultStack()
{
    char messages[200] = "";
    char* argv[] = {const_cast<char*>("tsl"), nullptr};
    StartResult result;
    {
        // The inner block ends the failing allocations before the message is printed and the
        // process exits.
        test::FailNothrowAllocations fail(64 * 1024);
        // The front end is null because the start has to refuse before it needs one.
        result = Startup(1, argv, &kSwitches, messages, sizeof messages, nullptr);
    }
    std::fputs(messages, stderr);
    // The exit code carries the result to the parent: any other result gives 1 and fails the test.
    std::exit(result == StartResult::kNoFaultHandler ? 0 : 1);
}

// Without the fault handler a crash would lose the salvage files: the start
// refuses and says so. Its stack is the first thing the handler needs.
TEST(StartupDeathTest, AFaultHandlerThatCannotBeInstalledStopsTheStart)
{
    // With a null first argument the call only reads the current stack; SS_DISABLE is clear when
    // one is already in place.
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        GTEST_SKIP() << "this process already has an alternate signal stack (a sanitizer's)";
    // This style runs the binary again for the child instead of going on from a fork, so the child
    // starts with fresh state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr; its anchors demand that the message is
    // all that was printed.
    EXPECT_EXIT(StartWithoutMemoryForTheFaultStack(), ::testing::ExitedWithCode(0),
                "^ERROR:  unable to install the fatal-fault handler\n$");
}

}  // namespace
}  // namespace tsl
