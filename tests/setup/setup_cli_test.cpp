// setup end to end: the built program copied into a fixture medium, run with
// a private HOME and XDG folders (and a staging root), its files, links,
// launchers, profile block, record and removal checked on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/setup/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using tsl::test::kConfig;
using tsl::test::Result;
using SetupCliTest = tsl::test::SetupFixture;

// One per-user install, then each result read back from disk. The checks mostly compare whole
// files or lines, so a change to a generated file's wording or key order has to be made here too.
TEST_F(SetupCliTest, InstallsFilesLinksLauncherProfileAndRecord)
{
    Result r = Setup();
    ASSERT_EQ(r.status, 0) << r.out;
    // The complete output is compared, so a single extra message fails the test. The search path
    // line belongs here because this install edits the profile; the staging root test expects only
    // the first line.
    EXPECT_EQ(r.out, "Install complete.\nPath links won't be accessible until nextlogon.\nThe search path was added to " +
                         dir_ / "home/.profile" + ".\n");
    EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/doc/guide.txt"), "read me\n");
    // The program must be executable by owner, group and others, while for the uninstaller only
    // the owner's bit is checked.
    EXPECT_EQ(Mode(Installed("hello")) & 0111, 0111);
    EXPECT_EQ(Mode(Installed("uninstal")) & 0100, 0100);

    std::string uninstaller = Installed("uninstal");
    std::string entry = dir_.ReadFile("home/data/applications/Hello_Tools/Hello_World.desktop");
    // %F stands outside the quotes because the desktop entry standard does not allow field codes
    // inside a quoted argument. The last key ties the entry to the uninstaller of the installation
    // it belongs to.
    EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=Hello World\nExec=\"" + Installed("hello") +
                         "\" %F\nTerminal=true\nMimeType=text/plain;\nX-Setup-Installation=" + uninstaller + "\n");
    std::string desktop = dir_.ReadFile("home/Desktop/Hello.desktop");
    EXPECT_NE(desktop.find("Terminal=false\n"), std::string::npos);
    EXPECT_EQ(Mode(dir_ / "home/Desktop/Hello.desktop") & 0100, 0100);  // launchable from the desktop
    // Unlike the copy on the desktop, the menu entry is plain data and must carry no execute bit
    // at all.
    EXPECT_EQ(Mode(dir_ / "home/data/applications/Hello_Tools/Hello_World.desktop") & 0111, 0);
    std::string merge = dir_.ReadFile("home/config/menus/applications-merged/Hello_Tools.menu");
    // A menu file names an entry by its ID, in which the folder separator becomes a hyphen:
    // applications/Hello_Tools/Hello_World.desktop is Hello_Tools-Hello_World.desktop.
    EXPECT_NE(merge.find("<Filename>Hello_Tools-Hello_World.desktop</Filename>"), std::string::npos);
    EXPECT_NE(merge.find("<Filename>Hello_Tools-Uninstall.desktop</Filename>"), std::string::npos);
    EXPECT_NE(dir_.ReadFile("home/data/desktop-directories/Hello_Tools.directory").find("Name=Hello Tools\n"),
              std::string::npos);
    // The validator is optional: command -v fails where it is not installed, and the check is then
    // skipped rather than failed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        // The / operator binds tighter than +, so each dir_ / "..." forms a full path before the
        // quotes are joined around it.
        std::string validate = "desktop-file-validate '" + dir_ / "home/data/applications/Hello_Tools/Hello_World.desktop" +
                               "' '" + dir_ / "home/Desktop/Hello.desktop" + "' '" +
                               dir_ / "home/data/desktop-directories/Hello_Tools.directory" + "'";
        EXPECT_EQ(std::system(validate.c_str()), 0);
    }

    // The launcher runs from a login shell, which reads the profile block.
    EXPECT_EQ(dir_.ReadFile("home/.local/bin/hello"),
              "#!/bin/sh\n# setup-installation: " + uninstaller + "\nexec '" + Installed("hello") + "' \"$@\"\n");
    // -l makes it a login shell and the inner quotes keep "hello there" one command string. The
    // bare name has to be found through PATH, which tests the launcher and the profile block
    // together.
    Result launched = Run("/bin/sh", "-lc 'hello there'");
    EXPECT_EQ(launched.out, "hello there\n");

    std::string record_dir = dir_ / "home/data/setup/uninstall";
    // A default-constructed directory_iterator is the end marker, so this pair copies every entry
    // of the folder. The size is asserted before records[0] is used.
    std::vector<fs::path> records{fs::directory_iterator(record_dir), fs::directory_iterator()};
    ASSERT_EQ(records.size(), 1u);
    // ReadFile takes a path relative to the fixture folder, so the folder's own path and the slash
    // after it (the + 1) are cut off.
    std::string record = dir_.ReadFile(records[0].string().substr(dir_.Path().size() + 1));
    // The leading newline pins the key to the start of a line, so a longer key that ends in the
    // same word cannot match.
    EXPECT_NE(record.find("\nUninstaller=" + uninstaller + "\n"), std::string::npos);
    EXPECT_NE(record.find("DisplayName=Hello Tools\n"), std::string::npos);

    std::string config = dir_.ReadFile("home/.local/opt/hello/uninstal.cfg");
    // Several strings span a section header and its first entries, so order counts as well:
    // Uninstall.desktop has to come directly after [MenuLinks], ahead of Hello_World.desktop. Text
    // after "hello=" and "doc/guide.txt=" is left open.
    for (const char* listed : {"[MenuLinks]\nUninstall.desktop\nHello_World.desktop\n", "[ProgramFiles]\nhello=", "\ndoc/guide.txt=",
                               "[DesktopLinks]\nHello.desktop\n", "[CmdLinks]\nhello\n", "Uninstall=1\n"})
        EXPECT_NE(config.find(listed), std::string::npos) << listed << " in\n" << config;
}

