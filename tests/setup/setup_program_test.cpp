// setup end to end against what a hostile or careless user does around it:
// links in the install folder, a tampered uninstall configuration, a medium
// whose files change while the questions are open, full disks and kills.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/setup/setup_fixture.h"

namespace {

namespace fs = std::filesystem;
using tsl::test::Result;

class SetupProgramTest : public tsl::test::SetupFixture {
protected:
    // Waits (generously) until `done` holds.
    template <class Done>
    static bool WaitFor(Done done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // Puts `line` at the start of the section `section` of the installed
    // uninstall configuration.
    void AddToRecord(const std::string& section, const std::string& line)
    {
        std::string config = dir_.ReadFile("home/.local/opt/hello/uninstal.cfg");
        std::size_t at = config.find("[" + section + "]\n");
        ASSERT_NE(at, std::string::npos) << config;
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
    fs::create_directory_symlink(dir_ / "home/mydocs", Installed("doc"));
    dir_.WriteFile("home/mydocs/notes.md", "my notes\n");
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.rfind("Uninstall complete.\n", 0), 0u) << removed.out;
    EXPECT_NE(removed.out.find(Installed("doc/guide.txt") + " (reached through a link"), std::string::npos)
        << removed.out;
    EXPECT_EQ(dir_.ReadFile("home/mydocs/guide.txt"), "read me\n");
    EXPECT_EQ(dir_.ReadFile("home/mydocs/notes.md"), "my notes\n");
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
    const Case cases[] = {
        {"a name added to the record", "notes.md", "notes.md="},
        {"a name added with a made-up stamp", "todo.md", "todo.md=5:1"},
        {"an installed file the user edited", "doc/guide.txt", ""},
    };
    for (const Case& c : cases) {
        dir_.WriteFile("home/.local/opt/hello/" + c.name, "mine\n");
        if (!c.listed.empty())
            AddToRecord("ProgramFiles", c.listed);
    }
    Result removed = Uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    for (const Case& c : cases) {
        EXPECT_EQ(dir_.ReadFile("home/.local/opt/hello/" + c.name), "mine\n") << c.what;
        EXPECT_NE(removed.out.find(Installed(c.name) + " ("), std::string::npos) << c.what << "\n" << removed.out;
    }
    EXPECT_FALSE(fs::exists(Installed("hello")));
}

TEST_F(SetupProgramTest, SourceSwappedForALinkWhileTheQuestionsAreOpenIsNotInstalled)
{
    dir_.WriteFile("secret", "top secret\n");
    ::chmod((dir_ / "secret").c_str(), 0600);
    std::string fifo = dir_ / "answers";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string command = Env() + "'" + dir_ / "medium/setup" + "' -dCurrentUserOnly=1 <'" + fifo + "' >'" +
                          dir_ / "out" + "' 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The configuration has been read and checked once setup waits for
    // the first answer (a read of its standard input).
    std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    EXPECT_TRUE(WaitFor([&] {
        std::FILE* f = std::fopen(syscall.c_str(), "r");
        char line[64] = {};
        bool reading = f && std::fgets(line, sizeof line, f) && std::string(line).rfind("0 0x0 ", 0) == 0;
        if (f)
            std::fclose(f);
        return reading;
    }));
    fs::remove(dir_ / "medium/guide.txt");
    fs::create_symlink(dir_ / "secret", dir_ / "medium/guide.txt");
    // Defaults everywhere (root is asked for the scope first), then yes.
    std::string answers = std::string(::geteuid() == 0 ? "\n" : "") + "\n\n\n\ny\n";
    ASSERT_EQ(::write(writer, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ::close(writer);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string out = dir_.ReadFile("out");
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find(Installed("doc/guide.txt")), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(Installed("doc/guide.txt")));
    EXPECT_TRUE(fs::exists(Installed("hello")));
}

}  // namespace
