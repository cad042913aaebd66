// The editors' command lines end to end: the real programs, copied into a
// temporary directory so that their default files lie there too, run with a
// private HOME and XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <climits>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/help_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tsl and tslw as shell commands and checks exit status, output and the
// configuration files they leave behind. The fixture lays out bin, home, xdg and work in a
// temporary directory; Start copies a program into bin, runs it in work and reads its two output
// streams and its status back from files into a Result. Tests that need another redirection or
// another program path build their own command along the same lines. Cases within one test share
// the directory, so files made by an earlier run are still there for a later one.
struct Result {
    std::string out;
    std::string err;
    int status;
};

// GoogleTest creates a new fixture object for each test, so no configuration file carries over
// from one test to another.
class CliTest : public ::testing::Test {
protected:
    CliTest()
    {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "home/.config");
        fs::create_directories(dir_ / "xdg");
        fs::create_directories(dir_ / "work");
    }

    // Copies the program on first use and returns the copy's path. The default configuration file
    // lies beside the program, so running it from the build directory would put that file there.
    std::string Bin(const std::string& program)
    {
        std::string path = dir_ / ("bin/" + program);
        // copy_file without options reports an error when the target exists, and a test may start
        // the same program several times.
        if (!fs::exists(path))
            fs::copy_file(std::string(TSL_BUILD_DIR "/programs/") + program, path);
        return path;
    }

    // Runs `program` in dir/work with the given arguments.
    Result Start(const std::string& program, const std::vector<std::string>& args)
    {
        // Without a display, as tslw's text goes to standard output only then.
        std::string command = "cd '" + dir_ / "work" + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME='" +
                              dir_ / "home" + "' XDG_CONFIG_HOME='" +
                              dir_ / "xdg" + "' '" + Bin(program) + "'";
        // The single quotes keep the shell from expanding arguments such as "-?". An argument must
        // not contain a single quote itself.
        for (const std::string& a : args)
            command += " '" + a + "'";
        // The closing echo stores the program's status in a file and makes the shell command
        // succeed, so the check below is about the shell and not about the program.
        command += " >'" + dir_ / "out" + "' 2>'" + dir_ / "err" + "'; echo $? >'" + dir_ / "status" + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // stoi stops at the line feed that echo adds, but throws if the status file is empty.
        return {dir_.ReadFile("out"), dir_.ReadFile("err"), std::stoi(dir_.ReadFile("status"))};
    }

    std::string Path(const std::string& relative) const { return dir_ / relative; }

    tsl::test::TempDir dir_;
};

const char* const kTslSwitches = tsl::test::kTslSwitchHelp;
const char* const kTslwSwitches = tsl::test::kTslwSwitchHelp;

TEST_F(CliTest, HelpListsBannerPathsSyntaxAndSwitches)
{
    // Help wins wherever its switch stands, even after a file name, and "-H" works like "-h".
    // Setting ShowHelp through -d has the same effect.
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* banner_end;
        const char* switches;
    } cases[] = {
        {"tsl", {"-?"}, " - programmer's text editor for the terminal\n", kTslSwitches},
        {"tsl", {"-h"}, " - programmer's text editor for the terminal\n", kTslSwitches},
        {"tsl", {"file.txt", "-H", "-v"}, " - programmer's text editor for the terminal\n", kTslSwitches},
        {"tsl", {"-dShowHelp=yes"}, " - programmer's text editor for the terminal\n", kTslSwitches},
        {"tslw", {"-?"}, " - programmer's text editor for the desktop\n", kTslwSwitches},
    };
    for (const Case& c : cases) {
        Result run = Start(c.program, c.args);
        SCOPED_TRACE(run.out);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        std::string name = c.program;
        std::size_t banner = run.out.find('\n') + 1;
        EXPECT_EQ(run.out.substr(0, name.size() + 1), name + " ");
        // The first line must end in banner_end, line feed included. What stands between the name
        // and that ending is left open here; the --version case pins it down.
        EXPECT_EQ(run.out.substr(0, banner).find(c.banner_end), banner - std::string(c.banner_end).size());
        // Compares all the rest of the output, so an extra or missing line fails too.
        EXPECT_EQ(run.out.substr(banner),
                  "default configuration from \"" + Path("bin/" + name + ".cfg") + "\"\n" +
                      "user configuration from \"" + Path("xdg/" + name + ".cfg") + "\"\n" + "syntax:  " + name +
                      " [switches] [<filename> ...]\n" + c.switches);
    }
}