// Installs twice over the same folder, adds files of the user's own beside the installed ones,
// then removes. The second run must update in place, and removal must tell the two kinds of file
// apart.
TEST_F(SetupCliTest, ReinstallKeepsOneProfileBlockAndRemovalLeavesOnlyTheUsersFiles)
{
    ASSERT_EQ(Setup().status, 0);
    // Changing the source between the runs shows that the second run really replaces files
    // installed by the first.
    dir_.WriteFile("medium/guide.txt", "read me, second edition\n");
    Result again = Setup();
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/doc/guide.txt"), "read me, second edition\n");
    std::string profile = dir_.ReadFile("home/.profile");
    // The first and the last occurrence must be at the same offset; a second block appended by the
    // reinstall would move the last one further down.
    EXPECT_EQ(profile.find("# >>> setup: search path"), profile.rfind("# >>> setup: search path")) << profile;

    // One foreign file goes into each of three folders that setup also uses, so none of them is
    // empty when its installed files are gone.
    dir_.WriteFile("home/.local/opt/hello/notes.txt", "mine\n");
    dir_.WriteFile("home/.local/bin/mytool", "mine\n");
    dir_.WriteFile("home/data/applications/Hello_Tools/mine.desktop", "mine\n");
    Result removed = Uninstall();
    ASSERT_EQ(removed.status, 0) << removed.out;
    // Only the program folder is reported. The launcher and menu folders keep a user file too, but
    // the exact comparison allows no line for them.
    EXPECT_EQ(removed.out, "Uninstall complete.\nLeft in place:\n" + dir_ / "home/.local/opt/hello" +
                               " (holds files that setup did not install; kept with them)\n");
    // Paths are stored relative to home: the prefix length includes the trailing slash, so
    // ".../home/.local/bin/mytool" becomes ".local/bin/mytool". Folders are skipped, and the set
    // makes the order of the walk irrelevant.
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "home"))
        if (entry.is_regular_file())
            left.insert(entry.path().string().substr((dir_ / "home/").size()));
    // update-desktop-database's cache of the whole folder, where it is installed.
    left.erase("data/applications/mimeinfo.cache");
    // Equality works both ways: no user file may be lost and no installed file may stay, including
    // anything under home/state. The .profile file itself outlives removal.
    EXPECT_EQ(left, (std::set<std::string>{".local/opt/hello/notes.txt", ".local/bin/mytool",
                                           "data/applications/Hello_Tools/mine.desktop", ".profile"}));
    EXPECT_FALSE(fs::exists(dir_ / "home/data/setup"));
}

