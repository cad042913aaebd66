// setup end to end against what a hostile or careless user does around it:
// links in the install folder, a tampered uninstall configuration, a medium
// whose files change while the questions are open, full disks and kills.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/setup/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using tsl::test::Result;

// A fresh ordinary user for the length of a test (root only).
class OrdinaryUser {
public:
    // The process id in the name keeps test processes that run at the same time from using one
    // account. If useradd fails, uid_ and gid_ stay 0 and Made() reports it, so a test must check
    // Made() before it uses the ids.
    OrdinaryUser() : name_("tslsetup" + std::to_string(::getpid()))
    {
        // -M makes no home folder and -N no group named after the user, so the account itself is
        // all that has to be removed later.
        std::string add = "useradd -M -N -s /bin/sh '" + name_ + "' 2>/dev/null";
        made_ = std::system(add.c_str()) == 0;
        // The lookup runs only after a successful useradd. If it finds no entry, uid_ keeps its 0
        // although the account exists; the destructor still deletes it, because that depends on
        // made_ alone.
        if (struct passwd* pw = made_ ? ::getpwnam(name_.c_str()) : nullptr) {
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        }
    }
    ~OrdinaryUser()
    {
        // Deleting only what this object created keeps an account that already had the name, the
        // case in which useradd fails.
        if (made_)
            (void)std::system(("userdel '" + name_ + "' 2>/dev/null").c_str());
    }
    // A uid of 0 counts as not made, since the prefix from As() would then run the command as root
    // and prove nothing about an ordinary user.
    bool Made() const { return made_ && uid_ != 0; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    // A shell command prefix that runs as this user.
    std::string As() const
    {
        // Changing the uid and gid alone would leave root's supplementary groups in force, so they
        // are cleared too. The ids are passed as numbers, and the trailing space lets a caller
        // append the program directly.
        return "setpriv --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(gid_) + " --clear-groups ";
    }

private:
    std::string name_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Googletest builds a new fixture object for each test, not for each case inside one. Tests that
// loop over cases therefore empty and remake "home" themselves, so that no case starts from what
// the one before left.
class SetupProgramTest : public tsl::test::SetupFixture {
protected:
    // Waits (generously) until `done` holds.
    template <class Done>
    static bool WaitFor(Done done)
    {
        // 3000 rounds with a pause of 10 ms give at least 30 seconds before giving up; a condition
        // that holds at once costs no pause.
        for (int i = 0; i < 3000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more look after the last pause, so a condition that came true during it still
        // counts.
        return done();
    }

    // Runs `program` under strace, killed at the n-th call of a system call
    // of `calls` ("all", or names) that touches `path` (counted per call).
    Result RunKilled(const std::string& program, const std::string& args, const std::string& path, int n,
                     const std::string& calls = "all")
    {
        // -f follows child processes too, and strace's own log goes to /dev/null so that the
        // result holds the program's output. With n = 2 and calls = "fsync" the option reads
        // inject=fsync:signal=SIGKILL:when=2, limited by -P to calls on `path`.
        return Run("/usr/bin/strace", "-o /dev/null -f -P '" + path + "' -e inject=" + calls +
                                          ":signal=SIGKILL:when=" + std::to_string(n) + " '" + program + "' " + args);
    }

    // The home as `before`, apart from the search-path block's login file.
    void ExpectHomeAsBefore(const std::set<std::string>& before, const std::string& what)
    {
        // A snapshot entry for a file is its path, "=", and its content. The login file's entry is
        // rebuilt in that form to take it out, so `before` must come from a home without a
        // .profile or the sets differ.
        std::set<std::string> after = Snapshot("home");
        if (fs::exists(dir_ / "home/.profile"))
            after.erase(dir_ / "home/.profile=" + dir_.ReadFile("home/.profile"));
        EXPECT_EQ(after, before) << what;
    }

    // Puts `line` at the start of the section `section` of the installed
    // uninstall configuration.
    void AddToRecord(const std::string& section, const std::string& line)
    {
        std::string config = dir_.ReadFile("home/.local/opt/hello/uninstal.cfg");
        std::size_t at = config.find("[" + section + "]\n");
        // ASSERT_NE leaves only this helper, not the calling test; the configuration then stays
        // unedited and the caller goes on.
        ASSERT_NE(at, std::string::npos) << config;
        // The 3 covers "[", "]" and the newline around the name: for ProgramFiles the line goes in
        // 12 + 3 = 15 characters after the start of the header.
        config.insert(at + section.size() + 3, line + "\n");
        dir_.WriteFile("home/.local/opt/hello/uninstal.cfg", config);
    }
};

TEST_F(SetupProgramTest, RemovalNeverFollowsALinkOutOfTheInstallFolder)
{
    ASSERT_EQ(Setup().status, 0);
    // The user moves the installed doc/ into their own folder and links it
    // back, with notes of their own beside the installed file.
    fs::rename(Installed("doc"), dir_ / "home/mydocs");
    // The installed path doc/guide.txt still resolves, but now to a file in the user's folder. A
    // removal that trusted the path alone would delete it there.
    fs::create_directory_symlink(dir_ / "home/mydocs", Installed("doc"));
    dir_.WriteFile("home/mydocs/notes.md", "my notes\n");
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    // rfind with position 0 can match only at the very start, so this is a "begins with" check:
    // success is reported first, and what was kept comes after it.
    EXPECT_EQ(removed.out.rfind("Uninstall complete.\n", 0), 0u) << removed.out;
    EXPECT_NE(removed.out.find(Installed("doc/guide.txt") + " (reached through a link"), std::string::npos)
        << removed.out;
    EXPECT_EQ(dir_.ReadFile("home/mydocs/guide.txt"), "read me\n");
    EXPECT_EQ(dir_.ReadFile("home/mydocs/notes.md"), "my notes\n");
    // The link stays because the user made it, while the checks below show that the rest of the
    // installation, the uninstaller included, is gone.
    EXPECT_TRUE(fs::is_symlink(Installed("doc")));
    EXPECT_FALSE(fs::exists(Installed("hello")));
    EXPECT_FALSE(fs::exists(Installed("uninstal")));
}

TEST_F(SetupProgramTest, RemovalKeepsFilesSetupDidNotWriteOrThatChangedSince)
{
    ASSERT_EQ(Setup().status, 0);
    struct Case {
        const char* what;
        std::string name;  // in the install folder
        std::string listed;  // the line the record gets, or empty
    };
    // The first two cases forge a record entry for a file setup never wrote, one without a stamp
    // and one with a stamp. The third leaves the record alone and changes the file behind it.
    const Case cases[] = {
        {"a name added to the record", "notes.md", "notes.md="},
        {"a name added with a made-up stamp", "todo.md", "todo.md=5:1"},
        {"an installed file the user edited", "doc/guide.txt", ""},
    };
    for (const Case& c : cases) {
        // For doc/guide.txt this overwrites the installed "read me" text; the other two names are
        // new files. All three edits are in place before the single uninstaller run, so one kept
        // file must not spare another from its check.
        dir_.WriteFile("home/.local/opt/hello/" + c.name, "mine\n");
        if (!c.listed.empty())
            AddToRecord("ProgramFiles", c.listed);
    }
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    for (const Case& c : cases) {
        EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/" + c.name), "mine\n") << c.what;
        // The " (" after the full path matches the start of the note that says why the file was
        // kept, and stops a longer name with the same beginning from passing.
        EXPECT_NE(removed.out.find(Installed(c.name) + " ("), std::string::npos) << c.what << "\n" << removed.out;
    }
    EXPECT_FALSE(fs::exists(Installed("hello")));
}

TEST_F(SetupProgramTest, SourceSwappedForALinkWhileTheQuestionsAreOpenIsNotInstalled)
{
    dir_.WriteFile("secret", "top secret\n");
    ::chmod((dir_ / "secret").c_str(), 0600);
    // With a named pipe as its input, setup stops at the first question for as long as the test
    // needs, which opens a fixed window between checking the medium and copying from it.
    std::string fifo = dir_ / "answers";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string command = Env() + "'" + dir_ / "medium/setup" + "' -dCurrentUserOnly=1 <'" + fifo + "' >'" +
                          dir_ / "out" + "' 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // "exec" makes the shell replace itself, so `pid` is not a shell waiting for setup. The
        // look into /proc below depends on that.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // process, which would otherwise run or appear twice.
        _exit(127);
    }
    // Opening a pipe for writing blocks until a reader opens it, so this returns once the child's
    // shell has set up the redirection.
    int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The configuration has been read and checked once setup waits for
    // the first answer (a read of its standard input).
    std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    // The file shows the number of the system call a process is blocked in, then its arguments. On
    // x86-64 "0 0x0 " is read, number 0, on descriptor 0. A process that is not blocked shows
    // "running", which fails the match, and a file that cannot be opened just means another try.
    EXPECT_TRUE(WaitFor([&] {
        std::FILE* f = std::fopen(syscall.c_str(), "r");
        char line[64] = {};
        bool reading = f && std::fgets(line, sizeof line, f) && std::string(line).rfind("0 0x0 ", 0) == 0;
        if (f)
            std::fclose(f);
        return reading;
    }));
    // The name must be freed first, because create_symlink fails when it exists. From here on the
    // path setup has already checked leads to the file with mode 0600.
    fs::remove(dir_ / "medium/guide.txt");
    fs::create_symlink(dir_ / "secret", dir_ / "medium/guide.txt");
    // Defaults everywhere (root is asked for the scope first), then yes.
    std::string answers = std::string(::geteuid() == 0 ? "\n" : "") + "\n\n\n\ny\n";
    // The few bytes fit into the pipe's buffer, so one write takes them all without blocking.
    // Closing the pipe afterwards gives setup an end of input instead of an endless wait if it
    // asks for more.
    ASSERT_EQ(::write(writer, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ::close(writer);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string out = dir_.ReadFile("out");
    // Status 1 reports the refused file, yet the last check finds hello installed: one bad source
    // is named and left out while the others are still copied.
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find(Installed("doc/guide.txt")), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(Installed("doc/guide.txt")));
    EXPECT_TRUE(fs::exists(Installed("hello")));
}

TEST_F(SetupProgramTest, FullDiskLeavesTheLoginFileWholeAndALaterRunRepairsAHalfBlock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // ~/.profile is a link to a file on a full file system, whose last page
    // has room for only part of the block.
    std::string full = dir_ / "full";
    fs::create_directories(full);
    // 16k is four pages of 4096 bytes, small enough to fill at once.
    ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k"), 0);
    // 7 bytes for the first line, 4049 "#" and a newline make 4057 bytes, so 39 bytes stay free in
    // the file's page. An append can begin there but cannot finish, which is the case that could
    // leave half a block.
    std::string mine = "# mine\n" + std::string(4096 - 7 - 40, '#') + "\n";
    dir_.WriteFile("full/profile", mine);
    // dd reads endless zeros and stops only when a write fails for lack of space, so its failing
    // status is expected and dropped.
    std::string filler = "dd if=/dev/zero of='" + full + "/filler' bs=4096 2>/dev/null";
    (void)std::system(filler.c_str());
    fs::create_symlink(full + "/profile", dir_ / "home/.profile");
    Result r = Setup();
    // The file has to be read before the unmount, since a tmpfs loses its content with it.
    std::string after = dir_.ReadFile("full/profile");
    ::umount(full.c_str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(dir_ / "home/.profile: No space left on device"), std::string::npos) << r.out;
    EXPECT_EQ(after, mine);

    // A block cut short by an earlier setup is taken out and written whole.
    fs::remove(dir_ / "home/.profile");
    // The text stops in the middle of a case statement, which a login shell could not parse. The
    // user's own first line stands before it and has to survive the repair.
    dir_.WriteFile("home/.profile", "# mine\n\n# >>> setup: search path " + dir_ / "home/.local/bin" +
                                        "\ncase \":$PATH:\" in\n    *:");
    Result again = Setup();
    EXPECT_EQ(again.status, 0) << again.out;
    std::string profile = dir_.ReadFile("home/.profile");
    EXPECT_EQ(profile.rfind("# mine\n\n# >>> setup: search path ", 0), 0u) << profile;
    // The first and the last occurrence being at the same place proves there is exactly one block:
    // the damaged one was replaced, not followed by a second.
    EXPECT_EQ(profile.find("# >>> setup"), profile.rfind("# >>> setup")) << profile;
    // A login shell reads ~/.profile and then finds hello by name alone, so this proves both that
    // the block parses and that the launcher's folder is on the search path.
    EXPECT_EQ(Run("/bin/sh", "-lc 'hello there'").out, "hello there\n");
}

TEST_F(SetupProgramTest, LoginFileChangesOnlyForALauncherThatIsThereAndInTheFileTheShellReads)
{
    struct Case {
        const char* what;
        const char* existing;  // a login file that is there, or null
        const char* config_edit;  // text that replaces "[CmdLinks]\nhello=hello\n"
        bool foreign_launcher;
        const char* changed;  // the login file that gets the block, or null
    };
    // In the first two cases no launcher of setup's own ends up in the folder, so there is nothing
    // to put on the search path. The last two differ only in whether bash's own login file is
    // there.
    const Case cases[] = {
        {"no launcher listed", nullptr, "", false, nullptr},
        {"the launcher's name taken", nullptr, "[CmdLinks]\nhello=hello\n", true, nullptr},
        {"bash's own login file", ".bash_profile", "[CmdLinks]\nhello=hello\n", false, ".bash_profile"},
        {"the common login file", nullptr, "[CmdLinks]\nhello=hello\n", false, ".profile"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "home");
        fs::create_directories(dir_ / "home");
        if (c.existing)
            dir_.WriteFile(std::string("home/") + c.existing, "# mine\n");
        // The file takes the launcher's path before setup runs, with content setup did not write.
        if (c.foreign_launcher)
            dir_.WriteFile("home/.local/bin/hello", "someone else's\n");
        // Each case edits a new copy of the shared configuration, so an edit never carries over
        // into the next one.
        std::string config = tsl::test::kConfig;
        config.replace(config.find("[CmdLinks]\nhello=hello\n"), 22, c.config_edit);
        dir_.WriteFile("medium/setup.cfg", config);
        Result r = Setup();
        if (!c.changed) {
            EXPECT_FALSE(fs::exists(dir_ / "home/.profile")) << c.what;
            EXPECT_EQ(r.out.find("search path was added"), std::string::npos) << c.what << "\n" << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("The search path was added to " + dir_ / "home/" + c.changed + "."), std::string::npos)
            << c.what << "\n" << r.out;
        EXPECT_NE(dir_.ReadFile(std::string("home/") + c.changed).find("# >>> setup: search path"), std::string::npos)
            << c.what;
        // A login bash reads .bash_profile and then ignores .profile, so a block in the latter
        // would have no effect; it must not be created beside the right one.
        if (std::string(c.changed) != ".profile") {
            EXPECT_FALSE(fs::exists(dir_ / "home/.profile")) << c.what;
        }
    }
}

TEST_F(SetupProgramTest, HomeWithAControlCharacterIsRefusedBeforeAnythingIsWritten)
{
    // The folder really exists, newline included, so the refusal cannot come from a missing home.
    // Inside the single quotes of the command the shell passes the newline on unchanged.
    std::string home = dir_ / "ho\nme";
    fs::create_directories(home);
    std::string command = "env -i HOME='" + home + "' PATH=/usr/bin:/bin '" + dir_ / "medium/setup" +
                          "' -y -dCurrentUserOnly=1 >'" + dir_ / "out" + "' 2>&1";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1) << dir_.ReadFile("out");
    EXPECT_NE(dir_.ReadFile("out").find("HOME"), std::string::npos) << dir_.ReadFile("out");
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(SetupProgramTest, RootWithAUsersHomeLeavesNothingThereAndTheUsersOwnSetupWorks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a user";
    OrdinaryUser user;
    ASSERT_TRUE(user.Made());
    ::chmod(dir_.Path().c_str(), 0755);
    ::chmod((dir_ / "medium").c_str(), 0755);
    // The medium belongs to whoever runs the test, here root, so the new user needs read access to
    // its files as well as a way into its folders.
    for (const char* name : {"medium/setup.cfg", "medium/guide.txt", "medium/LICENSE"})
        ::chmod((dir_ / name).c_str(), 0644);
    // Now the home's owner and the caller's identity differ, which is the situation the first run
    // must refuse. Files written there by root would later be in the way of the user.
    ASSERT_EQ(::chown((dir_ / "home").c_str(), user.Uid(), user.Gid()), 0);
    // Root, as after "su" without "-": the user's HOME, root's own identity.
    Result refused = Setup();
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_TRUE(fs::is_empty(dir_ / "home"));
    // The double quotes hold the whole command for sh -c, and the single quotes inside them
    // protect the path from the inner shell. setpriv leaves the environment as it is, so only the
    // identity differs from the refused run.
    Result own = Run("/bin/sh", "-c \"" + user.As() + "'" + dir_ / "medium/setup" + "' -y\"");
    EXPECT_EQ(own.status, 0) << own.out;
    EXPECT_TRUE(fs::exists(Installed("hello")));
    Result removed = Run("/bin/sh", "-c \"" + user.As() + "'" + Installed("uninstal") + "' -y\"");
    EXPECT_EQ(removed.status, 0) << removed.out;
    fs::remove_all(dir_ / "home");  // the user's files go before the user
}

TEST_F(SetupProgramTest, InstallThenRemovalLeavesTheHomeAsItWasApartFromTheSearchPathBlock)
{
    struct Case {
        const char* what;
        std::vector<std::string> found;  // empty folders that are there before
        bool cache_stays;  // the desktop database's cache of a menu folder setup found
    };
    // The second case starts with empty folders on the paths setup uses. The uninstaller has to
    // tell them from folders setup created and leave them, even though they are empty again
    // afterwards.
    const Case cases[] = {
        {"a new home", {}, false},
        {"folders the user had", {".local/opt/hello", ".local/bin", "data/applications"}, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "home");
        fs::create_directories(dir_ / "home");
        for (const std::string& folder : c.found)
            fs::create_directories(dir_ / ("home/" + folder));
        std::set<std::string> before = Snapshot("home");
        ASSERT_EQ(Setup().status, 0) << c.what;
        Result removed = Uninstall();
        EXPECT_EQ(removed.status, 0) << c.what << "\n" << removed.out;
        std::set<std::string> after = Snapshot("home");
        std::string profile = dir_ / "home/.profile=" + dir_.ReadFile("home/.profile");
        // erase returns how many entries it took out, so this also checks that the login file is
        // there; without it the count would be 0.
        EXPECT_EQ(after.erase(profile), 1u) << c.what;
        // Where setup created the menu folder, the cache disappears with it. In a folder that was
        // there before, the cache file stays behind and is taken out of the comparison by its
        // path, whatever its content.
        if (c.cache_stays)
            std::erase_if(after, [&](const std::string& name) {
                return name.rfind(dir_ / "home/data/applications/mimeinfo.cache=", 0) == 0;
            });
        EXPECT_EQ(after, before) << c.what;
    }
}

TEST_F(SetupProgramTest, DisplayThatCannotBeOpenedGivesTheTextMode)
{
    // The installation comes first because the loop also starts the installed uninstaller.
    ASSERT_EQ(Setup().status, 0);
    const char* displays[] = {"DISPLAY=:97", "WAYLAND_DISPLAY=wayland-97"};
    for (const char* display : displays) {
        // A Wayland client looks for its socket in XDG_RUNTIME_DIR, so pointing that at the test's
        // folder keeps it away from a session that may be running on the machine.
        std::string env = Env() + display + " XDG_RUNTIME_DIR='" + dir_.Path() + "' ";
        std::string command = env + "'" + dir_ / "medium/setup" + "' -dCurrentUserOnly=1 </dev/null >'" +
                              dir_ / "out" + "' 2>&1";
        int raw = std::system(command.c_str());
        // Standard input is /dev/null, so the text mode meets the end of input at its first
        // question and ends with status 2. The question in the output shows that the text mode was
        // reached.
        EXPECT_EQ(WEXITSTATUS(raw), 2) << display << "\n" << dir_.ReadFile("out");
        EXPECT_NE(dir_.ReadFile("out").find("the licence"), std::string::npos) << display;
        command = env + "'" + Installed("uninstal") + "' </dev/null >'" + dir_ / "out" + "' 2>&1";
        raw = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(raw), 2) << display << "\n" << dir_.ReadFile("out");
        EXPECT_NE(dir_.ReadFile("out").find("This program will uninstall"), std::string::npos) << display;
    }
    // Both uninstaller runs ended without a yes, so nothing may have been removed.
    EXPECT_TRUE(fs::exists(Installed("hello")));
}

TEST_F(SetupProgramTest, EveryKilledSaveOrRemovalIsFinishedByRunningSetupOrTheUninstallerAgain)
{
    if (std::system("test -x /usr/bin/strace") != 0)
        GTEST_SKIP() << "needs strace";
    std::set<std::string> before = Snapshot("home");
    struct Case {
        std::string what;
        bool kill_removal;  // else the installation
        std::string path;  // the kill comes at a call that touches it
        std::string call;
        int n;
    };
    // Three calls at five counts each give 15 interrupted installations, and the two removals
    // bring it to 17 cases. Each count must really be reached, because an installation that
    // finishes is not killed and fails the status check.
    std::vector<Case> cases;
    // Each save of the uninstall configuration goes through its staging name.
    for (const char* call : {"pwrite64", "fsync", "rename"})
        for (int n = 1; n <= 5; ++n)
            cases.push_back({std::string("installation at save ") + std::to_string(n) + ", " + call, false,
                             Installed("uninstal.cfg.setup~new"), call, n});
    // The last steps of removal: the uninstaller, the record, the configuration.
    cases.push_back({"removal at the uninstaller", true, Installed("uninstal"), "unlink", 1});
    cases.push_back({"removal at the configuration", true, Installed("uninstal.cfg"), "unlink", 1});
    for (const Case& c : cases) {
        if (c.kill_removal) {
            ASSERT_EQ(Setup().status, 0) << c.what;
        }
        std::string program = c.kill_removal ? Installed("uninstal") : dir_ / "medium/setup";
        Result killed = RunKilled(program, c.kill_removal ? "-y" : "-y -dCurrentUserOnly=1", c.path, c.n, c.call);
        // 137 is 128 + 9, the way a shell reports a child ended by SIGKILL; -1 is accepted as
        // well. A normal exit status means the kill never came and the case tested nothing.
        EXPECT_TRUE(killed.status == -1 || killed.status == 128 + SIGKILL) << c.what << ": " << killed.status;
        // The uninstaller finishes when it is still there; otherwise setup
        // installs again over what is left, and its uninstaller removes all.
        if (fs::exists(Installed("uninstal")) && fs::exists(Installed("uninstal.cfg"))) {
            Result again = Uninstall();
            EXPECT_EQ(again.status, 0) << c.what << "\n" << again.out;
        }
        // Installed("") is the install folder itself. If the uninstaller above already removed it,
        // there is nothing to repair and this step is skipped.
        if (fs::exists(Installed(""))) {
            Result reinstall = Setup();
            EXPECT_EQ(reinstall.status, 0) << c.what << "\n" << reinstall.out;
            Result removed = Uninstall();
            EXPECT_EQ(removed.status, 0) << c.what << "\n" << removed.out;
        }
        // Whichever way the case was finished, the result is the same: no staging file, record or
        // empty folder may remain.
        ExpectHomeAsBefore(before, c.what);
        fs::remove_all(dir_ / "home");
        fs::create_directories(dir_ / "home");
    }
}

TEST_F(SetupProgramTest, DamagedOrMissingRecordsDoNotOrphanTheInstallation)
{
    std::set<std::string> before = Snapshot("home");
    struct Case {
        const char* what;
        bool pad_with_nul;  // the uninstall configuration ends in NUL bytes
        bool drop_record;  // the uninstall record is gone
        bool reinstall;  // setup runs again before the uninstaller
    };
    const Case cases[] = {
        {"NUL bytes, then the uninstaller", true, false, false},
        {"NUL bytes, then setup again", true, false, true},
        {"no record, then the uninstaller", false, true, false},
        {"no record, then setup again", false, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Setup().status, 0) << c.what;
        if (c.pad_with_nul) {
            std::string config = dir_.ReadFile("home/.local/opt/hello/uninstal.cfg");
            // The count constructor is needed because a string literal would end at its first NUL.
            // The bytes go after the intact text, so the real entries can still be read.
            dir_.WriteFile("home/.local/opt/hello/uninstal.cfg", config + std::string(300, '\0'));
        }
        if (c.drop_record)
            fs::remove_all(dir_ / "home/data/setup");
        if (c.reinstall) {
            Result again = Setup();
            EXPECT_EQ(again.status, 0) << c.what << "\n" << again.out;
            // Running setup again has to write the configuration afresh; appending to or keeping
            // the damaged file would leave the NUL bytes in it.
            EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/uninstal.cfg").find('\0'), std::string::npos) << c.what;
        }
        Result removed = Uninstall();
        EXPECT_EQ(removed.status, 0) << c.what << "\n" << removed.out;
        // The whole output is compared, so a list of kept files after the first line fails the
        // test: even without its record, the uninstaller must recognise every file as setup's own.
        EXPECT_EQ(removed.out, "Uninstall complete.\n") << c.what;
        ExpectHomeAsBefore(before, c.what);
        fs::remove_all(dir_ / "home");
        fs::create_directories(dir_ / "home");
    }
}

TEST_F(SetupProgramTest, LinkedHomeOrLocalFoldersAreFolders)
{
    const char* linked[] = {"", ".local", ".local/opt"};  // below the home, "" the home itself
    for (const char* part : linked) {
        fs::remove_all(dir_ / "home");
        // remove_all on a link deletes the link and not what it points to, so the target folder
        // has to be emptied separately.
        fs::remove_all(dir_ / "elsewhere");
        fs::create_directories(dir_ / "elsewhere");
        // For ".local/opt" the link is home/.local/opt and the next line makes home/.local a real
        // folder; for "" the link is the home itself.
        std::string name = part[0] ? dir_ / ("home/" + std::string(part)) : dir_ / "home";
        fs::create_directories(fs::path(name).parent_path());
        fs::create_directory_symlink(dir_ / "elsewhere", name);
        Result r = Setup();
        EXPECT_EQ(r.status, 0) << part << "\n" << r.out;
        EXPECT_TRUE(fs::exists(Installed("hello"))) << part;
        Result removed = Uninstall();
        EXPECT_EQ(removed.status, 0) << part << "\n" << removed.out;
        EXPECT_FALSE(fs::exists(Installed("hello"))) << part;
        // Removal may empty the folder behind the link but must leave the link, which setup did
        // not make.
        EXPECT_TRUE(fs::is_symlink(name)) << part;
        fs::remove(name);
    }
    fs::create_directories(dir_ / "home");
}

TEST_F(SetupProgramTest, DryRunPlansEveryWriteOnceWhereTheRunWouldSucceed)
{
    // The first round plans into an empty home, the second over a finished installation; the flag
    // is also the expected answer to "are there no folders left to create?" at the end.
    for (bool installed : {false, true}) {
        if (installed) {
            ASSERT_EQ(Setup().status, 0);
        }
        std::set<std::string> before = Snapshot("home");
        Result r = Run(dir_ / "medium/setup", "-n -dCurrentUserOnly=1");
        EXPECT_EQ(r.status, 0) << installed << "\n" << r.out;
        EXPECT_EQ(Snapshot("home"), before) << installed;
        EXPECT_NE(r.out.find("write " + Installed("uninstal.cfg") + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("update the desktop database in " + dir_ / "home/data/applications\n"),
                  std::string::npos)
            << r.out;
        const std::string end = "Nothing changed (dry run).\n";
        // An "ends with" check. The min keeps the start from going below zero when the output is
        // shorter than the expected ending; the whole output is compared then.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
        std::set<std::string> planned;
        std::size_t at = 0;
        // Walks the output line by line. Inserting a line that is already in the set returns
        // false, so a folder planned twice fails here.
        for (std::size_t next; (next = r.out.find('\n', at)) != std::string::npos; at = next + 1) {
            std::string line = r.out.substr(at, next - at);
            if (line.rfind("create folder ", 0) == 0) {
                EXPECT_TRUE(planned.insert(line).second) << line;
            }
        }
        EXPECT_EQ(planned.empty(), installed) << r.out;
    }
}

TEST_F(SetupProgramTest, FilesInUseAreFinishedByTheAutostartEntryAtTheNextLogin)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a file is kept in use by mounting it on itself";
    std::set<std::string> before = Snapshot("home");
    std::string entry = dir_ / "home/config/autostart/setup-pending.desktop";
    for (bool removal : {false, true}) {
        ASSERT_EQ(Setup().status, 0);
        std::string busy = Installed("hello");
        // A file that is a mount point cannot be renamed over or unlinked; the kernel answers
        // "busy". That holds for root too, which makes the state reliable to produce.
        ASSERT_EQ(::mount(busy.c_str(), busy.c_str(), nullptr, MS_BIND, nullptr), 0);
        // The changed source gives the second installation new content to put in place of the busy
        // file.
        if (!removal)
            dir_.WriteFile("medium/hello", "#!/bin/sh\necho \"hello again $*\"\n");
        // The result is stored and the mount undone before anything is checked, so a failed check
        // does not leave it behind, and the pending step below finds the file free.
        Result r = removal ? Uninstall() : Setup();
        ::umount(busy.c_str());
        EXPECT_EQ(r.status, 3) << removal << "\n" << r.out;
        // The user's own entry in the autostart folder setup made keeps
        // that folder, and only that one.
        if (!removal)
            dir_.WriteFile("home/config/autostart/mine.desktop", "mine\n");
        // The entry runs a kept copy of setup that is there.
        std::string text = dir_.ReadFile("home/config/autostart/setup-pending.desktop");
        std::size_t at = text.find("Exec=\"");
        ASSERT_NE(at, std::string::npos) << text;
        // The program's path lies between the quotes: 6 is the length of Exec=" and the length
        // runs up to the next quote.
        std::string kept = text.substr(at + 6, text.find('"', at + 6) - at - 6);
        EXPECT_EQ(::access(kept.c_str(), X_OK), 0) << kept;
        // Stands in for the next login by running the kept copy directly. Afterwards the entry,
        // the copy and the state folder must all be gone, so it also cleans up after itself.
        Result login = Run(kept, "-p");
        EXPECT_EQ(login.status, 0) << login.out;
        EXPECT_FALSE(fs::exists(entry));
        EXPECT_FALSE(fs::exists(kept));
        EXPECT_FALSE(fs::exists(dir_ / "home/state"));
        if (!removal) {
            EXPECT_EQ(dir_.ReadFile("home/config/autostart/mine.desktop"), "mine\n");
            fs::remove_all(dir_ / "home/config/autostart");
            EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/hello"), "#!/bin/sh\necho \"hello again $*\"\n");
            // The next round starts with its own installation, so this one is removed first; the
            // test's own entry and its folder were deleted above for the comparison at the end.
            ASSERT_EQ(Uninstall().status, 0);
        }
    }
    ExpectHomeAsBefore(before, "after both");
}

TEST_F(SetupProgramTest, ErrorsSayWhyAndShowNamesWithoutControlBytes)
{
    std::string head = "SetupConfigVersion=3\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=bad\n";
    std::string read_only = dir_ / "ro";
    fs::create_directories(read_only);
    // Permission bits do not stop root, so root gets a read-only mount and other users a folder
    // without write permission. The expected reason in the last case follows from which of the two
    // applies.
    bool mounted = ::geteuid() == 0 && ::mount("tmpfs", read_only.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    if (::geteuid() != 0)
        ::chmod(read_only.c_str(), 0555);
    struct Case {
        std::string config;
        int status;
        std::string said;
    };
    // The escape bytes in the fourth case would change a terminal's window title if printed raw;
    // the message must show them as the text \x1B and \x07. Each other case breaks one rule and
    // expects the words that name it.
    const Case cases[] = {
        {"SetupConfigVersion=2\nDescription=Bad\nUninstall=1\n", 1, "SetupConfigVersion must be 3."},
        {"SetupConfigVersion=3\nUninstall=1\n", 1, "Description is missing."},
        {"SetupConfigVersion=3\nDescription=Bad\nInstall=1\nTargetFolder=bad\n", 1, "needs LicenseFile"},
        {head + "[ProgramFiles]\nhel\x1b]0;x\x07lo=hello\n", 1, "hel\\x1B]0;x\\x07lo"},
        {"SetupConfigVersion=3\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=a/../b\n", 1,
         "TargetFolder"},
        {head + "; " + std::string(30000, 'x') + "\n", 1, "setup.cfg: the file is too large"},
        {head + "[ProgramFiles]\nhello=\nHELLO=\n", 1, "hello and HELLO: names that differ only in letter case"},
        {"SetupConfigVersion=3\nDescription=Bad\nInstall=1\nLicenseFile=LICENSE\nTargetFolder=" + read_only +
             "/x\n[ProgramFiles]\nhello=\n",
         1, read_only + "/x: " + (mounted ? "Read-only file system" : "Permission denied")},
    };
    for (const Case& c : cases) {
        dir_.WriteFile("medium/setup.cfg", c.config);
        Result r = Setup();
        EXPECT_EQ(r.status, c.status) << c.config << "\n" << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.config << "\n" << r.out;
        // Checked for every case, so no message may pass an escape byte through, whichever error
        // it reports.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.config;
    }
    if (mounted)
        ::umount(read_only.c_str());
}

TEST_F(SetupProgramTest, EndOfInputInTheTextModeEndsTheQuestionsLine)
{
    // The empty string stands for the uninstaller, which exists only after the installation inside
    // the loop has run.
    for (const std::string& program : {dir_ / "medium/setup", std::string()}) {
        std::string run = program;
        if (run.empty()) {
            ASSERT_EQ(Setup().status, 0);
            run = Installed("uninstal");
        }
        Result r = Run(run, "-dCurrentUserOnly=1");
        EXPECT_EQ(r.status, 2) << r.out;
        // back() on an empty string is undefined, so the test has to stop here if nothing was
        // printed.
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n') << r.out;
    }
}

TEST_F(SetupProgramTest, StagingCopiesOfAKilledReinstallGoWithTheUninstaller)
{
    if (std::system("test -x /usr/bin/strace") != 0)
        GTEST_SKIP() << "needs strace";
    std::set<std::string> before = Snapshot("home");
    ASSERT_EQ(Setup().status, 0);
    // Killed while the launcher's and then the menu entry's new copies are
    // being written (at the flush of each staging file, before its rename).
    const std::string staged[] = {dir_ / "home/.local/bin/hello.setup~new",
                                  dir_ / "home/data/applications/Hello_Tools/Hello_World.desktop.setup~new"};
    // The first run leaves the launcher's staging file and the second the menu entry's. Each is
    // looked for right after its own kill, since a later run may replace it, and finding it proves
    // that the kill came at the intended moment.
    for (const std::string& name : staged) {
        (void)RunKilled(dir_ / "medium/setup", "-y -dCurrentUserOnly=1", name, 1, "fsync");
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    // The earlier complete installation still provides the uninstaller, which must also find
    // staging files that the killed runs had no chance to clean up.
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    for (const std::string& name : staged)
        EXPECT_FALSE(fs::exists(name)) << name;
    ExpectHomeAsBefore(before, "after the uninstaller");
}

}  // namespace
