// The black-box fixture of setup's tests: the built program copied into a
// fixture medium, run with a private HOME and XDG folders.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tsl::test {

namespace fs = std::filesystem;

struct Result {
    std::string out;
    int status;
};

inline const char kConfig[] =
    "SetupConfigVersion=3\n"
    "Description=Hello Tools\n"
    "Install=1\n"
    "LicenseFile=LICENSE\n"
    "TargetFolder=hello\n"
    "[ProgramFiles]\n"
    "hello=\n"
    "doc/guide.txt=guide.txt\n"
    "[MenuLinks]\n"
    "Hello World=hello\n"
    "[DesktopLinks]\n"
    "Hello=hello\n"
    "[CmdLinks]\n"
    "hello=hello\n"
    "[Terminal]\n"
    "Hello World=1\n"
    "[MimeType]\n"
    "Hello World=text/plain\n";

class SetupFixture : public ::testing::Test {
protected:
    SetupFixture()
    {
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "medium");
        fs::copy_file(TSL_BUILD_DIR "/programs/setup", dir_ / "medium/setup");
        dir_.WriteFile("medium/hello", "#!/bin/sh\necho \"hello $*\"\n");
        fs::permissions(dir_ / "medium/hello", fs::perms(0755));
        dir_.WriteFile("medium/guide.txt", "read me\n");
        dir_.WriteFile("medium/LICENSE", "the licence\n");
        dir_.WriteFile("medium/setup.cfg", kConfig);
    }

    std::string Env() const
    {
        return "env -i HOME='" + dir_ / "home" + "' PATH=/usr/bin:/bin XDG_DATA_HOME='" + dir_ / "home/data" +
               "' XDG_CONFIG_HOME='" + dir_ / "home/config" + "' XDG_STATE_HOME='" + dir_ / "home/state" +
               "' XDG_DESKTOP_DIR='" + dir_ / "home/Desktop" + "' ";
    }

    // Runs `program` (a path) with arguments; as root the tests keep to the
    // current user or a staging root, never the machine's folders.
    Result Run(const std::string& program, const std::string& args, const std::string& input = "")
    {
        dir_.WriteFile("in", input);
        std::string command = Env() + "'" + program + "' " + args + " <'" + dir_ / "in" + "' >'" + dir_ / "out" + "' 2>&1";
        int raw = std::system(command.c_str());
        return {dir_.ReadFile("out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    }
    Result Setup(const std::string& args = "") { return Run(dir_ / "medium/setup", "-y -dCurrentUserOnly=1 " + args); }
    std::string Installed(const std::string& name) const { return dir_ / ("home/.local/opt/hello/" + name); }
    Result Uninstall(const std::string& args = "") { return Run(Installed("uninstal"), "-y " + args); }

    // Every path below `relative`, with file contents, so that a run that
    // should change nothing can be compared.
    std::set<std::string> Snapshot(const std::string& relative) const
    {
        std::set<std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / relative)) {
            std::string name = entry.path().string();
            if (entry.is_regular_file())
                name += "=" + dir_.ReadFile(name.substr(dir_.Path().size() + 1));
            all.insert(name);
        }
        return all;
    }

    int Mode(const std::string& path) const
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    tsl::test::TempDir dir_;
};

}  // namespace tsl::test