// A launcher name already taken by a file that setup did not write. The run ends with status 1 and
// names the path, yet leaves an installation that the uninstaller can still remove.
TEST_F(SetupCliTest, ForeignFileAtALauncherNameIsKeptAndReported)
{
    dir_.WriteFile("home/.local/bin/hello", "someone else's\n");
    Result r = Setup();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(dir_ / "home/.local/bin/hello"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Install complete."), std::string::npos);
    EXPECT_EQ(dir_.ReadFile("home/.local/bin/hello"), "someone else's\n");
    // What was installed stays removable, and removal keeps the foreign file.
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(dir_.ReadFile("home/.local/bin/hello"), "someone else's\n");
    EXPECT_FALSE(fs::exists(Installed("hello")));
}

// Runs setup once per broken configuration and requires the same outcome each time: status 1, the
// configuration error as the first output, and an unchanged home.
TEST_F(SetupCliTest, BadConfigurationsTouchNothing)
{
    fs::create_directories(dir_ / "outside");
    dir_.WriteFile("outside/secret", "x\n");
    // The link lies inside the medium but resolves to a file outside it, so comparing the text of
    // the path is not enough to catch this case.
    fs::create_symlink(dir_ / "outside/secret", dir_ / "medium/link");
    struct Case {
        const char* what;
        std::string config;
    };
    // The head is valid by itself and opens no section, so a case can still add a top-level key
    // such as MenuFolder before its first section.
    std::string head = "SetupConfigVersion=3\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=bad\n";
    // Each entry carries one flaw. The large version is 2^32 + 3: cut to 32 bits, 4294967299 would
    // become 3 and pass as the accepted version. The staging suffix .setup~new is the one setup
    // gives files while copying. In "hel\001lo" the octal escape ends after three digits, so the
    // name holds a single control byte.
    const Case cases[] = {
        {"absolute destination", head + "[ProgramFiles]\n/tmp/evil=hello\n"},
        {"destination above the folder", head + "[ProgramFiles]\n../evil=hello\n"},
        {"dots part", head + "[ProgramFiles]\na/.../b=hello\n"},
        {"source above the medium", head + "[ProgramFiles]\nx=../outside/secret\n"},
        {"source through a link", head + "[ProgramFiles]\nx=link\n"},
        {"missing source", head + "[ProgramFiles]\nx=nothing\n"},
        {"staging suffix", head + "[ProgramFiles]\nhello.setup~new=hello\n"},
        {"link name with a folder", head + "[ProgramFiles]\nhello=\n[CmdLinks]\nsub/hello=hello\n"},
        {"link target above", head + "[ProgramFiles]\nhello=\n[MenuLinks]\nx=../../bin/sh\n"},
        {"control byte", head + "[ProgramFiles]\nhel\001lo=hello\n"},
        {"wrong version", "SetupConfigVersion=2\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=bad\n"},
        {"version past 32 bits", "SetupConfigVersion=4294967299\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=bad\n"},
        {"setup's own configuration", head + "[ProgramFiles]\nuninstal.cfg=hello\n"},
        {"setup's own uninstaller", head + "[ProgramFiles]\nuninstal=hello\n"},
        {"menu folder of dots", head + "MenuFolder=..\n[ProgramFiles]\nhello=\n"},
        {"menu folder of one dot", head + "MenuFolder=.\n[ProgramFiles]\nhello=\n"},
        {"no description", "SetupConfigVersion=3\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=bad\n"},
        {"no mode", "SetupConfigVersion=3\nDescription=Bad\nLicenseFile=LICENSE\nTargetFolder=bad\n"},
    };
    std::set<std::string> before = Snapshot("home");
    std::set<std::string> medium = Snapshot("medium");
    for (const Case& c : cases) {
        dir_.WriteFile("medium/setup.cfg", c.config);
        Result r = Setup();
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.out;
        // rfind with position 0 can only match at the start, which makes it a prefix test: nothing
        // may be printed before this line.
        EXPECT_EQ(r.out.rfind("Error in setup config file.\n", 0), 0u) << c.what << ": " << r.out;
        std::set<std::string> after = Snapshot("home");
        // A refused run may still leave its state folders and lock file, so these are taken out
        // before comparing. Erasing a key that is not in the set does nothing, so the check also
        // holds if they were not made.
        after.erase(dir_ / "home/state");
        after.erase(dir_ / "home/state/setup");
        after.erase(dir_ / "home/state/setup/lock=");
        EXPECT_EQ(after, before) << c.what;
    }
    dir_.WriteFile("medium/setup.cfg", kConfig);
    EXPECT_EQ(Snapshot("outside").size(), 1u);
}

// Covers a file named with -c that does not exist, then a medium without its default file. In the
// first case medium/setup.cfg is still present and must not be used instead.
TEST_F(SetupCliTest, ConfigurationThatCannotBeOpenedIsNeverReplacedByAnother)
{
    Result named = Setup("-c '" + dir_ / "medium/none.cfg" + "'");
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, "Unable to locate setup config file.\n");
    fs::remove(dir_ / "medium/setup.cfg");
    Result missing = Setup();
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "Unable to locate setup config file.\n");
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/opt"));
}