TEST_F(CliTest, ConfigurationSwitchesChooseTheFilesShown)
{
    // A relative -c file is taken from the working directory: "../other.cfg" from work lands in
    // the temporary directory itself. Switches after "-?" still count. With PerUserConfig off the
    // default line goes away, and without -c the file beside the program becomes the user file.
    struct Case {
        std::vector<std::string> args;
        const char* default_line;  // relative to the temp dir, null: no line
        const char* user_line;
    } cases[] = {
        {{"-c", "alt.cfg", "-?"}, "bin/tsl.cfg", "work/alt.cfg"},
        {{"-?", "-c../other.cfg"}, "bin/tsl.cfg", "other.cfg"},
        {{"-dPerUserConfig=0", "-calt.cfg", "-?"}, nullptr, "work/alt.cfg"},
        {{"-?", "-dPerUserConfig=off"}, nullptr, "bin/tsl.cfg"},
    };
    for (const Case& c : cases) {
        Result run = Start("tsl", c.args);
        SCOPED_TRACE(run.out);
        EXPECT_EQ(run.status, 0);
        std::string expected;
        // Without a default line the user line has to follow the banner directly, so a default
        // line printed by mistake breaks the comparison.
        if (c.default_line)
            expected += "default configuration from \"" + Path(c.default_line) + "\"\n";
        expected += "user configuration from \"" + Path(c.user_line) + "\"\n";
        std::size_t start = run.out.find('\n') + 1;
        EXPECT_EQ(run.out.substr(start, expected.size()), expected);
        // The test does not write this file itself: asking for help is enough to have it created.
        EXPECT_TRUE(fs::exists(Path(c.user_line)));
    }
}

TEST_F(CliTest, WithoutTheConsoleFrontEndTheStartFailsHonestly)
{
    const std::string failure = "ERROR:  unable to initialize display\n";
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{}}, {{"a.txt", "-v"}}, {{"-dx=1", "-i", "4"}}};
    // Start sends standard output to a file and removes the display variables. The message is
    // expected on standard output, not on standard error.
    for (const Case& c : cases) {
        Result run = Start("tsl", c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, failure);
    }
    // The per-user file was created; a ShowHelp in it asks for nothing.
    EXPECT_EQ(dir_.ReadFile("xdg/tsl.cfg"), "");
    // On the command line ShowHelp brings up the help; read from the file it must leave the start,
    // and so its failure, as before.
    dir_.WriteFile("xdg/tsl.cfg", "ShowHelp=1\r\n");
    EXPECT_EQ(Start("tsl", {}).out, failure);
}

}  // namespace

