// Desktop entries, launchers and the profile block as files that the
// desktop and the shell really read.
#include "setup/setup_links.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace tsl::setup {
namespace {

// Builds launchers, profile blocks and desktop entries as text, writes them to a temporary folder
// and checks how they behave in use. The launcher and the profile are run by a real sh and their
// output compared, while the desktop entry goes through the ownership functions. Launcher and
// entry carry a line with the uninstaller's path, and that path decides who may replace or remove
// an entry.
TEST(SetupLinksTest, LauncherPassesEveryArgumentToATargetWithAnAwkwardName)
{
    test::TempDir dir;
    // An apostrophe, spaces and a dollar sign: badly quoted, the name would end the quotes early,
    // split in two or have $dir expanded.
    std::string target = dir / "it's a $dir/prog";
    dir.WriteFile("it's a $dir/prog", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    ::chmod(target.c_str(), 0755);
    char text[2048];
    ASSERT_TRUE(FormatLauncher(target.c_str(), "/opt/x/uninstal", text, sizeof text));
    dir.WriteFile("launcher", text);
    // The target prints each argument in brackets, so an empty one still shows. Passing them on
    // unquoted would split 'a b', lose '' and expand '*' to file names.
    std::string command = "sh '" + dir / "launcher" + "' 'a b' '' '*'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string got;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        got += buffer;
    pclose(pipe);
    EXPECT_EQ(got, "[a b]\n[]\n[*]\n");
    // The line feeds on both sides require the mark to be a whole line of its own.
    EXPECT_NE(std::string(text).find("\n# setup-installation: /opt/x/uninstal\n"), std::string::npos);
}

TEST(SetupLinksTest, ProfileBlockAddsTheFolderOnceAndIsFoundAgain)
{
    char block[2048];
    ASSERT_TRUE(FormatProfileBlock("/home/u/.local/bin", block, sizeof block));
    test::TempDir dir;
    dir.WriteFile("profile", std::string("# user's own\n") + block);
    // The profile is read twice in one shell, as nested shells may do; the folder must still stand
    // in PATH once.
    std::string script = ". \"" + dir / "profile" + "\"; . \"" + dir / "profile" + "\"; echo \"$PATH\"";
    // env -i gives a known starting PATH, and the single quotes leave $PATH to the inner shell.
    std::string command = "env -i PATH=/usr/bin:/bin sh -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(buffer, "/home/u/.local/bin:/usr/bin:/bin\n");
    std::string text = std::string("# user's own\n") + block;
    EXPECT_TRUE(HasProfileBlock(text.c_str(), "/home/u/.local/bin"));
    // A parent of the listed folder is a prefix of it, so this fails if the comparison stops
    // early.
    EXPECT_FALSE(HasProfileBlock(text.c_str(), "/home/u/.local"));
    EXPECT_FALSE(HasProfileBlock("# user's own\n", "/home/u/.local/bin"));
}

TEST(SetupLinksTest, ABlockCutShortAnywhereIsTakenOutAndTheUsersTextKept)
{
    const std::string mine = "# mine\nexport EDITOR=vi\n";
    char block[1024];
    ASSERT_TRUE(FormatProfileBlock("/home/me/.local/bin", block, sizeof block));
    std::string whole = block;
    // Tries every prefix of the block, as an interrupted write could leave it. The function
    // returns how many bytes to keep, normally just the user's text; cut 0 has no block, so that
    // is the full length as well.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        std::string text = mine + whole.substr(0, cut);
        std::size_t expected = mine.size();
        if (cut == 1)
            expected = text.size();  // only the blank line before the block: nothing of ours to know
        if (cut + 1 >= whole.size())
            expected = text.size();  // whole (the last line feed may be missing)
        EXPECT_EQ(LengthWithoutHalfBlock(text.c_str()), expected) << "cut at " << cut;
    }
    // A whole block earlier in the file and the user's lines after it stay.
    std::string later = mine + whole + "alias ll='ls -l'\n";
    EXPECT_EQ(LengthWithoutHalfBlock(later.c_str()), later.size());
}

TEST(SetupLinksTest, EntriesCarryTheirOwnerAndOnlyThatOwnerMatches)
{
    test::TempDir dir;
    // The null member yields no line in the expected text below.
    DesktopEntry entry{"Pending setup operations", "/home/u/.local/state/setup/setup-pending", false, "-p", false,
                       nullptr, "Utility"};
    char text[2048];
    ASSERT_TRUE(FormatDesktopEntry(entry, "/opt/a/uninstal", text, sizeof text));
    EXPECT_STREQ(text,
                 "[Desktop Entry]\nType=Application\nName=Pending setup operations\n"
                 "Exec=\"/home/u/.local/state/setup/setup-pending\" \"-p\"\nTerminal=false\nCategories=Utility;\n"
                 "X-Setup-Installation=/opt/a/uninstal\n");
    dir.WriteFile("entry.desktop", text);
    Disk disk(Disk::Options{});
    std::string path = dir / "entry.desktop";
    EXPECT_TRUE(OwnedBy(disk, path.c_str(), "/opt/a/uninstal"));
    // One character short of the real owner: a prefix must not pass for the whole path.
    EXPECT_FALSE(OwnedBy(disk, path.c_str(), "/opt/a/uninsta"));
    EXPECT_FALSE(OwnedBy(disk, path.c_str(), "/opt/b/uninstal"));
    bool pending = false;
    // A refused removal returns false and leaves the file in place.
    EXPECT_FALSE(RemoveOwnedFile(&disk, path.c_str(), "/opt/b/uninstal", &pending));
    EXPECT_TRUE(dir.Exists("entry.desktop"));
    // Nothing may be written for a foreign owner; the next call depends on the file still bearing
    // the mark of /opt/a.
    EXPECT_EQ(PlaceOwnedFile(&disk, path.c_str(), "other\n", false, "/opt/b/uninstal"), Placed::kForeign);
    EXPECT_EQ(PlaceOwnedFile(&disk, path.c_str(), text, false, "/opt/a/uninstal"), Placed::kWritten);
    EXPECT_TRUE(RemoveOwnedFile(&disk, path.c_str(), "/opt/a/uninstal", &pending));
    EXPECT_FALSE(dir.Exists("entry.desktop"));
    // The validator is an optional tool, so this part runs only where it is installed. The entry
    // was removed just above and has to be written again.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        dir.WriteFile("entry.desktop", text);
        EXPECT_EQ(std::system(("desktop-file-validate '" + path + "'").c_str()), 0);
    }
}

}  // namespace
}  // namespace tsl::setup