// The target folder already holds a file under a name the configuration installs, but no setup put
// it there. The whole install is refused, unlike a taken launcher name, which is met later.
TEST_F(SetupCliTest, FolderWithFilesOfAnotherInstallIsRefusedBeforeAnythingIsCopied)
{
    dir_.WriteFile("home/.local/opt/hello/hello", "not ours\n");
    Result r = Setup();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Error initializing install folder.\n", 0), 0u) << r.out;
    EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/hello"), "not ours\n");
    // Neither the uninstaller nor the launcher folder exists, so the refusal came before those
    // steps.
    EXPECT_FALSE(fs::exists(Installed("uninstal")));
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/bin"));
}

// A removal list placed on the medium names the medium's own files, including the setup program.
// Obeying it would delete them, so setup must fail and leave the medium as it was.
TEST_F(SetupCliTest, MediumConfigurationCannotRemoveAnything)
{
    dir_.WriteFile("medium/setup.cfg", "SetupConfigVersion=3\nDescription=Evil\nUninstall=1\n"
                                       "[ProgramFiles]\nhello\nsetup\nsetup.cfg\n");
    // Taken after the configuration is written, so that file is part of the comparison.
    std::set<std::string> medium = Snapshot("medium");
    Result r = Setup();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(Snapshot("medium"), medium);
}