namespace {

TEST_F(CliTest, HelpThatCannotBeWrittenFailsTheRun)
{
    // Every write to /dev/full fails for lack of space. Start always redirects to an ordinary
    // file, so the command is put together here.
    std::string command = "cd '" + Path("work") + "' && HOME='" + Path("home") + "' XDG_CONFIG_HOME='" +
                          Path("xdg") + "' '" + Bin("tsl") + "' -? >/dev/full 2>/dev/null; echo $? >'" +
                          Path("status") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(std::stoi(dir_.ReadFile("status")), 0);
}

TEST_F(CliTest, ASwitchMissingItsParameterIsReported)
{
    // Each switch stands last, with no argument left to serve as its parameter. This gives status
    // 1, while a refused switch gives 2.
    for (const char* last : {"-i", "-c", "-d"}) {
        Result run = Start("tsl", {"a.txt", last});
        EXPECT_EQ(run.status, 1) << last;
        EXPECT_EQ(run.out, std::string("ERROR:  switch ") + last + " needs a parameter\n") << last;
    }
}

TEST_F(CliTest, LongSwitchesAndRefusedSwitches)
{
    const std::string syntax = "syntax:  tsl [switches] [<filename> ...]\n";
    // "-d" followed by doc.txt does have a parameter, but one without "=", so it is refused as
    // invalid rather than reported as missing, and the message names the switch alone. --version
    // prints just the banner line, without the configuration paths.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // "" for the help, checked by its syntax line
    } cases[] = {
        {{"--help"}, 0, ""},
        {{"--version"}, 0, "tsl " TSL_VERSION " - programmer's text editor for the terminal\n"},
        {{"-q", "a.txt"}, 2, "ERROR:  invalid switch -q\n" + syntax},
        {{"--bogus"}, 2, "ERROR:  invalid switch --bogus\n" + syntax},
        {{"-d", "doc.txt"}, 2, "ERROR:  invalid switch -d\n" + syntax},
        {{"-dTabSize", "doc.txt"}, 2, "ERROR:  invalid switch -dTabSize\n" + syntax},
        // After "--" a name that looks like a switch is a name.
        {{"--", "--help"}, 1, "ERROR:  unable to initialize display\n"},
    };
    for (const Case& c : cases) {
        Result run = Start("tsl", c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(run.status, c.status);
        if (c.out.empty())
            EXPECT_NE(run.out.find(syntax + "valid switches:\n"), std::string::npos) << run.out;
        else
            EXPECT_EQ(run.out, c.out);
    }
}

// On Linux "..." is a name like any other: it must not climb two levels.
TEST_F(CliTest, ADotsOnlyNameInTheConfigFileIsAFolderName)
{
    // The folder is made first so that the configuration file can be created in it; the path shown
    // must keep the "..." as it was given.
    fs::create_directories(Path("work/..."));
    Result run = Start("tsl", {"-c", ".../my.cfg", "-?"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("user configuration from \"" + Path("work/.../my.cfg") + "\"\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(Path("work/.../my.cfg")));
    EXPECT_FALSE(fs::exists(Path("my.cfg")));
}

// A program path of PATH_MAX - 4 to PATH_MAX - 1 bytes fits, but its
// default file name (with ".cfg" for no extension) does not: the start goes
// on without it.
TEST_F(CliTest, AProgramPathThatLeavesNoRoomForTheDefaultFileStillStarts)
{
    // PATH_MAX - 1 is the longest path that fits with its closing null. PATH_MAX - 4 is the
    // shortest for which ".cfg" is too much: the four characters bring it to PATH_MAX, with no
    // room for the null.
    for (std::size_t length : {std::size_t{PATH_MAX} - 4, std::size_t{PATH_MAX} - 1}) {
        std::string folder = Path("long");
        std::string program;
        // Folders of up to 200 characters until the program name fills the rest.
        while (true) {
            // Room left for the program name after one more slash.
            std::size_t left = length - folder.size() - 1;
            if (left <= 200) {
                program = folder + "/" + std::string(left, 't');
                break;
            }
            // Cuts the last folder short so that 200 characters remain for the name. With 299
            // left, a slash and 98 letters use up 99 and leave 200. The limit of 200 also keeps
            // each part of the path below the usual 255 bytes for a file name.
            folder += "/" + std::string(left - 201 < 200 ? left - 201 : 200, 'd');
        }
        ASSERT_EQ(program.size(), length);
        fs::create_directories(folder);
        fs::copy_file(Bin("tsl"), program, fs::copy_options::overwrite_existing);
        // Runs the long path directly, as Start only knows programs in bin. Both streams go to one
        // file, so error text would be seen as well.
        std::string command = "cd '" + Path("work") + "' && HOME='" + Path("home") + "' XDG_CONFIG_HOME='" +
                              Path("xdg") + "' '" + program + "' -? >'" + Path("out") + "' 2>&1; echo $? >'" +
                              Path("status") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string out = dir_.ReadFile("out");
        EXPECT_EQ(std::stoi(dir_.ReadFile("status")), 0) << length << out;
        EXPECT_EQ(out.find("default configuration from"), std::string::npos) << out;
        // The user file is still named after the program: its 200 letters and ".cfg" make 204
        // characters, which fits in the xdg folder.
        EXPECT_NE(out.find("user configuration from \"" + Path("xdg/" + std::string(program.substr(program.rfind('/') + 1)) + ".cfg") + "\""),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("valid switches:\n"), std::string::npos) << out;
    }
}

}  // namespace