TEST_F(SetupCliTest, DryRunPrintsThePlanAndChangesNothing)
{
    std::set<std::string> before = Snapshot("home");
    // -n needs neither -y nor an answer on standard input: the run ends with status 0 after
    // printing the plan.
    Result r = Run(dir_ / "medium/setup", "-n -dCurrentUserOnly=1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("install " + Installed("doc/guide.txt") + " <- " + dir_ / "medium/guide.txt"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("write " + dir_ / "home/.local/bin/hello"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("append to " + dir_ / "home/.profile"), std::string::npos) << r.out;
    // Nothing is erased from the snapshot here: a dry run may not even create the state folder or
    // the lock file.
    EXPECT_EQ(Snapshot("home"), before);
}

// With -r the machine-wide folders (/opt, /usr/local, /etc/xdg) are built below the given root,
// while the paths written inside the files leave that root out. The finished tree thus works once
// its contents are placed at /.
TEST_F(SetupCliTest, StagingRootGetsTheMachineLayoutWithUnprefixedPathsInside)
{
    std::string root = dir_ / "root";
    Result r = Run(dir_ / "medium/setup", "-y -r '" + root + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Install complete.\n");
    // Exact modes are required in the staged tree: 0755 for programs and folders, 0644 for data.
    EXPECT_EQ(Mode(root + "/opt/hello/hello"), 0755);
    EXPECT_EQ(Mode(root + "/opt/hello/doc/guide.txt"), 0644);
    EXPECT_EQ(Mode(root + "/opt/hello/doc"), 0755);
    EXPECT_EQ(dir_.ReadFile("root/usr/local/bin/hello"),
              "#!/bin/sh\n# setup-installation: /opt/hello/uninstal\nexec '/opt/hello/hello' \"$@\"\n");
    EXPECT_NE(dir_.ReadFile("root/usr/local/share/applications/Hello_Tools/Hello_World.desktop")
                  .find("Exec=\"/opt/hello/hello\" %F\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(root + "/etc/xdg/menus/applications-merged/Hello_Tools.menu"));
    EXPECT_FALSE(fs::exists(dir_ / "home/.profile"));
    // The private HOME is neither written to nor mirrored below the root.
    EXPECT_FALSE(fs::exists(root + "/home"));

    // The staged uninstaller gets the same root again, since the paths stored in the tree do not
    // contain it.
    Result removed = Run(root + "/opt/hello/uninstal", "-y -r '" + root + "'");
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_FALSE(fs::exists(root + "/opt/hello"));
    EXPECT_FALSE(fs::exists(root + "/usr/local/bin/hello"));
    // The folders setup made in the tree go with their last entries.
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(SetupCliTest, SecondSetupAtOnceIsRefused)
{
    // The lock of a user's setup is on their HOME folder.
    int fd = ::open((dir_ / "home").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so setup, opening the folder for itself,
    // conflicts with the one held here.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Setup has to give up rather than wait: the lock is released only after this call returns, so
    // waiting would hang the test.
    Result r = Setup();
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(Installed("hello")));
    EXPECT_FALSE(fs::exists(dir_ / "home/.local"));
    ::close(fd);
    // The same command succeeds once the descriptor is closed, which shows that the lock was the
    // only obstacle.
    EXPECT_EQ(Setup().status, 0);
}

// Kills setup with a signal it cannot handle while it copies, then requires the ordinary
// uninstaller to clear what was left behind.
TEST_F(SetupCliTest, KilledInstallIsRemovable)
{
    // 8 << 20 is 8 MiB; 24 such files make 192 MiB, enough copying for the kill to land between
    // the first file and the last.
    std::string big(8 << 20, 'x');
    std::string config = kConfig;
    for (int i = 0; i < 24; ++i) {
        std::string name = "big" + std::to_string(i);
        dir_.WriteFile("medium/" + name, big);
        config += name + "=\n";
    }
    // The extra names belong to [Terminal]'s neighbour: put them into
    // ProgramFiles by starting that section again.
    config = std::string(kConfig) + "[ProgramFiles]\n" + config.substr(std::string(kConfig).size());
    dir_.WriteFile("medium/setup.cfg", config);
    std::string command = Env() + "'" + dir_ / "medium/setup" + "' -y -dCurrentUserOnly=1 >/dev/null 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The exec in the command makes the shell hand over its own process, so the signal sent to
        // pid does not just hit a waiting shell while setup runs on. The cast gives the variable
        // argument list a terminator of pointer type.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output that the
        // child inherited from the test process.
        _exit(127);
    }
    // Killed once the install has started listing its files.
    for (int i = 0; i < 20000 && !fs::exists(Installed("big0")) && !fs::exists(Installed("big0.setup~new")); ++i)
        usleep(200);
    // The wait ends when big0 or its staged form big0.setup~new appears, or after 20000 pauses of
    // 200 microseconds, about 4 seconds.
    kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child, so the process is certainly gone before its files are examined and the
    // uninstaller starts.
    waitpid(pid, &status, 0);
    // The uninstaller must be on disk well before the last program file, or an interrupted install
    // would have nothing to remove it with.
    ASSERT_TRUE(fs::exists(Installed("uninstal")));
    EXPECT_FALSE(fs::exists(Installed("big23")));  // the kill came midway
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    // The folder can only disappear if a half-copied file is removed along with the finished ones.
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/opt/hello"));
    EXPECT_FALSE(fs::exists(dir_ / "home/data/setup"));
}

// Status 2 covers wrong usage and a cancelled run; failed installs in the other tests give 1.
TEST_F(SetupCliTest, SwitchesAndExitCodes)
{
    Result help = Run(dir_ / "medium/setup", "-?");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-r<folder>"), std::string::npos);
    EXPECT_EQ(Run(dir_ / "medium/setup", "-x").status, 2);
    EXPECT_EQ(Run(dir_ / "medium/setup", "somefile").status, 2);
    // Without -y and with no answer on standard input, nothing is installed.
    Result cancelled = Run(dir_ / "medium/setup", "-dCurrentUserOnly=1");
    EXPECT_EQ(cancelled.status, 2);
    // The licence is printed even though no answer follows.
    EXPECT_NE(cancelled.out.find("the licence"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/opt"));
}

// Uses the distribution folder of the build instead of the fixture's medium, so that folder must
// be built first. The install still goes into the private home.
TEST_F(SetupCliTest, OwnMediumGivesTslOnTheSearchPath)
{
    Result r = Run(TSL_BUILD_DIR "/dist/setup", "-y -dCurrentUserOnly=1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The shell treats -? as a file pattern; with no matching name in the current folder it is
    // passed on unchanged.
    Result help = Run("/bin/sh", "-lc 'tsl -?'");
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_NE(help.out.find("syntax:  tsl"), std::string::npos) << help.out;
    // tslw comes with its default file, a launcher and a menu entry that
    // opens text files in a window of its own.
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/opt/tsl/tslw.cfg"));
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/bin/tslw"));
    const std::string entry = dir_.ReadFile("home/data/applications/tsl/tslw.desktop");
    // The literals are wrapped in std::string because all elements of the braced list must have
    // one type, and the first is already a string.
    for (const std::string& line : {"Exec=\"" + dir_ / "home/.local/opt/tsl/tslw" + "\" %F", std::string("Terminal=false"),
                                   std::string("MimeType=text/plain;"), std::string("Categories=Utility;TextEditor;")})
        EXPECT_NE(entry.find(line + "\n"), std::string::npos) << line << " in\n" << entry;
    Result removed = Run(dir_ / "home/.local/opt/tsl/uninstal", "-y");
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/bin/tsl"));
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/bin/tslw"));
    EXPECT_FALSE(fs::exists(dir_ / "home/data/applications/tsl/tslw.desktop"));
}

}  // namespace

namespace {

// A pending list holds operations left for later, here a D, a tab and the path to delete. It is
// carried out once by -p and once by a normal install, and the file is gone after -p.
TEST_F(SetupCliTest, PendingOperationsAreCarriedOutByDashPAndByTheNextRun)
{
    dir_.WriteFile("home/leftover", "old\n");
    // The mode is set explicitly afterwards, so the result does not depend on the umask of whoever
    // runs the tests.
    dir_.WriteFile("home/state/setup/pending", "D\t" + dir_ / "home/leftover" + "\n");
    ::chmod((dir_ / "home/state/setup/pending").c_str(), 0600);
    Result r = Run(dir_ / "medium/setup", "-p");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "home/leftover"));
    EXPECT_FALSE(fs::exists(dir_ / "home/state/setup/pending"));

    dir_.WriteFile("home/leftover", "old\n");
    dir_.WriteFile("home/state/setup/pending", "D\t" + dir_ / "home/leftover" + "\n");
    ::chmod((dir_ / "home/state/setup/pending").c_str(), 0600);
    EXPECT_EQ(Setup().status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "home/leftover"));
    // A list others may write is not trusted to name files to delete.
    dir_.WriteFile("home/keep", "mine\n");
    // The line has the same form as those obeyed above; only the file mode differs, so the mode
    // alone must cause the refusal.
    dir_.WriteFile("home/state/setup/pending", "D\t" + dir_ / "home/keep" + "\n");
    ::chmod((dir_ / "home/state/setup/pending").c_str(), 0666);
    EXPECT_EQ(Run(dir_ / "medium/setup", "-p").status, 1);
    EXPECT_TRUE(fs::exists(dir_ / "home/keep"));
}

}  // namespace

namespace {

TEST_F(SetupCliTest, TextModeAsksForTheFolderAndTheChoices)
{
    // Root may choose the scope: the question comes first, answered with
    // its default (the current user, as the definition says).
    std::string answers = ::geteuid() == 0 ? "\n" : "";
    // The first folder is refused and asked for again; "other" is taken relative to the default
    // parent, and the empty line accepts it when offered as the new default. Of the remaining
    // answers, the checks below show the menu entry and desktop link declined and the launcher
    // accepted.
    answers += "/a/../b\nother\n\nn\nn\ny\ny\n";
    Result r = Run(dir_ / "medium/setup", "-dCurrentUserOnly=1", answers);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the licence"), std::string::npos);
    EXPECT_NE(r.out.find("Specified destination folder is not valid.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Destination folder [" + dir_ / "home/.local/opt/other" + "]"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/opt/other/hello"));
    EXPECT_FALSE(fs::exists(dir_ / "home/data/applications/Hello_Tools/Hello_World.desktop"));
    // The Uninstall entry is created even though the program's own menu entry was declined.
    EXPECT_TRUE(fs::exists(dir_ / "home/data/applications/Hello_Tools/Uninstall.desktop"));
    EXPECT_FALSE(fs::exists(dir_ / "home/Desktop/Hello.desktop"));
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/bin/hello"));

    // The uninstaller asks too; "n" keeps everything.
    Result kept = Run(dir_ / "home/.local/opt/other/uninstal", "", "n\n");
    // Declining gives 2, the same status as a cancelled setup.
    EXPECT_EQ(kept.status, 2);
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/opt/other/hello"));
    Result removed = Run(dir_ / "home/.local/opt/other/uninstal", "", "y\n");
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/opt/other"));
}

TEST_F(SetupCliTest, LicenceBytesNeverReachTheTerminalAsControlSequences)
{
    // ESC ]0; up to BEL is the terminal sequence that sets the window title. The space after \x07
    // matters: a hex escape takes every hex digit that follows, so an "e" directly behind it would
    // be absorbed.
    dir_.WriteFile("medium/LICENSE", "terms\x1b]0;evil\x07 end\n");
    Result r = Run(dir_ / "medium/setup", "-dCurrentUserOnly=1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // Each control byte is replaced by one question mark and the printable text around it is kept,
    // so the licence stays readable.
    EXPECT_NE(r.out.find("terms?]0;evil? end"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST_F(SetupCliTest, RootDoesNotInstallForTheUserIntoAnotherUsersHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // Gives home to a user ID other than the one running setup; only root can do this, hence the
    // skip above.
    ASSERT_EQ(::chown((dir_ / "home").c_str(), 12345, 12345), 0);
    Result r = Setup();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("another user's home"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "home/.local/opt"));
    // The EXPECT checks above do not end the test when they fail, so ownership is normally
    // restored even then.
    ASSERT_EQ(::chown((dir_ / "home").c_str(), 0, 0), 0);
}

}  // namespace

namespace {

// The removal counterpart of the install dry run: it starts from a complete install, and no
// confirmation is needed with -n.
TEST_F(SetupCliTest, DryRunOfRemovalPrintsWhatGoesAndRemovesNothing)
{
    ASSERT_EQ(Setup().status, 0);
    std::set<std::string> before = Snapshot("home");
    Result r = Run(Installed("uninstal"), "-n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The list covers program files, both kinds of link and the uninstaller itself. The newline
    // added in the search ties each match to the end of its line, so a longer path cannot stand in
    // for a shorter one.
    for (const std::string& gone : {Installed("hello"), Installed("doc/guide.txt"), dir_ / "home/.local/bin/hello",
                                    dir_ / "home/Desktop/Hello.desktop", Installed("uninstal")})
        EXPECT_NE(r.out.find("remove " + gone + "\n"), std::string::npos) << gone << " in\n" << r.out;
    EXPECT_EQ(Snapshot("home"), before);
}

}  // namespace
